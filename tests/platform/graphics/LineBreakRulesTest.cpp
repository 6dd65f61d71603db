#include "platform/graphics/PlainTextMeasurer.h"
#include "platform/graphics/TextLayout.h"

#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Characters that close what comes before them, and those that open what
// follows, as a reader of Chinese and English expects them to stay.
const std::u16string kClosing = u"？，。）」…、！：；”’》】.,!?:;)]}";
const std::u16string kOpening = u"（「“‘《【([{";

struct Case {
    const char* name;
    std::string text;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> all {
        { "question mark", "看了，下午三点一起过一下细节？好的我准备一下" },
        { "comma", "好的，我们明天再说，先这样吧，辛苦了，谢谢大家，周五见" },
        { "full stop", "会议改到下午三点。请大家准时参加。谢谢。地点不变。" },
        { "closing bracket", "请把报销单（含发票）交给财务（李娜）处理（本周内）" },
        { "closing corner bracket", "他说「马上到」然后就走了「再见」我们「等一下」" },
        { "ellipsis", "嗯……我再想想……明天答复你……好吗……" },
        { "latin text", "Please review the draft (v2), then send it back. Thanks! See you at 10:30, okay?" },
        { "url", "详情见https://oa.example.com/approve/detail?id=2048&from=chat，谢谢" },
        { "e-mail", "请发到anqi@qinghe.example.com，抄送li.na@qinghe.example.com。" },
    };
    return all;
}

std::u16string utf16(const std::string& utf8)
{
    auto u = icu::UnicodeString::fromUTF8(utf8);
    return std::u16string(reinterpret_cast<const char16_t*>(u.getBuffer()), std::size_t(u.length()));
}

std::string describe(const TextLayout& layout, const std::u16string& text)
{
    std::string out;
    for (int k = 0; k < layout.lineCount(); ++k) {
        auto [start, length] = layout.lineRange(k);
        std::string line;
        icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.data()) + start, int32_t(length)).toUTF8String(line);
        out += "[" + line + "]";
    }
    return out;
}

} // namespace

// Every line of a wrapped text, at every width, in both wrapping modes: no
// line opens with a closing mark or ends on an opening one; word wrapping
// breaks where ICU's line break iterator finds an opportunity, unless a word
// is wider than the line; and the sizing shortcut agrees with the layout.
TEST(LineBreakRulesTest, ClosingPunctuationNeverOpensALine)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> icuLines(icu::BreakIterator::createLineInstance(icu::Locale("zh"), status));
    ASSERT_TRUE(U_SUCCESS(status));
    const Font font = Font::systemFont(16);
    for (const Case& c : cases()) {
        const std::u16string text = utf16(c.text);
        icu::UnicodeString icuText(false, reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()));
        icuLines->setText(icuText);
        for (LineBreakMode mode : { LineBreakMode::WordWrap, LineBreakMode::CharWrap }) {
            int broken = 0;
            for (double width = 64; width <= 330; width += 1.5) {
                TextLayout layout(c.text, font, width, 0, mode);
                std::string where = std::string(c.name) + (mode == LineBreakMode::CharWrap ? " char" : " word")
                    + " wrapped at " + std::to_string(width) + ": " + describe(layout, text);
                for (int k = 1; k < layout.lineCount(); ++k) {
                    std::size_t start = layout.lineRange(k).first;
                    ASSERT_GT(start, 0u) << where;
                    EXPECT_EQ(kClosing.find(text[start]), std::u16string::npos) << where;
                    EXPECT_EQ(kOpening.find(text[start - 1]), std::u16string::npos) << where;
                    if (mode == LineBreakMode::WordWrap && !icuLines->isBoundary(int32_t(start))) {
                        // Only a word wider than the line may break inside.
                        int32_t wordStart = icuLines->preceding(int32_t(start));
                        int32_t wordEnd = icuLines->following(int32_t(start));
                        std::string word;
                        icuText.tempSubStringBetween(wordStart, wordEnd).toUTF8String(word);
                        EXPECT_GT(measureText(word, font, 0).width, width) << where << " splits " << word;
                    }
                    ++broken;
                }
                EXPECT_EQ(measureText(c.text, font, width, 0, mode), layout.size()) << where;
            }
            EXPECT_GT(broken, 0) << c.name;
        }
    }
}
