/*
 * Checks the helpers that turn paths, ids and picture addresses into names of files and URLs, and
 * those that store, scale and draw pictures. The chat image functions work on one directory under
 * Documents, and an id reaches it only as an encoded file name, which keeps it from leaving that
 * directory. Most tests run a table of inputs against expected results; the rest write real files
 * in the sandbox and read them back.
 */
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZUser.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Image.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class FilesOnDiskTest : public apptest::AppTest { };

TEST_F(FilesOnDiskTest, NamesAndExtensions)
{
    // A trailing slash is ignored, so "/a/b/" is named "b". The last dot splits the name even when
    // it comes first: ".hidden" has an empty base and the extension "hidden".
    struct Case {
        std::string path, name, base, extension;
    } cases[] = {
        { "/a/b/report.final.pdf", "report.final.pdf", "report.final", "pdf" },
        { "/a/b/", "b", "b", "" },
        { "plain", "plain", "plain", "" },
        { "/x/.hidden", ".hidden", "", "hidden" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileNameFromPath(c.path), c.name) << c.path;
        EXPECT_EQ(fileBaseName(c.path), c.base) << c.path;
        // The extension is asked of the bare name, not of the whole path.
        EXPECT_EQ(fileExtensionOf(c.name), c.extension) << c.path;
    }
}

TEST_F(FilesOnDiskTest, DocumentsSubdirectoriesStayInsideDocuments)
{
    const std::string documents = platform::Sandbox::documents();
    // A plain file occupies the directory's name, so asking for the directory has to replace it
    // instead of failing.
    platform::AtomicFile::write(documents + "/imCache", "a file in the way");
    EXPECT_EQ(chatImageCacheDirectory(), documents + "/imCache");
    EXPECT_TRUE(fs::is_directory(documents + "/imCache"));
    // An empty name means Documents itself, while a climbing or absolute one is refused with an
    // empty string, which callers must check before adding to it.
    EXPECT_EQ(documentsSubdirectory(""), documents);
    EXPECT_EQ(documentsSubdirectory("../outside"), "");
    EXPECT_EQ(documentsSubdirectory("/tmp/abs"), "");
    // The refused call must not have created the directory on its way.
    EXPECT_FALSE(fs::exists(fs::path(documents).parent_path() / "outside"));
}

TEST_F(FilesOnDiskTest, ChatImagesByMessageId)
{
    const auto image = platform::Image::solid({ 10, 6 }, platform::Color::rgb(200, 0, 0));
    const std::string path = saveChatImage("m1", *image);
    EXPECT_EQ(path, chatImageCachePath("m1"));
    EXPECT_EQ(loadChatImage("m1")->pixelWidth(), 10);
    removeChatImage("m1");
    EXPECT_EQ(loadChatImage("m1"), nullptr);

    // A PNG put there under the id's name, without saveChatImage, is found too.
    image->writePng(chatImageCacheDirectory() + "/m2.png");
    EXPECT_EQ(loadChatImage("m2")->pixelHeight(), 6);

    // The parent must be the cache directory itself: the slashes in the id may not act as
    // separators, and ".." may not name the directory above.
    const std::string hostile = chatImageCachePath("../../Library/x");
    EXPECT_EQ(fs::path(hostile).parent_path(), fs::path(chatImageCacheDirectory()));
    EXPECT_EQ(fs::path(chatImageCachePath("..")).parent_path(), fs::path(chatImageCacheDirectory()));
}

// Encoding only the slash is not enough. If "a/b.txt" is stored as "a%2Fb.txt", the id "a%2Fb.txt"
// needs another name; yet not every percent sign can be escaped, since "50%off.txt" must keep its
// own.
TEST_F(FilesOnDiskTest, EachCacheIdHasAFileOfItsOwn)
{
    // Ids that an encoding could confuse: every one gets its own name, and
    // none is a path.
    const std::vector<std::string> ids = { "a/b", "a%2Fb", "a%252Fb", "a%25b", "a%b", ".", "..", "%2E", "%2E%2E",
        "%2e", std::string("a\0b", 3), "a%00b", "a b", "a%20b", "报告/1", "报告%2F1", "", "%", "%2", "%2F", "/" };
    std::set<std::string> names;
    for (const auto& id : ids) {
        const auto name = cacheFileNameForId(id);
        // insert() reports false when an earlier id already took the name, which would let one
        // cached file overwrite another.
        EXPECT_TRUE(names.insert(name).second) << "\"" << id << "\" shares " << name;
        EXPECT_EQ(name.find('/'), std::string::npos) << id;
        EXPECT_EQ(name.find('\0'), std::string::npos) << id;
        EXPECT_NE(name, ".") << id;
        EXPECT_NE(name, "..") << id;
    }

    // Names that were files of their own before keep them: what is cached
    // stays readable.
    struct Case {
        std::string id, name;
    } kept[] = { { "F1.pdf", "F1.pdf" }, { "报告 2024.doc", "报告 2024.doc" }, { "50%off.txt", "50%off.txt" },
        { "a/b.txt", "a%2Fb.txt" }, { "..", "%2E%2E" } };
    for (const auto& c : kept)
        EXPECT_EQ(cacheFileNameForId(c.id), c.name) << c.id;
    // The chat image path must keep the same distinction, not only the function that makes the
    // name.
    EXPECT_NE(chatImageCachePath("a/b"), chatImageCachePath("a%2Fb"));
}

TEST_F(FilesOnDiskTest, SizeVariantsOfPictureAddresses)
{
    // Only the endings "small", "mid" and "big" are cut, and only in lower case. The two functions
    // differ on "Small": it is left in place by the stripping, yet still counts as a size suffix,
    // while "mini" counts as none.
    struct Case {
        std::string url, stripped;
        bool noSuffix;
    } cases[] = {
        { "http://f/a/small", "http://f/a", false },
        { "http://f/a/mid", "http://f/a", false },
        { "http://f/a/big", "http://f/a", false },
        { "http://f/a/mini", "http://f/a/mini", true },
        { "http://f/a/Small", "http://f/a/Small", false },
        { "http://f/a", "http://f/a", true },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stripImageSizeSuffix(c.url), c.stripped) << c.url;
        EXPECT_EQ(hasNoImageSizeSuffix(c.url), c.noSuffix) << c.url;
    }
}

TEST_F(FilesOnDiskTest, ScalesPicturesForUpload)
{
    // 1600 by 1200 shrinks by 0.9375 until its longer side is 1500, giving 1125 for the other.
    // 4000 by 3000 is halved instead, so that its shorter side is 1500.
    struct Case {
        double width, height, scaledWidth, scaledHeight;
        bool same;
    } cases[] = {
        { 1600, 1200, 1500, 1125, false },
        { 4000, 3000, 2000, 1500, false },
        { 1500, 1500, 1500, 1500, true },
    };
    for (const auto& c : cases) {
        const auto image = platform::Image::create(static_cast<int>(c.width), static_cast<int>(c.height));
        std::shared_ptr<platform::Image> result;
        // No run loop turns before the result is checked, so the callback has to come before the
        // call returns.
        scaleImageForUpload(image, [&](std::shared_ptr<platform::Image> scaled) { result = std::move(scaled); });
        ASSERT_TRUE(result);
        EXPECT_EQ(result->size().width, c.scaledWidth);
        EXPECT_EQ(result->size().height, c.scaledHeight);
        // Compares pointers: a picture that needs no scaling comes back as the same object, not as
        // a copy.
        EXPECT_EQ(result == image, c.same);
    }

    std::shared_ptr<platform::Image> async;
    // The asynchronous form delivers while the run loop turns, so the test must wait; the callback
    // writes to a local.
    scaleImageForUploadAsync(platform::Image::create(1600, 1200),
                             [&](std::shared_ptr<platform::Image> scaled) { async = std::move(scaled); });
    ASSERT_TRUE(testsupport::runUntil([&] { return async != nullptr; }));
    EXPECT_EQ(async->size().width, 1500);
}

TEST_F(FilesOnDiskTest, LetterAvatars)
{
    // A side of 15 is refused with null, so callers must be ready for no image.
    EXPECT_EQ(letterAvatarImage("张三", 15, 40), nullptr);
    const auto blank = letterAvatarImage("  ", 40, 40);
    ASSERT_TRUE(blank);
    // Leading blanks are skipped. Were the first blank drawn instead, the picture would equal the
    // blank one and the last check would fail.
    const auto named = letterAvatarImage("  王五", 40, 40);
    ASSERT_TRUE(named);
    // The corner lies outside the drawn character and shows the background colour.
    EXPECT_EQ(named->colorAt(0, 0), platform::Color::rgb(40, 64, 84));
    EXPECT_NE(named->pngData(), blank->pngData()) << "a name draws its own character";
}

TEST_F(FilesOnDiskTest, SizesAndMimeTypes)
{
    const std::string path = platform::Sandbox::documents() + "/a.PDF";
    platform::AtomicFile::write(path, "12345");
    EXPECT_TRUE(localFileExists(path));
    // The size is in bytes, and a missing file counts as 0, so 0 alone does not tell an empty file
    // from an absent one.
    EXPECT_EQ(localFileSize(path), 5);
    EXPECT_EQ(localFileSize(path + ".none"), 0);
    // The extension is matched whatever its case; one that is not known gives no type at all.
    EXPECT_EQ(mimeTypeOfFile(path), "application/pdf");
    EXPECT_EQ(mimeTypeOfFile(path + ".none"), std::nullopt);
    EXPECT_EQ(fileCacheDirectory(), platform::Sandbox::caches() + "/fileCache");
}

TEST_F(FilesOnDiskTest, ResourceUrlsFollowTheFileBase)
{
    // Each section has a different address, so the result shows that the "file" base is used. The
    // id is appended directly, so the slash has to come from the base.
    QZUser::saveMySetting({ { "api", { { "baseUri", "http://a/" } } }, { "file", { { "baseUri", "http://f/" } } },
                            { "mqtt", { { "host", "m" } } } });
    EXPECT_EQ(resourceUrl("abc"), "http://f/abc");
}

TEST_F(FilesOnDiskTest, AvatarsLoadTheSmallVariantOverTheDefault)
{
    // Records the calls instead of loading anything, so both their number and the exact addresses
    // can be checked.
    struct Target : RemoteImageTarget {
        std::vector<std::string> urls;
        int defaults = 0;
        void setImageURL(const std::string& url) override { urls.push_back(url); }
        void setDefaultImage(const std::shared_ptr<platform::Image>&) override { ++defaults; }
    };
    Target withUrl, withoutUrl;
    setAvatarImageUrl(&withUrl, "http://files.example/a/1");
    setAvatarImageUrl(&withoutUrl, "");
    // A null target has to be tolerated.
    setAvatarImageUrl(nullptr, "http://files.example/a/1");
    EXPECT_EQ(withUrl.urls, (std::vector<std::string> { "http://files.example/a/1/small" }));
    // The default picture is set once even when there is an address, so something shows until the
    // real one arrives; with an empty address it is all that is set.
    EXPECT_EQ(withUrl.defaults, 1);
    EXPECT_TRUE(withoutUrl.urls.empty());
    EXPECT_EQ(withoutUrl.defaults, 1);
}

} // namespace
