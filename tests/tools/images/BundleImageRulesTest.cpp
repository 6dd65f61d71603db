/*
 * Checks how a line of an image list becomes a picture. ImageNameList parses the line into an
 * entry, lookOf chooses style, glyph, size, colour and label from that entry, and paintIcon draws
 * the look on a cairo surface. The tests follow this path: the first stop at entries and errors,
 * the next at the look, and the last compare pixels. Single lines go through entryOf, while two
 * tests read the real lists from the folder QUORBEL_IMAGE_NAMES.
 */
#include "tools/images/IconPainter.h"
#include "tools/images/ImageNameList.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

using namespace bundleimages;

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig leaks a few bytes while parsing its configuration the first time
// Pango starts it. This program draws without the platform's graphics
// library, which otherwise tells the leak checker so.
extern "C" __attribute__((weak, visibility("default"))) const char* __lsan_default_suppressions()
{
    // The leak checker calls this function by its fixed name, and being weak it gives way to a
    // strong definition elsewhere in the program.
    return "leak:libfontconfig.so\n";
}
#endif

namespace {

using Style = IconLook::Style;

// Parses one line in a list of its own. A line that is refused fails the test but still returns an
// empty entry, so front() is never called on an empty list.
ImageEntry entryOf(const std::string& line)
{
    ImageNameList list;
    list.addLine(line, "test.txt:1");
    EXPECT_TRUE(list.errors().empty()) << line;
    return list.entries().empty() ? ImageEntry {} : list.entries().front();
}

TEST(ImageNameListTest, ReadsNamesSizesAndLookAlikes)
{
    // A width and height of 0 mean that the line gave no size. The cases show that ".png" and
    // "@2x" are cut from the name, a single number makes a square ("badge 16" is 16x16), and the
    // words after the size become hints.
    struct Case {
        const char* line;
        const char* name; // "" when the line lists nothing
        double width, height;
        std::vector<std::string> hints;
    } cases[] = {
        { "placeholder.png", "placeholder", 0, 0, {} },
        { "contacts_icon_p@2x.png", "contacts_icon_p", 0, 0, {} },
        { "icon@3x", "icon", 0, 0, {} },
        { "btn_login_blue 200x44", "btn_login_blue", 200, 44, {} },
        { "badge 16", "badge", 16, 16, {} },
        { "  tab_me   # the tab of the signed-in user", "tab_me", 0, 0, {} },
        { "quan.png avatar company", "quan", 0, 0, { "avatar", "company" } },
        { "contact_status_admin 40x16 管理员", "contact_status_admin", 40, 16, { "管理员" } },
        { "[微笑]", "[微笑]", 0, 0, {} },
        { "# only a comment", "", 0, 0, {} },
        { "   ", "", 0, 0, {} },
    };
    for (const auto& c : cases) {
        // A fresh list for each line keeps entries of earlier cases out of the counts below.
        ImageNameList list;
        list.addLine(c.line, "core.txt:3");
        EXPECT_TRUE(list.errors().empty()) << c.line;
        if (*c.name == '\0') {
            EXPECT_TRUE(list.entries().empty()) << c.line;
            continue;
        }
        // Must be an ASSERT, as front() on the next line needs an entry.
        ASSERT_EQ(list.entries().size(), 1u) << c.line;
        const auto& e = list.entries().front();
        EXPECT_EQ(e.name, c.name) << c.line;
        EXPECT_EQ(e.width, c.width) << c.line;
        EXPECT_EQ(e.height, c.height) << c.line;
        EXPECT_EQ(e.hints, c.hints) << c.line;
        EXPECT_EQ(e.origin, "core.txt:3");
    }
}

TEST(ImageNameListTest, RefusesLinesThatNameNoPictureWithWhere)
{
    // The refused lines cover path separators, an empty name, another file type, and sizes that
    // are zero, incomplete, negative, too large or followed by a stray letter.
    for (const char* line : { "../secret", "a/b", "a\\b", ".png", "photo.jpg", "x 0x10", "x 44x", "x 3000x10",
             "x 12y", "x -4" }) {
        ImageNameList list;
        list.addLine(line, "mine.txt:7");
        EXPECT_TRUE(list.entries().empty()) << line;
        ASSERT_EQ(list.errors().size(), 1u) << line;
        // Searching backwards from position 0 can only match at the very start, so this checks
        // that the message begins with the origin.
        EXPECT_EQ(list.errors()[0].rfind("mine.txt:7: ", 0), 0u) << list.errors()[0];
    }
}

TEST(ImageNameListTest, ListsMeetingOnOneNameKeepItOnceAndClashOnTwoSizes)
{
    ImageNameList list;
    // The third line adds a size and a hint to man100, which had neither. The fourth gives tab_me
    // its 28x28, and the fifth disagrees with that, so it becomes the one error and the earlier
    // size stays.
    list.addLine("man100", "core.txt:1");
    list.addLine("tab_me", "core.txt:2");
    list.addLine("man100.png 60x60 avatar", "widgets.txt:4");
    list.addLine("tab_me 28x28", "base-screen.txt:1");
    list.addLine("tab_me 30x30", "progress.txt:9");
    ASSERT_EQ(list.entries().size(), 2u);
    EXPECT_EQ(list.entries()[0].name, "man100");
    EXPECT_EQ(list.entries()[0].width, 60);
    EXPECT_EQ(list.entries()[0].hints, std::vector<std::string> { "avatar" });
    EXPECT_EQ(list.entries()[1].width, 28);
    ASSERT_EQ(list.errors().size(), 1u);
    EXPECT_NE(list.errors()[0].find("progress.txt:9"), std::string::npos);
    // The message names the line that set the size, not core.txt:2, which only named the picture
    // first.
    EXPECT_NE(list.errors()[0].find("base-screen.txt:1"), std::string::npos);
}

TEST(ImageNameListTest, WordsAndSizesOfNames)
{
    // Words break at underscores, at a capital after a small letter and between letters and
    // digits, and come out in small letters. A number counts as a size only in some cases: 80 and
    // 100 do, while 020, 1 and 4096 give 0.
    struct Case {
        const char* name;
        std::vector<std::string> words;
        double size;
    } cases[] = {
        { "im_icon_rejectMsg", { "im", "icon", "reject", "msg" }, 0 },
        { "man100", { "man", "100" }, 100 },
        { "woman80", { "woman", "80" }, 80 },
        { "groupIcon", { "group", "icon" }, 0 },
        { "emoji_020", { "emoji", "020" }, 0 },
        { "tab1", { "tab", "1" }, 0 },
        { "icon4096", { "icon", "4096" }, 0 },
        { "[微笑]", { "微笑" }, 0 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wordsOfName(c.name), c.words) << c.name;
        EXPECT_EQ(sizeInName(c.name), c.size) << c.name;
    }
}

TEST(IconLookTest, NamesChooseWhatIsDrawnAndItsSize)
{
    // A size on the line wins, as with "search_icon 30x30", and a number in the name comes next,
    // as with "man100". Without either, the kind of picture decides: here 40 for tiles, files and
    // folders, 28 for a tab, 24 for other glyphs and 375x667 for a background. Hints steer the
    // choice as words of the name do, so "quan avatar company" becomes a tile with a building.
    struct Case {
        const char* line;
        Style style;
        Glyph glyph;
        double width, height;
    } cases[] = {
        { "placeholder.png", Style::Placeholder, Glyph::None, 100, 100 },
        { "man100", Style::Tile, Glyph::Person, 100, 100 },
        { "contacts_icon_group", Style::Tile, Glyph::Group, 40, 40 },
        { "plus_icon_assistant", Style::Tile, Glyph::Bulb, 40, 40 },
        { "quan avatar company", Style::Tile, Glyph::Building, 40, 40 },
        { "tab_message_selected", Style::Glyph, Glyph::Bubble, 28, 28 },
        { "nav_back", Style::Glyph, Glyph::Chevron, 24, 24 },
        { "btn_add", Style::Glyph, Glyph::Plus, 24, 24 },
        { "search_icon 30x30", Style::Glyph, Glyph::Search, 30, 30 },
        { "chat_camera", Style::Glyph, Glyph::Camera, 24, 24 },
        { "select_unselected", Style::Glyph, Glyph::Radio, 24, 24 },
        { "emoji_020", Style::Emoji, Glyph::None, 24, 24 },
        { "[大哭]", Style::Emoji, Glyph::None, 24, 24 },
        { "doc.png", Style::File, Glyph::None, 40, 40 },
        { "photo", Style::File, Glyph::Picture, 40, 40 },
        { "oafolder folder", Style::Folder, Glyph::None, 40, 40 },
        { "oa_personal_folder", Style::Folder, Glyph::Person, 40, 40 },
        { "login_bg", Style::Background, Glyph::None, 375, 667 },
        { "mystery_thing", Style::Label, Glyph::None, 24, 24 },
        // A dot is drawn, never spelt out; a row of dots is the more menu.
        { "work_console_apps_feature 8x8 red badge dot", Style::Glyph, Glyph::Dot, 8, 8 },
        { "comment_unread_dot 6x6 red dot unread", Style::Glyph, Glyph::Dot, 6, 6 },
        { "remind_iocn_more 22x22 more dots menu", Style::Glyph, Glyph::More, 22, 22 },
        { "project_taskdetail_points.png 15x3 more dots gray", Style::Glyph, Glyph::More, 15, 3 },
    };
    for (const auto& c : cases) {
        const IconLook look = lookOf(entryOf(c.line));
        EXPECT_EQ(look.style, c.style) << c.line;
        EXPECT_EQ(look.glyph, c.glyph) << c.line;
        EXPECT_EQ(look.width, c.width) << c.line;
        EXPECT_EQ(look.height, c.height) << c.line;
    }
}

TEST(IconLookTest, StatesColoursAndLabelsFollowTheName)
{
    const auto ink = [](const char* line) { return lookOf(entryOf(line)).ink; };
    // Exact comparison is enough here, because the colours are expected to be the same constants
    // and not results of blending.
    const auto same = [](Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    EXPECT_FALSE(same(ink("tab_work"), ink("tab_work_selected")));
    // The endings "_selected" and "_h" both mean the highlighted state and must give one colour.
    EXPECT_TRUE(same(ink("tab_work_selected"), ink("tab_me_h")));
    EXPECT_TRUE(same(ink("nav_back"), Rgb { 1, 1, 1 }));
    EXPECT_TRUE(lookOf(entryOf("select_selected")).on);
    // "unselected" contains "selected", so a plain substring search would switch this one on by
    // mistake.
    EXPECT_FALSE(lookOf(entryOf("select_unselected")).on);
    // The direction is a number: 2 is left and 1 is down.
    EXPECT_EQ(lookOf(entryOf("icon_arrow_left")).direction, 2);
    EXPECT_EQ(lookOf(entryOf("arrow_down")).direction, 1);

    // A label comes from the name with leading and state words dropped ("ic_logout_nor" gives
    // "Logout"), unless the line brings a caption such as "管理员". An empty label means that no text
    // is drawn.
    struct Case {
        const char* line;
        const char* label;
    } labels[] = {
        { "mystery_thing", "Thing" },
        { "ic_logout_nor", "Logout" },
        { "contact_status_admin 40x16 管理员 orange", "管理员" },
        { "doc", "DOC" },
        { "xyz_gongzuotai 60x60", "Xyz gongzuotai" },
        // A badge is a bare pill: its number is drawn over it by the view.
        { "tabbar_badge_ios7 31x20 red pill", "" },
        { "menu_bg 20x20 card", "" },
        // A pill whose line gives a caption shows it (a task's priority mark).
        { "task_urgent_icon.png 36x16 orange pill 紧急", "紧急" },
    };
    for (const auto& c : labels)
        EXPECT_EQ(lookOf(entryOf(c.line)).label, c.label) << c.line;
}

// The pictures of the sign-in, the invitations and the contacts tab as the
// app's own lists describe them: each is drawn, none is a word on a tile.
TEST(IconLookTest, ThePicturesThatShowedTheirNamesAreDrawn)
{
    // All lists are read into one object, so the check for errors below also finds two files that
    // give one picture different sizes.
    ImageNameList lists;
    // The folder is walked in no fixed order, so the expectations can't rely on the position of an
    // entry, and the pictures are looked up by name.
    for (const auto& entry : std::filesystem::directory_iterator(QUORBEL_IMAGE_NAMES)) {
        if (entry.path().extension() == ".txt") {
            ASSERT_TRUE(lists.read(entry.path().string())) << entry.path();
        }
    }
    ASSERT_TRUE(lists.errors().empty());
    struct Case {
        const char* name;
        Style style;
        Glyph glyph;
    } cases[] = {
        { "login_logo", Style::Logo, Glyph::None },
        { "about_logo", Style::Logo, Glyph::None },
        { "invite_weixin", Style::Glyph, Glyph::Bubble },
        { "invite_copyinfo", Style::Glyph, Glyph::Copy },
        { "invite_tocheck", Style::Glyph, Glyph::Approval },
        { "invite_passed", Style::Glyph, Glyph::Check },
        { "invite_refused", Style::Glyph, Glyph::Cross },
        { "page_address", Style::Illustration, Glyph::None },
        { "page_departGroup", Style::Illustration, Glyph::None },
        { "page_pubNotify", Style::Illustration, Glyph::Megaphone },
        { "at_icon", Style::Glyph, Glyph::At },
        { "home_icon_vote", Style::Glyph, Glyph::Checklist },
        { "contacts_icon_p", Style::Tile, Glyph::Department },
        { "contacts_icon_group", Style::Tile, Glyph::GroupChat },
    };
    for (const auto& c : cases) {
        const auto& entries = lists.entries();
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const ImageEntry& e) { return e.name == c.name; });
        // Ends the test before the iterator is used, since a name that is in no list has nothing
        // to dereference.
        ASSERT_NE(it, entries.end()) << c.name;
        const IconLook look = lookOf(*it);
        EXPECT_EQ(look.style, c.style) << c.name;
        EXPECT_EQ(look.glyph, c.glyph) << c.name;
        EXPECT_EQ(look.label, "") << c.name;
    }
    // The directory and the department groups are different pictures.
    const auto variantOf = [&](const char* name) {
        for (const auto& e : lists.entries())
            if (e.name == name)
                return lookOf(e).variant;
        // Two missing names would both give -1 and fail the comparison below, so a missing picture
        // can't pass as a different one.
        return -1;
    };
    // Both are illustrations without a glyph, as the table above demands, so style and glyph can't
    // tell them apart and the variant has to.
    EXPECT_NE(variantOf("page_address"), variantOf("page_departGroup"));
}

TEST(IconPainterTest, DrawsEachLookAtItsScaleTheSameEveryTime)
{
    // The lines cover different styles, square and wide shapes, and pictures with and without a
    // label.
    for (const char* line : { "man100", "tab_message_selected", "emoji_003", "doc", "mystery_thing 200x44",
             "login_logo 200x65 logo blue", "page_address 240x160 directory illustration", "invite_copyinfo copy",
             "contacts_icon_p department icon", "contacts_icon_group groupchat icon",
             "placeholder", "contact_status_admin 40x16 管理员", "tabbar_badge_ios7 31x20 red pill", "menu_bg 20x20 card",
             "work_console_apps_feature 8x8 red badge dot" }) {
        const IconLook look = lookOf(entryOf(line));
        for (double scale : { 2.0, 3.0 }) {
            // Painting the same look twice and comparing the bytes shows that nothing random or
            // left over from an earlier call gets into the picture.
            cairo_surface_t* first = paintIcon(look, look.width, look.height, scale);
            cairo_surface_t* second = paintIcon(look, look.width, look.height, scale);
            const int w = cairo_image_surface_get_width(first), h = cairo_image_surface_get_height(first);
            // The surface is measured in device pixels, the look in points: 200x65 at scale 3
            // gives 600x195.
            EXPECT_EQ(w, std::lround(look.width * scale)) << line;
            EXPECT_EQ(h, std::lround(look.height * scale)) << line;
            const int stride = cairo_image_surface_get_stride(first);
            EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(first), cairo_image_surface_get_data(second),
                          static_cast<size_t>(stride) * h), 0) << line;
            // Something is drawn in the middle of every picture.
            const auto* centre = reinterpret_cast<const std::uint32_t*>(
                cairo_image_surface_get_data(first) + (h / 2) * stride) + w / 2;
            // One clear pixel in the centre proves nothing, as a glyph may be an outline. So the
            // middle half of the centre row is searched: at a width of 16, columns 4 to 12. The
            // top byte of a pixel is its alpha.
            bool ink = false;
            for (int dx = -w / 4; dx <= w / 4 && !ink; ++dx)
                ink = (centre[dx] >> 24) != 0;
            EXPECT_TRUE(ink) << line;
            // The caller owns both surfaces. The checks above are EXPECTs, which go on after a
            // failure, so this line is still reached.
            cairo_surface_destroy(first);
            cairo_surface_destroy(second);
        }
    }
}

// The chat's emoji whose list line says what they show are pictures of their
// own: no two of them look the same, so the panel repeats no face ("[睡]"
// sleeps, "[色]" has heart eyes) and each thing ("[西瓜]", "[啤酒]") is drawn
// as itself, not as one more face.
TEST(IconPainterTest, EachDescribedEmojiIsAFaceOfItsOwn)
{
    ImageNameList list;
    ASSERT_TRUE(list.read(std::string(QUORBEL_IMAGE_NAMES) + "/emoji.txt"));
    ASSERT_TRUE(list.errors().empty());
    std::vector<std::pair<std::string, std::string>> drawn; // name, pixels
    for (const auto& entry : list.entries()) {
        // An entry without hints doesn't say what it shows, so it isn't held to a picture of its
        // own.
        if (entry.hints.empty())
            continue;
        const IconLook look = lookOf(entry);
        // Stands before the surface is made, so leaving the test here leaves none behind.
        ASSERT_EQ(look.style, Style::Emoji) << entry.name;
        cairo_surface_t* surface = paintIcon(look, look.width, look.height, 2);
        const auto* data = reinterpret_cast<const char*>(cairo_image_surface_get_data(surface));
        // The pixels are copied because their memory goes with the surface on the next line.
        // Stride times height covers every row in full.
        drawn.emplace_back(entry.name, std::string(data, std::size_t(cairo_image_surface_get_stride(surface)) * cairo_image_surface_get_height(surface)));
        cairo_surface_destroy(surface);
    }
    // With a short or empty list the loop below would have little or nothing to compare and pass
    // unnoticed; the lower bound prevents that.
    ASSERT_GE(drawn.size(), 90u);
    // Starting the inner loop at i + 1 takes each pair once and never compares a picture with
    // itself; 90 pictures make 4005 pairs.
    for (std::size_t i = 0; i < drawn.size(); ++i)
        for (std::size_t j = i + 1; j < drawn.size(); ++j)
            EXPECT_NE(drawn[i].second, drawn[j].second) << drawn[i].first << " looks like " << drawn[j].first;
}

// A dot fills its square as a disc of the colour it names: opaque across
// the middle row and column, clear in the corners.
TEST(IconPainterTest, ADotIsADiscOfItsColourAcrossThePicture)
{
    struct Case {
        const char* line;
        // A pointer to a member lets each case choose the channel that is read from the ink below.
        double Rgb::*named; // the channel of the colour the name gives
    } cases[] = {
        { "work_console_apps_feature 8x8 red badge dot", &Rgb::r },
        { "map_pin_here 24x24 blue dot", &Rgb::b },
    };
    for (const auto& c : cases) {
        const IconLook look = lookOf(entryOf(c.line));
        ASSERT_EQ(look.glyph, Glyph::Dot) << c.line;
        EXPECT_GT(look.ink.*c.named, 0.8) << c.line;
        // At scale 3 the 8x8 dot becomes 24x24 pixels and the 24x24 one 72x72.
        cairo_surface_t* surface = paintIcon(look, look.width, look.height, 3);
        const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // The stride counts bytes, so the row is found on the byte pointer before the cast, and x
        // then counts whole pixels.
        const auto pixel = [&](int x, int y) {
            return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface) + y * stride)[x];
        };
        // Builds the pixel as cairo stores it, alpha in the top byte, then red, green and blue.
        // Cairo multiplies colours by alpha, which changes nothing at full alpha: an ink of 1, 0,
        // 0 gives 0xFFFF0000.
        const std::uint32_t expected = 0xFF000000u | (std::uint32_t(std::lround(look.ink.r * 255)) << 16)
            | (std::uint32_t(std::lround(look.ink.g * 255)) << 8) | std::uint32_t(std::lround(look.ink.b * 255));
        // The outermost pixel at each end is left out, since smoothing may blend the rim of the
        // disc there. For 24 pixels the loop runs from 1 to 22, and one index serves both axes
        // because the picture is square.
        for (int i = 1; i < w - 1; ++i) {
            EXPECT_EQ(pixel(i, h / 2), expected) << c.line << " x " << i;
            EXPECT_EQ(pixel(w / 2, i), expected) << c.line << " y " << i;
        }
        // Only alpha is compared: a disc that touches the sides still leaves the corners of its
        // square empty, whereas a filled square would fail here.
        for (auto [x, y] : { std::pair { 0, 0 }, { w - 1, 0 }, { 0, h - 1 }, { w - 1, h - 1 } })
            EXPECT_EQ(pixel(x, y) >> 24, 0u) << c.line << " corner " << x << "," << y;
        cairo_surface_destroy(surface);
    }
}

} // namespace
