/*
 * Drives the CRM client's request functions from a signed-in fixture and checks what comes back
 * for customers, follow-ups and opportunities. The requests answer through callbacks, so a test or
 * fixture helper keeps a result and a done flag in local variables and pumps runUntil until the
 * flag is set. Tests that write something read it again with a new request afterwards, which shows
 * that the write reached the world and not just the client's objects. The opportunity dictionary
 * is static state, so the test that loads it resets it before and after.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/customers/CrmOpenSeaDic.h"
#include "crm/sales/CrmComment.h"
#include "crm/sales/CrmCommentDic.h"
#include "crm/sales/CrmOpportunity.h"
#include "crm/sales/CrmOpportunityDic.h"
#include "crm/sales/CrmOpportunitySearchParam.h"
#include "demo/DemoSignedInTest.h"

namespace democrmsalestest {

using testsupport::runUntil;

// The follow-ups and opportunities of the repository's world through the
// app's own requests, signed in as 王小明.
class DemoCrmSalesTest : public demotest::SignedInDemoTest {
protected:
    // Fetches one page and waits for it. Both callbacks set done, so a refused request ends the
    // wait too and comes back as an empty page; the size checks in the callers are what notice it.
    // The lambdas capture locals by reference, which is why the method waits before it returns.
    std::vector<std::shared_ptr<CrmComment>> feed(std::int64_t customer, std::int64_t offset, std::int64_t limit)
    {
        std::vector<std::shared_ptr<CrmComment>> page;
        bool done = false;
        CrmCustomerDic::commentsForCustomerIdFromRemote(customer, offset, limit,
            [&](const auto& list) {
                page = list;
                done = true;
            },
            [&](const std::string&, const std::string&) { done = true; });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return page;
    }
    // Gives null when the request fails, so a caller has to check the pointer before its first
    // use. Calling it again sends a new request, which is how the tests see the effect of a like
    // or a reply.
    std::shared_ptr<CrmComment> one(std::int64_t id)
    {
        std::shared_ptr<CrmComment> comment;
        bool done = false;
        CrmCommentDic::commentforId(id, [&](const auto& c) { comment = c; done = true; },
            [&](const std::string&, const std::string&) { done = true; });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return comment;
    }
    // Hands back the reply's data and drops the message and code that come with it. A failure is
    // therefore not recorded here, and callers judge it by the data or by what a later read shows.
    Json call(const std::string& path, ApiRequestMethod method, const Json& params)
    {
        Json out;
        bool done = false;
        apiRequest(path, method, params, [&](const Json& data, const std::optional<std::string>&, const std::optional<std::string>&) {
            out = data;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return out;
    }
};

TEST_F(DemoCrmSalesTest, TheLongTimelineHoldsEveryKindPagedNewestFirst)
{
    std::vector<std::shared_ptr<CrmComment>> all;
    // With 45 follow-ups the four requests bring 20, 20, 5 and 0, so the last one also shows that
    // an offset past the end adds no rows.
    for (std::int64_t offset : { 0, 20, 40, 60 }) {
        auto page = feed(7005, offset, 20);
        all.insert(all.end(), page.begin(), page.end());
    }
    ASSERT_EQ(all.size(), 45u);
    std::set<std::int64_t> types;
    bool pictures = false, files = false, likes = false, replies = false;
    for (std::size_t i = 0; i < all.size(); ++i) {
        types.insert(all[i]->type());
        pictures = pictures || !all[i]->imageUrls().empty();
        files = files || !all[i]->files().empty();
        likes = likes || all[i]->likeCount() > 0;
        replies = replies || all[i]->replyCount() > 0;
        EXPECT_TRUE(all[i]->hasAuthorization("COMMENT_CREATE"));
        // Neighbours may share a date, so the check is less-or-equal; the first entry has no
        // predecessor to compare with.
        if (i > 0) {
            EXPECT_LE(all[i]->createDate(), all[i - 1]->createDate());
        }
    }
    // Comparing whole sets fails on a kind that is missing as well as on one that is unexpected.
    EXPECT_EQ(types, (std::set<std::int64_t> { 0, 1, 5, 10, 11, 12, 13 }));
    EXPECT_TRUE(pictures && files && likes && replies);
    for (const auto& c : all)
        if (c->type() == 12) {
            // The content of a type 12 entry is itself JSON text, so it has to be parsed before
            // its keys can be looked up.
            EXPECT_TRUE(dictionaryWithJsonString(c->content()).contains("principalIds"));
        }

    // A customer whose follow-ups nobody may write, and one in an open sea
    // that still shows its history.
    auto withheld = feed(7008, 0, 20);
    for (const auto& c : withheld) {
        EXPECT_FALSE(c->hasAuthorization("COMMENT_CREATE"));
    }
    EXPECT_EQ(feed(7037, 0, 20).size(), 1u);
}

TEST_F(DemoCrmSalesTest, AFollowUpIsReadLikedAndAnswered)
{
    auto comment = one(95001);
    ASSERT_TRUE(comment);
    // The state before the like: one like, not the user's own. The two likes expected below are
    // this one plus the new one.
    EXPECT_EQ(comment->type(), 1);
    EXPECT_EQ(comment->opportunityName(), "精密制造移动办公一期");
    EXPECT_EQ(comment->likeCount(), 1);
    EXPECT_FALSE(comment->isLiked());

    call("followup/likes", ApiRequestMethod::POST, { { "objectType", 407 }, { "objectId", "95001" } });
    Json likes;
    bool done = false;
    // Only the success callback sets done, so a wait that returns true means the list arrived. The
    // object type must be the 407 the like was posted with.
    CrmCommentDic::listForLikesForObjectId(95001, 407, [&](const Json& l) { likes = l; done = true; }, nullptr);
    ASSERT_TRUE(runUntil([&] { return done; }));
    EXPECT_EQ(likes.size(), 2u);
    // Asks again, because the object read at the start of the test describes the follow-up before
    // the like.
    EXPECT_TRUE(one(95001)->isLiked());

    call("followup/replies", ApiRequestMethod::POST, { { "objectType", 407 }, { "objectId", "95001" }, { "content", "好的" } });
    // The list is read after the post has been answered. The new reply is expected at index 2,
    // behind the two seeded ones, and the follow-up's own count must reach the same 3.
    const Json replies = call("followup/replies", ApiRequestMethod::GET, { { "objectType", "407" }, { "objectId", "95001" } });
    // Two seeded replies, the second answering 李娜, then the new one.
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[1]["replyToId"], "1002");
    EXPECT_FALSE(replies[0].contains("replyToId"));
    EXPECT_EQ(replies[2]["content"], "好的");
    EXPECT_EQ(one(95001)->replyCount(), 3);
}

TEST_F(DemoCrmSalesTest, OpportunitiesAndTheirDictionaryAndFeed)
{
    // After the reset dic() gives an empty object at once, without waiting for the request. A
    // stage's name can be looked up only when isLoadingDic has turned false.
    CrmOpportunity::resetDic();
    EXPECT_EQ(CrmOpportunity::dic(), Json::object());
    ASSERT_TRUE(runUntil([&] { return !CrmOpportunity::isLoadingDic(); }));
    EXPECT_EQ(CrmOpportunity::progressFullNameForProgress(3), "方案报价(60%)");

    std::shared_ptr<CrmOpportunity> portal, object;
    CrmOpportunityDic::opportunityForOpportunityIdFromRemote(8101, [&](const auto& o) { portal = o; }, nullptr);
    CrmOpportunityDic::opportunityForObjectIdFromRemote(8103, [&](const auto& o) { object = o; }, nullptr);
    // Both lookups are under way together, and the non-null pointers serve as the done flags, so
    // the wait ends when the slower one has answered.
    ASSERT_TRUE(runUntil([&] { return portal && object; }));
    EXPECT_EQ(portal->name(), "精密制造移动办公一期");
    EXPECT_EQ(portal->customerName(), "华东精密制造有限公司");
    EXPECT_EQ(portal->ownerName(), "王小明");
    EXPECT_TRUE(object->hasAuthorization("OPPORTUNITY_ACCESS"));
    EXPECT_EQ(object->customerId(), 7005);

    std::vector<std::shared_ptr<CrmComment>> onOpportunity;
    bool done = false;
    CrmOpportunityDic::commentsForOpportunityIdFormRemote(8102, 0, 20, [&](const auto& l) { onOpportunity = l; done = true; },
        [&](const std::string&, const std::string&) { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    // Without at least one row the loop below would check nothing.
    ASSERT_FALSE(onOpportunity.empty());
    for (const auto& c : onOpportunity) {
        EXPECT_EQ(c->opportunityId(), 8102);
    }
    // Drops the loaded dictionary, so a later test in the same process does not start with it.
    CrmOpportunity::resetDic();
}

// The opportunity world: thirty over the stages, some of them not to be
// deleted, one customer with forty more, customers whose feed withholds
// rights, and the customer record counting its opportunities.
TEST_F(DemoCrmSalesTest, OpportunitiesSpreadOverTheStagesWithTheirRightsAndCounts)
{
    std::vector<std::shared_ptr<CrmOpportunity>> seeded;
    // Reads on until a page comes back empty. With 65 rows the offsets 0, 20, 40 and 60 bring 20,
    // 20, 20 and 5, and offset 80 ends the loop. The step has to equal the param's default page
    // size, or rows would be skipped or read twice.
    for (std::int64_t offset = 0;; offset += 20) {
        CrmOpportunitySearchParam param;
        param.searchMode = 1;
        param.offset = offset;
        std::vector<std::shared_ptr<CrmOpportunity>> page;
        bool done = false;
        CrmOpportunityDic::opportunitiesFormRemote(param, [&](const auto& l) { page = l; done = true; },
            [&](const std::string&, const std::string&) { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
        seeded.insert(seeded.end(), page.begin(), page.end());
        if (page.empty())
            break;
    }
    std::set<std::int64_t> stages;
    int undeletable = 0, ofTheBigCustomer = 0;
    for (const auto& o : seeded) {
        // An opportunity without a stage is recorded as 0, which is not in the expected set and so
        // fails the comparison.
        stages.insert(o->progress().value_or(0));
        undeletable += !o->hasAuthorization("OPPORTUNITY_DELETE");
        ofTheBigCustomer += o->customerId() == 7005;
    }
    // The counts are lower bounds, so further opportunities do not break the test, while the set
    // of stages must match exactly.
    EXPECT_GE(seeded.size(), 60u) << "the user's own: seeded and the big customer's";
    EXPECT_EQ(stages, (std::set<std::int64_t> { 1, 2, 3, 4, 5, 6 }));
    EXPECT_GE(undeletable, 3);
    EXPECT_GE(ofTheBigCustomer, 40);

    // Access and create are separate rights: 7005 has both, 7010 has neither and shows no rows,
    // and 7011 may be read but not added to.
    struct Case {
        std::int64_t customer;
        bool access;
        bool create;
        bool rows;
    } cases[] = { { 7005, true, true, true }, { 7010, false, false, false }, { 7011, true, false, true } };
    for (const auto& c : cases) {
        Json operations;
        std::size_t rows = 0;
        bool done = false;
        CrmOpportunityDic::opportunityForCustomerIdFromRemote(c.customer,
            [&](const auto& l, const Json& ops) { rows = l.size(); operations = ops; done = true; },
            [&](const std::string&, const std::string&) { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
        // The operations are a list of codes, searched by value. Null iterates like an empty list,
        // so an answer without operations grants nothing.
        const auto grants = [&](const char* code) { return std::find(operations.begin(), operations.end(), code) != operations.end(); };
        EXPECT_EQ(grants("OPPORTUNITY_ACCESS"), c.access) << c.customer;
        EXPECT_EQ(grants("OPPORTUNITY_CREATE"), c.create) << c.customer;
        EXPECT_EQ(rows > 0, c.rows) << c.customer;
    }
    std::shared_ptr<CrmCustomer> big;
    CrmCustomerDic::customerInfoForCustomerIdFromRemote(7005, [&](const auto& c) { big = c; }, nullptr);
    ASSERT_TRUE(runUntil([&] { return big != nullptr; }));
    // The get call throws on anything but a number, so the count must arrive as a JSON number and
    // not as text.
    EXPECT_GE(big->opportunityCount().get<std::int64_t>(), 43);
}

// The user's own list holds sixty and more: a new one he makes must show
// on its first page, where the list opens after the save.
TEST_F(DemoCrmSalesTest, ANewOpportunityLeadsTheFirstPageOfTheUsersOwn)
{
    // Builds a new param on each call and leaves the offset at its default, so the calls before
    // and after a save ask for exactly the same page.
    auto firstPage = [&] {
        CrmOpportunitySearchParam param;
        param.searchMode = 1;
        std::vector<std::shared_ptr<CrmOpportunity>> page;
        bool done = false;
        CrmOpportunityDic::opportunitiesFormRemote(param, [&](const auto& l) { page = l; done = true; },
            [&](const std::string&, const std::string&) { done = true; });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return page;
    };
    const auto before = firstPage();
    ASSERT_EQ(before.size(), 20u);
    // Two are made in turn: each must lead right after its own creation, and the second must push
    // the first down to index 1.
    for (const char* name : { "园区门禁二期", "园区门禁三期" }) {
        const Json made = call("opportunity/create", ApiRequestMethod::POST,
            { { "name", name }, { "customerId", 7001 }, { "expectedAmount", "50000" }, { "progress", 1 } });
        // A successful creation answers with a bare number as its data; anything else is printed
        // and ends the test.
        ASSERT_TRUE(made.is_number()) << made.dump();
        const auto page = firstPage();
        ASSERT_FALSE(page.empty());
        EXPECT_EQ(page.front()->name(), name) << "the newest first";
    }
    const auto after = firstPage();
    ASSERT_EQ(after.size(), 20u);
    EXPECT_EQ(after[1]->name(), "园区门禁二期");
    // Two new rows move the former first row from index 0 to index 2. The page still holds 20, so
    // the two rows that used to end it are now on the next page.
    EXPECT_EQ(after[2]->name(), before[0]->name()) << "the world's own keep their order after them";
}

TEST_F(DemoCrmSalesTest, AClaimTakesTheCustomerOutOfItsSea)
{
    bool done = false;
    std::optional<std::string> failure;
    // Both callbacks set done, and failure gets a value only in the second, so a refused claim
    // shows up as a message and not as a wait that runs out.
    CrmOpenSeaDic::removeCustomerFromOpenSea("1", 7037, [&](const Json&) { done = true; },
        [&](const std::string& m, const std::string&) { failure = m; done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    // The message is dereferenced only when the check fails, which is just when failure holds a
    // value.
    EXPECT_FALSE(failure) << *failure;
    std::shared_ptr<CrmCustomer> customer;
    // Must follow the answered claim, since the customer's rights and sea are expected to have
    // changed by then.
    CrmCustomerDic::customerInfoForCustomerIdFromRemote(7037, [&](const auto& c) { customer = c; }, nullptr);
    ASSERT_TRUE(runUntil([&] { return customer != nullptr; }));
    // Now the claimer's own: every grant of an owner.
    EXPECT_TRUE(customer->hasAuthorization("COMMENT_CREATE"));
    // A customer in no sea may come with the field left out, null or an empty string, and the
    // three count as the same.
    EXPECT_TRUE(isAbsent(customer->openseaId()) || customer->openseaId().is_null() || customer->openseaId() == "");
}

} // namespace democrmsalestest
