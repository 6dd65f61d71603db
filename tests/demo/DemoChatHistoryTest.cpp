/*
 * Checks the demo world's chat messages from both sides. The first test loads the full world,
 * reads one conversation as a member sees it and follows each picture and file id to its stored
 * bytes. The second feeds small seeds with one faulty message each and expects loading to fail
 * with an error that names the fault.
 */
#include "DemoWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>

#include "platform/foundation/JsonParse.h"
#include "platform/graphics/Image.h"

namespace demochathistory {

// The demo world's chat history holds messages of every kind, with the
// pictures and files they name among the world's files.
TEST(DemoChatHistoryTest, TheSeededWorldHasAConversationWithEveryKindOfMessage)
{
    std::string error;
    auto world = DemoWorld::load(QUORBEL_DEMO_WORLD, error);
    ASSERT_TRUE(world) << error;
    const Json page = world->history("1001", "4003", "0", 20);
    const Json items = page.value("items", Json::array());
    ASSERT_EQ(items.size(), 6u) << page.dump();
    std::set<std::string> kinds;
    int pictures = 0;
    for (const auto& item : items) {
        const std::string type = item.value("contentType", std::string());
        kinds.insert(type);
        // An item's content is itself JSON held in a string, so it is parsed a second time. Its
        // measures are strings too, which is why sizes are compared through std::to_string.
        const Json content = platform::parseJson(item.value("content", std::string()));
        ASSERT_TRUE(content.is_object()) << item.dump();
        if (type == "1") {
            ++pictures;
            const auto bytes = world->fileBytes(content.value("id", std::string()));
            ASSERT_TRUE(bytes) << content.dump();
            EXPECT_EQ(std::to_string(bytes->size()), content.value("length", std::string()));
            auto image = platform::Image::fromData(*bytes);
            ASSERT_TRUE(image) << "the seeded picture decodes";
            EXPECT_EQ(std::to_string(image->pixelWidth()), content.value("width", std::string()));
            EXPECT_EQ(std::to_string(image->pixelHeight()), content.value("height", std::string()));
        } else if (type == "4") {
            const auto bytes = world->fileBytes(content.value("id", std::string()));
            ASSERT_TRUE(bytes);
            EXPECT_EQ(content.value("name", std::string()), "首页改版说明.pdf");
        } else if (type == "2") {
            EXPECT_EQ(content.value("duration", std::string()), "8.000000");
        }
    }
    // The checks in the loop run only for kinds that turn up, so this set proves that none was
    // passed over. Six items with two pictures leave four for the other three kinds.
    EXPECT_EQ(kinds, (std::set<std::string> { "0", "1", "2", "4" }));
    EXPECT_EQ(pictures, 2);
}

// A seed naming a kind with bad measures is refused with where it stands.
TEST(DemoChatHistoryTest, ASeedWithABadPictureOrVoiceIsRefused)
{
    // Width is tried at 0 and at 5000 with a height of 10 that stays the same; the file case has
    // text but no name.
    struct Case {
        const char* message;
        const char* fault;
    } cases[] = {
        { R"({"from": "1", "picture": {"width": 0, "height": 10}, "minutesAgo": 1})", "picture" },
        { R"({"from": "1", "picture": {"width": 5000, "height": 10}, "minutesAgo": 1})", "picture" },
        { R"({"from": "1", "voice": {"seconds": 90}, "minutesAgo": 1})", "voice" },
        { R"({"from": "1", "file": {"text": "x"}, "minutesAgo": 1})", "name" },
    };
    for (const auto& c : cases) {
        // Each message is spliced into the same seed of two users and one direct chat, so the
        // cases differ only in that message.
        const std::string seed = std::string(R"({"organization": {"id": "o", "fullname": "O"}, "departments": [],
            "users": [{"id": "1", "fullname": "甲"}, {"id": "2", "fullname": "乙"}], "accounts": [],
            "chats": [{"kind": "direct", "members": ["1", "2"], "messages": [)") + c.message + "]}]}";
        // Declared inside the loop so that the text of one case cannot satisfy the search in the
        // next.
        std::string error;
        EXPECT_FALSE(DemoWorld::fromText(seed, error)) << c.message;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }
}

} // namespace demochathistory
