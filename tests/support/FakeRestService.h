#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Json.h"

namespace testsupport {

// One part of a multipart request, in the order it arrived.
struct FakeRestPart {
    std::string name;
    std::string fileName;     // empty for plain form fields
    std::string contentType;
    std::string content;
};

// A request as the service received it.
struct FakeRestRequest {
    // First header of that name, compared without case; empty when absent.
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
    // First decoded query value of that key; empty when absent.
    std::string queryValue(std::string_view key) const;
    const FakeRestPart* part(std::string_view name) const;
    // The body as JSON; absent when it is not JSON.
    std::optional<Json> json() const;

    std::string method;
    std::string path;
    std::string rawPath;  // as sent, still percent-encoded
    std::string query;  // raw, as sent, without "?"
    std::vector<std::pair<std::string, std::string>> queryPairs;  // decoded, in order
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;   // empty for multipart requests: see parts
    std::vector<FakeRestPart> parts;
};

// Holds the replies given to it until the test releases it: a test sees what
// the client does while its request is in flight, then lets the reply go.
class FakeRestGate {
public:
    static std::shared_ptr<FakeRestGate> create() { return std::make_shared<FakeRestGate>(); }
    void release();
    bool isReleased() const;
    // Waits up to `seconds`; true once released.
    bool waitFor(double seconds) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable released_;
    bool isReleased_ = false;
};

// What a route answers.
struct FakeRestReply {
    static FakeRestReply json(const Json& value, int status = 200);
    static FakeRestReply text(std::string body, int status = 200, std::string contentType = "text/plain");
    // Holds the request until the client goes away or the service stops.
    static FakeRestReply never();
    // Closes the connection without sending a byte of reply.
    static FakeRestReply drop();
    // Sends the body in pieces of chunkBytes with a pause between them.
    static FakeRestReply streamed(std::string body, std::size_t chunkBytes, double pauseSeconds);
    // The reply, sent once the gate is released (nothing when the service
    // stops first).
    static FakeRestReply heldBy(std::shared_ptr<FakeRestGate> gate, FakeRestReply reply);

    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string contentType = "application/json";
    std::string body;
    double delaySeconds = 0;       // before answering at all
    bool neverAnswer = false;
    bool dropConnection = false;
    std::size_t chunkBytes = 0;    // 0: the body at once
    double chunkPauseSeconds = 0;
    std::shared_ptr<FakeRestGate> gate;
};

// An HTTP service on 127.0.0.1 and a free port, for the process's own
// transport to talk to. Routes are method + path; method "*" matches any
// method and a path ending in "*" every path with that prefix; the route added last wins. Unrouted
// requests get 404. Every request is recorded.
class FakeRestService {
public:
    using Handler = std::function<FakeRestReply(const FakeRestRequest&)>;

    FakeRestService();
    // On that port when it is free, else on another (0: any), for a service
    // that should come back where it was.
    explicit FakeRestService(int preferredPort);
    // Stops at once, even with handlers that never answer.
    ~FakeRestService();
    FakeRestService(const FakeRestService&) = delete;
    FakeRestService& operator=(const FakeRestService&) = delete;

    int port() const;
    // "http://127.0.0.1:<port>" followed by the path.
    std::string url(std::string_view path) const;

    void on(std::string method, std::string path, Handler handler);
    void on(std::string method, std::string path, FakeRestReply reply);

    // Every request is kept for requests() unless this is turned off: a
    // long-running program that never asks (the demo service) would
    // otherwise grow with each request.
    void keepRequests(bool keep);

    // Thread-safe snapshots.
    std::vector<FakeRestRequest> requests() const;
    std::size_t requestCount() const;
    std::optional<FakeRestRequest> lastRequest() const;

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace testsupport
