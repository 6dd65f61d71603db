#include "platform/net/QueryEncoding.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using platform::appendQuery;
using platform::encodeQuery;
using platform::percentEncode;

TEST(QueryEncoding, EncodesNestedMembersArraysAndAnyTextSafely)
{
    struct Case {
        const char* name;
        Json parameters;
        std::string expected;
    };
    const std::vector<Case> cases = {
        { "flat members in key order", { { "page", "2" }, { "size", 20 }, { "lang", "utf8" } }, "lang=utf8&page=2&size=20" },
        { "nested member", { { "filter", { { "type", "1" }, { "owner", "me" } } } }, "filter%5Bowner%5D=me&filter%5Btype%5D=1" },
        { "array members", { { "ids", { "3", "1", "2" } } }, "ids%5B%5D=3&ids%5B%5D=1&ids%5B%5D=2" },
        { "array of objects", { { "users", Json::array({ { { "id", "7" } } }) } }, "users%5B%5D%5Bid%5D=7" },
        { "deep nesting", { { "a", { { "b", { { "c", Json::array({ 1, 2 }) } } } } } }, "a%5Bb%5D%5Bc%5D%5B%5D=1&a%5Bb%5D%5Bc%5D%5B%5D=2" },
        { "Chinese text", { { "keyword", "张三 会议" } }, "keyword=%E5%BC%A0%E4%B8%89%20%E4%BC%9A%E8%AE%AE" },
        { "reserved characters in key and value", { { "a&b=c", "x?y#z/+%" } }, "a%26b%3Dc=x%3Fy%23z%2F%2B%25" },
        { "booleans, numbers and null", { { "on", true }, { "off", false }, { "n", 1.5 }, { "none", nullptr } }, "n=1.5&none=&off=0&on=1" },
        { "empty containers add nothing", { { "list", Json::array() }, { "map", Json::object() }, { "k", "v" } }, "k=v" },
        { "not an object", Json::array({ 1, 2 }), "" },
        { "null", Json(), "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(encodeQuery(c.parameters), c.expected) << c.name;
}

TEST(QueryEncoding, PercentEncodeLeavesOnlyUnreservedCharacters)
{
    EXPECT_EQ(percentEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(percentEncode("报告 v2/终稿.doc"), "%E6%8A%A5%E5%91%8A%20v2%2F%E7%BB%88%E7%A8%BF.doc");
    EXPECT_EQ(percentEncode("../x?y"), "..%2Fx%3Fy");
    EXPECT_EQ(percentEncode(std::string("a\0b", 3)), "a%00b");
}

TEST(QueryEncoding, AppendQueryJoinsWithQuestionMarkOrAmpersand)
{
    struct Case {
        std::string url;
        std::string query;
        std::string expected;
    };
    const std::vector<Case> cases = {
        { "http://h/api/tasks", "page=2", "http://h/api/tasks?page=2" },
        { "http://h/api/tasks?lang=utf8", "page=2", "http://h/api/tasks?lang=utf8&page=2" },
        { "http://h/api/tasks?", "page=2", "http://h/api/tasks?page=2" },
        { "http://h/p#top", "a=1", "http://h/p?a=1#top" },
        { "http://h/p?x=1#top", "a=1", "http://h/p?x=1&a=1#top" },
        { "http://h/p", "", "http://h/p" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(appendQuery(c.url, c.query), c.expected) << c.url;
}

TEST(QueryEncoding, ParametersNestedFarPastTheParseLimitEncodeWithoutRecursing)
{
    // Values built in code are not bound by the parser's nesting limit; each
    // is built by moving, so that only the encoder could recurse.
    constexpr int kDepth = 16000;
    Json objects = "v";
    Json arrays = 1;
    for (int level = 0; level < kDepth; ++level) {
        Json object = Json::object();
        object["k"] = std::move(objects);
        objects = std::move(object);
        Json array = Json::array();
        array.push_back(std::move(arrays));
        arrays = std::move(array);
    }
    Json parameters = Json::object();
    parameters["objects"] = std::move(objects);
    parameters["arrays"] = std::move(arrays);
    parameters["z"] = "last";

    std::string expected = "arrays";
    for (int level = 0; level < kDepth; ++level)
        expected += "%5B%5D";
    expected += "=1&objects";
    for (int level = 0; level < kDepth; ++level)
        expected += "%5Bk%5D";
    expected += "=v&z=last";
    EXPECT_EQ(encodeQuery(parameters), expected);
}

TEST(QueryEncoding, PercentDecodingTurnsBackOnlyWholeEscapes)
{
    struct Case {
        const char* encoded;
        std::string decoded;
    } cases[] = {
        { "%E6%8A%A5%E5%91%8A%20v2%2F", "报告 v2/" },
        { "a%2fb%2Fc", "a/b/c" },
        { "100%", "100%" },
        { "%4", "%4" },
        { "%G1%41", "%G1A" },
        { "a+b", "a+b" },
        { "%00x", std::string("\0x", 2) },
        { "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(platform::percentDecode(c.encoded), c.decoded);
    }
    EXPECT_EQ(platform::percentDecode(platform::percentEncode("报告 v2/终稿.doc?&=")), "报告 v2/终稿.doc?&=");
}
