/*
 * Checks the readers that walk a JSON value along a path such as "data/items/0/name", the kind
 * tests beside them, and the conversion between JSON values and text. Most expectations are tables
 * run row by row, so a new rule usually means a new row. The path tests share kReply, which is
 * const and cannot carry changes from one test to the next. Absent, for which isAbsent is true,
 * means nothing was found, while null is a value the reply really holds.
 */
#include "SDK/NetClient/JsonAccess.h"

#include <nlohmann/json.hpp>
#include "SDK/categories/StringToNumber.h"

#include <gtest/gtest.h>
#include <random>
#include "app/AppTest.h"

namespace {

// The member under the empty key tells two paths apart: "" finds it at the root, while "data/"
// looks for an empty key inside data and finds none.
const Json kReply = Json::parse(R"({
  "data": {"items": [{"name": "A", "n": 12, "f": 12.9, "t": true, "neg": "-12", "empty": "",
                       "digits": "0042", "kg": "3.25kg", "arabic": "١٢", "nul": null}],
           "count": "7"},
  "a": null,
  "": "root-empty-key"
})");

// The defaults 5 and 1.5 match no value in kReply, so a result equal to one shows that the default
// was used, and a 0 shows that something was converted.
struct PathCase {
    const char* path;
    std::string text;       // jsonStringAtPath
    std::int64_t integer;   // jsonIntegerAtPath with default 5
    double real;            // jsonDoubleAtPath with default 1.5
};

} // namespace

using JsonAccess = apptest::FreshNumberConversions;

TEST_F(JsonAccess, PathReadersFollowMembersAndIndexesWithTheirDefaults)
{
    // The number readers part ways on texts. The integer reader takes a text only if it has
    // nothing but digits, and an empty one passes, so "-12" and "3.25kg" give 5. The double reader
    // converts the leading number, giving -12 and 3.25, and gives 0 rather than 1.5 for "A", which
    // has none. Its default is left for null, containers and paths that lead nowhere.
    const PathCase cases[] = {
        { "data/items/0/name", "A", 5, 0 },
        { "data/items/1/name", "", 5, 1.5 },          // index out of range
        { "data/items/-1/name", "", 5, 1.5 },         // negative index
        { "data/items/x/name", "A", 5, 0 },           // no number: index 0
        { "data/items/0x/name", "A", 5, 0 },          // leading number only
        { "data/items/ 0/name", "A", 5, 0 },          // leading spaces allowed
        { "data/items/0/n", "12", 12, 12 },
        { "data/items/0/f", "12.9", 12, 12.9 },       // fraction cut toward zero
        { "data/items/0/t", "1", 1, 1 },
        { "data/items/0/neg", "-12", 5, -12 },        // a sign is not a digit
        { "data/items/0/empty", "", 0, 0 },           // empty text reads as 0
        { "data/items/0/digits", "0042", 42, 42 },
        { "data/items/0/kg", "3.25kg", 5, 3.25 },     // leading number of a text
        { "data/items/0/arabic", "١٢", 0, 0 },        // Unicode digits pass the test, read as 0
        { "data/items/0/nul", "", 5, 1.5 },           // null at the last step
        { "data/items/0/name/deeper", "", 5, 1.5 },   // walking into a text
        { "data/count", "7", 7, 7 },
        { "data/missing", "", 5, 1.5 },
        { "a", "", 5, 1.5 },
        { "a/b", "", 5, 1.5 },                        // null before the last step
        { "data/", "", 5, 1.5 },                      // trailing "/": key ""
        { "data/items/0/", "", 5, 1.5 },              // trailing "/" on a dictionary
        { "", "root-empty-key", 5, 0 },
        { "data", R"({"count":"7","items":[{"arabic":"١٢","digits":"0042","empty":"","f":12.9,"kg":"3.25kg","n":12,"name":"A","neg":"-12","nul":null,"t":true}]})", 5, 1.5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(jsonStringAtPath(kReply, c.path), c.text);
        EXPECT_EQ(jsonIntegerAtPath(kReply, c.path, 5), c.integer);
        EXPECT_DOUBLE_EQ(jsonDoubleAtPath(kReply, c.path, 1.5), c.real);
    }
}

TEST_F(JsonAccess, NullIsAPresentValueOnlyAtTheLastStep)
{
    // This path ends on the null itself, so null is returned and the default stays unused. One
    // step further the null would have to be walked into, and the default comes back.
    EXPECT_TRUE(jsonObjectAtPath(kReply, "a", Json("dflt")).is_null());
    EXPECT_EQ(jsonObjectAtPath(kReply, "a/b", Json("dflt")), Json("dflt"));
    EXPECT_TRUE(isAbsent(jsonObjectAtPath(kReply, "missing")));
    EXPECT_EQ(jsonObjectAtPath(kReply, "data/items/0/n"), Json(12));
}

TEST_F(JsonAccess, ContainerReadersGiveNewEmptyContainersOnTheWrongKind)
{
    EXPECT_EQ(jsonArrayAtPath(kReply, "data/items").size(), 1u);
    EXPECT_EQ(jsonArrayAtPath(kReply, "data"), Json::array());
    EXPECT_EQ(jsonDictionaryAtPath(kReply, "data/items"), Json::object());
    EXPECT_EQ(jsonDictionaryAtPath(kReply, "data/items/0").at("name"), "A");
    // None of these values has members, so the first step of the path already fails and each
    // reader gives its own empty result or the default.
    for (const Json& absentOrBare : { jsonAbsent(), Json(nullptr), Json(3), Json("text") }) {
        EXPECT_EQ(jsonDictionaryAtPath(absentOrBare, "data"), Json::object());
        EXPECT_EQ(jsonArrayAtPath(absentOrBare, "data"), Json::array());
        EXPECT_EQ(jsonStringAtPath(absentOrBare, "data"), "");
        EXPECT_EQ(jsonIntegerAtPath(absentOrBare, "data", 9), 9);
        EXPECT_EQ(jsonObjectAtPath(absentOrBare, "data", Json(1)), Json(1));
    }
}

TEST_F(JsonAccess, DoubleReaderHonoursTheThousandsSeparatorOnceInstalled)
{
    // The order matters: before the call the conversion stops at the comma and reads 1, after it
    // the same text reads 1234.5.
    Json v = { { "amount", "1,234.5" } };
    EXPECT_DOUBLE_EQ(jsonDoubleAtPath(v, "amount", 0), 1);
    swizzling_numberMethod();
    EXPECT_DOUBLE_EQ(jsonDoubleAtPath(v, "amount", 0), 1234.5);
}

TEST_F(JsonAccess, KindTests)
{
    struct Case {
        Json value;
        // blank is not the reverse of nonEmptyString: white space, U+3000 included, is both, while
        // 0 and the containers are neither.
        bool dictionary, array, nonEmptyArray, nonEmptyString, blank;
    };
    const Case cases[] = {
        { jsonAbsent(), false, false, false, false, true },
        { Json(nullptr), false, false, false, false, true },
        { Json(""), false, false, false, false, true },
        { Json(" \t\n\u3000"), false, false, false, true, true },
        { Json(" x "), false, false, false, true, false },
        { Json(0), false, false, false, false, false },
        { Json::object(), true, false, false, false, false },
        { Json::array(), false, true, false, false, false },
        { Json::array({ 1 }), false, true, true, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.is_discarded() ? "absent" : c.value.dump());
        EXPECT_EQ(isDictionary(c.value), c.dictionary);
        EXPECT_EQ(isArray(c.value), c.array);
        EXPECT_EQ(isNonEmptyArray(c.value), c.nonEmptyArray);
        EXPECT_EQ(isNonEmptyString(c.value), c.nonEmptyString);
        EXPECT_EQ(isBlankString(c.value), c.blank);
    }
    EXPECT_TRUE(isBlankString(std::string(" \r\n")));
    EXPECT_FALSE(isBlankString("x"));
    EXPECT_TRUE(isBlankString(static_cast<const char*>(nullptr)));
    EXPECT_EQ(nonNilString(jsonAbsent()), "");
    EXPECT_EQ(nonNilString(Json("x")), "x");
    Json list = { "a", "b" };
    EXPECT_EQ(objectAtIndexOrNil(list, 1), "b");
    EXPECT_TRUE(isAbsent(objectAtIndexOrNil(list, 2)));
    EXPECT_TRUE(isAbsent(objectAtIndexOrNil(list, -1)));
    EXPECT_EQ(notNilArray(Json::object()), Json::array());
    EXPECT_EQ(notNilArray(list), list);
}

TEST_F(JsonAccess, JsonTextReadingKeepsOnlyContainers)
{
    struct Case {
        const char* text;
        bool parses;
    };
    // Valid JSON is not enough: a bare text, number, null or true is refused as well, since only
    // an object or an array may come back.
    const Case cases[] = {
        { R"({"a":[1,null]})", true }, { "[1,2]", true }, { "{", false }, { "", false },
        { "\"text\"", false }, { "12", false }, { "null", false }, { "true", false },
        { "[1,]", false }, { "{\"a\":1} trailing", false }, { "\xff\xfe", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(!isAbsent(dictionaryWithJsonString(c.text)), c.parses);
    }
    EXPECT_TRUE(dictionaryWithJsonString("[1]").is_array());
    EXPECT_TRUE(dictionaryWithJsonString(R"({"a":null})").at("a").is_null());
}

TEST_F(JsonAccess, JsonTextWritingIsCompactAndNeverFails)
{
    Json v = { { "b", nullptr }, { "a", Json::array({ 1, "二" }) } };
    EXPECT_EQ(jsonStringFromObject(v), R"({"a":[1,"二"],"b":null})");
    EXPECT_EQ(jsonStringFromObject(jsonAbsent()), "");
    // The byte 0xFF is never valid UTF-8, and dump() throws on it by default. The writer has to
    // put U+FFFD, the bytes EF BF BD, in its place to give a text at all.
    Json broken = std::string("bad\xff");
    EXPECT_EQ(jsonStringFromObject(broken), "\"bad\xEF\xBF\xBD\"");
}

// Arbitrary bytes into the JSON reader and arbitrary paths into the readers:
// nothing crashes and nothing throws.
TEST_F(JsonAccess, RandomInputNeverCrashesOrThrows)
{
    std::mt19937 rng(20261213);
    // Holds the letters of true, false and null, the punctuation, and single bytes of a Chinese
    // character, so texts come near to JSON and can break off inside a character.
    const std::string alphabet = "{}[]\":,0123456789-+.eEtruefalsn \\/ux\xe4\xb8\x80\xff";
    const char* const fixedPaths[] = { "", "/", "//", "0", "-1", "99999999999999999999", "a/0/b", "data/items/0/name" };
    auto randomText = [&](std::size_t maxLength, bool fromAlphabet) {
        std::string s(rng() % maxLength, ' ');
        for (auto& ch : s)
            ch = fromAlphabet ? alphabet[rng() % alphabet.size()] : static_cast<char>(rng() & 0xFF);
        return s;
    };
    for (int i = 0; i < 8000; ++i) {
        std::string text = randomText(64, i % 2 == 0);
        Json value;
        ASSERT_NO_THROW(value = dictionaryWithJsonString(text));
        if (isAbsent(value))
            value = kReply;
        // The longest of the fixed paths, twenty nines, does not fit in 64 bits and tries the
        // index conversion for overflow.
        std::string path = i % 3 == 0 ? fixedPaths[rng() % std::size(fixedPaths)] : randomText(16, true);
        ASSERT_NO_THROW({
            jsonObjectAtPath(value, path);
            jsonStringAtPath(value, path);
            jsonArrayAtPath(value, path);
            jsonDictionaryAtPath(value, path);
            jsonIntegerAtPath(value, path, 1);
            jsonDoubleAtPath(value, path, 1);
            jsonStringFromObject(value);
        });
    }
    // A reader that recursed once per bracket without a limit could run out of stack here.
    std::string deep(100000, '[');
    ASSERT_NO_THROW(dictionaryWithJsonString(deep));
}
