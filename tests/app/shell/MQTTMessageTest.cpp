/*
 * Checks the text side of the push channel without a broker. An action is split into main and sub
 * key, a payload is written and read back as one JSON object, unusable payloads are refused, and
 * broker hosts are checked by their form alone.
 */
#include "SDK/mqtt/MQTTMessage.h"
#include "SDK/mqtt/MosquittoClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

TEST(MQTTMessageTest, SplitsTheActionAtItsFirstSlashOnly)
{
    // Without a slash the whole action is the main key. A slash at either end leaves that side
    // empty, so "/rest" gives "" and "rest".
    struct Case {
        const char* action;
        const char* mainKey;
        const char* subKey;
    } cases[] = {
        { "tasks/todo/status/update", "tasks", "todo/status/update" },
        { "messages/add", "messages", "add" },
        { "feed", "feed", "" },
        { "/rest", "", "rest" },
        { "chats/", "chats", "" },
    };
    for (const auto& c : cases) {
        const auto [mainKey, subKey] = MQTTMessage::splitAction(c.action);
        EXPECT_EQ(mainKey, c.mainKey) << c.action;
        EXPECT_EQ(subKey, c.subKey) << c.action;
    }
}

TEST(MQTTMessageTest, PayloadIsOneObjectOfActionAndContent)
{
    // Null content is written as an empty object, so a reader finds an object there either way.
    EXPECT_EQ(MQTTMessage::payloadWithAction("vchat/created", nullptr), R"({"action":"vchat/created","content":{}})");
    const auto text = MQTTMessage::payloadWithAction("messages/add", { { "text", "你好" } });
    EXPECT_EQ(text, "{\"action\":\"messages/add\",\"content\":{\"text\":\"你好\"}}");
    const auto back = MQTTMessage::fromPayload(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->mainKey(), "messages");
    EXPECT_EQ(back->dictionary()["content"]["text"], "你好");
}

TEST(MQTTMessageTest, RefusesPayloadsThatAreNoActionObject)
{
    // The last entry is well-formed JSON nested 300 arrays deep, refused like the others since its
    // top level is no object.
    const std::string cases[] = { "", "[]", "not json", R"({"content":{}})", R"({"action":""})", R"({"action":5})",
        R"({"action":null})", std::string(300, '[') + std::string(300, ']') };
    for (const auto& payload : cases)
        EXPECT_FALSE(MQTTMessage::fromPayload(payload).has_value()) << payload;

    // Broken text is no reason to drop a push: it reads as U+FFFD.
    const auto broken = MQTTMessage::fromPayload("{\"action\":\"a/\xc3\x28\",\"content\":{\"name\":\"\\ud800\"}}");
    // The byte C3 announces a second byte, but 28 can't be one: C3 becomes U+FFFD and 28 stays as
    // "(".
    ASSERT_TRUE(broken.has_value());
    EXPECT_EQ(broken->mainKey(), "a");
    EXPECT_EQ(broken->subKey(), "\xEF\xBF\xBD(");
    EXPECT_EQ(broken->dictionary()["content"]["name"], "\xEF\xBF\xBD");
}

TEST(MQTTMessageTest, BrokerHostMustBeAHostNameOrAnAddress)
{
    // A host carries no scheme, port, account, path or brackets. Digits and dots alone must form a
    // full IPv4 address, so "1.2.3" and "12345" fail, and a label of 64 characters is one too
    // long.
    struct Case {
        std::string host;
        bool accepted;
    } cases[] = {
        { "api.quorbel.com", true }, { "broker-1.example.cn.", true }, { "localhost", true },
        { "192.168.10.21", true }, { "127.0.0.1", true }, { "::1", true }, { "fe80::1:2", true },
        { "2001:db8::192.168.1.1", true }, { "1:2:3:4:5:6:7:8", true },
        { "", false }, { "api.quorbel.com:18830", false }, { "tcp://api.quorbel.com", false },
        { "user:pass@api.quorbel.com", false }, { "api.quorbel.com/x", false }, { "api quorbel.com", false },
        { std::string("127.0.0.1\0.evil.com", 19), false }, { "a..b", false }, { "-a.com", false },
        { "a-.com", false }, { "[::1]", false }, { "1:2:3:4:5:6:7:8:9", false }, { "1::2::3", false },
        { "256.1.1.1", false }, { "1.2.3", false }, { "12345", false }, { std::string(64, 'a') + ".com", false },
        { "api.quorbel.com\n", false }, { "%31%32%37.0.0.1", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MosquittoClient::isHostNameOrAddress(c.host), c.accepted) << c.host;
}

} // namespace
