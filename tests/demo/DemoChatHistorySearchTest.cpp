/*
 * Builds a small world from JSON text and checks two ways into a chat's past: reading forward from
 * a given message, and searching its text. The seed gives its messages no ids, so the test first
 * reads them with history() and words the later expectations in those ids.
 */
#include "DemoWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

Json historySearchSeed()
{
    // User 3 is in the organization but not in chat 40, which serves the non-member cases. 周会
    // stands in the second and fourth messages, twice in the second.
    return Json::parse(R"({
      "organization": {"id": "9", "fullname": "测试公司"},
      "users": [{"id": "1", "fullname": "甲"}, {"id": "2", "fullname": "乙"}, {"id": "3", "fullname": "丙"}],
      "departments": [{"id": "30", "fullname": "一部", "userIds": ["1", "2"]}],
      "accounts": [],
      "chats": [
        {"id": "40", "kind": "group", "fullname": "群", "members": ["1", "2"],
         "messages": [{"from": "2", "text": "早", "minutesAgo": 40}, {"from": "1", "text": "周会改到三点，周会别迟到", "minutesAgo": 30},
                      {"from": "2", "text": "好", "minutesAgo": 20}, {"from": "2", "text": "周会在三楼", "minutesAgo": 10}]}
      ]})");
}

std::vector<std::string> searchSeedIdsOf(const Json& list)
{
    std::vector<std::string> ids;
    for (const auto& item : list)
        ids.push_back(item.value("id", ""));
    return ids;
}

} // namespace

TEST(DemoChatHistorySearchTest, TheHistoryFromAMessageAndTheSearchComeFromTheWorld)
{
    std::string error;
    auto world = DemoWorld::fromText(historySearchSeed().dump(), error);
    ASSERT_TRUE(world) << error;
    // history() has to give the messages oldest first, in seed order: all[1] is the message from
    // 30 minutes ago, all[3] the one from 10. The size is asserted because the lines below index
    // up to all[3].
    const auto all = searchSeedIdsOf(world->history("1", "40", "0", 20)["items"]);
    ASSERT_EQ(all.size(), 4u);

    // The anchor and those after it, oldest first, as many as asked.
    EXPECT_EQ(searchSeedIdsOf(world->historyFrom("1", "40", all[1], 2)["items"]), (std::vector<std::string> { all[1], all[2] }));
    EXPECT_EQ(searchSeedIdsOf(world->historyFrom("1", "40", all[1], 20)["items"]), (std::vector<std::string> { all[1], all[2], all[3] }));
    EXPECT_TRUE(world->historyFrom("1", "40", "", 20)["items"].empty());
    EXPECT_TRUE(world->historyFrom("3", "40", all[1], 20)["items"].empty()) << "not a member";

    // Hits newest first with every occurrence marked; paged by offset.
    const Json hits = world->searchMessages("1", "40", "周会", 0, 20)["elements"];
    ASSERT_EQ(searchSeedIdsOf(hits), (std::vector<std::string> { all[3], all[1] }));
    EXPECT_EQ(hits[1]["content"], "<em>周会</em>改到三点，<em>周会</em>别迟到");
    EXPECT_EQ(hits[1]["sourceFullname"], "甲");
    EXPECT_EQ(hits[1]["targetId"], "40");
    EXPECT_EQ(hits[1]["targetType"], "1");
    EXPECT_FALSE(hits[1]["createAt"].get<std::string>().empty());
    // The offset counts hits, not messages: skipping one passes over all[3] and leaves all[1].
    EXPECT_EQ(searchSeedIdsOf(world->searchMessages("1", "40", "周会", 1, 20)["elements"]), (std::vector<std::string> { all[1] }));
    EXPECT_EQ(world->searchMessages("1", "40", "周会", 0, 1)["elements"].size(), 1u);
    for (const auto& nothing : { world->searchMessages("1", "40", "", 0, 20), world->searchMessages("1", "40", "没有", 0, 20),
             world->searchMessages("3", "40", "周会", 0, 20) })
        EXPECT_TRUE(nothing["elements"].empty()) << nothing.dump();
}
