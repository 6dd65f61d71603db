/*
 * Checks a JSON parse that limits nesting, mends broken characters inside strings and gives a
 * discarded value for other text that is not JSON. Tables lead from a text to its expected
 * outcome, and one helper builds the deep inputs. Another test follows a refused text through the
 * stores that read such files. The last one compares a read that hands out a list element by
 * element with the ordinary parse of the same text.
 */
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
    // Six bytes a level cover the longer form: five to open an object with its key and one to
    // close it.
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
    // 5001 small arrays side by side, never more than two levels deep. A count of opening brackets
    // that ignored the closing ones would refuse this.
    std::string siblings = "[";
    for (int i = 0; i < 5000; ++i)
        siblings += "[1],";
    siblings += "[1]]";
    // The limit is 256 levels, with arrays and objects counted together: 128 objects around 129
    // arrays make 257. Brackets inside a string do not count, so quotes and escapes have to be
    // followed. After an escaped backslash the string does end, and the outer array with 256 more
    // inside makes 257 again. The NUL row gives its length of 7, as the text would otherwise stop
    // at the NUL.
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
    // Goes one array inwards each time, so 255 steps from 256 arrays leave [1]. The element is
    // copied first, because it belongs to the value that is being replaced.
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
    // One member past the limit refuses the whole file, so the readable OA_ENV beside it is not
    // taken over either.
    EXPECT_TRUE(suite.dictionaryRepresentation().empty());
    EXPECT_EQ(platform::AtomicFile::read(suitePath + ".corrupt"), file) << "kept aside";

    ASSERT_TRUE(platform::AtomicFile::write(platform::Keychain::path(), file, 0600));
    // The file does hold an entry for this service and account, so a read that got through would
    // return a password.
    EXPECT_FALSE(platform::Keychain::passwordForService("svc", "acc"));
    EXPECT_TRUE(fs::exists(platform::Keychain::path() + ".corrupt"));

    fs::create_directories(home.path() + "/bundle");
    ASSERT_TRUE(platform::AtomicFile::write(home.path() + "/bundle/Info.json", file));
    platform::Bundle bundle(home.path() + "/bundle");
    // Info.json names x.y, but it is refused as a whole, which leaves the dictionary and the
    // identifier empty.
    EXPECT_TRUE(bundle.infoDictionary().empty());
    EXPECT_EQ(bundle.bundleIdentifier(), "");
}

TEST_F(JsonParseTest, BrokenTextReadsAsReplacementCharactersAndTheRestSurvives)
{
    // The UTF-8 bytes of U+FFFD, the replacement character.
    const std::string fffd = "\xEF\xBF\xBD";
    // A sequence that is right as far as it goes but is cut short gives one replacement, as E4 BD
    // does. Where the first or second byte already rules a sequence out, the stray bytes are
    // replaced one by one: E0 80 AF gives three, since 80 may not follow E0. Of two high
    // surrogates before a low one, the first is replaced and the second forms the pair.
    struct Case {
        const char* name;
        std::string member;   // the raw text between the quotes of "name"
        std::string reads;
    } cases[] = {
        { "lone high surrogate escape", R"(a\ud800b)", "a" + fffd + "b" },
        { "lone low surrogate escape", R"(a\uDC00b)", "a" + fffd + "b" },
        { "high surrogate at the end", R"(a\uD83D)", "a" + fffd },
        { "two high surrogates, then a low one", R"(\uD83D\uD83D\uDE00)", fffd + "\xF0\x9F\x98\x80" },
        { "high surrogate before a plain escape", R"(\uD83D\u0041)", fffd + "A" },
        { "a surrogate pair stays", R"(\uD83D\uDE00)", "\xF0\x9F\x98\x80" },
        { "raw bytes C3 28 FF", "\xC3(\xFF", fffd + "(" + fffd },
        { "overlong slash", "\xC0\xAF", fffd + fffd },
        { "overlong three bytes", "\xE0\x80\xAF", fffd + fffd + fffd },
        { "encoded surrogate", "\xED\xA0\x80", fffd + fffd + fffd },
        { "past U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd },
        { "truncated before a quote", "\xE4\xBD", fffd },
        { "truncated before a letter", "\xF0\x9F\x98x", fffd + "x" },
        { "lone continuation bytes", "\x80\xBF", fffd + fffd },
        { "valid Chinese and emoji stay", "张三\xF0\x9F\x98\x80", "张三\xF0\x9F\x98\x80" },
        { "an escaped backslash before u is no escape", R"(\\ud800)", R"(\ud800)" },
    };
    for (const auto& c : cases) {
        // The broken text sits between two sound members, so a mend that swallowed the closing
        // quote would show in "n".
        const std::string text = R"({"id":"7","name":")" + c.member + R"(","n":1})";
        const Json value = platform::parseJson(text);
        ASSERT_FALSE(value.is_discarded()) << c.name;
        EXPECT_EQ(value.value("name", ""), c.reads) << c.name;
        EXPECT_EQ(value.value("id", ""), "7") << c.name;
        EXPECT_EQ(value.value("n", 0), 1) << c.name;
        // The library's dump throws on strings that are not valid UTF-8, so this shows that the
        // mended value can be written out again.
        EXPECT_NO_THROW(value.dump()) << c.name;
    }

    // In keys and arrays as in members.
    EXPECT_EQ(platform::parseJson("{\"k\xFF\":[\"\\udfff\",\"ok\"]}"),
        Json({ { "k" + fffd, Json::array({ fffd, "ok" }) } }));
}

TEST_F(JsonParseTest, WhatIsNotJsonStaysRefused)
{
    // Mending is for bad bytes and unpaired surrogates inside a string that is otherwise well
    // formed. It does not reach bytes between the tokens, malformed escapes, open strings or raw
    // control characters.
    const char* texts[] = {
        "{\"a\":1}\xFF",       // a stray byte outside any string
        "\xEF\xBB\xBF\xFF[]",  // likewise after a byte-order mark
        R"(["\u12"])",         // a short escape
        R"(["\uZZZZ"])",
        R"(["\ud800)",         // a string never closed
        "[\"\x01\"]",          // a control character
    };
    for (const char* text : texts)
        EXPECT_TRUE(platform::parseJson(text).is_discarded()) << text;
}

// A list handed out element by element, against the same text read whole:
// the elements in order, the rest of the value as the whole read gives it
// with the list left empty; checked without a reader, nothing is built.
TEST_F(JsonParseTest, AListReadElementByElementIsTheListReadWhole)
{
    // Keys from the outermost object inwards. A list called "items" at another level is not handed
    // out and stays in the value.
    const std::vector<std::string> path { "data", "items" };
    struct Case {
        const char* name;
        std::string text;
        bool readable;
        // Elements are handed out while the text is still being read, so some may have arrived
        // before it proves unreadable. In the row that breaks off, u1 is complete and counts, the
        // cut one does not. The element nested 300 deep is never completed, so that row has none.
        // A caller has to be ready to drop what it received when the result is discarded.
        std::size_t elements;
    } cases[] = {
        { "objects, scalars and nested values",
            R"({"status":"0","data":{"updatedAt":"v1","items":[{"id":"u1","ids":[1,2]},3,"x",null,[{"a":{}}]],"n":[1]}})",
            true, 5 },
        { "the list before the status", R"({"data":{"items":[{"id":"u1"}]},"status":"0"})", true, 1 },
        { "an empty list", R"({"data":{"items":[]}})", true, 0 },
        { "no list", R"({"data":{"other":[{"id":"u1"}]}})", true, 0 },
        { "the list's key elsewhere", R"({"items":[1],"data":{"x":{"items":[2]}}})", true, 0 },
        { "an object where the list goes", R"({"data":{"items":{"id":"u1"}}})", true, 0 },
        { "a broken name mended", "{\"data\":{\"items\":[{\"name\":\"\xC3(\"}]}}", true, 1 },
        { "the list twice", R"({"data":{"items":[1],"items":[2]}})", false, 1 },
        { "the data twice", R"({"data":{"items":[1]},"data":{}})", false, 1 },
        { "broken off", R"({"data":{"items":[{"id":"u1"},{"id")", false, 1 },
        { "text after the value", R"({"data":{"items":[1]}} x)", false, 1 },
        { "nested too deep", "{\"data\":{\"items\":[" + nested(300) + "]}}", false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json elements = Json::array();
        const Json value = platform::parseJsonStreamingList(c.text, path, [&](Json&& e) { elements.push_back(std::move(e)); });
        EXPECT_EQ(value.is_discarded(), !c.readable);
        EXPECT_EQ(elements.size(), c.elements);
        const Json checked = platform::parseJsonStreamingList(c.text, path, nullptr);
        EXPECT_EQ(checked.is_discarded(), !c.readable);
        if (!c.readable)
            continue;
        // The list is left empty without a reader too, so the elements are not kept in the value
        // instead.
        EXPECT_EQ(checked, value);
        Json whole = platform::parseJson(c.text);
        // Looking up a missing key in a value that is not const adds it, so each readable row
        // needs a "data" object. Asking with contains first keeps "items" from being added the
        // same way.
        if (whole["data"].contains("items") && whole["data"]["items"].is_array()) {
            EXPECT_EQ(elements, whole["data"]["items"]);
            EXPECT_TRUE(value["data"]["items"].empty());
            // Emptied to match the streamed value, so that one comparison covers everything beside
            // the list, such as "updatedAt" and "n" in the first row.
            whole["data"]["items"] = Json::array();
        }
        // Rows without a list at the path come here unchanged. An object in the list's place, for
        // instance, is not handed out and has to remain in the value as it was.
        EXPECT_EQ(value, whole);
    }

    // The outermost array itself, with the empty path.
    std::vector<int> numbers;
    const Json rest = platform::parseJsonStreamingList("[1,2,3]", {}, [&](Json&& e) { numbers.push_back(e.get<int>()); });
    EXPECT_EQ(numbers, std::vector<int>({ 1, 2, 3 }));
    // With the whole document handed out, what remains is an empty array and not a discarded
    // value, so success can still be told from failure.
    EXPECT_EQ(rest, Json::array());
}
