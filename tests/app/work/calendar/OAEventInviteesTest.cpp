/*
 * Checks how the reply listing an event's invitees becomes titled sections, and how that reply is
 * requested. The grouping cases feed hand-built JSON to fromReply and compare section titles and
 * user ids, without a network. The request case goes through a fake server and passes the data it
 * receives to the same fromReply.
 */
#include "work/calendar/OAEventInvitees.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// Builds a reply from pairs of user id and status. A null in either place leaves that key out
// altogether, which is how the cases express a missing field. With no pairs, the list is an empty
// array rather than null.
Json inviteReply(std::initializer_list<std::pair<Json, Json>> entries)
{
    Json list = Json::array();
    for (const auto& [user, status] : entries) {
        Json entry = Json::object();
        if (!user.is_null())
            entry["userId"] = user;
        if (!status.is_null())
            entry["inviteStatus"] = status;
        list.push_back(entry);
    }
    return { { "singleInvited", list } };
}

std::vector<std::pair<std::string, std::vector<std::string>>> shownSections(const OAEventInvitees& invitees)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> shown;
    for (const auto& section : invitees.sections())
        shown.emplace_back(section.title, section.userIds);
    return shown;
}

TEST(OAEventInviteesTest, GroupsByAnswerLeavingOutTheCreator)
{
    using Sections = std::vector<std::pair<std::string, std::vector<std::string>>>;
    struct Case {
        const char* name;
        Json reply;
        std::string creator;
        Sections sections;
    };
    // Sections come as refused, unanswered, accepted; empty ones are left out and the title
    // carries the count. A status may be a number or its text, and anything but 1 or 2 counts as
    // unanswered. User ids must be non-empty strings, so the number 1007 is skipped. An empty
    // creator id excludes nobody.
    const Case cases[] = {
        { "the creator accepted, one other accepted, one not yet",
            inviteReply({ { "1001", 1 }, { "1002", 1 }, { "1003", 0 } }), "1001",
            { { "未处理(1)", { "1003" } }, { "已接受(1)", { "1002" } } } },
        { "everyone refused", inviteReply({ { "1002", 2 }, { "1003", 2 }, { "1004", 2 } }), "1001",
            { { "已拒绝(3)", { "1002", "1003", "1004" } } } },
        { "statuses as texts; 3 and none are not answered",
            inviteReply({ { "1002", "1" }, { "1003", "2" }, { "1004", 3 }, { "1005", nullptr }, { "1006", "x" } }), "1001",
            { { "已拒绝(1)", { "1003" } }, { "未处理(3)", { "1004", "1005", "1006" } }, { "已接受(1)", { "1002" } } } },
        { "entries without a user id are skipped", inviteReply({ { nullptr, 1 }, { "", 1 }, { 1007, 1 }, { "1002", 1 } }),
            "1001", { { "已接受(1)", { "1002" } } } },
        { "an event missing from the store lists its creator", inviteReply({ { "1001", 1 } }), "",
            { { "已接受(1)", { "1001" } } } },
        { "nobody", inviteReply({}), "1001", {} },
        { "no list", Json { { "other", 1 } }, "1001", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownSections(OAEventInvitees::fromReply(c.reply, c.creator)), c.sections) << c.name;
}

TEST(OAEventInviteesTest, AWholeCompanysInviteesAreAllGroupedOnce)
{
    Json list = Json::array();
    for (int i = 0; i < 20000; ++i)
        list.push_back({ { "userId", std::to_string(100000 + i) }, { "inviteStatus", i % 3 } });
    const auto invitees = OAEventInvitees::fromReply({ { "singleInvited", list } }, "100000");
    // The creator is entry 0 with status 0, so unanswered falls from 6667 to 6666. With 6667
    // accepted and 6666 refused, that makes 19999.
    EXPECT_EQ(invitees.accepted.size() + invitees.refused.size() + invitees.unknownStatus.size(), 19999u);
    EXPECT_EQ(invitees.sections().back().title, "已接受(6667)");
}

class OAEventInviteesRequestTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::currentUser().setUserId("1001");
        useFakeServer(service);
    }
    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
};

TEST_F(OAEventInviteesRequestTest, TheIdIsOneEncodedSegmentAndAnEmptyIdSendsNothing)
{
    // The route is registered with the decoded path, where the id's slash looks like a separator.
    // Only the raw path checked below shows that the id travelled as one segment, with "/" as %2F
    // and "?" as %3F.
    service.on("GET", "/api/schedule/a/b?/invite", FakeRestReply::json({ { "status", "0" }, { "data", inviteReply({ { "1002", 1 } }) } }));
    EXPECT_FALSE(OAEventInvitees::requestInvitees("", [](const Json&, const auto&, const auto&) { FAIL(); }));
    std::optional<Json> data;
    ASSERT_TRUE(OAEventInvitees::requestInvitees("a/b?", [&](const Json& d, const auto&, const auto&) { data = d; }));
    ASSERT_TRUE(runUntil([&] { return data.has_value(); }));
    // A count of one also proves that the call with the empty id sent nothing.
    ASSERT_EQ(service.requests().size(), 1u);
    EXPECT_EQ(service.requests()[0].rawPath, "/api/schedule/a%2Fb%3F/invite");
    EXPECT_EQ(OAEventInvitees::fromReply(*data, "1001").accepted, std::vector<std::string> { "1002" });
}

} // namespace
