#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Json.h"

namespace platform {

enum class HttpMethod { get, post, put, del, head };

// Where a redirect may take a request. Whatever is chosen, no redirect goes
// from https to http, and a request other than GET or HEAD never follows one
// off its own origin (its body would go along to a host nobody chose). A
// redirect that is not followed ends the request with a transport error.
enum class HttpRedirects {
    anyOrigin,   // a URL from content: its file may well live elsewhere
    sameOrigin,  // the service's own requests: its reply only counts from it
};

// "GET", "POST", ... as sent on the wire.
const char* httpMethodName(HttpMethod method);

// One request as the transport sends it. The transport adds nothing of its
// own beyond what HTTP needs (no Authorization, no cookies).
struct HttpRequest {
    // A request whose parameters travel the way the service expects them:
    // GET and HEAD form-encode them into the query, every other method sends
    // them as a JSON body with "Content-Type: application/json". Null
    // parameters send nothing.
    static HttpRequest json(HttpMethod method, std::string url, const Json& parameters);

    // Replaces an earlier header of the same name (compared without case).
    void setHeader(std::string_view name, std::string value);
    std::optional<std::string> header(std::string_view name) const;
    // Why this request may not follow a redirect to `location` met on a
    // reply from `from` (the URL it reached so far); null when it may.
    const char* redirectRefusal(std::string_view from, std::string_view location) const;

    HttpMethod method = HttpMethod::get;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
    std::string body;
    // Whole-request limit in seconds; 0 leaves the connect limit and the
    // client's inactivity limit.
    double timeoutSeconds = 0;
    HttpRedirects redirects = HttpRedirects::anyOrigin;
    // Never sent a second time by the transport itself (a new connection).
    bool sendOnce = false;
};

// The file part of a multipart upload: bytes from memory, or a byte range of a
// file on disk (a chunked upload sends one slice of a big file without reading
// the rest).
struct HttpMultipartFile {
    std::string fieldName;
    std::string fileName;
    std::string mimeType;
    std::string bytes;         // used when path is empty
    std::string path;
    std::int64_t offset = 0;
    std::int64_t length = -1;  // -1: up to the end of the file
};

struct HttpMultipartForm {
    std::vector<std::pair<std::string, std::string>> fields;  // sent before the file
    HttpMultipartFile file;
};

} // namespace platform
