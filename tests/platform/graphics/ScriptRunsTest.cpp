/*
 * Compares the runs found by scriptRuns with those of Pango's script iterator. A run is stored as
 * the byte offset where it ends and its script, so it begins where the one before it ended. Both
 * lists must agree in length, ends and scripts, and a mismatch prints them both. Bracket pairs,
 * random mixtures of scripts and very deep nesting are fed through this comparison.
 */
#include "platform/graphics/ScriptRuns.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace platform;

namespace {

std::string utf8(gunichar c)
{
    char buffer[8];
    return std::string(buffer, std::size_t(g_unichar_to_utf8(c, buffer)));
}

std::vector<ScriptRun> pangoRuns(const std::string& text)
{
    std::vector<ScriptRun> runs;
    PangoScriptIter* iter = pango_script_iter_new(text.data(), int(text.size()));
    // A new iterator already stands on its first range, so the range is read before moving on; a
    // plain while loop would lose the first run.
    do {
        const char* start = nullptr;
        const char* end = nullptr;
        PangoScript script = PANGO_SCRIPT_COMMON;
        pango_script_iter_get_range(iter, &start, &end, &script);
        runs.push_back({ std::size_t(end - text.data()), script });
    } while (pango_script_iter_next(iter));
    pango_script_iter_free(iter);
    return runs;
}

::testing::AssertionResult sameAsPango(const std::string& text)
{
    std::vector<ScriptRun> ours;
    scriptRuns(text, ours);
    std::vector<ScriptRun> theirs = pangoRuns(text);
    bool same = ours.size() == theirs.size();
    // Lists of different length leave same false, so the loop does not start and cannot index past
    // the shorter one.
    for (std::size_t i = 0; same && i < ours.size(); ++i)
        same = ours[i].end == theirs[i].end && ours[i].script == theirs[i].script;
    if (same)
        return ::testing::AssertionSuccess();
    auto describe = [](const std::vector<ScriptRun>& runs) {
        std::string out;
        for (const auto& r : runs)
            out += " " + std::to_string(r.end) + ":" + std::to_string(int(r.script));
        return out;
    };
    return ::testing::AssertionFailure() << "\"" << text << "\": ours" << describe(ours) << ", Pango's"
                                         << describe(theirs);
}

} // namespace

// Every common character that could be a bracket or a quote, closed by its
// mirror image and by its neighbours (where every pair of Unicode lies): the
// pairs Pango knows are exactly the ones split the same way.
TEST(ScriptRunsTest, PairsBracketsAsPangoDoes)
{
    int candidates = 0;
    int failures = 0;
    for (gunichar open = 0x20; open < 0x10000; ++open) {
        GUnicodeType type = g_unichar_type(open);
        gunichar mirror = 0;
        bool hasMirror = g_unichar_get_mirror_char(open, &mirror);
        // Only characters of the common script are tried; those with a script of their own are
        // skipped.
        if (g_unichar_get_script(open) != G_UNICODE_SCRIPT_COMMON
            || (type != G_UNICODE_OPEN_PUNCTUATION && type != G_UNICODE_CLOSE_PUNCTUATION
                && type != G_UNICODE_INITIAL_PUNCTUATION && type != G_UNICODE_FINAL_PUNCTUATION && !hasMirror))
            continue;
        ++candidates;
        // The offsets cover pairs such as ( and ), which are one apart, and [ and ], which are two
        // apart.
        std::vector<gunichar> closers { open + 1, open + 2, open + 3, open - 1 };
        if (hasMirror)
            closers.push_back(mirror);
        for (gunichar close : closers) {
            // Latin, the opening one, Han, the closing one: when paired, the
            // closing one starts a Latin run of its own.
            std::string text = "a" + utf8(open) + "中" + utf8(close) + "b";
            auto same = sameAsPango(text);
            // All failures are counted but only five are printed, so a broken rule does not flood
            // the log.
            if (!same && ++failures <= 5)
                ADD_FAILURE() << same.message();
        }
    }
    // Without this, a filter that let nothing through would pass with no comparison made.
    EXPECT_GT(candidates, 200);
    EXPECT_EQ(failures, 0);
}

TEST(ScriptRunsTest, SplitsMixedTextsAsPangoDoes)
{
    const std::vector<std::string> pieces { "a", "Quorbel", "中", "文字", "ひら", "カタ", "한국", "αβ", "Привет", "שלום",
        "مرحبا", "1", "2048", " ", "\u3000", ".", ",", "，", "。", "(", ")", "[", "]", "{", "}", "<", ">", "«", "»", "‘",
        "’", "“", "”", "（", "）", "《", "》", "【", "】", "「", "」", "\u0301", "\u200d", "😀", "-", "/", "@", "\n" };
    std::mt19937 random(20261214);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        for (int n = 1 + int(random() % 24); n > 0; --n)
            text += pieces[random() % pieces.size()];
        ASSERT_TRUE(sameAsPango(text));
    }
    // Nesting deeper than the bracket stack.
    std::string deep;
    // Every third bracket is followed by a Han character, and on the way back every second one by
    // a Latin letter, so the script changes at many depths.
    for (int i = 0; i < 300; ++i)
        deep += i % 3 ? "(" : "(中";
    deep += "a";
    for (int i = 0; i < 300; ++i)
        deep += i % 2 ? ")" : ")b";
    EXPECT_TRUE(sameAsPango(deep));
    EXPECT_TRUE(sameAsPango("x"));
}
