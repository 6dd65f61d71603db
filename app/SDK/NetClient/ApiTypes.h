#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

// How a REST call is sent. Codes outside 0 to 3 send nothing.
enum class ApiRequestMethod : int { GET = 0, POST = 1, PUT = 2, DELETE = 3 };

// The outcome of a call, delivered once on the main thread: the data (absent,
// see jsonAbsent(), on failure), the message for the user (absent on success)
// and the reply's status ("0" is success).
using ApiCompletion = std::function<void(const Json& data, const std::optional<std::string>& message,
                                         const std::optional<std::string>& status)>;
// The same outcome for a caller that keeps the data: it is the reply's own
// value, parsed once and never copied, the caller's to move from.
using ApiReplyCompletion = std::function<void(Json&& data, const std::optional<std::string>& message,
                                              const std::optional<std::string>& status)>;
// Fraction done (0 to 1) and bytes per second.
using ApiProgress = std::function<void(float fraction, float speed)>;

// The answer when no usable reply came back.
constexpr const char* kNetworkUnavailableMessage = "您当前的网络状况不佳或者不可用";
constexpr const char* kUnknownErrorMessage = "未知错误";
