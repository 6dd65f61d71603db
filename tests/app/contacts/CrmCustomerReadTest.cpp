/*
 * Drives the remote customer lookup against a fake REST service and checks what reaches its
 * success and error callbacks. One test registers a reply for each id, runs the lookups one after
 * another through a shared helper and compares the name, the message and the requested path. The
 * other feeds malformed ids, which must be turned down before a request goes out, so neither
 * callback may run. Replies have to be registered before the read that needs them.
 */
#include "crm/customers/CrmCustomerDic.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "SDK/NetClient/ServerEnvironment.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "crm/customers/CrmCustomer.h"

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

class CrmCustomerReadTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        ServerEnvironment::instance().setEnviroment(0);
        useFakeServer(service);
    }

    // What one read ends with: the customer's name, or the error's message.
    struct Outcome {
        std::optional<std::string> name;
        std::optional<std::string> error;
    };
    Outcome read(const std::string& id)
    {
        Outcome outcome;
        bool done = false;
        // Both callbacks write to this frame's locals by reference, so the function has to wait in
        // runUntil for one of them before it returns.
        EXPECT_TRUE(CrmCustomerDic::customerForDetailViewWithCustomerIdFromRemote(
            id,
            [&](const CrmCustomer& customer) {
                outcome.name = customer.name();
                done = true;
            },
            [&](const std::string& message) {
                outcome.error = message;
                done = true;
            }));
        EXPECT_TRUE(runUntil([&] { return done; }));
        return outcome;
    }

    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
};

TEST_F(CrmCustomerReadTest, ReadsOneCustomerItMayOpen)
{
    const Json granted = Json::array({ "CUSTOMER_ACCESS" });
    service.on("GET", "/api/customer/7001",
        FakeRestReply::json({ { "status", "0" },
            { "data", { { "name", "旧名" }, { "item", { { "id", 7001 }, { "name", "华东客户" }, { "operations", granted } } } } } }));
    service.on("GET", "/api/customer/7002", FakeRestReply::json({ { "status", "40012" }, { "message", "客户不存在" } }));
    service.on("GET", "/api/customer/7003", FakeRestReply::json({ { "status", "0" }, { "data", "none" } }));
    // Status "0" and a complete item, just as for 7001; the missing "operations" is what turns
    // this reply into an error, with the text taken from the message inside "data".
    service.on("GET", "/api/customer/7004",
        FakeRestReply::json({ { "status", "0" },
            { "data", { { "message", "你没有查看该客户的权限" }, { "item", { { "id", 7004 }, { "name", "别人的" } } } } } }));
    struct Case {
        const char* id;
        // Each row sets exactly one of the two. Comparing both also catches a read that reports a
        // name and an error together.
        std::optional<std::string> name, error;
    } cases[] = {
        { "7001", "华东客户", std::nullopt },                 // "item" wins over "data"
        { "7002", std::nullopt, "客户不存在" },               // the server's refusal
        { "7003", std::nullopt, "请求失败" },                 // no customer in the reply
        { "7004", std::nullopt, "你没有查看该客户的权限" },   // no "CUSTOMER_ACCESS": never a success
    };
    for (const auto& c : cases) {
        const Outcome outcome = read(c.id);
        EXPECT_EQ(outcome.name, c.name) << c.id;
        EXPECT_EQ(outcome.error, c.error) << c.id;
        EXPECT_EQ(service.requests().back().rawPath, std::string("/api/customer/") + c.id);
    }
}

TEST_F(CrmCustomerReadTest, AnIdThatIsNoWholeNumberSendsNothing)
{
    // Each id fails differently: empty, separators, a sign, a leading space, a trailing letter, a
    // further path segment, and digits too large for a signed 64-bit integer.
    for (const char* id : { "", "a/b?", "-3", " 7", "7x", "7001/view", "99999999999999999999" })
        EXPECT_FALSE(CrmCustomerDic::customerForDetailViewWithCustomerIdFromRemote(
            id, [](const CrmCustomer&) { FAIL(); }, [](const std::string&) { FAIL(); }))
            << id;
    EXPECT_TRUE(service.requests().empty());
}

} // namespace
