/*
 * Checks how MLSRemoteImage finds a picture for an address. A bundle picture or a suitable cached
 * one is handed over before loadImage2 returns; otherwise the server is asked and the outcome
 * arrives later through the success or failure block. An address that failed is then left alone
 * for a pause, which the tests step through with a virtual clock. They count the requests that
 * reached the fake server and tell pictures apart by colour. The last two tests cover resizing by
 * variant and the loader object with its delegates.
 */
#include "media/MLSRemoteImage.h"

#include "SDK/NetClient/ServerEnvironment.h"
#include "store/ImageCache.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "support/TestHome.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"

#include <gtest/gtest.h>

#include <thread>

using platform::Color;
using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// Each stored or served picture has a colour of its own, so the one that
// answers tells where it came from.
const Color kLoaderBare = Color::rgb(200, 0, 0);
const Color kLoaderBig = Color::rgb(0, 200, 0);
const Color kLoaderMid = Color::rgb(0, 0, 200);
const Color kLoaderSmall = Color::rgb(200, 200, 0);
const Color kLoaderServed = Color::rgb(0, 200, 200);

std::shared_ptr<platform::Image> loaderPicture(Color colour) { return platform::Image::solid({ 6, 4 }, colour); }

class RemoteImageTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        ImageCache::setSharedCache(std::make_shared<ImageCache>());
        // Answers the paths below /files/ unless a test registers one itself, as the failing
        // addresses further down do.
        service.on("GET", "/files/*", FakeRestReply::text(loaderPicture(kLoaderServed)->pngData(), 200, "image/png"));
    }

    std::size_t downloadsOf(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& request : service.requests())
            n += request.path == path;
        return n;
    }

    testsupport::FakeRestService service;
};

} // namespace

TEST_F(RemoteImageTest, AnswersFromTheCacheBeforeReturningOrDownloadsAndStores)
{
    // For /small and /mid the loader also accepts the full picture or /big, and for /mid the full
    // one goes first. A stored /mid does not serve for /small, and /big or a bare address has no
    // substitute. In /files/middle/i the text /mid inside a segment is enough: the last segment is
    // dropped, and the picture stored under /files/middle answers.
    struct Case {
        const char* name;
        std::string path;                         // asked, below the service
        std::vector<std::pair<std::string, Color>> cached;
        bool answeredAtOnce;
        Color answer;
    } cases[] = {
        { "small with the full picture cached", "/files/a/small", { { "/files/a", kLoaderBare } }, true, kLoaderBare },
        { "small with only big cached", "/files/b/small", { { "/files/b/big", kLoaderBig } }, true, kLoaderBig },
        { "mid prefers the full picture over big", "/files/c/mid",
          { { "/files/c", kLoaderBare }, { "/files/c/big", kLoaderBig } }, true, kLoaderBare },
        { "mid with only big cached", "/files/d/mid", { { "/files/d/big", kLoaderBig } }, true, kLoaderBig },
        { "small cached as itself", "/files/e/small", { { "/files/e/small", kLoaderSmall } }, true, kLoaderSmall },
        { "small with only mid cached downloads", "/files/f/small", { { "/files/f/mid", kLoaderMid } }, false,
          kLoaderServed },
        { "big is looked up only as itself", "/files/g/big", { { "/files/g", kLoaderBare } }, false, kLoaderServed },
        { "bare is looked up only as itself", "/files/h", { { "/files/h/big", kLoaderBig } }, false, kLoaderServed },
        { "mid in a path segment takes the variant path", "/files/middle/i",
          { { "/files/middle", kLoaderBare } }, true, kLoaderBare },
        { "nothing cached", "/files/j/small", {}, false, kLoaderServed },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [path, colour] : c.cached)
            ImageCache::sharedCache().storeImageForURL(loaderPicture(colour), service.url(path));
        const std::string url = service.url(c.path);
        int answers = 0;
        Color answer = Color::clear();
        std::string asked;
        // The block gets the address that was asked for, not the one the cache had: asking for
        // /files/b/small reports just that, though /files/b/big supplied the picture.
        MLSRemoteImage::loadImage2(url, [&](const std::shared_ptr<platform::Image>& image, const std::string& u) {
            ++answers;
            answer = image->colorAt(0, 0);
            asked = u;
        }, nullptr);
        // Counted straight after the call, before anything is waited for: a cached picture has run
        // the block by now, a download has not.
        EXPECT_EQ(answers, c.answeredAtOnce ? 1 : 0);
        if (!c.answeredAtOnce) {
            ASSERT_TRUE(runUntil([&] { return answers > 0; }));
            EXPECT_EQ(downloadsOf(c.path), 1u);
            // A download is stored under the address asked for, variant ending included.
            auto stored = ImageCache::sharedCache().imageForURL(url);
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->colorAt(0, 0), kLoaderServed);
        } else {
            EXPECT_EQ(downloadsOf(c.path), 0u);
        }
        // Counted again after the wait, so that a second answer would show.
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(asked, url);
    }
}

TEST_F(RemoteImageTest, FailedDownloadsRunTheFailureBlockOnMainAndStoreNothing)
{
    testsupport::VirtualClock clock;
    service.on("GET", "/files/missing", FakeRestReply::text("no", 404));
    // Status 200 alone does not make a success: a body that cannot be decoded as a picture counts
    // as a failed download.
    service.on("GET", "/files/notapicture", FakeRestReply::text("<html>error</html>", 200, "text/html"));
    // A PNG's signature takes 8 bytes and its header chunk 25, so 40 bytes hold a complete header
    // but no complete picture data. Such a file must fail, not come out as a partly drawn picture.
    service.on("GET", "/files/cut", FakeRestReply::text(loaderPicture(kLoaderBare)->pngData().substr(0, 40), 200,
                                                        "image/png"));
    for (const std::string path : { "/files/missing", "/files/notapicture", "/files/cut" }) {
        SCOPED_TRACE(path);
        const std::string url = service.url(path);
        int failures = 0, successes = 0;
        std::thread::id where;
        MLSRemoteImage::loadImage2(
            url, [&](const std::shared_ptr<platform::Image>&, const std::string&) { ++successes; },
            [&] {
                ++failures;
                where = std::this_thread::get_id();
            });
        ASSERT_TRUE(runUntil([&] { return failures > 0; }));
        // The failure block ran on the thread that is waiting here, which is the main thread, not
        // on one that did the download.
        EXPECT_EQ(where, std::this_thread::get_id());
        EXPECT_EQ(successes, 0);
        EXPECT_FALSE(ImageCache::sharedCache().hasImageForURL(url));
    }
    // Without a failure block nothing happens, and nothing is stored.
    clock.advance(ImageCache::kLongestRetryDelay);
    bool answered = false;
    MLSRemoteImage::loadImage(service.url("/files/missing"),
                              [&](const std::shared_ptr<platform::Image>&, const std::string&) { answered = true; });
    // The loop above made the first request and this call makes the second. It gets through
    // because the clock has moved past the pause the first failure left.
    ASSERT_TRUE(runUntil([&] { return downloadsOf("/files/missing") == 2; }));
    EXPECT_FALSE(answered);
}

TEST_F(RemoteImageTest, BundlePictureNamesAreDrawnFromTheBundleAndNeverAskedOfTheNetwork)
{
    const auto man = bundleImage("man100");
    ASSERT_TRUE(man);
    // With .png or without, with a variant ending or with the bundle scheme, the first four all
    // lead to man100. An unknown name ends in the failure block, again without a request.
    struct Case {
        std::string url;
        bool inBundle;
    } cases[] = {
        { "man100.png", true },
        { "man100.png/small", true },  // a profile without avatar, as its row asks for it
        { "man100/mid", true },
        { "bundle://man100", true },
        { "no-such-picture.png/small", false },
    };
    platform::Log::Capture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::shared_ptr<platform::Image> shown;
        int failures = 0;
        MLSRemoteImage::loadImage2(
            c.url, [&](const std::shared_ptr<platform::Image>& image, const std::string&) { shown = image; },
            [&] { ++failures; });
        if (c.inBundle) {
            ASSERT_TRUE(shown) << "answered before the call returns";
            // Compared by width and middle pixel, so the loader may hand out another object than
            // bundleImage did.
            EXPECT_EQ(shown->pixelWidth(), man->pixelWidth());
            EXPECT_EQ(shown->colorAt(shown->pixelWidth() / 2, shown->pixelHeight() / 2),
                man->colorAt(man->pixelWidth() / 2, man->pixelHeight() / 2));
        } else {
            // A failure may arrive after the call has returned, so it is waited for, while the
            // success above has to be there already.
            ASSERT_TRUE(runUntil([&] { return failures == 1; }));
            EXPECT_FALSE(shown);
        }
    }
    // The log is checked as well as the server: a name without a host would fail as a download
    // before it reached the fake server.
    EXPECT_EQ(log.text().find("download failed"), std::string::npos) << log.text();
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(RemoteImageTest, AnAddressThatFailedIsAskedAgainOnlyAfterAPauseThatGrows)
{
    testsupport::VirtualClock clock;
    service.on("GET", "/files/gone", FakeRestReply::text("no", 404));
    const std::string url = service.url("/files/gone");
    // Waits for one of the two blocks before returning, since they write to variables that end
    // with this call. The failure block also runs for an ask inside a pause, so the wait ends
    // there too.
    auto ask = [&] {
        bool failed = false, loaded = false;
        MLSRemoteImage::loadImage2(
            url, [&](const std::shared_ptr<platform::Image>&, const std::string&) { loaded = true; },
            [&] { failed = true; });
        EXPECT_TRUE(runUntil([&] { return failed || loaded; }));
        return loaded;
    };
    const double first = ImageCache::kFirstRetryDelay;
    // With F for the first delay, downloads happen at 0, F, 3F and 7F, so the pauses are F, 2F and
    // 4F. The asks at 0, 2F and 5F fall inside a pause: they fail without a download and do not
    // lengthen it.
    struct Step {
        double wait;
        std::size_t downloads;  // so far, after this ask
    } steps[] = {
        { 0, 1 },
        { 0, 1 },          // in the pause: answered as failed at once
        { first, 2 },
        { first, 2 },      // the second pause is twice as long
        { first, 3 },
        { 2 * first, 3 },
        { 2 * first, 4 },
    };
    for (const auto& step : steps) {
        clock.advance(step.wait);
        EXPECT_FALSE(ask());
        EXPECT_EQ(downloadsOf("/files/gone"), step.downloads) << "at " << clock.now();
    }

    // A success forgets the failures: the next failure pauses the first time again.
    service.on("GET", "/files/gone", FakeRestReply::text(loaderPicture(kLoaderServed)->pngData(), 200, "image/png"));
    // Long enough for any pause the failures above have built up. The download that follows is the
    // fifth.
    clock.advance(ImageCache::kLongestRetryDelay);
    EXPECT_TRUE(ask());
    // Otherwise the picture just stored would answer, and the 404 registered below would not be
    // asked for.
    ImageCache::sharedCache().removeAll(true);
    service.on("GET", "/files/gone", FakeRestReply::text("no", 404));
    EXPECT_FALSE(ask());
    clock.advance(first);
    EXPECT_FALSE(ask());
    // Four from the table, one success and two failures: 4 + 1 + 2 = 7. The seventh goes out after
    // one first delay, which shows that the pause had started over.
    EXPECT_EQ(downloadsOf("/files/gone"), 7u);
}

TEST_F(RemoteImageTest, ResizesServerPicturesToWhatTheirVariantStandsFor)
{
    const std::string base = ServerEnvironment::instance().FILE_BASE_URL();
    ASSERT_FALSE(base.empty());
    // The longer side is brought down to 500 for /mid and 128 for /small, keeping the shape: 1000
    // x 500 becomes 500 x 250 or 128 x 64, and 300 x 600 becomes 64 x 128. /big, a bare address
    // and a picture from another server keep their size.
    struct Case {
        std::string url;
        platform::Size in;
        platform::Size out;
    } cases[] = {
        { base + "p1/mid", { 1000, 500 }, { 500, 250 } },
        { base + "p1/small", { 1000, 500 }, { 128, 64 } },
        { base + "p1/small", { 300, 600 }, { 64, 128 } },
        { base + "p1/mid", { 500, 200 }, { 500, 200 } },
        { base + "p1/big", { 1000, 500 }, { 1000, 500 } },
        { base + "p1", { 1000, 500 }, { 1000, 500 } },
        { "http://elsewhere.example/p1/mid", { 1000, 500 }, { 1000, 500 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto picture = platform::Image::solid(c.in, kLoaderBare);
        auto result = MLSRemoteImage::resizeImageIfNeeded(picture, c.url);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->size().width, c.out.width);
        EXPECT_EQ(result->size().height, c.out.height);
        // Where the size does not change, the same object comes back, not a redrawn copy.
        if (c.in.width == c.out.width && c.in.height == c.out.height) {
            EXPECT_EQ(result, picture);
        }
    }
}

TEST_F(RemoteImageTest, LoaderObjectTellsItsDelegatesOnceOnTheMainThread)
{
    struct Counting : MLSRemoteImageDelegate {
        int finished = 0;
        void remoteImageDidFinishLoading(MLSRemoteImage&) override { ++finished; }
    };
    auto delegate = std::make_shared<Counting>();
    auto withPicture = std::make_shared<MLSRemoteImage>("http://x.example/p", loaderPicture(kLoaderBare));
    withPicture->addDelegate(delegate);
    // Added a second time, the delegate is still told once.
    withPicture->addDelegate(delegate);
    withPicture->setLoadingFromDisk(true);
    withPicture->loadImageDataFromDisk();
    // The flag is down when the call returns, but the delegate is told later, from the run loop.
    // By then it has also been taken off the loader's list.
    EXPECT_FALSE(withPicture->isLoadingFromDisk());
    EXPECT_EQ(delegate->finished, 0);
    ASSERT_TRUE(runUntil([&] { return delegate->finished > 0; }));
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_EQ(withPicture->delegateCount(), 0u);

    auto without = std::make_shared<MLSRemoteImage>("http://x.example/q");
    without->addDelegate(delegate);
    without->loadImageDataFromDisk();
    // With no picture to deliver, the loader keeps its delegate on the list.
    EXPECT_EQ(without->delegateCount(), 1u);
    EXPECT_NE(without->description().find("image URL: http://x.example/q"), std::string::npos);

    // The counter is static, so it is set to zero first. addDataLength returns the new total: 0 +
    // 100 = 100, then 100 - 30 = 70.
    MLSRemoteImage::clearDataLength();
    EXPECT_EQ(MLSRemoteImage::addDataLength(100), 100);
    EXPECT_EQ(MLSRemoteImage::addDataLength(-30), 70);
}
