#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class TextField;
class TextView;
}

// Length limits on text inputs: input past the maximum is refused (a text
// view's finished composition is cut) and the message box shows the warning,
// the format filled with the maximum, for 1 second.
constexpr const char* kDefaultMaxLengthWarning = "最多输入%d个字";

void qrb_setMaxLength(const std::shared_ptr<platform::TextField>& field, std::int64_t maxLength);
void qrb_setMaxLength(const std::shared_ptr<platform::TextField>& field, std::int64_t maxLength,
                      const std::string& warningMessage);
void qrb_setMaxLength(const std::shared_ptr<platform::TextView>& view, std::int64_t maxLength);
void qrb_setMaxLength(const std::shared_ptr<platform::TextView>& view, std::int64_t maxLength,
                      const std::string& warningMessage);
