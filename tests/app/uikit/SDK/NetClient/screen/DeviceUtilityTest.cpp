#include "SDK/NetClient/screen/DeviceUtility.h"

#include "platform/foundation/Screen.h"

#include <gtest/gtest.h>

TEST(DeviceUtilityTest, ScreenMetricsFollowTheMainScreen)
{
    auto& screen = platform::Screen::main();
    const double w = screen.width(), h = screen.height();
    screen.setSize(320, 568);
    EXPECT_EQ(DeviceUtility::screenWidth(), 320);
    EXPECT_EQ(DeviceUtility::screenHeight(), 568);
    EXPECT_EQ(DeviceUtility::screenHeightWithoutStatusBar(), 548);
    screen.setSize(w, h);
}
