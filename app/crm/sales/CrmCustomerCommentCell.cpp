#include "crm/sales/CrmCustomerCommentCell.h"

#include <algorithm>
#include <cmath>

#include "SDK/NetClient/FilesOnDisk.h"
#include "crm/sales/CrmComment.h"
#include "crm/sales/ShowImageView.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "work/calendar/KRCalendar/KRDateFormatter.h"

namespace {

constexpr double kTextLeft = 60;
constexpr double kTextTop = 55;

std::shared_ptr<platform::Label> cardLabel(double size, platform::Color color)
{
    auto label = std::make_shared<platform::Label>();
    label->setFont(platform::Font::systemFont(size));
    label->setTextColor(color);
    return label;
}

} // namespace

std::shared_ptr<CrmCustomerCommentCell> CrmCustomerCommentCell::fromNib()
{
    auto cell = std::make_shared<CrmCustomerCommentCell>();
    auto content = cell->contentView();
    auto company = cardLabel(14, platform::Color::rgb(51, 51, 51));
    company->setHidden(true);
    content->addSubview(company);
    cell->companyName_ = company;
    auto icon = std::make_shared<MLSCircleRemoteImageButton>(platform::Rect(10, 10, 40, 40));
    content->addSubview(icon);
    cell->userIcon_ = icon;
    auto name = cardLabel(14, platform::Color::rgb(40, 155, 240));
    content->addSubview(name);
    cell->userName_ = name;
    auto time = cardLabel(11, platform::Color::rgb(153, 153, 153));
    content->addSubview(time);
    cell->createdTime_ = time;
    auto text = std::make_shared<platform::TextView>();
    text->setEditable(false);
    text->setScrollEnabled(false);
    text->setFont(platform::Font::systemFont(15));
    content->addSubview(text);
    cell->content_ = text;
    auto images = std::make_shared<platform::View>();
    images->setClipsToBounds(true);
    content->addSubview(images);
    cell->imagesView_ = images;
    const char* titles[] = { "联系人", "机会", "跟进人", "合同" };
    std::weak_ptr<platform::Button>* outlets[] = { &cell->contactButton_, &cell->oppButton_, &cell->jointButton_,
        &cell->contractButton_ };
    for (std::size_t i = 0; i < 4; ++i) {
        auto button = std::make_shared<platform::Button>();
        button->setTitle(titles[i]);
        button->setTitleColor(platform::Color::rgb(128, 128, 128));
        button->titleLabel()->setFont(platform::Font::systemFont(12));
        content->addSubview(button);
        *outlets[i] = button;
    }
    cell->awakeFromNib();
    return cell;
}

void CrmCustomerCommentCell::registerInterface()
{
    platform::InterfaceRegistry::registerBuilder(kNibName, [](platform::Responder*) -> std::shared_ptr<platform::Responder> {
        return fromNib();
    });
}

CrmCustomerCommentCell::CrmCustomerCommentCell(std::string reuseIdentifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

CrmCustomerCommentCell::~CrmCustomerCommentCell() = default;

void CrmCustomerCommentCell::awakeFromNib()
{
    showImageView_ = ShowImageView::initShowImageView(imagesView());
}

std::string CrmCustomerCommentCell::createdTimeText(double date)
{
    KRDateFormatter formatter;
    formatter.setDateFormat("yyyy/MM/dd HH:mm:ss");
    return formatter.stringFromDate(date);
}

void CrmCustomerCommentCell::setComment(std::shared_ptr<CrmComment> comment)
{
    comment_ = std::move(comment);
    if (!comment_)
        return;
    // The card has no separator line of its own.
    setSeparatorInset({ 0, 1000, 0, 0 });
    auto text = content();
    if (text)
        text->setText(comment_->content());
    if (showImageView_)
        showImageView_->imageUrls = comment_->imageUrls();
    if (auto icon = userIcon()) {
        icon->setDefaultImage(bundleImage("man100.png"));
        icon->setImageURL(comment_->ownerIconUrl() + "/small");
    }
    if (auto name = userName())
        name->setText(comment_->ownerName());
    contentHeight_ = 0;
    if (text && !comment_->content().empty()) {
        text->setTextContainerInset({ 0, 0, 0, 0 });
        const double width = std::max(0.0, bounds().width() - kTextLeft - 10);
        contentHeight_ = std::ceil(std::min(kMaxTextHeight, text->sizeThatFits({ width, kMaxTextHeight }).height));
    }
    if (auto time = createdTime())
        time->setText(createdTimeText(comment_->createDate()));
    layoutSubviews();
    if (showImageView_)
        showImageView_->updateImageView();
}

double CrmCustomerCommentCell::height() const
{
    const double grid = showImageView_ ? showImageView_->getImageViewHeight() : 0;
    return contentHeight_ + grid + kFixedHeight;
}

void CrmCustomerCommentCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const double w = bounds().width();
    const double inner = std::max(0.0, w - kTextLeft - 10);
    if (auto name = userName())
        name->setFrame({ kTextLeft, 10, inner, 20 });
    if (auto time = createdTime())
        time->setFrame({ kTextLeft, 30, inner, 16 });
    if (auto company = companyName())
        company->setFrame({ kTextLeft, 10, inner, 20 });
    if (auto text = content())
        text->setFrame({ kTextLeft, kTextTop, inner, contentHeight_ });
    const double grid = showImageView_ ? showImageView_->getImageViewHeight() : 0;
    if (auto images = imagesView())
        images->setFrame({ kTextLeft, kTextTop + contentHeight_, inner, grid });
    const double buttonsTop = kTextTop + contentHeight_ + grid + 5;
    const std::shared_ptr<platform::Button> buttons[] = { contactButton(), oppButton(), jointButton(), contractButton() };
    for (std::size_t i = 0; i < 4; ++i)
        if (buttons[i])
            buttons[i]->setFrame({ kTextLeft + inner / 4 * static_cast<double>(i), buttonsTop, inner / 4, 25 });
}
