/*
 * Keeps reports, share posts and reminders in the DemoWorld state and answers the HTTP routes that
 * read and change them. seedFeedReports needs reportStatistics to be filled beforehand: it derives
 * the subordinate list and the inbox reports from it, and the statistics route later finds those
 * reports again by rebuilding their ids. Handlers check the request first, then touch the state
 * inside withFeedState, which holds the lock for the length of its callback. Where full report
 * details are needed, they gather ids under the lock and ask workDetail for each one after it is
 * released.
 */
#include "DemoFeedReports.h"

#include <algorithm>
#include <atomic>

#include "DemoRoutes.h"
#include "DemoWorldState.h"

using namespace demoworld;
using State = DemoWorld::State;

namespace {

constexpr int kMaxReportPage = 100;
// Indexed by report kind, with 0 for a report that names none. An index has to be held within 0 to
// 3 first, as the POST handler does with a clamp.
constexpr const char* kReportNames[] = { "汇报", "日报", "周报", "月报" };

// Takes ids written as texts or as integers, so ["1001", 1002] gives "1001" and "1002". Entries of
// other types are dropped, and a value that is not an array gives an empty list, which lets
// callers pass a null default for a missing field.
std::vector<std::string> reportIdsOf(const Json& list)
{
    std::vector<std::string> ids;
    if (!list.is_array())
        return ids;
    for (const auto& v : list) {
        if (v.is_string())
            ids.push_back(v.get<std::string>());
        else if (v.is_number_integer())
            ids.push_back(v.dump());
    }
    return ids;
}

// Reads users and avatars straight from the state, so it has to be called inside withFeedState. An
// unknown user still gives a complete record, with an empty name, job title and avatar.
Json reportPerson(const State& s, const std::string& userId)
{
    const auto* u = s.user(userId);
    const auto avatar = s.avatars.find(userId);
    return Json { { "id", userId }, { "fullname", u ? u->fullname : std::string() }, { "type", "1" },
        { "jobTitle", u ? u->jobTitle : std::string() },
        { "avatar", avatar == s.avatars.end() ? std::string() : avatar->second } };
}

bool contains(const std::vector<std::string>& list, const std::string& id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Type "0" matches none of the single relations and falls through to the last line, where one
// relation is enough. A user who both sent a report and is copied on it still gets it once, since
// this is asked once per post.
bool reportListed(const DemoFeedState::Post& p, const std::string& userId, const std::string& type)
{
    if (p.objectType != "101")
        return false;
    const bool sent = p.from == userId;
    const bool received = contains(p.reportTo, userId);
    const bool copied = contains(p.copiedTo, userId);
    if (type == "1")
        return sent;
    if (type == "2")
        return received;
    if (type == "4")
        return copied;
    return sent || received || copied;
}

// The seed may write the flag as a boolean, a number or a text. true, 1, "1" and "true" count as
// delayed; a missing field or another text such as "yes" does not.
bool committedFlag(const Json& entry)
{
    const auto it = entry.find("delayed");
    if (it == entry.end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_number())
        return it->get<double>() != 0;
    return it->is_string() && (it->get<std::string>() == "1" || it->get<std::string>() == "true");
}

} // namespace

// The callback runs with the state locked and gets a reference that must not be kept after it
// returns. Handlers copy what they need into their own variables.
void DemoWorld::withFeedState(const std::function<void(State&)>& work)
{
    state_->withLock([&](State& s) { work(s); });
}

void seedFeedReports(State& state)
{
    const Json& stats = state.reportStatistics;
    state.reportManager = textOf(stats, "manager");
    // Submitters go in first and the others after them, which is the order the subordinates route
    // returns. This happens before the manager check, so the list is filled even when no reports
    // are made.
    state.reportSubordinates.clear();
    for (const auto& entry : stats.value("committed", Json::array()))
        state.reportSubordinates.push_back(textOf(entry, "userId"));
    for (const auto& id : reportIdsOf(stats.value("uncommitted", Json::array())))
        state.reportSubordinates.push_back(id);
    if (state.reportManager.empty())
        return;
    // Whoever submitted has a report of each kind in the manager's inbox:
    // the statistics of every period list the one of its kind.
    const auto now = nowMs();
    // Minutes before now for the first submitter's reports; each further submitter lies 35 minutes
    // further back (40, 75, 110).
    int minutes = 40;
    for (const auto& entry : stats.value("committed", Json::array())) {
        for (int kind = 1; kind <= 3; ++kind) {
            DemoFeedState::Post post;
            post.objectType = "101";
            post.from = textOf(entry, "userId");
            // The statistics route builds the same "rs<kind>-<userId>" id to find the report, so
            // both places must change together. A weekly report of user 1002 is "rs2-1002".
            post.id = "rs" + std::to_string(kind) + "-" + post.from;
            post.reportType = std::to_string(kind);
            post.title = kReportNames[kind];
            post.content = committedFlag(entry)
                ? "补交：跟进了两个客户的需求，整理了会议纪要，接下来继续推进报价。"
                : "完成：客户回访，接口联调完成八成。\n计划：整理测试用例，参加周会。";
            // Each kind lies one day further back than the one before. For the first submitter
            // that gives 40 minutes, one day and 40 minutes, and two days and 40 minutes ago.
            post.createdMs = now - std::int64_t(minutes) * 60000 - std::int64_t(kind - 1) * 1440 * 60000;
            post.reportTo = { state.reportManager };
            state.posts.push_back(std::move(post));
        }
        minutes += 35;
    }
}

// Past the share sheet's 20 s time-out.
constexpr double kLatePostReplySeconds = 25;

void addFeedReportRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    // The reports of the user by relation: 0 all, 1 sent, 2 received, 4 copied.
    routes.add("GET", "reports", [service](const DemoCall& c) {
        const std::string type = c.request.queryValue("type").empty() ? "0" : c.request.queryValue("type");
        if (type != "0" && type != "1" && type != "2" && type != "4")
            return demoRefused("1", "未知的汇报类型");
        // A negative offset becomes 0 before the cast, which would otherwise turn it into a huge
        // unsigned number and give an empty page.
        const auto offset = std::size_t(std::max(0, c.queryNumber("offset", 0)));
        const auto limit = std::size_t(std::clamp(c.queryNumber("limit", 25), 1, kMaxReportPage));
        // Only times and ids leave the lock; the details are fetched after it, and only for the
        // entries of the requested page.
        std::vector<std::pair<std::int64_t, std::string>> listed;
        service.world.withFeedState([&](State& s) {
            for (const auto& p : s.posts)
                if (reportListed(p, c.userId, type))
                    listed.push_back({ p.createdMs, p.id });
        });
        // Needed because the seeded reports are stored person by person, not by time. Equal times
        // keep their stored order.
        std::stable_sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        Json items = Json::array();
        const std::string fileBase = service.endpoints().apiBase + "files/";
        // An entry without a detail is skipped and does not count towards the limit, so the loop
        // goes on to fill the page from later entries. An offset past the end gives an empty list.
        for (std::size_t i = offset; i < listed.size() && items.size() < limit; ++i) {
            std::string error;
            if (auto detail = service.world.workDetail(c.userId, "101", listed[i].second, fileBase, error))
                items.push_back(*detail);
        }
        return demoOk(Json { { "items", items } });
    });
    routes.add("POST", "reports", [service](const DemoCall& c) {
        const Json& body = c.body;
        if (!body.is_object())
            return demoRefused("1", "请求内容不是对象");
        DemoFeedState::Post post;
        post.objectType = "101";
        post.from = c.userId;
        post.reportType = textOf(body, "type").empty() ? "0" : textOf(body, "type");
        // Serves only to pick a default title: type "2" without a title gives "周报", a missing type
        // gives "汇报". The clamp keeps the index inside kReportNames whatever number was sent,
        // while reportType keeps the text as it came.
        const int kind = std::clamp(int(numberOf(post.reportType)), 0, 3);
        post.title = textOf(body, "title").empty() ? kReportNames[kind] : textOf(body, "title");
        post.content = textOf(body, "content");
        post.reportTo = reportIdsOf(body.value("reportToIds", Json()));
        post.copiedTo = reportIdsOf(body.value("userScope", Json()));
        // Refused before the lock is taken, so a report without recipients uses up no id.
        if (post.reportTo.empty())
            return demoRefused("1", "没有选择汇报对象");
        std::string id;
        service.world.withFeedState([&](State& s) {
            // The counter is shared with the share posts and raised under the lock, so two senders
            // cannot get the same id. The id is copied out before the post is moved into the list,
            // because the moved-from post can no longer be read for the answer. Inserting at the
            // front keeps the newest first.
            post.id = "w" + std::to_string(++s.lastWorkId);
            post.createdMs = nowMs();
            id = post.id;
            s.posts.insert(s.posts.begin(), std::move(post));
        });
        return demoOk(Json { { "id", id } });
    });
    // How the next post is answered, for trying what the share extension
    // does when it cannot tell whether its post got in: taken, then answered
    // only after the sheet's 20 s ("late") or with the connection cut
    // ("cut"). Set by "demo/posts reply=late|cut|normal" (the console's
    // request command); it holds for one post.
    auto nextPostReply = std::make_shared<std::atomic<int>>(0);
    routes.add("POST", "demo/posts", [nextPostReply](const DemoCall& c) {
        const std::string reply = demoTextAt(c.body, "reply");
        // The position in this list is the number the "posts" route switches on. "normal" stores 0
        // and so takes back a mode that was set but not yet used.
        static constexpr const char* kinds[] = { "normal", "late", "cut" };
        for (int kind = 0; kind < 3; ++kind)
            if (reply == kinds[kind]) {
                nextPostReply->store(kind);
                return demoOk(Json { { "reply", reply } });
            }
        return demoRefused("1", "reply 是 normal、late 或 cut");
    });
    routes.add("POST", "posts", [service, nextPostReply](const DemoCall& c) {
        const Json& body = c.body;
        if (!body.is_object())
            return demoRefused("1", "请求内容不是对象");
        DemoFeedState::Post post;
        post.objectType = "105";
        post.from = c.userId;
        post.content = textOf(body, "content");
        post.pictureIds = reportIdsOf(body.value("attachments", Json()));
        post.userScope = reportIdsOf(body.value("userScope", Json()));
        post.groupScope = reportIdsOf(body.value("groupScope", Json()));
        post.atUsers = reportIdsOf(body.value("atUser", Json()));
        // A post needs at least one user or one group that may see it. This refusal comes before
        // the reply mode is read, so a refused post does not use up a "late" or "cut".
        if (post.userScope.empty() && post.groupScope.empty())
            return demoRefused("1", "缺少可见范围");
        // Files without an id are left out, since nothing could be fetched for them later.
        for (const auto& file : body.value("newAttachments", Json::array()))
            if (!textOf(file, "id").empty())
                post.files.push_back(file);
        std::string id;
        service.world.withFeedState([&](State& s) {
            post.id = "w" + std::to_string(++s.lastWorkId);
            post.createdMs = nowMs();
            id = post.id;
            s.posts.insert(s.posts.begin(), std::move(post));
        });
        auto answer = demoOk(Json { { "id", id } });
        // Reading and resetting in one atomic step gives the mode to a single post even when two
        // arrive together. The post is stored by now, so a client that sees a time-out or a cut
        // connection will still find it in the feed.
        switch (nextPostReply->exchange(0)) {
        case 1:
            answer.delaySeconds = kLatePostReplySeconds;
            break;
        case 2:
            answer.dropConnection = true;
            break;
        default:
            break;
        }
        return answer;
    });
    // Before "draftBox/get/<id>": the list is not a draft's id.
    routes.add("GET", "draftBox/get/list", [service](const DemoCall& c) {
        Json list = Json::array();
        service.world.withFeedState([&](State& s) {
            for (const auto& record : s.drafts)
                if (textOf(record, "createdById") == c.userId)
                    list.push_back(record);
        });
        // updatedAt is compared as a number, newest first; as text, "9" would rank above "10".
        std::stable_sort(list.begin(), list.end(), [](const Json& a, const Json& b) {
            return numberOf(textOf(a, "updatedAt")) > numberOf(textOf(b, "updatedAt"));
        });
        return demoOk(list);
    });
    // Only acknowledges the call; no state changes.
    routes.add("PUT", "draftBox/clear/unread", [](const DemoCall&) { return demoOk(Json::object()); });
    // The day's statistics over the subordinates, the same for every date.
    routes.add("GET", "reports/statistics", [service](const DemoCall& c) {
        Json data;
        const std::string fileBase = service.endpoints().apiBase + "files/";
        // Seeded reports exist for kinds 1 to 3 only, so other values are drawn to the nearest of
        // them.
        const int kind = std::clamp(c.queryNumber("type", 1), 1, 3);
        std::vector<std::string> submittedReports;
        service.world.withFeedState([&](State& s) {
            Json committed = Json::array();
            Json uncommitted = Json::array();
            std::set<std::string> done;
            for (const auto& entry : s.reportStatistics.value("committed", Json::array())) {
                const auto id = textOf(entry, "userId");
                // Someone who submitted but is no longer a subordinate drops out of the
                // statistics. With 1002 and 1003 submitted and the list changed to 1003 and 1005,
                // 1003 counts as committed and 1005 as uncommitted.
                if (!contains(s.reportSubordinates, id))
                    continue;
                done.insert(id);
                committed.push_back({ { "userIdInfo", reportPerson(s, id) }, { "delayed", committedFlag(entry) } });
                submittedReports.push_back("rs" + std::to_string(kind) + "-" + id);
            }
            for (const auto& id : s.reportSubordinates)
                if (!done.count(id))
                    uncommitted.push_back(reportPerson(s, id));
            data = Json { { "committedUsers", committed }, { "uncommittedUsersInfo", uncommitted },
                { "committed", committed.size() }, { "uncommitted", uncommitted.size() } };
        });
        Json items = Json::array();
        // Runs after the lock is released and in the order of the committed list. An id that has
        // no detail is left out of reportList but stays in the committed count.
        for (const auto& id : submittedReports) {
            std::string error;
            if (auto detail = service.world.workDetail(c.userId, "101", id, fileBase, error))
                items.push_back(*detail);
        }
        data["reportList"] = Json { { "items", items } };
        return demoOk(data);
    });
    routes.add("POST", "assistant/remind/batch", [service](const DemoCall& c) {
        const auto targets = reportIdsOf(c.body.value("targetIds", Json()));
        if (targets.empty())
            return demoRefused("1", "没有提醒对象");
        // The request is kept whole, so all its fields remain available beside the targets.
        service.world.withFeedState([&](State& s) { s.remindersSent.push_back(c.body); });
        return demoOk(Json::object());
    });
    // "demo/feed posts=N comments=N" (the console's request command): N
    // new-post notices for the user, and the count of his unread comments,
    // through the broker as the server pushes them.
    routes.add("POST", "demo/feed", [service](const DemoCall& c) {
        // A field in the body wins over the query parameter of the same name, so the command works
        // with either.
        auto number = [&](const char* key) {
            if (c.body.is_object() && c.body.contains(key))
                return int(numberOf(textOf(c.body, key)));
            return int(numberOf(c.request.queryValue(key)));
        };
        const int posts = std::clamp(number("posts"), 0, 20);
        const std::string comments = c.body.is_object() && c.body.contains("comments") ? textOf(c.body, "comments")
                                                                                       : c.request.queryValue("comments");
        std::vector<DemoWorld::Push> pushes;
        const std::string topic = kUserTopicPrefix + c.userId;
        for (int i = 0; i < posts; ++i)
            pushes.push_back({ topic, Json { { "action", "feed/unread" }, { "content", { { "unread", "1" } } } }.dump() });
        // Only a text made of digits is sent, "0" included; an empty or other value sends no
        // comment notice, and the post notices still go out.
        if (!comments.empty() && comments.find_first_not_of("0123456789") == std::string::npos)
            pushes.push_back({ topic, Json { { "action", "comments/unread" }, { "content", comments } }.dump() });
        // The publisher may be unset. The answer gives the number of notices built in either case.
        if (service.publish)
            service.publish(pushes);
        return demoOk(Json { { "pushes", pushes.size() } });
    });
    routes.add("GET", "reports/subordinates/get", [service](const DemoCall&) {
        Json data;
        service.world.withFeedState([&](State& s) {
            Json users = Json::array();
            for (const auto& id : s.reportSubordinates)
                users.push_back(reportPerson(s, id));
            data = Json { { "subordinatesInfo", users }, { "subordinateGroupsInfo", Json::array() } };
        });
        return demoOk(data);
    });
    routes.add("POST", "reports/subordinates/addOrUpdate", [service](const DemoCall& c) {
        const auto ids = reportIdsOf(c.body.value("subordinates", Json()));
        bool known = true;
        // All or nothing: a single unknown id leaves the old list in place. Otherwise the new list
        // replaces the old one whole, so an empty request clears it.
        service.world.withFeedState([&](State& s) {
            for (const auto& id : ids)
                known = known && s.user(id);
            if (known)
                s.reportSubordinates = ids;
        });
        return known ? demoOk(Json::object()) : demoRefused("1", "下属不存在");
    });
}
