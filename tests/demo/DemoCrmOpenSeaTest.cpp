/*
 * Moves customers between their owners and the open seas through the app's own requests, and
 * checks both ends of each move. mine() and inSea() list the two sides, and put() reports a
 * refusal as a message. The tests read the lists, make a move and read them again, since the
 * change happens in the service and not in the objects already fetched. The last test switches to
 * another organization, where both sides are empty.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/customers/CrmCustomerSearchParam.h"
#include "crm/customers/CrmOpenSeaDic.h"
#include "crm/customers/CrmOpenseaSearchParam.h"
#include "demo/DemoSignedInTest.h"

namespace democrmopenseatest {

using testsupport::runUntil;

// The open seas of the repository's world through the app's own requests,
// signed in as 王小明.
class DemoCrmOpenSeaTest : public demotest::SignedInDemoTest {
protected:
    std::vector<std::int64_t> mine()
    {
        std::vector<std::int64_t> ids;
        bool done = false;
        CrmCustomerSearchParam param;
        param.searchMode = 1;
        // Well above the number of customers he has, so the list arrives in one page; counting an
        // id in it relies on that.
        param.limit = 100;
        CrmCustomerDic::customersForParam(param,
            [&](const std::vector<std::shared_ptr<CrmCustomer>>& customers) {
                for (const auto& c : customers)
                    ids.push_back(c->customerId().value_or(0));
                done = true;
            },
            [&](const std::string&, const std::string&) { done = true; });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return ids;
    }
    // Returns the customers themselves and not just ids, because the tests also take one out of
    // the list to claim it.
    std::vector<std::shared_ptr<CrmCustomer>> inSea(const std::string& seaId)
    {
        std::vector<std::shared_ptr<CrmCustomer>> found;
        bool done = false;
        CrmOpenseaSearchParam param;
        param.seaId = seaId;
        param.limit = 100;
        CrmOpenSeaDic::customersForParam(param,
            [&](const std::vector<std::shared_ptr<CrmCustomer>>& customers, bool) {
                found = customers;
                done = true;
            },
            [&](const std::string&, const std::string&) { done = true; });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return found;
    }
    // The put's outcome: nothing on success, else the message.
    std::optional<std::string> put(const std::string& seaId, std::int64_t customerId)
    {
        std::optional<std::string> failure;
        bool done = false;
        CrmOpenSeaDic::saveCustomerToOpenSea(seaId, customerId, [&](const Json&) { done = true; },
            [&](const std::string& message, const std::string&) {
                failure = message;
                done = true;
            });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return failure;
    }
};

TEST_F(DemoCrmOpenSeaTest, TheSeasAreListedAndAPutCustomerLeavesTheOwnersListForTheSea)
{
    Json seas;
    bool done = false;
    CrmOpenSeaDic::openseaList([&](const Json& items) { seas = items; done = true; },
        [&](const std::string&, const std::string&) { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    ASSERT_GE(seas.size(), 2u);
    // The id comes from the service's own list, so the moves below do not depend on how the seas
    // are numbered.
    const std::string sea = seas[0]["id"].get<std::string>();

    // His own 华东精密制造, which he may move.
    auto owned = mine();
    const std::int64_t moving = 7001;
    // He must hold the customer exactly once beforehand, or its absence after the move would prove
    // nothing.
    ASSERT_EQ(std::count(owned.begin(), owned.end(), moving), 1);
    // Compared as a difference, so this test does not depend on how many customers the seed puts
    // in the sea.
    const auto before = inSea(sea).size();
    EXPECT_FALSE(put(sea, moving).has_value());
    owned = mine();
    EXPECT_EQ(std::count(owned.begin(), owned.end(), moving), 0);
    const auto after = inSea(sea);
    EXPECT_EQ(after.size(), before + 1);
    // The size alone could hide a wrong customer being moved, so the id is looked up as well. A
    // customer without an id compares unequal.
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const auto& c) { return c->customerId() == moving; }));

    // Now in the sea it is no one's: a second put is refused, as is a sea
    // that does not exist.
    EXPECT_TRUE(put(sea, moving).has_value());
    // The list was read again after the move, so its first entry is not the customer just given
    // away.
    EXPECT_TRUE(put("999", owned.front()).has_value());
}

TEST_F(DemoCrmOpenSeaTest, EachSeaHoldsSixtyCustomersAndAClaimTakesOneOut)
{
    for (const std::string sea : { "1", "2" })
        EXPECT_EQ(inSea(sea).size(), 60u) << sea;
    // Copies the shared pointer, which keeps the customer alive after the temporary list is gone.
    const auto first = inSea("2").front();
    bool claimed = false;
    // Either outcome ends the wait; whether the claim worked is shown by the two lists read
    // afterwards, one customer fewer in the sea (60 to 59) and the same one now in his own list.
    CrmOpenSeaDic::removeCustomerFromOpenSea("2", first->customerId().value_or(0), [&](const Json&) { claimed = true; },
        [&](const std::string&, const std::string&) { claimed = true; });
    ASSERT_TRUE(runUntil([&] { return claimed; }));
    EXPECT_EQ(inSea("2").size(), 59u);
    const auto owned = mine();
    EXPECT_EQ(std::count(owned.begin(), owned.end(), first->customerId().value_or(0)), 1);
}

TEST_F(DemoCrmOpenSeaTest, InHisOtherOrganizationTheDemoUserHasNoCustomersAndNoSeas)
{
    // 王小明 runs as his profile in 蓝湾贸易 (1101), as "切换公司" does.
    std::string token;
    bool switched = false;
    apiRequest(service->baseUrl() + "profile/runas", ApiRequestMethod::POST, { { "id", "1101" }, { "imei", "X" } },
        [&](const Json& data, const std::optional<std::string>&, const std::optional<std::string>&) {
            // A refused request need not bring an object, and asking it for a value would throw.
            // The empty token then stops the test at the assertion below.
            token = data.is_object() ? data.value("access_token", std::string()) : std::string();
            switched = true;
        });
    ASSERT_TRUE(runUntil([&] { return switched; }));
    ASSERT_FALSE(token.empty());
    // From here on requests carry the other profile's token; before this line they would still be
    // answered for the first organization.
    QZClient::instance().setAccessToken(token);

    EXPECT_TRUE(mine().empty());
    // Three states matter here: empty while waiting, a null Json after a failure and a list after
    // success. A failure therefore ends the wait but does not equal the empty list expected at the
    // end.
    std::optional<Json> seas;
    CrmOpenSeaDic::openseaList([&](const Json& items) { seas = items; },
        [&](const std::string&, const std::string&) { seas = Json(); });
    ASSERT_TRUE(runUntil([&] { return seas.has_value(); }));
    EXPECT_EQ(*seas, Json::array());
}

} // namespace democrmopenseatest
