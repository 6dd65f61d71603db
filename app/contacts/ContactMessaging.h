#pragma once
#include <memory>
#include <string>
#include <vector>

namespace platform {
class ViewController;
}

// Calls and text messages to a member's numbers. Main thread.
namespace ContactMessaging {

// "tel://" with only the characters a dialer takes (digits, "+", "*", "#",
// ","): anything else in a number from data (spaces, dashes, a "/" or "?"
// that would change the URL) is dropped. "" when nothing is left.
std::string telephoneURL(const std::string& number);
// Opens the call; nothing for a number without a dialable character.
// Whether a call was asked for.
bool dial(const std::string& number);

// The system's text-message composer with the recipients and body,
// presented over `presenter` (the top-most screen when none is given).
// Without a composer nothing happens; a device that cannot send texts gets
// "设备没有短信功能". A failed message shows "短信发送失败"; the composer
// is closed without animation whatever the outcome. Whether it was shown.
bool composeText(const std::vector<std::string>& recipients, const std::string& body,
    const std::shared_ptr<platform::ViewController>& presenter = nullptr);

constexpr const char* kNoTextMessagingText = "设备没有短信功能";
constexpr const char* kTextFailedText = "短信发送失败";

} // namespace ContactMessaging
