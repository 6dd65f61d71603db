#include "SDK/NetClient/screen/DeviceUtility.h"

#include "platform/foundation/Screen.h"

namespace {
constexpr double kStatusBarHeight = 20;
}

double DeviceUtility::screenHeight()
{
    return platform::Screen::main().height();
}

double DeviceUtility::screenHeightWithoutStatusBar()
{
    return screenHeight() - kStatusBarHeight;
}

double DeviceUtility::screenWidth()
{
    return platform::Screen::main().width();
}
