/*
 * Exercises the joint followers, the owner and the linked contacts of a customer by requests to
 * the demo service. Small helpers wait for a reply and reduce it to ids; the tests change
 * something and then read it back through those helpers or the joint view. Follower and owner
 * changes go through plain API paths, while contacts use the app's own customer classes.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "crm/customers/CrmContact.h"
#include "crm/customers/CrmCustomerContactsController.h"
#include "crm/customers/CrmCustomerDic.h"
#include "demo/DemoSignedInTest.h"

namespace democrmcustomerpeopletest {

using testsupport::runUntil;

// A customer's owner, joint followers and contacts over the repository's
// world, signed in as 王小明 (1001), who owns 7401 (twelve joint
// followers), 7402 (250 contacts) and 7403 (none).
class DemoCrmCustomerPeopleTest : public demotest::SignedInDemoTest {
protected:
    // A message is present when the service refused the request; the data then need not have the
    // expected shape.
    struct Reply {
        Json data;
        std::optional<std::string> message;
    };
    Reply call(const std::string& path, ApiRequestMethod method, const Json& params = Json::object())
    {
        Reply reply;
        bool done = false;
        apiRequest(path, method, params,
            [&](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
                reply.data = data;
                reply.message = message;
                done = true;
            });
        EXPECT_TRUE(runUntil([&] { return done; })) << console.str();
        return reply;
    }
    // Reads the joint view afresh on each call, so it shows the service's present state and not an
    // earlier reply.
    std::vector<std::string> followers(std::int64_t customer)
    {
        std::vector<std::string> ids;
        for (const auto& p : jsonArrayAtPath(call("customer/" + std::to_string(customer) + "/joint/view", ApiRequestMethod::GET).data,
                 "item/principals"))
            ids.push_back(jsonStringAtPath(p, "principalId"));
        return ids;
    }
    std::vector<std::int64_t> contactIds(std::int64_t customer)
    {
        std::vector<std::int64_t> ids;
        bool done = false;
        crmReadAllContactIds(customer, [&](const std::vector<std::int64_t>& all) {
            ids = all;
            done = true;
        }, [&](const std::string&, const std::string&) { done = true; });
        EXPECT_TRUE(runUntil([&] { return done; })) << console.str();
        return ids;
    }
};

TEST_F(DemoCrmCustomerPeopleTest, TheOwnerManagesTwelveJointFollowers)
{
    const Reply view = call("customer/7401/joint/view", ApiRequestMethod::GET);
    ASSERT_FALSE(view.message) << *view.message;
    EXPECT_EQ(jsonStringAtPath(view.data, "item/owner"), "1001");
    EXPECT_EQ(jsonArrayAtPath(view.data, "item/principals").size(), 12u);
    const Json operations = jsonArrayAtPath(view.data, "operations");
    // These codes tell the app what the viewer may do. They are looked up one by one, so further
    // codes or another order do not matter.
    for (const char* code : { "JOINT_CHANGE", "OWNER_CHANGE" })
        EXPECT_NE(std::find(operations.begin(), operations.end(), Json(code)), operations.end()) << code;
}

TEST_F(DemoCrmCustomerPeopleTest, FollowersComeAndGoAndTheOwnerHandsOver)
{
    // The reply lists those actually added: 9999 is no known person and 1001 already owns the
    // customer, so 1013 alone remains.
    const Reply added = call("customer/7403/joint", ApiRequestMethod::POST, { { "principalIds", { "1013", "9999", "1001" } } });
    ASSERT_FALSE(added.message) << *added.message;
    EXPECT_EQ(jsonArrayAtPath(added.data, "items"), Json({ "1013" })) << "strangers and the owner are not added";
    EXPECT_EQ(followers(7403), std::vector<std::string>({ "1013" }));

    EXPECT_FALSE(call("customer/7403/joint?principalId=1013", ApiRequestMethod::DELETE, Json()).message);
    EXPECT_TRUE(followers(7403).empty());

    // The %26 is an escaped &, which keeps a&b a single value instead of starting a second
    // parameter. No person has that id, so the handover must be refused.
    EXPECT_TRUE(call("customer/7403/owner?principalId=a%26b", ApiRequestMethod::PUT, Json()).message);
    // To 张伟, whose customers 王小明 manages and so still sees.
    call("customer/7403/joint", ApiRequestMethod::POST, { { "principalIds", { "1003" } } });
    // 1003 was made a joint follower just before, so the empty list of principals below shows that
    // the handover itself ended that role.
    EXPECT_FALSE(call("customer/7403/owner?principalId=1003", ApiRequestMethod::PUT, Json()).message);
    const Reply after = call("customer/7403/joint/view", ApiRequestMethod::GET);
    ASSERT_FALSE(after.message) << *after.message;
    EXPECT_EQ(jsonStringAtPath(after.data, "item/owner"), "1003");
    EXPECT_TRUE(jsonArrayAtPath(after.data, "item/principals").empty()) << "the new owner follows no more";
}

TEST_F(DemoCrmCustomerPeopleTest, ACustomerOfTwoHundredAndFiftyContactsKeepsThemAllWhenOneIsLinked)
{
    // The update further down takes the customer's whole list, so the existing ids are read in
    // full first. The exact count guards against having read just a part of them.
    auto ids = contactIds(7402);
    ASSERT_EQ(ids.size(), 250u);
    // 9041 of the world belongs to no customer.
    ids.push_back(9041);
    bool done = false;
    CrmCustomerDic::updateContactsToRemote(ids, 7402, [&](const Json&) { done = true; },
        [&](const std::string& message, const std::string&) {
            // Records the service's message and still ends the wait, so a refusal shows its reason
            // instead of a timeout.
            ADD_FAILURE() << message;
            done = true;
        });
    ASSERT_TRUE(runUntil([&] { return done; }));
    // The 250 old contacts plus the one linked; a smaller number would mean that linking had
    // dropped some.
    EXPECT_EQ(contactIds(7402).size(), 251u);
}

} // namespace democrmcustomerpeopletest
