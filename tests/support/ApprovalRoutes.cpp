/*
 * Answers the approval REST calls of a fake service from one in-memory table that tests fill and
 * inspect. A single handler serves several path patterns: for each request it takes a one-time
 * reply and a gate if set, logs anything that is not a GET, and otherwise builds a default answer
 * from the stored forms, records and flows. The handler shares ownership of the table, so it does
 * not depend on the lifetime of the object that made it.
 */
#include "support/ApprovalRoutes.h"

#include <nlohmann/json.hpp>

namespace testsupport {

// Reached by tests and by request handlers, so every access is made under the mutex.
struct ApprovalRoutes::Table {
    std::mutex mutex;
    std::map<std::string, Json> forms;
    std::map<std::string, Json> filed;   // "{type}/{id}"
    std::map<std::string, Json> flows;     // by type
    std::map<std::string, bool> flowsEnabled;
    std::map<std::pair<std::string, std::string>, FakeRestReply> once;
    std::map<std::pair<std::string, std::string>, std::shared_ptr<FakeRestGate>> gates;
    std::vector<Sent> sent;
    std::optional<std::string> nextId;
    int records = 0;
    int flowCount = 0;
};

namespace {

constexpr std::string_view kApiPrefix = "/api/";

std::string belowApi(const std::string& path)
{
    return path.rfind(kApiPrefix, 0) == 0 ? path.substr(kApiPrefix.size()) : path;
}

// Keeps empty pieces: "leave/7" gives {"leave", "7"} and "leave/" gives {"leave", ""}. An empty
// path gives one empty piece, so parts[0] exists for the caller.
std::vector<std::string> approvalPathSegments(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// The answer of a filed record's routes, when the path is one of them.
std::optional<FakeRestReply> approvalRecordAnswer(const std::map<std::string, Json>& records,
    const std::map<std::string, Json>& flows, const std::map<std::string, bool>& enabled,
    const std::string& method, const std::vector<std::string>& parts, int& flowCount)
{
    auto success = ApprovalRoutes::success;
    // A type with no entry counts as enabled.
    if (parts.size() == 2 && parts[1] == "enabled" && method == "GET") {
        auto it = enabled.find(parts[0]);
        return success(Json { { "enabled", it == enabled.end() || it->second ? "1" : "0" } });
    }
    // Tried before the record lookup, or "leave/reviews/5" would be looked up as an action on a
    // record called "reviews".
    if (parts.size() >= 2 && parts[1] == "reviews") {
        if (parts.size() == 3 && method == "GET") {
            auto it = flows.find(parts[0]);
            return success(Json { { "items", it == flows.end() ? Json::array() : it->second } });
        }
        if (parts.size() == 3 && method == "DELETE")
            return success(Json::object());
        if (parts.size() == 2 && method == "POST")
            return success(Json { { "id", "flow" + std::to_string(++flowCount) }, { "title", "自定义审批流" },
                { "type", "1" } });
    }
    if (parts.size() < 2)
        return std::nullopt;
    auto record = records.find(parts[0] + "/" + parts[1]);
    if (record == records.end())
        return std::nullopt;
    if (parts.size() == 2 && method == "GET")
        return success(record->second);
    if (parts.size() == 3)
        return success(record->second);
    // A PUT on a filed record ends here and the caller's echo branch answers it; the filed copy
    // stays as it was.
    return std::nullopt;
}

} // namespace

ApprovalRoutes::ApprovalRoutes(FakeRestService& service)
    : table_(std::make_shared<Table>())
    , service_(service)
{
    auto table = table_;
    auto answer = [table](const FakeRestRequest& request) {
        std::string path = belowApi(request.path);
        std::unique_lock lock(table->mutex);
        std::optional<FakeRestReply> reply;
        auto key = std::make_pair(request.method, path);
        // Removed as it is taken, so the request after this one gets the default answer again.
        if (auto set = table->once.find(key); set != table->once.end()) {
            reply = set->second;
            table->once.erase(set);
        }
        // Looked up apart from the reply, so one request can use up both: a set failure can also
        // be held back.
        std::shared_ptr<FakeRestGate> gate;
        if (auto held = table->gates.find(key); held != table->gates.end()) {
            gate = held->second;
            table->gates.erase(held);
        }
        Json body = request.json().value_or(Json::object());
        // Logged before any waiting, so a test can see the request through sent() while its reply
        // is held.
        if (request.method != "GET")
            table->sent.push_back({ request.method, path, request.body });
        if (!reply) {
            if (request.method == "GET" && path.rfind("options/", 0) == 0) {
                auto form = table->forms.find(path.substr(8));
                reply = form == table->forms.end() ? failure("30510", "表单不存在")
                    : request.queryValue("depth") == "1" ? success(Json { { "id", form->first } })
                                                          : success(form->second);
            } else if (auto filed = approvalRecordAnswer(table->filed, table->flows, table->flowsEnabled,
                           request.method, approvalPathSegments(path), table->flowCount)) {
                reply = std::move(*filed);
            } else if (request.method == "DELETE") {
                reply = success(Json::object());
            } else {
                Json record = body;
                if (request.method == "POST") {
                    // The counter moves only when no id was set: with "x9" set first, two creates
                    // give "x9" and then "r1".
                    record["id"] = table->nextId ? *table->nextId : "r" + std::to_string(++table->records);
                    table->nextId.reset();
                } else {
                    // The last path segment wins over an id in the body: a PUT to "leave/7"
                    // answers with "7".
                    record["id"] = path.substr(path.rfind('/') + 1);
                }
                reply = success(record);
            }
        }
        // Released first, so that the table is not locked while the held reply is made.
        lock.unlock();
        if (gate)
            return FakeRestReply::heldBy(gate, *reply);
        return *reply;
    };
    service.on("*", "/api/options/*", answer);
    service.on("*", "/api/approval/*", answer);
    // Kept so that later calls can register this same handler for more types.
    answer_ = answer;
}

void ApprovalRoutes::addForm(const Json& form)
{
    std::string type;
    {
        std::lock_guard lock(table_->mutex);
        table_->forms[form.value("id", std::string())] = form;
        type = form.value("type", std::string());
    }
    // The handler takes the table's mutex too, so the service is called only after it is released.
    // A form without a type gets no routes of its own.
    if (!type.empty()) {
        service_.on("*", "/api/" + type, answer_);
        service_.on("*", "/api/" + type + "/*", answer_);
    }
}

void ApprovalRoutes::addRecord(const Json& record)
{
    std::string type = record.value("type", std::string());
    {
        std::lock_guard lock(table_->mutex);
        // The key must match what the lookup builds from the first two path segments, such as
        // "leave/7"; a second record with the same key replaces the first.
        table_->filed[type + "/" + record.value("id", std::string())] = record;
    }
    service_.on("*", "/api/" + type + "/*", answer_);
}

void ApprovalRoutes::setFlows(const std::string& type, const Json& items)
{
    {
        std::lock_guard lock(table_->mutex);
        table_->flows[type] = items;
    }
    service_.on("*", "/api/" + type + "/*", answer_);
}

void ApprovalRoutes::setCustomFlowsEnabled(const std::string& type, bool enabled)
{
    {
        std::lock_guard lock(table_->mutex);
        table_->flowsEnabled[type] = enabled;
    }
    service_.on("*", "/api/" + type + "/*", answer_);
}

void ApprovalRoutes::setNextRecordId(std::string id)
{
    std::lock_guard lock(table_->mutex);
    table_->nextId = std::move(id);
}

void ApprovalRoutes::reply(const std::string& method, const std::string& path, FakeRestReply reply)
{
    std::lock_guard lock(table_->mutex);
    // Replies do not queue up: a second one for the same route replaces an unused first.
    table_->once.insert_or_assign({ method, path }, std::move(reply));
}

void ApprovalRoutes::fail(const std::string& method, const std::string& path, const std::string& status,
    const std::string& message)
{
    reply(method, path, failure(status, message));
}

std::shared_ptr<FakeRestGate> ApprovalRoutes::hold(const std::string& method, const std::string& path)
{
    auto gate = FakeRestGate::create();
    std::lock_guard lock(table_->mutex);
    table_->gates.insert_or_assign({ method, path }, gate);
    return gate;
}

std::vector<ApprovalRoutes::Sent> ApprovalRoutes::sent() const
{
    std::lock_guard lock(table_->mutex);
    return table_->sent;
}

Json ApprovalRoutes::Sent::body() const
{
    // With exceptions off, text that is not JSON gives a discarded value instead of a throw.
    Json parsed = Json::parse(bodyText, nullptr, false);
    return parsed.is_discarded() ? Json::object() : parsed;
}

FakeRestReply ApprovalRoutes::success(const Json& data)
{
    return FakeRestReply::json(Json { { "status", "0" }, { "data", data } });
}

FakeRestReply ApprovalRoutes::failure(const std::string& status, const std::string& message)
{
    return FakeRestReply::json(Json { { "status", status }, { "message", message } });
}

} // namespace testsupport
