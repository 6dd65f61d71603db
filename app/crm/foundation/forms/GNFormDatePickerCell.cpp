/*
 * Edits a date or time row with a picker shown as the cell's input view. Choosing the row toggles
 * first responder, and each picker change is stored in the row and shown at once. The row's action
 * waits until the cell resigns, with valueChanged_ recording that there is something to report.
 */
#include "crm/foundation/forms/GNFormDatePickerCell.h"

#include "crm/foundation/forms/GNFormDefaultCell.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TableView.h"

void GNFormDatePickerCell::setUp()
{
    datePicker_ = std::make_shared<platform::DatePicker>(platform::Rect(0, 0, 320, 216));
    std::weak_ptr<GNFormDatePickerCell> weak = std::static_pointer_cast<GNFormDatePickerCell>(shared_from_this());
    datePicker_->addTarget(platform::ControlEvent::ValueChanged, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->pickerChanged();
    });
}

void GNFormDatePickerCell::update()
{
    // A freshly shown row has no change to report, so a flag left by the previous row must not run
    // this row's action.
    valueChanged_ = false;
    const auto& f = *field();
    textLabel()->setText(f.title());
    std::string text = f.fieldDescription();
    if (f.value().isNothing())
        text = f.placeholder().isText() ? f.placeholder().asText() : fieldDescription(f.placeholder());
    detailTextLabel()->setText(text);
    if (f.type() == gnform::kTypeDate)
        datePicker_->setMode(platform::DatePickerMode::Date);
    else if (f.type() == gnform::kTypeTime)
        datePicker_->setMode(platform::DatePickerMode::Time);
    else
        datePicker_->setMode(platform::DatePickerMode::DateAndTime);
    // The picker starts at the row's date, else at a date given as placeholder, else at the
    // current time.
    const GNValue value = f.value();
    if (value.isDate())
        datePicker_->setDate(value.asDateSeconds());
    else if (f.placeholder().isDate())
        datePicker_->setDate(f.placeholder().asDateSeconds());
    else
        datePicker_->setDate(platform::RunLoop::main().now());
}

std::shared_ptr<platform::View> GNFormDatePickerCell::inputView() const { return datePicker_; }

void GNFormDatePickerCell::didSelectWithTableView(platform::TableView& table, const std::shared_ptr<platform::ViewController>&)
{
    // Opening an empty row stores the date the picker shows, which update took from the
    // placeholder or the clock. This counts as a change, so closing the picker without turning it
    // still runs the action.
    if (field()->value().isNothing())
        pickerChanged();
    if (isFirstResponder())
        resignFirstResponder();
    else
        becomeFirstResponder();
    if (auto ip = table.indexPathForCell(*this))
        table.deselectRow(*ip, true);
}

void GNFormDatePickerCell::pickerChanged()
{
    field()->setValue(GNValue::date(datePicker_->date()));
    detailTextLabel()->setText(field()->fieldDescription());
    setNeedsLayout();
    // Sets a flag instead of running the action, so several turns of the picker lead to one action
    // at the close.
    valueChanged_ = true;
}

bool GNFormDatePickerCell::resignFirstResponder()
{
    // The action may release the cell, and the base call below still needs it.
    auto keep = shared_from_this();
    if (valueChanged_) {
        // Cleared before the action: each change saves once, not again at
        // every later resignation.
        valueChanged_ = false;
        runAction();
    }
    return GNFormBaseCell::resignFirstResponder();
}

// A plain row comes to max(44, 20 + 24) = 44, a titled title-up row to 21 + 20 + 24 = 65.
double GNFormDatePickerCell::heightForField(const GNFormField& field, double)
{
    // One line of the 17-point font, as the default cell measures a blank.
    return heightForFieldSize(field, { 0, 20 });
}
