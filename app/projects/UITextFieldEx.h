#pragma once
#include <functional>

#include "platform/ui/TextField.h"

// The tag field's text field: it tells when backspace is pressed with the
// caret at the very beginning (the tag field then takes the last tag away).
class UITextFieldEx : public platform::TextField {
public:
    using platform::TextField::TextField;

    void setBackSpaceBlock(std::function<void()> block) { backSpaceBlock_ = std::move(block); }
    bool isValueChangeByBackSpace() const { return valueChangeByBackSpace_; }
    void setValueChangeByBackSpace(bool on) { valueChangeByBackSpace_ = on; }

    void deleteBackward() override;

private:
    std::function<void()> backSpaceBlock_;
    bool valueChangeByBackSpace_ = false;
};
