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

TEST_F(CrmCustomerReadTest, ReadsOneCustomerByItsEncodedId)
{
    service.on("GET", "/api/customer/7001",
        FakeRestReply::json({ { "status", "0" }, { "data", { { "id", 7001 }, { "name", "华东客户" } } } }));
    service.on("GET", "/api/customer/a/b?",
        FakeRestReply::json({ { "status", "0" }, { "data", { { "id", 1 }, { "name", "奇怪" } } } }));
    service.on("GET", "/api/customer/7002", FakeRestReply::json({ { "status", "40012" }, { "message", "客户不存在" } }));
    service.on("GET", "/api/customer/7003", FakeRestReply::json({ { "status", "0" }, { "data", "none" } }));

    const Outcome found = read("7001");
    EXPECT_EQ(found.name, "华东客户");
    EXPECT_EQ(read("a/b?").name, "奇怪");
    EXPECT_EQ(service.requests().back().rawPath, "/api/customer/a%2Fb%3F") << "the id is one path segment";
    EXPECT_EQ(read("7002").error, "客户不存在");
    const Outcome noCustomer = read("7003");
    EXPECT_FALSE(noCustomer.name);
    EXPECT_TRUE(noCustomer.error && !noCustomer.error->empty()) << "a reply without a customer is an error, with a text";
}

TEST_F(CrmCustomerReadTest, AnEmptyIdSendsNothing)
{
    EXPECT_FALSE(CrmCustomerDic::customerForDetailViewWithCustomerIdFromRemote(
        "", [](const CrmCustomer&) { FAIL(); }, [](const std::string&) { FAIL(); }));
    EXPECT_TRUE(service.requests().empty());
}

} // namespace
