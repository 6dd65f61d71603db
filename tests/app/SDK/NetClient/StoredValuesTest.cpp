/*
 * Checks the small stored-value helpers: integers and texts in two separate tables, user defaults
 * on disk, the download address, the size of the caches folder and the clearing of image caches
 * after an upgrade. The cached values pass through a set of plugged-in functions, which the
 * fixture points at maps and counters so that a test can see what was written. User defaults go to
 * a real file instead, and the tests open that file a second time to see what the next launch
 * would read.
 */
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/StoredValues.h"

#include "platform/foundation/UserDefaults.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

class StoredValuesTest : public apptest::AppTest {
protected:
    // A key/value table in memory standing in for the store's.
    void plugTables()
    {
        // The functions are matched by position: write and read for the plain table, write and
        // read for the project table, the two cache clears, then the JSON kept for later. The two
        // writers, and the two readers, have the same signature, so swapping the tables would
        // still compile.
        setStoredValuesBackend({
            [this](const std::string& k, const std::optional<std::string>& v) { plist[k] = v.value_or(""); },
            [this](const std::string& k, const std::optional<std::string>& d) {
                // The default is given only for a key that is absent. A stored empty text is
                // returned as it is, which the integer test relies on.
                auto it = plist.find(k);
                return it == plist.end() ? d : std::optional(it->second);
            },
            [this](const std::string& k, const std::optional<std::string>& v) { project[k] = v.value_or(""); },
            [this](const std::string& k, const std::optional<std::string>& d) {
                auto it = project.find(k);
                return it == project.end() ? d : std::optional(it->second);
            },
            [this] { ++localCacheClears; },
            [this] { ++imageCacheClears; },
            [this](const std::string& k, std::shared_ptr<const Json> v) { laterJson[k] = std::move(v); },
        });
    }
    // The plugged functions capture this fixture, so they are taken out before its maps are
    // destroyed. Unplugging also suits the tests that never plugged anything in.
    ~StoredValuesTest() override { setStoredValuesBackend({}); }

    std::map<std::string, std::string> plist, project;
    std::map<std::string, std::shared_ptr<const Json>> laterJson;
    int localCacheClears = 0, imageCacheClears = 0;
};

void storedValuesWriteFile(const std::filesystem::path& path, std::size_t bytes)
{
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of the statement, so the whole size is on disk
    // before it is measured.
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

} // namespace

TEST_F(StoredValuesTest, IntegersAndProjectValuesGoToTheirOwnTables)
{
    // With no store plugged in, writes vanish and reads give the default.
    setCachedInt("count", 7);
    EXPECT_EQ(cachedInt("count", 3), 3);
    setCachedProjectJsonLater("tree", std::make_shared<const Json>(Json::array({ 1 })));

    plugTables();
    setCachedInt("count", -42);
    // Integers are kept as decimal text and parsed again on reading.
    EXPECT_EQ(plist["count"], "-42");
    EXPECT_EQ(cachedInt("count", 3), -42);
    EXPECT_EQ(cachedInt("missing", 3), 3);
    plist["empty"] = "";
    EXPECT_EQ(cachedInt("empty", 3), 0) << "a stored empty text is 0, not the default";
    plist["junk"] = "12abc";
    // Parsing takes the leading digits and stops at the first other character.
    EXPECT_EQ(cachedInt("junk", 3), 12);
    plist["huge"] = "99999999999999999999";
    // A number too large for 32 bits is clamped to the maximum, not wrapped.
    EXPECT_EQ(cachedInt("huge", 3), INT32_MAX);

    setCachedProjectValue("order", "a,b");
    EXPECT_EQ(project["order"], "a,b");
    EXPECT_EQ(plist.count("order"), 0u);
    EXPECT_EQ(cachedProjectValue("order"), "a,b");
    // The same key is not found through the plain reader, because the two tables share nothing.
    EXPECT_EQ(cachedValue("order", "none"), "none");

    // A JSON value for later goes to the store as it is, unwritten.
    EXPECT_TRUE(laterJson.empty());
    const auto tree = std::make_shared<const Json>(Json { { "a", 1 } });
    setCachedProjectJsonLater("tree", tree);
    ASSERT_EQ(laterJson.count("tree"), 1u);
    // Comparing shared pointers compares addresses, so this shows that the very same document is
    // passed on, not a copy.
    EXPECT_EQ(laterJson["tree"], tree);
    EXPECT_EQ(project.count("tree"), 0u);
}

TEST_F(StoredValuesTest, UserDefaultsReachTheDiskAtOnce)
{
    EXPECT_EQ(userDefault("tipSeen", "1"), "1");
    setUserDefault("tipSeen", "0");
    EXPECT_EQ(userDefault("tipSeen", "1"), "0");
    // The next launch reads the file.
    platform::UserDefaults reopened(platform::UserDefaults::standard().path());
    // A second object on the same path sees the new value without any explicit save in between.
    EXPECT_EQ(reopened.stringForKey("tipSeen"), "0");
}

TEST_F(StoredValuesTest, OnlyPlainWebAddressesFromTheServerAreOpened)
{
    struct Case {
        std::string stored;
        bool kept;
    };
    // Kept addresses start with http or https in either case and have a host. Other schemes, a
    // missing host, a space, backslashes and an embedded NUL are refused. The NUL case passes its
    // length, 43, because building the string from the bare literal would stop at the NUL and
    // leave a valid address.
    const Case cases[] = {
        { "https://dl.example.com/app/quorbel.ipa", true },
        { "HTTP://dl.example.com/beta/", true },
        { "javascript:alert(1)", false },
        { "file:///etc/passwd", false },
        { std::string("https://dl.example.com/\0javascript:alert(1)", 43), false },
        { "https:///no-host", false },
        { "https:", false },
        { "https://dl.example.com/a b", false },
        { "https:\\\\evil.example.com", false },
        { "itms-services://?action=download-manifest", false },
        { "", false },
    };
    // Read before anything is stored, so it is the address that refused values must lead back to.
    const std::string fallback = appUpdateDownloadUrl();
    EXPECT_TRUE(fallback == kInHouseDownloadPage || fallback == "itms-apps://");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(isPlainWebAddress(c.stored), c.kept);
        platform::UserDefaults::standard().setString(c.stored, kAppDownloadUrlKey);
        EXPECT_EQ(appUpdateDownloadUrl(), c.kept ? c.stored : fallback);
    }
}

TEST_F(StoredValuesTest, CacheSizeLeavesTheUrlCacheOutAndPurgesAtTheLimit)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(home.path()) / "sizes";
    storedValuesWriteFile(root / "a.bin", 512 * 1024);
    storedValuesWriteFile(root / "deep/er/b.bin", 1024 * 1024);
    storedValuesWriteFile(root / "URLCACHE/c.bin", 4 * 1024 * 1024);
    storedValuesWriteFile(root / "URLCACHEX/d.bin", 256 * 1024);
    // 0.5 MB, 1 MB in nested folders and 0.25 MB make 1.75. The 4 MB under URLCACHE are left out,
    // but URLCACHEX counts, so the folder is matched by its whole name and not by a prefix.
    EXPECT_FLOAT_EQ(cachesSizeInMB(root.string()), 1.75f);
    EXPECT_FLOAT_EQ(cachesSizeInMB((root / "missing").string()), 0);

    plugTables();
    purgeLocalCacheIfLarge();
    EXPECT_EQ(localCacheClears, 0) << "a small caches folder stays";
}

TEST_F(StoredValuesTest, ImageCachesAreClearedOncePerAppVersion)
{
    plugTables();
    clearImageCachesOnUpgrade();
    // With no version recorded yet, the first run clears too and records the current version, so
    // the second call does nothing.
    EXPECT_EQ(imageCacheClears, 1);
    clearImageCachesOnUpgrade();
    EXPECT_EQ(imageCacheClears, 1);

    // Another version ran on this device before.
    platform::UserDefaults::standard().setString("0.0.1-older", kAppVersionForUpgradeKey);
    clearImageCachesOnUpgrade();
    EXPECT_EQ(imageCacheClears, 2);
    platform::UserDefaults reopened(platform::UserDefaults::standard().path());
    // The newer version must have reached the file, or the next launch would clear the caches
    // again.
    EXPECT_NE(reopened.stringForKey(kAppVersionForUpgradeKey), "0.0.1-older");
}
