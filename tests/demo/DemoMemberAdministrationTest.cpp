/*
 * Checks how a small in-memory world answers for its members: who administers it, how edits to
 * members and departments show in the directory, and what a member's activities and the join
 * requests hold. Each test builds a fresh world from one JSON seed, calls it directly with no
 * service between, and reads the outcome back through its query methods. Where a test asks what is
 * new, it takes the directory's version before the change and asks with that version afterwards,
 * so the order of those two reads matters.
 */
#include "DemoWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

std::unique_ptr<DemoWorld> memberWorld()
{
    std::string error;
    // User 1 manages department 30 while user 2 only belongs to it, which makes the first an
    // administrator and the second not. Task k2 has user 3 as its principal, so it must stay out
    // of user 2's activities.
    auto world = DemoWorld::fromText(R"({
      "organization": {"id": "9", "fullname": "测试公司"},
      "users": [{"id": "1", "fullname": "甲"}, {"id": "2", "fullname": "乙"}, {"id": "3", "fullname": "丙"}],
      "departments": [{"id": "30", "fullname": "一部", "managerId": "1", "userIds": ["1", "2"]}],
      "accounts": [], "chats": [],
      "reports": [{"id": "r1", "from": "2", "type": "1", "to": ["1"], "minutesAgo": 30}],
      "posts": [{"id": "p1", "from": "2", "minutesAgo": 60, "content": "分享"}],
      "projects": [{"id": "j1", "title": "项目", "lists": [{"id": "l1", "title": "待办"}],
                    "tasks": [{"id": "k1", "title": "整理季度需求", "list": "l1", "createdBy": "1", "principals": ["2"]},
                              {"id": "k2", "title": "别人的任务", "list": "l1", "createdBy": "1", "principals": ["3"]}]}]})", error);
    // An EXPECT, because gtest's ASSERT macros need a function that returns void. After a failed
    // seed the caller gets a null pointer.
    EXPECT_TRUE(world) << error;
    return world;
}

// Reads the directory from version "0" again on each call, so it shows the latest change. For an
// unknown id it returns a null JSON value, on which at() throws.
Json memberItem(const DemoWorld& world, const std::string& id)
{
    const Json directory = world.directory("0");
    for (const auto& item : directory.at("items"))
        if (item.at("id") == id)
            return item;
    return nullptr;
}

} // namespace

TEST(DemoMemberAdministrationTest, ManagersAdministerAndTheDirectoryFollowsTheirChanges)
{
    auto world = memberWorld();
    EXPECT_TRUE(world->isAdministrator("1"));
    EXPECT_FALSE(world->isAdministrator("2"));
    EXPECT_FALSE(world->isAdministrator("3"));
    EXPECT_EQ(memberItem(*world, "1").at("roles"), Json::array({ "1" }));

    // Has to be read before the changes: asked with this version afterwards, the directory must
    // return items.
    const auto version = world->directory("0").at("updatedAt").get<std::string>();
    ASSERT_TRUE(world->setMemberStatus("2", "2"));
    ASSERT_TRUE(world->changeMember("2", { { "roles", { "1" } } }));
    EXPECT_EQ(memberItem(*world, "2").at("status"), "2");
    EXPECT_TRUE(world->isAdministrator("2"));
    EXPECT_FALSE(world->directory(version).at("items").empty()) << "a new directory version";
    EXPECT_FALSE(world->setMemberStatus("nobody", "2"));
    // The member exists but the status is not accepted; the line before has it the other way
    // round.
    EXPECT_FALSE(world->setMemberStatus("2", "7"));

    ASSERT_TRUE(world->changeDepartment("30", { { "contactIds", { "3", "1" } } }));
    ASSERT_TRUE(world->changeDepartment("30", { { "managerId", "3" } }));
    auto detail = world->departmentDetail("30");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->at("manager").at("fullname"), "丙");
    // The contacts come back in the order they were given, 3 before 1, not sorted by id.
    EXPECT_EQ(detail->at("contacts"), Json::array({ { { "id", "3" } }, { { "id", "1" } } }));
    const auto created = world->createDepartment("1", { { "parentId", "9" }, { "fullname", "二部" }, { "managerId", "3" }, { "contactIds", { "3" } } });
    EXPECT_TRUE(world->departmentDetail(created.at("id").get<std::string>()));
    EXPECT_TRUE(world->deleteDepartment(created.at("id").get<std::string>()));
    EXPECT_FALSE(world->departmentDetail(created.at("id").get<std::string>()));
}

TEST(DemoMemberAdministrationTest, EditorChangesReachTheNextDirectory)
{
    auto world = memberWorld();
    const auto version = world->directory("0").at("updatedAt").get<std::string>();
    // Only the editor's texts: a body cannot change the member's id or status.
    ASSERT_TRUE(world->changeMember("2", { { "id", "1" }, { "status", "3" }, { "jobTitle", 7 } }));
    // The number 7 is not a text: the call still succeeds, and the title reads as empty.
    EXPECT_EQ(memberItem(*world, "2").at("jobTitle"), "");
    ASSERT_TRUE(world->changeMember("2", { { "fullname", "乙二" } }));
    ASSERT_TRUE(world->changeMember("2", { { "jobTitle", "经理" } }));
    ASSERT_TRUE(world->changeMember("2", { { "joinedAt", "1700049600000" } }));
    EXPECT_FALSE(world->directory(version).at("items").empty()) << "a new directory version";
    const auto member = memberItem(*world, "2");
    ASSERT_TRUE(member.is_object());
    EXPECT_EQ(member.at("fullname"), "乙二");
    EXPECT_EQ(member.at("jobTitle"), "经理");
    EXPECT_EQ(member.at("joinedAt"), "1700049600000");
    // The seed names no status, so "1" is what the member started with; the "3" in the first body
    // had no effect.
    EXPECT_EQ(member.at("status"), "1");
    EXPECT_EQ(memberItem(*world, "1").at("fullname"), "甲") << "the others keep theirs";

    // Every device of the organisation is told to synchronise.
    const auto pushes = world->directoryChangedPushes("2");
    std::vector<std::string> topics;
    for (const auto& push : pushes) {
        topics.push_back(push.topic);
        EXPECT_EQ(Json::parse(push.payload).at("action"), "security/contacts/update");
    }
    // The vectors are compared in order, and the changed member 2 is told as well as the others.
    EXPECT_EQ(topics, (std::vector<std::string> { "u/1", "u/2", "u/3" }));
}

TEST(DemoMemberAdministrationTest, WorkPagesAndJoinRequests)
{
    auto world = memberWorld();
    auto all = world->memberActivities("2", 0, 0, 20);
    // Report r1, post p1 and task k1 make three; k2 belongs to user 3.
    EXPECT_EQ(all.at("total"), 3);
    // Skipping two of the three leaves one, though up to 20 were asked for.
    EXPECT_EQ(world->memberActivities("2", 0, 2, 20).at("items").size(), 1u);
    EXPECT_EQ(world->memberActivities("2", 103, 0, 20).at("items").size(), 1u);
    // The report and the share post are the world's own, newest first.
    EXPECT_EQ(all.at("items")[0].at("objectId"), "r1");
    EXPECT_EQ(all.at("items")[0].at("objectType"), 101);
    EXPECT_EQ(all.at("items")[1].at("objectId"), "p1");
    EXPECT_EQ(all.at("items")[1].at("objectType"), 105);
    // The recent work's task is one of the world's, so its detail opens.
    EXPECT_EQ(all.at("items")[2].at("objectId"), "k1");
    EXPECT_EQ(all.at("items")[2].at("objectType"), 103);
    EXPECT_EQ(all.at("items")[2].at("title"), "整理季度需求");

    // The count is a text, and two requests wait although the seed lists none. Request j1 below
    // shares only its spelling with the seed's project j1.
    EXPECT_EQ(world->invitationSettings("1").at("approvalData").at("pendingCount"), "2");
    auto reviewed = world->reviewJoinRequest("j1", true, "1");
    ASSERT_TRUE(reviewed);
    EXPECT_EQ(reviewed->at("status"), "1");
    EXPECT_EQ(reviewed->at("approverFullname"), "甲");
    EXPECT_FALSE(world->reviewJoinRequest("j1", false, "1")) << "reviewed once";
    // Of the two requests one is now accepted and one still waits, so either status lists one.
    EXPECT_EQ(world->joinRequests(1).at("items").size(), 1u);
    EXPECT_EQ(world->joinRequests(0).at("items").size(), 1u);
    EXPECT_EQ(world->invitationSettings("1").at("approvalData").at("pendingCount"), "1");
}
