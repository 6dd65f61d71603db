#include "crm/customers/CrmContact.h"

#include <nlohmann/json.hpp>
#include "crm/customers/CrmCustomer.h"

#include <gtest/gtest.h>

namespace {

TEST(CrmContactTest, PhonesDropEmptyEntriesBothWays)
{
    CrmContact contact(Json::parse(R"({"id":3,"name":"赵六","title":"经理","phone":",138,,010-1,"})"));
    EXPECT_EQ(contact.contactId(), 3);
    EXPECT_EQ(contact.contactName(), "赵六");
    EXPECT_EQ(contact.duty(), "经理");
    EXPECT_EQ(contact.contactPhones(), std::vector<std::string>({ "138", "010-1" }));
    contact.setContactPhones({ "139", "" });
    EXPECT_EQ(contact.phones(), "139");
    EXPECT_TRUE(CrmContact(Json::parse(R"({"phone":""})")).contactPhones().empty());
}

TEST(CrmContactTest, CustomerComesFromTheListOrFromNameAndId)
{
    struct Case {
        const char* json;
        std::int64_t customerId;
        std::string customerName;
        bool hasCustomer;
    } cases[] = {
        { R"({"customer":[{"id":1,"name":"甲"},{"id":2,"name":"乙"}]})", 2, "乙", true },
        { R"({"customer":[]})", -1, "", false },
        { R"({"customerName":"丙","customerId":5})", 5, "丙", true },
        { R"({"customerName":"丙","customerId":-1})", -1, "", false },
        { R"({"customerName":"丙","customerId":null})", -1, "", false },
        { R"({"customerName":"","customerId":5})", -1, "", false },
        // A name without id key gives a customer that has no id.
        { R"({"customerName":"丁"})", -1, "丁", true },
        { R"({"customer":null,"customerName":"戊","customerId":"6"})", 6, "戊", true },
    };
    for (const auto& c : cases) {
        CrmContact contact(Json::parse(c.json));
        EXPECT_EQ(contact.customerId(), c.customerId) << c.json;
        EXPECT_EQ(contact.customerName(), c.customerName) << c.json;
        EXPECT_EQ(contact.customer() != nullptr, c.hasCustomer) << c.json;
    }
}

} // namespace
