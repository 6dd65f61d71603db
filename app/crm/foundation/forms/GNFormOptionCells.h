/*
 * Declares two table cells that choose one of a field's options. The wheel cell is its own data
 * source and delegate and hands its wheel to the responder system as input view, so becoming first
 * responder brings the wheel up. The segments cell keeps its control inside the row and reacts
 * through valueChanged(). Both controls are created in setUp() and are null before it.
 */
#pragma once
#include "crm/foundation/forms/GNFormBaseCell.h"
#include "platform/ui/PickerView.h"

namespace platform {
class SegmentedControl;
}

// One option chosen on a wheel that takes the keyboard's place.
class GNFormOptionPickerCell : public GNFormBaseCell,
                               public platform::PickerViewDataSource,
                               public platform::PickerViewDelegate {
public:
    using GNFormBaseCell::GNFormBaseCell;
    const std::shared_ptr<platform::PickerView>& pickerView() const { return pickerView_; }
    void setUp() override;
    void update() override;
    void didSelectWithTableView(platform::TableView& table, const std::shared_ptr<platform::ViewController>& controller) override;
    // Needed for inputView() to be shown: a view that refuses first responder status never gets
    // its input view on screen.
    bool canBecomeFirstResponder() const override { return true; }
    std::shared_ptr<platform::View> inputView() const override { return pickerView_; }

    int numberOfComponents(platform::PickerView&) override { return 1; }
    int numberOfRows(platform::PickerView&, int component) override;
    std::string titleForRow(platform::PickerView&, int row, int component) override;
    void didSelectRow(platform::PickerView&, int row, int component) override;

private:
    std::shared_ptr<platform::PickerView> pickerView_;
};

// One option chosen on segments beside the title.
class GNFormOptionSegmentsCell : public GNFormBaseCell {
public:
    using GNFormBaseCell::GNFormBaseCell;
    const std::shared_ptr<platform::SegmentedControl>& segmentedControl() const { return segmentedControl_; }
    void setUp() override;
    void update() override;
    void layoutSubviews() override;
    // Called by the control's handler after its selection has changed, since it reads the new
    // index from the control.
    void valueChanged();

private:
    std::shared_ptr<platform::SegmentedControl> segmentedControl_;
};
