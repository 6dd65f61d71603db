/*
 * Checks how the region and industry menus are fetched, stored in the user defaults and announced,
 * and how leads are read. Each menu is requested with its stored version in the path. Nothing is
 * stored or posted until both exist; after that each reply does both by itself.
 */
#include "crm/customers/CrmSalesLeadsDic.h"

#include <nlohmann/json.hpp>

#include "../../AppTest.h"
#include "../../FakeServer.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZClient.h"
#include "crm/customers/CrmSalesLead.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"

namespace {

using testsupport::CrmRoutes;
using testsupport::FakeRestReply;
using testsupport::FakeRestService;

class CrmSalesLeadsDicTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        QZClient::instance().setAccessToken("T1");
        CrmSalesLeadsDic::resetMenuData();
        // Added after the reset, so posts counts only what the test itself sets off.
        platform::NotificationCenter::defaultCenter().addObserver(this, CrmSalesLeadsDic::kMenusChanged,
            [this](const platform::Notification&) { ++posts; });
    }
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        CrmSalesLeadsDic::resetMenuData();
    }
    // Reads the defaults directly, so the tests see what was stored and not just what menuData
    // returns.
    Json stored() const { return platform::UserDefaults::standard().objectForKey(CrmSalesLeadsDic::kMenusKey); }
    std::size_t sentCount() const { return crm.sent().size(); }

    FakeRestService service;
    CrmRoutes crm { service };
    int posts = 0;
};

TEST_F(CrmSalesLeadsDicTest, BothMenusAreStoredOnceBothExist)
{
    crm.route("GET", "clue/region/0", CrmRoutes::success({ { "version", 3 }, { "items", { { { "name", "华东" } } } } }));
    crm.route("GET", "clue/industry/0", CrmRoutes::success({ { "version", "5" }, { "items", { { { "name", "制造" } } } } }));
    EXPECT_TRUE(isAbsent(CrmSalesLeadsDic::menuData()));
    // Asking for absent menus is what starts both requests. Two replies give one post, because the
    // first to arrive finds the other menu missing.
    ASSERT_TRUE(testsupport::runUntil([&] { return posts == 1 && sentCount() == 2; }));
    const Json menus = CrmSalesLeadsDic::menuData();
    EXPECT_EQ(menus["cityVersion"], 3);
    EXPECT_EQ(menus["industryVersion"], "5");
    EXPECT_EQ(stored(), menus);

    // Both exist now: each reply stores and posts; a reply without items
    // keeps the stored ones and its new version; versions go back as numbers.
    crm.route("GET", "clue/region/3", CrmRoutes::success({ { "version", 4 } }));
    crm.route("GET", "clue/industry/5", CrmRoutes::success({ { "version", 6 }, { "items", Json::array() } }));
    CrmSalesLeadsDic::refreshMenuData();
    // One earlier post plus one for each of the two replies.
    ASSERT_TRUE(testsupport::runUntil([&] { return posts == 3; }));
    EXPECT_EQ(stored()["cityVersion"], 4);
    EXPECT_EQ(stored()["city"][0]["name"], "华东");
    // An empty items array is an answer and replaces the stored industries, unlike the region
    // reply, which has no items at all.
    EXPECT_EQ(stored()["industry"], Json::array());
}

TEST_F(CrmSalesLeadsDicTest, OneMenuAloneStoresNothingAndBadVersionsGoAsZero)
{
    // A version that is not a number must not reach the path, so the region request goes to 0, as
    // does the industry's, which has none.
    platform::UserDefaults::standard().setObject({ { "cityVersion", "../1" } }, CrmSalesLeadsDic::kMenusKey);
    crm.route("GET", "clue/region/0", CrmRoutes::success({ { "version", 2 }, { "items", Json::array() } }));
    crm.route("GET", "clue/industry/0", CrmRoutes::failure("1", "失败"));
    CrmSalesLeadsDic::refreshMenuData();
    ASSERT_TRUE(testsupport::runUntil([&] { return sentCount() == 2; }));
    // Both answers are in once a later request is answered after them.
    crm.route("POST", "clue", CrmRoutes::success({ { "items", { { { "name", "甲公司" }, { "mobile", 138 }, { "city", "上海" } } } } }));
    std::vector<std::shared_ptr<CrmSalesLead>> leads;
    CrmSalesLeadsDic::salesLeadsWithParam({ { "offset", 0 } }, [&](const auto& got) { leads = got; }, nullptr);
    ASSERT_TRUE(testsupport::runUntil([&] { return !leads.empty(); }));
    EXPECT_EQ(posts, 0);
    // The region reply succeeded, but without industries the old entry stays exactly as it was.
    EXPECT_EQ(stored(), (Json { { "cityVersion", "../1" } }));
    ASSERT_EQ(leads.size(), 1u);
    EXPECT_EQ(leads[0]->name(), "甲公司");
    // The service sent the mobile as a number; the lead gives it as text.
    EXPECT_EQ(leads[0]->mobile(), "138");
    EXPECT_EQ(leads[0]->city(), "上海");
    EXPECT_EQ(crm.sent().back().body(), (Json { { "offset", 0 } }));
}

} // namespace
