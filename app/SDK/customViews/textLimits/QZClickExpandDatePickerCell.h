#pragma once
#include "platform/ui/PickerView.h"
#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Label;
}

// A row that shows a date and opens a date picker in place below it. The
// cell changes no height itself: the host listens to the expand block
// (typically asking the table for the row heights again) and gives the row
// contentHeight. The picker lies under the collapsed band and shows only
// while the row is tall enough. Main thread.
class QZClickExpandDatePickerCell : public platform::TableViewCell {
public:
    static constexpr double kPickerHeight = 216;

    explicit QZClickExpandDatePickerCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
        std::string reuseIdentifier = {});
    explicit QZClickExpandDatePickerCell(platform::Rect frame);

    // --- State ---
    bool expanded() const { return expanded_; }
    // Flips the state.
    void toggleExpand();
    // Does nothing when the state is already the one asked for.
    void changeExpandTo(bool expanded);
    // What the host should make the row's height: the collapsed band, plus
    // the picker while open.
    long contentHeight() const;

    // --- The date ---
    const std::optional<double>& date() const { return date_; }
    // Shown in the label and on the picker at once.
    void setDate(std::optional<double> date);
    const std::string& dateFormat() const { return dateFormat_; }
    void setDateFormat(std::string format);
    platform::DatePickerMode datePickerMode() const { return datePickerMode_; }
    void setDatePickerMode(platform::DatePickerMode mode);

    // --- Parts ---
    // The collapsed height, in whole points; a subclass sets it to the
    // height of its own layout.
    long baseHeight() const { return baseHeight_; }
    void setBaseHeight(long height);
    const std::shared_ptr<platform::Label>& dateLabel() const { return dateLabel_; }
    void setDateLabel(std::shared_ptr<platform::Label> label);
    // Made on first use, below the collapsed band.
    const std::shared_ptr<platform::DatePicker>& datePicker();
    void setDatePicker(std::shared_ptr<platform::DatePicker> picker);
    bool hasDatePicker() const { return datePicker_ != nullptr; }

    // --- Listeners ---
    // Told the new state each time it changes, before the table has moved.
    void setExpandBlock(std::function<void(bool)> block) { expandBlock_ = std::move(block); }
    // Told that the user moved the picker, after the date took its value.
    void setDatePickerValueChangedBlock(std::function<void()> block) { datePickerValueChangedBlock_ = std::move(block); }

    void layoutSubviews() override;

protected:
    // Before the expand block: on opening, the cell takes the picker's date
    // (now, when it had none).
    virtual void viewWillChangeExpand(bool expanded);
    // On the next turn of the main queue after a change.
    virtual void viewDidChangeExpand(bool /*expanded*/) { }

private:
    void internalInit();
    void internalExpand();
    void datePickerValueDidChange();
    void updateUI();

    bool expanded_ = false;
    long baseHeight_ = 0;
    std::shared_ptr<platform::Label> dateLabel_;
    // The label is still the one the cell made and lays out.
    bool ownsDateLabel_ = true;
    std::shared_ptr<platform::DatePicker> datePicker_;
    std::optional<double> date_;
    platform::DatePickerMode datePickerMode_ = platform::DatePickerMode::Date;
    std::string dateFormat_;
    std::function<void(bool)> expandBlock_;
    std::function<void()> datePickerValueChangedBlock_;
};
