#pragma once
#include <memory>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "SDK/NetClient/ApiTypes.h"

namespace platform {
class Button;
class Label;
}
class QRBTextFieldWithSeparator;

// What the account screens share: their colours, the look of their fields
// and buttons, and the request that shows the loading indicator while it
// runs. Main thread.

// The product's colours of the account forms ("289BF0" and the like).
platform::Color accountColor(const char* hex);
constexpr const char* kAccountBlue = "289BF0";
constexpr const char* kAccountCountingGrey = "B6BECA";
constexpr const char* kAccountDisabledTitle = "B9C1CD";
constexpr const char* kAccountDisabledBackground = "E9EBEC";
constexpr const char* kAccountNoticeGrey = "9B9B9B";
constexpr const char* kAccountNoticeBlue = "309CEA";

// An underlined field with a placeholder, named for tests and the console.
std::shared_ptr<QRBTextFieldWithSeparator> accountField(platform::Rect frame, const std::string& placeholder,
                                                        const std::string& identifier);
// A filled button with a white title and rounded corners.
std::shared_ptr<platform::Button> accountButton(platform::Rect frame, const std::string& title,
                                                const std::string& identifier);
// A grey feedback line of up to three lines.
std::shared_ptr<platform::Label> accountFeedbackLabel(platform::Rect frame, const std::string& identifier);
// The next/OK button's two looks: white on blue, or grey on light grey.
void setAccountButtonEnabled(platform::Button& button, bool enabled);

// apiRequest with the counted global loading indicator up until the reply;
// the completion runs after the indicator was taken down.
void accountRequest(const std::string& path, ApiRequestMethod method, const Json& params, ApiCompletion completion);

// Whether a request succeeded: the completion brought no message.
inline bool accountSucceeded(const std::optional<std::string>& message) { return !message.has_value(); }
