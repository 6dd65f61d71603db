#pragma once
#include "crm/foundation/forms/GNFormBaseCell.h"
#include "platform/ui/TextField.h"

// One line of text: typing writes the row's value at once (cut to the
// row's maximum, numbers cleaned), return moves to the next row or ends.
class GNFormTextFieldCell : public GNFormBaseCell, public platform::TextFieldDelegate {
public:
    using GNFormBaseCell::GNFormBaseCell;
    ~GNFormTextFieldCell() override;

    const std::shared_ptr<platform::TextField>& textField() const { return textField_; }
    bool returnKeyOverridden() const { return returnKeyOverridden_; }

    void setUp() override;
    void update() override;
    bool setValueForKeyPath(const std::string& keyPath, const GNValue& value) override;
    void updateFieldValue();
    void layoutSubviews() override;
    static double heightForField(const GNFormField& field, double width);

    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // The typed text as a row of that type keeps it: one decimal point for
    // "number" and "float", the integer's own digits for "integer" and
    // "unsigned"; other types unchanged.
    static std::string cleanedNumberText(const std::string& type, const std::string& text);

    void textFieldDidBeginEditing(platform::TextField&) override;
    void textFieldDidEndEditing(platform::TextField&) override;
    bool textFieldShouldReturn(platform::TextField&) override;
    void touchesEnded(const std::vector<platform::Touch>& touches) override;

private:
    std::shared_ptr<platform::TextField> textField_;
    bool returnKeyOverridden_ = false;
    bool updating_ = false;
};
