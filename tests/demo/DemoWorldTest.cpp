/*
 * Checks the demo world, the data behind the demo service: how seeds are read and refused, who may
 * sign in, and how chats are synchronised, posted to and kept alive with chatter. Most tests build
 * the world from one small seed held as text, often after changing a single thing in it, while
 * others load the repository's folder or a temporary one. Expected counts and versions follow from
 * that small seed, so a change to it moves numbers in several tests. Loading reports failure
 * through an empty result plus an error text, and the tests check both.
 */
#include "DemoWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "demo/DemoTestAccount.h"
#include "support/TestHome.h"

using demotest::kDemoLogin;
using demotest::kDemoPassword;

namespace {

// Three users, one department, a group of all three and a direct chat between 1 and 3. The three
// messages are numbered by age, oldest first: "早" is 1, "好" is 2 and "在吗" is 3, which is why later
// tests use "3" as the latest version. The seed is returned by value, so each caller may alter its
// own copy.
Json smallSeed()
{
    return Json::parse(R"({
      "organization": {"id": "9", "fullname": "测试公司"},
      "users": [{"id": "1", "fullname": "甲"}, {"id": "2", "fullname": "乙"}, {"id": "3", "fullname": "丙"}],
      "departments": [{"id": "30", "fullname": "一部", "userIds": ["1", "2"]}],
      "accounts": [],
      "chats": [
        {"id": "40", "kind": "group", "fullname": "群", "members": ["1", "2", "3"],
         "messages": [{"from": "2", "text": "早", "minutesAgo": 10}, {"from": "1", "text": "好", "minutesAgo": 5}]},
        {"kind": "direct", "members": ["1", "3"], "messages": [{"from": "3", "text": "在吗", "minutesAgo": 1}]}
      ]})");
}

} // namespace

TEST(DemoWorldTest, TheRepositorySeedLoadsAndSignsInTheDemoAccountOnly)
{
    std::string error;
    auto world = DemoWorld::load(QUORBEL_DEMO_WORLD, error);
    ASSERT_TRUE(world) << error;
    EXPECT_EQ(world->signIn(kDemoLogin, kDemoPassword), "1001");
    // The login is not trimmed: one leading space is enough for a refusal.
    EXPECT_EQ(world->signIn(std::string(" ") + kDemoLogin, kDemoPassword), std::nullopt);
    EXPECT_EQ(world->signIn(kDemoLogin, "demo12345"), std::nullopt);
    EXPECT_EQ(world->signIn(kDemoLogin, ""), std::nullopt);
    // The seed keeps a salted digest, never the password, in any of its files.
    std::size_t worldFiles = 0;
    // Looks at the raw bytes of each file in the folder, so the password would be found under
    // whatever key it stood.
    for (const auto& file : std::filesystem::directory_iterator(QUORBEL_DEMO_WORLD)) {
        ++worldFiles;
        EXPECT_EQ(testsupport::readFileBytes(file.path().string()).find(kDemoPassword), std::string::npos) << file.path();
    }
    // Keeps the loop above from passing merely because the folder was empty or nearly so.
    EXPECT_GE(worldFiles, 3u);

    // A session token is the same in every run with the same world, so an
    // app signed in during an earlier run stays signed in.
    const std::string token = world->tokenFor("1001");
    EXPECT_EQ(token.size(), 40u);
    // A second, independently loaded world, standing for a later run of the service.
    auto again = DemoWorld::load(QUORBEL_DEMO_WORLD, error);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->tokenFor("1001"), token);
    EXPECT_EQ(world->userForAuthorization("Bearer " + token), "1001");
    // The bare token is refused; the "Bearer " prefix is part of what is checked.
    EXPECT_EQ(world->userForAuthorization(token), std::nullopt);
    // An empty token must match nobody, since a user without an account has the empty text as
    // token.
    EXPECT_EQ(world->userForAuthorization("Bearer "), std::nullopt);
    // Users without an account have no token at all.
    EXPECT_EQ(world->tokenFor("1003"), "");
}

TEST(DemoWorldTest, AccountsTakeAHashMadeByTheServiceItself)
{
    Json seed = smallSeed();
    // Salts are 32 characters long and differ from call to call, so equal passwords do not lead to
    // equal digests.
    const std::string salt = DemoWorld::newSalt();
    EXPECT_EQ(salt.size(), 32u);
    EXPECT_NE(DemoWorld::newSalt(), salt);
    // The digest covers the salt followed directly by the password, with no separator: the last
    // check gets the digest of "abc" from the salt "a" and the password "bc". A seed made by other
    // means has to join them the same way.
    seed["accounts"] = Json::array({ { { "login", "Jia@Example" }, { "userId", "1" }, { "salt", salt },
        { "sha256", DemoWorld::hashPassword(salt, "口令 with space") } } });
    std::string error;
    auto world = DemoWorld::fromText(seed.dump(), error);
    ASSERT_TRUE(world) << error;
    // The login was stored as "Jia@Example" and is found in lower case. The password is taken
    // exactly, so the trailing space in the next check makes it a different one.
    EXPECT_EQ(world->signIn("jia@example", "口令 with space"), "1");
    EXPECT_EQ(world->signIn("jia@example", "口令 with space "), std::nullopt);
    // The SHA-256 of "abc", as published.
    EXPECT_EQ(DemoWorld::hashPassword("a", "bc"), "ba7636373b41d9e2f21ad155e806639ad2ece9a3b7841b1c721466f4d865d212");
}

TEST(DemoWorldTest, BadSeedsAreRefusedWithTheirPlace)
{
    // One way to break the small seed, with the start of the message it must cause.
    struct Case {
        const char* name;
        std::function<void(Json&)> spoil;
        const char* expected;
    };
    // Each case breaks one rule and expects the path of the element at fault, with indexes from 0.
    // The ids share one space: the department in "id twice" clashes with user "2", not with
    // another department. In "message from outside" and "unread of a stranger" user 2 does exist
    // but is not in the direct chat of 1 and 3, so being known to the world is not enough.
    const std::vector<Case> cases = {
        { "no organisation", [](Json& s) { s.erase("organization"); }, "organization: must be an object" },
        { "user without name", [](Json& s) { s["users"][1].erase("fullname"); },
            "users[1]: \"fullname\" must be a non-empty text" },
        { "numeric id", [](Json& s) { s["users"][0]["id"] = 1; }, "users[0]: \"id\" must be a non-empty text" },
        { "id twice", [](Json& s) { s["departments"][0]["id"] = "2"; }, "departments[0]: the id \"2\" is used twice" },
        { "unknown member", [](Json& s) { s["departments"][0]["userIds"].push_back("77"); },
            "departments[0]: names the unknown user \"77\"" },
        { "hash too short",
            [](Json& s) {
                // The login, user and salt are acceptable here, so the two-digit digest is the
                // only thing left to refuse.
                s["accounts"] = Json::array({ { { "login", "a" }, { "userId", "1" }, { "salt", "x" }, { "sha256", "ab" } } });
            },
            "accounts[0]: \"sha256\" must be 64 hexadecimal digits" },
        { "plain password instead of a hash",
            [](Json& s) {
                // A "password" key does not replace the digest; the account is refused for its
                // missing salt.
                s["accounts"] = Json::array({ { { "login", "a" }, { "userId", "1" }, { "password", "secret" } } });
            },
            "accounts[0]: \"salt\" must be a non-empty text" },
        { "direct chat of three", [](Json& s) { s["chats"][1]["members"].push_back("2"); },
            "chats[1]: a direct chat has exactly two members" },
        { "message from outside", [](Json& s) { s["chats"][1]["messages"][0]["from"] = "2"; },
            "chats[1].messages[0]: \"from\" must be a member of the chat" },
        { "negative age", [](Json& s) { s["chats"][0]["messages"][0]["minutesAgo"] = -1; },
            "chats[0].messages[0]: \"minutesAgo\" must be a number" },
        { "unread of a stranger", [](Json& s) { s["chats"][1]["unread"] = { { "2", 1 } }; },
            "chats[1].unread: \"2\" must be a member" },
        { "chats not a list", [](Json& s) { s["chats"] = Json::object(); }, "seed: \"chats\" must be an array" },
    };
    for (const auto& c : cases) {
        // A fresh seed for each case, so that the faults do not add up and hide one another.
        Json seed = smallSeed();
        c.spoil(seed);
        std::string error;
        // The third argument is the name that opens the error message, which lets the check cover
        // source and place together.
        auto world = DemoWorld::fromText(seed.dump(), error, "world.json");
        EXPECT_FALSE(world) << c.name;
        EXPECT_NE(error.find(std::string("world.json: ") + c.expected), std::string::npos) << c.name << ": " << error;
    }
    // An empty world is refused too.
    Json seed = smallSeed();
    // Departments and chats still name users that are now gone, yet the error reported is the
    // empty user list.
    seed["users"] = Json::array();
    std::string error;
    EXPECT_FALSE(DemoWorld::fromText(seed.dump(), error));
    EXPECT_NE(error.find("at least one user"), std::string::npos) << error;
}

// The world comes as one file per subsystem in a folder: their keys make one
// seed, a key given twice is refused, and a fault names the file its key is in.
TEST(DemoWorldTest, AFolderOfWorldFilesIsOneSeed)
{
    const Json seed = smallSeed();
    // A folder's content and the outcome expected from loading it.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // name, text
        const char* expected;  // empty: loads
    };
    // Builds the text of one world file from the named keys of the small seed. A misspelt key
    // throws in at(), so it cannot quietly produce a smaller file.
    const auto part = [&](std::initializer_list<const char*> keys) {
        Json out = Json::object();
        for (const char* key : keys)
            out[key] = seed.at(key);
        return out.dump();
    };
    // The "notes.txt" content is no JSON, so the split case would fail if files without the .json
    // ending were read. For a key given twice the later name, b.json, is blamed and the earlier
    // file is mentioned after it. The expected texts begin with "/" because the temporary folder's
    // path, which differs between runs, stands before them.
    const std::vector<Case> cases = {
        { "split", { { "a.json", part({ "organization", "users", "departments" }) },
                       { "b.json", part({ "accounts" }) }, { "c.json", part({ "chats" }) },
                       { "notes.txt", "not read" } }, "" },
        { "key twice", { { "a.json", part({ "organization", "users", "departments", "chats" }) },
                           { "b.json", part({ "accounts", "chats" }) } },
            "/b.json: \"chats\" is given in " },
        { "fault named by its file", { { "a.json", part({ "organization", "users", "departments", "accounts" }) },
                                         { "c.json", R"({"chats": [{"kind": "group"}]})" } },
            "/c.json: chats[0]: " },
        { "no JSON", { { "a.json", part({ "organization", "users", "departments", "accounts", "chats" }) },
                         { "b.json", "{" } },
            "/b.json: not a JSON text" },
        { "no files", {}, "holds no world file" },
    };
    for (const auto& c : cases) {
        // A new folder for each case, so no file of an earlier case is read along.
        testsupport::TempHome folder;
        for (const auto& [name, text] : c.files) {
            // The stream is closed at the end of each turn, which puts the text on disk before the
            // folder is loaded.
            std::ofstream out(folder.path() + "/" + name);
            out << text;
        }
        std::string error;
        auto world = DemoWorld::load(folder.path(), error);
        if (std::string(c.expected).empty()) {
            ASSERT_TRUE(world) << c.name << ": " << error;
            // Comparing with the whole seed shows that the parts were joined and none of the users
            // lost.
            EXPECT_EQ(world->userIds().size(), seed["users"].size()) << c.name;
            EXPECT_GT(world->messageCount(), 0u) << c.name;
        } else {
            EXPECT_FALSE(world) << c.name;
            EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
        }
    }
}

TEST(DemoWorldTest, TextsThatAreNoSeedGiveAClearError)
{
    struct Case {
        // A std::string and not a C string, because one of the texts contains a zero byte.
        std::string text;
        const char* expected;
    };
    // The hundred thousand open brackets check that deep nesting ends in an ordinary error. The
    // text with the zero byte is given its length, 10, since the constructor would otherwise stop
    // at that byte and test a shorter text. "[1, 2]" is valid JSON and fails only because a seed
    // has to be an object.
    const std::vector<Case> cases = {
        { "", "not a JSON text" },
        { "{\"organization\": ", "not a JSON text" },
        { std::string(100000, '['), "not a JSON text" },
        { std::string("{\"a\":\0\"b\"}", 10), "not a JSON text" },
        { "[1, 2]", "seed: must be a JSON object" },
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(DemoWorld::fromText(c.text, error, "w.json"));
        EXPECT_NE(error.find(std::string("w.json: ") + c.expected), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(DemoWorld::load("/nonexistent/world.json", error));
    // Compared as a whole, unlike the other errors here: the path, then the reason.
    EXPECT_EQ(error, "/nonexistent/world.json: cannot be read");
}

TEST(DemoWorldTest, EachUserSeesTheConversationsFromTheirSide)
{
    std::string error;
    auto world = DemoWorld::fromText(smallSeed().dump(), error);
    ASSERT_TRUE(world) << error;
    // Version "0" for both parts asks for everything the user may see.
    const Json all = { { "chat", { { "version", "0" } } }, { "message", { { "version", "0" } } } };

    const Json mine = world->syncChats("1", all);
    ASSERT_EQ(mine["chat"]["changes"].size(), 2u);
    // Oldest change first: the group, then the direct chat named by the other member.
    EXPECT_EQ(mine["chat"]["changes"][0]["targetId"], "40");
    // Target type "1" marks a group and "2" a direct chat.
    EXPECT_EQ(mine["chat"]["changes"][0]["targetType"], "1");
    // The seed gives the direct chat no id of its own. Each member sees it under the other's id,
    // so user 1 finds it as "3".
    EXPECT_EQ(mine["chat"]["changes"][1]["targetId"], "3");
    EXPECT_EQ(mine["chat"]["changes"][1]["targetType"], "2");
    EXPECT_EQ(mine["chat"]["changes"][1]["fullname"], "丙");
    ASSERT_EQ(mine["message"]["changes"].size(), 3u);
    EXPECT_EQ(mine["message"]["changes"][2]["sourceId"], "3");
    // The target of a direct message is its receiver, so in user 1's list the message from 3
    // points at 1 itself.
    EXPECT_EQ(mine["message"]["changes"][2]["targetId"], "1");
    // The content is JSON kept as text inside a string, not a nested object.
    EXPECT_EQ(mine["message"]["changes"][2]["content"], R"({"text":"在吗"})");
    EXPECT_EQ(mine["message"]["version"], "3");

    // User 2 is in the group only; nothing is new after the last version.
    const Json theirs = world->syncChats("2", all);
    EXPECT_EQ(theirs["chat"]["changes"].size(), 1u);
    EXPECT_EQ(theirs["message"]["changes"].size(), 2u);
    // Version "3" is that of the newest message in the seed, so nothing lies beyond it.
    const Json since = { { "chat", { { "version", "3" } } }, { "message", { { "version", "3" } } } };
    EXPECT_TRUE(world->syncChats("2", since)["message"]["changes"].empty());
    // An empty answer still carries the version, so a client can store what it gets without
    // falling back.
    EXPECT_EQ(world->syncChats("2", since)["message"]["version"], "3");

    // A first synchronisation takes the newest messages only; a later one
    // cut short ends at its last change, and the next goes on from there.
    const Json firstTwo = { { "chat", { { "version", "0" } } },
        { "message", { { "version", "0" }, { "maxChangesReturned", 2 } } } };
    // With a limit of 2 and version "0", messages 2 and 3 are returned and message 1 is skipped.
    // The version is already "3", so message 1 is left to the history.
    const Json first = world->syncChats("1", firstTwo);
    ASSERT_EQ(first["message"]["changes"].size(), 2u);
    EXPECT_EQ(first["message"]["changes"][0]["id"], "2");
    EXPECT_EQ(first["message"]["version"], "3");
    const Json laterOne = { { "chat", { { "version", "3" } } },
        { "message", { { "version", "1" }, { "maxChangesReturned", 1 } } } };
    // From version "1" with a limit of 1, message 2 is returned and the version stops at "2".
    // Reporting "3" here would make the client miss message 3 for good.
    const Json later = world->syncChats("1", laterOne);
    ASSERT_EQ(later["message"]["changes"].size(), 1u);
    EXPECT_EQ(later["message"]["changes"][0]["id"], "2");
    EXPECT_EQ(later["message"]["version"], "2");

    // History: older than a message, oldest first; the direct chat by the other member's id.
    EXPECT_EQ(world->history("1", "40", "2", 20)["items"].size(), 1u);
    // Message "0" sets no upper bound and gives both group messages, while "2" in the check before
    // leaves just message 1.
    EXPECT_EQ(world->history("1", "40", "0", 20)["items"].size(), 2u);
    EXPECT_EQ(world->history("1", "3", "0", 20)["items"].size(), 1u);
    // Users 2 and 3 share the group but have no direct chat, so the answer is an empty list.
    EXPECT_TRUE(world->history("2", "3", "0", 20)["items"].empty());

    // The directory: users, departments and groups, once per version.
    const Json directory = world->directory("0");
    // Three users, one department and one group make 5; the direct chat is not part of the
    // directory.
    EXPECT_EQ(directory["items"].size(), 5u);
    EXPECT_TRUE(world->directory(directory["updatedAt"].get<std::string>())["items"].empty());
}

TEST(DemoWorldTest, APostedMessageIsAcknowledgedAndDeliveredOnce)
{
    std::string error;
    auto world = DemoWorld::fromText(smallSeed().dump(), error);
    ASSERT_TRUE(world) << error;
    // The uuid is chosen by the sender and is what marks a repeated message; the id is given by
    // the world and comes back in the acknowledgement.
    const Json content = { { "userid", "1" }, { "targetId", "40" }, { "targetType", "1" },
        { "content", R"({"text":"大家好"})" }, { "contentType", "0" }, { "uuid", "U-1" }, { "sourceId", "1" } };
    auto pushes = world->postMessage("1", content, error);
    ASSERT_TRUE(pushes) << error;
    // The acknowledgement to the sender comes first, followed by one delivery for each of the two
    // other members.
    ASSERT_EQ(pushes->size(), 3u);
    const Json ack = Json::parse((*pushes)[0].payload);
    EXPECT_EQ((*pushes)[0].topic, "u/1");
    EXPECT_EQ(ack["action"], "messages/ack");
    EXPECT_EQ(ack["content"]["uuid"], "U-1");
    EXPECT_EQ((*pushes)[1].topic, "u/2");
    EXPECT_EQ((*pushes)[2].topic, "u/3");
    const Json delivered = Json::parse((*pushes)[1].payload);
    EXPECT_EQ(delivered["action"], "messages/add");
    // The acknowledgement and the delivery carry the same id, so sender and receivers refer to one
    // stored message.
    EXPECT_EQ(delivered["content"]["id"], ack["content"]["id"]);
    EXPECT_EQ(delivered["content"]["targetId"], "40");

    // Sent again after a lost acknowledgement: acknowledged again, stored
    // and delivered once.
    auto again = world->postMessage("1", content, error);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->size(), 1u);
    EXPECT_EQ(Json::parse((*again)[0].payload)["content"]["id"], ack["content"]["id"]);
    // Three messages from the seed and one posted; the repeat added none.
    EXPECT_EQ(world->messageCount(), 4u);

    // The others find it in their next synchronisation, with one more unread.
    const Json since = { { "chat", { { "version", "3" } } }, { "message", { { "version", "3" } } } };
    const Json next = world->syncChats("2", since);
    ASSERT_EQ(next["message"]["changes"].size(), 1u);
    EXPECT_EQ(next["message"]["changes"][0]["uuid"], "U-1");
    // The seed sets no unread count, so the posted message brings it from zero to "1", sent as
    // text.
    EXPECT_EQ(next["chat"]["changes"][0]["unread"], "1");

    // A first message to a colleague opens a direct chat.
    Json direct = content;
    direct["targetId"] = "2";
    direct["targetType"] = "2";
    // A new uuid is needed, because with "U-1" this would count as a repeat of the group message.
    direct["uuid"] = "U-2";
    auto opened = world->postMessage("1", direct, error);
    ASSERT_TRUE(opened) << error;
    EXPECT_EQ((*opened)[1].topic, "u/2");
    // Asked from the receiver's side, where the new chat goes by the sender's id.
    EXPECT_EQ(world->history("2", "1", "0", 20)["items"].size(), 1u);

    // A sender and the keys to change in the otherwise valid group message, with part of the
    // reason expected.
    struct Refused {
        std::string sender;
        Json change;
        const char* reason;
    };
    // In the second case the message is left as it is and only the sender is wrong. The cases that
    // keep uuid "U-1" for user 1 are still refused for their target, so a known uuid does not get
    // a message past the checks.
    const std::vector<Refused> refused = {
        { "2", { { "targetId", "99" } }, "no member of the group \"99\"" },
        { "77", Json::object(), "no user of the world" },
        { "1", { { "targetType", "2" }, { "targetId", "1" } }, "no user \"1\" to write to" },
        { "1", { { "targetType", "11" } }, "of type \"11\" are not served" },
        { "1", { { "uuid", "" } }, "needs \"targetId\", \"uuid\" and \"content\"" },
    };
    for (const auto& r : refused) {
        Json spoilt = content;
        // Replaces the keys named in the change and keeps the rest of the valid message.
        spoilt.update(r.change);
        error.clear();
        EXPECT_FALSE(world->postMessage(r.sender, spoilt, error));
        EXPECT_NE(error.find(r.reason), std::string::npos) << error;
    }
    // Three from the seed, the group message and the direct one: the refused messages left nothing
    // behind.
    EXPECT_EQ(world->messageCount(), 5u);
}

TEST(DemoWorldTest, ChatterComesFromColleaguesWithoutAnAccount)
{
    Json seed = smallSeed();
    // With an account for user 1 alone, users 2 and 3 remain as possible speakers.
    seed["accounts"] = Json::array({ { { "login", "jia" }, { "userId", "1" }, { "salt", "s" },
        { "sha256", DemoWorld::hashPassword("s", "p") } } });
    std::string error;
    auto world = DemoWorld::fromText(seed.dump(), error);
    ASSERT_TRUE(world) << error;
    std::set<std::string> speakers;
    for (std::size_t step = 0; step < 6; ++step) {
        auto pushes = world->chatter(step);
        ASSERT_TRUE(pushes);
        ASSERT_EQ(pushes->size(), 3u);  // the acknowledgement and the two others of the group
        // The first push is the acknowledgement, which goes to the sender, so its topic tells who
        // spoke.
        speakers.insert((*pushes)[0].topic);
        EXPECT_EQ(Json::parse((*pushes)[1].payload)["content"]["targetId"], "40");
    }
    // The set drops repeats; both colleagues must have had a turn within the six steps, and user 1
    // none.
    EXPECT_EQ(speakers, (std::set<std::string> { "u/2", "u/3" }));
    // Three messages from the seed and one for each of the six steps: chatter is stored like a
    // posted message.
    EXPECT_EQ(world->messageCount(), 9u);
}
