#include "work/feed/WorkAnnoucementViewCell.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionView.h"
#include "contacts/Contact.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "work/feed/QZWorkViewItem.h"

void WorkAnnoucementViewCell::registerInterface()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    platform::InterfaceRegistry::registerBuilder(kInterfaceName, [](platform::Responder*) -> std::shared_ptr<platform::Responder> {
        auto cell = std::make_shared<WorkAnnoucementViewCell>();
        cell->build();
        return cell;
    });
}

std::shared_ptr<WorkAnnoucementViewCell> WorkAnnoucementViewCell::create()
{
    registerInterface();
    return platform::InterfaceRegistry::instantiateAs<WorkAnnoucementViewCell>(kInterfaceName);
}

WorkAnnoucementViewCell::WorkAnnoucementViewCell()
    : QZWorkViewCell(kInterfaceName)
{
}

void WorkAnnoucementViewCell::build()
{
    awakeFromNib();
    const double width = screenWidth();
    icon()->setHidden(true);
    bottomBoard()->setHidden(true);
    nameLabel()->setFrame({ kSpacing, 44, width - 2 * kSpacing, 18 });
    nameLabel()->setFont(platform::Font::systemFont(13));
    nameLabel()->setTextColor(platform::Color::rgb(155, 155, 155));
    contentLabel()->setFrame({ kSpacing, 76, width - 2 * kSpacing, 20 });
    attachButton_ = std::make_shared<platform::Button>(platform::Rect(width - kSpacing - 20, 43, 20, 20));
    attachButton_->setImage(attachmentImage());
    attachButton_->setUserInteractionEnabled(false);
    visibleContentView()->addSubview(attachButton_);
    layoutSubviews();
}

double WorkAnnoucementViewCell::heightForItem(const QZWorkViewItem& item)
{
    static const std::shared_ptr<WorkAnnoucementViewCell> prototype = [] {
        auto cell = create();
        cell->setFrame({ 0, 0, screenWidth(), cell->frame().size.height });
        cell->layoutSubviews();
        return cell;
    }();
    const std::string text = item.contentExplained();
    const double fitting = prototype->contentFittingHeight(text);
    double height = 0;
    if (!text.empty()) {
        height = prototype->contentLabel_->frame().origin.y + std::min(fitting, prototype->maximumContentLabelHeight());
    } else {
        const platform::Rect name = prototype->nameLabel_->frame();
        height = name.origin.y + name.size.height;
    }
    height += kSpacing;
    if (item.attachments().is_array() && !item.attachments().empty())
        height += prototype->imageCollectionView_->layout().imageSize().height + kSpacing;
    return height + kCardGap;
}

int WorkAnnoucementViewCell::numberOfImagesForCollectionView(QZImageCollectionView& view)
{
    return std::min(kMaxImages, QZWorkViewCell::numberOfImagesForCollectionView(view));
}

void WorkAnnoucementViewCell::layoutUser()
{
    const auto& author = item_->createdByIdInfo();
    nameLabel()->setText((author ? author->fullname() : std::string()) + " 至 "
        + Contact::contactsJoinedBy(item_->scopeInfo(), "、"));
}

void WorkAnnoucementViewCell::layoutFile()
{
    const bool files = !item_->files().empty();
    attachButton_->setHidden(!files);
    platform::Rect name = nameLabel()->frame();
    const double right = files ? attachButton_->frame().origin.x : screenWidth();
    name.size.width = right - kSpacing - name.origin.x;
    nameLabel()->setFrame(name);
}

void WorkAnnoucementViewCell::layoutTime()
{
    QZWorkViewCell::layoutTime();
    platform::Rect title = titleLabel()->frame();
    title.size.width = timeLabel()->frame().origin.x - kSpacing - title.origin.x;
    titleLabel()->setFrame(title);
}

std::vector<std::shared_ptr<platform::View>> WorkAnnoucementViewCell::subviewPlacementArray() const
{
    return { nameLabel(), contentLabel(), imageCollectionView() };
}
