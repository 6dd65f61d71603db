/*
 * Answers the app's CRM requests from tables that a test fills. The constructor installs a single
 * handler for everything below "/api/"; the other methods just change or read the tables it
 * consults, all under one mutex. Uploads are handled first and apart. Any other request is
 * recorded and then answered by its one-time reply, its answer function or its standing reply, in
 * that order, or with 404.
 */
#include "support/CrmRoutes.h"

#include <deque>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

namespace testsupport {

// Shared by CrmRoutes and the handler, so the handler still has its tables if the service outlives
// the CrmRoutes object.
struct CrmRoutes::Table {
    mutable std::mutex mutex;
    using Key = std::pair<std::string, std::string>;
    std::map<Key, FakeRestReply> standing;
    // Holds one reply per route: setting another before the request comes replaces the first.
    std::map<Key, FakeRestReply> once;
    std::map<Key, Answer> answers;
    std::vector<Sent> sent;
    std::deque<Json> uploads;
    int uploadCount = 0;
    std::string uploadStatus;
    std::string uploadMessage;
    std::shared_ptr<FakeRestGate> uploadGate;
    bool uploadsNeverAnswer = false;
};

namespace {

std::string crmBelowApi(const std::string& path)
{
    constexpr std::string_view prefix = "/api/";
    // "/api/customer/dict" becomes "customer/dict"; a path without the prefix is returned
    // unchanged.
    return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
}

} // namespace

Json CrmRoutes::Sent::body() const
{
    Json parsed = Json::parse(bodyText, nullptr, false);
    // Valid JSON that is no object, such as an array, is returned as it is; only unparsable text
    // becomes {}.
    return parsed.is_discarded() ? Json::object() : parsed;
}

CrmRoutes::CrmRoutes(FakeRestService& service)
    : table_(std::make_shared<Table>())
{
    auto table = table_;
    service.on("*", "/api/*", [table](const FakeRestRequest& request) -> FakeRestReply {
        const std::string path = crmBelowApi(request.path);
        std::lock_guard lock(table->mutex);
        // Uploads are told by path alone, whatever the method, and return before the recording
        // below.
        if (path == kUploadPath) {
            // Counted before anything is decided, so refused and unanswered uploads count too. The
            // number also names the default picture: after two uploads with set data, the third is
            // P3.
            const int n = ++table->uploadCount;
            if (table->uploadsNeverAnswer)
                return FakeRestReply::never();
            FakeRestReply reply = table->uploadStatus.empty() ? FakeRestReply() : failure(table->uploadStatus, table->uploadMessage);
            // A refused upload takes nothing from the queue; its data waits for the next one that
            // succeeds.
            if (table->uploadStatus.empty()) {
                Json data;
                if (!table->uploads.empty()) {
                    data = table->uploads.front();
                    table->uploads.pop_front();
                } else {
                    data = { { "id", "P" + std::to_string(n) }, { "imageUrl", "http://files.example.com/P" + std::to_string(n) + ".jpg" } };
                }
                reply = success(data);
            }
            // The content is settled now and the gate merely delays it, for refusals as well.
            // Changing the upload settings later does not alter a reply already held.
            if (table->uploadGate)
                return FakeRestReply::heldBy(table->uploadGate, reply);
            return reply;
        }
        Sent sent { request.method, path, {}, request.body };
        // emplace keeps the first value when a query name is repeated.
        for (const auto& [k, v] : request.queryPairs)
            sent.query.emplace(k, v);
        // Recording comes before the lookup, so requests that end in 404 or are never answered
        // show up in sent() too.
        table->sent.push_back(sent);
        const Table::Key key { request.method, path };
        if (auto once = table->once.find(key); once != table->once.end()) {
            // Copied before the erase, which destroys the stored reply.
            FakeRestReply reply = once->second;
            table->once.erase(once);
            return reply;
        }
        // The function runs with the mutex held, so calling sent() or route() from it would lock
        // the mutex twice. It wins over a standing reply of the same route.
        if (auto answer = table->answers.find(key); answer != table->answers.end())
            return answer->second(sent);
        if (auto standing = table->standing.find(key); standing != table->standing.end())
            return standing->second;
        return FakeRestReply::text("not found", 404);
    });
}

void CrmRoutes::route(const std::string& method, const std::string& path, FakeRestReply reply)
{
    std::lock_guard lock(table_->mutex);
    table_->standing[{ method, path }] = std::move(reply);
}

void CrmRoutes::reply(const std::string& method, const std::string& path, FakeRestReply reply)
{
    std::lock_guard lock(table_->mutex);
    table_->once[{ method, path }] = std::move(reply);
}

void CrmRoutes::fail(const std::string& method, const std::string& path, const std::string& status,
                     const std::string& message)
{
    // No lock here, since reply() takes it. The refusal is the status in the JSON body.
    reply(method, path, failure(status, message));
}

std::shared_ptr<FakeRestGate> CrmRoutes::hold(const std::string& method, const std::string& path)
{
    auto gate = FakeRestGate::create();
    std::lock_guard lock(table_->mutex);
    const Table::Key key { method, path };
    // The held reply is chosen when hold() is called: the standing one, or an empty success if
    // there is none. A later route() does not change it, and answer functions are not consulted.
    FakeRestReply inner = success(Json::object());
    if (auto standing = table_->standing.find(key); standing != table_->standing.end())
        inner = standing->second;
    table_->once[key] = FakeRestReply::heldBy(gate, inner);
    return gate;
}

void CrmRoutes::neverAnswer(const std::string& method, const std::string& path)
{
    reply(method, path, FakeRestReply::never());
}

void CrmRoutes::answer(const std::string& method, const std::string& path, Answer answer)
{
    std::lock_guard lock(table_->mutex);
    table_->answers[{ method, path }] = std::move(answer);
}

std::vector<Json> CrmRoutes::bodiesSentTo(const std::string& method, const std::string& path) const
{
    std::vector<Json> bodies;
    // Works on the copy that sent() makes under the lock, so parsing the bodies does not block the
    // handler.
    for (const auto& s : sent())
        if (s.method == method && s.path == path)
            bodies.push_back(s.body());
    return bodies;
}

std::vector<CrmRoutes::Sent> CrmRoutes::sent() const
{
    std::lock_guard lock(table_->mutex);
    return table_->sent;
}

void CrmRoutes::setNextUploads(std::vector<Json> data)
{
    std::lock_guard lock(table_->mutex);
    // Replaces what is still queued instead of adding to it.
    table_->uploads.assign(data.begin(), data.end());
}

void CrmRoutes::failUploads(const std::string& status, const std::string& message)
{
    std::lock_guard lock(table_->mutex);
    // An empty status is the mark for "not failing" that the handler tests.
    table_->uploadStatus = status;
    table_->uploadMessage = message;
}

std::shared_ptr<FakeRestGate> CrmRoutes::holdUploads(std::shared_ptr<FakeRestGate> gate)
{
    std::lock_guard lock(table_->mutex);
    // The gate stays in force for later uploads until another or nullptr is set. It is returned so
    // that a caller using the default can release it.
    table_->uploadGate = gate;
    return gate;
}

void CrmRoutes::neverAnswerUploads(bool never)
{
    std::lock_guard lock(table_->mutex);
    table_->uploadsNeverAnswer = never;
}

int CrmRoutes::uploadCount() const
{
    std::lock_guard lock(table_->mutex);
    return table_->uploadCount;
}

FakeRestReply CrmRoutes::success(const Json& data)
{
    // Touches no table, so handlers running under the lock can call it. Status is the text "0",
    // not a number.
    return FakeRestReply::json({ { "status", "0" }, { "message", "" }, { "data", data } });
}

FakeRestReply CrmRoutes::failure(const std::string& status, const std::string& message)
{
    return FakeRestReply::json({ { "status", status }, { "message", message } });
}

} // namespace testsupport
