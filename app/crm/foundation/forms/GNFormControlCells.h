/*
 * Declares form cells whose controls edit the row in place, with no further screen. The base class
 * drives them through setUp and update, and a change made by the user comes back through the
 * private valueChanged, which stores the value and runs the row's action.
 */
#pragma once
#include "crm/foundation/forms/GNFormBaseCell.h"

namespace platform {
class Slider;
class Stepper;
class Switch;
class View;
}

// A switch beside the title: on or off.
class GNFormSwitchCell : public GNFormBaseCell {
public:
    using GNFormBaseCell::GNFormBaseCell;
    // Found through the accessory view on each call, unlike the stepper and slider, which are kept
    // in fields.
    std::shared_ptr<platform::Switch> switchControl() const;
    void setUp() override;
    void update() override;

private:
    void valueChanged();
};

// − and + beside the value text.
class GNFormStepperCell : public GNFormBaseCell {
public:
    using GNFormBaseCell::GNFormBaseCell;
    const std::shared_ptr<platform::Stepper>& stepper() const { return stepper_; }
    void setUp() override;
    void update() override;
    bool setValueForKeyPath(const std::string& keyPath, const GNValue& value) override;

private:
    void valueChanged();
    // Created in setUp and null before it, so a cell must be made through GNFormBaseCell::make.
    std::shared_ptr<platform::Stepper> stepper_;
};

// A slider right of the title.
class GNFormSliderCell : public GNFormBaseCell {
public:
    using GNFormBaseCell::GNFormBaseCell;
    const std::shared_ptr<platform::Slider>& slider() const { return slider_; }
    void setUp() override;
    void update() override;
    void layoutSubviews() override;
    bool setValueForKeyPath(const std::string& keyPath, const GNValue& value) override;

private:
    void valueChanged();
    std::shared_ptr<platform::Slider> slider_;
};
