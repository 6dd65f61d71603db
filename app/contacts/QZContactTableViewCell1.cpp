/*
 * Draws one work item as an entry on a vertical time line, with its type and time on the left and
 * a card of texts and pictures on the right. setItem() first fills the labels and then measures
 * them, and the measured card sets the row's own height. objectType 105 selects the share layout,
 * which has its own text labels. Heights for a list come from one hidden row that goes through the
 * same steps, so measuring and showing agree as long as both use the same width.
 */
#include "contacts/QZContactTableViewCell1.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "contacts/QZContactWorkItem.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr double kWorkCardX = 70;
// The least width of a card: with 70 points to its left and 10 to its right it fills a row of 320.
constexpr double kWorkCardWidth = 240;
constexpr double kWorkCardTop = 5;
constexpr double kWorkTextInset = 10;
constexpr double kWorkPictureSide = 50;
constexpr double kWorkPictureGap = 5;
const platform::Color kWorkDotFirst = platform::Color::rgb(214, 231, 242);
const platform::Color kWorkLine = platform::Color::rgb(214, 231, 242);

std::shared_ptr<platform::Label> workLabel(double size, int lines)
{
    auto label = std::make_shared<platform::Label>();
    label->setFont(platform::Font::systemFont(size));
    label->setNumberOfLines(lines);
    return label;
}

// Lays the label out at y with the card's text width, as tall as its text.
double placeWorkLabel(platform::Label& label, double y, double cardWidth)
{
    const double width = cardWidth - 2 * kWorkTextInset;
    // The height given is large enough to set no limit, so only the label's number of lines caps
    // the result.
    const auto fits = label.sizeThatFits(platform::Size { width, 1e6 });
    // An empty label gets height 0 and returns y itself, so it takes no room in the card.
    label.setFrame(platform::Rect(kWorkTextInset, y, width, label.text().empty() ? 0 : fits.height));
    return label.frame().maxY();
}

} // namespace

void QZContactTableViewCell1::registerInterface()
{
    platform::InterfaceRegistry::registerBuilder(kInterfaceName, [](platform::Responder*) {
        return std::make_shared<QZContactTableViewCell1>();
    });
}

QZContactTableViewCell1::QZContactTableViewCell1()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kInterfaceName)
{
    setFrame(platform::Rect(0, 0, 320, 80));
    setBackgroundColor(platform::Color::clear());
    auto content = contentView();
    topSeperatorView_ = std::make_shared<platform::View>(platform::Rect(59, 0, 2, 14));
    pointView_ = std::make_shared<platform::View>(platform::Rect(54, 14, 12, 12));
    bottomSeperatorView_ = std::make_shared<platform::View>(platform::Rect(59, 26, 2, 54));
    for (auto* line : { &topSeperatorView_, &bottomSeperatorView_ }) {
        (*line)->setBackgroundColor(kWorkLine);
        content->addSubview(*line);
    }
    pointView_->setBackgroundColor(platform::Color::rgb(40, 136, 229));
    pointView_->setCornerRadius(6);
    pointView_->setBorderWidth(2);
    pointView_->setClipsToBounds(true);
    content->addSubview(pointView_);
    typeLabel_ = workLabel(13, 1);
    typeLabel_->setFrame(platform::Rect(8, 10, 44, 18));
    timeLabel_ = workLabel(11, 1);
    timeLabel_->setTextColor(platform::Color::rgb(150, 150, 150));
    timeLabel_->setFrame(platform::Rect(8, 28, 44, 16));
    content->addSubview(typeLabel_);
    content->addSubview(timeLabel_);

    contentContainer_ = std::make_shared<platform::View>(platform::Rect(kWorkCardX, kWorkCardTop, kWorkCardWidth, 60));
    contentContainer_->setBackgroundColor(platform::Color::whiteColor());
    contentContainer_->setCornerRadius(4);
    contentContainer_->setShadowColor(platform::Color::rgb(164, 164, 164));
    contentContainer_->setShadowOpacity(0.5);
    content->addSubview(contentContainer_);
    titleLabel_ = workLabel(15, 2);
    remarkLabel_ = workLabel(13, 3);
    remarkLabel_->setTextColor(platform::Color::rgb(110, 110, 110));
    titleLabelForShare_ = workLabel(15, 3);
    nonShareContentLabel_ = workLabel(15, 1);
    // This text is fixed, which is why prepareForReuse() does not clear the label.
    nonShareContentLabel_->setText("分享了一个链接");
    for (auto* label : { &titleLabel_, &remarkLabel_, &titleLabelForShare_, &nonShareContentLabel_ })
        contentContainer_->addSubview(*label);
    fileAttachmentImageView_ = std::make_shared<platform::ImageView>(platform::Rect(kWorkCardWidth - 22, 10, 12, 12));
    fileAttachmentImageView_->setImage(bundleImage("icon_attachment"));
    contentContainer_->addSubview(fileAttachmentImageView_);
    // The picture views are made once, as many as a row can show; updateContent() only shows or
    // hides them.
    for (std::size_t i = 0; i < kMaxPictures; ++i) {
        auto picture = std::make_shared<platform::ImageView>();
        picture->setClipsToBounds(true);
        picture->setContentMode(platform::ContentMode::ScaleAspectFill);
        contentContainer_->addSubview(picture);
        pictures_.push_back(picture);
    }
}

void QZContactTableViewCell1::prepareForReuse()
{
    contentContainer_->setBackgroundColor(platform::Color::whiteColor());
    titleLabel_->setText("");
    remarkLabel_->setText("");
    titleLabelForShare_->setText("");
}

// The first row has nothing above it to join, so the line over the dot is hidden and the dot gets
// a tinted border in place of a white one.
void QZContactTableViewCell1::setIsFirstCell(bool first)
{
    isFirstCell_ = first;
    pointView_->setBorderColor(first ? kWorkDotFirst : platform::Color::whiteColor());
    topSeperatorView_->setHidden(first);
}

void QZContactTableViewCell1::setIsLastCell(bool last)
{
    // The line below the dot does not run on below the last row.
    isLastCell_ = last;
    bottomSeperatorView_->setHidden(last);
}

void QZContactTableViewCell1::setItem(const std::shared_ptr<QZContactWorkItem>& item)
{
    item_ = item;
    // Cleared before the item is looked at, so an item without images does not inherit the
    // previous ones. Addresses past kMaxPictures are left out.
    imageUrlList_.clear();
    if (item_ && item_->images)
        for (const auto& url : *item_->images)
            if (imageUrlList_.size() < kMaxPictures)
                imageUrlList_.push_back(url);
    // The order matters, since updateFrame() measures the texts put in here. For a null item both
    // calls return at once, and the row keeps its texts and frame.
    updateContent();
    updateFrame();
}

void QZContactTableViewCell1::updateContent()
{
    if (!item_)
        return;
    typeLabel_->setText(item_->typeDescription());
    // The cast makes to_string write a whole number, without the decimals a floating value would
    // get: 1700 becomes "1700000".
    timeLabel_->setText(formatedDateStringStyle3(std::to_string(static_cast<std::int64_t>(item_->createdTime * 1000))));
    fileAttachmentImageView_->setHidden(item_->filesCount <= 0);
    const bool share = item_->objectType == 105;
    titleLabelForShare_->setHidden(!share);
    // The fixed text stands in only for a share that has no content of its own.
    nonShareContentLabel_->setHidden(!share || !item_->content.empty());
    titleLabel_->setHidden(share);
    remarkLabel_->setHidden(share);
    if (share) {
        titleLabelForShare_->setText(item_->content);
    } else {
        titleLabel_->setText(item_->title);
        remarkLabel_->setText(item_->content);
    }
    // Runs over all the views, not just the addresses, so that pictures left from an item with
    // more images are hidden.
    for (std::size_t i = 0; i < pictures_.size(); ++i) {
        const bool shown = i < imageUrlList_.size();
        pictures_[i]->setHidden(!shown);
        if (shown)
            qrb::setImageWithURL(pictures_[i], imageUrlList_[i], ImageScaleSmall);
    }
}

// Stacks the parts from the top. A title 18 high ends at 10 + 18 = 28, and a remark 30 high goes
// from 34 to 64. Without pictures the card is 64 + 10 = 74 high and the row 5 + 74 + 5 = 84. With
// pictures they start at 78, the card is 78 + 50 + 14 = 142 high and the row 152.
void QZContactTableViewCell1::updateFrame()
{
    if (!item_)
        return;
    const bool share = item_->objectType == 105;
    double bottom = 0;
    double top = kWorkTextInset;
    if (share) {
        // Has to pick the label that updateContent() shows for this item, or the card is sized for
        // the wrong text.
        auto& reference = item_->content.empty() ? *nonShareContentLabel_ : *titleLabelForShare_;
        bottom = placeWorkLabel(reference, top, cardWidth_);
    } else {
        bottom = placeWorkLabel(*titleLabel_, top, cardWidth_);
        if (!remarkLabel_->text().empty())
            bottom = placeWorkLabel(*remarkLabel_, bottom + 6, cardWidth_);
    }
    if (!imageUrlList_.empty()) {
        // The pictures stand side by side at 10, 65, 120 and so on, each 50 wide with a gap of 5.
        const double y = bottom + 14;
        for (std::size_t i = 0; i < imageUrlList_.size(); ++i)
            pictures_[i]->setFrame(platform::Rect(kWorkTextInset + double(i) * (kWorkPictureSide + kWorkPictureGap), y,
                kWorkPictureSide, kWorkPictureSide));
        contentContainerHeight_ = y + kWorkPictureSide + 14;
    } else {
        contentContainerHeight_ = bottom + top;
    }
    contentContainer_->setFrame(platform::Rect(kWorkCardX, kWorkCardTop, cardWidth_, contentContainerHeight_));
    const auto frame = this->frame();
    setFrame(platform::Rect(frame.x(), frame.y(), frame.width(), kWorkCardTop + contentContainerHeight_ + 5));
}

void QZContactTableViewCell1::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const double height = bounds().height();
    // The lower line runs to the row's real bottom, 58 points in a row of 84; a row lower than 26
    // gets none.
    bottomSeperatorView_->setFrame(platform::Rect(59, 26, 2, std::max(0.0, height - 26)));
    contentContainer_->setShadowOpacity(isHighlighted() ? 0 : 0.5);
}

void QZContactTableViewCell1::setRowWidth(double width)
{
    const auto frame = this->frame();
    setFrame(platform::Rect(frame.x(), frame.y(), width, frame.height()));
    // A row of 375 gives a card of 375 - 70 - 10 = 295, while one of 300 keeps the least width of
    // 240.
    cardWidth_ = std::max(kWorkCardWidth, width - kWorkCardX - 10);
    fileAttachmentImageView_->setFrame(platform::Rect(cardWidth_ - 22, 10, 12, 12));
    // The texts wrap differently at the new width, so the heights are worked out again; without an
    // item this does nothing.
    updateFrame();
}

double QZContactTableViewCell1::cellContentHeightWithItem(const std::shared_ptr<QZContactWorkItem>& item, double rowWidth)
{
    // One row is shared by all calls, so two threads must not measure at the same time.
    static std::shared_ptr<QZContactTableViewCell1> prototype = std::make_shared<QZContactTableViewCell1>();
    // The width goes first, so that setItem() measures the new item with the new card width.
    prototype->setRowWidth(rowWidth);
    prototype->setItem(item);
    // The same margins of 5 above and below that updateFrame() adds to the row; the two have to
    // change together.
    return kWorkCardTop + prototype->contentContainerHeight() + 5;
}
