/*
 * Checks the round avatar button against a fake server and a fresh image cache: which picture it
 * shows when answers come late or fail, who hears of a tap, and how the mask that makes it round
 * gets its colour and size. A test puts a button into the window, gives it a URL, and then reads
 * the picture from the inner button or pixels from a screenshot. The image cache is shared by the
 * process, so it is replaced before a test. A failed load is followed by a pause, which the
 * failure test passes with a virtual clock.
 */
#include "media/MLSCircleRemoteImageButton.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "store/ImageCache.h"

#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/ValueControls.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"

#include <gtest/gtest.h>

#include <filesystem>

using platform::Color;
using platform::Rect;
using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// Flat colours make a picture recognisable from one pixel, and PNG is lossless, so what comes back
// from the server can be compared exactly.
const Color kAvatarA = Color::rgb(220, 40, 40);
const Color kAvatarB = Color::rgb(40, 40, 220);
const Color kAvatarPlaceholder = Color::rgb(160, 160, 160);

std::string avatarPng(Color colour) { return platform::Image::solid({ 40, 40 }, colour)->pngData(); }

class CircleButtonTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        // Set for the whole process, so pictures stored by an earlier test cannot answer a load in
        // this one.
        ImageCache::setSharedCache(std::make_shared<ImageCache>());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }

    // The old button leaves the window first, so that a case works with one button on the screen.
    // A placeholder is set before the button is shown and before it gets a URL.
    void freshButton(std::shared_ptr<platform::Image> placeholder = nullptr)
    {
        if (button)
            button->removeFromSuperview();
        button = std::make_shared<MLSCircleRemoteImageButton>(Rect(20, 100, 60, 60));
        if (placeholder)
            button->setDefaultImage(placeholder);
        root->view()->addSubview(button);
        driver.settle();
    }

    Color shown() const
    {
        // Without a picture this gives the clear colour, which equals none of the avatar colours,
        // so a comparison fails instead of following a null pointer.
        auto image = button->button()->backgroundImage();
        return image ? image->colorAt(image->pixelWidth() / 2, image->pixelHeight() / 2) : Color::clear();
    }
    std::size_t requestCount(const std::string& path) const
    {
        std::size_t n = 0;
        // The comparison yields 0 or 1, so adding it counts the matches.
        for (const auto& request : service.requests())
            n += request.path == path;
        return n;
    }

    testsupport::FakeRestService service;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
    platform::testing::ScreenDriver driver { window };
    std::shared_ptr<MLSCircleRemoteImageButton> button;
};

} // namespace

TEST_F(CircleButtonTest, ALateAnswerForAnEarlierUrlNeverReplacesTheCurrentAvatar)
{
    struct Case {
        const char* name;
        FakeRestReply lateA;
    } cases[] = {
        { "late success", FakeRestReply::text(avatarPng(kAvatarA), 200, "image/png") },
        { "late failure", FakeRestReply::text("gone", 500) },
    };
    int round = 0;
    // Taken by value, because the delay is set on the case's own reply.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        const std::string a = "/files/a" + std::to_string(round) + "/small";
        // The number moves on after b has used it, giving a0 and b0, then a1 and b1. New paths
        // keep the pictures stored in the first round from answering in the second.
        const std::string b = "/files/b" + std::to_string(round++) + "/small";
        // Holds A back for 0.3 seconds, so that B, though asked for second, is answered first.
        c.lateA.delaySeconds = 0.3;
        service.on("GET", a, c.lateA);
        service.on("GET", b, FakeRestReply::text(avatarPng(kAvatarB), 200, "image/png"));
        platform::Log::Capture log;
        freshButton();
        button->setImageURL(service.url(a));
        button->setImageURL(service.url(b));
        ASSERT_TRUE(runUntil([&] { return button->status() == MLSCircleRemoteImageButton::kStatusLoaded; }));
        EXPECT_EQ(shown(), kAvatarB);
        // A's answer arrives after B's picture is up: the success is stored
        // in the cache, the failure logged.
        const std::string aUrl = service.url(a);
        ASSERT_TRUE(runUntil([&] {
            return ImageCache::sharedCache().hasImageForURL(aUrl)
                || log.text().find("download failed (500)") != std::string::npos;
        }));
        // Lets work that A's answer may have queued reach the button, so that a wrong change would
        // show in the checks below.
        driver.settle();
        EXPECT_EQ(shown(), kAvatarB);
        EXPECT_EQ(button->status(), MLSCircleRemoteImageButton::kStatusLoaded);
        EXPECT_FALSE(button->spinner()->isAnimating());
        EXPECT_EQ(button->imageURL(), service.url(b));
    }
}

TEST_F(CircleButtonTest, AFailedLoadWithoutPlaceholderRetriesOnTapAndOneWithPlaceholderReportsTheTap)
{
    service.on("GET", "/files/broken/small", FakeRestReply::text("down", 503));
    auto placeholder = platform::Image::solid({ 40, 40 }, kAvatarPlaceholder);
    struct Case {
        const char* name;
        std::shared_ptr<platform::Image> placeholder;
        bool retriesOnTap;
    } cases[] = {
        { "without placeholder", nullptr, true },
        { "with placeholder", placeholder, false },
    };
    const auto failSign = bundleImage("sign_send_fail.png");
    ASSERT_TRUE(failSign);
    testsupport::VirtualClock clock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Past the pause the case before left after its failure.
        clock.advance(ImageCache::kLongestRetryDelay);
        freshButton(c.placeholder);
        int taps = 0, actions = 0;
        button->tapBlock = [&] { ++taps; };
        auto target = std::make_shared<int>(0);
        button->addTarget(target, [&](MLSCircleRemoteImageButton&) { ++actions; });
        // The server's list of requests grows over both cases, so they count from here: the first
        // goes from 0 to 2, the second from 2 to 3.
        const std::size_t before = requestCount("/files/broken/small");
        button->setImageURL(service.url("/files/broken/small"));
        // A placeholder fills the button while it loads; the spinner runs where there is none.
        EXPECT_EQ(button->spinner()->isAnimating(), c.placeholder == nullptr);
        ASSERT_TRUE(runUntil([&] { return button->status() == MLSCircleRemoteImageButton::kStatusFailed; }));
        EXPECT_FALSE(button->spinner()->isAnimating());
        // The placeholder stays through the failure as the same object. The fail sign is compared
        // by its PNG data, so another Image with the same content passes too.
        if (c.placeholder)
            EXPECT_EQ(button->button()->backgroundImage(), c.placeholder);
        else
            EXPECT_EQ(button->button()->backgroundImage()->pngData(), failSign->pngData());

        ASSERT_TRUE(driver.tap(button->button()));
        if (c.retriesOnTap) {
            EXPECT_EQ(taps, 0);
            // The first load and the retry make two. The clock has not been advanced since the
            // failure, so the pause after a failed load does not hold back a retry asked for by a
            // tap.
            ASSERT_TRUE(runUntil([&] { return requestCount("/files/broken/small") == before + 2; }));
        } else {
            EXPECT_EQ(taps, 1);
            EXPECT_EQ(requestCount("/files/broken/small"), before + 1);
        }
        // The target stays silent in both cases: one tap is spent on the retry, the other on
        // tapBlock.
        EXPECT_EQ(actions, 0);
        // The retry's own failure, not the one before the tap: a failure
        // noted after the clock moves on would hold the next case's load.
        ASSERT_TRUE(runUntil([&] {
            return button->status() == MLSCircleRemoteImageButton::kStatusFailed
                && platform::HttpClient::shared().unfinishedCount() == 0;
        }));
    }
}

TEST_F(CircleButtonTest, TapsGoToTheBlockElseToALivingTarget)
{
    ImageCache::sharedCache().storeImageForURL(platform::Image::solid({ 40, 40 }, kAvatarA), service.url("/files/me"));
    freshButton();
    button->setImageURL(service.url("/files/me/small"));
    // The picture was stored under the bare address, yet it answers for /small as well. That
    // happens inside setImageURL, so the status is checked without waiting.
    EXPECT_EQ(button->status(), MLSCircleRemoteImageButton::kStatusLoaded);
    EXPECT_EQ(shown(), kAvatarA);
    EXPECT_EQ(requestCount("/files/me/small"), 0u);

    int actions = 0;
    MLSCircleRemoteImageButton* sender = nullptr;
    // The target is there for its lifetime, not its value: the action gets the button as its
    // argument and does not use the int.
    auto target = std::make_shared<int>(0);
    button->addTarget(target, [&](MLSCircleRemoteImageButton& from) {
        ++actions;
        sender = &from;
    });
    ASSERT_TRUE(driver.tap(button->button()));
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(sender, button.get());
    // The button does not keep its target alive. Once the test lets go, a tap still lands but runs
    // no action, so the count stays at 1.
    target.reset();
    ASSERT_TRUE(driver.tap(button->button()));
    EXPECT_EQ(actions, 1);
}

TEST_F(CircleButtonTest, TheMaskTakesTheColourBehindTheButton)
{
    // Sampled from the screen as drawn: a corner of the button shows the
    // mask, its middle the picture.
    const Color red = Color::rgb(230, 30, 30), green = Color::rgb(30, 200, 30), sky = Color::rgb(60, 120, 240);
    ImageCache::sharedCache().storeImageForURL(platform::Image::solid({ 40, 40 }, kAvatarB), service.url("/files/m"));
    // The mask takes the colour of the nearest opaque view above the button, not a blend: half
    // transparent red over green gives plain green. A colour set with setMaskNormalColor goes
    // before that search.
    struct Case {
        const char* name;
        Color outer;
        std::optional<Color> inner;  // the button's superview, inside outer
        std::optional<Color> maskNormal;
        Color corner;
    } cases[] = {
        { "opaque parent", green, red, std::nullopt, red },
        { "half transparent parent takes the opaque ancestor", green, red.withAlpha(0.5), std::nullopt, green },
        { "a set mask colour wins", green, red, sky, sky },
    };
    int shot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root->view()->setBackgroundColor(c.outer);
        auto holder = std::make_shared<platform::View>(Rect(0, 80, 200, 200));
        holder->setBackgroundColor(c.inner ? *c.inner : Color::clear());
        root->view()->addSubview(holder);
        auto avatar = std::make_shared<MLSCircleRemoteImageButton>(Rect(50, 50, 100, 100));
        holder->addSubview(avatar);
        if (c.maskNormal)
            avatar->setMaskNormalColor(*c.maskNormal);
        avatar->setImageURL(service.url("/files/m/mid"));
        driver.settle();
        const std::string path =
            (std::filesystem::current_path() / ("media-circle-mask-" + std::to_string(shot++) + ".png")).string();
        ASSERT_TRUE(driver.screenshot(path));
        auto screen = platform::Image::fromFile(path);
        ASSERT_TRUE(screen);
        // Turns points into pixels: on a screenshot twice as wide as the window, the point (52,
        // 132) is read at (104, 264).
        const double scale = screen->pixelWidth() / window->bounds().width();
        auto at = [&](double x, double y) { return screen->colorAt(int(x * scale), int(y * scale)); };
        // Leaves room for small differences from drawing, and ignores alpha.
        auto near = [](Color a, Color b) {
            return std::abs(a.r - b.r) < 0.02 && std::abs(a.g - b.g) < 0.02 && std::abs(a.b - b.b) < 0.02;
        };
        // The avatar spans (50, 130) to (150, 230) on the screen.
        EXPECT_TRUE(near(at(52, 132), c.corner));
        // The centre is (100, 180) and the radius 50. This point lies 48 across and 48 down from
        // the centre, about 68 away, so it falls in the mask; (53, 180) below is 47 away and falls
        // in the picture.
        EXPECT_TRUE(near(at(148, 228), c.corner));
        EXPECT_TRUE(near(at(100, 180), kAvatarB));
        // Just inside the circle, on its left edge.
        EXPECT_TRUE(near(at(53, 180), kAvatarB));
        holder->removeFromSuperview();
    }
    // Nothing opaque above the button up to a window without colour: no mask.
    auto loose = std::make_shared<MLSCircleRemoteImageButton>(Rect(0, 0, 40, 40));
    auto clearParent = std::make_shared<platform::View>(Rect(0, 0, 100, 100));
    clearParent->setBackgroundColor(Color::clear());
    clearParent->addSubview(loose);
    // Not yet in a window, the search runs out at the clear parent and falls back to white.
    EXPECT_EQ(loose->getRenderColorForMask(), Color::whiteColor());
    root->view()->setBackgroundColor(Color::clear());
    window->setBackgroundColor(Color::clear());
    root->view()->addSubview(clearParent);
    // Now the parent, the root view and the window are all clear. That gives no colour instead of
    // white, and from no colour no mask picture is made.
    EXPECT_EQ(loose->getRenderColorForMask(), std::nullopt);
    EXPECT_EQ(MLSCircleRemoteImageButton::makeMaskImageWithBorderColor(std::nullopt), nullptr);
    // One picture per colour for the whole process.
    EXPECT_EQ(MLSCircleRemoteImageButton::makeMaskImageWithBorderColor(red),
              MLSCircleRemoteImageButton::makeMaskImageWithBorderColor(red));
}

// The mask is drawn at the size the button shows it: resampling a larger one
// at every frame cost more than the rest of a list's row.
TEST_F(CircleButtonTest, TheMaskIsDrawnAtTheSizeItIsShown)
{
    // An opaque background is needed here, since a button with nothing opaque behind it gets no
    // mask to measure.
    root->view()->setBackgroundColor(Color::rgb(30, 200, 30));
    // 30 x 40 shows that width and height are followed separately, not as one square side.
    for (const platform::Size side : { platform::Size { 45, 45 }, platform::Size { 100, 100 }, platform::Size { 30, 40 } }) {
        SCOPED_TRACE(std::to_string(side.width) + " x " + std::to_string(side.height));
        auto avatar = std::make_shared<MLSCircleRemoteImageButton>(Rect(10, 10, side.width, side.height));
        root->view()->addSubview(avatar);
        driver.settle();
        // A missing mask view becomes a null picture, so the assertion below reports it before
        // anything is read from it.
        auto mask = avatar->maskImageView() ? avatar->maskImageView()->image() : nullptr;
        ASSERT_TRUE(mask);
        EXPECT_EQ(mask->size().width, side.width);
        EXPECT_EQ(mask->size().height, side.height);
        // The size above is in points. The width in pixels depends on the mask's scale as well, so
        // the expected value comes from bitmapPixels.
        EXPECT_EQ(mask->pixelWidth(), platform::bitmapPixels(side.width, mask->scale()));
        avatar->removeFromSuperview();
    }
}
