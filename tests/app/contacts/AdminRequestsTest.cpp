/*
 * Checks the two administrative requests of an address book user, toggling the admin role and
 * deleting the account, against a fake REST service. Each test scripts a reply, starts the
 * request, and pumps with runUntil until the completion has arrived. It then compares what was
 * sent with what the user record holds. The rule throughout is that the record changes only after
 * an accepted answer, while the completion comes in every outcome.
 */
#include "SDK/NetClient/QZUser.h"
#include "contacts/QPAddressBookUser.h"
#include "platform/foundation/Reachability.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"

#include <gtest/gtest.h>

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

using Strings = std::vector<std::string>;

// The outcome is carried by the status text inside the JSON body: "0" means accepted, and the
// refusal has another code and a message.
const FakeRestReply kAccepted = FakeRestReply::json({ { "status", "0" }, { "data", Json::object() } });
const FakeRestReply kRefused = FakeRestReply::json({ { "status", "403" }, { "message", "没有权限" } });

class AdminRequestsTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
    }

    // GoogleTest builds a new fixture for each test, so scripted replies and the request count do
    // not carry over from one test to the next.
    testsupport::FakeRestService service;
};

TEST_F(AdminRequestsTest, RoleChangeSendsTheToggledRolesAndTheRecordFollowsOnlyOnSuccess)
{
    // Role "1" is the one toggled. If absent it is appended, so {4} becomes {4, 1}; if present
    // every occurrence goes, so {1, 4, 1} becomes {4}. The full new list is sent even when the
    // reply is a refusal, but rolesAfter then equals the old roles.
    struct Case {
        const char* name;
        Strings roles;
        FakeRestReply reply;
        Json sentRoles;
        Strings rolesAfter;
    } cases[] = {
        { "grant accepted", { "4" }, kAccepted, { "4", "1" }, { "4", "1" } },
        { "revoke accepted", { "1", "4", "1" }, kAccepted, { "4" }, { "4" } },
        { "grant refused", { "4" }, kRefused, { "4", "1" }, { "4" } },
        { "grant unanswered", {}, FakeRestReply::drop(), { "1" }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("PUT", "/api/contacts/u 1", c.reply);
        auto user = std::make_shared<QPAddressBookUser>(Json { { "id", "u 1" } });
        user->setRoles(c.roles);
        // The service is shared by all cases, so its count keeps growing. Comparing with this
        // value shows that the case sent a request itself and that lastRequest() is not left over
        // from the previous one.
        const auto before = service.requestCount();
        int completions = 0;
        user->makeChangeAdminRoleRequest([&] { ++completions; });
        EXPECT_EQ(user->roles(), c.roles) << "unchanged until the answer";
        ASSERT_TRUE(runUntil([&] { return completions > 0; }));
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(user->roles(), c.rolesAfter);
        ASSERT_GT(service.requestCount(), before);
        // A missing or unreadable body becomes JSON null, which fails the comparison instead of
        // reading an empty optional.
        EXPECT_EQ(service.lastRequest()->json().value_or(nullptr), Json({ { "roles", c.sentRoles } }));
    }
}

TEST_F(AdminRequestsTest, UserIdIsOnePathSegment)
{
    // The wildcard answers whichever path under /api/ is requested, so the recorded path decides
    // the test, not the lack of a matching route.
    service.on("*", "/api/*", kAccepted);
    auto user = std::make_shared<QPAddressBookUser>(Json { { "id", "../profile?x=1" } });
    bool done = false;
    user->makeChangeAdminRoleRequest([&] { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    // The service sees the segment decoded: still under contacts, no query.
    EXPECT_EQ(service.lastRequest()->path, "/api/contacts/../profile?x=1");
    EXPECT_EQ(service.lastRequest()->queryValue("x"), "");
}

TEST_F(AdminRequestsTest, DeletionMarksTheRecordOnlyOnSuccess)
{
    // The record has no status in its JSON, yet a refused deletion leaves "1", so that is the
    // value it starts with. Acceptance moves it to "3", the same value the request body carries,
    // and hides the user.
    struct Case {
        const char* name;
        FakeRestReply reply;
        bool deleted;
        const char* statusAfter;
    } cases[] = {
        { "accepted", kAccepted, true, "3" },
        { "refused", kRefused, false, "1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("POST", "/api/contacts/status", c.reply);
        auto user = std::make_shared<QPAddressBookUser>(Json { { "id", "u1" } });
        // Answers are collected in a list, so a second callback arriving before the check would
        // show up as an extra element.
        std::vector<bool> answers;
        user->deleteAccount([&](bool deleted) { answers.push_back(deleted); });
        ASSERT_TRUE(runUntil([&] { return !answers.empty(); }));
        EXPECT_EQ(answers, std::vector<bool>({ c.deleted }));
        EXPECT_EQ(user->status(), c.statusAfter);
        EXPECT_EQ(user->isUserVisible(), !c.deleted);
        EXPECT_EQ(service.lastRequest()->json().value_or(nullptr),
                  Json::parse(R"({"data": [{"id": "u1", "status": "3"}]})"));
    }
}

TEST_F(AdminRequestsTest, OfflineRequestsStillCompleteOnceAndChangeNothing)
{
    // Must be set before the requests start. Both are then expected to complete without reaching
    // the service, which the zero request count confirms.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    auto user = std::make_shared<QPAddressBookUser>(Json { { "id", "u1" }, { "roles", { "1" } } });
    int roleCompletions = 0;
    std::vector<bool> deletions;
    user->makeChangeAdminRoleRequest([&] { ++roleCompletions; });
    user->deleteAccount([&](bool deleted) { deletions.push_back(deleted); });
    ASSERT_TRUE(runUntil([&] { return roleCompletions > 0 && !deletions.empty(); }));
    EXPECT_EQ(roleCompletions, 1);
    EXPECT_EQ(deletions, std::vector<bool>({ false }));
    EXPECT_TRUE(user->isAdmin());
    EXPECT_TRUE(user->isActivated());
    EXPECT_EQ(service.requestCount(), 0u);
}

} // namespace
