#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class MZEmojiLabel;

// The formatting and checking functions that show something or measure with
// the platform's text layout. Main thread: the measuring label is made once
// and shared.

// YES for a password of 6 to 20 characters of ASCII letters, digits and "_";
// otherwise the system alert "密码不合法" with the first failing reason and
// the button "确定", and NO. Nothing (and no alert) gives NO.
bool validatePassword(const std::optional<std::string>& password);
// YES for every text shorter than 2,147,483,648 UTF-16 units; a longer one
// shows "<name>不能超过2147483647字" (name default "内容") for 2 s and gives NO.
bool checkTextLength(std::string_view text, const std::optional<std::string>& name = std::nullopt);
// The text as it is when it is narrower than the screen less 150 points in
// the system font of 16; otherwise the longest start of it that fits
// together with "...", followed by "...". "" for nothing.
std::string truncateToScreenWidth(const std::optional<std::string>& text);
// Links, on the label, every word the search marked with "<em>" … "</em>",
// addressing the text without the marks (what the label shows).
void linkEmTaggedRanges(std::string_view text, const std::shared_ptr<MZEmojiLabel>& label);

inline constexpr const char* kPasswordAlertTitle = "密码不合法";
inline constexpr const char* kPasswordAlertButton = "确定";
