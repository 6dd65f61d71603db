#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Json.h"
#include "support/FakeRestService.h"

namespace testsupport {

// The service's side of the approval composer: form definitions under
// "options/{id}" (answered by the depth asked: 3 the whole form, 1 the check
// that it still exists), create (POST "{type}"), update (PUT "{type}/{id}")
// and delete (DELETE "approval/{id}"). Creates and updates answer with the
// record: the body sent, with the record's id. Any route's next reply can be
// set to a failure or held until the test releases it.
//
// Filed records (addRecord) answer GET "{type}/{id}"; their actions
// (".../approval", ".../depute", ".../process") answer success with the
// record; the flows of a type answer GET "{type}/reviews/{id}" with
// {"items"}, POST "{type}/reviews" with a new custom flow and GET
// "{type}/enabled" with {"enabled": "1" or "0"}.
class ApprovalRoutes {
public:
    explicit ApprovalRoutes(FakeRestService& service);

    // The form's definition; its "type" routes its creates and updates.
    void addForm(const Json& form);
    // A filed record, kept by its "type" and "id".
    void addRecord(const Json& record);
    void setFlows(const std::string& type, const Json& items);
    void setCustomFlowsEnabled(const std::string& type, bool enabled);
    // The id the next create gives its record ("r1", "r2" ... otherwise).
    void setNextRecordId(std::string id);

    // The next reply of the route (method, path below "/api/") is this one.
    void reply(const std::string& method, const std::string& path, FakeRestReply reply);
    void fail(const std::string& method, const std::string& path, const std::string& status,
        const std::string& message);
    std::shared_ptr<FakeRestGate> hold(const std::string& method, const std::string& path);

    // Bodies of the creates, updates and deletes in order, with the method
    // and path below "/api/".
    struct Sent {
        std::string method;
        std::string path;
        std::string bodyText;
        // The body as JSON (an empty object when it was none).
        Json body() const;
    };
    std::vector<Sent> sent() const;

    static FakeRestReply success(const Json& data);
    static FakeRestReply failure(const std::string& status, const std::string& message);

private:
    struct Table;
    std::shared_ptr<Table> table_;
    FakeRestService& service_;
    FakeRestService::Handler answer_;
};

} // namespace testsupport
