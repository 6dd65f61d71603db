/*
 * Checks how one statistics reply is read into lists of people, reports and counts, and how the
 * loader that asks for it treats overlapping requests and failures. People who reported late
 * appear both among the reported and among the delayed. The loader answers the callback of the
 * latest load, which the test proves by holding back the older reply with a gate. The callback
 * also receives an optional message, which stays empty for one particular status.
 */
#include "work/reports/ReportStatistics.h"

#include <nlohmann/json.hpp>

#include "app/work/FeedFixture.h"
#include "contacts/Contact.h"
#include "work/reports/QZReport.h"

using testsupport::FakeRestGate;
using testsupport::FakeRestReply;

namespace {

Json statisticsPerson(const char* id)
{
    return { { "id", id }, { "fullname", std::string("同事") + id } };
}

// The reporter's id is the only thing that differs between replies, so it tells which request was
// answered.
Json statisticsReply(const char* reporter)
{
    return { { "committedUsers", Json::array({ { { "userIdInfo", statisticsPerson(reporter) }, { "delayed", false } } }) },
        { "uncommittedUsersInfo", Json::array() }, { "reportList", { { "items", Json::array() } } }, { "committed", 1 },
        { "uncommitted", 0 } };
}

} // namespace

class ReportStatisticsTest : public FeedFixture { };

TEST_F(ReportStatisticsTest, ReadsOneReplyWithLateSubmittersMarked)
{
    const Json data { { "committedUsers", Json::array({ { { "userIdInfo", statisticsPerson("u1") }, { "delayed", true } },
                                               { { "userIdInfo", statisticsPerson("u2") }, { "delayed", "0" } },
                                               { { "userIdInfo", statisticsPerson("u3") }, { "delayed", "1" } },
                                               { { "userIdInfo", statisticsPerson("u4") }, { "delayed", "true" } },
                                               { { "userIdInfo", statisticsPerson("u5") }, { "delayed", 1 } },
                                               "junk" }) },
        { "uncommittedUsersInfo", Json::array({ statisticsPerson("u6"), statisticsPerson("u7") }) },
        { "reportList", { { "items", Json::array({ { { "id", "r1" }, { "type", "1" } } }) } } }, { "committed", 5 },
        { "uncommitted", "2" } };
    const auto statistics = ReportStatistics::fromData(data);
    // Late people stay in this list too, and the string "junk" adds no contact.
    EXPECT_EQ(Contact::toIds(statistics.reported), Json::array({ "u1", "u2", "u3", "u4", "u5" }));
    // Only u2 is missing, as its flag is "0"; true, "1", "true" and the number 1 all count as
    // late.
    EXPECT_EQ(Contact::toIds(statistics.delayed), Json::array({ "u1", "u3", "u4", "u5" }));
    EXPECT_EQ(Contact::toIds(statistics.unreported), Json::array({ "u6", "u7" }));
    ASSERT_EQ(statistics.reports.size(), 1u);
    EXPECT_EQ(statistics.reports[0]->type(), "日报");
    EXPECT_EQ(statistics.committed, 5);
    // The count arrived as the text "2" and is read as a number, like the plain 5 above.
    EXPECT_EQ(statistics.uncommitted, 2);

    // A null reply gives empty lists and zero counts.
    const auto nothing = ReportStatistics::fromData(Json());
    EXPECT_TRUE(nothing.reported.empty());
    EXPECT_EQ(nothing.committed, 0);
}

TEST_F(ReportStatisticsTest, OnlyTheLatestRequestIsAnsweredAndTheEmptyStatusIsSilent)
{
    auto gate = FakeRestGate::create();
    service.on("GET", "/api/reports/statistics", [&](const testsupport::FakeRestRequest& request) {
        // The day left first answers slowly.
        if (request.queryValue("reportDate") == "1772000000000") {
            // The wait has a limit, so a test that stops before the release does not hold this
            // handler for good.
            gate->waitFor(10 * testsupport::timeFactor());
            return ok(statisticsReply("old"));
        }
        return ok(statisticsReply("new"));
    });
    ReportStatisticsLoader loader;
    std::vector<std::string> applied;
    const auto record = [&](const ReportStatistics& statistics, const std::optional<std::string>&) {
        // An empty string marks a reply in which nobody reported, so element 0 is never read from
        // an empty list.
        applied.push_back(statistics.reported.empty() ? "" : statistics.reported[0]->cid());
    };
    // The fraction is dropped before the change to milliseconds: 1772000000.9 is sent as
    // 1772000000000, the value the handler looks for.
    loader.load(0, 1772000000.9, record);
    // The first request has to reach the service before the second load starts, or the order of
    // the two would not be fixed.
    ASSERT_TRUE(testsupport::runUntil([&] { return service.requests().size() == 1; }));
    loader.load(0, 1772086400, record);
    ASSERT_TRUE(testsupport::runUntil([&] { return applied.size() == 1; }));
    // Released only after the new reply was applied, so the old one arrives last and would be
    // added to applied if the loader did not drop it.
    gate->release();
    ASSERT_TRUE(testsupport::runUntil([&] { return !loader.isLoading(); }));
    EXPECT_EQ(applied, (std::vector<std::string> { "new" }));
    const auto first = service.requests().front();
    // The type sent is the first argument plus one: 0 gives 1 here, and 2 gives 3 below.
    EXPECT_EQ(first.queryValue("type"), "1");
    EXPECT_EQ(first.queryValue("offset"), "0");
    EXPECT_EQ(first.queryValue("limit"), "2147483646");
    EXPECT_EQ(ReportStatisticsLoader::parameters(2, 1772000000.9),
        (Json { { "type", 3 }, { "reportDate", 1772000000000 }, { "offset", 0 }, { "limit", 2147483646 } }));

    struct Case {
        const char* status;
        std::optional<std::string> shown;
    };
    // Both replies carry the same message, so the status alone decides whether it is passed on.
    for (const Case& c : { Case { "400034", std::nullopt }, Case { "50000", std::string("出错了") } }) {
        service.on("GET", "/api/reports/statistics", failure(c.status, "出错了"));
        // The outer optional tells whether the callback has run, the inner one is the message it
        // got. A single optional could not tell a silent status from a callback still to come.
        std::optional<std::optional<std::string>> message;
        loader.load(1, 1772086400, [&](const ReportStatistics& statistics, const std::optional<std::string>& shown) {
            EXPECT_TRUE(statistics.reported.empty());
            message = shown;
        });
        ASSERT_TRUE(testsupport::runUntil([&] { return message.has_value(); }));
        EXPECT_EQ(*message, c.shown) << c.status;
    }
}
