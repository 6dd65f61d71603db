/*
 * Plays a three-frame GIF in an image view on a virtual clock and checks which frame is shown at
 * chosen moments: before the start, while running and after a stop.
 */
#include "platform/ui/ImageView.h"

#include <gtest/gtest.h>

#include "support/TestHome.h"

namespace {

std::shared_ptr<platform::AnimatedImage> threeFrames()
{
    // A GIF of three 1x1 frames, a tenth of a second each (red, green, blue).
    static const unsigned char bytes[] = {
        'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x81, 0, 0,
        255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0,
        0x21, 0xF9, 4, 0, 10, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0,
        0x21, 0xF9, 4, 0, 10, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0,
        0x21, 0xF9, 4, 0, 10, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x54, 0x01, 0,
        0x3B,
    };
    // The length is passed explicitly because the data holds zero bytes, and a string view built
    // from the pointer alone would end at the first one.
    return platform::AnimatedImage::fromGifData(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

TEST(ImageViewAnimationTest, ShowsTheFrameDueOnTheLoopsClock)
{
    testsupport::VirtualClock clock;
    auto gif = threeFrames();
    ASSERT_TRUE(gif);
    ASSERT_EQ(gif->frames().size(), 3u);
    auto view = std::make_shared<platform::ImageView>(platform::Rect(0, 0, 10, 10));
    view->setAnimatedImage(gif);
    EXPECT_EQ(view->image(), gif->frames()[0]);
    EXPECT_FALSE(view->isAnimating());
    view->startAnimating();
    // The checks fall mid-frame, away from the change-overs: 0.15 s is in the second frame, 0.25 s
    // in the third, and 0.35 s is past the 0.3 s loop, so the first shows again.
    clock.advance(0.15);
    EXPECT_EQ(view->image(), gif->frames()[1]);
    clock.advance(0.1);
    EXPECT_EQ(view->image(), gif->frames()[2]);
    clock.advance(0.1);
    EXPECT_EQ(view->image(), gif->frames()[0]);
    view->stopAnimating();
    // At 0.45 s an animation still running would show the second frame.
    clock.advance(0.1);
    EXPECT_EQ(view->image(), gif->frames()[0]);

    // A view that goes away takes its timer with it.
    view->startAnimating();
    view.reset();
    clock.advance(1);
    view = std::make_shared<platform::ImageView>();
    view->setAnimatedImage(nullptr);
    EXPECT_FALSE(view->image());
}

} // namespace
