/*
 * Checks how Chinese text becomes pinyin and initials, first with fixed names and then with ICU's
 * readings as the reference. One test walks the ranges in kBlocks and compares the table with
 * PinyinIcuReadings character by character. Another builds random names and predicts the whole
 * result by joining the readings of single characters, which works because a character is read
 * without regard to its neighbours. An empty reading means that the character stays as it is and
 * adds no initial.
 */
#include "SDK/categories/StringPinyin.h"
#include "SDK/categories/StringPinyinIcu.h"
#include "SDK/categories/StringPinyinTable.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unicode/unistr.h>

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
        // The combined call has to agree with the two single ones, so callers can swap one for the
        // other.
        const auto both = toPinyinAndFirstChars(c.text);
        EXPECT_EQ(both.full, c.pinyin);
        EXPECT_EQ(both.initials, c.initials);
    }
}

TEST(StringPinyin, SeparatorFollowsEveryChineseCharacterButTheLastCharacter)
{
    EXPECT_EQ(toPinyin("张三", " "), "zhang san");
    EXPECT_EQ(toPinyin("张三丰", "-"), "zhang-san-feng");
    // The separator depends on the character before it, not the one after, so a Latin letter is
    // split from 张 here but not in "a张", where 张 comes last.
    EXPECT_EQ(toPinyin("张a", "-"), "zhang-a");
    EXPECT_EQ(toPinyin("a张", "-"), "azhang");
}

TEST(StringPinyin, InvalidBytesPassThroughWithoutHarm)
{
    // The bytes FF and FE never occur in valid UTF-8. They are copied through unchanged, add no
    // initial, and do not disturb the characters on either side.
    std::string text = std::string("王\xff\xfe") + "五";
    EXPECT_EQ(toPinyin(text, ""), std::string("wang\xff\xfe") + "wu");
    EXPECT_EQ(toPinyinFirstChar(text), "ww");
    EXPECT_EQ(toPinyinAndFirstChars(text).full, std::string("wang\xff\xfe") + "wu");
    EXPECT_EQ(toPinyinAndFirstChars(text).initials, "ww");
}

TEST(StringPinyin, ManyThreadsConvertAtOnceWithTheSameResults)
{
    const std::vector<std::string> names = { "张伟", "王芳", "李娜", "刘强", "陈静", "杨洋", "赵磊", "黄敏", "周杰", "吴绿" };
    std::vector<std::string> expected;
    // Each thread appends to a vector of its own, so the results need no lock.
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
    // The expected values are computed only after the join, so the first conversions of this test
    // happen in the threads, all at once.
    for (const auto& n : names)
        expected.push_back(toPinyin(n, "") + "/" + toPinyinFirstChar(n));
    // A thread stores 50 rounds of 10 names, 500 results in order, so i % 10 finds the name behind
    // each: result 123 belongs to name 3.
    for (const auto& r : results)
        for (std::size_t i = 0; i < r.size(); ++i)
            ASSERT_EQ(r[i], expected[i % names.size()]);
    EXPECT_EQ(expected.back(), "wulv/wl");
}

// The build-time table must read exactly as ICU does: every character it
// holds, and whole names made of them, against ICU's own conversion.
TEST(StringPinyin, TableReadsEveryCharacterAsIcuDoes)
{
    using namespace pinyin_table;
    std::vector<char32_t> held;
    // The last character of a block belongs to it, hence the <= in the inner loop.
    for (std::size_t b = 0; b < kBlockCount; ++b)
        for (char32_t c = kBlocks[b].first; c <= kBlocks[b].last; ++c)
            held.push_back(c);
    // An empty or shortened table would let the comparison below pass with little or nothing
    // compared.
    ASSERT_GT(held.size(), 90000u) << "every Han character of ICU";
    ASSERT_TRUE(tablePinyinReading(U'中')) << "the table is in use with this ICU";

    PinyinIcuReadings icu;
    std::vector<std::string> mismatches;
    for (char32_t c : held) {
        std::string expected = icu.reading(UChar32(c));
        auto actual = tablePinyinReading(c);
        // No value and an empty reading are different answers: an empty one is right where ICU
        // gives none either, while a missing one is a mismatch and is shown as "(none)".
        if (!actual || *actual != expected) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
            mismatches.push_back(std::string(code) + ": table \"" + std::string(actual.value_or("(none)"))
                + "\", ICU \"" + expected + "\"");
        }
    }
    // GoogleTest evaluates the streamed message only on failure, so front() is not called on an
    // empty list.
    EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " differ, first " << mismatches.front();

    // Characters outside the table: none of them is Chinese.
    EXPECT_FALSE(tablePinyinReading(U'a'));
    EXPECT_FALSE(tablePinyinReading(U'😀'));
}

TEST(StringPinyin, NamesReadAsIcuReadsEachCharacter)
{
    using namespace pinyin_table;
    // Names of two to four characters from the common block and the rarer
    // ones, with and without readings, some with Latin letters between.
    std::mt19937 random(15);
    PinyinIcuReadings icu;
    auto utf8 = [](char32_t c) {
        icu::UnicodeString s(static_cast<UChar32>(c));
        std::string out;
        s.toUTF8String(out);
        return out;
    };
    // The generator has a fixed seed, so every run builds the same names and a failure can be
    // repeated.
    for (int n = 0; n < 2000; ++n) {
        std::string name, pinyin, separated, initials;
        int length = 2 + int(random() % 3);
        for (int i = 0; i < length; ++i) {
            // About one place in eight gets a Latin letter, which goes into all the expected texts
            // but not into the initials.
            if (random() % 8 == 0) {
                char letter = char('a' + random() % 26);
                name += letter;
                pinyin += letter;
                separated += letter;
                continue;
            }
            // Odd rounds ignore this block and draw from U+4E00 to U+9FA5, which is 0x51A6
            // characters. Even rounds pick a block first, so a small block comes up as often as a
            // large one.
            const auto& block = kBlocks[random() % kBlockCount];
            char32_t c = n % 2 ? U'\u4E00' + char32_t(random() % 0x51A6)
                               : block.first + char32_t(random() % (block.last - block.first + 1));
            std::string reading = icu.reading(UChar32(c));
            name += utf8(c);
            pinyin += reading.empty() ? utf8(c) : reading;
            // Only a character with a reading is followed by the separator, and only if something
            // comes after it; i + 1 < length counts letters as well.
            separated += reading.empty() ? utf8(c) : reading + (i + 1 < length ? "-" : "");
            if (!reading.empty())
                initials += reading.front();
        }
        SCOPED_TRACE(name);
        ASSERT_EQ(toPinyin(name, ""), pinyin);
        ASSERT_EQ(toPinyin(name, "-"), separated);
        ASSERT_EQ(toPinyinFirstChar(name), initials);
    }
}
