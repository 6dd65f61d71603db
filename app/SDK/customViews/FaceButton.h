#pragma once
#include "platform/ui/Button.h"

#include <cstdint>
#include <string>

// A key of the emoji keyboard: it carries the code it types ("[微笑]").
class FaceButton : public platform::Button {
public:
    using platform::Button::Button;

    const std::string& textValue() const { return textValue_; }
    void setTextValue(std::string value) { textValue_ = std::move(value); }
    std::int64_t buttonIndex() const { return buttonIndex_; }
    void setButtonIndex(std::int64_t index) { buttonIndex_ = index; }

private:
    std::int64_t buttonIndex_ = 0;
    std::string textValue_;
};
