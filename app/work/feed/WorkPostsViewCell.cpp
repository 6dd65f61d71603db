#include "work/feed/WorkPostsViewCell.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionView.h"
#include "files/OAFileCenterFile.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "work/feed/QZWorkViewItem.h"

namespace {

// A layout's height for n pictures: whole rows, spacing between them.
double layoutHeight(const QZImageCollectionViewLayout& layout, std::size_t count)
{
    if (count == 0)
        return 0;
    const auto perRow = static_cast<std::size_t>(std::max(1, layout.numberOfImagesPerRow()));
    const double rows = std::ceil(double(count) / double(perRow));
    return rows * (layout.imageSize().height + layout.imageSpacing()) - layout.imageSpacing();
}

} // namespace

void WorkPostsViewCell::registerInterface()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    platform::InterfaceRegistry::registerBuilder(kInterfaceName, [](platform::Responder*) -> std::shared_ptr<platform::Responder> {
        auto cell = std::make_shared<WorkPostsViewCell>();
        cell->build();
        return cell;
    });
}

std::shared_ptr<WorkPostsViewCell> WorkPostsViewCell::create()
{
    registerInterface();
    return platform::InterfaceRegistry::instantiateAs<WorkPostsViewCell>(kInterfaceName);
}

WorkPostsViewCell::WorkPostsViewCell()
    : QZWorkViewCell(kInterfaceName)
{
}

void WorkPostsViewCell::build()
{
    awakeFromNib();
    const double width = screenWidth();
    attachmentLabelContainer_ = std::make_shared<platform::View>(platform::Rect(kSpacing, 120, width - 2 * kSpacing, 20));
    attachmentIcon_ = std::make_shared<platform::ImageView>(platform::Rect(0, 2, 16, 16));
    attachmentIcon_->setImage(attachmentImage());
    attachmentLabel_ = std::make_shared<platform::Label>(platform::Rect(22, 0, width - 2 * kSpacing - 22, 20));
    attachmentLabel_->setFont(platform::Font::systemFont(14));
    attachmentLabel_->setTextColor(platform::Color::rgb(40, 136, 229));
    attachmentLabel_->setNumberOfLines(1);
    attachmentLabelContainer_->addSubview(attachmentIcon_);
    attachmentLabelContainer_->addSubview(attachmentLabel_);
    visibleContentView()->addSubview(attachmentLabelContainer_);
    titleLabel()->setHidden(true);
    singleImageLayout_.setImageSize({ kSingleImageSide, kSingleImageSide });
    layoutSubviews();
}

const std::shared_ptr<WorkPostsViewCell>& WorkPostsViewCell::staticCell()
{
    static const std::shared_ptr<WorkPostsViewCell> prototype = [] {
        auto cell = create();
        cell->setFrame({ 0, 0, screenWidth(), cell->frame().size.height });
        cell->layoutSubviews();
        return cell;
    }();
    return prototype;
}

double WorkPostsViewCell::contentHeightForItem(const QZWorkViewItem& item)
{
    const auto& cell = staticCell();
    return std::min(cell->contentFittingHeight(item.contentExplained()), cell->maximumContentLabelHeight()) + kSpacing;
}

double WorkPostsViewCell::imagesHeightForItem(const QZWorkViewItem& item)
{
    const std::size_t count = item.attachments().size();
    if (count == 0)
        return 0;
    const auto& cell = staticCell();
    const QZImageCollectionViewLayout& layout = count == 1 ? cell->singleImageLayout_ : cell->imageCollectionView_->layout();
    return layoutHeight(layout, count) + kSpacing;
}

double WorkPostsViewCell::fileHeightForItem(const QZWorkViewItem& item)
{
    if (item.files().empty())
        return 0;
    return staticCell()->attachmentLabelContainer_->frame().size.height + kSpacing;
}

double WorkPostsViewCell::heightForItem(const QZWorkViewItem& item)
{
    const auto& cell = staticCell();
    const platform::Rect icon = cell->icon_->frame();
    return icon.origin.y + icon.size.height + kSpacing + contentHeightForItem(item) + imagesHeightForItem(item)
        + fileHeightForItem(item) + kCardGap + cell->bottomBoard_->frame().size.height;
}

void WorkPostsViewCell::layoutTime()
{
    QZWorkViewCell::layoutTime();
    timeLabel()->setTextColor(item_->unread() ? platform::Color::rgb(40, 136, 229) : platform::Color::rgb(155, 155, 155));
    platform::Rect name = nameLabel()->frame();
    name.size.width = timeLabel()->frame().origin.x - kSpacing - name.origin.x;
    nameLabel()->setFrame(name);
}

void WorkPostsViewCell::layoutImages()
{
    if (item_->attachments().size() == 1)
        imageCollectionView()->setLayout(singleImageLayout_);
    else
        imageCollectionView()->setLayout(QZImageCollectionViewLayout());
    QZWorkViewCell::layoutImages();
}

std::string WorkPostsViewCell::collectionViewImageUrlAtIndex(QZImageCollectionView& view, int index)
{
    if (item_ && item_->attachments().size() == 1 && index == 0 && &view == imageCollectionView().get()) {
        const Json& url = item_->attachments()[0];
        return (url.is_string() ? url.get<std::string>() : url.dump()) + "/mid";
    }
    return QZWorkViewCell::collectionViewImageUrlAtIndex(view, index);
}

void WorkPostsViewCell::layoutFile()
{
    const auto files = item_->fileObjects();
    attachmentLabelContainer_->setHidden(files.empty());
    if (files.empty())
        return;
    attachmentLabel_->setText(files.size() == 1 ? files.front()->fileName() : std::to_string(files.size()) + "个附件");
    attachmentIcon_->setImage(attachmentImage());
}

std::vector<std::shared_ptr<platform::View>> WorkPostsViewCell::subviewPlacementArray() const
{
    return { icon(), contentLabel(), imageCollectionView(), attachmentLabelContainer_ };
}
