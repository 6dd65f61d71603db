#pragma once
#include "platform/ui/TextField.h"

// A text field that can refuse paste and selection, and hide its caret
// (amount and number fields that only take what the keypad types).
class OATextFiled : public platform::TextField {
public:
    explicit OATextFiled(platform::Rect frame = {}) : TextField(frame) { }

    bool disablePaste() const { return disablePaste_; }
    void setDisablePaste(bool disable) { disablePaste_ = disable; }
    bool hideCaret() const { return hideCaret_; }
    void setHideCaret(bool hide) { hideCaret_ = hide; }

    // Paste, select and select-all follow disablePaste alone; the rest is
    // the text field's own answer.
    bool canPerformAction(platform::EditAction action) const override;
    platform::Rect caretRectForPosition(std::size_t position) const override;

private:
    bool disablePaste_ = false;
    bool hideCaret_ = false;
};
