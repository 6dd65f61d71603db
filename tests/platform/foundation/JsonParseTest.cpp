#include "platform/foundation/JsonParse.h"

#include <nlohmann/json.hpp>
#include "support/TestHome.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// `depth` arrays (or objects keyed "k") inside each other around `inner`.
std::string nested(std::size_t depth, bool objects = false, const std::string& inner = "1")
{
    std::string text;
    text.reserve(depth * 6 + inner.size());
    for (std::size_t i = 0; i < depth; ++i)
        text += objects ? "{\"k\":" : "[";
    text += inner;
    text.append(depth, objects ? '}' : ']');
    return text;
}

} // namespace

class JsonParseTest : public testsupport::QuorbelTest { };

TEST_F(JsonParseTest, NestingPastTheLimitIsRefusedAndEverythingElseParsesAsBefore)
{
    const std::string manyBrackets(10000, '[');
    std::string siblings = "[";
    for (int i = 0; i < 5000; ++i)
        siblings += "[1],";
    siblings += "[1]]";
    struct Case {
        const char* name;
        std::string text;
        bool parses;
    } cases[] = {
        { "arrays at the limit", nested(256), true },
        { "arrays one past it", nested(257), false },
        { "objects at the limit", nested(256, true), true },
        { "objects one past it", nested(257, true), false },
        { "mixed one past it", nested(128, true, nested(129)), false },
        { "a hundred thousand deep", nested(100000), false },
        { "a hundred thousand unclosed", std::string(100000, '{'), false },
        { "many siblings stay shallow", siblings, true },
        { "brackets inside a text do not count", "{\"t\":\"" + manyBrackets + "\"}", true },
        { "an escaped quote keeps the text open", "[\"\\\"" + manyBrackets + "\"]", true },
        { "an escaped backslash closes it", "[\"\\\\\"," + nested(256) + "]", false },
        { "a text", "\"文本\"", true },
        { "a number", "12", true },
        { "not JSON", "{\"a\":", false },
        { "empty", "", false },
        { "a NUL inside", std::string("{\"a\":\0}", 7), false },
    };
    for (const auto& c : cases) {
        const Json value = platform::parseJson(c.text);
        EXPECT_EQ(!value.is_discarded(), c.parses) << c.name;
    }

    // What parses is the value the text holds.
    Json deepest = platform::parseJson(nested(256));
    for (int level = 0; level < 255; ++level)
        deepest = Json(deepest[0]);
    EXPECT_EQ(deepest, Json::array({ 1 }));
    EXPECT_EQ(platform::parseJson(R"({"a":[1,"x",{"b":null}]})"),
        Json({ { "a", Json::array({ 1, "x", { { "b", nullptr } } }) } }));
}

TEST_F(JsonParseTest, FilesNestedTooDeepReadAsDamaged)
{
    // A valid file except for one member nested far past the limit.
    const std::string file = R"({"OA_ENV":"0","svc":{"acc":"p"},"CFBundleIdentifier":"x.y","deep":)" + nested(100000)
        + "}";

    const std::string suitePath = home.path() + "/suite.json";
    ASSERT_TRUE(platform::AtomicFile::write(suitePath, file));
    platform::UserDefaults suite(suitePath);
    EXPECT_TRUE(suite.dictionaryRepresentation().empty());
    EXPECT_EQ(platform::AtomicFile::read(suitePath + ".corrupt"), file) << "kept aside";

    ASSERT_TRUE(platform::AtomicFile::write(platform::Keychain::path(), file, 0600));
    EXPECT_FALSE(platform::Keychain::passwordForService("svc", "acc"));
    EXPECT_TRUE(fs::exists(platform::Keychain::path() + ".corrupt"));

    fs::create_directories(home.path() + "/bundle");
    ASSERT_TRUE(platform::AtomicFile::write(home.path() + "/bundle/Info.json", file));
    platform::Bundle bundle(home.path() + "/bundle");
    EXPECT_TRUE(bundle.infoDictionary().empty());
    EXPECT_EQ(bundle.bundleIdentifier(), "");
}
