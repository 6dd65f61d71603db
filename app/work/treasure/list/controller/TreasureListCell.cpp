/*
 * Lays out a table row for a saved item: avatar, name and date on top, and below them whichever of
 * title, text, picture and accessory box the item fills. The views are made once in the
 * constructor; the setters fill in content and, where it can change the arrangement, ask for a
 * layout. layoutSubviews then decides from that content what is hidden and where the rest goes.
 * prepareForReuse empties the row, including the remembered URLs and the image flag, which count
 * as content.
 */
#include "work/treasure/list/controller/TreasureListCell.h"

#include <algorithm>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "SDK/customViews/QZIconAndTitleAccessoryView.h"
#include "SDK/customViews/QZLinearLayoutHelper.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

constexpr double kCellTop = 12;
constexpr double kCellAvatarSize = 40;
constexpr double kCellLineHeight = 18;
constexpr double kCellAccessoryHeight = 50;
// A picture's thumbnail stands where another chat item's accessory does,
// the same height: the row of every chat item is 88 points high.
constexpr double kCellPictureSize = kCellAccessoryHeight;

std::shared_ptr<platform::Label> makeLabel(double size, platform::Color color, int lines)
{
    auto label = std::make_shared<platform::Label>();
    label->setFont(platform::Font::systemFont(size));
    label->setTextColor(color);
    label->setNumberOfLines(lines);
    return label;
}

// An empty text gives height 0 instead of a line's height. The limit of 1000 is loose; for the
// content label it is the line count of 2 that holds the height down.
void fitKeepingWidth(platform::Label& label)
{
    auto frame = label.frame();
    frame.size.height = label.text().empty() ? 0 : label.sizeThatFits({ frame.size.width, 1000 }).height;
    label.setFrame(frame);
}

// The counterpart for width, used so that the date takes only the room it needs; an empty date
// takes none.
void fitKeepingHeight(platform::Label& label)
{
    auto frame = label.frame();
    frame.size.width = label.text().empty() ? 0 : label.sizeThatFits({ 1000, frame.size.height }).width;
    label.setFrame(frame);
}

} // namespace

TreasureListCell::TreasureListCell(double width)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier)
{
    setFrame({ 0, 0, width, 88 });
    contentView()->setFrame({ 0, 0, width, 88 });
    setBackgroundColor(platform::Color::whiteColor());
    const double textWidth = width - kTextLeft - kMargin;
    userIconView_ = std::make_shared<MLSCircleRemoteImageButton>(platform::Rect(kMargin, kCellTop, kCellAvatarSize, kCellAvatarSize));
    userIconView_->setDefaultImage(bundleImage("man100.png"));
    nameLabel_ = makeLabel(15, platform::Color::rgb(51, 51, 51), 1);
    nameLabel_->setFrame({ kTextLeft, kCellTop, textWidth, kCellLineHeight });
    dateLabel_ = makeLabel(12, platform::Color::rgb(153, 153, 153), 1);
    // No width yet, at the right edge: layoutSubviews measures the text and moves the label left
    // by its width.
    dateLabel_->setFrame({ width - kMargin, kCellTop, 0, kCellLineHeight });
    titleLabel_ = makeLabel(15, platform::Color::rgb(51, 51, 51), 1);
    titleLabel_->setFrame({ kTextLeft, 0, textWidth, kCellLineHeight });
    contentLabel_ = makeLabel(14, platform::Color::rgb(102, 102, 102), 2);
    contentLabel_->setFrame({ kTextLeft, 0, textWidth, 0 });
    contentImageView_ = std::make_shared<platform::ImageView>(platform::Rect(kTextLeft, 0, kCellPictureSize, kCellPictureSize));
    contentImageView_->setContentMode(platform::ContentMode::ScaleAspectFill);
    contentImageView_->setClipsToBounds(true);
    contentImageView_->setCornerRadius(5);
    outdoorLogoImageView_ = std::make_shared<platform::ImageView>(platform::Rect(kTextLeft, 0, 12, 15));
    iconAndTitleAccessoryView_ = std::make_shared<QZIconAndTitleAccessoryView>(platform::Rect(kTextLeft, 0, textWidth, kCellAccessoryHeight));
    iconAndTitleAccessoryView_->setStyle(QZIconAndTitleAccessoryView::kStyleSmallCaption);
    iconAndTitleAccessoryView_->setBackgroundColor(platform::Color::rgb(243, 246, 248));
    iconAndTitleAccessoryView_->setCornerRadius(5);
    iconAndTitleAccessoryView_->setClipsToBounds(true);
    // The element type is spelled out because the views have different pointer types, from which a
    // braced list can't deduce one.
    for (const std::shared_ptr<platform::View>& view : std::initializer_list<std::shared_ptr<platform::View>> {
             userIconView_, nameLabel_, dateLabel_, titleLabel_, contentLabel_, contentImageView_, outdoorLogoImageView_,
             iconAndTitleAccessoryView_ })
        contentView()->addSubview(view);
    resetViews();
}

std::shared_ptr<platform::Image> TreasureListCell::customizedDeleteImage()
{
    return bundleImage("icon_delete_fav");
}

// Takes the content away but leaves hidden flags and frames alone; they follow at the next
// layoutSubviews.
void TreasureListCell::resetViews()
{
    nameLabel_->setText("");
    dateLabel_->setText("");
    titleLabel_->setText("");
    contentLabel_->setText("");
    contentImageView_->setImage(nullptr);
    // Keeps a load begun for an earlier row from putting its picture into the reused cell.
    qrb::cancelImageLoad(*contentImageView_);
    contentImageURL_.clear();
    outdoorLogoImageView_->setImage(nullptr);
    iconAndTitleAccessoryView_->setIconImage(nullptr);
    iconAndTitleAccessoryView_->setFirstLine("");
    iconAndTitleAccessoryView_->setSmallTitle("");
    iconAndTitleAccessoryView_->setIconBackgroundColor(platform::Color::clear());
    // The URL and the flag both count in accessoryIsValid, so a leftover would keep an empty
    // accessory box visible in the next row.
    accessoryImageURL_.clear();
    accessoryImageSet_ = false;
}

void TreasureListCell::prepareForReuse()
{
    platform::TableViewCell::prepareForReuse();
    resetViews();
}

void TreasureListCell::setName(const std::string& text) { nameLabel_->setText(text); setNeedsLayout(); }
void TreasureListCell::setDate(const std::string& text) { dateLabel_->setText(text); setNeedsLayout(); }
void TreasureListCell::setTitle(const std::string& text) { titleLabel_->setText(text); setNeedsLayout(); }
void TreasureListCell::setContent(const std::string& text) { contentLabel_->setText(text); setNeedsLayout(); }

void TreasureListCell::setContentImageURL(const std::string& url)
{
    // Remembered because layoutSubviews takes a non-empty URL for a picture, which reserves the
    // space before the image has arrived.
    contentImageURL_ = url;
    qrb::setImageWithURL(contentImageView_, url, 0, sharedPlaceholderImage());
    setNeedsLayout();
}

void TreasureListCell::setOutdoorLogoImage(std::shared_ptr<platform::Image> image)
{
    outdoorLogoImageView_->setImage(std::move(image));
    setNeedsLayout();
}

void TreasureListCell::setAccessoryTitle(const std::string& text) { iconAndTitleAccessoryView_->setFirstLine(text); setNeedsLayout(); }
void TreasureListCell::setAccessorySmallText(const std::string& text) { iconAndTitleAccessoryView_->setSmallTitle(text); setNeedsLayout(); }

void TreasureListCell::setAccessoryImageURL(const std::string& url)
{
    accessoryImageURL_ = url;
    iconAndTitleAccessoryView_->setIconURL(url);
    setNeedsLayout();
}

void TreasureListCell::setAccessoryImage(std::shared_ptr<platform::Image> image)
{
    // Read before the move below, which leaves image null.
    accessoryImageSet_ = bool(image);
    iconAndTitleAccessoryView_->setIconImage(std::move(image));
    setNeedsLayout();
}

// Asks for no layout: a colour changes neither the sizes nor what accessoryIsValid answers.
void TreasureListCell::setIconBackgroundColor(platform::Color color) { iconAndTitleAccessoryView_->setIconBackgroundColor(color); }

// One filled part is enough: a box with only a small title shows, while one with only a background
// colour doesn't.
bool TreasureListCell::accessoryIsValid() const
{
    return accessoryImageSet_ || !accessoryImageURL_.empty() || !iconAndTitleAccessoryView_->firstTitleLabel()->text().empty()
        || !iconAndTitleAccessoryView_->smallLabel()->text().empty();
}

double TreasureListCell::contentHeightForText(const std::string& text) const
{
    // A throwaway label with the content label's font size and two-line limit; change both
    // together, or the measured height stops matching the row. The width is the content label's
    // present one, so it is narrower after a layout with a logo.
    auto measure = makeLabel(14, platform::Color::rgb(102, 102, 102), 2);
    measure->setText(text);
    return measure->sizeThatFits({ contentLabel_->frame().size.width, 1000 }).height;
}

void TreasureListCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const double width = bounds().size.width;
    // The date goes first because the name gets what it leaves over.
    fitKeepingHeight(*dateLabel_);
    auto date = dateLabel_->frame();
    date.origin.x = width - kMargin - date.size.width;
    dateLabel_->setFrame(date);
    auto name = nameLabel_->frame();
    // The name ends one kMargin before the date; max keeps a very long date from making the width
    // negative.
    name.size.width = std::max(0.0, date.origin.x - kMargin - name.origin.x);
    nameLabel_->setFrame(name);
    const bool hasLogo = bool(outdoorLogoImageView_->image());
    auto content = contentLabel_->frame();
    // With a logo the text starts 4 points after its right edge: the logo is 12 wide at kTextLeft,
    // which puts the text at kTextLeft + 16.
    content.origin.x = hasLogo ? outdoorLogoImageView_->frame().maxX() + 4 : name.origin.x;
    content.size.width = width - kMargin - content.origin.x;
    contentLabel_->setFrame(content);

    fitKeepingWidth(*titleLabel_);
    // The height is measured at the label's current width, so this has to follow the width change
    // above.
    fitKeepingWidth(*contentLabel_);
    const bool pictureValid = contentImageView_->image() || !contentImageURL_.empty();
    // Visibility is settled before stacking, since the list below takes only views that aren't
    // hidden.
    titleLabel_->setHidden(titleLabel_->text().empty());
    contentLabel_->setHidden(contentLabel_->text().empty());
    contentImageView_->setHidden(!pictureValid);
    iconAndTitleAccessoryView_->setHidden(!accessoryIsValid());
    outdoorLogoImageView_->setHidden(!hasLogo);
    std::vector<std::shared_ptr<platform::View>> stacked { nameLabel_ };
    for (const std::shared_ptr<platform::View>& view : std::initializer_list<std::shared_ptr<platform::View>> {
             titleLabel_, contentLabel_, contentImageView_, iconAndTitleAccessoryView_ })
        if (!view->isHidden())
            stacked.push_back(view);
    QZLinearLayoutHelper::layoutViews(stacked, QZLinearLayoutHelper::kVertical, kSpacing);
    auto logo = outdoorLogoImageView_->frame();
    // Read after stacking, which places the content label; the logo isn't in the stack and follows
    // that label, 1 point lower.
    logo.origin.y = contentLabel_->frame().origin.y + 1;
    outdoorLogoImageView_->setFrame(logo);
    if (!iconAndTitleAccessoryView_->isHidden())
        iconAndTitleAccessoryView_->setNeedsLayout();
}
