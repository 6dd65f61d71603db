#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/TableViewCell.h"

class OAEventTableViewCell;
namespace platform {
class Label;
class TextView;
class TextViewDelegate;
}

// What an event form cell tells the event screen. Main thread.
class OAEventCellDelegate {
public:
    virtual ~OAEventCellDelegate() = default;
    // The user changed a value in the cell.
    virtual void eventCellDidChangeValue(OAEventTableViewCell&) { }
    // The cell's text field or text view is about to take the keyboard.
    virtual void cellDidBecomeFirstResponder(OAEventTableViewCell&, bool) { }
    // The event screen's mode (0 view, 1 create, 2 edit) for the cells whose
    // layout follows it; any other delegate has none.
    virtual std::optional<int> eventDisplayMode() const { return std::nullopt; }
};

// The base of the event screen's cells: a row height and a delegate that
// hears of edits. Main thread.
class OAEventTableViewCell : public platform::TableViewCell {
public:
    static const platform::Color kShrinkSeperatorLineColor;
    static const platform::Color kNonShrinkSeperatorLineColor;

    explicit OAEventTableViewCell(const std::string& reuseIdentifier);

    std::shared_ptr<OAEventCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<OAEventCellDelegate> delegate) { delegate_ = std::move(delegate); }
    virtual double eventCellHeight() const { return 44; }

protected:
    void tellValueChanged();
    // The delegate of a text view of the cell, which the cell keeps: the
    // screen hears that the keyboard is coming, `changed` runs on each edit.
    std::shared_ptr<platform::TextViewDelegate> makeTextEditing(std::function<void()> changed);
    // The placeholder shows only while the text view is empty; the text view
    // turns white once it has text, over the placeholder.
    static void updateHint(platform::Label& hint, platform::TextView& text);

private:
    std::weak_ptr<OAEventCellDelegate> delegate_;
};
