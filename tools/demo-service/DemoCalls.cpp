// Calls: the call notices the app publishes on "messages/vchat" become pushes
// to the other members, as the server turns them, and the colleagues of the
// world who answer calls join the call through the relay (DemoRtcRelay.h);
// those colleagues call the user back when the user writes "给我打电话" in
// their one-to-one chat; and a steering route that has a colleague call the
// signed-in user, so that the ringing screen and a call can be tried by hand
// with one app.
#include <algorithm>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "DemoCalls.h"
#include "DemoRoutes.h"
#include "DemoRtcRelay.h"
#include "DemoWorldState.h"

using namespace demoworld;

namespace {

constexpr const char* kCallTopic = "messages/vchat";
// Where the app publishes chat messages (DemoService reads them first).
constexpr const char* kChatTopic = "messages/add";
constexpr const char* kCallMeText = "给我打电话";
// A called colleague picks up after this long and hangs up after a minute
// (or when nobody else is left).
constexpr double kAnswerAfterSeconds = 3;
constexpr double kStaySeconds = 60;

// {"action": "vchat/created" or "vchat/invited", "content": {"sessionInfo",
// "targetIds"}} from the app: one push per member but the sender, with the
// session dictionary and the sender as its creator.
std::vector<DemoWorld::Push> pushesOfNotice(const Json& payload)
{
    std::vector<DemoWorld::Push> pushes;
    if (!payload.is_object())
        return pushes;
    const std::string action = textOf(payload, "action");
    if (action != "vchat/created" && action != "vchat/invited")
        return pushes;
    const Json content = payload.value("content", Json());
    if (!content.is_object())
        return pushes;
    Json session = content.value("sessionInfo", Json());
    const Json targets = content.value("targetIds", Json());
    if (!session.is_object() || !targets.is_array())
        return pushes;
    const std::string sender = textOf(session, "invitedById");
    if (numberOf(sender) == 0 || numberOf(textOf(session, "sessionId")) == 0)
        return pushes;
    session["createdById"] = sender;
    const std::string body = Json { { "action", action }, { "content", session } }.dump();
    for (const auto& target : targets) {
        if (!target.is_string())
            continue;
        const std::string id = target.get<std::string>();
        if (id != sender && numberOf(id) != 0)
            pushes.push_back({ kUserTopicPrefix + id, body });
    }
    return pushes;
}

std::string newSessionId()
{
    static std::mt19937 generator(std::random_device {}());
    return std::to_string(std::uniform_int_distribution<std::uint32_t>(1, 0xffffffffu)(generator));
}

} // namespace

void readCallsSeed(demoworld::Seed& seed, DemoWorld::State& state)
{
    if (!seed.json.contains("callAnswerers"))
        return;
    state.callAnswerers = idList(seed.json, "callAnswerers", "callAnswerers");
    state.knownUsers(state.callAnswerers, "callAnswerers");
}

void DemoWorld::withCallsState(const std::function<void(State&)>& work)
{
    state_->withLock([&](State& s) { work(s); });
}

namespace {

// The colleagues among the called who answer, through the relay.
void answerCalled(DemoWorld& world, const Json& payload)
{
    auto relay = DemoRtcRelay::current();
    const Json content = payload.is_object() ? payload.value("content", Json()) : Json();
    if (!relay || !content.is_object() || textOf(payload, "action") != "vchat/created")
        return;
    const Json session = content.value("sessionInfo", Json());
    const Json targets = content.value("targetIds", Json());
    const std::string channel = textOf(session, "sessionId");
    const std::string sender = textOf(session, "invitedById");
    if (numberOf(channel) == 0 || numberOf(channel) > 0xffffffffLL || !targets.is_array())
        return;
    std::vector<std::string> answerers;
    world.withCallsState([&](DemoWorld::State& s) { answerers = s.callAnswerers; });
    for (const auto& target : targets) {
        const std::string id = target.is_string() ? target.get<std::string>() : std::string();
        const auto uid = numberOf(id);
        if (id != sender && uid > 0 && uid <= 0xffffffffLL && std::count(answerers.begin(), answerers.end(), id))
            relay->answerCall(channel, static_cast<std::uint32_t>(uid), kAnswerAfterSeconds, kStaySeconds);
    }
}

// The colleague `from` calls `userId` in their one-to-one chat: the caller
// waits in the call for the user to pick up, and the user's app rings.
void callUser(const DemoServiceHooks& service, const std::string& from, const std::string& userId)
{
    const std::string sessionId = newSessionId();
    if (auto relay = DemoRtcRelay::current(); relay && numberOf(from) <= 0xffffffffLL)
        relay->hostCall(sessionId, static_cast<std::uint32_t>(numberOf(from)), kStaySeconds);
    const Json session = { { "sessionId", sessionId }, { "createdById", from }, { "invitedById", from }, { "sessionType", "1" },
        { "chatId", from }, { "chatType", "2" }, { "userIds", { from, userId } } };
    if (service.publish)
        service.publish({ { kUserTopicPrefix + userId, Json { { "action", "vchat/created" }, { "content", session } }.dump() } });
}

// The text of a chat message as the app publishes it: {"text": ...} in its
// "content" (a plain string is read as the text itself).
std::string messageText(const Json& content)
{
    const Json body = content.value("content", Json());
    if (!body.is_string())
        return {};
    const std::string raw = body.get<std::string>();
    const Json parsed = Json::parse(raw, nullptr, false);
    if (parsed.is_discarded())
        return raw;
    return parsed.is_object() ? textOf(parsed, "text") : std::string();
}

// "给我打电话" written to a colleague who answers calls, in their one-to-one
// chat, by a user of the world: that colleague calls the writer back.
void callBackOnRequest(const DemoServiceHooks& service, const Json& payload)
{
    if (!payload.is_object() || textOf(payload, "action") != kChatTopic)
        return;
    const Json content = payload.value("content", Json());
    if (!content.is_object() || textOf(content, "targetType") != "2" || messageText(content) != kCallMeText)
        return;
    std::string writer = textOf(content, "userid");
    if (writer.empty())
        writer = textOf(content, "sourceId");
    const std::string colleague = textOf(content, "targetId");
    if (numberOf(writer) == 0 || numberOf(colleague) == 0 || writer == colleague)
        return;
    bool answers = false;
    service.world.withCallsState([&](DemoWorld::State& s) {
        answers = s.user(writer) && std::count(s.callAnswerers.begin(), s.callAnswerers.end(), colleague) > 0;
    });
    if (answers)
        callUser(service, colleague, writer);
}

} // namespace

void addCallsRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    routes.listen(kCallTopic, [service](const Json& payload) {
        const auto pushes = pushesOfNotice(payload);
        if (service.publish && !pushes.empty())
            service.publish(pushes);
        answerCalled(service.world, payload);
    });
    routes.listen(kChatTopic, [service](const Json& payload) { callBackOnRequest(service, payload); });
    // "demo/calls from=ID" (the console's request command): that colleague
    // calls the signed-in user in their one-to-one chat.
    routes.add("POST", "demo/calls", [service](const DemoCall& c) {
        std::string from = c.body.is_object() && c.body.contains("from") ? textOf(c.body, "from") : c.request.queryValue("from");
        if (from.empty())
            from = "1002";
        if (numberOf(from) == 0 || from == c.userId)
            return demoRefused("1", "from names no colleague");
        callUser(service, from, c.userId);
        return demoOk(Json::object());
    });
}
