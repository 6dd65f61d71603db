/*
 * Exercises the demo service's workbench end to end: the requests go through the application's own
 * request function to a running service, and the replies are checked for content and for agreement
 * between routes. The shared helper turns each asynchronous request into a plain return value, so
 * the tests read as a sequence of steps. Two tests leave that pattern: one drives the apps grid
 * with different access tokens, the other builds a workbench in memory and needs no service.
 */
#include <algorithm>

#include "DemoService.h"
#include "DemoWorkbench.h"
#include "DemoWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "demo/DemoSignedInTest.h"
#include "platform/ui/ImageView.h"
#include "workbench/QZAppsView.h"
#include "support/TestHome.h"

namespace demoworkbenchtest {

// The workbench's routes over the repository's world, as 王小明 (1001).
class DemoWorkbenchTest : public demotest::SignedInDemoTest {
protected:
    // Sends one request and pumps the run loop until its callback has run, so a test can use the
    // reply at once. A failed request gives a null Json, as does one that is not answered in time.
    // The wait is an EXPECT because gtest's ASSERT macros return without a value and cannot stand
    // in a function that returns one.
    Json call(const std::string& path, ApiRequestMethod method = ApiRequestMethod::GET, const Json& params = Json::object())
    {
        bool done = false;
        Json reply;
        apiRequest(path, method, params, [&](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            done = true;
            reply = message ? Json() : data;
        });
        EXPECT_TRUE(testsupport::runUntil([&] { return done; }));
        return reply;
    }
};

TEST_F(DemoWorkbenchTest, SubjectsSyncByVersionAndChangeWhenReadOrDeleted)
{
    // Version "0" asks for the whole list; the version in this reply is the baseline for the two
    // later synchronisations.
    const Json first = call("subject/chats/sync", ApiRequestMethod::GET, { { "version", "0" } });
    ASSERT_TRUE(first.is_object());
    std::vector<std::string> kinds;
    for (const auto& subject : first["changes"])
        kinds.push_back(subject["objectType"].get<std::string>());
    // Other kinds may be present as well; each of these must occur at least once.
    for (const char* kind : { "101", "103", "213", "221", "302", "600", "601" })
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << kind;
    // An announcement's row opens an announcement the feed has.
    for (const auto& subject : first["changes"])
        if (subject["objectType"] == "104") {
            // The two fallbacks for a missing title differ, "" for the announcement and "-" for
            // the row, so a title missing on both sides still fails the comparison.
            const std::string id = subject.value("objectId", "");
            SCOPED_TRACE(id);
            EXPECT_EQ(call("announcements/" + id).value("title", ""), subject.value("title", "-"));
        }
    const std::string version = first["version"];
    EXPECT_TRUE(call("subject/chats/sync", ApiRequestMethod::GET, { { "version", version } })["changes"].empty());

    // The status travels as text. Sending "4" shows up afterwards as an unread count of 0, sending
    // "3" as the stored status 3, both as JSON numbers.
    call("subject/chats/s1", ApiRequestMethod::PUT, { { "id", "s1" }, { "status", "4" } });
    call("subject/chats/s2", ApiRequestMethod::PUT, { { "id", "s2" }, { "status", "3" } });
    const Json after = call("subject/chats/sync", ApiRequestMethod::GET, { { "version", version } });
    // Exactly the two touched subjects come back, each once, because the version asked for already
    // covers the rest.
    ASSERT_EQ(after["changes"].size(), 2u);
    for (const auto& subject : after["changes"]) {
        if (subject["id"] == "s1")
            EXPECT_EQ(subject["unread"], 0);
        else
            EXPECT_EQ(subject["status"], 3);
    }
}

TEST_F(DemoWorkbenchTest, LikesAnnouncementsApprovalsTasksAndDrafts)
{
    // Thirty likes in pages of 25: the first page is full and the second, from offset 25, holds
    // the remaining 5.
    EXPECT_EQ(call("notifications/subject/like", ApiRequestMethod::GET, { { "offset", "0" }, { "limit", "25" } })["items"].size(), 25u);
    EXPECT_EQ(call("notifications/subject/like", ApiRequestMethod::GET, { { "offset", "25" }, { "limit", "25" } })["items"].size(), 5u);
    // The banner lists the feed's announcements, each of which opens.
    const Json announcements = call("announcements/public", ApiRequestMethod::GET, { { "offset", 0 }, { "limit", 5 } })["items"];
    EXPECT_EQ(announcements.size(), 5u);
    for (const auto& announcement : announcements) {
        const std::string id = announcement.value("id", "");
        SCOPED_TRACE(id);
        EXPECT_FALSE(announcement.value("title", "").empty());
        // The fallbacks "" and "-" differ on purpose here too, so two missing titles do not count
        // as equal.
        EXPECT_EQ(call("announcements/" + id).value("title", ""), announcement.value("title", "-"));
    }
    // The approvals card reads the approvals' own world: what waits for the user.
    const Json waiting = call("approval/inbox/uncomplete", ApiRequestMethod::GET, { { "offset", "0" }, { "limit", "6" } })["items"];
    EXPECT_FALSE(waiting.empty());
    EXPECT_LE(waiting.size(), 6u);
    // Three items under a limit of 6 means this is the complete list and not a page cut short.
    EXPECT_EQ(call("projects/user/tasks", ApiRequestMethod::GET, { { "offset", 0 }, { "limit", 6 } })["items"].size(), 3u);
    EXPECT_EQ(call("notifications/unreadcount")["draftBoxUnread"], "1");
}

TEST_F(DemoWorkbenchTest, TheMailTileShowsUnreadMailOfTheSignedInUserOnly)
{
    // The sign-in's setting names the demo's own mail service.
    const std::string entry = ServerEnvironment::instance().mailEntryUrl();
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the entry begins with the service's address.
    EXPECT_EQ(entry.rfind(service->baseUrl(), 0), 0u) << entry;
    struct Case {
        const char* name;
        std::string token;
        bool shown;
    };
    // The valid token is read here, before the loop starts to replace the current user's token.
    const std::vector<Case> cases = { { "the user's token", QZUser::currentUser().accessToken(), true }, { "a token of nobody", "nobody", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QZUser::currentUser().setAccessToken(c.token);
        // Each case gets a new grid, so the mark set by the first token cannot linger into the
        // second.
        auto grid = QZAppsView::create(3, QZAppsView::kMainCellName);
        grid->setFrame({ 0, 0, 320, 400 });
        grid->apps = Json { 9, 13 };
        grid->reloadData(true);
        grid->requestForUnreadMail();
        // The request must be under way at this point; otherwise the wait below would be satisfied
        // at once, before any reply.
        ASSERT_TRUE(grid->isRequestingMailUnreadCount());
        ASSERT_TRUE(testsupport::runUntil([&] { return !grid->isRequestingMailUnreadCount(); }));
        // The result is checked twice, in the app's data and in its cell, where hidden is the
        // opposite of shown.
        EXPECT_EQ(grid->visibleAppForType(9)->feature, c.shown);
        EXPECT_EQ(grid->cellForAppType(9)->featureView()->isHidden(), !c.shown);
    }
}

TEST(DemoWorkbenchChangeTest, AColleagueChangesOneSubjectAMinute)
{
    std::string error;
    // Json::array is spelled out so that the single subject stays a list of one. Its unread count
    // starts at 0, which the last check builds on.
    auto workbench = DemoWorkbench::fromSeed({ { "subjects", Json::array({ { { "id", "a" }, { "user", "1001" }, { "objectType", "101" }, { "unread", 0 } } }) } },
        1'000, error);
    ASSERT_TRUE(workbench) << error;
    const auto push = workbench->colleagueChange(0);
    ASSERT_TRUE(push);
    EXPECT_EQ(push->topic, "u/1001");
    EXPECT_NE(push->payload.find("subject/chats/update"), std::string::npos);
    EXPECT_FALSE(workbench->colleagueChange(1)) << "not twice within a minute";
    // One, not two: the refused second call has left the count alone.
    EXPECT_EQ(workbench->sync("1001", "0")["changes"][0]["unread"], 1);
}

// The CRM is one of the demo's main apps: its tile stands on the workbench
// itself, not behind "更多", as in the layout of a user who has stored none.
TEST_F(DemoWorkbenchTest, TheCrmTileStandsOnTheWorkbenchItself)
{
    const Json layout = call("workbench", ApiRequestMethod::GET, { { "maxAppCode", 12 } });
    ASSERT_TRUE(layout.is_object());
    // Collects the app codes of one list. A missing list counts as empty and a missing code as 0,
    // so an incomplete layout fails the checks below and does not throw.
    auto codes = [&](const char* list) {
        std::vector<std::int64_t> out;
        for (const auto& app : layout.value(list, Json::array()))
            out.push_back(app.value("code", Json(0)).get<std::int64_t>());
        return out;
    };
    const auto main = codes("mainConsoleComponentList"), more = codes("moreConsoleComponentList");
    EXPECT_NE(std::find(main.begin(), main.end(), 4), main.end());
    EXPECT_EQ(std::find(more.begin(), more.end(), 4), more.end());
}

} // namespace demoworkbenchtest
