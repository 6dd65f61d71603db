#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// How to learn whether a send that got no clear answer reached the service
// after all: the reply to `senderUrl` names the sender at `senderPath`; the
// reply to `listUrl` holds the service's newest entries at `listPath`; the
// task was taken when one of them is the sender's (its `authorPath`) and has
// every member of `expected` with that text. Both are GET requests with the
// task's own headers, so they go to the task's origin only. Paths are
// member names joined by "/".
struct TakenCheck {
    std::string senderUrl;
    std::string senderPath;
    std::string listUrl;
    std::string listPath;
    std::string authorPath;
    std::vector<std::pair<std::string, std::string>> expected;
    bool operator==(const TakenCheck&) const = default;
};

struct BackgroundTaskState {
    int tries = 0;                      // sends the service may have seen
    double timeoutSeconds = 60;
    std::optional<ReplyCondition> doneWhen;
    std::optional<TakenCheck> takenCheck;
    // The last send may have reached the service (it timed out, the reply
    // was cut, or a 5xx came back): before another send, the check runs.
    bool mayBeTaken = false;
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
