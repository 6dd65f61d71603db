/*
 * Holds the notification subjects, likes, announcements, open tasks and app layouts of the demo
 * world and answers the workbench's REST routes from them. fromSeed checks and reshapes the seed,
 * readWorkbenchSeed puts the result into the world's state, and the route handlers fetch it from
 * there on each call. Subjects share one rising version counter: a change stamps the subject with
 * a new version, and a later sync that sends an older version gets it. colleagueChange goes
 * through the same counter but also yields a push, which names no subject, so the details travel
 * by sync.
 */
#include "DemoWorkbench.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "DemoRoutes.h"
#include "DemoWorldState.h"
#include "support/FakeRestService.h"

namespace {

// Shortest gap between two colleague changes over the whole workbench, not per user, because one
// lastPushMs_ serves all subjects.
constexpr std::int64_t kPushIntervalMs = 60'000;
// Unread messages in every demo user's mail inbox.
constexpr int kDemoMailInboxUnread = 3;

// Stops at the end of the list: with 8 entries, offset 6 and limit 5 give the entries 6 and 7, and
// an offset of 8 or more gives an empty array.
Json page(const Json& list, std::int64_t offset, std::int64_t limit)
{
    Json items = Json::array();
    for (std::int64_t i = std::max<std::int64_t>(0, offset); i < std::int64_t(list.size()) && i < offset + limit; ++i)
        items.push_back(list[std::size_t(i)]);
    return items;
}

// A parsed value of zero or less counts only when the text is exactly "0". So "limit=0" stays 0
// and gives an empty page, while a missing parameter or a negative one takes the fallback.
std::int64_t queryNumber(const DemoCall& c, const char* key, std::int64_t fallback)
{
    const std::string text = c.request.queryValue(key);
    const auto value = demoworld::numberOf(text);
    return value > 0 || text == "0" ? value : fallback;
}

} // namespace

// Faults of shape come back as nullptr with a text in error. A value of the wrong type, such as a
// text for "minutesAgo", makes nlohmann's value() throw instead, and DemoWorld::fromText turns
// that into its own error.
std::unique_ptr<DemoWorkbench> DemoWorkbench::fromSeed(const Json& seed, std::int64_t startMs, std::string& error)
{
    auto workbench = std::make_unique<DemoWorkbench>();
    if (!seed.is_object()) {
        error = "\"workbench\" is no object";
        return nullptr;
    }
    // Must come before the subjects are read: their versions count up from here, so the first one
    // is at least startMs + 1 and no two are the same.
    workbench->lastVersion_ = startMs;
    const Json subjects = seed.value("subjects", Json::array());
    if (!subjects.is_array()) {
        error = "\"subjects\" is no list";
        return nullptr;
    }
    for (const auto& entry : subjects) {
        const std::string userId = demoworld::textOf(entry, "user");
        const std::string id = demoworld::textOf(entry, "id");
        if (userId.empty() || id.empty()) {
            error = "a subject without \"user\" or \"id\"";
            return nullptr;
        }
        Json json = entry;
        // The owner is kept in Subject::userId. What stays in the JSON is sent to the app as it
        // is, so seed-only keys are taken out.
        json.erase("user");
        // Times are minutes before the start of the service.
        const std::int64_t minutesAgo = entry.value("minutesAgo", 0);
        json.erase("minutesAgo");
        // With "minutesAgo" 5 the message lies 300,000 ms before startMs. The index operator
        // creates "lastSubjectMessage" when the seed leaves it out.
        json["lastSubjectMessage"]["createdAt"] = startMs - minutesAgo * 60'000;
        // The status values used here: 1 as seeded, 2 after a colleague's change, 3 deleted, 4
        // read.
        json["status"] = 1;
        json["version"] = std::to_string(workbench->nextVersion());
        workbench->subjects_.push_back({ userId, json });
    }
    workbench->likes_ = seed.value("likes", Json::array());
    workbench->apps_ = seed.value("apps", Json::object());
    if (!workbench->apps_.is_object()) {
        error = "\"apps\" is no object";
        return nullptr;
    }
    // Likes get their times from their place in the list, the first one hour before the start, the
    // second two hours, so the seed's order is newest first. A "createdAt" in the seed is
    // overwritten.
    for (std::size_t i = 0; i < workbench->likes_.size(); ++i)
        workbench->likes_[i]["createdAt"] = std::to_string(startMs - std::int64_t(i + 1) * 3'600'000);
    workbench->announcements_ = seed.value("announcements", Json::array());
    workbench->tasks_ = seed.value("openTasks", Json::object());
    workbench->draftBoxUnread_ = seed.value("draftBoxUnread", 0);
    return workbench;
}

// The caller must hold lock_ once the object is shared; taking it here would deadlock, as
// std::mutex is not recursive. The result follows the clock but rises even within one millisecond
// or when the clock is set back: after 1000, a clock of 1000 gives 1001 and a clock of 5000 gives
// 5000.
std::int64_t DemoWorkbench::nextVersion()
{
    lastVersion_ = std::max(lastVersion_ + 1, demoworld::nowMs());
    return lastVersion_;
}

// The scan and the returned version belong to the same hold of the lock, so no change can fall
// between them and be missed by the next sync. Deleted subjects are sent too, with status 3, which
// is how the app learns of a deletion.
Json DemoWorkbench::sync(const std::string& userId, const std::string& version)
{
    std::lock_guard guard(lock_);
    const std::int64_t after = demoworld::numberOf(version);
    Json changes = Json::array();
    for (const auto& subject : subjects_)
        if (subject.userId == userId && demoworld::numberOf(subject.json.value("version", "0")) > after)
            changes.push_back(subject.json);
    // lastVersion_ may come from another user's subject; that is harmless, since later changes are
    // numbered above it. The maximum keeps the answer from falling below the version the caller
    // sent.
    return { { "changes", changes }, { "version", std::to_string(std::max(after, lastVersion_)) } };
}

// The owner is compared as well as the id, so a user cannot change another user's subject and gets
// false for it.
bool DemoWorkbench::change(const std::string& userId, const std::string& subjectId, const Json& body)
{
    std::lock_guard guard(lock_);
    for (auto& subject : subjects_) {
        if (subject.userId != userId || demoworld::textOf(subject.json, "id") != subjectId)
            continue;
        const std::string status = demoworld::textOf(body, "status");
        // Any status other than "3", a missing one included, means read. A deleted subject stays
        // in subjects_, as sync still has to report it.
        subject.json["status"] = status == "3" ? 3 : 4;
        if (status != "3")
            subject.json["unread"] = 0;
        // Without a new version the user's other devices would not get this change from sync.
        subject.json["version"] = std::to_string(nextVersion());
        return true;
    }
    return false;
}

void DemoWorkbench::markAllRead(const std::string& userId)
{
    std::lock_guard guard(lock_);
    for (auto& subject : subjects_) {
        // Subjects with nothing unread keep their version, so the next sync does not send them
        // again.
        if (subject.userId != userId || subject.json.value("unread", 0) == 0)
            continue;
        subject.json["unread"] = 0;
        subject.json["status"] = 4;
        subject.json["version"] = std::to_string(nextVersion());
    }
}

// The seed has one list of likes for the whole world, so the user id is not used and all users get
// the same page.
Json DemoWorkbench::likes(const std::string&, std::int64_t offset, std::int64_t limit) const
{
    return page(likes_, offset, limit);
}

// A user without an entry in the seed gets an empty list, not an error.
Json DemoWorkbench::openTasks(const std::string& userId, std::int64_t offset, std::int64_t limit) const
{
    return page(tasks_.value(userId, Json::array()), offset, limit);
}

std::optional<DemoWorld::Push> DemoWorkbench::colleagueChange(std::size_t step)
{
    std::lock_guard guard(lock_);
    const std::int64_t now = demoworld::nowMs();
    // Pointers into subjects_ stay good here because the lock is held and nothing is added to the
    // vector after fromSeed.
    std::vector<Subject*> live;
    for (auto& subject : subjects_)
        if (subject.json.value("status", 1) != 3 && subject.json.value("objectType", "") != "302")
            live.push_back(&subject);
    // The empty check also guards the modulo below against a division by zero. A call that comes
    // too early leaves lastPushMs_ alone, so frequent calls do not put off the next change. The
    // first call passes, as lastPushMs_ starts at 0.
    if (live.empty() || now - lastPushMs_ < kPushIntervalMs)
        return std::nullopt;
    lastPushMs_ = now;
    // With three live subjects, step 7 picks index 1. The count can shrink as subjects are
    // deleted, so a step does not stand for a fixed subject.
    auto& subject = *live[step % live.size()];
    subject.json["unread"] = subject.json.value("unread", 0) + 1;
    subject.json["status"] = 2;
    subject.json["lastSubjectMessage"]["createdAt"] = now;
    subject.json["version"] = std::to_string(nextVersion());
    // The content is empty on purpose of the protocol here: the push says that something changed,
    // and the subject itself comes with the next sync.
    return DemoWorld::Push { demoworld::kUserTopicPrefix + subject.userId,
        Json { { "action", "subject/chats/update" }, { "content", Json::object() } }.dump() };
}

// The app sends lists of bare codes but reads lists of codes with titles under other keys, so a
// kept layout is translated on each read, with the titles taken from the seed.
Json DemoWorkbench::appLayout(const std::string& userId) const
{
    std::lock_guard hold(lock_);
    const auto own = userLayouts_.find(userId);
    if (own == userLayouts_.end())
        return apps_;
    // The user's lists with the seeded titles.
    std::map<long long, std::string> titles;
    // All three seeded lists are searched, because the user may have moved an app from one list to
    // another.
    for (const char* list : { "mainConsoleComponentList", "moreConsoleComponentList", "hiddenConsoleComponentList" })
        for (const auto& app : apps_.value(list, Json::array()))
            if (app.is_object() && app.contains("code") && app["code"].is_number_integer())
                titles[app["code"].get<long long>()] = app.value("title", "");
    Json data = Json::object();
    const std::pair<const char*, const char*> lists[] = { { "mainComponentIdList", "mainConsoleComponentList" },
        { "moreComponentIdList", "moreConsoleComponentList" }, { "hiddenComponentIdList", "hiddenConsoleComponentList" } };
    // A sent "mainComponentIdList" of [12] is answered as "mainConsoleComponentList" with code 12
    // and its seeded title. A code the seed does not know gets an empty title, and a list the user
    // did not send is answered empty.
    for (const auto& [sent, answered] : lists) {
        Json apps = Json::array();
        for (const auto& code : own->second.value(sent, Json::array()))
            if (code.is_number_integer())
                apps.push_back({ { "code", code }, { "title", titles.count(code.get<long long>()) ? titles[code.get<long long>()] : "" } });
        data[answered] = apps;
    }
    return data;
}

// The new layout replaces the earlier one as a whole and is not merged with it. Anything but an
// object is ignored, which lets appLayout call value() on what is kept.
void DemoWorkbench::updateAppLayout(const std::string& userId, const Json& layout)
{
    if (!layout.is_object())
        return;
    std::lock_guard hold(lock_);
    userLayouts_[userId] = layout;
}

// The section is optional; without it state.workbench stays null and the routes refuse with "404".
void readWorkbenchSeed(demoworld::Seed& seed, DemoWorld::State& state)
{
    if (!seed.json.contains("workbench"))
        return;
    std::string error;
    auto workbench = DemoWorkbench::fromSeed(seed.json["workbench"], seed.startMs, error);
    if (!workbench)
        demoworld::fail("workbench", error);
    std::vector<std::string> users;
    for (const auto& entry : seed.json["workbench"].value("subjects", Json::array()))
        users.push_back(demoworld::textOf(entry, "user"));
    state.knownUsers(users, "workbench");
    state.workbench = std::move(workbench);
}

// The world's lock is held just while the pointer is copied. The caller then works under the
// workbench's own lock, and its copy keeps the object alive.
std::shared_ptr<DemoWorkbench> DemoWorld::workbench() const
{
    return state_->withLock([](const State& s) { return s.workbench; });
}

// Absent both for a world without a workbench and when colleagueChange had nothing to change or
// was called too soon.
std::optional<std::vector<DemoWorld::Push>> DemoWorld::workbenchChange(std::size_t step)
{
    const auto workbench = this->workbench();
    if (!workbench)
        return std::nullopt;
    const auto push = workbench->colleagueChange(step);
    if (!push)
        return std::nullopt;
    return std::vector<Push> { *push };
}

void addWorkbenchRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    // Wraps an answer so that it runs only with a workbench present. The hooks are captured by
    // copy because the handlers run after this function has returned. The inner lambda's return
    // type is deduced, so an answer must return the same type as demoRefused.
    auto with = [service](auto answer) {
        return [service, answer](const DemoCall& c) {
            const auto workbench = service.world.workbench();
            if (!workbench)
                return demoRefused("404", "没有工作台数据");
            return answer(*workbench, c);
        };
    };
    routes.add("GET", "subject/chats/sync", with([](DemoWorkbench& w, const DemoCall& c) {
        return demoOk(w.sync(c.userId, c.request.queryValue("version")));
    }));
    routes.add("PUT", "subject/chats/markallread", with([](DemoWorkbench& w, const DemoCall& c) {
        w.markAllRead(c.userId);
        return demoOk(Json::object());
    }));
    // Ids that are no texts or name no subject of the user are passed over, and the reply is still
    // ok. Status "3" in the body deletes all the named subjects.
    routes.add("PUT", "subject/chats/batch", with([](DemoWorkbench& w, const DemoCall& c) {
        // {"idList": [...], "status": "4"}: the same change to each subject.
        for (const auto& id : c.body.is_object() ? c.body.value("idList", Json::array()) : Json::array())
            if (id.is_string())
                w.change(c.userId, id.get<std::string>(), c.body);
        return demoOk(Json::object());
    }));
    routes.add("PUT", "subject/chats/*", with([](DemoWorkbench& w, const DemoCall& c) {
        w.change(c.userId, c.segments[0], c.body);
        return demoOk(Json::object());
    }));
    routes.add("GET", "notifications/subject/like", with([](DemoWorkbench& w, const DemoCall& c) {
        return demoOk({ { "items", w.likes(c.userId, queryNumber(c, "offset", 0), queryNumber(c, "limit", 25)) } });
    }));
    routes.add("GET", "notifications/unreadcount", with([](DemoWorkbench& w, const DemoCall&) {
        return demoOk({ { "unread", "0" }, { "draftBoxUnread", std::to_string(w.draftBoxUnread()) }, { "postUnread", "0" } });
    }));
    // The banner's announcements are the feed's own, so that a tap opens one
    // the detail finds and one sent in the app shows there too; a world
    // without feed announcements keeps the workbench's list.
    routes.add("GET", "announcements/public", with([service](DemoWorkbench& w, const DemoCall& c) {
        const int offset = queryNumber(c, "offset", 0);
        const int limit = queryNumber(c, "limit", 5);
        // The API base ends in "/", so the file base is made by simply joining the two.
        Json feed = service.world.feedPage(c.userId, "104", offset, limit, service.endpoints().apiBase + "files/");
        if (feed.contains("items") && feed["items"].is_array() && !feed["items"].empty())
            return demoOk(std::move(feed));
        return demoOk({ { "items", page(w.announcements(), offset, limit) } });
    }));
    routes.add("GET", "workbench", with([](DemoWorkbench& w, const DemoCall& c) { return demoOk(w.appLayout(c.userId)); }));
    routes.add("PUT", "workbench/update", with([](DemoWorkbench& w, const DemoCall& c) {
        w.updateAppLayout(c.userId, c.body);
        return demoOk(Json::object());
    }));
    // The organisation's mail service knows its user by the token in the
    // query, not by a session.
    routes.open("mail/api/mailunread.do");
    // Registered without the wrapper above, as it needs no workbench. The mail service has its own
    // envelope, in which status 0 is success and 1 a refusal.
    routes.add("GET", "mail/api/mailunread.do", [service](const DemoCall& c) {
        // The bare token gets the "Bearer " prefix so that the check for session headers can be
        // used for it too.
        if (!service.world.userForAuthorization("Bearer " + c.request.queryValue("token")))
            return testsupport::FakeRestReply::json({ { "status", 1 }, { "message", "请重新登录" } });
        return testsupport::FakeRestReply::json({ { "status", 0 }, { "data", { { "inboxUnreadCnt", kDemoMailInboxUnread } } } });
    });
    routes.add("GET", "projects/user/tasks", with([](DemoWorkbench& w, const DemoCall& c) {
        return demoOk({ { "items", w.openTasks(c.userId, queryNumber(c, "offset", 0), queryNumber(c, "limit", 6)) } });
    }));
}
