/*
 * Asks the demo service for customers, their details, menus and home tiles through the app's own
 * request classes, and compares the answers with the seeded world. search() and detail() wrap the
 * callback requests into return values, and mode() prepares the search parameters they start from.
 * Several tests also write something and read it back through the same requests. Expected counts
 * and ids depend on the seed, so a change there has to be matched here.
 */
#include "DemoCrmCustomers.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include <set>

#include <unicode/coll.h>
#include <unicode/locid.h>

#include "SDK/NetClient/JsonAccess.h"
#include "contacts/Contact.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/customers/CrmCustomerSearchParam.h"
#include "crm/customers/CrmSalesLeadsDic.h"
#include "crm/foundation/CrmIndexPageDic.h"
#include "crm/sales/CrmOpportunity.h"
#include "crm/sales/CrmOpportunityDic.h"
#include "demo/DemoSignedInTest.h"

namespace democrmcustomerstest {

using testsupport::runUntil;

// Whether one name comes before another by pinyin, as the zh collation has it.
bool byPinyin(const std::string& a, const std::string& b)
{
    // Built once, on the first comparison, and kept for the rest of the run, since sorting checks
    // call this function many times.
    static const std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<icu::Collator>(icu::Collator::createInstance(icu::Locale("zh"), status));
    }();
    // ICU calls do nothing when handed a status that already holds an error, so each comparison
    // starts with a fresh one.
    UErrorCode status = U_ZERO_ERROR;
    // Equal names give false, as the strict ordering that std::is_sorted expects requires.
    return collator->compareUTF8(a, b, status) == UCOL_LESS;
}

// The CRM's customers over the repository's world, asked through the app's
// own request group, signed in as 王小明 (1001): he owns 21 customers (four
// of them for the owner, joint-follower and contact screens),
// follows 5 of 李娜's jointly and manages 张伟's 9 (one in a status the
// dictionary does not know); four lie in open seas.
class DemoCrmCustomersTest : public demotest::SignedInDemoTest {
protected:
    // The ids and names run in parallel, in the order of the reply. A failure tells a refused
    // search from one that found nothing.
    struct Page {
        std::vector<std::int64_t> ids;
        std::vector<std::string> names;
        std::optional<std::string> failure;
    };
    Page search(CrmCustomerSearchParam param)
    {
        Page page;
        bool done = false;
        CrmCustomerDic::customersForParam(param,
            [&](const std::vector<std::shared_ptr<CrmCustomer>>& customers) {
                for (const auto& c : customers) {
                    page.ids.push_back(c->customerId().value_or(0));
                    page.names.push_back(c->name());
                }
                done = true;
            },
            [&](const std::string& message, const std::string&) {
                page.failure = message;
                done = true;
            });
        EXPECT_TRUE(runUntil([&] { return done; })) << console.str();
        return page;
    }
    // The default limit of 50 lies above the largest expected list, 35, so a search without paging
    // gets a scope whole.
    static CrmCustomerSearchParam mode(std::int64_t m, std::int64_t offset = 0, std::int64_t limit = 50)
    {
        CrmCustomerSearchParam param;
        param.searchMode = m;
        param.offset = offset;
        param.limit = limit;
        return param;
    }
    // Gives null when the service refuses. The message is written to failure in that case alone;
    // after a success the string keeps what it held.
    std::shared_ptr<CrmCustomer> detail(std::int64_t id, std::string* failure = nullptr)
    {
        std::shared_ptr<CrmCustomer> found;
        bool done = false;
        CrmCustomerDic::customerForDetailViewWithObjectIdFromRemote(id,
            [&](const std::shared_ptr<CrmCustomer>& c) {
                found = c;
                done = true;
            },
            [&](const std::string& message, const std::string&) {
                if (failure)
                    *failure = message;
                done = true;
            });
        EXPECT_TRUE(runUntil([&] { return done; })) << console.str();
        return found;
    }
};

TEST_F(DemoCrmCustomersTest, EachScopeListsItsCustomersPageByPage)
{
    struct Case {
        std::int64_t mode;
        // The counts fit together: 26 is the 21 owned plus the 5 followed jointly, and 35 adds the
        // 9 of the subordinate.
        std::size_t count;
    } cases[] = { { 1, 26 }, { 2, 21 }, { 3, 5 }, { 4, 9 }, { 5, 35 } };
    for (const auto& c : cases) {
        const Page page = search(mode(c.mode));
        EXPECT_FALSE(page.failure) << c.mode;
        EXPECT_EQ(page.ids.size(), c.count) << c.mode;
        EXPECT_TRUE(std::is_sorted(page.names.begin(), page.names.end(), byPinyin)) << "by name, ascending, by default";
        // The same list in pages of 7 has every customer once.
        std::set<std::int64_t> paged;
        // Offsets 0 to 56 make nine pages with room for 63 customers, so the last ones run past
        // the end and come back empty. The insert catches a customer that appears on two pages,
        // and the comparison after the loop catches one that appears on none.
        for (std::int64_t offset = 0; offset < 60; offset += 7)
            for (auto id : search(mode(c.mode, offset, 7)).ids)
                EXPECT_TRUE(paged.insert(id).second) << c.mode << " " << id;
        EXPECT_EQ(paged, std::set<std::int64_t>(page.ids.begin(), page.ids.end())) << c.mode;
    }
}

TEST_F(DemoCrmCustomersTest, SearchesFilterByTextCodesAndOrder)
{
    auto byText = mode(5);
    byText.searchString = "物流";
    // Names go by pinyin, as a Chinese reader looks them up: bei before lan
    // (in code order 兰 comes first), and back again when descending.
    EXPECT_EQ(search(byText).names, (std::vector<std::string> { "北辰物流集团", "兰州丝路物流有限公司" }));
    // The same two names must come back in reverse, which shows that the direction is honoured and
    // not just the default order repeated.
    byText.orderType = 3;
    byText.orderDirection = 2;
    EXPECT_EQ(search(byText).names, (std::vector<std::string> { "兰州丝路物流有限公司", "北辰物流集团" }));

    auto byStatus = mode(2);
    byStatus.status = Json::array({ { { "id", 3 } } });
    // For example, 7003 gives 2 % 4 = 2 and 7007 gives 6 % 4 = 2, whereas 7004 would give 3.
    for (auto id : search(byStatus).ids)
        EXPECT_EQ((id - 7001) % 4, 2) << "the seed gives every fourth customer status 3";
    // The loop above passes without a single check when the list is empty, so this makes sure that
    // there was something to check.
    EXPECT_FALSE(search(byStatus).ids.empty());

    auto newestFirst = mode(2);
    newestFirst.orderType = 1;
    newestFirst.orderDirection = 2;
    const auto ids = search(newestFirst).ids;
    ASSERT_FALSE(ids.empty());
    // Creation time cannot be read from the page, so the ids stand in for it: newest first means
    // descending ids.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end(), std::greater<>())) << "the seed creates later ids later";
}

TEST_F(DemoCrmCustomersTest, GrantsFollowWhoTheViewerIsToTheCustomer)
{
    // Each row is a different relation between the viewer and the customer. Editing and moving to
    // an open sea are granted separately, so rows 7003 and 7004 withhold one of them each.
    struct Case {
        std::int64_t id;
        bool edit, putOpenSea;
    } cases[] = {
        { 7001, true, true },    // his own
        { 7003, false, true },   // his own, editing withheld
        { 7004, true, false },   // his own, moving to an open sea withheld
        { 7002, false, false },  // 李娜's, followed jointly
        { 7029, true, false },   // 张伟's, his subordinate
        { 7037, false, false },  // in an open sea
    };
    for (const auto& c : cases) {
        const auto customer = detail(c.id);
        ASSERT_TRUE(customer) << c.id;
        EXPECT_EQ(customer->hasAuthorization("CUSTOMER_EDIT"), c.edit) << c.id;
        EXPECT_EQ(customer->hasAuthorization("CUSTOMER_PUT_OPENSEA"), c.putOpenSea) << c.id;
    }
    // Shared by both refusals below. Each overwrites it, so the two messages show that a forbidden
    // customer and a missing one are told apart.
    std::string failure;
    EXPECT_FALSE(detail(7020, &failure)) << "李娜's own customer is not his to open";
    EXPECT_EQ(failure, "你没有查看该客户的权限");
    EXPECT_FALSE(detail(7999, &failure));
    EXPECT_EQ(failure, "客户不存在");
}

TEST_F(DemoCrmCustomersTest, TheOpportunityCounterFollowsTheOpportunitiesOfTheSalesWorld)
{
    // Opens the customer anew each time, so the count is the service's current one. The -1 for a
    // customer that cannot be opened matches no real count and makes the comparison fail without
    // touching a null pointer.
    const auto counted = [&](std::int64_t id) {
        const auto customer = detail(id);
        return customer ? customer->opportunityCount().get<std::int64_t>() : -1;
    };
    struct Case {
        std::int64_t id;
        std::int64_t opportunities;
    } cases[] = { { 7005, 43 }, { 7001, 2 }, { 7003, 1 } };  // 7005: three and forty more
    for (const auto& c : cases)
        EXPECT_EQ(counted(c.id), c.opportunities) << c.id;

    // One added counts at once, and no more once deleted.
    std::optional<std::int64_t> created;
    bool done = false;
    CrmOpportunityDic::saveOpportunityToRemote(CrmOpportunity(Json { { "name", "新机会" }, { "customerId", 7003 } }),
        [&](std::optional<std::int64_t> id) {
            created = id;
            done = true;
        },
        [&](const std::string&, const std::string&) { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; })) << console.str();
    ASSERT_TRUE(created);
    // 7003 had one opportunity in the table above, and the new one makes two.
    EXPECT_EQ(counted(7003), 2);
    // Still true from the save; left so, the next wait would end before the deletion is answered.
    done = false;
    // Both callbacks merely end the wait. Whether the deletion took effect is judged by the count
    // that follows.
    CrmOpportunityDic::deleteOpportunityFromRemote(Json(*created), [&](const Json&) { done = true; },
        [&](const std::string&, const std::string&) { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; })) << console.str();
    EXPECT_EQ(counted(7003), 1);
}

TEST_F(DemoCrmCustomersTest, TheDictionaryAndTheMenusAreVersioned)
{
    // The two requests run side by side: their replies may land in either order.
    std::map<std::int64_t, Json> replies;
    // Version is captured by value because the callback runs after the loop has moved on. It also
    // serves as the key, so each reply is stored under its own request whatever the order. A
    // failed request adds no entry, and the wait below then fails.
    for (std::int64_t version : { 0, 3 })
        CrmCustomerDic::customerDicFromRomote(version, [&, version](const Json& reply) { replies[version] = reply["data"]; }, nullptr);
    ASSERT_TRUE(runUntil([&] { return replies.size() == 2; })) << console.str();
    EXPECT_EQ(replies[0]["status"].size(), 4u);
    EXPECT_TRUE(replies[0]["source"].is_array());
    EXPECT_EQ(replies[3], Json({ { "version", 3 } })) << "an app that holds the version gets no lists";

    std::vector<Json> menus;
    // Three replies are expected in all: the industry menu asked with versions 0 and 1, and the
    // city menu asked with 0.
    for (int version : { 0, 1 })
        CrmSalesLeadsDic::industryDic(version, [&](const Json& data) { menus.push_back(data); }, nullptr);
    CrmSalesLeadsDic::cityDic(0, [&](const Json& data) { menus.push_back(data); }, nullptr);
    ASSERT_TRUE(runUntil([&] { return menus.size() == 3; })) << console.str();
    for (const auto& menu : menus)
        EXPECT_TRUE(menu.contains("version"));
    // Two of the three replies carry lists. They are counted and not picked by index, because the
    // order of arrival is not fixed.
    EXPECT_EQ(std::count_if(menus.begin(), menus.end(), [](const Json& m) { return m.contains("items"); }), 2);
}

TEST_F(DemoCrmCustomersTest, TheHomeKeepsEachUsersTileOrder)
{
    // Reads the order from the service on each call, so the second use shows what was really
    // stored. A tile without an id would appear as -1 and spoil the comparison.
    const auto savedIds = [&] {
        std::vector<std::int64_t> ids;
        bool done = false;
        CrmIndexPageDic::pageOrderSuccess(
            [&](const std::vector<Json>& items) {
                for (const auto& item : items)
                    ids.push_back(jsonIntegerAtPath(item, "id", -1));
                done = true;
            },
            nullptr);
        EXPECT_TRUE(runUntil([&] { return done; })) << console.str();
        return ids;
    };
    // The order before this user has saved one; note that 10 comes after 3.
    EXPECT_EQ(savedIds(), (std::vector<std::int64_t> { 1, 2, 3, 10, 4, 5, 6, 7, 8, 9 }));

    // Both callbacks fill it, so a refusal ends the wait as well and shows its own status where
    // "0" is expected.
    std::optional<std::string> status;
    CrmIndexPageDic::updatePageOrder({ 9, 8, 7, 6, 5, 4, 3, 2, 1, 10 },
        [&](const Json& reply) { status = jsonStringAtPath(reply, "status"); },
        [&](const std::string&, const std::string& s) { status = s; });
    ASSERT_TRUE(runUntil([&] { return status.has_value(); })) << console.str();
    EXPECT_EQ(*status, "0");
    EXPECT_EQ(savedIds(), (std::vector<std::int64_t> { 9, 8, 7, 6, 5, 4, 3, 2, 1, 10 }));
}

TEST_F(DemoCrmCustomersTest, ACustomerShowsItsRemarksCustomFieldsAndPhones)
{
    const auto customer = detail(7001);
    ASSERT_TRUE(customer);
    // A set, so several fields of one type count once and their order does not matter.
    std::set<std::int64_t> types;
    for (const auto& field : customer->customFields())
        types.insert(field->type());
    EXPECT_EQ(types, (std::set<std::int64_t> { 1, 4, 7, 10, 11 })) << "a field of every type";
    EXPECT_EQ(customer->customFieldValues().size(), 5u);
    EXPECT_EQ(customer->remarks()["images"].asList().size(), 2u);
    EXPECT_EQ(customer->remarks()["files"].asList().size(), 1u);

    // Doubles as the signal that the reply has come. The contacts' phones are stored in the same
    // callback, so they are there too once the wait ends.
    std::optional<std::string> phone;
    Json contactPhones;
    CrmCustomerDic::phonesForCustomer(7001,
        [&](const std::string& p, const Json& contacts) {
            phone = p;
            contactPhones = contacts;
        },
        nullptr);
    ASSERT_TRUE(runUntil([&] { return phone.has_value(); })) << console.str();
    EXPECT_EQ(*phone, "021-55501234");
    EXPECT_FALSE(contactPhones.empty());
}

TEST_F(DemoCrmCustomersTest, TheSubordinatesListTakesTheFilterPanelsPeopleAndTheUnknownStatus)
{
    // Optional so that a reply of false can be told from no reply yet.
    std::optional<bool> unknown;
    CrmCustomerDic::hasUnkownCustomerStatus(4, [&](bool u) { unknown = u; }, nullptr);
    ASSERT_TRUE(runUntil([&] { return unknown.has_value(); })) << console.str();
    EXPECT_TRUE(*unknown) << "张伟's 7090 has a status the dictionary does not know";

    struct Case {
        const char* what;
        Json scope;
        Json status;
        std::size_t count;
    };
    // In the filter, id -1 means the status the dictionary lacks. An empty list leaves its side of
    // the filter open, so naming 张伟 with no status gives his full 9. Adding status 1 to the
    // unknown one gives 3, so the entries widen the result and do not narrow it. 1002 is not a
    // subordinate, hence 0.
    const Case cases[] = {
        { "the unknown status", Json::array(), Json::array({ { { "id", -1 } } }), 1 },
        { "a known and the unknown status", Json::array(), Json::array({ { { "id", -1 } }, { { "id", 1 } } }), 3 },
        { "张伟 as the people", Json::array({ "1003" }), Json::array(), 9 },
        { "someone else", Json::array({ "1002" }), Json::array(), 0 },
    };
    for (const auto& c : cases) {
        // Built anew for each case; a shared parameter would gather the people of earlier cases in
        // its scope.
        auto param = mode(4);
        for (const auto& id : c.scope) {
            // An id is all that is set on the contact, and it is enough for the scope filter.
            auto person = std::make_shared<Contact>();
            person->setCid(id.get<std::string>());
            param.scope.push_back(person);
        }
        param.status = c.status;
        const auto found = search(param);
        EXPECT_FALSE(found.failure) << c.what;
        EXPECT_EQ(found.ids.size(), c.count) << c.what;
    }
}

} // namespace democrmcustomerstest
