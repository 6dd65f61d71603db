/*
 * Calls a DemoWorld directly, with no service or network, to check who may rename, extend, leave
 * or dismiss a group and which switches stay personal. Each test builds its own world from the
 * same JSON text, so changes do not carry over. Results are read in two ways, through chatSettings
 * and through the synchronisation list, which write the same switch in different types.
 */
#include "DemoWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/TestHome.h"

namespace {

// Group "40" of 1 (its owner), 2 and 3; a direct chat of 1 and 3.
std::unique_ptr<DemoWorld> chatSettingsWorld()
{
    // The direct chat is given no id: a user reaches it by the other member's id, so chat "1" of
    // user 3 is the one with 甲.
    std::string error;
    auto world = DemoWorld::fromText(R"({
      "organization": {"id": "9", "fullname": "测试公司"},
      "users": [{"id": "1", "fullname": "甲"}, {"id": "2", "fullname": "乙"}, {"id": "3", "fullname": "丙"}, {"id": "4", "fullname": "丁"}],
      "departments": [], "accounts": [],
      "chats": [{"id": "40", "kind": "group", "fullname": "群", "members": ["1", "2", "3"], "messages": []},
                {"kind": "direct", "members": ["1", "3"], "messages": []}]})", error);
    EXPECT_TRUE(world) << error;
    return world;
}

// The user's conversation of that id as the synchronisation sends it.
Json syncedChat(const DemoWorld& world, const std::string& userId, const std::string& chatId)
{
    for (const auto& chat : world.syncChats(userId, Json::object())["chat"]["changes"])
        if (chat["targetId"] == chatId)
            return chat;
    // Converts to a null Json, which tells the caller that the user's list has no such
    // conversation.
    return nullptr;
}

} // namespace

TEST(DemoChatSettingsTest, OnlyTheOwnerChangesTheGroupAndEachUserKeepsHisSwitches)
{
    auto world = chatSettingsWorld();
    ASSERT_TRUE(world);
    EXPECT_EQ(world->chatSettings("2", "40"),
        Json({ { "id", "40" }, { "fullname", "群" }, { "userIds", { "1", "2", "3" } }, { "ownerId", "1" }, { "pinned", 0 },
            { "notify", 1 }, { "targetType", "1" } }));
    EXPECT_EQ(world->chatSettings("3", "1").value_or(nullptr)["userIds"], Json({ "1" })) << "a direct chat";
    EXPECT_EQ(world->chatSettings("4", "40"), std::nullopt) << "not a member";

    // The steps run in the order written and share one world, so later ones build on earlier ones.
    // An empty refusal means the change was accepted.
    struct Step {
        const char* actor;
        std::function<std::optional<std::string>()> act;
        std::optional<std::string> refusal;
    } steps[] = {
        { "2", [&] { return world->changeChat("2", "40", { { "fullname", "新群" } }); }, "只有群主可以修改群名称" },
        { "2", [&] { return world->addGroupMembers("2", "40", { "4" }); }, "只有群主可以添加成员" },
        { "2", [&] { return world->dismissGroup("2", "40"); }, "只有群主可以解散群组" },
        { "1", [&] { return world->changeChat("1", "40", { { "fullname", "新群" } }); }, std::nullopt },
        { "1", [&] { return world->addGroupMembers("1", "40", { "2", "4", "nobody" }); }, std::nullopt },
        { "2", [&] { return world->changeChat("2", "40", { { "pinned", true } }); }, std::nullopt },
        { "2", [&] { return world->changeChat("2", "40", { { "notify", false } }); }, std::nullopt },
        { "3", [&] { return world->leaveGroup("3", "40"); }, std::nullopt },
    };
    for (const auto& step : steps)
        EXPECT_EQ(step.act(), step.refusal) << step.actor;

    const auto shown = world->chatSettings("2", "40").value_or(nullptr);
    EXPECT_EQ(shown["fullname"], "新群");
    // From 1, 2, 3 the owner adds 2, 4 and "nobody": 2 is already in and "nobody" is unknown,
    // which gives 1, 2, 3, 4. Then 3 leaves.
    EXPECT_EQ(shown["userIds"], Json({ "1", "2", "4" }));
    EXPECT_EQ(shown["pinned"], 1);
    EXPECT_EQ(shown["notify"], 0);
    const auto synced = syncedChat(*world, "2", "40");
    // The switch went in as true; it reads as the number 1 in the settings and as the string "1"
    // here.
    EXPECT_EQ(synced["pinned"], "1");
    EXPECT_EQ(synced["notify"], "0");
    EXPECT_EQ(syncedChat(*world, "1", "40")["pinned"], "0") << "the owner's own switches did not change";

    EXPECT_EQ(world->dismissGroup("1", "40"), std::nullopt);
    EXPECT_EQ(world->chatSettings("1", "40"), std::nullopt);
}

TEST(DemoChatSettingsTest, ANewGroupIsTheCreatorsWithTheKnownMembers)
{
    auto world = chatSettingsWorld();
    ASSERT_TRUE(world);
    // The creator moves to the front and the unknown "ghost" is dropped, while the others keep
    // their order: 1, 3, ghost, 2 becomes 3, 1, 2. The name keeps its trailing space.
    const auto id = world->createGroup("3", { "1", "3", "ghost", "2" }, "甲 乙 ");
    const auto created = world->chatSettings("1", id).value_or(nullptr);
    EXPECT_EQ(created["userIds"], Json({ "3", "1", "2" }));
    EXPECT_EQ(created["ownerId"], "3");
    EXPECT_EQ(created["fullname"], "甲 乙 ");
    EXPECT_FALSE(syncedChat(*world, "2", id).is_null()) << "the members' lists learn of it";
}
