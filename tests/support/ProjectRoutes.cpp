/*
 * Answers the project routes from a table keyed by method and path, which one handler behind all
 * three route patterns shares with the test. An entry set by reply serves repeated requests until
 * it is replaced, and hold stores an entry with a gate that the test keeps to release it.
 */
#include "support/ProjectRoutes.h"

#include <nlohmann/json.hpp>

namespace testsupport {

ProjectRoutes::ProjectRoutes(FakeRestService& service)
{
    auto table = table_;
    auto answer = [table](const FakeRestRequest& request) {
        std::lock_guard lock(table->mutex);
        auto found = table->replies.find({ request.method, request.path });
        if (found == table->replies.end())
            return success(Json::object());
        // The copy is taken first, so this request keeps the gate that is then cleared from the
        // table.
        FakeRestReply reply = found->second;
        // A held reply is held once: the route answers at once afterwards.
        if (found->second.gate)
            found->second.gate = nullptr;
        return reply;
    };
    service.on("*", "/api/projects/*", answer);
    service.on("*", "/api/likes", answer);
    service.on("*", "/api/tasks", answer);
}

FakeRestReply ProjectRoutes::success(const Json& data)
{
    Json body { { "status", "0" } };
    // Only a discarded value leaves the key out; a JSON null is sent as "data": null.
    if (!data.is_discarded())
        body["data"] = data;
    return FakeRestReply::json(body);
}

FakeRestReply ProjectRoutes::failure(const std::string& status, const std::string& message)
{
    return FakeRestReply::json(Json { { "status", status }, { "message", message } });
}

void ProjectRoutes::reply(const std::string& method, const std::string& path, FakeRestReply reply)
{
    std::lock_guard lock(table_->mutex);
    // Replaces an earlier reply for the route together with its gate.
    table_->replies.insert_or_assign({ method, path }, std::move(reply));
}

std::shared_ptr<FakeRestGate> ProjectRoutes::hold(const std::string& method, const std::string& path, FakeRestReply reply)
{
    auto gate = FakeRestGate::create();
    this->reply(method, path, FakeRestReply::heldBy(gate, std::move(reply)));
    return gate;
}

} // namespace testsupport
