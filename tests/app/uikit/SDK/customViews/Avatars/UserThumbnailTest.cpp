/*
 * Checks how an address, an asked size and the shared image cache together decide what an image
 * view shows. A fake server answers with one solid colour per size, so a single pixel tells which
 * picture arrived. The loading tests start a load with qrb::setImageWithURL, wait for its callback
 * or for the pending loads to run out, then read the view, the server's request list and the
 * cache. The cache and the server's counts carry over between the rows of a table, so the loops
 * clear the one and take differences of the other. The last two tests cover the percent label and
 * the round image view without loading anything.
 */
#include "SDK/customViews/Avatars/QRBCircleImageView.h"
#include "SDK/customViews/Avatars/QRBShadowLabel.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "store/ImageCache.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/foundation/Log.h"

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ValueControls.h"
#include "support/TestHome.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"

#include <gtest/gtest.h>

#include <set>

using platform::Color;
using platform::Rect;
using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// One colour per size, so a picture shown tells which size it is.
const Color kThumbColours[] = { Color::rgb(255, 0, 0), Color::rgb(0, 255, 0), Color::rgb(0, 0, 255),
                                Color::rgb(255, 255, 0), Color::rgb(128, 128, 128) };
// White is none of the five size colours above, so a view still showing the placeholder cannot be
// mistaken for one showing a downloaded size.
const Color kThumbPlaceholderColour = Color::rgb(255, 255, 255);

std::string thumbPng(Color colour) { return platform::Image::solid({ 8, 8 }, colour)->pngData(); }

// Holds one view, one fake server and one placeholder for a test. The placeholder is kept as a
// member because tests compare it with the view's image by pointer, not by colour.
class UserThumbnailTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        ImageCache::setSharedCache(std::make_shared<ImageCache>());
        // The size number is also the index into kThumbColours, so a size added after
        // ImageScaleMini needs a colour of its own, or this loop would not serve it.
        for (unsigned k = 0; k <= ImageScaleMini; ++k)
            service.on("GET", path(k), FakeRestReply::text(thumbPng(kThumbColours[k]), 200, "image/png"));
        view = std::make_shared<platform::ImageView>(Rect(0, 0, 40, 40));
        placeholder = platform::Image::solid({ 8, 8 }, kThumbPlaceholderColour);
    }

    // Builds the server-side path with the same function that builds the full address, so path(k)
    // matches the request made for urlForScale(address(), k).
    std::string path(unsigned scale) const { return qrb::urlForScale("/avatars/u1", scale); }
    std::string address() const { return service.url("/avatars/u1"); }
    // Counts exact path matches since the fixture was made, not since the last load. Callers that
    // need an exact number subtract an earlier count.
    std::size_t requestsFor(const std::string& p) const
    {
        std::size_t n = 0;
        for (const auto& request : service.requests())
            n += request.path == p;
        return n;
    }
    Color shown() const { return view->image() ? view->image()->colorAt(0, 0) : Color::clear(); }
    bool spinning() const
    {
        for (const auto& sub : view->subviews())
            if (auto spinner = std::dynamic_pointer_cast<platform::ActivityIndicatorView>(sub))
                return spinner->isAnimating();
        return false;
    }
    // An ASSERT inside a helper leaves only the helper: after a timeout the failure is recorded,
    // but the calling test goes on to its next line.
    void settle() { ASSERT_TRUE(runUntil([] { return qrb::pendingImageLoads() == 0; })); }

    testsupport::FakeRestService service;
    std::shared_ptr<platform::ImageView> view;
    std::shared_ptr<platform::Image> placeholder;
};

} // namespace

TEST_F(UserThumbnailTest, VariantAddressesAppendTheSizeOnce)
{
    const std::string u = "http://f.example/p/9";
    EXPECT_EQ(qrb::urlForScale(u, 0), u);
    EXPECT_EQ(qrb::urlForScale(u, 1), u + "/big");
    EXPECT_EQ(qrb::urlForScale(u, 2), u + "/mid");
    EXPECT_EQ(qrb::urlForScale(u, 3), u + "/small");
    EXPECT_EQ(qrb::urlForScale(u, 4), u + "/mini");
    // A number past the last size gives the plain address, the same as size 0. The unknown-size
    // row of the next test relies on this when it asks for 7 and expects picture 0.
    EXPECT_EQ(qrb::urlForScale(u, 7), u);
}

// Larger numbers are smaller pictures. A cached size at least as large as the asked one settles
// the load: with 2 and 4 cached and 3 asked, 2 is shown and nothing is fetched. If just smaller
// ones are cached, as with 4 when 1 is asked, the cached one is shown until the download ends.
TEST_F(UserThumbnailTest, CachedLargerSizeShowsAtOnceAndSmallerOneStandsInUntilTheAskedSizeArrives)
{
    struct Case {
        const char* name;
        std::set<unsigned> cached;
        unsigned asked;
        unsigned finallyShown;
        int standIn; // the size shown while the asked one downloads, -1 none
        std::set<unsigned> downloaded;
    } cases[] = {
        { "big cached, small asked: big shows, nothing downloads", { 1 }, 3, 1, -1, {} },
        { "mini cached, big asked: mini stands in", { 4 }, 1, 1, 4, { 1 } },
        { "full cached, full asked: from the cache", { 0 }, 0, 0, -1, {} },
        { "only big cached, full asked: big stands in", { 1 }, 0, 0, 1, { 0 } },
        { "mid and mini cached, small asked: mid is larger", { 2, 4 }, 3, 2, -1, {} },
        { "nothing cached: the asked size downloads", {}, 2, 2, -1, { 2 } },
        { "an unknown size is the full picture", {}, 7, 0, -1, { 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one address, so a size cached by an earlier row would otherwise spare a
        // later row its download.
        ImageCache::sharedCache().removeAll(true);
        for (unsigned k : c.cached)
            ImageCache::sharedCache().storeDataForURL(thumbPng(kThumbColours[k]), qrb::urlForScale(address(), k));
        const std::size_t before = service.requestCount();
        // The stand-in is looked at while the asked size is held back.
        if (c.standIn >= 0)
            service.on("GET", path(c.asked), [&](const testsupport::FakeRestRequest&) {
                auto reply = FakeRestReply::text(thumbPng(kThumbColours[c.asked]), 200, "image/png");
                reply.delaySeconds = 0.5;
                return reply;
            });
        // Both flags start at the value that fails the test, so a callback that does not run
        // cannot pass for a success.
        bool done = false;
        bool failed = true;
        qrb::setImageWithURL(view, address(), c.asked, placeholder, nullptr,
                             [&](const std::shared_ptr<platform::Image>&, bool f, ImageCacheType, const std::string&) {
                                 done = true;
                                 failed = f;
                             });
        if (c.standIn >= 0) {
            ASSERT_TRUE(runUntil([&] { return shown() == kThumbColours[c.standIn]; }));
            EXPECT_TRUE(spinning());
            EXPECT_FALSE(done);
        }
        ASSERT_TRUE(runUntil([&] { return done; }));
        settle();
        EXPECT_FALSE(failed);
        EXPECT_EQ(shown(), kThumbColours[c.finallyShown]);
        EXPECT_FALSE(spinning());
        EXPECT_EQ(service.requestCount() - before, c.downloaded.size());
        for (unsigned k : c.downloaded) {
            // Path 0 is fetched by two rows and this count spans the whole test, so it can only be
            // checked as at least one. The exact number for the row is the difference checked
            // above.
            EXPECT_GE(requestsFor(path(k)), 1u) << k;
            // What arrived is kept for the next time.
            EXPECT_TRUE(ImageCache::sharedCache().hasImageForURL(qrb::urlForScale(address(), k))) << k;
        }
        // Puts the undelayed reply back. Without this the delay set on path 0 by the row that asks
        // for the full size would also slow the last row, whose size 7 leads to the same path.
        if (c.standIn >= 0)
            service.on("GET", path(c.asked), FakeRestReply::text(thumbPng(kThumbColours[c.asked]), 200, "image/png"));
    }
}

// Three of the four replies carry status 200, so the status alone cannot tell a picture from a
// failure; the body has to decode as well.
TEST_F(UserThumbnailTest, ReplyThatIsNoPictureLeavesThePlaceholderIsNotCachedAndIsAskedAgain)
{
    const std::string jpeg = platform::Image::solid({ 64, 64 }, kThumbColours[2])->jpegData(0.8);
    struct Case {
        const char* name;
        FakeRestReply reply;
    } cases[] = {
        { "an HTML error page", FakeRestReply::text("<html><body>502 Bad Gateway</body></html>", 200, "text/html") },
        { "a cut-off JPEG", FakeRestReply::text(jpeg.substr(0, jpeg.size() / 2), 200, "image/jpeg") },
        { "an empty body", FakeRestReply::text("", 200, "image/png") },
        { "a server error", FakeRestReply::text("<html>404</html>", 404, "text/html") },
    };
    // The retry pause is crossed by moving this clock forward, so the test need not wait it out.
    testsupport::VirtualClock clock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageCache::sharedCache().removeAll(true);
        service.on("GET", path(3), c.reply);
        const std::size_t before = requestsFor(path(3));
        // The second attempt shows that a failure is not remembered for good: with the pause over,
        // the same address is requested again, making two requests for each reply.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Past the pause a failure before imposes.
            clock.advance(ImageCache::kLongestRetryDelay);
            bool done = false, failed = false;
            qrb::setImageWithURL(view, address(), 3, placeholder, nullptr,
                                 [&](const std::shared_ptr<platform::Image>& image, bool f, ImageCacheType,
                                     const std::string&) {
                                     done = true;
                                     // Both signs of failure are required: the flag set and no
                                     // image handed over.
                                     failed = f && !image;
                                 });
            ASSERT_TRUE(runUntil([&] { return done; }));
            settle();
            EXPECT_TRUE(failed);
            EXPECT_EQ(view->image(), placeholder);
            EXPECT_FALSE(ImageCache::sharedCache().hasImageForURL(qrb::urlForScale(address(), 3)));
        }
        // Each call after the pause went to the server again.
        EXPECT_EQ(requestsFor(path(3)) - before, 2u);
    }
    // Once the server sends the picture, it shows and is kept.
    clock.advance(ImageCache::kLongestRetryDelay);
    service.on("GET", path(3), FakeRestReply::text(jpeg, 200, "image/jpeg"));
    qrb::setImageWithURL(view, address(), 3, placeholder);
    // No callback is passed here, so the wait watches the view instead. It works because the
    // failed attempts left the placeholder in place.
    ASSERT_TRUE(runUntil([&] { return view->image() != placeholder; }));
    settle();
    EXPECT_TRUE(ImageCache::sharedCache().hasImageForURL(qrb::urlForScale(address(), 3)));
}

TEST_F(UserThumbnailTest, ABundlePictureNameShowsTheBundlesPictureWithoutAsking)
{
    // Captures the log for the last check: both bundle names contain "100", so finding that text
    // would mean one of them had been logged.
    platform::Log::Capture log;
    for (const std::string name : { "man100.png", "man100", "bundle://man100" }) {
        for (unsigned scale : { unsigned(ImageScaleFull), unsigned(ImageScaleSmall) }) {
            SCOPED_TRACE(name + " at " + std::to_string(scale));
            // Read straight after the call with no wait between, so a callback that came later
            // would leave this true and fail the check.
            bool failed = true;
            qrb::setImageWithURL(view, name, scale, placeholder, nullptr,
                [&](const std::shared_ptr<platform::Image>&, bool f, ImageCacheType, const std::string&) { failed = f; });
            EXPECT_FALSE(failed) << "answered before the call returns";
            ASSERT_TRUE(view->image());
            EXPECT_NE(view->image(), placeholder);
            EXPECT_EQ(view->image()->pixelWidth(), bundleImage("man100")->pixelWidth());
        }
    }
    // A name the bundle lacks keeps the placeholder and asks nobody either.
    qrb::setImageWithURL(view, "woman100.png", ImageScaleSmall, placeholder);
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_EQ(qrb::pendingImageLoads(), 0);
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(log.text().find("100"), std::string::npos) << log.text();
}

// The first load is answered after 0.3 seconds while the second finds its picture in the cache.
// Waiting for the pending loads to run out, rather than for the new colour, gives an earlier load
// still running its chance to overwrite the view before the check.
TEST_F(UserThumbnailTest, LaterCallForTheSameViewWinsOverASlowerEarlierOne)
{
    service.on("GET", path(0), [](const testsupport::FakeRestRequest&) {
        auto reply = FakeRestReply::text(thumbPng(kThumbColours[0]), 200, "image/png");
        reply.delaySeconds = 0.3;
        return reply;
    });
    ImageCache::sharedCache().storeDataForURL(thumbPng(kThumbColours[4]), qrb::urlForScale(service.url("/other"), 4));
    qrb::setImageWithURL(view, address(), 0, placeholder);
    qrb::setImageWithURL(view, service.url("/other"), 4, placeholder);
    settle();
    // A reused cell shows the user it is now for, not the one before.
    EXPECT_EQ(shown(), kThumbColours[4]);
    // An empty address shows the placeholder and asks nothing.
    const std::size_t before = service.requestCount();
    qrb::setImageWithURL(view, "", 2, placeholder);
    settle();
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_EQ(service.requestCount(), before);
}

TEST_F(UserThumbnailTest, PercentLabelShowsWholePercentsAndHidesWhenDone)
{
    view->setFrame(Rect(0, 0, 120, 90));
    // 0.456 is 45.6 percent and the label must read 45%, so the fraction is dropped; rounding
    // would give 46%.
    qrb::setPercent(view, 0.456);
    auto label = std::dynamic_pointer_cast<QRBShadowLabel>(view->viewWithTag(8888));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "45%");
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->frame().width(), 120);
    EXPECT_NEAR(label->frame().midY(), 45, 0.5);
    EXPECT_EQ(label->blurShadowColor(), Color::rgb(0, 0, 0, 76.0 / 255));
    EXPECT_EQ(label->blurShadowRadius(), 2);
    qrb::setPercent(view, 0);
    // The label found after the first call is read again here, so later calls must update that
    // same label and not put a new one in its place.
    EXPECT_EQ(label->text(), "0%");
    qrb::setPercent(view, 1);
    EXPECT_TRUE(label->isHidden());
    qrb::setPercent(view, 1.5);
    EXPECT_TRUE(label->isHidden());
    // One label, however often it is asked.
    int labels = 0;
    for (const auto& sub : view->subviews())
        labels += sub->tag() == 8888;
    EXPECT_EQ(labels, 1);
}

// The radius is right from construction, and after a frame change it is read once layout has run:
// 40 wide gives 20, 60 gives 30. At 60.5 the exact half would be 30.25, but so small a change
// keeps 30.
TEST_F(UserThumbnailTest, CircleImageViewKeepsItsCornersHalfItsWidth)
{
    auto circle = std::make_shared<QRBCircleImageView>(Rect(0, 0, 40, 40));
    EXPECT_EQ(circle->cornerRadius(), 20);
    circle->setFrame(Rect(0, 0, 60, 60));
    circle->layoutIfNeeded();
    EXPECT_EQ(circle->cornerRadius(), 30);
    // Under a point of difference is left alone.
    circle->setFrame(Rect(0, 0, 60.5, 60.5));
    circle->layoutIfNeeded();
    EXPECT_EQ(circle->cornerRadius(), 30);
}
