/*
 * Holds the flat reader to the general JSON parser. FlatJsonObject takes one object whose members
 * are texts or arrays of texts, and refuses numbers, nesting, escapes, repeated keys and malformed
 * UTF-8. Refusing is allowed, but whatever it does read must equal what platform::parseJson makes
 * of the same text. The tests rebuild a tree from the flat object with asTree and compare the two,
 * first on chosen texts, then on random ones, then on long ones read into a reused object.
 */
#include "SDK/NetClient/FlatJsonObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <nlohmann/json.hpp>

#include "platform/foundation/JsonParse.h"

namespace {

// The members as the general parser would give them.
Json asTree(const FlatJsonObject& object, const std::vector<std::string>& keys)
{
    // The keys come from the general parser's tree. A member the flat object lacks is left out
    // here and makes the trees differ; one it has in excess shows only in the size, so callers
    // compare sizes too.
    Json tree = Json::object();
    for (const auto& key : keys) {
        const auto* value = object.find(key);
        if (!value)
            continue;
        if (!value->isArray) {
            tree[key] = std::string(value->text);
            continue;
        }
        Json array = Json::array();
        // The elements are fetched through the object, as the value itself gives only their count.
        for (std::size_t i = 0; i < value->count; ++i)
            array.push_back(std::string(object.element(*value, i)));
        tree[key] = array;
    }
    return tree;
}

std::vector<std::string> keysOf(const Json& tree)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : tree.items())
        keys.push_back(key);
    return keys;
}

TEST(FlatJsonObjectTest, ReadsTextsAndArraysOfTextsAndRefusesEverythingElse)
{
    // The UTF-8 cases sit on the borders: F4 8F BF BF is U+10FFFF, the last character there is,
    // and is read, while F4 90 80 80 would be one beyond and is refused. The text with the NUL
    // gives its length, 11, because a plain literal would end at that byte.
    struct Case {
        const char* name;
        std::string text;
        bool read;
    } cases[] = {
        { "the directory's own form", R"({"fullname":"王小明","id":"u1","roles":["1","4"],"status":"1"})", true },
        { "white space between tokens", " {\n\t\"id\" : \"u1\" ,\r\"roles\" : [ ] } ", true },
        { "empty object", "{}", true },
        { "four-byte characters", "{\"name\":\"\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\"}", true },
        { "a number", R"({"id":"u1","status":1})", false },
        { "true, false and null", R"({"a":true})", false },
        { "null", R"({"a":null})", false },
        { "a nested object", R"({"a":{"b":"c"}})", false },
        { "a number in an array", R"({"a":["1",2]})", false },
        { "an escape", R"({"name":"a\"b"})", false },
        { "an escaped key", R"({"n\u0061me":"a"})", false },
        { "a control character", "{\"name\":\"a\tb\"}", false },
        { "a repeated key", R"({"id":"u1","id":"u2"})", false },
        { "text after the object", R"({"id":"u1"} x)", false },
        { "two objects", R"({"id":"u1"}{})", false },
        { "an array at the top", R"(["a"])", false },
        { "no closing brace", R"({"id":"u1")", false },
        { "a trailing comma", R"({"id":"u1",})", false },
        { "an unclosed text", R"({"id":"u1)", false },
        { "overlong encoding", "{\"a\":\"\xC0\x80\"}", false },
        { "overlong three bytes", "{\"a\":\"\xE0\x80\xAF\"}", false },
        { "a surrogate", "{\"a\":\"\xED\xA0\x80\"}", false },
        { "beyond U+10FFFF", "{\"a\":\"\xF4\x90\x80\x80\"}", false },
        { "lead byte F5", "{\"a\":\"\xF5\x80\x80\x80\"}", false },
        { "a lone continuation byte", "{\"a\":\"\x80\"}", false },
        { "a cut sequence", "{\"a\":\"\xE4\xB8\"}", false },
        { "a NUL byte", std::string("{\"a\":\"x\0y\"}", 11), false },
        { "empty text", "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto flat = FlatJsonObject::parse(c.text);
        EXPECT_EQ(flat.has_value(), c.read);
        // A refusal needs no comparison, since it only means that the text is left to the general
        // parser.
        if (!flat)
            continue;
        // Whatever is read, the general parser reads alike.
        const Json tree = platform::parseJson(c.text);
        ASSERT_TRUE(tree.is_object());
        EXPECT_EQ(flat->size(), tree.size());
        EXPECT_EQ(asTree(*flat, keysOf(tree)), tree);
    }

    // k0 to k63 make 64 members, the most that are read flat; k64 is the 65th and has the whole
    // object refused.
    Json many = Json::object();
    for (int i = 0; i < 64; ++i)
        many["k" + std::to_string(i)] = "v";
    EXPECT_TRUE(FlatJsonObject::parse(many.dump()));
    many["k64"] = "v";
    EXPECT_FALSE(FlatJsonObject::parse(many.dump())) << "too many members go the general way";

    // text() answers with an empty text both for an array and for an absent key; find() is what
    // tells them apart.
    const auto user = FlatJsonObject::parse(R"({"id":"u1","roles":["1","4"]})");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->text("id"), "u1");
    EXPECT_EQ(user->text("roles"), "") << "an array is no text";
    EXPECT_EQ(user->text("absent"), "");
}

// Random texts made of the pieces the directory's rows are made of, and a
// few that are not: what the flat reader reads, the general parser reads the
// same, and every member the writer writes in the flat form is read flat.
TEST(FlatJsonObjectTest, AgreesWithTheGeneralParserOnRandomTexts)
{
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(20261215);
    // Up to five members draw from eight keys, so repeated keys turn up as well; the empty key is
    // a valid one.
    const char* const keys[] = { "id", "fullname", "roles", "status", "type", "avatar", "名字", "" };
    // The last five need an escape or are malformed UTF-8, and must not be read flat as they
    // stand.
    const char* const texts[] = { "u1", "王小明", "", "1", "3", "https://img.example.com/a.png", "\xF0\x9F\x98\x80",
        "a\"b", "a\\b", "\t", "\xC3", "\xED\xA0\x80" };
    const char* const others[] = { "1", "true", "null", "{}", "{\"a\":\"b\"}", "[1]", "1.5e3" };
    // The empty string is listed three times, so half the gaps have no white space.
    const char* const spaces[] = { "", "", "", " ", "\n", "\t " };
    auto pick = [&](const auto& list) { return list[random() % std::size(list)]; };
    // Quotes and backslashes are escaped only half the time, giving both valid escapes and broken
    // texts. An unescaped a\b is still valid JSON, but means a backspace.
    auto quoted = [&](const char* text) {
        std::string out = "\"";
        for (const char* c = text; *c; ++c) {
            if ((*c == '"' || *c == '\\') && random() % 2)
                out += '\\';
            out += *c;
        }
        return out + "\"";
    };
    int readFlat = 0;
    for (int round = 0; round < 5000; ++round) {
        std::string text = std::string(pick(spaces)) + "{";
        const int members = static_cast<int>(random() % 6);
        for (int m = 0; m < members; ++m) {
            if (m > 0)
                text += ",";
            text += std::string(pick(spaces)) + quoted(pick(keys)) + pick(spaces) + ":" + pick(spaces);
            // Of eight draws, one gives a value that is neither a text nor an array of texts, two
            // an array of up to two texts, and five a single text.
            switch (random() % 8) {
            case 0:
                text += pick(others);
                break;
            case 1:
            case 2: {
                text += "[";
                const int elements = static_cast<int>(random() % 3);
                for (int e = 0; e < elements; ++e)
                    text += std::string(e ? "," : "") + pick(spaces) + quoted(pick(texts));
                text += "]";
                break;
            }
            default:
                text += quoted(pick(texts));
            }
        }
        // About one text in twenty has a stray character after the object, which both parsers must
        // refuse.
        text += std::string(pick(spaces)) + "}" + (random() % 20 == 0 ? "x" : "");
        SCOPED_TRACE(text);
        const auto flat = FlatJsonObject::parse(text);
        const Json tree = platform::parseJson(text);
        if (flat) {
            ++readFlat;
            ASSERT_TRUE(tree.is_object());
            EXPECT_EQ(flat->size(), tree.size());
            EXPECT_EQ(asTree(*flat, keysOf(tree)), tree);
        } else if (tree.is_object()) {
            // Refused only for a reason: the writer's form of the same tree
            // has only texts and arrays of texts without escapes.
            bool flatForm = true;
            // Looks for a reason for the refusal in the tree: a key or value that has to be
            // written with an escape, or one that is neither a text nor an array of texts. An
            // empty array counts as flat.
            for (const auto& [key, value] : tree.items()) {
                const auto plain = [](const Json& v) {
                    return v.is_string()
                        && std::none_of(v.get_ref<const std::string&>().begin(), v.get_ref<const std::string&>().end(),
                            [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
                };
                if (!plain(Json(key)) || !(plain(value) || (value.is_array() && std::all_of(value.begin(), value.end(), plain))))
                    flatForm = false;
            }
            // With no such reason, the cause lay in the spelling alone. {"id":"1","id":"3"} is
            // refused, but its tree holds a single id, and once written out again it must be read.
            if (flatForm) {
                EXPECT_TRUE(FlatJsonObject::parse(tree.dump())) << "a repeated key, read flat once written";
            }
        }
    }
    // Without this floor, a reader that refused everything would satisfy the comparison above.
    EXPECT_GT(readFlat, 500) << "the random texts exercise the flat reader";
}

// Long texts are skipped eight bytes at a time: a byte that ends or breaks
// the text is found at every place within and across those steps, and an
// object read into the room of an earlier one holds only its own members.
TEST(FlatJsonObjectTest, FindsEveryByteThatMattersWhereverItStandsInALongText)
{
    // DEL is read although it is a control character by name, since JSON forbids only bytes below
    // 0x20 unescaped; 0x1F is the last of those.
    struct Case {
        const char* name;
        std::string piece;
        bool read;
    } cases[] = {
        { "a quote, escaped", "\\\"", false },
        { "a backslash, escaped", "\\\\", false },
        { "a tab", "\t", false },
        { "unit separator", "\x1F", false },
        { "a blank", " ", true },
        { "delete", "\x7F", true },
        { "a Chinese character", "王", true },
        { "a lone continuation byte", "\x80", false },
        { "lead byte FF", "\xFF", false },
    };
    // One object serves all the cases, so each parse also starts from what the one before it left,
    // a refused one included.
    FlatJsonObject room;
    for (const auto& c : cases) {
        // The 24 letters span three steps of eight, and the piece is put before, between and after
        // them, 25 places in all.
        for (std::size_t at = 0; at <= 24; ++at) {
            std::string value(24, 'a');
            value.insert(at, c.piece);
            // The member after the long text shows that reading goes on at the right byte once the
            // closing quote is found.
            const std::string text = "{\"id\":\"u1\",\"avatar\":\"" + value + "\",\"type\":\"1\"}";
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(at));
            EXPECT_EQ(FlatJsonObject::parse(text, room), c.read);
            if (!c.read)
                continue;
            EXPECT_EQ(room.size(), 3u);
            EXPECT_EQ(room.text("avatar"), value);
            EXPECT_EQ(asTree(room, { "id", "avatar", "type" }), platform::parseJson(text));
        }
    }
    // Three members, one with elements, come first, so leftovers would show in the size or as
    // "roles" when the single-member object follows.
    ASSERT_TRUE(FlatJsonObject::parse(R"({"id":"u1","roles":["1","4"],"status":"1"})", room));
    ASSERT_TRUE(FlatJsonObject::parse(R"({"id":"u2"})", room));
    EXPECT_EQ(room.size(), 1u);
    EXPECT_EQ(room.find("roles"), nullptr);
    EXPECT_EQ(room.text("id"), "u2");
}

} // namespace
