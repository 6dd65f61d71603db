#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "support/FakeRestService.h"

namespace testsupport {

// The service's side of the CRM: answers below "/api/" by method and path,
// each route standing until replaced, a route's next reply replaceable by one
// reply, a failure, a gate the test releases, or none at all; and the picture
// uploads of records at "files/uploader", which answer {"id", "imageUrl"}
// (P1, P2, ... unless set). Unrouted paths get 404. Every request but the
// uploads is recorded in order.
class CrmRoutes {
public:
    explicit CrmRoutes(FakeRestService& service);

    // The standing answer of a route (method, path below "/api/").
    void route(const std::string& method, const std::string& path, FakeRestReply reply);
    // The route's next reply only.
    void reply(const std::string& method, const std::string& path, FakeRestReply reply);
    void fail(const std::string& method, const std::string& path, const std::string& status,
              const std::string& message);
    // The route's next reply waits for the gate.
    std::shared_ptr<FakeRestGate> hold(const std::string& method, const std::string& path);
    // The route's next request is never answered.
    void neverAnswer(const std::string& method, const std::string& path);

    struct Sent;
    // A standing route whose reply depends on the request (a page of a
    // list, a search); a one-time reply of the same route comes first. It
    // runs under the routes' lock: it must not call them.
    using Answer = std::function<FakeRestReply(const Sent& request)>;
    void answer(const std::string& method, const std::string& path, Answer answer);

    struct Sent {
        std::string method;
        std::string path;
        std::map<std::string, std::string> query;
        std::string bodyText;
        // The body as JSON (an empty object when it was none).
        Json body() const;
    };
    std::vector<Sent> sent() const;
    // The bodies sent to one route, in order, as JSON.
    std::vector<Json> bodiesSentTo(const std::string& method, const std::string& path) const;

    // --- Picture uploads ---
    // The data of the next uploads, in order (then P<n> again).
    void setNextUploads(std::vector<Json> data);
    // Every upload is refused with the status and message; "" lets them
    // through again.
    void failUploads(const std::string& status, const std::string& message);
    // The next uploads wait for the gate (nullptr: no more waiting).
    std::shared_ptr<FakeRestGate> holdUploads(std::shared_ptr<FakeRestGate> gate = FakeRestGate::create());
    void neverAnswerUploads(bool never);
    int uploadCount() const;

    static FakeRestReply success(const Json& data);
    static FakeRestReply failure(const std::string& status, const std::string& message);

    static constexpr const char* kUploadPath = "files/uploader";

private:
    struct Table;
    std::shared_ptr<Table> table_;
};

} // namespace testsupport
