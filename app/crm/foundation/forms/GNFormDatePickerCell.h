#pragma once
#include "crm/foundation/forms/GNFormBaseCell.h"

namespace platform {
class DatePicker;
}

// A date, time or both: the date picker takes the keyboard's place while
// the row is first responder. The row's action runs when the picker closes
// after a change.
class GNFormDatePickerCell : public GNFormBaseCell {
public:
    using GNFormBaseCell::GNFormBaseCell;
    const std::shared_ptr<platform::DatePicker>& datePicker() const { return datePicker_; }
    bool valueChanged() const { return valueChanged_; }

    void setUp() override;
    void update() override;
    void didSelectWithTableView(platform::TableView& table, const std::shared_ptr<platform::ViewController>& controller) override;
    static double heightForField(const GNFormField& field, double width);

    bool canBecomeFirstResponder() const override { return true; }
    bool resignFirstResponder() override;
    std::shared_ptr<platform::View> inputView() const override;

private:
    void pickerChanged();

    std::shared_ptr<platform::DatePicker> datePicker_;
    bool valueChanged_ = false;
};
