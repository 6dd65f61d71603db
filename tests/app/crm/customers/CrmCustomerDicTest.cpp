/*
 * Checks how CrmCustomerDic loads, stores and announces the customer dictionary, how it sends the
 * customer requests, and how search parameters turn into request bodies. A test registers canned
 * replies on the fake service, calls static methods of CrmCustomerDic and runs the loop until a
 * counter or a callback shows that the answer has arrived; only then does it read the recorded
 * requests and the stored values. The dictionary, the hooks and the notification observer outlive
 * a single test, so the fixture resets them before and after. The search parameter test runs
 * without that fixture because it sends nothing.
 */
#include "crm/customers/CrmCustomerDic.h"

#include <nlohmann/json.hpp>

#include "CrmCustomerFixture.h"
#include "../CrmOutcome.h"
#include "AppLifecycleHooks.h"
#include "PushHooks.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZClient.h"
#include "crm/customers/CrmContact.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerSearchParam.h"
#include "crm/customers/CrmOpenseaSearchParam.h"
#include "crm/foundation/CrmCache.h"
#include "crm/foundation/CrmCustomField.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/sales/CrmComment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "store/LocalCache.h"
#include "support/CrmCustomerWorld.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"

namespace {

using testsupport::CrmRoutes;
using testsupport::FakeRestReply;
using testsupport::FakeRestService;

// The ids mix numbers and strings on purpose of the lookups: status 3 occurs twice, first as "3"
// (意向) and then as 3 (签约), so a lookup that compares by value and lets the last match win gives
// 签约. statusDefault is 3 as well, which makes a defaulted status distinguishable from a plain 1.
const Json kDictionary = Json::parse(R"({"version":"12","statusDefault":3,
    "status":[{"id":1,"name":"潜在"},{"id":"3","name":"意向"},{"id":3,"name":"签约"}],
    "source":[{"id":2,"name":"展会"}],"category":[{"id":1,"name":"企业"}],"level":[{"id":1,"name":"A"}],
    "statusName":"阶段"})");

using Outcome = CrmOutcome;

class CrmCustomerDicTest : public CrmCustomerFixture {
protected:
    // The dictionary is reset before the hooks go in, so nothing loaded by an earlier test is left
    // when the test starts. The observer only counts the change notifications; the tests wait on
    // that count to know that a refresh has ended.
    void SetUp() override
    {
        CrmCustomerFixture::SetUp();
        CrmCustomerDic::resetDic();
        CrmCustomerDic::installShellHooks();
        platform::NotificationCenter::defaultCenter().addObserver(this, CrmCustomerDic::kCrmCustomerDicChange,
            [this](const platform::Notification&) { ++changes; });
    }
    // The observer's lambda captures this, so it has to be removed before the fixture dies. The
    // three hooks are set back to null because they live in shared objects, and the base fixture
    // is torn down last, in reverse order of SetUp.
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        CrmCustomerDic::resetDic();
        CrmCustomer::dictionaryHook() = nullptr;
        AppLifecycleHooks::shared().initCrmCustomerDic = nullptr;
        PushHooks::shared().refreshCrmCustomerDict = nullptr;
        CrmCustomerFixture::TearDown();
    }

    int changes = 0;
};

// Failed loads repeat without help from the test until five requests have gone out. failedLoads()
// counts load attempts rather than requests, which is why it reaches 6 while the service has seen
// 5.
TEST_F(CrmCustomerDicTest, NothingStoredAndServerDownGivesFiveRequestsThenAPushSendsOneMore)
{
    crm.route("GET", "customer/dict", CrmRoutes::failure("1", "服务器错误"));
    CrmCustomerDic::initDic();
    // The sixth load finds no dictionary and asks no more.
    ASSERT_TRUE(testsupport::runUntil([&] { return CrmCustomerDic::failedLoads() == 6; }));
    EXPECT_EQ(sentTo("customer/dict"), 5u);
    // With no version stored, a request still carries the version parameter, as "0".
    for (const auto& s : crm.sent())
        EXPECT_EQ(s.query.at("version"), "0");
    // A load that fails posts no change, unlike a reply that arrives but lacks a list, as the next
    // test shows.
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(isAbsent(CrmCustomerDic::dic()));

    // Reading the dictionary (above) counted one more load.
    PushHooks::shared().refreshCrmCustomerDict();
    // The count goes from 6 to 7 by the read of dic() and to 8 by the push. Only the push adds a
    // request, so it gets past the limit that stopped the automatic loads, and the total becomes
    // 6.
    ASSERT_TRUE(testsupport::runUntil([&] { return CrmCustomerDic::failedLoads() == 8; }));
    EXPECT_EQ(sentTo("customer/dict"), 6u);
}

// An incomplete reply must not replace a usable dictionary. The reply offers version 8 with a
// status list but no source, so the old text and the old version 7 both have to survive; storing
// the version alone would make later requests claim a dictionary that was never kept.
TEST_F(CrmCustomerDicTest, AReplyWithoutSourceStoresNothingAndPostsOnce)
{
    // Text and version lie under two separate keys, so both are planted and both are checked
    // afterwards.
    CrmUtil::storeValue(kDictionary.dump(), CrmCustomerDic::kDictionaryKey);
    CrmUtil::storeValue("7", CrmCustomerDic::kVersionKey);
    crm.route("GET", "customer/dict", CrmRoutes::success({ { "version", 8 }, { "status", Json::array() } }));
    CrmCustomerDic::refreshDic();
    // The notification comes even though nothing was stored, so an observer can't take it as proof
    // of new content. Here it also marks the point after which the storage can be checked.
    ASSERT_TRUE(testsupport::runUntil([&] { return changes == 1; }));
    EXPECT_EQ(crm.sent().front().query.at("version"), "7");
    EXPECT_EQ(CrmUtil::getValueforKey(CrmCustomerDic::kVersionKey), "7");
    EXPECT_EQ(CrmUtil::getValueforKey(CrmCustomerDic::kDictionaryKey), kDictionary.dump());
    // One request in all: the incomplete reply isn't followed by another try.
    EXPECT_EQ(crm.sent().size(), 1u);
}

TEST_F(CrmCustomerDicTest, AValidReplyIsStoredAndNamesTheCustomersCodes)
{
    crm.route("GET", "customer/dict", CrmRoutes::success(kDictionary));
    CrmCustomerDic::refreshDic();
    // Each refresh in this test posts one change, so the expected count rises by one per refresh
    // and shows which refresh has been answered.
    ASSERT_TRUE(testsupport::runUntil([&] { return changes == 1; }));
    EXPECT_EQ(CrmUtil::getValueforKey(CrmCustomerDic::kVersionKey), "12");
    EXPECT_EQ(CrmCustomerDic::dic()["statusDefault"], 3);

    // The stored version goes back as its number; a version that is no
    // integer goes as 0.
    CrmCustomerDic::refreshDic();
    ASSERT_TRUE(testsupport::runUntil([&] { return changes == 2; }));
    EXPECT_EQ(crm.sent().back().query.at("version"), "12");
    CrmUtil::storeValue("../x", CrmCustomerDic::kVersionKey);
    CrmCustomerDic::refreshDic();
    ASSERT_TRUE(testsupport::runUntil([&] { return changes == 3; }));
    EXPECT_EQ(crm.sent().back().query.at("version"), "0");

    // The last match names the code; a null status is the default one.
    CrmCustomer customer(Json { { "id", 5 }, { "status", nullptr }, { "source", "2" } });
    // The null status becomes statusDefault, 3. Two entries match 3, and the later one gives 签约.
    // The source is the string "2" while the dictionary holds the number 2, so codes have to match
    // across the two kinds.
    EXPECT_EQ(customer.status(), 3);
    EXPECT_EQ(customer.statusName(), "签约");
    EXPECT_EQ(customer.sourceName(), "展会");
    // A customer built without any JSON takes the default status too, and has no id, which is what
    // later sends it to the create path.
    CrmCustomer fresh;
    EXPECT_EQ(fresh.status(), 3);
    EXPECT_FALSE(fresh.customerId());

    // Logout forgets the dictionary of this organisation.
    platform::NotificationCenter::defaultCenter().post(kUserDidLogoutNotification);
    QZUser::currentUser().setUserId(std::string("777"));
    // The read below may start a load of its own. A request that gets no answer can't bring the
    // dictionary back, so an absent result shows that the logout dropped it.
    crm.route("GET", "customer/dict", FakeRestReply::never());
    EXPECT_TRUE(isAbsent(CrmCustomerDic::dic()));
}

// Calls the request methods once or more against one set of routes and checks afterwards what was
// sent. The success blocks check how the replies are read, and the bodies are compared at the end.
TEST_F(CrmCustomerDicTest, EveryRequestGoesToItsPathWithItsBody)
{
    crm.route("POST", "customer/create", CrmRoutes::success("9001"));
    crm.route("POST", "customer/12/update", CrmRoutes::success(nullptr));
    crm.route("POST", "customer/search/my", CrmRoutes::success({ { "items", { { { "id", 1 }, { "name", "甲" } } } } }));
    crm.route("POST", "customer/search/sub", CrmRoutes::success({ { "items", Json::array() } }));
    crm.route("POST", "customer/search/all", CrmRoutes::success({ { "items", Json::array() } }));
    crm.route("POST", "customer/search/company/all", CrmRoutes::success({ { "items", { { { "id", 2 } } } } }));
    crm.route("POST", "customer/contacts/update", CrmRoutes::success(nullptr));
    crm.route("GET", "contact/feed/customer/12",
              CrmRoutes::success({ { "items", { { { "id", 3 }, { "name", "王" } } } }, { "operations", { "CONTACT_EDIT" } } }));
    crm.route("GET", "customer/12/mobile",
              CrmRoutes::success({ { "phone", "010-1" }, { "contactPhone", { { { "name", "王" }, { "phone", "1,2" } } } } }));
    crm.route("POST", "customer/12/comment", CrmRoutes::success(nullptr));
    crm.route("GET", "customer/statics/amount",
              CrmRoutes::success({ { "ownedCustomerCount", "4" }, { "jointCustomerCount", 2 }, { "containsUnknownState", true } }));
    crm.route("POST", "customer/statics", CrmRoutes::success({ { "items", { { { "status", 1 }, { "count", 3 } } } } }));
    crm.route("GET", "customer/create/pre",
              CrmRoutes::success({ { "isCreateCustomer", true }, { "message", "可以" },
                                   { "customFieldView", { { { "id", 70 }, { "type", 1 }, { "name", "备注2" } } } } }));

    // Each success block adds one to done. A single failure collector serves all calls, since none
    // of them may fail.
    int done = 0;
    Outcome none;
    CrmCustomer created;
    created.setName("新客户");
    // The id decides the path: the created customer has none and goes to customer/create, while
    // the one with id 12 goes to customer/12/update.
    CrmCustomerDic::saveCustomerToRemote(created, [&](const Json& r) { EXPECT_EQ(r["data"], "9001"); ++done; }, none.failure());
    CrmCustomer existing(Json { { "id", 12 }, { "name", "老客户" } });
    CrmCustomerDic::saveCustomerToRemote(existing, [&](const Json&) { ++done; }, none.failure());
    // Modes 1, 2 and 3 share the path customer/search/my, mode 4 goes to the subordinates' path
    // and mode 5 to customer/search/all. That is why three requests are expected for search/my
    // further down.
    for (std::int64_t mode : { 1, 2, 3, 4, 5 }) {
        CrmCustomerSearchParam param;
        param.searchMode = mode;
        CrmCustomerDic::customersForParam(param, [&](const auto&) { ++done; }, none.failure());
    }
    // The search mode stays unset here. customersForParam refuses such a parameter, but this check
    // has a fixed path of its own and goes through.
    CrmCustomerSearchParam check;
    check.searchString = "甲";
    CrmCustomerDic::customerCheckForParam(check, [&](const auto& list) { EXPECT_EQ(list.size(), 1u); ++done; }, none.failure());
    CrmCustomerDic::updateContactsToRemote({}, 12, [&](const Json&) { ++done; }, none.failure());
    // The operations arrive once beside the items, so they are handed to the block and also given
    // to each contact.
    CrmCustomerDic::contactsForCustomerIdFromRemote(12, [&](const auto& contacts, const Json& operations) {
        EXPECT_EQ(contacts.size(), 1u);
        EXPECT_EQ(operations, Json({ "CONTACT_EDIT" }));
        EXPECT_TRUE(contacts[0]->hasAuthorization("CONTACT_EDIT")) << "each contact gets the list's operations";
        ++done;
    }, none.failure());
    CrmCustomerDic::phonesForCustomer(12, [&](const std::string& phone, const Json& contacts) {
        EXPECT_EQ(phone, "010-1");
        EXPECT_EQ(contacts[0]["phone"], "1,2");
        ++done;
    }, none.failure());
    CrmCustomerDic::sendCommentForCustomerIdToRemote(12, { { "content", "拜访" } }, [&](const Json&) { ++done; }, none.failure());
    // The reply holds "4" as a string, 2 as a number and no count for subordinates; the block gets
    // 4, 2 and 0.
    CrmCustomerDic::customerAmount([&](std::int64_t owned, std::int64_t joint, std::int64_t sub) {
        EXPECT_EQ(owned, 4);
        EXPECT_EQ(joint, 2);
        EXPECT_EQ(sub, 0);
        ++done;
    }, none.failure());
    // Reads its flag from the same customer/statics/amount reply as the call above, so a change to
    // that route touches both.
    CrmCustomerDic::hasUnkownCustomerStatus(1, [&](bool unknown) { EXPECT_TRUE(unknown); ++done; }, none.failure());
    CrmCustomerDic::customerStatusForParam(std::nullopt, [&](const Json& items) { EXPECT_EQ(items.size(), 1u); ++done; },
                                           none.failure());
    CrmCustomerDic::customerInfoPreCreatedSuccess([&](bool may, const std::string& message, const auto& fields) {
        EXPECT_TRUE(may);
        EXPECT_EQ(message, "可以");
        ASSERT_EQ(fields.size(), 1u);
        EXPECT_EQ(fields[0]->fieldId(), "70");
        ++done;
    }, none.failure());
    // Sixteen successes are due: two saves, five searches, the check, and eight further calls. The
    // wait also ends at the first failure, so that the next line can print its message instead of
    // running into a timeout.
    ASSERT_TRUE(testsupport::runUntil([&] { return done == 16 || none.calls() > 0; }));
    EXPECT_EQ(none.calls(), 0) << none.message;

    // Bodies are kept by method and path, and a later request to the same path overwrites an
    // earlier one. For search/my just the last of three remains, so that path is counted rather
    // than compared.
    std::map<std::string, Json> bodies;
    for (const auto& s : crm.sent())
        bodies[s.method + " " + s.path] = s.body();
    EXPECT_EQ(sentTo("customer/search/my"), 3u);
    EXPECT_EQ(bodies["POST customer/create"]["name"], "新客户");
    // No kDictionary is stored in this test, and the new customer goes out with status 1; with
    // that dictionary a fresh customer has status 3.
    EXPECT_EQ(bodies["POST customer/create"]["status"], 1);
    EXPECT_EQ(bodies["POST customer/12/update"]["name"], "老客户");
    EXPECT_EQ(bodies["POST customer/search/company/all"]["item"], "甲");
    // The check sends the full search body, the same eleven keys that toSearchDic() gives for an
    // untouched parameter, not just the text in "item".
    EXPECT_EQ(bodies["POST customer/search/company/all"].size(), 11u);
    // An empty contact list is sent as an empty array and not left out.
    EXPECT_EQ(bodies["POST customer/contacts/update"], (Json { { "customerId", 12 }, { "contactIds", Json::array() } }));
    EXPECT_EQ(bodies["POST customer/12/comment"], (Json { { "content", "拜访" } }));
    // A missing parameter still produces all five filter keys, each as an empty array.
    EXPECT_EQ(bodies["POST customer/statics"],
              (Json { { "scope", Json::array() }, { "status", Json::array() }, { "source", Json::array() },
                      { "category", Json::array() }, { "level", Json::array() } }));
    for (const auto& s : crm.sent())
        if (s.path == "contact/feed/customer/12") {
            EXPECT_EQ(s.query.at("offset"), "0");
            EXPECT_EQ(s.query.at("limit"), "200");
        }
}

// Six calls with an unset mode, a missing id or a negative id. Each must end in its failure block
// with the general message and must not reach the service.
TEST_F(CrmCustomerDicTest, RefusedArgumentsSendNothingAndFail)
{
    Outcome outcome;
    int successes = 0;
    CrmCustomerSearchParam unset;  // mode 0
    CrmCustomerDic::customersForParam(unset, [&](const auto&) { ++successes; }, outcome.failure());
    CrmCustomerDic::customerInfoForCustomerIdFromRemote(std::nullopt, [&](const auto&) { ++successes; }, outcome.failure());
    CrmCustomerDic::customerForDetailViewWithObjectIdFromRemote(-4, [&](const auto&) { ++successes; }, outcome.failure());
    CrmCustomerDic::phonesForCustomer(-1, [&](const std::string&, const Json&) { ++successes; }, outcome.failure());
    CrmCustomerDic::commentsForCustomerIdFromRemote(std::nullopt, 0, 20, [&](const auto&) { ++successes; }, outcome.failure());
    CrmCustomerDic::updateContactsToRemote({ 1 }, -2, [&](const Json&) { ++successes; }, outcome.failure());
    // Waiting for exactly six failures shows that every refused call reports back, so a caller
    // isn't left waiting.
    ASSERT_TRUE(testsupport::runUntil([&] { return outcome.failures == 6; }));
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(outcome.message, CrmCustomerDic::kRequestFailed);
    EXPECT_TRUE(crm.sent().empty());
}

// A reply with status "0" can still be a failure for the detail view: the data may be absent, of
// the wrong kind, or without the CUSTOMER_ACCESS operation. In the last case the values in "item"
// override the outer ones, so 新 replaces 旧, and the operations found there grant the access.
TEST_F(CrmCustomerDicTest, DetailFailuresInTheReplyReachOnlyTheFailureBlock)
{
    struct Case {
        const char* name;
        Json data;
        int successes;
        const char* message;
    } cases[] = {
        { "no data", nullptr, 0, "请求失败" },
        { "data of the wrong kind", Json::array({ 1 }), 0, "请求失败" },
        { "no access", { { "message", "无权查看" }, { "item", { { "id", 7 } } } }, 0, "无权查看" },
        { "access in the merged item", { { "name", "旧" }, { "item", { { "name", "新" }, { "operations", { "CUSTOMER_ACCESS" } } } } },
          1, "" },
    };
    for (const auto& c : cases) {
        // A null in the table means a reply without a "data" key at all, which differs from a
        // reply whose data is an array.
        crm.reply("GET", "customer/object/7", c.data.is_null() ? FakeRestReply::json({ { "status", "0" } }) : CrmRoutes::success(c.data));
        Outcome outcome;
        std::shared_ptr<CrmCustomer> got;
        CrmCustomerDic::customerForDetailViewWithObjectIdFromRemote(7, [&](const auto& customer) {
            ++outcome.successes;
            got = customer;
        }, outcome.failure());
        // calls() adds successes and failures, so the loop ends whichever block is called, and the
        // lines after it tell which one it was.
        ASSERT_TRUE(testsupport::runUntil([&] { return outcome.calls() == 1; })) << c.name;
        EXPECT_EQ(outcome.successes, c.successes) << c.name;
        if (c.successes) {
            EXPECT_EQ(got->name(), "新") << c.name;
        } else {
            EXPECT_EQ(outcome.message, c.message) << c.name;
            // The status passed on is that of the reply, "0", even though the outcome is a
            // failure; a caller can't tell these failures by the status.
            EXPECT_EQ(outcome.status, "0") << c.name;
        }
    }
    // The info request asks for no access.
    crm.reply("GET", "customer/7/view", CrmRoutes::success({ { "id", 7 }, { "name", "丙" } }));
    Outcome info;
    CrmCustomerDic::customerInfoForCustomerIdFromRemote(7, [&](const auto&) { ++info.successes; }, info.failure());
    ASSERT_TRUE(testsupport::runUntil([&] { return info.calls() == 1; }));
    EXPECT_EQ(info.successes, 1);
}

// When the server itself refuses, its own message reaches the failure block instead of the general
// one.
TEST_F(CrmCustomerDicTest, PrincipalIdsFailureEndsInTheFailureBlock)
{
    crm.reply("GET", CrmCustomerDic::kPrincipalIdsApi, CrmRoutes::failure("2", "没有权限"));
    Outcome outcome;
    CrmCustomerDic::orgsAndUsersByLoginerWithSuccessBlock([&](const Json&) { ++outcome.successes; }, outcome.failure());
    ASSERT_TRUE(testsupport::runUntil([&] { return outcome.calls() == 1; }));
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.message, "没有权限");
}

TEST_F(CrmCustomerDicTest, TheFollowUpCacheKeepsOnlyTheLastPage)
{
    // The follow-ups are written to the local database, so it has to be open before the first page
    // arrives.
    ASSERT_TRUE(LocalCache::instance().openCommonDB());
    // Builds a page of two follow-ups with consecutive ids: page(21) holds 21 and 22. The
    // operations stand beside the items, not inside them.
    auto page = [](int first) {
        Json items = Json::array();
        for (int i = first; i < first + 2; ++i)
            items.push_back({ { "id", i }, { "customerId", 12 }, { "content", "跟进" + std::to_string(i) } });
        return CrmRoutes::success({ { "items", items }, { "operations", { "COMMENT_CREATE" } } });
    };
    // The first value also gives the offset: 1 asks from offset 0 and 21 from offset 20, which are
    // two neighbouring pages of 20.
    for (int first : { 1, 21 }) {
        crm.reply("GET", "followup/feed/customer/12", page(first));
        std::size_t got = 0;
        CrmCustomerDic::commentsForCustomerIdFromRemote(12, first - 1, 20, [&](const auto& list) {
            for (const auto& comment : list)
                EXPECT_TRUE(comment->hasAuthorization("COMMENT_CREATE")) << "each gets the page's operations";
            got = list.size();
        }, nullptr);
        ASSERT_TRUE(testsupport::runUntil([&] { return got == 2; }));
    }
    // A limit of 50 would return all four follow-ups if both pages had been kept. Getting two,
    // with ids from 21 up, shows that the second page replaced the first.
    auto cached = CrmCustomerDic::commentsForCustomerIdFromLocal(12, 0, 50);
    ASSERT_EQ(cached.size(), 2u);
    for (const auto& c : cached) {
        EXPECT_GE(c->commentId().value_or(0), 21);
        EXPECT_TRUE(c->operations().empty()) << "a cached follow-up has only what its own object held";
    }
    LocalCache::instance().closeDB();
}

// The ids run from 100000 to 299999, so the customer at index n has the id 100000 + n. In mode 1
// each third one counts: offset 66665 is index 199995, id 299995, and one more follows at 299998.
// In mode 4 the term fits the ten names from 299990 to 299999, of which three are subordinates'
// customers.
TEST_F(CrmCustomerDicTest, TwoHundredThousandCustomersPageToTheirEnd)
{
    constexpr std::size_t kCount = 200000;
    testsupport::CrmCustomerWorld::serve(crm, kCount);
    struct Case {
        std::int64_t mode;
        std::int64_t offset;
        std::optional<std::string> term;
        std::vector<std::int64_t> ids;
    } cases[] = {
        { 5, kCount - 3, std::nullopt, { 299997, 299998, 299999 } },
        { 5, kCount, std::nullopt, {} },
        { 1, 66665, std::nullopt, { 299995, 299998 } },  // every third is the user's own
        { 4, 0, std::string("客户29999"), { 299991, 299994, 299997 } },  // subordinates' named so
    };
    for (const auto& c : cases) {
        CrmCustomerSearchParam param;
        param.searchMode = c.mode;
        param.offset = c.offset;
        param.searchString = c.term;
        // The optional tells an unanswered search from an empty answer. The second case starts
        // exactly at the end and must deliver an empty list, not silence.
        std::optional<std::vector<std::int64_t>> ids;
        CrmCustomerDic::customersForParam(param, [&](const auto& customers) {
            ids.emplace();
            for (const auto& customer : customers)
                ids->push_back(customer->customerId().value_or(0));
        }, nullptr);
        ASSERT_TRUE(testsupport::runUntil([&] { return ids.has_value(); })) << c.offset;
        EXPECT_EQ(*ids, c.ids) << c.mode << " " << c.offset;
    }
    // What the searches were sent, as the recorder keeps it.
    const auto bodies = crm.bodiesSentTo("POST", "customer/search/all");
    // Only the two mode 5 cases use this path. The second asked from offset 200000, with the
    // default limit of 20.
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[1]["offset"], kCount);
    EXPECT_EQ(bodies[1]["limit"], 20);
}

TEST(CrmCustomerSearchParamTest, SearchDictionariesAndCopies)
{
    CrmCustomerSearchParam fresh;
    // Unset filters are sent as empty arrays and an unset text as "", so the body has the same
    // keys whatever was chosen.
    EXPECT_EQ(fresh.toSearchDic(),
              (Json { { "scope", Json::array() }, { "customerType", 0 }, { "item", "" }, { "status", Json::array() },
                      { "source", Json::array() }, { "category", Json::array() }, { "level", Json::array() },
                      { "orderType", 3 }, { "orderDirection", 1 }, { "offset", 0 }, { "limit", 20 } }));
    CrmCustomerSearchParam param;
    // Entries come in as whole dictionary objects and go out as bare ids in their own kind, here 2
    // and "5". A key the parameter doesn't know is ignored.
    param.setSearchParamByDictionary({ { "status", { { { "id", 2 }, { "name", "意向" } }, { { "id", "5" } } } }, { "unknown", 1 } });
    // A copy has lists of its own: the third status added to it leaves the original at two.
    // Screens can therefore change a copy without touching the query it came from.
    CrmCustomerSearchParam copied = param;
    copied.status.push_back({ { "id", 9 } });
    EXPECT_EQ(param.toSearchDic()["status"], Json({ 2, "5" }));
    EXPECT_EQ(copied.toSearchDic()["status"].size(), 3u);

    // Only a non-empty string names a sea. The number 7 gives no ids while "7" gives one, so the
    // kind of the value matters and not just its content.
    struct SeaCase {
        Json seaId;
        Json ids;
    } seas[] = { { -1, Json::array() }, { "", Json::array() }, { 7, Json::array() }, { "7", Json({ "7" }) } };
    for (const auto& c : seas) {
        CrmOpenseaSearchParam sea;
        sea.seaId = c.seaId;
        const Json dic = sea.toSearchParam();
        EXPECT_EQ(dic["ids"], c.ids) << c.seaId;
        // The default order here is 2 and 2, unlike the 3 and 1 of CrmCustomerSearchParam.
        EXPECT_EQ(dic["orderType"], 2);
        EXPECT_EQ(dic["orderDirection"], 2);
        EXPECT_EQ(dic["item"], "");
    }
}

} // namespace
