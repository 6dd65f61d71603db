#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "SDK/customViews/textLimits/QZClickExpandDatePickerCell.h"

namespace platform {
class Button;
class Switch;
}

// The announcement composer's publicity period: a row with the last day
// shown as "yyyy-M-d 23:59" and a switch, that opens a date picker in place.
// Switching on opens the picker; switching off closes it and goes back to
// the default date. Main thread.
class QZComposeAnnouncementDatePickerCell : public QZClickExpandDatePickerCell {
public:
    static constexpr double kCellHeight = 44;

    explicit QZComposeAnnouncementDatePickerCell(platform::Rect frame);

    // "yyyy-M-d 23:59" for the date's day in the current time zone.
    static std::string dateLabelTextForDate(double secondsSince1970);

    std::optional<double> defaultDate() const { return defaultDate_; }
    void setDefaultDate(std::optional<double> date) { defaultDate_ = date; }
    std::shared_ptr<platform::Button> dueDateButton() const { return dueDateButton_; }
    std::shared_ptr<platform::Switch> toggleSwitch() const { return toggleSwitch_; }
    // The date label reads the date's day, shown only while the period is on.
    void updateTitleLabel();
    // The row's action: opens or closes the picker; opening turns the period on.
    void changeValueButtonClicked();
    // The switch's action.
    void switchValueChanged();
    // Told whenever the period or its date changes (on, date).
    std::function<void(bool on, std::optional<double> date)> onPeriodChange;

    void layoutSubviews() override;

protected:
    void viewWillChangeExpand(bool expanded) override;

private:
    void reportPeriod();

    std::shared_ptr<platform::Button> dueDateButton_;
    std::shared_ptr<platform::Switch> toggleSwitch_;
    std::shared_ptr<platform::Label> caption_;
    std::optional<double> defaultDate_;
};
