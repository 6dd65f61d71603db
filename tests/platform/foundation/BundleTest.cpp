/*
 * Checks how a bundle finds its folder, reads its info dictionary and turns resource names into
 * paths. The main bundle is shared by the process and keeps its folder until it is reset, while
 * bundles built from a path stand on their own. The path tests lay out real files and links under
 * the test home and run a table of names against them, where the answer is a path or nothing.
 */
#include "platform/foundation/Bundle.h"

#include <nlohmann/json.hpp>
#include "support/TestHome.h"

#include "platform/foundation/AtomicFile.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using platform::Bundle;

class BundleTest : public testsupport::QuorbelTest { };

TEST_F(BundleTest, MainBundleDescribesTheApp)
{
    Bundle& main = Bundle::main();
    EXPECT_EQ(main.bundleIdentifier(), "com.quorbel.app");
    for (const char* key : { "CFBundleDisplayName", "CFBundleShortVersionString", "CFBundleVersion" })
        EXPECT_TRUE(main.objectForInfoDictionaryKey(key).is_string()) << key;
    // A key that the dictionary lacks gives a null value, not an error.
    EXPECT_TRUE(main.objectForInfoDictionaryKey("CFBundleBuildNumber").is_null());
    EXPECT_EQ(main.pathForResource("Info", "json"), main.resourcePath() + "/Info.json");

    Bundle* share = Bundle::named("share-extension");
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->bundleIdentifier(), "com.quorbel.app.share");
    EXPECT_EQ(Bundle::named("../resources"), nullptr);
    EXPECT_EQ(Bundle::named("no-such-bundle"), nullptr);
}

TEST_F(BundleTest, ResourcesFolderComesFromTheEnvironment)
{
    fs::create_directories(home.path() + "/res");
    ASSERT_TRUE(platform::AtomicFile::write(home.path() + "/res/Info.json", R"({"CFBundleIdentifier":"x.y"})"));
    // Asking for the path also makes sure that the setting has been read before the variable
    // changes.
    const std::string before = Bundle::main().resourcePath();
    setenv("QUORBEL_RESOURCES", (home.path() + "/res").c_str(), 1);
    EXPECT_EQ(Bundle::main().resourcePath(), before) << "the setting is read once per process";
    Bundle::resetForTesting();
    EXPECT_EQ(Bundle::main().resourcePath(), home.path() + "/res");
    EXPECT_EQ(Bundle::main().bundleIdentifier(), "x.y");
    unsetenv("QUORBEL_RESOURCES");
    // Needed a second time after the variable is gone; otherwise later tests would go on with this
    // test's folder.
    Bundle::resetForTesting();
    EXPECT_EQ(Bundle::main().resourcePath(), before);
}

TEST_F(BundleTest, ResourceNamesThatLeaveTheFolderGiveNothing)
{
    fs::path root = fs::path(home.path()) / "bundle";
    fs::create_directories(root / "h5-template");
    ASSERT_TRUE(platform::AtomicFile::write((root / "a.png").string(), "png"));
    ASSERT_TRUE(platform::AtomicFile::write((root / "h5-template/404.html").string(), "<html>"));
    // The file exists, so the rows that reach for it by a step up or through the link are refused
    // for where it lies, not because it is missing.
    ASSERT_TRUE(platform::AtomicFile::write(home.path() + "/secret.txt", "secret"));
    fs::create_symlink("../secret.txt", root / "link.txt");
    Bundle bundle(root.string());
    EXPECT_TRUE(bundle.infoDictionary().empty());

    struct Case {
        const char* name;
        const char* type;
        const char* directory;
        bool found;
    };
    // The type may stand apart or be part of the name, and a folder counts as a resource too.
    // "h5-template/../a" is refused although it would end at a.png inside the bundle: a step up is
    // not accepted even when it leads back. The link has a plain name, so it can be refused only
    // by where it points. An empty name finds nothing, even with a type.
    const Case cases[] = {
        { "a", "png", "", true },
        { "a.png", "", "", true },
        { "404", "html", "h5-template", true },
        { "h5-template", "", "", true },
        { "missing", "png", "", false },
        { "../secret", "txt", "", false },
        { "secret", "txt", "..", false },
        { "h5-template/../a", "png", "", false },
        { "/etc/passwd", "", "", false },
        { "passwd", "", "/etc", false },
        { "link", "txt", "", false },
        { "", "png", "", false },
    };
    for (const auto& c : cases) {
        auto path = bundle.pathForResource(c.name, c.type, c.directory);
        EXPECT_EQ(path.has_value(), c.found) << c.name << " / " << c.directory;
        if (path) {
            // A search from the end that may start only at 0 is a test for a prefix. The slash
            // keeps a sibling folder such as "bundle2" from passing.
            EXPECT_EQ(path->rfind(root.string() + "/", 0), 0u) << *path;
        }
    }
}

TEST_F(BundleTest, FallbackFolderAnswersOnlyWhatTheBundleLacks)
{
    fs::path root = fs::path(home.path()) / "bundle";
    fs::path drawn = fs::path(home.path()) / "drawn";
    fs::create_directories(root);
    fs::create_directories(drawn);
    ASSERT_TRUE(platform::AtomicFile::write((root / "a.png").string(), "own"));
    ASSERT_TRUE(platform::AtomicFile::write((drawn / "a.png").string(), "drawn"));
    ASSERT_TRUE(platform::AtomicFile::write((drawn / "b.png").string(), "drawn"));
    ASSERT_TRUE(platform::AtomicFile::write(home.path() + "/secret.txt", "secret"));
    fs::create_symlink("../secret.txt", drawn / "link.txt");
    Bundle bundle(root.string(), drawn.string());
    // The same folder without a fallback, so each row shows what the second folder adds.
    Bundle alone(root.string());

    struct Case {
        const char* name;
        const char* type;
        std::string withFallback; // "" when nothing is found
        std::string without;
    };
    // a.png lies in both folders and the bundle's own wins; b.png comes from the fallback alone.
    // The fallback keeps the same rules: its link leads outside and is refused, and so is
    // "../drawn/b", although that file exists.
    const Case cases[] = {
        { "a", "png", (root / "a.png").string(), (root / "a.png").string() },
        { "b", "png", (drawn / "b.png").string(), "" },
        { "b.png", "", (drawn / "b.png").string(), "" },
        { "missing", "png", "", "" },
        { "link", "txt", "", "" },
        { "../secret", "txt", "", "" },
        { "../drawn/b", "png", "", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bundle.pathForResource(c.name, c.type).value_or(""), c.withFallback) << c.name;
        EXPECT_EQ(alone.pathForResource(c.name, c.type).value_or(""), c.without) << c.name;
    }
    EXPECT_EQ(bundle.fallbackPath(), drawn.string());
}
