/*
 * Checks how addressLines breaks e-mail addresses and URLs into lines for a given font and width.
 * Each result is split at its newlines; the lines are compared with the expected ones where the
 * table gives them, measured with the same font, and joined again to show whether any text was
 * lost. A second test feeds malformed and separator-only input.
 */
#include "platform/graphics/AddressLines.h"
#include "platform/graphics/TextLayout.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace platform;

namespace {

// getline drops the newline and yields no empty last line, so an empty text gives an empty vector.
std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

// An address wraps only after "@" and "/" or before ".", every line fits,
// and nothing is lost unless a name alone is too wide (then it ends in "…").
TEST(AddressLinesTest, BreaksAtTheAddressSeparatorsOnlyElseShortens)
{
    const Font font = Font::systemFont(15);
    struct Case {
        const char* name;
        std::string address;
        double width;
        std::vector<std::string> lines;
    } cases[] = {
        { "fits", "anqi@qinghe.example", 300, { "anqi@qinghe.example" } },
        { "e-mail before a dot", "anqi@qinghe.example", 100, { "anqi@qinghe", ".example" } },
        { "e-mail after the at sign", "anqi.zhang@qinghe.example", 90, { "anqi.zhang@", "qinghe", ".example" } },
        { "url after slashes", "https://oa.qinghe.example/approve/2048", 170,
            { "https://oa.qinghe", ".example/approve/2048" } },
        { "a name wider than the line", "averyveryveryverylongname@qinghe.example", 120, {} },
        { "no width", "anqi@qinghe.example", 0, { "anqi@qinghe.example" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string wrapped = addressLines(c.address, font, c.width);
        std::vector<std::string> lines = split(wrapped);
        // An empty list leaves the exact lines open; the checks on width and content below still
        // apply.
        if (!c.lines.empty()) {
            EXPECT_EQ(lines, c.lines);
        }
        std::string joined;
        for (const auto& line : lines) {
            // No line can fit a width of 0, so only the table's expectation, the address unbroken,
            // is checked there.
            if (c.width > 0) {
                EXPECT_LE(measureText(line, font, 0).width, c.width) << line;
            }
            joined += line;
        }
        if (joined != c.address) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.front().substr(lines.front().size() - 3), "…") << wrapped;
            EXPECT_EQ(lines.back(), "qinghe.example") << "what follows the shortened name stays";
        }
    }
}

TEST(AddressLinesTest, BadInputGivesValidTextWithoutHarm)
{
    const Font font = Font::systemFont(15);
    for (std::string address : { std::string("a\xff\xfe@b.c"), std::string(2000, '.'), std::string(2000, '@'),
             std::string("@/./@"), std::string() }) {
        std::string wrapped = addressLines(address, font, 30);
        for (const auto& line : split(wrapped))
            EXPECT_LE(measureText(line, font, 0).width, 30.0);
        // The byte 0xff occurs nowhere in valid UTF-8, so finding it would mean that input bytes
        // were passed through unrepaired.
        EXPECT_EQ(wrapped.find('\xff'), std::string::npos);
    }
}
