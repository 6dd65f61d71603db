/*
 * Holds three accounts of the app's pictures against each other: the names in the C++ sources, the
 * name lists, and the files the build drew. namesAskedFor() scans source text and listedNames()
 * reads the lists; both pass their names through plainName(), so "doc.png" and "doc" compare
 * equal. One test tries the scanner on a sample, the next runs it over the real sources, and
 * another compares the lists with the manifest and the PNG files. The last two go through the
 * app's own image functions to check sizes and stretching corners.
 */
#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The app's pictures are drawn by the build from the name lists in
// tools/images/names/. A picture the code asks for that no list has would
// show as a hole on screen, so every name the code gives is checked here.
namespace bundleimagestest {

struct AskedName {
    std::string name;  // as the bundle is asked: no ".png", no "@2x"
    int line = 0;
};

std::string plainName(std::string name)
{
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
        name.resize(name.size() - 4);
    for (const char* scale : { "@2x", "@3x" })
        if (name.size() > 3 && name.compare(name.size() - 3, 3, scale) == 0)
            name.resize(name.size() - 3);
    return name;
}

// Before the ending only letters, digits, "_", "-" and "@" are let through. That refuses pieces of
// paths: "/cache.png" fails on its slash.
bool isPngFileName(const std::string& text)
{
    if (text.size() <= 4 || text.compare(text.size() - 4, 4, ".png") != 0)
        return false;
    for (size_t i = 0; i + 4 < text.size(); ++i) {
        // std::isalnum is undefined for negative values, which a plain char may give for bytes
        // outside ASCII.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!(std::isalnum(c) || c == '_' || c == '-' || c == '@'))
            return false;
    }
    return true;
}

// The picture names of C++ source: the literal given to bundleImage(), a
// "bundle://" address, and any literal that is a bare PNG file name (the
// models keep their icons' names that way). Comments are skipped.
std::vector<AskedName> namesAskedFor(const std::string& source)
{
    std::vector<AskedName> names;
    int line = 1;
    size_t i = 0;
    // Looks backwards from the opening quote: blanks, "(", blanks again, then the word itself. So
    // both bundleImage("a") and bundleImage ( "a" ) count, while a call given a variable has no
    // literal to start from.
    auto precededByCall = [&](size_t quote) {
        size_t end = quote;
        while (end > 0 && std::isspace(static_cast<unsigned char>(source[end - 1])))
            --end;
        if (end == 0 || source[end - 1] != '(')
            return false;
        --end;
        while (end > 0 && std::isspace(static_cast<unsigned char>(source[end - 1])))
            --end;
        const std::string call = "bundleImage";
        return end >= call.size() && source.compare(end - call.size(), call.size(), call) == 0;
    };
    while (i < source.size()) {
        char c = source[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (source.compare(i, 2, "//") == 0) {
            // Stops on the newline, not after it, so that the next turn counts the line.
            i = source.find('\n', i);
            if (i == std::string::npos)
                break;
        } else if (source.compare(i, 2, "/*") == 0) {
            size_t end = source.find("*/", i + 2);
            // A comment that is never closed runs to the end of the text. Its newlines are still
            // counted, or later names would be reported at the wrong line.
            end = end == std::string::npos ? source.size() : end + 2;
            for (; i < end; ++i)
                line += source[i] == '\n';
        } else if (c == '\'') {
            // A character literal, '"' included.
            for (++i; i < source.size() && source[i] != '\''; ++i)
                i += source[i] == '\\';
            ++i;
        } else if (c == '"' && i > 0 && source[i - 1] == 'R') {
            size_t open = source.find('(', i);
            if (open == std::string::npos)
                break;
            // The closing mark depends on the delimiter: for R"json( it is )json". Everything up
            // to it is skipped, so quotes inside a raw string do not start literals. This branch
            // must come before the one for ordinary quotes.
            std::string close = ")" + source.substr(i + 1, open - i - 1) + "\"";
            size_t end = source.find(close, open);
            end = end == std::string::npos ? source.size() : end + close.size();
            for (; i < end; ++i)
                line += source[i] == '\n';
        } else if (c == '"') {
            // Kept because i moves on through the text, while precededByCall() needs the place
            // where the literal opened.
            const size_t quote = i;
            std::string text;
            for (++i; i < source.size() && source[i] != '"' && source[i] != '\n'; ++i) {
                // The backslash is dropped and the next character kept, so an escaped quote joins
                // the name instead of ending it.
                if (source[i] == '\\' && i + 1 < source.size())
                    ++i;
                text += source[i];
            }
            ++i;
            const std::string scheme = "bundle://";
            // The call is tested first, since its argument is a picture name whatever it looks
            // like: "man100" has no ending. Elsewhere a literal needs the scheme or the look of a
            // PNG file name, so "im_icon_task" on its own is passed over.
            if (precededByCall(quote))
                names.push_back({ plainName(text), line });
            else if (text.compare(0, scheme.size(), scheme) == 0 && text.size() > scheme.size())
                names.push_back({ plainName(text.substr(scheme.size())), line });
            else if (isPngFileName(text))
                names.push_back({ plainName(text), line });
        } else {
            ++i;
        }
    }
    return names;
}

// The test data folder lies two levels below the root. Resolving the ".." parts gives a plain path
// for the scans and for the relative paths in messages.
fs::path sourceRoot()
{
    return fs::weakly_canonical(fs::path(QUORBEL_TEST_DATA_DIR) / ".." / "..");
}

// A file that cannot be opened reads as empty text, without an error; callers notice by finding no
// names in it.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct ListedName {
    double width = 0;  // 0: the line gives no size
    double height = 0;
    // The list file and line number, as "file.txt:12", for failure messages.
    std::string origin;
};

// Every list line's name and size (the generator's own reading is what is
// under test, so this one stays simple).
std::map<std::string, ListedName> listedNames()
{
    std::map<std::string, ListedName> names;
    for (const auto& file : fs::directory_iterator(sourceRoot() / "tools" / "images" / "names")) {
        if (file.path().extension() != ".txt")
            continue;
        std::istringstream lines(readText(file.path()));
        int number = 0;
        for (std::string text; std::getline(lines, text);) {
            ++number;
            // Cuts off a "#" remark. A blank line or one with only a remark then has no first
            // field and is skipped.
            std::istringstream fields(text.substr(0, text.find('#')));
            std::string name, size;
            if (!(fields >> name))
                continue;
            // A name on several lines shares one entry: the last line read gives the origin, and a
            // size is replaced only by a line that has one.
            ListedName& entry = names[plainName(name)];
            entry.origin = file.path().filename().string() + ":" + std::to_string(number);
            // The second field is a size only if it starts with a digit: "60x40" gives 60 by 40,
            // "40" gives a 40-point square, and any other word leaves both at 0.
            if (fields >> size && !size.empty() && std::isdigit(static_cast<unsigned char>(size[0]))) {
                auto x = size.find('x');
                entry.width = std::stod(size.substr(0, x));
                entry.height = x == std::string::npos ? entry.width : std::stod(size.substr(x + 1));
            }
        }
    }
    return names;
}

// Looks at every second pixel of every second row and stops at the first that is not fully
// transparent. An image with no pixels has no ink.
bool hasInk(const platform::Image& image)
{
    for (int y = 0; y < image.pixelHeight(); y += 2)
        for (int x = 0; x < image.pixelWidth(); x += 2)
            if (image.colorAt(x, y).a > 0)
                return true;
    return false;
}

class BundleImagesTest : public apptest::AppTest { };

TEST_F(BundleImagesTest, FindsEachWayTheCodeNamesAPicture)
{
    const std::string source = R"cpp(
        auto a = bundleImage("placeholder.png");
        auto b = bundleImage ( "man100" );
        // bundleImage("in_a_comment") is not asked for
        /* nor "block_comment.png" */
        const char* icons[] = { "doc.png", "contacts_icon_p@2x.png" };
        cache.imageForURL("bundle://loading_face");
        upload.fileName = "image.jpg";
        const auto path = directory + "/cache.png";
        auto c = bundleImage(nameOfIcon);
        char quote = '"'; auto d = bundleImage("after_quote");
        auto e = bundleImage("with_\"quote\"");
        auto j = R"json({"icon": "raw.png"})json";
        return "im_icon_task";
    )cpp";
    std::vector<std::string> found;
    for (const auto& asked : namesAskedFor(source))
        found.push_back(asked.name + ":" + std::to_string(asked.line));
    // Absent are both comments, the .jpg, the path piece, the call with a variable, the name
    // inside the raw string and the bare "im_icon_task". The name after '"' shows that a quote in
    // a character literal does not upset the scan.
    const std::vector<std::string> expected = {
        "placeholder:2", "man100:3", "doc:6", "contacts_icon_p:6", "loading_face:7", "after_quote:11",
        "with_\"quote\":12",
    };
    EXPECT_EQ(found, expected);
}

TEST_F(BundleImagesTest, EveryPictureTheCodeNamesIsListed)
{
    const auto listed = listedNames();
    ASSERT_FALSE(listed.empty()) << "no name list under tools/images/names";
    std::set<std::string> seen;
    std::vector<std::string> missing;
    // Only product code is scanned, so the sample names in the test above are not looked up.
    for (const char* top : { "app", "share-extension" }) {
        for (const auto& file : fs::recursive_directory_iterator(sourceRoot() / top)) {
            const auto extension = file.path().extension();
            if (extension != ".cpp" && extension != ".h")
                continue;
            for (const auto& asked : namesAskedFor(readText(file.path()))) {
                seen.insert(asked.name);
                if (!listed.count(asked.name))
                    missing.push_back(asked.name + " (" + fs::relative(file.path(), sourceRoot()).string() + ":"
                        + std::to_string(asked.line) + ")");
            }
        }
    }
    // The scan reached the code: the shared placeholder and avatar are there.
    EXPECT_TRUE(seen.count("placeholder") && seen.count("man100"));
    // One failure for each place, so a single run shows all the names to be added.
    for (const auto& name : missing)
        ADD_FAILURE() << "the code asks for the picture " << name
                      << " that no list in tools/images/names has: add it to your list";
}

TEST_F(BundleImagesTest, EveryListedNameIsDrawnAtTwoAndThreeTimesItsSize)
{
    const auto listed = listedNames();
    const std::string folder = platform::Bundle::main().fallbackPath();
    ASSERT_FALSE(folder.empty());
    // The generator's account of what it drew: name, width, height in points.
    std::map<std::string, std::pair<double, double>> drawn;
    std::istringstream manifest(readText(fs::path(folder) / "bundle-images.txt"));
    std::string name;
    // Stops at the first entry that is not a name and two numbers; whatever follows it would be
    // absent from the map.
    for (double w, h; manifest >> name >> w >> h;)
        drawn[name] = { w, h };
    // Equal counts, together with the lookup of each listed name below, mean that both sides hold
    // the same names.
    EXPECT_EQ(drawn.size(), listed.size()) << "a name drawn that no list has, or one listed and not drawn";

    for (const auto& [listedName, entry] : listed) {
        SCOPED_TRACE(listedName + " (" + entry.origin + ")");
        auto it = drawn.find(listedName);
        // Has to end the test here, because the next line reads through the iterator.
        ASSERT_NE(it, drawn.end());
        const auto [width, height] = it->second;
        EXPECT_GT(width, 0);
        EXPECT_GT(height, 0);
        // Without a size in the list there is nothing to compare, and the manifest's own size
        // serves for the pixel checks.
        if (entry.width > 0) {
            EXPECT_EQ(width, entry.width);
            EXPECT_EQ(height, entry.height);
        }
        for (int scale : { 2, 3 }) {
            // Opened by file name so that both scales are read. A picture 60 points wide must be
            // 120 pixels wide at @2x and 180 at @3x.
            auto image = platform::Image::fromFile(folder + "/" + listedName + "@" + std::to_string(scale) + "x.png");
            ASSERT_NE(image, nullptr) << "@" << scale << "x";
            EXPECT_EQ(image->pixelWidth(), std::lround(width * scale)) << "@" << scale << "x";
            EXPECT_EQ(image->pixelHeight(), std::lround(height * scale)) << "@" << scale << "x";
            EXPECT_TRUE(hasInk(*image)) << "@" << scale << "x is blank";
        }
    }
}

TEST_F(BundleImagesTest, TheAppGetsItsSharedPicturesAtTheirSize)
{
    // A number after letters is the size in points; the app takes the @3x.
    struct Case {
        std::shared_ptr<platform::Image> image;
        const char* name;
        double side;
    } cases[] = {
        { sharedDefaultAvatar(), "default avatar", 100 },
        { bundleImage("man100"), "man100", 100 },
        { sharedPlaceholderImage(), "placeholder", 100 },
        { bundleImage("doc.png"), "doc", 40 },
    };
    // size() is in points: at scale 3 a side of 100 stands for 300 pixels.
    for (const auto& c : cases) {
        ASSERT_NE(c.image, nullptr) << c.name;
        EXPECT_EQ(c.image->scale(), 3) << c.name;
        EXPECT_EQ(c.image->size().width, c.side) << c.name;
        EXPECT_EQ(c.image->size().height, c.side) << c.name;
    }
    // An unknown name gives null, not the placeholder, so callers can tell that the picture is
    // absent.
    EXPECT_EQ(bundleImage("no_such_picture_anywhere"), nullptr);
}

TEST_F(BundleImagesTest, BubblesStretchBetweenTheirCornersAndIconsDoNot)
{
    // A 60x40 bubble keeps 19 points of each corner as drawn.
    const platform::EdgeInsets corners { 19, 19, 19, 19 };
    // With 19 points kept on each side, a 60x40 bubble has a band of 22 points across and 2 points
    // down left to stretch.
    for (auto image : { bundleImage("im_chat_bg_left.png"), bundleImage("im_chat_bg_right.png"),
             bundleImage("im_bg_right_press.png") }) {
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->capInsets(), corners);
        EXPECT_EQ(image->size().width, 60);
    }
    // A plain picture has zero insets, so no part of it is held back as a corner.
    EXPECT_EQ(bundleImage("man100")->capInsets(), platform::EdgeInsets {});
}

} // namespace bundleimagestest
