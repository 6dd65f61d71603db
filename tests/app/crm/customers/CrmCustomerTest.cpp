#include "crm/customers/CrmCustomer.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

using Id = std::optional<std::int64_t>;

TEST(CrmCustomerTest, ReadsTheStoredFieldsFromReplyOrRow)
{
    struct Case {
        const char* json;
        Id customerId, status, level, ownerId, createdAt;
        std::string name, phone;
    } cases[] = {
        { R"({"id":7,"name":"张三","phone":13800000000,"status":"3","level":2,"owner":9,"ownerId":8,"createdAt":1700000000000})",
            7, 3, 2, 9, 1700000000000, "张三", "13800000000" },
        // Rows keep codes as texts and the owner under "ownerId".
        { R"({"id":"12","name":null,"status":"2","level":"4","ownerId":8})", 12, 2, 4, 8, std::nullopt, "", "" },
        // No id reads 0; a null status is the default status; no status key leaves it unknown.
        { R"({"status":null})", 0, 1, 0, std::nullopt, std::nullopt, "", "" },
        { R"({})", 0, std::nullopt, 0, std::nullopt, std::nullopt, "", "" },
        // No object: no values at all.
        { R"([1,2])", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "", "" },
    };
    for (const auto& c : cases) {
        CrmCustomer customer(Json::parse(c.json));
        EXPECT_EQ(customer.customerId(), c.customerId) << c.json;
        EXPECT_EQ(customer.status(), c.status) << c.json;
        EXPECT_EQ(customer.level(), c.level) << c.json;
        EXPECT_EQ(customer.ownerId(), c.ownerId) << c.json;
        EXPECT_EQ(customer.createdAt(), c.createdAt) << c.json;
        EXPECT_EQ(customer.name(), c.name) << c.json;
        EXPECT_EQ(customer.phone(), c.phone) << c.json;
    }
}

} // namespace
