/*
 * Lays out a row of equal-width text buttons with an indicator under the selected one. reloadData
 * fits the number of buttons to the data source and then refreshes every title and colour, so a
 * change of selection goes through it too. A tap runs through setSelectedButtonIndex before the
 * owner is told, while a selection set from code tells nobody.
 */
#include "SDK/customViews/HLHorizontalSelectionList.h"

#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace {

constexpr double kIndicatorHeight = 2;

} // namespace

HLHorizontalSelectionList::HLHorizontalSelectionList(platform::Rect frame)
    : platform::View(frame)
    , indicator_(std::make_shared<platform::View>())
    , bottomLine_(std::make_shared<platform::View>())
{
    setBackgroundColor(platform::Color::whiteColor());
    addSubview(bottomLine_);
    addSubview(indicator_);
}

HLHorizontalSelectionList::~HLHorizontalSelectionList() = default;

void HLHorizontalSelectionList::reloadData()
{
    const std::size_t count = numberOfItems ? numberOfItems() : 0;
    // Buttons are added and removed at the back only, so the index each one captured for its tap
    // stays its position in the row.
    while (buttons_.size() > count) {
        buttons_.back()->removeFromSuperview();
        buttons_.pop_back();
    }
    while (buttons_.size() < count) {
        auto button = std::make_shared<platform::Button>();
        const std::size_t index = buttons_.size();
        button->addTarget(platform::ControlEvent::TouchUpInside, [this, index](platform::Control&) { tapped(index); });
        addSubview(button);
        buttons_.push_back(std::move(button));
    }
    for (std::size_t i = 0; i < count; ++i) {
        auto& button = buttons_[i];
        button->setTitle(titleForItem ? titleForItem(i) : std::string());
        button->titleLabel()->setFont(platform::Font::systemFont(titleFontSize));
        button->setTitleColor(i == selected_ ? selectionIndicatorColor : titleColor);
    }
    if (selected_ >= count)
        selected_ = 0;
    setNeedsLayout();
    // Laid out at once, so the frames already fit the new count and selection when this returns.
    layoutSubviews();
}

void HLHorizontalSelectionList::setSelectedButtonIndex(std::size_t index)
{
    // Before the first reload there are no buttons, so every index is refused here.
    if (index >= buttons_.size())
        return;
    selected_ = index;
    reloadData();
}

void HLHorizontalSelectionList::tapped(std::size_t index)
{
    if (index == selected_ || index >= buttons_.size())
        return;
    // Selected first, so that a handler reading selectedButtonIndex gets the new value.
    setSelectedButtonIndex(index);
    if (didSelectButtonWithIndex)
        didSelectButtonWithIndex(index);
}

void HLHorizontalSelectionList::layoutSubviews()
{
    platform::View::layoutSubviews();
    const auto size = bounds().size;
    bottomLine_->setBackgroundColor(bottomLineColor);
    bottomLine_->setFrame({ 0, size.height - 0.5, size.width, 0.5 });
    indicator_->setBackgroundColor(selectionIndicatorColor);
    // Without buttons there is nothing to underline, and the slot width below would divide by
    // zero.
    if (buttons_.empty()) {
        indicator_->setHidden(true);
        return;
    }
    // Equal slots, each button centred in its own with the insets around.
    const double slot = size.width / double(buttons_.size());
    // With a width of 320, four buttons and an inset of 8, a slot is 80 wide, and button 1 starts
    // at 88 and is 64 wide. The height leaves the indicator its strip at the bottom.
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFrame({ slot * double(i) + buttonInset, 0, slot - 2 * buttonInset, size.height - kIndicatorHeight });
    indicator_->setHidden(false);
    indicator_->setFrame({ slot * double(selected_) + buttonInset, size.height - kIndicatorHeight, slot - 2 * buttonInset,
                           kIndicatorHeight });
}
