#pragma once
#include <memory>
#include <optional>

#include "SDK/customViews/textLimits/QZClickExpandDatePickerCell.h"

namespace platform {
class Button;
class Switch;
}

// The task composer's due-date row: a switch says whether the task has a
// due date; tapping the row opens a date-and-time picker below it and turns
// the switch on. The date reads as none while the switch is off. Main
// thread.
class QZComposeTaskDatePickerCell : public QZClickExpandDatePickerCell {
public:
    static constexpr double kHeight = 44;

    static std::shared_ptr<QZComposeTaskDatePickerCell> create(platform::Rect frame);
    explicit QZComposeTaskDatePickerCell(platform::Rect frame);

    // The collapsed height is the row's own; the picker picks date and time.
    void awakeFromNib();
    // The row's tap: opens or closes the picker; opening turns the switch on.
    void changeValueButtonClicked();
    // The switch: on opens the picker, off closes it and hides the date.
    void switchValueChanged();
    // A date turns the switch on.
    void setDate(std::optional<double> date);
    // None while the switch is off.
    std::optional<double> date() const;

    const std::shared_ptr<platform::Button>& dueDateButton() const { return dueDateButton_; }
    const std::shared_ptr<platform::Switch>& toggleSwitch() const { return toggleSwitch_; }

    void layoutSubviews() override;

private:
    void build();
    void showDate(bool shown);

    std::shared_ptr<platform::Button> dueDateButton_;
    std::shared_ptr<platform::Switch> toggleSwitch_;
    std::shared_ptr<platform::Label> captionLabel_;
};
