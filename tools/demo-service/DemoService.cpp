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
#include "DemoWebPages.h"
#include "platform/foundation/JsonParse.h"
#include "support/FakeRestService.h"

using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;

namespace {

// The topic the app publishes its chat messages to (the profile's setting).
constexpr const char* kAppMessageTopic = "messages/add";
constexpr const char* kLoginPath = "profile/login";

// The picture of every picture check: the demo prints the code on its
// console instead of drawing it.
constexpr const char* kDemoPicturePng =
    "iVBORw0KGgoAAAANSUhEUgAAAHgAAAAsCAIAAAAhGetkAAAAVklEQVR42u3QMQ0AAAgDsPl3SkAEFri4mlRBUz08iALRohEtWrQF0aIRLVq0BdGiES1aNKJFI1q0aESLRrRo0YgWjWjRohEtGtGiRSNaNKJFi0a0aO4WcFm7STGk2JMAAAAASUVORK5CYII=";

constexpr const char* kDemoSignUpPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>免费试用</title></head>
<body><h1>免费试用</h1>
<form id="signup" action="../organizations" method="post">
<p><input name="fullname" placeholder="姓名"></p>
<p><input name="mobile" placeholder="手机号"></p>
<p><input name="password" type="password" placeholder="密码（6-20位）"></p>
<p><button type="submit">注册</button></p>
</form>
<p>注册后进入 <a href="success.html">完成页</a></p>
</body></html>
)";

constexpr const char* kDemoSignUpDonePage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>注册成功</title></head>
<body><h1>注册成功</h1><p><a href="app://enterapp">进入应用</a></p></body></html>
)";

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
    // Patterns answered without a session (besides the login).
    std::set<std::string> publicPatterns;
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
    // The web pages come first: a browser's page wins over a route's text.
    for (auto& page : demoWebPages(world_, [this](const std::string& line) { tellConsole(line); })) {
        routes_->publicPatterns.insert(page.pattern);
        add(page.method, page.pattern, [answer = std::move(page.answer)](const DemoCall& c) { return answer(c.request); });
    }
    // Account.
    add("POST", kLoginPath, [this](const DemoCall& c) {
        const auto user = world_.signIn(textAt(c.body, "username"), textAt(c.body, "password"));
        if (!user)
            return refused("1", "用户名或密码错误");
        return ok(world_.profile(*user, endpoints()));
    });
    add("GET", "profile", [this](const DemoCall& c) { return ok(world_.profile(c.userId, endpoints())); });
    add("POST", "profile/runas", [this](const DemoCall& c) {
        // The user's own profile, or one of the same account's in another
        // organisation.
        const std::string profileId = textAt(c.body, "id");
        if (!world_.canRunAs(c.userId, profileId))
            return refused("1", "没有这个公司的账号");
        return ok(world_.profile(profileId, endpoints()));
    });
    add("GET", "profile/logout", [](const DemoCall&) { return ok(Json::object()); });
    // The shell.
    add("POST", "config", [this](const DemoCall& c) {
        Json reply = world_.deviceConfig(c.body, endpoints());
        world_.addNotifyConfig(reply, c.userId);
        return ok(reply);
    });
    add("GET", "notifications/unreadcount", [](const DemoCall&) {
        return ok({ { "unread", "0" }, { "draftBoxUnread", "0" }, { "postUnread", "0" } });
    });
    add("GET", "skin", [](const DemoCall&) { return ok(Json::object()); });
    add("POST", "statistics/actions", [](const DemoCall&) { return ok(Json::object()); });
    // Directory, chats and the notification centre.
    add("POST", "addressbook/sync",
        [this](const DemoCall& c) { return ok(world_.directory(textAt(c.body, "updatedAt"), c.userId)); });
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

    // Chat send pipeline and badges: a conversation read on the device (the
    // version sent along is not kept).
    add("PUT", "chats/*/unread", [this](const DemoCall& c) {
        if (!world_.markChatRead(c.userId, c.segments[0]))
            return refused("40012", "会话不存在");
        return ok(Json::object());
    });

    // Chat history around a message and its search: the message and those
    // after it (older ones come from the history route above), and the hits
    // of a conversation.
    add("GET", "chats/*/messages/query", [this](const DemoCall& c) {
        const std::string limit = c.request.queryValue("limit");
        return ok(world_.historyFrom(c.userId, c.segments[0], c.request.queryValue("messageId"),
            limit.empty() ? 20 : std::atoi(limit.c_str())));
    });
    add("GET", "searchmsg", [this](const DemoCall& c) {
        const std::string limit = c.request.queryValue("limit");
        return ok(world_.searchMessages(c.userId, c.request.queryValue("targetId"), c.request.queryValue("query"),
            std::atoi(c.request.queryValue("offset").c_str()), limit.empty() ? 20 : std::atoi(limit.c_str())));
    });

    // The customer module's grants (the contacts' granted lists).
    add("GET", "crm-authorize/customer/principalIds",
        [this](const DemoCall& c) { return ok(world_.customerGrants(c.userId)); });

    // Contact book: an administrator's member status changes and a group
    // owner's member removal; the rights are the world's.
    // A changed member reaches the other devices through the directory's
    // synchronisation, which the push starts.
    auto announce = [this](const std::string& memberId) {
        if (options_.brokerPort != 0)
            for (const auto& push : world_.directoryChangedPushes(memberId))
                push_->publish(push.topic, push.payload);
    };
    add("POST", "contacts/status", [this, announce](const DemoCall& c) {
        const Json changes = c.body.is_object() ? c.body.value("data", Json()) : Json();
        if (auto refusal = world_.changeMemberStatus(c.userId, changes))
            return refused("403", *refusal);
        if (changes.is_array() && !changes.empty())
            announce(textAt(changes.front(), "id"));
        return ok(Json::object());
    });
    add("DELETE", "group/batch", [this](const DemoCall& c) {
        const Json body = c.body.is_object() ? c.body : Json::object();
        if (auto refusal = world_.removeGroupMembers(c.userId, textAt(body, "groupId"), body.value("userIds", Json())))
            return refused("403", *refusal);
        return ok(Json::object());
    });

    // Group and one-to-one chat settings: what the world knows of a
    // conversation, its name (the owner's), the user's pin and
    // notification, members (the owner's), leaving, dismissing, creating.
    add("GET", "chats/*", [this](const DemoCall& c) {
        auto settings = world_.chatSettings(c.userId, c.segments[0]);
        return settings ? ok(*settings) : refused("404", "会话不存在");
    });
    add("PUT", "chats/*", [this](const DemoCall& c) {
        auto refusal = world_.changeChat(c.userId, c.segments[0], c.body);
        return refusal ? refused("403", *refusal) : ok(Json::object());
    });
    add("POST", "chats", [this](const DemoCall& c) {
        const Json body = c.body.is_object() ? c.body : Json::object();
        return ok({ { "groupId", world_.createGroup(c.userId, body.value("userIds", Json()), textAt(body, "fullname")) } });
    });
    add("POST", "group/*", [this](const DemoCall& c) {
        const Json body = c.body.is_object() ? c.body : Json::object();
        auto refusal = world_.addGroupMembers(c.userId, c.segments[0], body.value("userIds", Json()));
        return refusal ? refused("403", *refusal) : ok(Json::object());
    });
    add("DELETE", "group/*/*", [this](const DemoCall& c) {
        auto refusal = world_.removeGroupMembers(c.userId, c.segments[0], Json::array({ c.segments[1] }));
        return refusal ? refused("403", *refusal) : ok(Json::object());
    });
    add("POST", "chats/*/leave", [this](const DemoCall& c) {
        auto refusal = world_.leaveGroup(c.userId, c.segments[0]);
        return refusal ? refused("403", *refusal) : ok(Json::object());
    });
    add("DELETE", "chats/*", [this](const DemoCall& c) {
        auto refusal = world_.dismissGroup(c.userId, c.segments[0]);
        return refusal ? refused("403", *refusal) : ok(Json::object());
    });

    // Accounts: SMS codes (printed on the console), the picture check,
    // password reset, the first password and the organisation sign-up page.
    for (const char* open : { "verifycode/code/*", "verifycode/verify", "verifycode/imgcode/*",
             "verifycode/verifyimgcode", "h5/organizations/new.html", "h5/organizations",
             "h5/organizations/success.html" })
        routes_->publicPatterns.insert(open);
    add("GET", "verifycode/code/*", [this](const DemoCall& c) {
        const std::string mobile = c.segments[0];
        const auto request = world_.requestSmsCode(mobile);
        switch (request.outcome) {
        case DemoWorld::SmsCodeRequest::Outcome::NoAccount:
            return refused("10001", "该手机号未注册");
        case DemoWorld::SmsCodeRequest::Outcome::NeedsPicture:
            return refused("10080", "请先进行图片验证");
        case DemoWorld::SmsCodeRequest::Outcome::Sent:
            break;
        }
        tellConsole("SMS to " + mobile + ": 验证码 " + request.code);
        return ok(Json::object());
    });
    add("POST", "verifycode/verify", [this](const DemoCall& c) {
        const auto user = world_.checkSmsCode(textAt(c.body, "mobile"), textAt(c.body, "code"));
        if (!user)
            return refused("10081", "验证码错误或已过期");
        Json record = world_.profile(*user, endpoints());
        record["token"] = world_.tokenFor(*user);
        return ok(record);
    });
    add("GET", "verifycode/imgcode/*", [this](const DemoCall& c) {
        const std::string mobile = c.segments[0];
        tellConsole("picture code for " + mobile + ": " + world_.newPictureCode(mobile));
        return ok({ { "base", std::string("data:image/png;base64,") + kDemoPicturePng } });
    });
    add("POST", "verifycode/verifyimgcode", [this](const DemoCall& c) {
        if (!world_.checkPictureCode(c.request.queryValue("mobile"), c.request.queryValue("icode")))
            return refused("10084", "图片验证码错误");
        return ok(Json::object());
    });
    add("POST", "verifycode/password", [this](const DemoCall& c) {
        const std::string password = textAt(c.body, "newPassword");
        if (password.size() < 6 || password.size() > 20)
            return refused("10085", "密码长度须为6到20位");
        if (!world_.setPassword(c.userId, password))
            return refused("10086", "没有这个账号");
        tellConsole("the password of user " + c.userId + " was reset");
        return ok(Json::object());
    });
    add("POST", "profile/password", [this](const DemoCall& c) {
        if (!world_.checkPassword(c.userId, textAt(c.body, "oldPassword")))
            return refused("10087", "原密码不正确");
        const std::string password = textAt(c.body, "newPassword");
        if (password.size() < 6 || password.size() > 20 || !world_.setPassword(c.userId, password))
            return refused("10085", "密码长度须为6到20位");
        return ok(world_.profile(c.userId, endpoints()));
    });
    add("GET", "h5/organizations/new.html", [](const DemoCall&) {
        return FakeRestReply::text(kDemoSignUpPage, 200, "text/html; charset=utf-8");
    });
    add("GET", "h5/organizations/success.html", [](const DemoCall&) {
        return FakeRestReply::text(kDemoSignUpDonePage, 200, "text/html; charset=utf-8");
    });
    add("POST", "h5/organizations", [this](const DemoCall& c) {
        // The page's form posts the fields as JSON, as its script would.
        std::string error;
        const auto user = world_.signUp(textAt(c.body, "mobile"), textAt(c.body, "password"),
            textAt(c.body, "fullname"), error);
        if (!user)
            return refused("10088", error);
        tellConsole("signed up: " + textAt(c.body, "mobile") + " (user " + *user + ")");
        return ok({ { "id", *user }, { "next", "success.html" } });
    });

    // Organisations: the reminder of a waiting join request (sent before
    // anyone is signed in), the first profile's name and avatar, and the
    // pictures uploaded for it.
    for (const char* open : { "openaccount/noticeadmin", "files/*", "files/*/*" })
        routes_->publicPatterns.insert(open);
    add("GET", "openaccount/noticeadmin", [this](const DemoCall& c) {
        const std::string user = c.request.queryValue("user");
        const auto organization = world_.joinRequestOrganization(c.request.queryValue("tenantId"), user);
        if (!organization)
            return refused("1", "没有待审核的申请");
        tellConsole("join request: " + user + " reminds the administrators of " + *organization);
        return ok(Json::object());
    });
    add("PUT", "profile", [this](const DemoCall& c) {
        if (!world_.updateProfileFields(c.userId, c.body)
            || !world_.updateProfile(c.userId, c.body, endpoints().apiBase + "files/"))
            return refused("1", "资料不正确");
        return ok(world_.profile(c.userId, endpoints()));
    });
    add("POST", "files/uploader", [this](const DemoCall& c) {
        const testsupport::FakeRestPart* picture = nullptr;
        for (const auto& part : c.request.parts)
            if (!part.fileName.empty() || part.contentType.rfind("image/", 0) == 0)
                picture = &part;
        if (!picture || picture->content.empty())
            return refused("1", "没有收到文件");
        const std::size_t length = picture->content.size();
        const std::string id = world_.storeFile(picture->content);
        const std::string url = endpoints().apiBase + "files/" + id;
        return ok({ { "id", id }, { "url", url }, { "imageUrl", url }, { "length", std::to_string(length) } });
    });
    auto servedFile = [this](const DemoCall& c) {
        // Every size variant is the picture itself.
        const auto bytes = world_.fileBytes(c.segments[0]);
        if (!bytes)
            return refused("404", "文件不存在", 404);
        return FakeRestReply::text(*bytes, 200, "image/jpeg");
    };
    add("GET", "files/*", servedFile);
    add("GET", "files/*/*", servedFile);

    // The Me page: the message-notification settings, the help page (loaded
    // by the browser, without a session) and feedback.
    routes_->publicPatterns.insert("h5/faq/index.html");
    add("POST", "config/notify", [this](const DemoCall& c) {
        if (!c.body.is_object())
            return refused("1", "设置不正确");
        world_.setNotifyConfig(c.userId, c.body);
        return ok(Json::object());
    });
    add("GET", "h5/faq/index.html", [](const DemoCall&) {
        return FakeRestReply::text("<html><head><meta charset='utf-8'><title>帮助</title></head><body>"
                                   "<h3>常见问题</h3><p>如何修改头像？在“我”页面点击头像，进入个人信息后点击头像一栏。</p>"
                                   "<p>如何设置勿扰时段？设置 → 消息通知 → 勿扰模式。</p></body></html>",
            200, "text/html; charset=utf-8");
    });
    add("POST", "feedback", [this](const DemoCall& c) {
        // The editor sends no empty feedback; an empty body is taken and dropped.
        const std::string content = textAt(c.body, "content");
        if (!content.empty()) {
            world_.addFeedback(content);
            tellConsole("feedback from " + c.userId + ": " + content);
        }
        return ok(Json::object());
    });

    // Account and security: the current password checked again before a
    // change (the answer says only whether it is right), and the login
    // mobile change.
    add("POST", "user/passwordauth", [this](const DemoCall& c) {
        if (!world_.checkPassword(c.userId, textAt(c.body, "password")))
            return refused("10087", "密码不正确");
        return ok(Json { { "result", "1" } });
    });
    // The new login mobile, confirmed by an SMS code sent to it.
    add("POST", "user/verifycode", [this](const DemoCall& c) {
        const std::string mobile = textAt(c.body, "mobile");
        std::string error;
        const auto code = world_.requestMobileChangeCode(c.userId, mobile, error);
        if (!code)
            return refused("10089", error);
        tellConsole("SMS to " + mobile + ": 验证码 " + *code);
        return ok(Json::object());
    });
    add("POST", "user/updatemobile", [this](const DemoCall& c) {
        const std::string mobile = textAt(c.body, "mobile");
        if (!world_.changeLoginMobile(c.userId, mobile, textAt(c.body, "code")))
            return refused("10081", "验证码错误或已过期");
        tellConsole("the login of user " + c.userId + " is now " + mobile);
        return ok(Json::object());
    });

    // Member pages and administration, departments and invitations: only
    // administrators change anything; the others get the server's refusal.
    auto adminOnly = [this](std::function<FakeRestReply(const DemoCall&)> answer) {
        return [this, answer](const DemoCall& c) {
            return world_.isAdministrator(c.userId) ? answer(c) : refused("403", "您没有权限进行此操作");
        };
    };
    add("GET", "activities/*", [this](const DemoCall& c) {
        const auto number = [&](const char* key, int fallback) {
            const auto text = c.request.queryValue(key);
            return text.empty() ? fallback : std::atoi(text.c_str());
        };
        return ok(world_.memberActivities(c.segments[0], number("type", 0), number("offset", 0), number("limit", 20)));
    });
    add("PUT", "contacts/*", adminOnly([this, announce](const DemoCall& c) {
        if (!world_.changeMember(c.segments[0], c.body))
            return refused("404", "成员不存在");
        announce(c.segments[0]);
        return ok(Json::object());
    }));
    add("GET", "organizations/*", [this](const DemoCall& c) {
        auto detail = world_.departmentDetail(c.segments[0]);
        return detail ? ok(*detail) : refused("404", "部门不存在");
    });
    add("PUT", "organizations/*", adminOnly([this](const DemoCall& c) {
        return world_.changeDepartment(c.segments[0], c.body) ? ok(Json::object()) : refused("404", "部门不存在");
    }));
    add("DELETE", "organizations/*", adminOnly([this](const DemoCall& c) {
        return world_.deleteDepartment(c.segments[0]) ? ok(Json::object()) : refused("404", "部门不存在");
    }));
    add("POST", "organizations", adminOnly([this](const DemoCall& c) { return ok(world_.createDepartment(c.userId, c.body)); }));
    add("GET", "user/settings/invitation", [this](const DemoCall& c) { return ok(world_.invitationSettings(c.userId)); });
    add("GET", "user/pending", adminOnly([this](const DemoCall& c) {
        const auto status = c.request.queryValue("status");
        return ok(world_.joinRequests(status.empty() ? 0 : std::atoi(status.c_str())));
    }));
    for (const auto* path : { "user/approve", "user/reject" }) {
        const bool approve = std::string(path) == "user/approve";
        add("POST", path, adminOnly([this, approve](const DemoCall& c) {
            auto reviewed = world_.reviewJoinRequest(textAt(c.body, "id"), approve, c.userId);
            return reviewed ? ok(*reviewed) : refused("404", "申请不存在或已审核");
        }));
    }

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
        if (route->pattern != kLoginPath && !routes_->publicPatterns.count(route->pattern)) {
            const auto user = world_.userForAuthorization(request.header("Authorization"));
            if (!user) {
                reply = refused("401", "请重新登录", 401);
                log(timestamp() + " " + request.method + " /" + path + " 401 (no valid token)");
                return reply;
            }
            call.userId = *user;
            who = " user " + *user;
        }
        // A browser's form is its page's to read.
        if (!request.body.empty() && request.header("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0)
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
