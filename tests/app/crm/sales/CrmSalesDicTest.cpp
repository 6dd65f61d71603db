/*
 * Runs the CRM's comment, opportunity and customer calls against the fake service and checks the
 * paths asked for, the bodies sent, the callbacks and what stays cached. A test sets its answers
 * on crm first, makes the calls, then turns the main loop with runUntil until a callback has
 * written into a local variable. Those locals are captured by reference, so a test has to wait for
 * its callbacks before they go out of scope. The dictionary of stages and levels, the caches and
 * the hooks are process-wide, which is why state is cleared around the tests.
 */
#include <nlohmann/json.hpp>

#include "CrmSalesDicFixture.h"
#include "AppLifecycleHooks.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZClient.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/foundation/CrmCache.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/sales/CrmComment.h"
#include "crm/sales/CrmCommentDic.h"
#include "crm/sales/CrmOpportunity.h"
#include "crm/sales/CrmOpportunityDic.h"
#include "crm/sales/CrmOpportunitySearchParam.h"
#include "crm/sales/CrmSalesScreens.h"
#include "shell/CrmSubjectHook.h"
#include "platform/foundation/RunLoop.h"
#include "store/LocalCache.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"

namespace crmsalesdictest {

using crmsalesdic::Outcome;
using testsupport::CrmRoutes;

// Ids and percentages come both as numbers and as strings on purpose: a lookup of stage 3 has to
// match "3", and "60" has to read as 60. The order matters too, since new records take the first
// entry of each list, stage 3 and level 7.
const Json kDictionary = Json::parse(R"({"progress":[{"id":"3","name":"A","percentage":30},
    {"id":4,"name":"B","percentage":"60"}],"level":[{"id":7,"name":"重要"},{"id":8,"name":"一般"}]})");

class CrmSalesDicTest : public crmsalesdic::CrmSalesDicFixture {
protected:
    void SetUp() override
    {
        // The base comes first, as it signs in user 501 and the dictionary is kept per user. The
        // cache is emptied as well as the dictionary reset, because a dictionary found in the
        // cache is used without a request and would upset the tests that count requests.
        CrmSalesDicFixture::SetUp();
        CrmCache::shared().removeAllMemoryObjects();
        CrmOpportunity::resetDic();
    }
    void TearDown() override
    {
        CrmOpportunity::resetDic();
        // The dictionary test stores a lambda here that refers to its own local counter. Left in
        // place, it could be called after that counter is gone.
        AppLifecycleHooks::shared().initCrmCustomerDic = nullptr;
        CrmCache::shared().removeAllMemoryObjects();
        if (openedStore)
            LocalCache::instance().closeDB();
    }
    void openStore()
    {
        // A failing ASSERT leaves just this helper, before the flag is set, so TearDown closes the
        // database only when it was really opened.
        ASSERT_TRUE(LocalCache::instance().openCommonDB());
        openedStore = true;
    }
    // Matches on the path alone, whatever the method. The fixture is built anew for each test, so
    // the count starts from zero there, but within a test it keeps adding up.
    std::size_t sentTo(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& s : crm.sent())
            if (s.path == path)
                ++n;
        return n;
    }
    // Waits for the outcome, then for one more turn of the loop so that a
    // second (wrong) call would be seen.
    void settle(const Outcome& outcome)
    {
        ASSERT_TRUE(testsupport::runUntil([&] { return outcome.calls() > 0; }));
        turnLoopOnce();
    }

    bool openedStore = false;
};

TEST_F(CrmSalesDicTest, IdsThatAreNoWholeNumbersSendNothing)
{
    // Covers a path fragment, an inner space, an empty text, a negative, a fraction, null and
    // full-width digits. The last one would fit into 64 bits, so the accepted range is narrower
    // than that of std::int64_t.
    const Json bad[] = { Json("12/../x"), Json("1 2"), Json(""), Json(-3), Json(2.5), Json(nullptr),
        Json("１２"), Json("1234567890123456789") };
    for (const auto& id : bad) {
        Outcome outcome;
        CrmCommentDic::commentforId(id, [&](const auto&) { ++outcome.successes; }, outcome.failure());
        CrmCommentDic::listForLikesForObjectId(id, 407, [&](const Json&) { ++outcome.successes; }, outcome.failure());
        CrmOpportunityDic::opportunityForObjectIdFromRemote(id, [&](const auto&) { ++outcome.successes; },
            outcome.failure());
        CrmOpportunityDic::commentsForOpportunityIdFormRemote(id, 0, 20, [&](const auto&) { ++outcome.successes; },
            outcome.failure());
        CrmOpportunityDic::deleteOpportunityFromRemote(id, [&](const Json&) { ++outcome.successes; },
            outcome.failure());
        // Each of the five calls has to report its own failure. Waiting for all five also keeps
        // outcome alive until the callbacks that refer to it have run.
        ASSERT_TRUE(testsupport::runUntil([&] { return outcome.failures == 5; })) << id.dump();
        EXPECT_EQ(outcome.successes, 0);
        EXPECT_EQ(outcome.message, "请求失败");
    }
    // Looked at after the loop, so it holds for all 40 calls, eight ids with five calls each.
    EXPECT_TRUE(crm.sent().empty());
}

TEST_F(CrmSalesDicTest, EachRequestGoesToItsPathAndReadsItsReply)
{
    crm.route("GET", "followup/88", CrmRoutes::success({ { "id", 88 }, { "content", "拜访" }, { "type", 1 } }));
    crm.route("GET", "followup/likes", CrmRoutes::success(Json::array({ { { "createdById", "5" } } })));
    crm.route("GET", "followup/replies", CrmRoutes::success(Json::array({ { { "id", 1 } }, { { "id", 2 } } })));
    // The two replies are read differently. For the portal the name inside "item" wins over the
    // outer one, giving "大单" and not "旧"; for objectId the outer name counts and the one in "item"
    // is passed over.
    crm.route("GET", "opportunity/40/portal",
        CrmRoutes::success({ { "id", 40 }, { "name", "旧" }, { "item", { { "name", "大单" } } } }));
    crm.route("GET", "opportunity/41/objectId",
        CrmRoutes::success({ { "id", "41" }, { "name", "对象" }, { "item", { { "name", "不读" } } } }));
    // A successful reply without data has no record to hand over, so it must end in the failure
    // callback, with the general message and status "0" checked below.
    crm.route("GET", "opportunity/42/view", CrmRoutes::success(nullptr));
    // The reply to a create is the bare id of the new record, here as text, and reaches the
    // callback as the number 77.
    crm.route("POST", "opportunity/create", CrmRoutes::success("77"));

    std::shared_ptr<CrmComment> comment;
    Json likes, replies;
    std::shared_ptr<CrmOpportunity> portal, object;
    std::optional<std::int64_t> created;
    Outcome view;
    // Ids are passed both as text and as numbers across these calls, and either form has to lead
    // to the same path or query.
    CrmCommentDic::commentforId(Json("88"), [&](const auto& c) { comment = c; }, nullptr);
    CrmCommentDic::listForLikesForObjectId(88, CrmComment::kObjectType, [&](const Json& l) { likes = l; }, nullptr);
    CrmCommentDic::listForRepliesForObjectId("88", CrmComment::kObjectType, [&](const Json& l) { replies = l; }, nullptr);
    CrmOpportunityDic::opportunityForOpportunityIdFromRemote(40, [&](const auto& o) { portal = o; }, nullptr);
    CrmOpportunityDic::opportunityForObjectIdFromRemote("41", [&](const auto& o) { object = o; }, nullptr);
    CrmOpportunityDic::opportunityInfoForOpportunityIdFromRemote(42, [&](const auto&) { ++view.successes; },
        view.failure());
    CrmOpportunity fresh(Json::parse(R"({"name":"新","customerId":7})"));
    CrmOpportunityDic::saveOpportunityToRemote(fresh, [&](auto id) { created = id; }, nullptr);
    // The requests are under way together, so the wait covers all of them in any order. A default
    // Json is null, which makes is_array() turn true only when the callback has assigned the list.
    ASSERT_TRUE(testsupport::runUntil([&] {
        return comment && likes.is_array() && replies.is_array() && portal && object && view.calls() && created;
    }));
    EXPECT_EQ(comment->commentId(), 88);
    EXPECT_EQ(comment->type(), 1);
    EXPECT_EQ(likes.size(), 1u);
    EXPECT_EQ(replies.size(), 2u);
    EXPECT_EQ(portal->name(), "大单");
    EXPECT_EQ(object->name(), "对象");
    EXPECT_EQ(object->opportunityId(), 41);
    EXPECT_EQ(view.message, "请求失败");
    EXPECT_EQ(view.status, "0");
    EXPECT_EQ(created, 77);
    for (const auto& s : crm.sent())
        if (s.path == "followup/likes" || s.path == "followup/replies") {
            // Query values are text: the object type 407 arrives as "407", and the ids 88 and "88"
            // both arrive as "88".
            EXPECT_EQ(s.query.at("objectType"), "407");
            EXPECT_EQ(s.query.at("objectId"), "88");
        }
    const auto bodies = crm.bodiesSentTo("POST", "opportunity/create");
    ASSERT_EQ(bodies.size(), 1u);
    // The record was given only a name and a customer, yet all seven keys are sent. Unset fields
    // such as the description and the expected time go out as empty strings instead of being left
    // out.
    EXPECT_EQ(bodies[0].size(), 7u);
    EXPECT_EQ(bodies[0]["customerId"], 7);
    EXPECT_EQ(bodies[0]["description"], "");
    EXPECT_EQ(bodies[0]["expectedTime"], "");
}

TEST_F(CrmSalesDicTest, SearchModesGoToTheirPathsAndOthersFailWithoutARequest)
{
    crm.route("POST", "opportunity/my", CrmRoutes::success({ { "items", { { { "id", 1 } } } } }));
    crm.route("POST", "opportunity/sub", CrmRoutes::success({ { "items", Json::array() } }));
    crm.route("POST", "opportunity/all", CrmRoutes::success({ { "items", Json::array() } }));
    // Modes 2 and 5 share one path. A null path marks a mode that has to be refused before a
    // request is made, which here goes for 0, 3 and 6.
    struct Case {
        std::int64_t mode;
        const char* path;
    } cases[] = { { 1, "opportunity/my" }, { 2, "opportunity/all" }, { 4, "opportunity/sub" },
        { 5, "opportunity/all" }, { 0, nullptr }, { 3, nullptr }, { 6, nullptr } };
    for (const auto& c : cases) {
        // The list of sent requests grows over the cases, so each case compares against the count
        // taken just before its own call.
        const auto before = crm.sent().size();
        CrmOpportunitySearchParam param;
        param.searchMode = c.mode;
        param.progress = { 3 };
        Outcome outcome;
        CrmOpportunityDic::opportunitiesFormRemote(param, [&](const auto&) { ++outcome.successes; },
            outcome.failure());
        settle(outcome);
        if (!c.path) {
            EXPECT_EQ(outcome.message, "查询范围错误") << c.mode;
            EXPECT_EQ(outcome.status, "0") << c.mode;
            EXPECT_EQ(crm.sent().size(), before) << c.mode;
            continue;
        }
        ASSERT_EQ(crm.sent().size(), before + 1) << c.mode;
        EXPECT_EQ(crm.sent().back().path, c.path);
        // The whole body is compared, which pins the defaults of an untouched parameter (no scope,
        // limit 20, offset 0) and shows that the mode picks the path but is not sent.
        EXPECT_EQ(crm.sent().back().body(),
            Json::parse(R"({"scope":[],"progress":[3],"limit":20,"offset":0})"));
        EXPECT_EQ(outcome.successes, 1);
    }
}

TEST_F(CrmSalesDicTest, TheOpportunityFeedCachesEachPageUnderTheOpportunityRead)
{
    openStore();
    // Rows are made from the offset asked for: offset 0 gives ids 1000 to 1019 and offset 20 gives
    // 1020 to 1039. Each row is a second newer than the one before, so the highest id is the
    // newest.
    crm.answer("GET", "followup/feed/opportunity/40", [](const CrmRoutes::Sent& sent) {
        const int offset = std::stoi(sent.query.at("offset"));
        Json items = Json::array();
        for (int i = 0; i < 20; ++i)
            // Type-0 follow-ups carry no opportunity in "subId".
            items.push_back({ { "id", 1000 + offset + i }, { "customerId", 7 }, { "type", i % 2 },
                { "subId", i % 2 ? Json(40) : Json(nullptr) }, { "createdAt", 1700000000000 + (offset + i) * 1000 } });
        return CrmRoutes::success({ { "items", items }, { "operations", { "COMMENT_ACCESS" } } });
    });
    for (int offset : { 0, 20 }) {
        // Starts empty on each pass, so the wait below ends with this pass's reply and not with
        // the rows of the previous one.
        std::vector<std::shared_ptr<CrmComment>> page;
        CrmOpportunityDic::commentsForOpportunityIdFormRemote(40, offset, 20, [&](const auto& list) { page = list; },
            nullptr);
        ASSERT_TRUE(testsupport::runUntil([&] { return !page.empty(); }));
        EXPECT_EQ(page.size(), 20u);
        // The rows carry no operations of their own; the permission comes from the "operations"
        // beside the list and has to be passed on to the comments.
        EXPECT_TRUE(page.front()->hasAuthorization("COMMENT_ACCESS"));
        // Only the last page read stays, every row of it.
        const auto cached = CrmOpportunityDic::commentsForOpportunityIdFormLocal(40, 0, 100);
        // Ten of the 20 rows have a null "subId". Finding all 20 shows that rows are filed under
        // the opportunity asked for, 40, and not under the id they carry.
        ASSERT_EQ(cached.size(), 20u);
        // The local list runs from newest to oldest, so the last entry has the page's lowest id:
        // 1000 after the first pass, 1020 after the second, when the first page is gone.
        EXPECT_EQ(cached.back()->commentId(), 1000 + offset);
    }
}

TEST_F(CrmSalesDicTest, TheCacheKeepsTheNewest100AcrossCustomers)
{
    openStore();
    for (std::int64_t customer : { 1, 2, 3 }) {
        Json items = Json::array();
        // Ids and times rise together across customers: customer 1 has 100 to 139, customer 2 has
        // 200 to 239 and customer 3 has 300 to 339. Customer 1 therefore owns the oldest of the
        // 120 rows.
        for (int i = 0; i < 40; ++i)
            items.push_back({ { "id", customer * 100 + i }, { "customerId", customer },
                { "createdAt", (1700000000 + customer * 100 + i) * 1000 } });
        crm.route("GET", "followup/feed/customer/" + std::to_string(customer), CrmRoutes::success({ { "items", items } }));
    }
    for (std::int64_t customer : { 1, 2, 3 }) {
        bool done = false;
        CrmCustomerDic::commentsForCustomerIdFromRemote(customer, 0, 40, [&](const auto&) { done = true; }, nullptr);
        ASSERT_TRUE(testsupport::runUntil([&] { return done; }));
    }
    // The oldest customer's 40 lose 20 to the newer 80.
    EXPECT_EQ(CrmCustomerDic::commentsForCustomerIdFromLocal(1, 0, 100).size(), 20u);
    // The newest customer loses nothing, so the limit of 100 is applied by age over all customers
    // and not as a share for each.
    EXPECT_EQ(CrmCustomerDic::commentsForCustomerIdFromLocal(3, 0, 100).size(), 40u);
    // The 20 dropped rows are 100 to 119, which leaves 120 as the oldest one and so the last in
    // the newest-first list.
    EXPECT_EQ(CrmCustomerDic::commentsForCustomerIdFromLocal(1, 0, 100).back()->commentId(), 120);
}

TEST_F(CrmSalesDicTest, TheDictionaryLoadsWithoutWaitingAndPerUser)
{
    crm.route("GET", "opportunity/dict", CrmRoutes::success(kDictionary));
    // Holds back the reply until release(), so that the state while loading can be looked at
    // without a race.
    auto gate = crm.hold("GET", "opportunity/dict");
    // Nothing known yet: names read as unknown and a new record gets no
    // level or stage, but the call returns at once.
    EXPECT_EQ(CrmOpportunity::dic(), Json::object());
    EXPECT_TRUE(CrmOpportunity::isLoadingDic());
    EXPECT_EQ(CrmOpportunity::progressFullNameForProgress(3), "无");
    EXPECT_FALSE(CrmOpportunity::createNew()->level());
    // The request goes out as the loop turns, hence the wait. It has to stay a single one although
    // the dictionary was read again while loading.
    ASSERT_TRUE(testsupport::runUntil([&] { return sentTo("opportunity/dict") == 1u; }));
    gate->release();
    ASSERT_TRUE(testsupport::runUntil([&] { return !CrmOpportunity::isLoadingDic(); }));
    EXPECT_EQ(CrmOpportunity::dic(), kDictionary);
    // The reply is also stored under the dictionary's key, so that it can be found again later
    // without a request.
    EXPECT_EQ(CrmUtil::getValueforKey(CrmOpportunity::kOppDicKey), kDictionary);

    // Another user has a dictionary of their own, stored apart.
    QZUser::currentUser().setUserId(std::string("502"));
    // Replaces the earlier answer, so from here on a dictionary that turns up cannot have come
    // from a new reply.
    crm.route("GET", "opportunity/dict", CrmRoutes::failure("1", "服务器错误"));
    EXPECT_EQ(CrmOpportunity::dic(), Json::object());
    // A failed load has to end the loading state as well. The dictionary then stays empty and does
    // not show that of user 501.
    ASSERT_TRUE(testsupport::runUntil([&] { return !CrmOpportunity::isLoadingDic(); }));
    EXPECT_EQ(CrmOpportunity::dic(), Json::object());
    EXPECT_EQ(sentTo("opportunity/dict"), 2u);

    // Back to the first: read from the cache, no request.
    QZUser::currentUser().setUserId(std::string("501"));
    EXPECT_EQ(CrmOpportunity::dic(), kDictionary);
    EXPECT_EQ(sentTo("opportunity/dict"), 2u);

    // A sign-in loads again through the hook, after the customer's.
    int customerHook = 0;
    // Has to be set before installShellHooks(), which must keep the function it finds: the single
    // call below still raises the counter to 1.
    AppLifecycleHooks::shared().initCrmCustomerDic = [&] { ++customerHook; };
    CrmOpportunityDic::installShellHooks();
    CrmCache::shared().removeAllMemoryObjects();
    AppLifecycleHooks::shared().initCrmCustomerDic();
    EXPECT_EQ(customerHook, 1);
    EXPECT_FALSE(CrmOpportunity::isLoadingDic());
    EXPECT_EQ(CrmOpportunity::dic(), kDictionary);
}

TEST_F(CrmSalesDicTest, StageAndLevelNamesNewRecordsAndCopies)
{
    // Stored where dic() looks for it, so this test needs no route and can demand at its end that
    // nothing was sent.
    CrmUtil::storeValue(kDictionary, CrmOpportunity::kOppDicKey);
    // Names never load the dictionary themselves.
    EXPECT_EQ(CrmOpportunity::progressNameForProgress(3), "无");
    // This read brings in the stored dictionary. The lookups below depend on it, as the same stage
    // 3 still had no name a line earlier.
    EXPECT_EQ(CrmOpportunity::dic(), kDictionary);
    // The full name adds the percentage in brackets, so stage 4 with "60" becomes "B(60%)". An
    // unknown stage and a missing one both fall back to "无", without brackets and without a
    // percentage.
    struct Case {
        std::optional<std::int64_t> progress;
        const char* name;
        const char* fullName;
        std::optional<std::int64_t> percent;
    } cases[] = {
        { 3, "A", "A(30%)", 30 },
        { 4, "B", "B(60%)", 60 },
        { 9, "无", "无", std::nullopt },
        { std::nullopt, "无", "无", std::nullopt },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CrmOpportunity::progressNameForProgress(c.progress), c.name);
        EXPECT_EQ(CrmOpportunity::progressFullNameForProgress(c.progress), c.fullName);
        EXPECT_EQ(CrmOpportunity::progressPercentForProgress(c.progress), c.percent);
    }
    EXPECT_EQ(CrmOpportunity::levelNameForLevel(8), "一般");
    // An unknown level gives an empty text, unlike an unknown stage, which gives "无".
    EXPECT_EQ(CrmOpportunity::levelNameForLevel(1), "");

    auto fresh = CrmOpportunity::createNew();
    EXPECT_EQ(fresh->expectedAmount(), 1);
    EXPECT_TRUE(fresh->expectedTime());
    EXPECT_EQ(fresh->level(), 7);
    EXPECT_EQ(fresh->progress(), 3);
    // The record holds seconds with a fraction, while the request takes whole milliseconds:
    // 1772442000.5 would go out as 1772442000500, and anything finer is cut off.
    EXPECT_EQ(fresh->toSearchDic()["expectedTime"], static_cast<std::int64_t>(*fresh->expectedTime() * 1000));

    // Read without level or stage: the copy has the dictionary's first ones.
    auto read = CrmBaseModel::createWithDictionary<CrmOpportunity>(Json::parse(R"({"id":5,"name":"单"})"));
    // Reading a record does not fill in the gaps; that happens when it is copied.
    EXPECT_FALSE(read->level());
    auto copy = std::dynamic_pointer_cast<CrmOpportunity>(read->copyWithZone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->level(), 7);
    EXPECT_EQ(copy->progress(), 3);
    // The copy takes over only the default stage and level. Its amount stays at the 0 of the
    // record read and does not become the 1 of a new record.
    EXPECT_EQ(copy->expectedAmount(), 0);
    EXPECT_EQ(copy->opportunityId(), 5);
    EXPECT_EQ(copy->progressFullName(), "A(30%)");
    EXPECT_EQ(copy->levelName(), "重要");
    EXPECT_TRUE(crm.sent().empty());
}

TEST_F(CrmSalesDicTest, TheFormFollowsTheStyle)
{
    CrmUtil::storeValue(kDictionary, CrmOpportunity::kOppDicKey);
    using namespace gnform;
    // Writes each row as "key:type", with a "!" at the end if the row has an action, so that one
    // comparison covers the order, the types and the actions.
    auto keysAndTypes = [](const CrmOpportunity& o) {
        std::vector<std::string> out;
        const auto rows = o.fields();
        for (const auto& row : *rows)
            out.push_back(row[kKey].textForm() + ":" + row[kType].textForm() + (row[kAction].isNothing() ? "" : "!"));
        return out;
    };
    // A new record is typed in directly, and only the customer row carries an action, to pick one.
    auto fresh = CrmOpportunity::createNew();
    EXPECT_EQ(keysAndTypes(*fresh), (std::vector<std::string> { "name:longtext", "customerName:label2edit!",
        "expectedAmount:number", "expectedTime:date", "progress:option", "level:option", "remark:longtext" }));
    // With an id and the edit permission the customer becomes a plain label, while the other six
    // rows each get an action.
    auto editable = CrmBaseModel::createWithDictionary<CrmOpportunity>(
        Json::parse(R"({"id":5,"customerId":7,"operations":["OPPORTUNITY_EDIT"]})"));
    EXPECT_EQ(keysAndTypes(*editable), (std::vector<std::string> { "name:label2edit!", "customerName:label",
        "expectedAmount:label2edit!", "expectedTime:date!", "progress:option!", "level:option!",
        "remark:label2edit!" }));
    // The same record without the permission has no actions at all, and its date row turns into a
    // "datelabel".
    auto readOnly = CrmBaseModel::createWithDictionary<CrmOpportunity>(Json::parse(R"({"id":5,"customerId":7})"));
    EXPECT_EQ(keysAndTypes(*readOnly), (std::vector<std::string> { "name:label", "customerName:label",
        "expectedAmount:label", "expectedTime:datelabel", "progress:label", "level:label", "remark:label" }));

    // The indexes follow the order checked above: row 2 is the amount, row 4 the stage and row 5
    // the level.
    const auto rows = *fresh->fields();
    EXPECT_EQ(rows[4][kOptions].count(), 2u);
    const auto* show = rows[4][kValueTransformer].asTransformer();
    ASSERT_TRUE(show);
    // The row's value is the stage's id, and the transformer turns it into the full name for
    // display.
    EXPECT_EQ(show->forward(GNValue::integer(4)).asText(), "B(60%)");
    const auto* amount = rows[2][kValueTransformer].asTransformer();
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->forward(GNValue::number(1234567.5)).asText(), "1,234,567.50");
    EXPECT_FALSE(rows[5][kHeader]);
    EXPECT_EQ(rows[4][kHeader].textForm(), "");
}

TEST_F(CrmSalesDicTest, TheNotificationCentresReadsSendOneRequestAndOpenTheRecordOrSayWhyNot)
{
    registerCrmSalesScreens();
    crm.route("GET", "customer/object/5", CrmRoutes::success({ { "item", { { "id", 5 }, { "name", "甲" },
        { "operations", { "CUSTOMER_ACCESS" } } } } }));
    // Customer 6 and opportunity 8 come without the access operation and must not open, while
    // comment 9 has no operations either and opens all the same.
    crm.route("GET", "customer/object/6", CrmRoutes::success({ { "item", { { "id", 6 }, { "name", "乙" } } } }));
    crm.route("GET", "opportunity/7/objectId", CrmRoutes::success({ { "id", 7 }, { "operations", { "OPPORTUNITY_ACCESS" } } }));
    crm.route("GET", "opportunity/8/objectId", CrmRoutes::success({ { "id", 8 } }));
    crm.route("GET", "followup/9", CrmRoutes::success({ { "id", 9 } }));
    crm.fail("GET", "followup/10", "1", "跟进记录不存在");
    const auto& hook = CrmSubjectHook::shared();
    struct Case {
        // Points at the hook itself and does not copy it, so the hooks must stay set until the
        // loop is through.
        const CrmSubjectHook::Fetch* fetch;
        std::int64_t id;
        const char* path;
        bool opens;
        // An empty text means that the message is not compared, so customer 6 is checked for
        // staying closed but not for the wording.
        const char* message;
    } cases[] = {
        { &hook.customer, 5, "customer/object/5", true, "" },
        { &hook.customer, 6, "customer/object/6", false, "" },
        { &hook.opportunity, 7, "opportunity/7/objectId", true, "" },
        { &hook.opportunity, 8, "opportunity/8/objectId", false, "无权查看该信息" },
        { &hook.comment, 9, "followup/9", true, "" },
        { &hook.comment, 10, "followup/10", false, "跟进记录不存在" },
    };
    for (const auto& c : cases) {
        int answers = 0;
        bool opened = false;
        std::string message;
        (*c.fetch)(c.id, [&](std::shared_ptr<platform::ViewController> screen, const std::optional<std::string>& m) {
            ++answers;
            opened = screen != nullptr;
            message = m.value_or("");
        });
        ASSERT_TRUE(testsupport::runUntil([&] { return answers > 0; })) << c.path;
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(opened, c.opens) << c.path;
        if (*c.message) {
            EXPECT_EQ(message, c.message) << c.path;
        }
        // One request has to serve both the permission check and the screen, so the record must
        // not be fetched a second time.
        EXPECT_EQ(sentTo(c.path), 1u) << c.path;
    }
    // These hooks are process-wide and TearDown does not touch them, so they are cleared here to
    // keep them out of later tests.
    CrmSubjectHook::shared().customer = nullptr;
    CrmSubjectHook::shared().opportunity = nullptr;
    CrmSubjectHook::shared().comment = nullptr;
}

} // namespace crmsalesdictest
