#include "DemoService.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <functional>
#include <mutex>
#include <ostream>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoPush.h"
#include "platform/foundation/JsonParse.h"
#include "support/FakeRestService.h"

using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;

namespace {

// The topic the app publishes its chat messages to (the profile's setting).
constexpr const char* kAppMessageTopic = "messages/add";
constexpr const char* kLoginPath = "profile/login";

FakeRestReply ok(const Json& data)
{
    return FakeRestReply::json({ { "status", "0" }, { "data", data }, { "message", "" } });
}

FakeRestReply refused(const std::string& status, const std::string& message, int httpStatus = 200)
{
    return FakeRestReply::json({ { "status", status }, { "message", message } }, httpStatus);
}

// "a/*/c" matches "a/b/c": "*" stands for one path segment.
bool matches(const std::string& pattern, const std::string& path, std::vector<std::string>& captured)
{
    captured.clear();
    std::size_t p = 0, q = 0;
    while (p <= pattern.size() && q <= path.size()) {
        const auto pEnd = std::min(pattern.find('/', p), pattern.size());
        const auto qEnd = std::min(path.find('/', q), path.size());
        const std::string_view want(pattern.data() + p, pEnd - p);
        const std::string_view have(path.data() + q, qEnd - q);
        if (want == "*") {
            if (have.empty())
                return false;
            captured.emplace_back(have);
        } else if (want != have) {
            return false;
        }
        const bool patternDone = pEnd == pattern.size();
        const bool pathDone = qEnd == path.size();
        if (patternDone || pathDone)
            return patternDone && pathDone;
        p = pEnd + 1;
        q = qEnd + 1;
    }
    return false;
}

std::string timestamp()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc {};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string textAt(const Json& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    if (it == object.end())
        return {};
    return it->is_string() ? it->get<std::string>() : (it->is_number_integer() ? it->dump() : std::string());
}

} // namespace

// One served path: the request, the path's "*" segments, the signed-in user
// (empty for the login) and the body's JSON (null when there is none).
struct DemoCall {
    const FakeRestRequest& request;
    std::vector<std::string> segments;
    std::string userId;
    Json body;
};

struct DemoService::Routes {
    struct Route {
        std::string method;
        std::string pattern;
        std::function<FakeRestReply(const DemoCall&)> answer;
    };
    std::vector<Route> list;

    std::mutex outputLock;
    std::condition_variable stopChatter;
    bool stopping = false;  // under outputLock
    std::ofstream logFile;
    std::set<std::string> namedPaths;  // unserved paths already told
};

DemoService::DemoService(DemoWorld& world, Options options)
    : world_(world)
    , options_(std::move(options))
    , routes_(std::make_unique<Routes>())
    , push_(std::make_unique<DemoPush>())
{
    if (!options_.logPath.empty())
        routes_->logFile.open(options_.logPath, std::ios::app);

    auto& r = routes_->list;
    auto add = [&](const char* method, const char* pattern, std::function<FakeRestReply(const DemoCall&)> answer) {
        r.push_back({ method, pattern, std::move(answer) });
    };
    // Account.
    add("POST", kLoginPath, [this](const DemoCall& c) {
        const auto user = world_.signIn(textAt(c.body, "username"), textAt(c.body, "password"));
        if (!user)
            return refused("1", "用户名或密码错误");
        return ok(world_.profile(*user, endpoints()));
    });
    add("GET", "profile", [this](const DemoCall& c) { return ok(world_.profile(c.userId, endpoints())); });
    add("POST", "profile/runas", [this](const DemoCall& c) {
        // One organisation: the only profile to run as is the user's own.
        if (textAt(c.body, "id") != c.userId)
            return refused("1", "没有这个公司的账号");
        return ok(world_.profile(c.userId, endpoints()));
    });
    add("GET", "profile/logout", [](const DemoCall&) { return ok(Json::object()); });
    // The shell.
    add("POST", "config", [this](const DemoCall& c) { return ok(world_.deviceConfig(c.body, endpoints())); });
    add("GET", "notifications/unreadcount", [](const DemoCall&) {
        return ok({ { "unread", "0" }, { "draftBoxUnread", "0" }, { "postUnread", "0" } });
    });
    add("GET", "skin", [](const DemoCall&) { return ok(Json::object()); });
    add("POST", "statistics/actions", [](const DemoCall&) { return ok(Json::object()); });
    add("POST", "feedback", [](const DemoCall&) { return ok(Json::object()); });
    // Directory, chats and the notification centre.
    add("POST", "addressbook/sync",
        [this](const DemoCall& c) { return ok(world_.directory(textAt(c.body, "updatedAt"))); });
    add("POST", "messages/sync", [this](const DemoCall& c) {
        const Json syncReq = c.body.is_object() ? c.body.value("syncReq", Json::object()) : Json::object();
        return ok(world_.syncChats(c.userId, syncReq));
    });
    add("GET", "chats/*/messages/history", [this](const DemoCall& c) {
        const std::string limit = c.request.queryValue("limit");
        return ok(world_.history(c.userId, c.segments[0], c.request.queryValue("endMessageId"),
            limit.empty() ? 20 : std::atoi(limit.c_str())));
    });
    add("GET", "subject/chats/sync", [](const DemoCall& c) {
        // No notification-centre items yet: nothing changes after any version.
        const std::string version = c.request.queryValue("version");
        return ok({ { "changes", Json::array() }, { "version", version.empty() ? "0" : version } });
    });
    add("PUT", "subject/chats/*", [](const DemoCall&) { return ok(Json::object()); });

    // The customer module's grants (the contacts' granted lists).
    add("GET", "crm-authorize/customer/principalIds",
        [this](const DemoCall& c) { return ok(world_.customerGrants(c.userId)); });
    service_ = std::make_unique<testsupport::FakeRestService>();
    service_->keepRequests(false);
    service_->on("*", "/*", [this](const FakeRestRequest& request) { return handle(request); });
    endpoints_.set({ service_->url("/"), options_.brokerHost, options_.brokerPort });
}

DemoService::~DemoService()
{
    if (chatter_) {
        {
            std::lock_guard lock(routes_->outputLock);
            routes_->stopping = true;
        }
        routes_->stopChatter.notify_all();
        chatter_->join();
    }
    // The REST workers stop before the routes and the push client they use go.
    service_.reset();
    push_.reset();
}

bool DemoService::start(std::string& error)
{
    if (options_.brokerPort == 0)
        return true;
    if (!push_->start(options_.brokerHost, options_.brokerPort, kAppMessageTopic,
            [this](const Json& payload) { receivePublished(payload); }, error))
        return false;
    if (options_.chatterSeconds > 0)
        chatter_ = std::make_unique<std::thread>([this] { chatterLoop(); });
    return true;
}

void DemoService::chatterLoop()
{
    for (std::size_t step = 0;; ++step) {
        {
            std::unique_lock lock(routes_->outputLock);
            if (routes_->stopChatter.wait_for(lock, std::chrono::duration<double>(options_.chatterSeconds),
                    [&] { return routes_->stopping; }))
                return;
        }
        const auto pushes = world_.chatter(step);
        if (!pushes)
            return;
        for (const auto& push : *pushes)
            push_->publish(push.topic, push.payload);
        log(timestamp() + " chatter: " + std::to_string(pushes->size()) + " pushes");
    }
}

std::string DemoService::baseUrl() const
{
    return endpoints_.get(&DemoWorld::Endpoints::apiBase);
}

FakeRestReply DemoService::handle(const FakeRestRequest& request)
{
    const std::string path = request.path.empty() ? std::string() : request.path.substr(1);
    DemoCall call { request, {}, {}, Json() };
    const Routes::Route* route = nullptr;
    bool pathKnown = false;
    for (const auto& candidate : routes_->list) {
        std::vector<std::string> segments;
        if (!matches(candidate.pattern, path, segments))
            continue;
        pathKnown = true;
        if (candidate.method == request.method) {
            route = &candidate;
            call.segments = std::move(segments);
            break;
        }
    }

    FakeRestReply reply;
    std::string who;
    if (!route) {
        reply = refused("404", "演示服务还不提供 " + request.method + " " + path, pathKnown ? 405 : 404);
        bool first = false;
        {
            std::lock_guard lock(routes_->outputLock);
            first = routes_->namedPaths.insert(request.method + " " + path).second;
        }
        if (first)
            tellConsole("no demo answer yet for " + request.method + " /" + path);
    } else {
        if (route->pattern != kLoginPath) {
            const auto user = world_.userForAuthorization(request.header("Authorization"));
            if (!user) {
                reply = refused("401", "请重新登录", 401);
                log(timestamp() + " " + request.method + " /" + path + " 401 (no valid token)");
                return reply;
            }
            call.userId = *user;
            who = " user " + *user;
        }
        if (!request.body.empty())
            call.body = platform::parseJson(request.body);
        if (call.body.is_discarded()) {
            reply = refused("400", "请求内容不是 JSON", 400);
        } else {
            reply = route->answer(call);
        }
    }
    log(timestamp() + " " + request.method + " /" + path + " " + std::to_string(reply.status) + who);
    return reply;
}

void DemoService::receivePublished(const Json& payload)
{
    if (!payload.is_object()) {
        log(timestamp() + " MQTT " + kAppMessageTopic + ": dropped a payload that is no JSON object");
        tellConsole(std::string("dropped a payload on ") + kAppMessageTopic + " that is no JSON object");
        return;
    }
    const std::string action = textAt(payload, "action");
    const Json content = payload.value("content", Json());
    if (action != "messages/add") {
        log(timestamp() + " MQTT " + kAppMessageTopic + ": dropped action \"" + action + "\"");
        return;
    }
    std::string sender = textAt(content, "userid");
    if (sender.empty())
        sender = textAt(content, "sourceId");
    std::string error;
    const auto pushes = world_.postMessage(sender, content, error);
    if (!pushes) {
        log(timestamp() + " MQTT messages/add from " + sender + " refused: " + error);
        tellConsole("refused a chat message from \"" + sender + "\": " + error);
        return;
    }
    for (const auto& push : *pushes)
        push_->publish(push.topic, push.payload);
    log(timestamp() + " MQTT messages/add from " + sender + " to " + textAt(content, "targetId") + ": "
        + std::to_string(pushes->size()) + " pushes");
}

void DemoService::log(const std::string& line)
{
    std::lock_guard lock(routes_->outputLock);
    if (routes_->logFile.is_open())
        routes_->logFile << line << '\n' << std::flush;
}

void DemoService::tellConsole(const std::string& line)
{
    std::lock_guard lock(routes_->outputLock);
    if (options_.console)
        *options_.console << "quorbel-demo-service: " << line << '\n' << std::flush;
}
