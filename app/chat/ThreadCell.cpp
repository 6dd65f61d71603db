/*
 * Builds a row of the conversation list in code and fills it with preview, send state and unread
 * count. registerInterfaces files the builder under kNibName, and buildThreadRow creates the views
 * that the other methods then change. In front of the preview stands a marker, a send icon or
 * nothing; they share one left edge, and movePreviewTo gives the preview what remains. Rows are
 * reused, so the setters must undo what the previous conversation showed as well as show the new
 * state.
 */
#include "chat/ThreadCell.h"

#include <cstdlib>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/BadgeView.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/View.h"

namespace threadcell {

constexpr double kAvatarSize = ThreadCell::kAvatarSide;
constexpr double kTextLeft = 67;
constexpr double kTitleTop = 13;
constexpr double kPreviewTop = 38;
constexpr double kLineHeight = 18;
constexpr double kDateWidth = 80;
// A longer count grows to the left.
constexpr double kBadgeRight = 12 + kAvatarSize + 6;

std::shared_ptr<platform::Label> makeLabel(platform::Rect frame, double fontSize, platform::Color color)
{
    auto label = std::make_shared<platform::Label>(frame);
    label->setFont(platform::Font::systemFont(fontSize));
    label->setTextColor(color);
    return label;
}

// Later subviews lie over earlier ones, so the order of the addSubview calls matters: the badge is
// added after the avatar it overlaps.
std::shared_ptr<platform::Responder> buildThreadRow(platform::Responder*)
{
    const double width = platform::MainScreen::bounds().width();
    auto cell = std::make_shared<ThreadCell>();
    cell->setFrame({ 0, 0, width, ThreadCell::kRowHeight });
    auto content = cell->contentView();
    content->setFrame({ 0, 0, width, ThreadCell::kRowHeight });

    cell->cellContentView = std::make_shared<platform::View>(platform::Rect { 0, 0, width, ThreadCell::kRowHeight });
    cell->cellContentView->setBackgroundColor(platform::Color::white(1));
    content->addSubview(cell->cellContentView);

    cell->imageButton = std::make_shared<MLSCircleRemoteImageButton>(platform::Rect { 12, 12, kAvatarSize, kAvatarSize });
    cell->imageButton->setUserInteractionEnabled(false);
    cell->cellContentView->addSubview(cell->imageButton);

    // The title ends where the date begins. On a width of 375 it is 375 - 67 - 80 - 12 = 216 wide
    // and runs from 67 to 283; the date takes 283 to 363.
    cell->titleLabel = makeLabel({ kTextLeft, kTitleTop, width - kTextLeft - kDateWidth - 12, 20 }, 16, platform::Color::rgb(51, 51, 51));
    cell->cellContentView->addSubview(cell->titleLabel);

    cell->dateTextLabel = makeLabel({ width - kDateWidth - 12, kTitleTop, kDateWidth, 18 }, 12, platform::Color::rgb(170, 170, 170));
    cell->dateTextLabel->setTextAlignment(platform::TextAlignment::Right);
    cell->cellContentView->addSubview(cell->dateTextLabel);

    cell->draftLabel = makeLabel({ kTextLeft, kPreviewTop, 70, kLineHeight }, 14, platform::Color::rgb(230, 60, 50));
    cell->draftLabel->setHidden(true);
    cell->cellContentView->addSubview(cell->draftLabel);

    // Starts at the same left edge as the draft label and ends 40 before the row's right edge,
    // which leaves room for the mute icon at width - 28.
    cell->detailLabel = makeLabel({ kTextLeft, kPreviewTop, width - kTextLeft - 40, kLineHeight }, 14, platform::Color::rgb(153, 153, 153));
    cell->cellContentView->addSubview(cell->detailLabel);

    cell->noDisturbView = std::make_shared<platform::ImageView>(platform::Rect { width - 28, kPreviewTop + 2, 14, 14 });
    // Static, so the picture is loaded with the first row and shared by later ones.
    static const auto muted = bundleImage("im_icon_rejectMsg.png");
    cell->noDisturbView->setImage(muted);
    cell->noDisturbView->setHidden(true);
    cell->cellContentView->addSubview(cell->noDisturbView);

    // Over the avatar's top right corner, clear of the title.
    cell->badgeView = std::make_shared<BadgeView>(platform::Rect { kBadgeRight - 22, 6, 22, 22 });
    cell->badgeView->setHidden(true);
    cell->cellContentView->addSubview(cell->badgeView);

    // One device pixel, whatever the screen's scale.
    const double scale = platform::MainScreen::scale() > 0 ? platform::MainScreen::scale() : 1;
    // On a scale of 2 the line is 0.5 high and starts 0.5 above the row's bottom edge.
    cell->separatorLine = std::make_shared<platform::View>(
        platform::Rect { kTextLeft, ThreadCell::kRowHeight - 1 / scale, width - kTextLeft, 1 / scale });
    cell->separatorLine->setBackgroundColor(platform::Color::rgb(224, 226, 230));
    cell->cellContentView->addSubview(cell->separatorLine);
    return cell;
}

std::string trimmedPreview(const std::string& text)
{
    const char* blank = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blank);
    // A text of nothing but blanks gives an empty preview; without this return, npos would go into
    // substr as a start position and throw.
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(blank);
    // Only the ends are trimmed, blanks inside stay. For "  hi there \n" first is 2 and last is 9,
    // so 8 characters are kept: "hi there".
    return text.substr(first, last - first + 1);
}

} // namespace threadcell

// Creates no subviews itself. buildThreadRow does that, and setDetail and setUnread use the labels
// and the badge without a null check.
ThreadCell::ThreadCell(std::string reuseIdentifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

void ThreadCell::registerInterfaces()
{
    // The check makes repeated calls harmless: a builder already filed under this name is kept.
    if (!platform::InterfaceRegistry::hasBuilder(kNibName))
        platform::InterfaceRegistry::registerBuilder(kNibName, threadcell::buildThreadRow);
}

// Moves the preview's left edge and keeps its right edge in place. With x 67 and width 268 the
// right edge is 335; moving to 100 leaves a width of 235. A start beyond the right edge gives
// width 0, not a negative one.
void ThreadCell::movePreviewTo(double x)
{
    auto frame = detailLabel->frame();
    const double right = frame.origin.x + frame.size.width;
    detailLabel->setFrame({ x, frame.origin.y, std::max(0.0, right - x), frame.size.height });
}

// Only one thing can stand before the preview, in this order: mention, draft, send icon. With a
// mention the preview stays the last message even if a draft exists; with a draft alone it shows
// the draft's text.
void ThreadCell::setDetail(const std::string& detail, const std::string& draft, std::uint64_t status, bool hasAt)
{
    detailLabel->setText(threadcell::trimmedPreview(detail));
    if (hasAt) {
        draftLabel->setHidden(false);
        draftLabel->setText(kMentionMarker);
    } else if (!draft.empty()) {
        draftLabel->setHidden(false);
        draftLabel->setText(kDraftMarker);
        detailLabel->setText(threadcell::trimmedPreview(draft));
    } else if (status != 0) {
        setMsgStatus(status);
    } else {
        // A reused row may have shown a marker or an icon: the preview
        // starts where the marker does.
        setMsgStatus(0);
    }
    // True only for the mention and draft cases, since setMsgStatus hides this label. The label is
    // measured after its text is set, so the preview begins right behind the marker.
    if (!draftLabel->isHidden()) {
        if (statusImageView)
            statusImageView->setHidden(true);
        auto frame = draftLabel->frame();
        const auto fits = draftLabel->sizeThatFits({ 1e6, frame.size.height });
        draftLabel->setFrame({ frame.origin.x, frame.origin.y, fits.width, frame.size.height });
        movePreviewTo(frame.origin.x + fits.width);
    }
}

void ThreadCell::setMsgStatus(std::uint64_t status)
{
    draftLabel->setHidden(true);
    // Decoded once for every row.
    static const auto sending = bundleImage("im_icon_MsgSending");
    static const auto failed = bundleImage("im_icon_sendMsgFailed");
    std::shared_ptr<platform::Image> icon;
    // The codes are those of Status: 1 is sending, 3 is failed. Others, such as 2 for sent, leave
    // icon null and show no picture.
    if (status == 1)
        icon = sending;
    else if (status == 3)
        icon = failed;
    if (!icon) {
        if (statusImageView)
            statusImageView->setHidden(true);
        movePreviewTo(draftLabel->frame().origin.x);
        return;
    }
    // Made the first time a row needs it, then kept and only hidden or shown. It is centred on the
    // preview line's height and starts at the title's left edge.
    if (!statusImageView) {
        const auto preview = detailLabel->frame();
        const double y = preview.origin.y + (preview.size.height - kStatusIconSize) / 2;
        statusImageView = std::make_shared<platform::ImageView>(
            platform::Rect { titleLabel->frame().origin.x, y, kStatusIconSize, kStatusIconSize });
        (cellContentView ? cellContentView : contentView())->addSubview(statusImageView);
    }
    statusImageView->setImage(icon);
    statusImageView->setHidden(false);
    movePreviewTo(statusImageView->frame().origin.x + kStatusIconSize + 2);
}

void ThreadCell::setUnread(const std::string& unread)
{
    unread_ = unread;
    // "99" is shown as it is, "100" becomes "99+". unread_ keeps the full text.
    const std::string shown = std::atoi(unread.c_str()) >= 100 ? std::string("99+") : unread;
    badgeView->setText(shown);
    badgeView->setHidden(shown == "0" || shown.empty());
    if (!badgeView->isHidden()) {
        auto frame = badgeView->frame();
        const auto fits = badgeView->sizeThatFits({ 1e6, frame.size.height });
        // The right edge stays at kBadgeRight and the width is taken off on the left, so "99+"
        // spreads over the avatar and not towards the title.
        badgeView->setFrame({ threadcell::kBadgeRight - fits.width, frame.origin.y, fits.width, fits.height });
    }
}

void ThreadCell::prepareForReuse()
{
    platform::TableViewCell::prepareForReuse();
    // Stops the old conversation's avatar from arriving late in a row that now shows another one.
    // Texts, marker and badge are not reset here; setDetail and setUnread overwrite them.
    if (imageButton)
        imageButton->cancelCurrentImageLoad();
}
