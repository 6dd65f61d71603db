/*
 * Answers the app's REST requests from the demo world and carries messages between the world and
 * the broker. A request goes through one catch-all handler, which finds the route, checks the
 * token, parses the body and logs the outcome. A chat message from the broker is posted to the
 * world, and the pushes that result are published. An optional thread makes the world change at
 * intervals. These run on different threads and share the log, the console and the stop flag under
 * one lock, which is not recursive: release it before calling log() or tellConsole().
 */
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
#include "DemoRoutes.h"
#include "platform/foundation/JsonParse.h"
#include "support/FakeRestService.h"

using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;

namespace {

// The topic the app publishes its chat messages to (the profile's setting).
constexpr const char* kAppMessageTopic = "messages/add";

// The time is in UTC. gmtime_r fills a local, so several threads may call this at once.
std::string timestamp()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc {};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace

struct DemoService::Routes {
    DemoRouteTable table;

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
    // Opened for appending, so the lines of earlier runs stay.
    if (!options_.logPath.empty())
        routes_->logFile.open(options_.logPath, std::ios::app);

    // The endpoints are handed over as a function because they are set at the end of this
    // constructor, after the routes have been added.
    const DemoServiceHooks hooks { world_, [this] { return endpoints(); },
        [this](const std::string& line) { tellConsole(line); },
        [this](const std::vector<DemoWorld::Push>& pushes) {
            // Without a broker the pushes of a route are dropped silently and its answer is
            // unaffected.
            if (options_.brokerPort != 0)
                for (const auto& push : pushes)
                    push_->publish(push.topic, push.payload);
        } };
    for (const auto& subsystem : demoSubsystems())
        subsystem.addRoutes(routes_->table, hooks);

    // Created after the table is filled, since its handler looks up routes there.
    service_ = std::make_unique<testsupport::FakeRestService>(options_.port);
    service_->keepRequests(false);
    service_->on("*", "/*", [this](const FakeRestRequest& request) { return handle(request); });
    endpoints_.set({ service_->url("/"), options_.brokerHost, options_.brokerPort });
}

DemoService::~DemoService()
{
    // The chatter thread publishes through push_, so it is joined before that goes. The flag is
    // set under the lock so that the thread cannot miss it between its check and its wait.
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

// Without a broker this succeeds at once, and no chatter starts either, whatever chatterSeconds
// says.
bool DemoService::start(std::string& error)
{
    if (options_.brokerPort == 0)
        return true;
    std::vector<std::string> topics { kAppMessageTopic };
    for (const auto& [topic, listener] : routes_->table.listeners())
        topics.push_back(topic);
    if (!push_->start(options_.brokerHost, options_.brokerPort, topics,
            [this](const std::string& topic, const Json& payload) {
                if (topic == kAppMessageTopic)
                    receivePublished(payload);
                // All listeners are gone through, so several on one topic each get the payload,
                // also on the app's message topic.
                for (const auto& [listened, listener] : routes_->table.listeners())
                    if (listened == topic)
                        listener(payload);
            },
            error))
        return false;
    // Started last, because the loop publishes through the connected push client.
    if (options_.chatterSeconds > 0)
        chatter_ = std::make_unique<std::thread>([this] { chatterLoop(); });
    return true;
}

// Waits before each round, so the first push comes after chatterSeconds. The loop ends when the
// service stops or the world has no more chatter.
void DemoService::chatterLoop()
{
    for (std::size_t step = 0;; ++step) {
        {
            std::unique_lock lock(routes_->outputLock);
            // True only when stopping; a timeout gives false and the round goes on. The block ends
            // before the work because log() takes the same lock.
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
        // Now and then a colleague moves an event of the calendar.
        if (step % 3 == 2)
            if (const auto moved = world_.calendarChange(step / 3))
                for (const auto& push : *moved)
                    push_->publish(push.topic, push.payload);
        if (const auto changed = world_.workbenchChange(step))
            for (const auto& push : *changed)
                push_->publish(push.topic, push.payload);
        if (const auto shared = world_.feedChange(step))
            for (const auto& push : *shared)
                push_->publish(push.topic, push.payload);
    }
}

std::string DemoService::baseUrl() const
{
    return endpoints_.get(&DemoWorld::Endpoints::apiBase);
}

FakeRestReply DemoService::handle(const FakeRestRequest& request)
{
    // Routes are registered without the leading slash: "/search/type" is looked up as
    // "search/type".
    const std::string path = request.path.empty() ? std::string() : request.path.substr(1);
    DemoCall call { request, {}, {}, Json() };
    bool pathKnown = false;
    const DemoRouteTable::Route* route = routes_->table.find(request.method, path, call.segments, pathKnown);

    FakeRestReply reply;
    std::string who;
    if (!route) {
        // 405 when the path is served under another method, 404 when it is not known at all.
        reply = demoRefused("404", "演示服务还不提供 " + request.method + " " + path, pathKnown ? 405 : 404);
        bool first = false;
        {
            std::lock_guard lock(routes_->outputLock);
            // insert() tells whether the entry is new, so the console names each method and path
            // once, while the log gets every request.
            first = routes_->namedPaths.insert(request.method + " " + path).second;
        }
        if (first)
            tellConsole("no demo answer yet for " + request.method + " /" + path);
    } else {
        // Open routes need no token; for them userId stays empty.
        if (!routes_->table.isOpen(route->pattern)) {
            const auto user = world_.userForAuthorization(request.header("Authorization"));
            if (!user) {
                reply = demoRefused("401", "请重新登录", 401);
                // This return skips the log line at the end, so the refusal writes its own.
                log(timestamp() + " " + request.method + " /" + path + " 401 (no valid token)");
                return reply;
            }
            call.userId = *user;
            who = " user " + *user;
        }
        // A browser's form is its page's to read.
        if (!request.body.empty() && request.header("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0)
            call.body = platform::parseJson(request.body);
        // A body that does not parse comes back as a discarded value. An empty body or a form
        // leaves the body null and passes.
        if (call.body.is_discarded()) {
            reply = demoRefused("400", "请求内容不是 JSON", 400);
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
    const std::string action = demoTextAt(payload, "action");
    const Json content = payload.value("content", Json());
    if (action != "messages/add") {
        log(timestamp() + " MQTT " + kAppMessageTopic + ": dropped action \"" + action + "\"");
        return;
    }
    // "sourceId" names the sender when "userid" is missing or empty.
    std::string sender = demoTextAt(content, "userid");
    if (sender.empty())
        sender = demoTextAt(content, "sourceId");
    std::string error;
    const auto pushes = world_.postMessage(sender, content, error);
    if (!pushes) {
        log(timestamp() + " MQTT messages/add from " + sender + " refused: " + error);
        tellConsole("refused a chat message from \"" + sender + "\": " + error);
        return;
    }
    // The world decides the topics; the message is not simply sent on as it came.
    for (const auto& push : *pushes)
        push_->publish(push.topic, push.payload);
    log(timestamp() + " MQTT messages/add from " + sender + " to " + demoTextAt(content, "targetId") + ": "
        + std::to_string(pushes->size()) + " pushes");
}

void DemoService::log(const std::string& line)
{
    std::lock_guard lock(routes_->outputLock);
    // Flushed line by line, so the log can be followed while the service runs.
    if (routes_->logFile.is_open())
        routes_->logFile << line << '\n' << std::flush;
}

void DemoService::tellConsole(const std::string& line)
{
    std::lock_guard lock(routes_->outputLock);
    if (options_.console)
        *options_.console << "quorbel-demo-service: " << line << '\n' << std::flush;
}

