// A background session's queued task and its state, read back from files
// another process wrote: the request must come back whole and sendable, and
// writing it again must give what was read.
#include "FuzzTarget.h"

#include "platform/net/BackgroundTaskFile.h"
#include "platform/net/UrlOrigin.h"

namespace {

void fuzzBackgroundTask(std::string_view data)
{
    if (const auto request = platform::decodeBackgroundTask(data)) {
        fuzzCheck(platform::UrlOrigin::of(request->url).has_value(), "a queued task goes to a web address");
        for (const auto& [name, value] : request->headers)
            fuzzCheck(!name.empty() && name.find_first_of("\r\n:") == std::string::npos
                    && value.find_first_of("\r\n") == std::string::npos,
                "a queued header is one clean line");
        const auto again = platform::decodeBackgroundTask(platform::encodeBackgroundTask(*request));
        fuzzCheck(again && again->url == request->url && again->headers == request->headers && again->body == request->body,
            "a queued task reads back as it was written");
    }
    if (const auto state = platform::decodeBackgroundTaskState(data)) {
        fuzzCheck(state->tries >= 0 && state->timeoutSeconds > 0, "a task's state is in range");
        fuzzCheck(platform::decodeBackgroundTaskState(platform::encodeBackgroundTaskState(*state)) == state,
            "a task's state reads back as it was written");
    }
}

[[maybe_unused]] const bool registeredBackgroundTask = registerFuzzTarget("backgroundtask", fuzzBackgroundTask);

} // namespace
