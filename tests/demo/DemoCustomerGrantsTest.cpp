/*
 * Builds a small world from JSON text and checks that a user's customer grants list the
 * departments naming that user, with an empty employee list beside them.
 */
#include "DemoWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

TEST(DemoCustomerGrantsTest, AUserIsGrantedTheDepartmentsHeBelongsTo)
{
    std::string error;
    auto world = DemoWorld::fromText(R"({
      "organization": {"id": "9", "fullname": "测试公司"},
      "users": [{"id": "1", "fullname": "甲"}, {"id": "2", "fullname": "乙"}, {"id": "3", "fullname": "丙"}],
      "departments": [{"id": "30", "fullname": "一部", "userIds": ["1", "2"]},
                      {"id": "31", "fullname": "二部", "parentId": "30", "userIds": ["2"]}],
      "accounts": [], "chats": []})", error);
    ASSERT_TRUE(world) << error;
    // User 1 is in 30 alone and does not get its child 31, while 2 is named in both. A user in no
    // department and an unknown id get the same empty list.
    struct Case {
        const char* user;
        Json departments;
    } cases[] = {
        { "1", { "30" } },
        { "2", { "30", "31" } },
        { "3", Json::array() },
        { "nobody", Json::array() },
    };
    for (const auto& c : cases) {
        // The shape the customer module reads its grants from.
        EXPECT_EQ(world->customerGrants(c.user),
                  Json({ { "departmentIdFeed", { { "items", c.departments } } },
                         { "employeeIdFeed", { { "items", Json::array() } } } }))
            << c.user;
    }
}
