/*
 * Draws one app tile and turns its touches into AppTileEvent reports sent through deleteBlock;
 * moving, removing or opening the app is left to the receiver. The constructor builds the views
 * with the marks hidden, and awakeFromNib() connects the gestures once the tile has a shared
 * owner. Edit mode, highlight and layout depend on each other: setHighlighted() does nothing while
 * appEdit_ is set, and layoutSubviews() sizes the edit mark by whether it is hidden. Code that
 * changes one of these states has to keep that order in mind.
 */
#include "workbench/QZWorkConsoleCell_AppsCell.h"

#include <algorithm>
#include <utility>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/BadgeView.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

constexpr double kIconSide = 36;
const platform::Color kHighlight = platform::Color::rgb(225, 227, 230);

// The marks look the same on every tile: each picture is looked up once, not
// once a tile (a lookup asks the disk about the file each time). One not
// found is asked for again next time.
struct MarkPictures {
    std::shared_ptr<platform::Image> feature, isNew, remove, add;
};

const MarkPictures& markPictures()
{
    static MarkPictures pictures;
    if (!pictures.feature)
        pictures.feature = bundleImage("work_console_apps_feature");
    if (!pictures.isNew)
        pictures.isNew = bundleImage("work_console_apps_new");
    if (!pictures.remove)
        pictures.remove = bundleImage("work_console_apps_delete");
    if (!pictures.add)
        pictures.add = bundleImage("work_console_apps_add");
    return pictures;
}

} // namespace

QZWorkConsoleCell_AppsCell::QZWorkConsoleCell_AppsCell(platform::Rect frame)
    : platform::View(frame)
{
    setBackgroundColor(platform::Color::whiteColor());
    iconView_ = std::make_shared<platform::ImageView>();
    iconView_->setContentMode(platform::ContentMode::ScaleAspectFit);
    addSubview(iconView_);
    titleLabel_ = std::make_shared<platform::Label>();
    titleLabel_->setFont(platform::Font::systemFont(13));
    titleLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    titleLabel_->setTextAlignment(platform::TextAlignment::Center);
    addSubview(titleLabel_);
    badgeView_ = std::make_shared<BadgeView>();
    badgeView_->setHidden(true);
    addSubview(badgeView_);
    featureView_ = std::make_shared<platform::ImageView>(markPictures().feature);
    featureView_->setFrame({ 0, 0, 8, 8 });
    featureView_->setHidden(true);
    addSubview(featureView_);
    appNewView_ = std::make_shared<platform::ImageView>(markPictures().isNew);
    appNewView_->setHidden(true);
    addSubview(appNewView_);
    editView_ = std::make_shared<platform::ImageView>(markPictures().remove);
    editView_->setHidden(true);
    addSubview(editView_);
    editButton_ = std::make_shared<platform::Button>();
    editButton_->setHidden(true);
    addSubview(editButton_);
}

// Needs a tile already held by a shared pointer, because it calls sharedFromThis().
void QZWorkConsoleCell_AppsCell::awakeFromNib()
{
    // A second run would add a second set of recognizers and every gesture would be reported
    // twice.
    if (awake_)
        return;
    awake_ = true;
    std::weak_ptr<platform::View> weak = sharedFromThis();
    // The tile keeps its recognizers and button, so a shared pointer in their handlers would form
    // a cycle. The static cast is sound because the weak pointer refers to this very tile.
    auto tile = [weak] { return std::static_pointer_cast<QZWorkConsoleCell_AppsCell>(weak.lock()); };
    auto press = std::make_shared<platform::LongPressGestureRecognizer>();
    press->addTarget([tile](platform::GestureRecognizer& recognizer) {
        auto self = tile();
        if (!self)
            return;
        switch (recognizer.state()) {
        case platform::GestureState::Began:
            self->pressBegan_ = true;
            self->report(AppTileEvent::PressBegan);
            break;
        case platform::GestureState::Changed: {
            // Measured in the superview, so the point does not depend on where the tile itself has
            // been moved.
            const auto grid = self->superview();
            const auto point = recognizer.locationInView(grid.get());
            self->report(AppTileEvent::PressMoved, point.x, point.y);
            break;
        }
        case platform::GestureState::Ended:
            // Cleared before the report, so a later cancel or failure is not reported for a press
            // that has already ended.
            self->pressBegan_ = false;
            self->report(AppTileEvent::PressEnded);
            break;
        case platform::GestureState::Cancelled:
        case platform::GestureState::Failed:
            // A press that never began sends nothing; one that began must
            // not leave its lifted picture behind.
            if (std::exchange(self->pressBegan_, false))
                self->report(AppTileEvent::PressCancelled);
            break;
        default:
            break;
        }
    });
    addGestureRecognizer(press);
    pressRecognizer_ = press;
    auto tap = std::make_shared<platform::TapGestureRecognizer>();
    tap->addTarget([tile](platform::GestureRecognizer& recognizer) {
        if (recognizer.state() != platform::GestureState::Ended)
            return;
        if (auto self = tile())
            self->report(AppTileEvent::Tapped);
    });
    // The tap waits for the long press to fail; otherwise one touch could count as both.
    tap->requireGestureRecognizerToFail(press);
    addGestureRecognizer(tap);
    tapRecognizer_ = tap;
    editButton_->addTarget(platform::ControlEvent::TouchUpInside, [tile](platform::Control&) {
        if (auto self = tile())
            self->report(AppTileEvent::MarkTapped);
    });
    // The order matters: the button ends up above the mark's picture and receives the touches
    // there.
    bringSubviewToFront(editView_.get());
    bringSubviewToFront(editButton_.get());
}

void QZWorkConsoleCell_AppsCell::report(AppTileEvent event, double x, double y)
{
    if (deleteBlock)
        deleteBlock(event, x, y);
}

void QZWorkConsoleCell_AppsCell::setAppIcon(const std::shared_ptr<platform::Image>& icon)
{
    iconView_->setImage(icon);
}

// The title also serves as a key: setAppEdit() compares it with kMoreTitle, so set it before
// switching edit mode. The mark button's identifier is built from it too.
void QZWorkConsoleCell_AppsCell::setAppTitle(const std::string& title)
{
    appTitle_ = title;
    titleLabel_->setText(title);
    setAccessibilityLabel(title);
    editButton_->setAccessibilityIdentifier("QZWorkConsoleCell_AppsCell.mark." + title);
}

void QZWorkConsoleCell_AppsCell::setAppBadge(const std::string& text)
{
    badgeView_->setText(text);
    badgeView_->setHidden(text.empty() || text == "0");
    // The badge's width follows its text and is worked out only in layoutSubviews().
    setNeedsLayout();
}

void QZWorkConsoleCell_AppsCell::setAppFeature(bool on)
{
    featureView_->setHidden(!on);
}

// Turning it on shows the mark at once. Turning it off only records the state; the picture is
// hidden by prepareForReuse() or by entering edit mode while isNew_ is set.
void QZWorkConsoleCell_AppsCell::setIsNew(bool on)
{
    isNew_ = on;
    if (on)
        appNewView_->setHidden(false);
}

void QZWorkConsoleCell_AppsCell::setIsAdd(bool on)
{
    isAdd_ = on;
    if (on)
        editView_->setImage(markPictures().add);
}

// Ignored in both directions during edit mode. needHighLight_ blocks only switching on, so a
// highlight already shown can still be removed after the flag is cleared. Switching on is
// immediate, switching off fades over 0.3 seconds.
void QZWorkConsoleCell_AppsCell::setHighlighted(bool on)
{
    if (appEdit_)
        return;
    if (on && !needHighLight_)
        return;
    highlighted_ = on;
    std::weak_ptr<platform::View> weak = sharedFromThis();
    platform::View::animate(on ? 0 : 0.3, [weak, on] {
        if (auto self = weak.lock())
            self->setBackgroundColor(on ? kHighlight : platform::Color::whiteColor());
    });
}

void QZWorkConsoleCell_AppsCell::setAppEdit(bool on)
{
    // Repeated calls stop here, so the grow or shrink animation is not restarted.
    if (on == appEdit_ || appTitle_ == kMoreTitle)
        return;
    appEdit_ = on;
    const auto frame = editView_->frame();
    if (on) {
        if (isNew_)
            appNewView_->setHidden(true);
        platform::Rect target = frame;
        // A mark hidden at full size, as prepareForReuse() can leave it, collapses to its centre
        // and grows back to the same frame. One laid out while hidden has no size and its origin
        // is the centre: (32, 20, 0, 0) grows to (24, 12, 16, 16).
        if (frame.width() != 0)
            editView_->setFrame({ frame.x() + frame.width() / 2, frame.y() + frame.height() / 2, 0, 0 });
        else
            target = { frame.x() - kMarkSide / 2, frame.y() - kMarkSide / 2, kMarkSide, kMarkSide };
        editButton_->setHidden(false);
        editView_->setHidden(false);
        auto mark = editView_;
        platform::View::animate(kMarkSeconds, [mark, target] { mark->setFrame(target); });
        return;
    }
    if (editView_->isHidden())
        return;
    editButton_->setHidden(true);
    auto mark = editView_;
    std::weak_ptr<platform::View> weak = sharedFromThis();
    // Shrinks to the centre, (24, 12, 16, 16) to (32, 20, 0, 0), which is the form the next grow
    // starts from.
    platform::View::animate(kMarkSeconds,
        [mark, frame] { mark->setFrame({ frame.x() + frame.width() / 2, frame.y() + frame.height() / 2, 0, 0 }); },
        [weak](bool) {
            auto self = std::static_pointer_cast<QZWorkConsoleCell_AppsCell>(weak.lock());
            // Edit mode may have been switched on again during the animation; hiding the mark now
            // would take it from a tile being edited.
            if (!self || self->appEdit_)
                return;
            self->editView_->setHidden(true);
            // A highlight left from before edit mode could not be removed during it, so it goes
            // here, after appEdit_ has become false.
            self->setHighlighted(false);
            if (self->isNew_)
                self->appNewView_->setHidden(false);
        });
}

void QZWorkConsoleCell_AppsCell::prepareForReuse()
{
    if (!editView_->isHidden())
        editView_->setHidden(true);
    // Must come before setHighlighted(false), which would otherwise return early and leave the old
    // highlight on the reused tile.
    appEdit_ = false;
    editButton_->setHidden(true);
    setHighlighted(false);
    iconView_->setHidden(false);
    titleLabel_->setHidden(false);
    // isNew_ keeps its value; setIsNew(true) shows the mark again.
    appNewView_->setHidden(true);
}

// Before awakeFromNib() both weak pointers are empty, so the answer is false and the touch
// handlers clear the highlight themselves.
bool QZWorkConsoleCell_AppsCell::gestureTookTouch() const
{
    for (const auto& weak : { pressRecognizer_, tapRecognizer_ })
        if (auto recognizer = weak.lock(); recognizer && recognizer->isRecognizing())
            return true;
    return false;
}

void QZWorkConsoleCell_AppsCell::touchesBegan(const std::vector<platform::Touch>&)
{
    setHighlighted(true);
}

void QZWorkConsoleCell_AppsCell::touchesEnded(const std::vector<platform::Touch>&)
{
    if (!gestureTookTouch())
        setHighlighted(false);
}

void QZWorkConsoleCell_AppsCell::touchesCancelled(const std::vector<platform::Touch>&)
{
    if (!gestureTookTouch())
        setHighlighted(false);
}

void QZWorkConsoleCell_AppsCell::layoutSubviews()
{
    platform::View::layoutSubviews();
    const double width = bounds().width();
    const double height = bounds().height();
    const double iconX = (width - kIconSide) / 2;
    // Centres the icon and then lifts it by 10 to make room for the title, but never closer than 8
    // to the top. Height 90 gives 45 - 18 - 10 = 17; height 60 would give 2 and is raised to 8.
    const double iconY = std::max(8.0, height / 2 - kIconSide / 2 - 10);
    iconView_->setFrame({ iconX, iconY, kIconSide, kIconSide });
    titleLabel_->setFrame({ 2, iconY + kIconSide + 8, width - 4, 18 });
    if (!badgeView_->isHidden()) {
        const auto size = badgeView_->sizeThatFits({ 60, 18 });
        // At least as wide as it is high, then centred on the icon's right edge: a text measuring
        // 26 starts 13 to the left of that edge.
        const double badgeWidth = std::max(18.0, size.width);
        badgeView_->setFrame({ iconX + kIconSide - badgeWidth / 2, iconY + 5 - 9, badgeWidth, 18 });
    }
    featureView_->setFrame({ iconX + kIconSide + 2 - 4, iconY + 7 - 4, 8, 8 });
    appNewView_->setFrame({ iconX + kIconSide - 10, iconY - 6, 24, 12 });
    // The mark sits on the icon's top-left corner; its own size comes from
    // the grow and shrink of edit mode.
    const platform::Point markCentre { iconX, iconY };
    // A hidden mark is kept at zero size on its centre, ready for setAppEdit() to grow it.
    if (editView_->isHidden())
        editView_->setFrame({ markCentre.x, markCentre.y, 0, 0 });
    else
        editView_->setFrame({ markCentre.x - kMarkSide / 2, markCentre.y - kMarkSide / 2, kMarkSide, kMarkSide });
    // The touch area is 32 by 32 around the same centre, twice the side of the visible mark.
    editButton_->setFrame({ markCentre.x - 16, markCentre.y - 16, 32, 32 });
}
