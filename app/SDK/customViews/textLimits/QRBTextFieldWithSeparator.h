#pragma once
#include <memory>
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/ui/TextField.h"

class OASeparatorView;

// A text field drawn as a single line under its text, blue while it edits.
class QRBTextFieldWithSeparator : public platform::TextField {
public:
    explicit QRBTextFieldWithSeparator(platform::Rect frame = {});

    // Unset: "BFBFBF" and "289BF0".
    platform::Color defaultColorForSeparator();
    void setDefaultColorForSeparator(platform::Color color) { defaultColor_ = color; }
    platform::Color highLightColorForSeparator();
    void setHighLightColorForSeparator(platform::Color color) { highlightColor_ = color; }
    // Made on first read, in the default colour.
    std::shared_ptr<OASeparatorView> separator();

    void layoutSubviews() override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // Another input taking the keyboard resigns this one without asking.
    void didResignFirstResponder() override;

private:
    std::optional<platform::Color> defaultColor_;
    std::optional<platform::Color> highlightColor_;
    std::shared_ptr<OASeparatorView> separator_;
};
