#include "SDK/categories/StringPinyin.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(StringPinyin, NamesReadAsLowerCasePinyinWithoutTonesAndVForUmlaut)
{
    struct Case {
        const char* text;
        const char* pinyin;    // toPinyin with ""
        const char* initials;  // toPinyinFirstChar
    };
    const Case cases[] = {
        { "张三", "zhangsan", "zs" },
        { "吕布", "lvbu", "lb" },       // ü is written v
        { "绿", "lv", "l" },
        { "女", "nv", "n" },
        { "略", "lve", "l" },          // üe as well
        { "单雄信", "danxiongxin", "dxx" },  // several readings: the first one listed
        { "曾国藩", "cengguofan", "cgf" },
        { "长城", "zhangcheng", "zc" },
        // Every character reads on its own, so the initials always match the
        // whole text: 重 keeps its first reading even before 庆.
        { "重庆", "zhongqing", "zq" },
        { "欧阳娜娜", "ouyangnana", "oynn" },
        { "Amy张", "Amyzhang", "z" },   // other characters stay, and give no initial
        { "李 1号", "li 1hao", "lh" },
        { "", "", "" },
        { "abc", "abc", "" },
        { "😀王", "😀wang", "w" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(toPinyin(c.text, ""), c.pinyin);
        EXPECT_EQ(toPinyinFirstChar(c.text), c.initials);
    }
}

TEST(StringPinyin, SeparatorFollowsEveryChineseCharacterButTheLastCharacter)
{
    EXPECT_EQ(toPinyin("张三", " "), "zhang san");
    EXPECT_EQ(toPinyin("张三丰", "-"), "zhang-san-feng");
    EXPECT_EQ(toPinyin("张a", "-"), "zhang-a");
    EXPECT_EQ(toPinyin("a张", "-"), "azhang");
}

TEST(StringPinyin, InvalidBytesPassThroughWithoutHarm)
{
    std::string text = std::string("王\xff\xfe") + "五";
    EXPECT_EQ(toPinyin(text, ""), std::string("wang\xff\xfe") + "wu");
    EXPECT_EQ(toPinyinFirstChar(text), "ww");
}

TEST(StringPinyin, ManyThreadsConvertAtOnceWithTheSameResults)
{
    const std::vector<std::string> names = { "张伟", "王芳", "李娜", "刘强", "陈静", "杨洋", "赵磊", "黄敏", "周杰", "吴绿" };
    std::vector<std::string> expected;
    std::vector<std::string> results[8];
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back([&names, &r] {
            for (int round = 0; round < 50; ++round)
                for (const auto& n : names)
                    r.push_back(toPinyin(n, "") + "/" + toPinyinFirstChar(n));
        });
    for (auto& t : threads)
        t.join();
    for (const auto& n : names)
        expected.push_back(toPinyin(n, "") + "/" + toPinyinFirstChar(n));
    for (const auto& r : results)
        for (std::size_t i = 0; i < r.size(); ++i)
            ASSERT_EQ(r[i], expected[i % names.size()]);
    EXPECT_EQ(expected.back(), "wulv/wl");
}
