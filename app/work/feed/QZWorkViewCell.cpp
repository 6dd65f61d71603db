/*
 * Builds the views of a feed row, fills them from one item and passes taps on. awakeFromNib makes
 * the views and must have run before the other methods, which use them without checking for null.
 * From then on setItem drives the row: it stores the item and runs layoutCell, which fills the
 * parts one by one and then stacks the views the subclass names. The grid pulls its pictures back
 * out of the same stored item through the data source methods. Buttons and pictures report to the
 * blocks with that item, and the row itself changes no data.
 */
#include "work/feed/QZWorkViewCell.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/categories/views/ViewShadow.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "SDK/customViews/QZLinearLayoutHelper.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionView.h"
#include "contacts/Contact.h"
#include "contacts/MLSCircleRemoteImageButtonContactBook.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "work/feed/QZWorkViewItem.h"

namespace {

constexpr platform::Color kGrey155 = platform::Color::rgb(155, 155, 155);

} // namespace

// The image is a function-local static, so the bundle is read at the first call and all rows share
// the one object.
std::shared_ptr<platform::Image> QZWorkViewCell::attachmentImage()
{
    static const std::shared_ptr<platform::Image> image = bundleImage("icon_annex");
    return image;
}

double QZWorkViewCell::screenWidth()
{
    return platform::Screen::main().width();
}

QZWorkViewCell::QZWorkViewCell(std::string reuseIdentifier)
    : TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

// Kept apart from the constructor because it calls shared_from_this, which throws until a
// shared_ptr owns the cell. The frames set here are starting values: layoutSubviews,
// layoutContent, layoutTime and the stacking helper move or resize views later.
void QZWorkViewCell::awakeFromNib()
{
    const double width = screenWidth();
    // 200 is the 190 point card made below plus kCardGap of 10, the same split that layoutSubviews
    // keeps for other heights.
    setFrame({ 0, 0, width, 200 });
    contentView()->setFrame(bounds());
    setBackgroundColor(platform::Color::rgb(244, 246, 248));
    contentView()->setBackgroundColor(platform::Color::rgb(244, 246, 248));

    visibleContentView_ = std::make_shared<platform::View>(platform::Rect(0, 0, width, 190));
    visibleContentView_->setBackgroundColor(platform::Color::whiteColor());
    visibleContentView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    contentView()->addSubview(visibleContentView_);

    icon_ = std::make_shared<MLSCircleRemoteImageButton>(platform::Rect(kSpacing, kSpacing, 40, 40));
    // The name starts 10 points right of the picture: 14 of spacing, 40 of picture and 10 of gap
    // make 64.
    nameLabel_ = std::make_shared<platform::Label>(platform::Rect(64, kSpacing, width - 64 - kSpacing, 20));
    nameLabel_->setFont(platform::Font::systemFont(15));
    nameLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    titleLabel_ = std::make_shared<platform::Label>(platform::Rect(kSpacing, kSpacing, width - 2 * kSpacing, 22));
    titleLabel_->setFont(platform::Font::boldSystemFont(17));
    titleLabel_->setTextColor(platform::Color::rgb(34, 34, 34));
    timeLabel_ = std::make_shared<platform::Label>(platform::Rect(width - 100, kSpacing, 86, 20));
    timeLabel_->setFont(platform::Font::systemFont(12));
    timeLabel_->setTextColor(kGrey155);

    contentLabel_ = std::make_shared<MZEmojiLabel>(platform::Rect(kSpacing, 68, width - 2 * kSpacing, 20));
    contentLabel_->setFont(platform::Font::systemFont(kContentFontSize));
    contentLabel_->setLineBreakMode(platform::LineBreakMode::TruncatingTail);
    // Zero means no cap on lines. The text is cut by the label's height, which layoutContent
    // limits, and contentFittingHeight relies on this zero to choose its wrapping mode.
    contentLabel_->setNumberOfLines(0);
    contentLabel_->setUserInteractionEnabled(false);
    contentLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    contentLabel_->setLineSpacing(kContentLineSpacing);

    imageCollectionView_ = std::make_shared<QZImageCollectionView>(platform::Rect(kSpacing, 100, width - 2 * kSpacing, 0));
    imageCollectionView_->setUserInteractionEnabled(true);

    // 150 plus 40 is 190, the card's starting height, so the board begins flush with the bottom
    // edge and its flexible top margin keeps it there while the card changes height.
    bottomBoard_ = std::make_shared<platform::View>(platform::Rect(0, 150, width, 40));
    bottomBoard_->setAutoresizingMask(platform::Autoresizing::FlexibleTopMargin | platform::Autoresizing::FlexibleWidth);
    auto line = std::make_shared<platform::View>(platform::Rect(kSpacing, 0, width - 2 * kSpacing, 0.5));
    line->setBackgroundColor(platform::Color::rgb(232, 235, 237));
    bottomBoard_->addSubview(line);
    praiseButton_ = std::make_shared<platform::Button>(platform::Rect(0, 0, width / 2, 40));
    commentButton_ = std::make_shared<platform::Button>(platform::Rect(width / 2, 0, width / 2, 40));
    for (const auto& button : { praiseButton_, commentButton_ }) {
        button->setTitleColor(kGrey155);
        button->titleLabel()->setFont(platform::Font::systemFont(14));
        bottomBoard_->addSubview(button);
    }
    praiseButton_->setTitle("赞");
    praiseButton_->setImage(bundleImage("icon_praise"));
    commentButton_->setTitle("回复");
    commentButton_->setImage(bundleImage("icon_comment"));

    for (const auto& view : std::vector<std::shared_ptr<platform::View>> { icon_, nameLabel_, titleLabel_, timeLabel_,
             contentLabel_, imageCollectionView_, bottomBoard_ })
        visibleContentView_->addSubview(view);

    // The cell owns the buttons and the buttons own these handlers, so a strong pointer in a
    // handler would form a cycle and the cell would never be freed.
    std::weak_ptr<QZWorkViewCell> weak = std::static_pointer_cast<QZWorkViewCell>(shared_from_this());
    imageCollectionView_->setDataSource(std::static_pointer_cast<QZImageCollectionViewDataSource>(weak.lock()));
    imageCollectionView_->setDelegate(std::static_pointer_cast<QZImageCollectionViewDelegate>(weak.lock()));
    praiseButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto cell = weak.lock())
            cell->likeButtonClick();
    });
    commentButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto cell = weak.lock())
            cell->commentButtonClick();
    });
}

void QZWorkViewCell::setItem(std::shared_ptr<QZWorkViewItem> item)
{
    item_ = std::move(item);
    layoutCell();
}

// Neither the item nor the button changes here. A new count or icon shows once the block's owner
// has changed the item and the row is laid out again.
void QZWorkViewCell::likeButtonClick()
{
    if (likeClick_)
        likeClick_(item_);
}

void QZWorkViewCell::commentButtonClick()
{
    if (commentClick_)
        commentClick_(item_);
}

void QZWorkViewCell::layoutCell()
{
    // A null item is stored by setItem but leaves the views as they were.
    if (!item_)
        return;
    layoutUser();
    layoutContent();
    layoutImages();
    layoutFile();
    layoutPraise();
    layoutTitle();
    layoutTime();
    // Stacking comes last because it places views by their sizes, and the steps above set those,
    // such as the text height from layoutContent.
    QZLinearLayoutHelper::layoutViews(subviewPlacementArray(), QZLinearLayoutHelper::kVertical, kSpacing);
}

void QZWorkViewCell::layoutUser()
{
    const auto& author = item_->createdByIdInfo();
    if (author)
        qrb::qrb_setContact(*icon_, author);
    // An item can come without an author. The name is then emptied, so a reused row does not show
    // the name of the item before.
    nameLabel_->setText(author ? author->fullname() : std::string());
}

// Measures in one of two ways: text without a '[' goes through measureText and leaves the label
// alone, other text is put into the label and measured there. Although the method is const, the
// second way changes the label's text, so a caller that needs another text on show must set it
// afterwards.
double QZWorkViewCell::contentFittingHeight(const std::string& text) const
{
    const double width = contentLabel_->frame().size.width;
    // Empty text takes no height at all, not even the insets and the extra point added below.
    if (text.empty())
        return 0;
    // The test is deliberately coarse: a '[' that belongs to no emoji code merely sends the text
    // down the slower path.
    if (text.find('[') == std::string::npos) {
        // Without an emoji code the label's text is one font throughout
        // (links and mentions only change colour), so it measures what the
        // label would, without finding the links first: heights of a long
        // feed are asked for on every refresh.
        const platform::EdgeInsets insets = contentLabel_->textInsets();
        // Without a line cap nothing is ever truncated, and a truncating
        // mode wraps as word wrapping does: the quick measurer takes that.
        platform::LineBreakMode mode = contentLabel_->lineBreakMode();
        // With the settings from awakeFromNib, zero lines and TruncatingTail, the mode becomes
        // WordWrap here. CharWrap and Clip break lines differently and are passed on as they are.
        if (contentLabel_->numberOfLines() == 0 && mode != platform::LineBreakMode::CharWrap
            && mode != platform::LineBreakMode::Clip)
            mode = platform::LineBreakMode::WordWrap;
        const platform::Font& font = contentLabel_->font();
        const platform::Size fit = platform::measureText(text, font, std::max(0.0, width), contentLabel_->numberOfLines(), mode);
        double height = fit.height;
        // One font throughout lays every line out equally high, so the
        // spacing comes once between each two of them.
        if (const double spacing = contentLabel_->lineSpacing(); spacing > 0) {
            // The line count is the fitted height divided by the height of one line. If a line is
            // 19 high and the text 57, that is 3 lines with 2 gaps, so 2 * 4.5 = 9 is added and
            // the height becomes 66. Rounding absorbs small fractions in the measured heights, and
            // the max keeps the number of gaps from falling below zero.
            const double line = platform::measureText("X", font, 0, 1).height;
            if (line > 0)
                height += std::max(0.0, std::round(fit.height / line) - 1) * spacing;
        }
        return std::ceil(height) + insets.top + insets.bottom + 1;
    }
    contentLabel_->setText(text);
    // A height of 1e6 stands for no limit; the caller applies the maximum.
    return std::ceil(contentLabel_->sizeThatFits({ width, 1e6 }).height);
}

void QZWorkViewCell::layoutContent()
{
    const std::string text = item_->contentExplained();
    contentLabel_->setText(text);
    platform::Rect frame = contentLabel_->frame();
    // The smaller of the two heights wins: with the default maximum of 116, a text needing 300
    // gets 116 and one needing 40 keeps 40. The width is left alone because contentFittingHeight
    // measures at the frame's current width.
    frame.size.height = std::min(contentFittingHeight(text), maximumContentLabelHeight());
    contentLabel_->setFrame(frame);
    contentLabel_->setHidden(text.empty());
}

void QZWorkViewCell::layoutImages()
{
    const bool none = item_->attachments().empty();
    imageCollectionView_->setHidden(none);
    // The reload asks this cell for the count and addresses, which come from item_, so the item
    // must be stored before this runs.
    if (!none)
        imageCollectionView_->reloadData();
}

void QZWorkViewCell::layoutPraise()
{
    // A count of zero shows the word instead of a number; 12 shows "12". The number comes from
    // likeCount but the icon from the like list, so code that changes a like has to keep both in
    // step.
    praiseButton_->setTitle(item_->likeCount() == 0 ? std::string("赞") : std::to_string(item_->likeCount()));
    commentButton_->setTitle(item_->commentCount() == 0 ? std::string("回复") : std::to_string(item_->commentCount()));
    praiseButton_->setImage(bundleImage(item_->praisedByCurUser() ? "details_icon_praise_finished" : "icon_praise"));
}

void QZWorkViewCell::layoutTitle()
{
    titleLabel_->setText(item_->title());
}

void QZWorkViewCell::layoutTime()
{
    timeLabel_->setText(formatedDateString(item_->createdAt()));
    timeLabel_->sizeToFit();
    platform::Rect frame = timeLabel_->frame();
    // Fitting the label changes its width, so its left edge is worked out again to keep the right
    // edge 14 points from the screen's: on a 375 wide screen a 60 wide text starts at 375 - 14 -
    // 60 = 301.
    frame.origin.x = screenWidth() - kSpacing - frame.size.width;
    timeLabel_->setFrame(frame);
}

int QZWorkViewCell::numberOfImagesForCollectionView(QZImageCollectionView&)
{
    // The array check matters because size() of a JSON string or number is 1, which would announce
    // a picture that does not exist.
    return item_ && item_->attachments().is_array() ? static_cast<int>(item_->attachments().size()) : 0;
}

std::string QZWorkViewCell::collectionViewImageUrlAtIndex(QZImageCollectionView& view, int index)
{
    // Another grid, a missing item or an index out of range gets an empty address.
    if (!item_ || &view != imageCollectionView_.get() || index < 0
        || static_cast<std::size_t>(index) >= item_->attachments().size())
        return {};
    const Json& url = item_->attachments()[std::size_t(index)];
    // An entry that is not a string is used as its JSON text, so the number 123 gives "123/small".
    return (url.is_string() ? url.get<std::string>() : url.dump()) + "/small";
}

void QZWorkViewCell::collectionViewDidTapImageAtIndex(QZImageCollectionView&, int index)
{
    if (imageClick_)
        imageClick_(item_, index);
}

// Clears what could briefly show the previous item. item_ itself stays until the next setItem
// replaces it.
void QZWorkViewCell::prepareForReuse()
{
    TableViewCell::prepareForReuse();
    // Without this, a picture still loading for the previous author could arrive after the row has
    // been given to another one.
    icon_->cancelCurrentImageLoad();
    contentLabel_->setText(std::string());
    nameLabel_->setText("");
    timeLabel_->setText("");
    praiseButton_->setTitle("赞");
    praiseButton_->setImage(bundleImage("icon_praise"));
    platform::Rect frame = contentLabel_->frame();
    // The full text width, the screen less 14 on each side, is put back because the next height is
    // measured at whatever width the frame has.
    frame.size.width = screenWidth() - 28;
    contentLabel_->setFrame(frame);
}

void QZWorkViewCell::setHighlighted(bool highlighted, bool animated)
{
    TableViewCell::setHighlighted(highlighted, animated);
    // Only the card changes colour; the gap below it belongs to the content view and keeps its
    // grey.
    visibleContentView_->setBackgroundColor(highlighted ? platform::Color::rgb(230, 230, 230) : platform::Color::whiteColor());
}

void QZWorkViewCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const platform::Rect bounds = this->bounds();
    contentView()->setFrame(bounds);
    // The card leaves the last 10 points of the row uncovered, which separates it from the next: a
    // 200 high row has a 190 high card. The max covers rows lower than the gap.
    visibleContentView_->setFrame({ 0, 0, bounds.size.width, std::max(0.0, bounds.size.height - kCardGap) });
    addGrayShadowAtBottom(*visibleContentView_);
}
