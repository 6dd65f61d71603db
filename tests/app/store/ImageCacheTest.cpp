#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Image.h"
#include "store/ImageCache.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;
using platform::Image;

namespace {

// Makes a one-colour picture whose pixel size equals the given size, at scale 1. Equal sizes
// encode to equal PNG bytes, which lets a test compare stored data with a newly drawn picture.
// Tests give their pictures different widths so that the width alone tells which file was read.
std::shared_ptr<Image> picture(int width, int height)
{
    return Image::solid({ double(width), double(height) }, platform::Color { 0.2, 0.4, 0.6, 1 });
}

class ImageCacheTest : public apptest::AppTest {
protected:
    // The body runs after the base class, the clock and the cache member have been constructed, so
    // the static reset comes last in the set-up.
    ImageCacheTest() { ImageCache::resetForTesting(); }
    // The environment variable belongs to the whole process and would outlive the test that set
    // it. It is cleared before the bundle is reset, so that a later lookup does not pick up the
    // test's folder again. GoogleTest runs this even when an ASSERT ended the test early.
    void TearDown() override
    {
        unsetenv("QUORBEL_RESOURCES");
        platform::Bundle::resetForTesting();
    }

    // Declared before the cache, so it is in place when the cache is constructed and is destroyed
    // after it.
    testsupport::VirtualClock clock;
    // The name becomes the folder under the sandbox's caches directory. The shared cache uses the
    // same folder name.
    ImageCache cache { "imagecache" };
};

TEST_F(ImageCacheTest, KeyIsTheLowerCaseMD5OfTheURL)
{
    EXPECT_EQ(ImageCache::keyForURL(""), "d41d8cd98f00b204e9800998ecf8427e");
    // A URL with characters outside ASCII still gives a plain key: 16 digest bytes written as two
    // hex digits each make 32 characters, fit for a file name.
    const auto key = ImageCache::keyForURL("http://a.example.com/图.png");
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(cache.cachePathForURL("u"), platform::Sandbox::caches() + "/imagecache/" + ImageCache::keyForURL("u"));
    // The folder exists before anything has been stored.
    EXPECT_TRUE(fs::is_directory(cache.cachePath()));
}

// A "documents://" URL may come from content: it reads files inside
// Documents and nothing else, however its path is spelt.
TEST_F(ImageCacheTest, DocumentsUrlsNeverLeadOutOfDocuments)
{
    const std::string documents = platform::Sandbox::documents();
    const std::string library = platform::Sandbox::library();
    ASSERT_TRUE(picture(4, 4)->writePng(library + "/secret.png"));
    ASSERT_TRUE(picture(6, 6)->writePng(documents + "/pic.png"));
    fs::create_directories(documents + "/sub");
    ASSERT_TRUE(picture(8, 8)->writePng(documents + "/sub/inner.png"));
    // Two of the links lead out of Documents and one stays inside it. What counts is where a link
    // ends, not that it is a link: "pic-link.png" is served, the other two are refused.
    fs::create_directory_symlink(library, documents + "/library-link");
    fs::create_symlink(library + "/secret.png", documents + "/secret-link.png");
    fs::create_symlink(documents + "/pic.png", documents + "/pic-link.png");

    // A path with ".." is refused even when it would end inside Documents, as "sub/../pic.png"
    // would. The case with a zero byte passes its length, 7 + 1 + 25 = 33, because a plain literal
    // would stop at the zero; code that cut the path there would wrongly serve "pic.png" with
    // width 6.
    struct Case {
        std::string path;  // after "documents://"
        int width;         // 0: nothing
    } cases[] = {
        { "pic.png", 6 },
        { "sub/inner.png", 8 },
        { "./sub/inner.png", 8 },
        { "pic-link.png", 6 },
        { "../Library/secret.png", 0 },
        { "sub/../../Library/secret.png", 0 },
        { "sub/../pic.png", 0 },
        { "..", 0 },
        { library + "/secret.png", 0 },
        { "/" + library + "/secret.png", 0 },
        { "library-link/secret.png", 0 },
        { "secret-link.png", 0 },
        { std::string("pic.png\0/../../Library/secret.png", 33), 0 },
        { "", 0 },
    };
    for (const auto& c : cases) {
        const std::string url = "documents://" + c.path;
        // The five ways of asking must agree on each path, so that an existence check cannot say
        // yes where a read gives nothing, or the reverse.
        auto image = cache.imageForURL(url);
        EXPECT_EQ(image ? image->pixelWidth() : 0, c.width) << c.path;
        EXPECT_EQ(cache.imageDataForURL(url).has_value(), c.width != 0) << c.path;
        EXPECT_EQ(cache.hasImageForURL(url), c.width != 0) << c.path;
        EXPECT_EQ(cache.imageExistsFromDocuments(url), c.width != 0) << c.path;
        EXPECT_EQ(cache.loadImageDataFromDocuments(url).has_value(), c.width != 0) << c.path;
    }
}

TEST_F(ImageCacheTest, StoredPictureComesBackFromDiskWithTheMemoryLayerOff)
{
    cache.storeImageForURL(picture(20, 10), "http://x/1.png");
    // A total of zero shows that the memory layer kept nothing, so the picture found next must
    // have come from its file.
    EXPECT_EQ(cache.totalPixelCount(), 0u);
    auto image = cache.imageForURL("http://x/1.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 20);
    EXPECT_EQ(image->pixelHeight(), 10);
    EXPECT_TRUE(cache.hasImageForURL("http://x/1.png"));
    EXPECT_EQ(cache.loadImageDataForURL("http://x/1.png"), picture(20, 10)->pngData());
    EXPECT_FALSE(cache.imageForURL("http://x/2.png"));
    EXPECT_FALSE(cache.hasImageForURL("http://x/2.png"));
}

TEST_F(ImageCacheTest, DiskFilesAgeOnTheMainLoopClock)
{
    const auto key = ImageCache::keyForURL("http://x/old.png");
    cache.storeImageForURL(picture(4, 4), "http://x/old.png");
    // The advances add up, so the file is 0, 60 and then 61 seconds old. With a limit of 60, an
    // age of exactly 60 still counts as present and 61 does not.
    struct Step {
        double advance;
        bool presentAt60;
    } steps[] = { { 0, true }, { 60, true }, { 1, false } };
    double timestamp = 0;
    for (const auto& s : steps) {
        clock.advance(s.advance);
        EXPECT_EQ(bool(cache.imageForURLExpiresTimestamp("http://x/old.png", 60, &timestamp)), s.presentAt60);
        EXPECT_EQ(cache.hasImageForKey(key, 60), s.presentAt60);
    }
    // The timestamp is the moment the file was stored, not the moment it was read. It still holds
    // that value after the last step, which was a miss.
    EXPECT_DOUBLE_EQ(timestamp, testsupport::VirtualClock::kDefaultStart);
    EXPECT_TRUE(cache.imageForURL("http://x/old.png"));  // no age limit

    cache.storeImageForURL(picture(4, 4), "http://x/new.png");
    // Invalidating dates the file back by invalidationAge() and does not delete it. A limit one
    // second below that age therefore misses, the exact age hits, and a lookup without a limit
    // still returns the picture.
    cache.invalidateURL("http://x/new.png");
    EXPECT_FALSE(cache.imageForURLExpiresTimestamp("http://x/new.png", cache.invalidationAge() - 1));
    EXPECT_TRUE(cache.imageForURLExpiresTimestamp("http://x/new.png", cache.invalidationAge()));
    EXPECT_TRUE(cache.imageForURL("http://x/new.png"));

    cache.storeImageForURL(picture(4, 4), "http://x/fresh.png");
    // Afterwards "fresh" is exactly kDefaultExpiry old and stays, since the limit is inclusive.
    // "new" is older by the age it was dated back, and "old" by the 61 seconds that passed before,
    // so both are deleted.
    clock.advance(ImageCache::kDefaultExpiry);
    cache.expireImagesFromDisk(ImageCache::kDefaultExpiry);
    EXPECT_TRUE(cache.hasImageForURL("http://x/fresh.png"));
    EXPECT_FALSE(cache.hasImageForURL("http://x/new.png"));
    EXPECT_FALSE(cache.hasImageForURL("http://x/old.png"));
}

TEST_F(ImageCacheTest, InvalidateAllDatesEveryFileBack)
{
    for (const char* url : { "a", "b" })
        cache.storeDataForURL("bytes", url);
    // Only the dates move: the limited lookup misses for both files, while the unlimited one still
    // returns their bytes unchanged.
    cache.invalidateAll();
    for (const char* url : { "a", "b" }) {
        EXPECT_FALSE(cache.hasImageForKey(ImageCache::keyForURL(url), cache.invalidationAge() - 1)) << url;
        EXPECT_EQ(cache.imageDataForURL(url), "bytes");
    }
}

// The budget counts pixels, oldest stored leaves first.
TEST_F(ImageCacheTest, MemoryLayerEvictsOldestByPixelBudget)
{
    // With the disk off, a hit can only come from memory. Otherwise an evicted picture would still
    // be found through its file.
    cache.setDisableDiskCache(true);
    cache.setDisableImageCache(false);
    // The budget 1048576 is 1024 × 1024, and a single picture of that whole size is not kept. Two
    // pictures of 700 × 700 take 980000 pixels and fit; a third would make 1470000, so the first
    // one leaves. A budget of 0 means no limit. In the last case 50 + 50 + 1 exceeds 100, the
    // first picture leaves and 51 pixels remain.
    struct Case {
        std::uint64_t budget;
        std::vector<std::pair<int, int>> stored;
        std::vector<bool> held;
    } cases[] = {
        { 1048576, { { 1024, 1024 } }, { false } },
        { 1048576, { { 700, 700 }, { 700, 700 } }, { true, true } },
        { 1048576, { { 700, 700 }, { 700, 700 }, { 700, 700 } }, { false, true, true } },
        { 0, { { 700, 700 }, { 700, 700 }, { 700, 700 } }, { true, true, true } },
        { 100, { { 10, 5 }, { 5, 10 }, { 1, 1 } }, { false, true, true } },
    };
    for (const auto& c : cases) {
        // The cases reuse the names "m0", "m1" and so on, so a picture left from the case before
        // would be taken for one held now.
        cache.removeAll(false);
        cache.setMaxPixelCount(c.budget);
        for (std::size_t i = 0; i < c.stored.size(); ++i)
            cache.storeImageForURL(picture(c.stored[i].first, c.stored[i].second), "m" + std::to_string(i));
        std::uint64_t expectedTotal = 0;
        for (std::size_t i = 0; i < c.stored.size(); ++i) {
            EXPECT_EQ(cache.hasImageForURL("m" + std::to_string(i)), c.held[i]) << c.budget << " #" << i;
            if (c.held[i])
                expectedTotal += std::uint64_t(c.stored[i].first) * c.stored[i].second;
        }
        EXPECT_EQ(cache.totalPixelCount(), expectedTotal) << c.budget;
    }
    // Forced pictures pass the size limit; storing a key again replaces it.
    cache.removeAll(false);
    cache.setMaxPixelCount(0);
    cache.cacheImage(picture(1024, 1024), "big", true);
    // The pixels of the replaced picture must be taken off the total: 1048576 go and 2 × 2 = 4
    // remain. Adding without subtracting would leave 1048580.
    cache.cacheImage(picture(2, 2), "big", true);
    EXPECT_EQ(cache.totalPixelCount(), 4u);
    cache.removeURL("nothing", true);
    cache.removeAll(false);
    EXPECT_EQ(cache.totalPixelCount(), 0u);
}

TEST_F(ImageCacheTest, MemoryHitsIgnoreAgeAndRemovalClearsBothLayers)
{
    cache.setDisableImageCache(false);
    cache.storeImageForURL(picture(8, 8), "u");
    // Deleting the file behind the cache's back leaves memory as the only source. The picture is
    // then 1000 seconds old and still answers a limit of 1, so the age limit applies to files and
    // not to memory.
    fs::remove(cache.cachePathForURL("u"));
    clock.advance(1000);
    EXPECT_TRUE(cache.imageForURLExpiresTimestamp("u", 1));
    cache.storeImageForURL(picture(8, 8), "u");
    // With false, removal clears memory and leaves the file; the second store above had put that
    // file back. With true, removeAll also deletes the files but keeps the folder itself, ready
    // for later writes.
    cache.removeURL("u", false);
    EXPECT_EQ(cache.totalPixelCount(), 0u);
    EXPECT_TRUE(fs::exists(cache.cachePathForURL("u")));
    cache.removeAll(false);
    EXPECT_TRUE(fs::exists(cache.cachePathForURL("u")));
    cache.removeAll(true);
    EXPECT_TRUE(fs::is_directory(cache.cachePath()));
    EXPECT_TRUE(fs::is_empty(cache.cachePath()));
}

TEST_F(ImageCacheTest, LocalSchemesResolveAndLandInTheCache)
{
    const auto resources = home.path() + "/resources";
    fs::create_directories(resources);
    // A name the drawn pictures lack, so the plain file is the only one.
    ASSERT_TRUE(picture(3, 3)->writePng(resources + "/cache_test_local.png"));
    // The variable is set before the reset, so that the bundle looks up its resources in the
    // test's folder from here on.
    setenv("QUORBEL_RESOURCES", resources.c_str(), 1);
    platform::Bundle::resetForTesting();
    ASSERT_TRUE(picture(5, 5)->writePng(platform::Sandbox::documents() + "/pic.png"));

    struct Case {
        std::string url;
        int width;  // 0: nothing
    } cases[] = {
        { "bundle://cache_test_local", 3 },
        { "bundle://cache_test_local.png", 3 },
        { "documents://pic.png", 5 },
        { "bundle://missing", 0 },
        { "documents://missing.png", 0 },
        { "Bundle://cache_test_local", 0 },
    };
    for (const auto& c : cases) {
        auto image = cache.imageForURL(c.url);
        EXPECT_EQ(image ? image->pixelWidth() : 0, c.width) << c.url;
        EXPECT_EQ(cache.hasImageForURL(c.url), c.width != 0) << c.url;
        EXPECT_EQ(cache.imageDataForURL(c.url).has_value(), c.width != 0) << c.url;
    }
    EXPECT_TRUE(cache.imageExistsFromBundle("bundle://cache_test_local"));
    EXPECT_FALSE(cache.imageExistsFromDocuments("documents://missing.png"));
    // A missing local picture falls back to what the cache holds under its key.
    cache.storeImageForURL(picture(7, 7), "bundle://missing");
    EXPECT_EQ(cache.imageForURL("bundle://missing")->pixelWidth(), 7);
}

// The app's pictures are in the bundle only as "name@3x.png" and
// "name@2x.png"; a "bundle://" address finds them as the app's own picture
// lookup does, at their scale, whatever the resources folder holds.
TEST_F(ImageCacheTest, BundleAddressFindsThePicturesTheBundleKeepsAtScale)
{
    // This test leaves the resources variable unset, so the pictures come from the app's own
    // bundle. The address with a zero byte passes its length, 9 + 5 + 1 + 6 = 21, to keep the part
    // after the zero; it must be refused and not shortened.
    struct Case {
        std::string url;
        bool found;
    } cases[] = {
        { "bundle://placeholder", true },
        { "bundle://placeholder.png", true },
        { "bundle://man100", true },
        { "bundle://placeholder@2x.png", true },
        { "bundle://no_such_picture", false },
        { "bundle://../placeholder", false },
        { std::string("bundle://place\0holder", 21), false },
        { "bundle://", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(cache.imageExistsFromBundle(c.url), c.found);
        EXPECT_EQ(cache.loadImageDataFromBundle(c.url).has_value(), c.found);
        auto image = cache.imageForURL(c.url);
        ASSERT_EQ(image != nullptr, c.found);
        if (!image)
            continue;
        // A scaled file keeps its scale: the picture measures in points.
        EXPECT_GT(image->scale(), 1);
        // Size in points times scale gives pixels: at scale 2, a picture 200 pixels wide measures
        // 100 points.
        EXPECT_DOUBLE_EQ(image->size().width * image->scale(), image->pixelWidth());
    }
    // The same file the app's own lookup gives.
    for (const char* name : { "placeholder", "man100" }) {
        // Both the scale and the bytes are compared, since the bundle may hold a name at two
        // scales and both lookups must choose the same one.
        auto viaCache = cache.imageForURL(std::string("bundle://") + name);
        auto viaApp = bundleImage(name);
        ASSERT_TRUE(viaCache && viaApp) << name;
        EXPECT_EQ(viaCache->scale(), viaApp->scale()) << name;
        EXPECT_EQ(viaCache->pngData(), viaApp->pngData()) << name;
    }
}

TEST_F(ImageCacheTest, RegistryKeepsOneCachePerNameBesideTheSharedOne)
{
    auto a = ImageCache::cacheWithName("avatars");
    EXPECT_EQ(ImageCache::cacheWithName("avatars"), a);
    // A named cache may use the shared cache's folder and is still a separate object. The two
    // share files, but not what each keeps in memory.
    auto named = ImageCache::cacheWithName("imagecache");
    EXPECT_NE(named.get(), &ImageCache::sharedCache());
    EXPECT_EQ(named->cachePath(), ImageCache::sharedCache().cachePath());

    a->storeDataForURL("x", "old");
    // Makes "old" one second older than the limit, while "new" is stored at the current time. The
    // static call below takes no cache, so it has to reach "avatars" through the registry.
    clock.advance(ImageCache::kDefaultExpiry + 1);
    a->storeDataForURL("y", "new");
    ImageCache::removeExpiredImages();
    EXPECT_FALSE(a->loadImageDataForURL("old"));
    EXPECT_EQ(a->loadImageDataForURL("new"), "y");
}

TEST_F(ImageCacheTest, AsyncWritesLandAndDisabledDiskWritesNothing)
{
    cache.asyncStoreDataForURL("async-bytes", "a");
    cache.asyncStoreDataForURL("", "empty");
    // The write finishes at some later time, so the result is polled. Until then the load gives an
    // empty optional, which compares unequal to the text and keeps the wait going.
    EXPECT_TRUE(testsupport::runUntil([&] { return cache.loadImageDataForURL("a") == "async-bytes"; }));
    EXPECT_FALSE(cache.loadImageDataForURL("empty"));
    cache.setDisableDiskCache(true);
    cache.storeDataForURL("x", "b");
    EXPECT_FALSE(cache.loadImageDataForURL("b"));
    // Undecodable bytes give no picture, and no failure.
    cache.setDisableDiskCache(false);
    // Storing does not check that the bytes are a picture; that shows only when they are decoded.
    cache.storeDataForURL("not a picture", "c");
    EXPECT_FALSE(cache.imageForURL("c"));
}

} // namespace

namespace {

// A picture asked for before it was ever stored is remembered as missing; a
// write through the cache (here, on this thread and on another one while this
// one keeps asking) and a new folder make it count again.
TEST_F(ImageCacheTest, APictureMissingAtFirstIsFoundOnceTheCacheWritesIt)
{
    const auto bytes = picture(4, 4)->pngData();
    // This first question is what makes the cache remember the miss. Without it, the checks after
    // the write would pass even if remembered misses were not cleared.
    EXPECT_FALSE(cache.hasImageForURL("http://x/later.png"));
    cache.storeDataForURL(bytes, "http://x/later.png");
    EXPECT_TRUE(cache.hasImageForURL("http://x/later.png"));
    EXPECT_TRUE(cache.imageForURL("http://x/later.png"));

    EXPECT_FALSE(cache.hasImageForURL("http://x/racing.png"));
    cache.asyncStoreDataForURL(bytes, "http://x/racing.png");
    // Each poll can note the miss again just before the file lands. The write has to clear that
    // note once the file is in place, or the wait would run out.
    EXPECT_TRUE(testsupport::runUntil([&] { return cache.hasImageForURL("http://x/racing.png"); }));

    cache.removeURL("http://x/later.png", true);
    EXPECT_FALSE(cache.hasImageForURL("http://x/later.png"));

    // Another folder holding the file: looked at afresh.
    const std::string other = platform::Sandbox::caches() + "/other-images";
    EXPECT_FALSE(cache.hasImageForURL("http://x/moved.png"));
    // The file is written through a second cache object, which cannot clear the miss that the
    // first one remembers. Only the change of folder on the first cache can make it look again.
    ImageCache elsewhere { "elsewhere" };
    elsewhere.setCachePath(other);
    elsewhere.storeDataForURL(bytes, "http://x/moved.png");
    cache.setCachePath(other);
    EXPECT_TRUE(cache.hasImageForURL("http://x/moved.png"));
}

} // namespace

namespace {

// A local picture read again keeps the file under its key as a fresh write
// would leave it: there, dated now, holding the picture as the local file
// is now, whatever happened to either file in between. Left alone, the file
// is only dated again, and the bundle's picture is not decoded again.
TEST_F(ImageCacheTest, ALocalPictureReadAgainKeepsItsFileUnderTheKeyCurrent)
{
    const auto resources = home.path() + "/resources";
    fs::create_directories(resources);
    setenv("QUORBEL_RESOURCES", resources.c_str(), 1);
    platform::Bundle::resetForTesting();

    struct Source {
        std::string url;
        std::string path;
    } sources[] = {
        { "bundle://cache_test_again", resources + "/cache_test_again.png" },
        { "documents://again.png", platform::Sandbox::documents() + "/again.png" },
    };
    // Each change runs between two reads of the same address, 60 seconds after the first. That is
    // why expiring at 30 deletes the file. Replacing the local file is the one change that alters
    // the picture, so it alone expects width 4.
    struct Case {
        const char* between;
        std::function<void(const std::string& key, const std::string& source)> change;
        int width;  // of the picture read the second time
        bool sameFile = false;
    } cases[] = {
        { "nothing", [](const std::string&, const std::string&) {}, 3, true },
        { "file removed", [&](const std::string& key, const std::string&) { cache.removeKey(key); }, 3 },
        { "folder emptied", [&](const std::string&, const std::string&) { cache.removeAll(true); }, 3 },
        { "dated back", [&](const std::string& key, const std::string&) { cache.invalidateKey(key); }, 3 },
        { "other bytes stored", [&](const std::string& key, const std::string&) { cache.storeDataForKey("junk", key); }, 3 },
        { "expired", [&](const std::string&, const std::string&) { cache.expireImagesFromDisk(30); }, 3 },
        { "local file replaced",
            [](const std::string&, const std::string& source) { ASSERT_TRUE(picture(4, 4)->writePng(source)); }, 4 },
    };
    for (const auto& s : sources) {
        const auto key = ImageCache::keyForURL(s.url);
        const auto file = cache.cachePathForKey(key);
        for (const auto& c : cases) {
            SCOPED_TRACE(s.url + ", " + c.between);
            // The case before may have left a local file of width 4, so the source is written
            // anew. Emptying the cache then makes the first read create the file under the key,
            // whose inode is noted below.
            ASSERT_TRUE(picture(3, 3)->writePng(s.path));
            cache.removeAll(true);
            const auto first = cache.imageForURL(s.url);
            ASSERT_TRUE(first);
            struct stat before {};
            ASSERT_EQ(::stat(file.c_str(), &before), 0);

            clock.advance(60);
            c.change(key, s.path);
            // Time moves on again after the change, so a file dated by the first read or by the
            // change is at least 60 seconds old. The later check with an age limit of 0 passes
            // only if the second read dated it.
            clock.advance(60);
            const auto again = cache.imageForURL(s.url);
            ASSERT_TRUE(again);
            EXPECT_EQ(again->pixelWidth(), c.width);
            EXPECT_TRUE(cache.hasImageForURL(s.url));
            EXPECT_TRUE(cache.hasImageForKey(key, 0));  // dated now
            EXPECT_EQ(cache.loadImageDataForKey(key), Image::fromFile(s.path)->pngData());
            struct stat after {};
            ASSERT_EQ(::stat(file.c_str(), &after), 0);
            // The same inode means the file was dated again in place and not replaced by a new
            // one. The other cases claim nothing about it, since a file system may give a freed
            // inode number to the next file.
            if (c.sameFile) {
                EXPECT_EQ(after.st_ino, before.st_ino);
            }
            // Equal pointers mean that the picture decoded the first time was handed out again,
            // even when its cache file had been removed or overwritten. A changed local file must
            // give a new object. Nothing is claimed here for documents.
            if (ImageCache::isBundleURL(s.url)) {
                EXPECT_EQ(again == first, c.width == 3);
            }
        }
    }
}

} // namespace

namespace {

// The cache is meant for any thread: a screen's placeholder is read on a
// worker while the main thread may ask for the same one. Read by several
// threads at once, a local picture comes to each of them whole, and the file
// under its key holds the picture's PNG, with nothing half-written left
// beside it.
TEST_F(ImageCacheTest, ALocalPictureReadOnSeveralThreadsAtOnceLeavesItsFileWhole)
{
    const auto resources = home.path() + "/resources";
    fs::create_directories(resources);
    setenv("QUORBEL_RESOURCES", resources.c_str(), 1);
    platform::Bundle::resetForTesting();
    ASSERT_TRUE(picture(5, 3)->writePng(resources + "/cache_test_shared.png"));
    ASSERT_TRUE(picture(7, 2)->writePng(platform::Sandbox::documents() + "/shared.png"));

    struct Case {
        std::string url;
        std::string source;
        int width;
    } cases[] = {
        { "bundle://cache_test_shared", resources + "/cache_test_shared.png", 5 },
        { "documents://shared.png", platform::Sandbox::documents() + "/shared.png", 7 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Starting from an empty folder makes the threads compete to create the same file, not
        // merely read one that is already there.
        cache.removeAll(true);
        constexpr int kThreads = 4;
        constexpr int kReads = 20;
        // Each thread counts in its own element, so no lock is needed, and the counts are read
        // only after the joins.
        std::vector<int> whole(kThreads, 0);
        std::vector<std::thread> readers;
        // The thread number is captured by value because the loop changes it while threads start.
        // The rest is captured by reference, which holds because the threads are joined before
        // those variables go out of scope.
        for (int t = 0; t < kThreads; ++t)
            readers.emplace_back([&, t] {
                for (int i = 0; i < kReads; ++i)
                    if (auto image = cache.imageForURL(c.url); image && image->pixelWidth() == c.width)
                        ++whole[std::size_t(t)];
            });
        for (auto& reader : readers)
            reader.join();
        // Four counts of 20 are expected: a single missing or wrongly sized picture lowers one of
        // them.
        EXPECT_EQ(whole, std::vector<int>(kThreads, kReads));
        EXPECT_EQ(cache.loadImageDataForURL(c.url), Image::fromFile(c.source)->pngData());
        // The folder must hold exactly one name, the key. A temporary file left behind by one of
        // the competing writes would show up as a second entry.
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(cache.cachePath()))
            files.push_back(entry.path().filename().string());
        EXPECT_EQ(files, std::vector<std::string> { ImageCache::keyForURL(c.url) });
    }
}

} // namespace
