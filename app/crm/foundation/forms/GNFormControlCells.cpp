/*
 * Connects a switch, a stepper and a slider to the value of a form row. In each cell setUp builds
 * the control and its change handler, update copies the row's value into the control, and
 * valueChanged writes the control's state back before running the row's action. The stepper and
 * slider also take settings by key path, so setUp must have run before those calls.
 */
#include "crm/foundation/forms/GNFormControlCells.h"

#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/ValueControls.h"

// --- Switch ---

std::shared_ptr<platform::Switch> GNFormSwitchCell::switchControl() const
{
    // The cell keeps no pointer of its own to the switch, so this gives nullptr if the accessory
    // view is replaced by something else.
    return std::dynamic_pointer_cast<platform::Switch>(accessoryView());
}

void GNFormSwitchCell::setUp()
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    auto control = std::make_shared<platform::Switch>();
    control->setFrame(platform::Rect(0, 0, 51, 31));
    // The cell owns the control and the control owns the handler, so a strong pointer here would
    // form a cycle and the cell would never be freed. shared_from_this also requires the cell to
    // be held by a shared_ptr already, which is why this work is in setUp and not in a
    // constructor.
    std::weak_ptr<GNFormSwitchCell> weak = std::static_pointer_cast<GNFormSwitchCell>(shared_from_this());
    control->addTarget(platform::ControlEvent::ValueChanged, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->valueChanged();
    });
    setAccessoryView(control);
}

void GNFormSwitchCell::update()
{
    textLabel()->setText(field()->title());
    switchControl()->setOn(field()->value().asBool());
}

void GNFormSwitchCell::valueChanged()
{
    // Holds the cell until the method ends, since the action may cause the table to let go of it.
    // The value is stored first so that the action finds the new one.
    auto keep = shared_from_this();
    field()->setValue(GNValue::boolean(switchControl()->isOn()));
    runAction();
}

// --- Stepper ---

void GNFormStepperCell::setUp()
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    stepper_ = std::make_shared<platform::Stepper>();
    // The holder is 10 points wider than the stepper, which starts at x = 10, leaving a gap
    // towards the value text. A stepper 94 wide gets a holder 104 wide.
    auto holder = std::make_shared<platform::View>(platform::Rect(0, 0, stepper_->frame().width() + 10, stepper_->frame().height()));
    stepper_->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin);
    stepper_->setFrame(platform::Rect(10, 0, stepper_->frame().width(), stepper_->frame().height()));
    holder->addSubview(stepper_);
    std::weak_ptr<GNFormStepperCell> weak = std::static_pointer_cast<GNFormStepperCell>(shared_from_this());
    stepper_->addTarget(platform::ControlEvent::ValueChanged, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->valueChanged();
    });
    setAccessoryView(holder);
}

void GNFormStepperCell::update()
{
    textLabel()->setText(field()->title());
    detailTextLabel()->setText(field()->fieldDescription());
    stepper_->setValue(field()->value().asDouble());
}

// Handles the stepper's own settings and passes other key paths to the base, whose result tells
// the caller whether the path was known.
bool GNFormStepperCell::setValueForKeyPath(const std::string& keyPath, const GNValue& value)
{
    if (keyPath == "stepper.minimumValue")
        stepper_->setMinimumValue(value.asDouble());
    else if (keyPath == "stepper.maximumValue")
        stepper_->setMaximumValue(value.asDouble());
    else if (keyPath == "stepper.stepValue")
        stepper_->setStepValue(value.asDouble());
    else if (keyPath == "stepper.wraps")
        stepper_->setWraps(value.asBool());
    else
        return GNFormBaseCell::setValueForKeyPath(keyPath, value);
    return true;
}

void GNFormStepperCell::valueChanged()
{
    auto keep = shared_from_this();
    field()->setValue(GNValue::number(stepper_->value()));
    // Read again after setValue so the text shows the new number; the layout pass then fits the
    // labels to a text that may have changed length.
    detailTextLabel()->setText(field()->fieldDescription());
    setNeedsLayout();
    runAction();
}

// --- Slider ---

void GNFormSliderCell::setUp()
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    slider_ = std::make_shared<platform::Slider>(platform::Rect(0, 0, 118, 31));
    contentView()->addSubview(slider_);
    std::weak_ptr<GNFormSliderCell> weak = std::static_pointer_cast<GNFormSliderCell>(shared_from_this());
    slider_->addTarget(platform::ControlEvent::ValueChanged, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->valueChanged();
    });
}

void GNFormSliderCell::update()
{
    textLabel()->setText(field()->title());
    slider_->setValue(static_cast<float>(field()->value().asDouble()));
}

bool GNFormSliderCell::setValueForKeyPath(const std::string& keyPath, const GNValue& value)
{
    if (keyPath == "slider.minimumValue")
        slider_->setMinimumValue(static_cast<float>(value.asDouble()));
    else if (keyPath == "slider.maximumValue")
        slider_->setMaximumValue(static_cast<float>(value.asDouble()));
    else
        return GNFormBaseCell::setValueForKeyPath(keyPath, value);
    return true;
}

void GNFormSliderCell::layoutSubviews()
{
    // The base layout and the title fitting must come first, because the slider starts where the
    // fitted title ends.
    GNFormBaseCell::layoutSubviews();
    fitTitleWidth();
    auto title = textLabel()->frame();
    const auto content = contentView()->bounds();
    const double x = title.x() + title.width() + 10;
    const double h = slider_->frame().height();
    // With a title at x = 15 and 97 wide, the slider starts at 122; in content 320 wide it gets
    // 320 - 122 - 10 = 188. A height of 31 in 44 puts it at y = 6.5. The lower bound of 0 prevents
    // a negative width when the title leaves no room.
    slider_->setFrame(platform::Rect(x, (content.height() - h) / 2, std::max(0.0, content.width() - x - 10), h));
}

void GNFormSliderCell::valueChanged()
{
    auto keep = shared_from_this();
    // The slider works in float while the row stores a double, so the stored number has float
    // precision.
    field()->setValue(GNValue::number(static_cast<double>(slider_->value())));
    runAction();
}
