#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HttpRequest.h"

namespace platform {

// A task of a background session as it waits on disk, so that another
// process can send it: the request (request line, headers, body) in one file
// and how it is getting on (tries, time-out, what counts as done) in a second
// file beside it. Both files are written by one process and may be read by
// another, so reading checks everything and refuses what it cannot send as
// it was meant.

// When the service's reply is more than its status: a 2xx reply counts as
// done only when its JSON object has this member with this value (a number
// compares as its decimal text).
struct ReplyCondition {
    std::string member;
    std::string value;
    bool operator==(const ReplyCondition&) const = default;
};

struct BackgroundTaskState {
    int tries = 0;                      // sends that ended without an answer
    double timeoutSeconds = 60;
    std::optional<ReplyCondition> doneWhen;
    bool operator==(const BackgroundTaskState&) const = default;
};

// Anything larger is refused rather than read into memory.
constexpr std::size_t kMaxBackgroundTaskFileBytes = 4u << 20;

// "POST URL HTTP/1.1", the headers in order, an empty line, then the body
// (lines end in CR LF).
std::string encodeBackgroundTask(const HttpRequest& request);
// Nothing for a file that is not a whole request of a known method to an
// http(s) URL with clean headers.
std::optional<HttpRequest> decodeBackgroundTask(std::string_view file);

std::string encodeBackgroundTaskState(const BackgroundTaskState& state);
// Nothing for a file that is not a state (out-of-range numbers included).
std::optional<BackgroundTaskState> decodeBackgroundTaskState(std::string_view file);

} // namespace platform
