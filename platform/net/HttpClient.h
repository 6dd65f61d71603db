#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/net/HttpOperation.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

namespace platform {

// The process's HTTP transport: libcurl's multi interface driven by one
// transfer thread of its own.
//
// Every start returns at once from any thread (name lookup and connect happen
// on the transfer thread). One started on the main thread goes out once the
// main loop has shown what the work that started it changed (see
// RunLoop::runWhenShown): at once where nothing is drawn, else after the
// frame that work leads to. Every completion runs on the main run loop exactly
// once: with the reply (any status), a transport error, a time-out, or a
// cancelled error. Progress also runs on main, at most every 0.1 s with one
// report queued at a time, and a successful transfer ends with a report of
// the full size before its completion. Only http and https URLs are fetched;
// a URL or header holding a control character is refused before anything is
// sent. Redirects are followed (up to 5) only where the request's
// `redirects` lets them lead; one that may not be followed is judged on its
// Location before anything goes there, and ends the request with a transport
// error and no body.
//
// A transfer during which no byte moves either way for the inactivity limit
// (60 s, as on the phone) ends with a time-out, however long it has run
// before; a request's own timeoutSeconds caps its whole duration besides. A
// reply body kept in memory (send and upload) may be at most
// kMaxReplyBodyBytes: a larger one ends the transfer with a transport error
// and no body. Downloads stream to their file and have no such cap.
//
// The transport never adds an Authorization header and never logs headers or
// bodies.
class HttpClient {
public:
    using Completion = std::function<void(const HttpResponse&)>;
    // Bytes done and bytes expected (-1 when the peer did not say).
    using Progress = std::function<void(std::int64_t done, std::int64_t expected)>;

    // Deliberately never destroyed, so the process may end with requests in
    // flight.
    static HttpClient& shared();

    HttpClient();
    // Ends every transfer still running; their completions get a cancelled
    // error.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    std::shared_ptr<HttpOperation> send(HttpRequest request, Completion completion);

    // Multipart POST (or the request's method) of the form's fields and file;
    // progress counts request bytes sent.
    std::shared_ptr<HttpOperation> upload(HttpRequest request, HttpMultipartForm form,
                                          Progress progress, Completion completion);

    // Streams the reply body into the file at `path` (created or truncated),
    // whatever the status; the response's body stays empty. A failed transfer
    // leaves what arrived in the file.
    std::shared_ptr<HttpOperation> download(HttpRequest request, std::string path,
                                            Progress progress, Completion completion);

    // Cancels every operation whose completion has not run yet.
    void cancelAll();
    // How many operations have not finished yet (their completion has not
    // run and they were not cancelled).
    std::size_t unfinishedCount() const;

    // Seconds without a byte moving after which a transfer that starts from
    // now on times out; 0 turns the limit off.
    void setInactivityTimeout(double seconds);
    double inactivityTimeout() const;

    static constexpr double kDefaultInactivityTimeoutSeconds = 60;
    static constexpr std::size_t kMaxReplyBodyBytes = 16u << 20;

private:
    struct Transfer;
    struct Core;
    std::shared_ptr<HttpOperation> start(std::shared_ptr<Transfer> transfer);

    std::shared_ptr<Core> core_;
};

} // namespace platform
