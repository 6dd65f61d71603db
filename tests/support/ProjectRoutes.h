#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/foundation/Json.h"
#include "support/FakeRestService.h"

namespace testsupport {

// The service's answers to the project client: every request under
// "/api/projects/", "/api/likes" and "/api/tasks" gets the reply set for its
// method and path (query left out), else a success with empty data. Replies
// can be held until the test releases them.
class ProjectRoutes {
public:
    explicit ProjectRoutes(FakeRestService& service);

    // {"status": "0", "data": data}; a success without data when absent.
    static FakeRestReply success(const Json& data);
    // A failure the server names ("40012": the object no longer exists).
    static FakeRestReply failure(const std::string& status = "40012", const std::string& message = "对象不存在");

    void reply(const std::string& method, const std::string& path, FakeRestReply reply);
    // The next reply of that route waits for the returned gate.
    std::shared_ptr<FakeRestGate> hold(const std::string& method, const std::string& path, FakeRestReply reply);

private:
    struct Table {
        std::mutex mutex;
        std::map<std::pair<std::string, std::string>, FakeRestReply> replies;
    };
    std::shared_ptr<Table> table_ = std::make_shared<Table>();
};

} // namespace testsupport
