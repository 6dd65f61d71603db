/*
 * Builds a menu of buttons from a list of entries and shows it near a point, on a clear overlay
 * that fills the window. Entries and styling are set first; showAtPoint reads them once to make
 * the views, so later changes show only at the next call. Button callbacks look their entry up
 * again by index when tapped. dismiss drops the views but keeps the entries, so the same sheet can
 * be shown again, and having an overlay is what counts as visible.
 */
#include "platform/ui/PopoverActionSheet.h"

#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// The smallest an entry's title shrinks to in a sheet of a set width.
constexpr double kLeastTitleSize = 12;

// Title, gap, picture, centred together.
void placeImageAfterTitle(Button& button, double titleWidth, double imageWidth)
{
    // Left and right insets cancel out, so each part is shifted without changing size. With a
    // picture 20 wide and a title 60 wide, half the gap is 4: the title moves 24 to the left and
    // the picture 64 to the right, which leaves 8 between them.
    const double half = PopoverActionSheet::kImageTitleGap / 2;
    button.setTitleEdgeInsets({ 0, -(imageWidth + half), 0, imageWidth + half });
    button.setImageEdgeInsets({ 0, titleWidth + half, 0, -(titleWidth + half) });
}

// Weak, so remembering the sheet does not keep it alive; visibleSheet also has to check that it is
// still shown.
std::weak_ptr<PopoverActionSheet>& lastSheet()
{
    static std::weak_ptr<PopoverActionSheet> sheet;
    return sheet;
}
}

std::shared_ptr<PopoverActionSheet> PopoverActionSheet::create(std::string title)
{
    // The constructor is private, which std::make_shared could not reach.
    return std::shared_ptr<PopoverActionSheet>(new PopoverActionSheet(std::move(title)));
}

void PopoverActionSheet::addEntry(std::string title, Handler handler)
{
    entries_.push_back({ std::move(title), std::move(handler), nullptr, std::nullopt, std::nullopt });
}

void PopoverActionSheet::addEntryWithImage(std::string title, std::shared_ptr<Image> image, Handler handler)
{
    entries_.push_back({ std::move(title), std::move(handler), std::move(image), std::nullopt, std::nullopt });
}

void PopoverActionSheet::setLastEntryColors(Color background, Color title)
{
    // back() on an empty vector is undefined, so without entries the call does nothing.
    if (entries_.empty())
        return;
    entries_.back().backgroundColor = background;
    entries_.back().titleColor = title;
}

std::shared_ptr<PopoverActionSheet> PopoverActionSheet::visibleSheet()
{
    auto sheet = lastSheet().lock();
    return sheet && sheet->isVisible() ? sheet : nullptr;
}

void PopoverActionSheet::showAtPoint(Point point, const std::shared_ptr<View>& inView)
{
    // Comes before the window check, so a call with no view or no window still closes the sheet
    // that was showing.
    dismiss();
    Window* window = inView ? inView->window() : nullptr;
    if (!window)
        return;
    shownAt_ = point;
    const auto box = window->bounds();
    // A tap beside the sheet closes it.
    overlay_ = std::make_shared<View>(box);
    overlay_->setBackgroundColor(Color::clear());
    // The sheet owns the views that hold these callbacks, so a strong reference would make it own
    // itself. Whoever shows the sheet must keep a reference to it, as taps do nothing once it is
    // gone.
    std::weak_ptr<PopoverActionSheet> weak = weak_from_this();
    auto beside = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& tap) {
        auto self = weak.lock();
        if (!self || !self->sheet_)
            return;
        // The tap is converted into the sheet's own coordinates, so its bounds can be compared
        // directly. Taps on the title or an entry fall inside and leave the sheet open.
        if (!self->sheet_->bounds().contains(tap.locationInView(self->sheet_.get())))
            self->dismiss();
    });
    // The recogniser covers the entries too, and their buttons still need the touches it sees.
    beside->setCancelsTouchesInView(false);
    overlay_->addGestureRecognizer(beside);
    const double titleHeight = title_.empty() ? 0 : 30;
    std::vector<std::shared_ptr<Button>> buttons;
    // Without a size of its own the sheet is as wide as its longest entry
    // needs, so no title is cut, within the window.
    double entryWidth = size_ ? size_->width : kEntryWidth;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const auto& entry = entries_[i];
        auto button = std::make_shared<Button>(Rect(0, 0, entryWidth, kEntryHeight));
        button->setTitle(entry.title);
        button->setTitleColor(entry.titleColor.value_or(Color::rgb(255, 255, 255)));
        if (entry.backgroundColor)
            button->setBackgroundColor(*entry.backgroundColor);
        double needed = button->sizeThatFits({}).width + 2 * kEntryPadding;
        if (entry.image) {
            button->setImage(entry.image);
            // Moved, not narrowed: the title keeps the width it needs.
            if (imagesAfterTitles_) {
                placeImageAfterTitle(*button, button->titleLabel()->sizeThatFits({ 0, 0 }).width,
                    entry.image->size().width);
            } else {
                // Shifts the title to the right by the gap. The two insets add up to zero, so the
                // gap has to be added to the needed width by hand below.
                button->setTitleEdgeInsets({ 0, kImageTitleGap, 0, -kImageTitleGap });
            }
            needed = button->sizeThatFits({}).width + kImageTitleGap + 2 * kEntryPadding;
        }
        // The width may still grow with later entries, so the buttons made so far get their final
        // frames only after the loop.
        if (!size_) {
            entryWidth = std::max(entryWidth, std::ceil(needed));
        } else if (needed > entryWidth) {
            // A sheet of a set width keeps its padding and the whole title:
            // the title's font shrinks until title and picture fit (a sort
            // menu's long titles with their arrows after them).
            auto label = button->titleLabel();
            const double titleWidth = label->sizeThatFits({ 0, 0 }).width;
            // What is left for the title once the overflow is taken off. A title 200 wide in an
            // entry that needs 240 but has 200 leaves 160, so a 17 point font becomes floor(17 *
            // 160 / 200) = 13.
            const double room = titleWidth - (needed - entryWidth);
            if (titleWidth > 0 && room > 0) {
                const double size = std::max(kLeastTitleSize,
                    std::floor(label->font().pointSize() * room / titleWidth));
                label->setFont(label->font().withSize(size));
                // The insets depend on the title's width, which the smaller font has just changed.
                if (entry.image && imagesAfterTitles_)
                    placeImageAfterTitle(*button, label->sizeThatFits({ 0, 0 }).width, entry.image->size().width);
            }
        }
        button->addTarget(ControlEvent::TouchUpInside, [weak, i](Control&) {
            auto self = weak.lock();
            if (!self || i >= self->entries_.size())
                return;
            // Copied before the call, since the handler gets the sheet and may add entries, which
            // can move the stored one in memory.
            if (auto handler = self->entries_[i].handler)
                handler(*self);
        });
        buttons.push_back(std::move(button));
    }
    entryWidth = std::min(entryWidth, box.width());
    double entryHeight = kEntryHeight;
    // Entries share the height left under the title. A height of 120 with a title leaves 90: four
    // entries get 22.5 each, while two would get 45 and are held to 44.
    if (size_ && !entries_.empty())
        entryHeight = std::min(kEntryHeight, std::max(0.0, size_->height - titleHeight) / double(entries_.size()));
    const double height = titleHeight + entryHeight * double(entries_.size());
    // The inner max keeps the upper limit from falling below 0, which std::clamp requires. In a
    // window 320 wide, a sheet 140 wide for a tap at 300 would start at 230 and is moved to 180.
    const double x = std::clamp(point.x - entryWidth / 2, 0.0, std::max(0.0, box.width() - entryWidth));
    const double y = std::clamp(point.y + 8, 0.0, std::max(0.0, box.height() - height));
    sheet_ = std::make_shared<View>(Rect(x, y, entryWidth, height));
    sheet_->setBackgroundColor(baseColor_);
    sheet_->setAlpha(alpha_);
    sheet_->setCornerRadius(cornerRadius_);
    sheet_->setClipsToBounds(true);
    if (!title_.empty()) {
        auto label = std::make_shared<Label>(Rect(10, 0, entryWidth - 20, titleHeight));
        label->setText(title_);
        label->setTextColor(Color::rgb(200, 200, 200));
        label->setFont(Font::systemFont(13));
        sheet_->addSubview(label);
    }
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->setFrame(Rect(0, titleHeight + entryHeight * double(i), entryWidth, entryHeight));
        sheet_->addSubview(buttons[i]);
    }
    overlay_->addSubview(sheet_);
    window->addSubview(overlay_);
    lastSheet() = weak_from_this();
}

// Does nothing when no sheet is shown, so handlers and showAtPoint can call it freely.
void PopoverActionSheet::dismiss()
{
    if (overlay_)
        overlay_->removeFromSuperview();
    overlay_.reset();
    sheet_.reset();
}

} // namespace platform
