#include "support/ApprovalRoutes.h"

#include <nlohmann/json.hpp>

namespace testsupport {

struct ApprovalRoutes::Table {
    std::mutex mutex;
    std::map<std::string, Json> forms;
    std::map<std::pair<std::string, std::string>, FakeRestReply> once;
    std::map<std::pair<std::string, std::string>, std::shared_ptr<FakeRestGate>> gates;
    std::vector<Sent> sent;
    std::optional<std::string> nextId;
    int records = 0;
};

namespace {

constexpr std::string_view kApiPrefix = "/api/";

std::string belowApi(const std::string& path)
{
    return path.rfind(kApiPrefix, 0) == 0 ? path.substr(kApiPrefix.size()) : path;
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
        if (auto set = table->once.find(key); set != table->once.end()) {
            reply = set->second;
            table->once.erase(set);
        }
        std::shared_ptr<FakeRestGate> gate;
        if (auto held = table->gates.find(key); held != table->gates.end()) {
            gate = held->second;
            table->gates.erase(held);
        }
        Json body = request.json().value_or(Json::object());
        if (request.method != "GET")
            table->sent.push_back({ request.method, path, request.body });
        if (!reply) {
            if (request.method == "GET" && path.rfind("options/", 0) == 0) {
                auto form = table->forms.find(path.substr(8));
                reply = form == table->forms.end() ? failure("30510", "表单不存在")
                    : request.queryValue("depth") == "1" ? success(Json { { "id", form->first } })
                                                          : success(form->second);
            } else if (request.method == "DELETE") {
                reply = success(Json::object());
            } else {
                Json record = body;
                if (request.method == "POST") {
                    record["id"] = table->nextId ? *table->nextId : "r" + std::to_string(++table->records);
                    table->nextId.reset();
                } else {
                    record["id"] = path.substr(path.rfind('/') + 1);
                }
                reply = success(record);
            }
        }
        lock.unlock();
        if (gate)
            return FakeRestReply::heldBy(gate, *reply);
        return *reply;
    };
    service.on("*", "/api/options/*", answer);
    service.on("*", "/api/approval/*", answer);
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
    if (!type.empty()) {
        service_.on("*", "/api/" + type, answer_);
        service_.on("*", "/api/" + type + "/*", answer_);
    }
}

void ApprovalRoutes::setNextRecordId(std::string id)
{
    std::lock_guard lock(table_->mutex);
    table_->nextId = std::move(id);
}

void ApprovalRoutes::reply(const std::string& method, const std::string& path, FakeRestReply reply)
{
    std::lock_guard lock(table_->mutex);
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
