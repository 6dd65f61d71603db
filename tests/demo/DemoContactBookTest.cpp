/*
 * Checks two permissions on a DemoWorld built from text: changing a member's status, and removing
 * members from a group. Refusals come back as messages and success as an empty optional. The
 * effect is then read from the directory, where itemOf finds users and groups alike by id.
 */
#include "DemoWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// The group lists 乙 first and so belongs to 乙, while the administrator is 甲. Keeping the two apart
// shows that an administrator has no say over another's group.
std::unique_ptr<DemoWorld> contactBookWorld()
{
    std::string error;
    auto world = DemoWorld::fromText(R"({
      "organization": {"id": "9", "fullname": "测试公司"},
      "users": [{"id": "1", "fullname": "甲"}, {"id": "2", "fullname": "乙"}, {"id": "3", "fullname": "丙"}],
      "departments": [{"id": "30", "fullname": "一部", "userIds": ["1", "2", "3"]}],
      "accounts": [],
      "chats": [{"id": "40", "kind": "group", "fullname": "群", "members": ["2", "1", "3"], "messages": []}],
      "administrators": ["1"]})", error);
    EXPECT_TRUE(world) << error;
    return world;
}

Json itemOf(const DemoWorld& world, const std::string& id)
{
    const Json directory = world.directory("0", "1");
    for (const auto& item : directory["items"])
        if (item["id"] == id)
            return item;
    return nullptr;
}

} // namespace

TEST(DemoContactBookTest, OnlyAdministratorsChangeAMembersStatus)
{
    auto world = contactBookWorld();
    ASSERT_TRUE(world);
    EXPECT_EQ(itemOf(*world, "1")["roles"], Json::array({ "1" }));
    EXPECT_EQ(itemOf(*world, "2")["roles"], Json::array());
    const Json block = Json::array({ { { "id", "3" }, { "status", "2" } } });
    EXPECT_EQ(world->changeMemberStatus("2", block), "您没有权限进行此操作");
    EXPECT_EQ(itemOf(*world, "3")["status"], "1");
    // Even an administrator is refused when the status value is not a known one.
    EXPECT_EQ(world->changeMemberStatus("1", Json::array({ { { "id", "3" }, { "status", "9" } } })), "参数错误");
    // Taken before the accepted change, to compare with the stamp after it.
    const auto version = world->directory("0", "1")["updatedAt"];
    EXPECT_EQ(world->changeMemberStatus("1", block), std::nullopt);
    EXPECT_EQ(itemOf(*world, "3")["status"], "2");
    EXPECT_NE(world->directory("0", "1")["updatedAt"], version) << "apps take the directory anew";
}

TEST(DemoContactBookTest, OnlyTheGroupsOwnerRemovesMembers)
{
    auto world = contactBookWorld();
    ASSERT_TRUE(world);
    EXPECT_EQ(world->removeGroupMembers("1", "40", Json::array({ "3" })), "您没有权限进行此操作");
    EXPECT_EQ(world->removeGroupMembers("2", "41", Json::array({ "3" })), "群组不存在");
    // The owner's own id in the list is passed over without refusing the rest: 2, 1, 3 loses just
    // 3.
    EXPECT_EQ(world->removeGroupMembers("2", "40", Json::array({ "3", "2" })), std::nullopt);
    EXPECT_EQ(itemOf(*world, "40")["userIds"], Json::array({ "2", "1" })) << "the owner stays";
}
