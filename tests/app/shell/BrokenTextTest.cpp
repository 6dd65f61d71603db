// A chat message whose sender's name and text are not valid text, arriving
// through the synchronisation and through the push channel: it is stored
// with a replacement character where the broken bytes were, and nothing else
// of its reply is lost.
#include "app/shell/ShellTest.h"

#include "store/LocalCacheChatSync.h"

using namespace shelltest;
using testsupport::runUntil;

namespace {

using BrokenTextTest = ShellTest;

constexpr const char* kReplacement = "\xEF\xBF\xBD";

// The name between the quotes of the JSON text, in each form servers send.
struct BrokenName {
    const char* form;
    std::string raw;
};
const BrokenName kBrokenNames[] = {
    { "lone high surrogate escape", R"(王\ud800明)" },
    { "lone low surrogate escape", R"(王\udc00明)" },
    { "raw invalid bytes", "王\xC3(\xFF明" },
    { "overlong encoding", "王\xC0\xAF明" },
};

// The JSON text of the value with the broken text wherever it holds
// "@broken@".
std::string withBrokenText(const Json& value, const std::string& raw)
{
    std::string text = value.dump();
    const std::string placeholder = "@broken@";
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + raw.size()))
        text.replace(at, placeholder.size(), raw);
    return text;
}

// A message from a colleague; the one with `broken` set has the placeholder
// as its sender's name and its text.
Json colleagueMessage(const std::string& id, const std::string& chatId, std::int64_t createdMs, bool broken)
{
    Json msg = chatMessage(id, "U-" + id, chatId, "2001", createdMs);
    msg["name"] = broken ? "@broken@" : "同事";
    if (broken)
        msg["content"] = R"({"text":"@broken@"})";
    return msg;
}

TEST_F(BrokenTextTest, SyncReplyWithOneBrokenNameStoresEveryMessageAndMovesOn)
{
    int round = 0;
    for (const auto& broken : kBrokenNames) {
        SCOPED_TRACE(broken.form);
        ++round;
        const std::string chatId = "g" + std::to_string(round);
        const std::string version = "m" + std::to_string(round);
        Json messages = Json::array();
        for (int i = 0; i < 100; ++i)
            messages.push_back(colleagueMessage(chatId + "-" + std::to_string(i), chatId, kNoon + round * 1000 + i, i == 50));
        const Json reply = { { "status", "0" },
            { "data", { { "chat", { { "changes", Json::array() }, { "version", "c" + std::to_string(round) } } },
                          { "message", { { "changes", messages }, { "version", version } } } } } };
        service.on("POST", "/api/messages/sync",
            testsupport::FakeRestReply::text(withBrokenText(reply, broken.raw), 200, "application/json"));

        const auto before = requestsTo("/api/messages/sync");
        store.__makeMsgClientHTTPRequest();
        ASSERT_TRUE(runUntil([&] { return requestsTo("/api/messages/sync") > before && store._nPullStatus() != 1; }));
        EXPECT_EQ(store._nPullStatus(), 2) << "the synchronisation succeeded";
        EXPECT_EQ(store.getValueForKey(kLastPulledMsgId), version);
        EXPECT_EQ(store.queryMessage(chatId, 200).size(), 100u);
        const auto bad = store.queryMsgById(chatId + "-50");
        ASSERT_NE(bad, nullptr);
        EXPECT_EQ(bad->getText().rfind("王", 0), 0u) << bad->getText();
        EXPECT_NE(bad->getText().find(kReplacement), std::string::npos) << bad->getText();
    }
}

TEST_F(BrokenTextTest, PushedMessageWithABrokenNameIsStored)
{
    BrokerPeer peer(broker);
    connect();
    int round = 0;
    for (const auto& broken : kBrokenNames) {
        SCOPED_TRACE(broken.form);
        const std::string id = "p" + std::to_string(++round);
        const Json msg = colleagueMessage(id, "g1", kNoon + round, true);
        peer.publish(kMyTopic, withBrokenText({ { "action", "messages/add" }, { "content", msg } }, broken.raw));
        ASSERT_TRUE(runUntil([&] { return store.isMsgExist(id); }));
        const auto stored = store.queryMsgById(id);
        ASSERT_NE(stored, nullptr);
        EXPECT_NE(stored->getText().find(kReplacement), std::string::npos) << stored->getText();
    }
}

} // namespace
