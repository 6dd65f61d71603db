/*
 * Calls the rule functions of the work detail page directly with JSON and strings, so no screen or
 * service takes part. Tables of inputs and expected results cover comment folding, map vendors,
 * status codes and receipt sections, and single checks cover the rest. The tests share no state
 * and can run in any order.
 */
#include "work/detailPage/WorkDetailRules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// The last `unread` comments are the unread ones. Adding on the left avoids `total - unread`,
// which would wrap for unsigned values if unread exceeded total. With 10 and 2, c8 is the first to
// get "1", as 8 + 2 >= 10.
Json commentsWithUnread(std::size_t total, std::size_t unread)
{
    Json comments = Json::array();
    for (std::size_t i = 0; i < total; ++i)
        comments.push_back({ { "id", "c" + std::to_string(i) }, { "unread", i + unread >= total ? "1" : "0" } });
    return comments;
}

} // namespace

TEST(WorkDetailRulesTest, FoldsTheHistoryAboveTheUnreadComments)
{
    // Folded, the list shows the unread comments plus three read ones, capped at the total: 10
    // with 2 unread shows 5 and folds 5, while 6 with 4 unread would reach 7 and so folds nothing.
    struct Case {
        std::size_t total, unread;
        std::size_t shownFolded;
        bool showMore;
        const char* foldedText;
    } cases[] = {
        { 3, 0, 3, false, "查看0条历史回复" },
        { 10, 2, 5, true, "查看5条历史回复" },
        { 6, 4, 6, false, "查看0条历史回复" },
        { 4, 0, 3, true, "查看1条历史回复" },
        { 0, 0, 0, false, "查看0条历史回复" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + "/" + std::to_string(c.unread));
        const auto comments = commentsWithUnread(c.total, c.unread);
        const auto folded = foldWorkComments(comments, false);
        EXPECT_EQ(folded.unread, c.unread);
        EXPECT_EQ(folded.shownCount(), c.shownFolded);
        EXPECT_EQ(folded.needShowMoreCell, c.showMore);
        EXPECT_EQ(workShowMoreCommentsText(folded, false), c.foldedText);
        const auto open = foldWorkComments(comments, true);
        EXPECT_EQ(open.shownCount(), c.total);
        EXPECT_EQ(open.needShowMoreCell, c.showMore) << "the row stays when the history is open";
        EXPECT_EQ(workShowMoreCommentsText(open, true), "隐藏历史回复");
    }
    // Without "unread", or with anything but 0, a comment is unread.
    EXPECT_EQ(foldWorkComments(Json::array({ Json::object(), { { "unread", 0 } }, { { "unread", nullptr } } }), false).unread, 2u);
    EXPECT_EQ(foldWorkComments(Json::object(), false).total, 0u);
}

TEST(WorkDetailRulesTest, RemovesOnlyACommentThatHasTheId)
{
    const Json comments = Json::array({ { { "content", "没有id" } }, { { "id", "c1" } }, { { "id", 7 } }, { { "id", "c1" } } });
    // Of the two entries with c1 the first goes and the duplicate stays.
    EXPECT_EQ(workCommentsWithoutId(comments, "c1"), Json::array({ { { "content", "没有id" } }, { { "id", 7 } }, { { "id", "c1" } } }));
    // A numeric id is matched by its text: 7 answers to "7", which leaves 3 of 4.
    EXPECT_EQ(workCommentsWithoutId(comments, "7")->size(), 3u);
    // Without a match the result tests false instead of being an unchanged copy. An empty id must
    // not hit the entry that has no id.
    EXPECT_FALSE(workCommentsWithoutId(comments, ""));
    EXPECT_FALSE(workCommentsWithoutId(comments, "c9"));
    EXPECT_FALSE(workCommentsWithoutId(Json::object(), "c1"));
}

TEST(WorkDetailRulesTest, DecidesFromTheDetailsData)
{
    EXPECT_TRUE(isWorkAuthor("u1", "u1"));
    EXPECT_FALSE(isWorkAuthor("u1", "u2"));
    EXPECT_FALSE(isWorkAuthor("", "")) << "no user and no author is no author";
    EXPECT_FALSE(isWorkAuthor("u1", ""));

    EXPECT_EQ(workReceiptLineText(2, 3), "2人未读（共5人）");
    EXPECT_EQ(workReceiptLineText(0, 3), "全部已读（3人）");
    EXPECT_EQ(workReceiptLineText(0, 0), "全部已读（0人）");
    // A "1" or a 0 in the data wins over the second argument. With "2" or no key the result equals
    // that argument.
    EXPECT_TRUE(workReceiptRequired({ { "receiptRequired", "1" } }, false));
    EXPECT_FALSE(workReceiptRequired({ { "receiptRequired", 0 } }, true));
    EXPECT_TRUE(workReceiptRequired({ { "receiptRequired", "2" } }, true));
    EXPECT_FALSE(workReceiptRequired(Json::object(), false));

    EXPECT_EQ(workAttachmentRowCount(9), 8u);
    EXPECT_EQ(workAttachmentRowCount(3), 3u);
    // A lone picture gets the mid size, one of several the small one. An index past the end or an
    // entry that is not a string gives an empty address.
    EXPECT_EQ(workGridImageUrl(Json::array({ "http://i/1" }), 0), "http://i/1/mid");
    EXPECT_EQ(workGridImageUrl(Json::array({ "http://i/1", "http://i/2" }), 1), "http://i/2/small");
    EXPECT_EQ(workGridImageUrl(Json::array({ "http://i/1" }), 1), "");
    EXPECT_EQ(workGridImageUrl(Json::array({ 3 }), 0), "");

    // Vendors 2 and 4 lead to the same screen, while 0, 5 and -1 lead to none.
    struct MapCase {
        std::int64_t vendor;
        std::optional<std::string> screen;
    } maps[] = {
        { 1, "ViewGeoViewController" }, { 2, "ViewGaodeViewController" }, { 3, "ViewMKMapViewController" },
        { 4, "ViewGaodeViewController" }, { 0, std::nullopt }, { 5, std::nullopt }, { -1, std::nullopt },
    };
    for (const auto& m : maps)
        EXPECT_EQ(workMapScreenForVendor(m.vendor), m.screen) << m.vendor;

    // The nullptr becomes JSON null, so just the "0" row brings data. An unlisted code and a
    // missing status both end as failed.
    struct StatusCase {
        std::optional<std::string> status;
        Json data;
        WorkDetailOutcome outcome;
    } statuses[] = {
        { "40012", nullptr, WorkDetailOutcome::deleted }, { "60021", nullptr, WorkDetailOutcome::deleted },
        { "40002", nullptr, WorkDetailOutcome::outOfReach }, { "60020", nullptr, WorkDetailOutcome::outOfReach },
        { "0", Json::object(), WorkDetailOutcome::fresh }, { "50000", nullptr, WorkDetailOutcome::failed },
        { std::nullopt, nullptr, WorkDetailOutcome::failed },
    };
    for (const auto& s : statuses)
        EXPECT_EQ(workDetailOutcome(s.status, s.data), s.outcome) << s.status.value_or("none");
}

TEST(WorkDetailRulesTest, SplitsTheReceiptSheetByWhoHasRead)
{
    using Ids = std::vector<std::string>;
    // A side without ids gets no section, and the other side's title then speaks for all. With
    // both sides empty one section remains, counting 0 people.
    struct Case {
        Ids unread, read;
        std::vector<std::pair<std::string, Ids>> sections;
    } cases[] = {
        { { "u2", "u3" }, { "u4" }, { { "未读2", { "u2", "u3" } }, { "已读1", { "u4" } } } },
        { { "u2" }, {}, { { "全部未读  (共1人)", { "u2" } } } },
        { {}, { "u4", "u5" }, { { "全部已读  (共2人)", { "u4", "u5" } } } },
        { {}, {}, { { "全部已读  (共0人)", {} } } },
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, Ids>> got;
        for (const auto& section : workReceiptSheetSections(c.unread, c.read))
            got.emplace_back(section.title, section.userIds);
        EXPECT_EQ(got, c.sections);
    }
}
