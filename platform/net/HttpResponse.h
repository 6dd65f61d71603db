#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Json.h"

namespace platform {

struct HttpError {
    enum class Kind { none, cancelled, timedOut, cannotConnect, connectionLost, transport, file };

    explicit operator bool() const { return kind != Kind::none; }

    Kind kind = Kind::none;
    std::string message;  // for diagnostics; never holds headers or bodies
};

// What came back. An HTTP error status is not a transport error: statusCode
// and body are filled and error stays none, so callers can read the service's
// own error reply.
struct HttpResponse {
    // First header of that name, compared without case.
    std::optional<std::string> header(std::string_view name) const;
    // The body as JSON; absent when it is empty or not JSON. Never throws.
    std::optional<Json> json() const;
    // No transport error and a 2xx status.
    bool isSuccess() const;

    int statusCode = 0;  // 0 when no reply arrived
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;    // empty for downloads: the bytes went to the file
    HttpError error;
};

} // namespace platform
