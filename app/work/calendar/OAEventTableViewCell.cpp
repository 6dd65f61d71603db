/*
 * Gives the event cells their shared parts: a reuse identifier, no selection highlight, and ways
 * to report edits to a weakly held delegate. A text view's events go through EventCellTextEditing,
 * which tells the delegate that the keyboard is coming and runs the cell's own callback on each
 * change.
 */
#include "work/calendar/OAEventTableViewCell.h"

#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

namespace {

class EventCellTextEditing : public platform::TextViewDelegate {
public:
    EventCellTextEditing(OAEventTableViewCell& cell, std::function<void()> changed)
        : cell_(cell)
        , changed_(std::move(changed))
    {
    }
    bool textViewShouldBeginEditing(platform::TextView&) override
    {
        // The delegate is locked for each event, so a screen that is already gone is skipped and
        // editing still begins.
        if (auto listener = cell_.delegate())
            listener->cellDidBecomeFirstResponder(cell_, true);
        return true;
    }
    void textViewDidChange(platform::TextView&) override
    {
        // An empty callback is allowed: the cell then hears of no edits.
        if (changed_)
            changed_();
    }

private:
    // The cell owns this delegate, so it outlives it.
    OAEventTableViewCell& cell_;
    std::function<void()> changed_;
};

} // namespace

const platform::Color OAEventTableViewCell::kShrinkSeperatorLineColor = platform::Color::rgb(228, 228, 228);
const platform::Color OAEventTableViewCell::kNonShrinkSeperatorLineColor = platform::Color::rgb(204, 204, 204);

OAEventTableViewCell::OAEventTableViewCell(const std::string& reuseIdentifier)
    : TableViewCell(platform::TableViewCellStyle::Default, reuseIdentifier)
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
}

void OAEventTableViewCell::tellValueChanged()
{
    if (auto listener = delegate())
        listener->eventCellDidChangeValue(*this);
}

std::shared_ptr<platform::TextViewDelegate> OAEventTableViewCell::makeTextEditing(std::function<void()> changed)
{
    return std::make_shared<EventCellTextEditing>(*this, std::move(changed));
}

void OAEventTableViewCell::updateHint(platform::Label& hint, platform::TextView& text)
{
    // With no text the background is clear, because a white one would cover the hint lying behind
    // it.
    const bool hasText = !text.text().empty();
    hint.setHidden(hasText);
    text.setBackgroundColor(hasText ? platform::Color::whiteColor() : platform::Color::clear());
}
