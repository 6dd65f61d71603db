/*
 * Answers questions about the system version, screen size, device model, build number and camera
 * permission, and opens addresses through the application. The version checks rest on one parse of
 * the system's version text, and the screen checks on the main screen's height, read anew at each
 * call. Only the tablet answer is cached, in an atomic that forgetCachedAnswers resets.
 * checkCameraAccess also has a visible effect: a refusal puts an alert over the topmost screen.
 */
#include "SDK/NetClient/screen/DeviceUtility.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/CaptureDevice.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Window.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <charconv>

namespace {

constexpr double kDeviceStatusBarHeight = 20;
constexpr double kFourInchScreenHeight = 568;
constexpr const char* kNeverOpenedScheme = "futuretavrin";

// 0 not yet known, 1 yes, 2 no. Any thread may fill it: the answer is the same.
std::atomic<int> deviceIsPad { 0 };

void showCameraDeniedAlert()
{
    auto window = platform::Window::keyWindow();
    auto top = window ? window->rootViewController() : nullptr;
    if (!top) {
        platform::Log::warning("device", "no screen to tell that the camera is refused");
        return;
    }
    // A controller that already presents another cannot present the alert, so the walk goes to the
    // end of the chain.
    while (auto presented = top->presentedViewController())
        top = presented;
    auto alert = platform::AlertController::create(kCameraDeniedTitle, kCameraDeniedMessage,
        platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create(kCameraDeniedButton, platform::AlertActionStyle::Cancel));
    top->presentViewController(alert, true);
}

} // namespace

double systemVersionNumber()
{
    std::string text = platform::Device::current().systemVersion();
    double value = 0;
    // Parsing stops at the first character that cannot continue the number: "8.1.2" is read up to
    // the second dot and gives 8.1. The locale plays no part.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    (void)end;
    // The 0 for unreadable text makes both version checks below answer no.
    return ec == std::errc() ? value : 0;
}

bool isIOS7OrLater()
{
    return systemVersionNumber() >= 7.0;
}

bool isIOS8OrLater()
{
    return systemVersionNumber() >= 8.0;
}

bool isFourInchScreen()
{
    return DeviceUtility::screenHeight() == kFourInchScreenHeight;
}

bool isSmallScreen()
{
    return DeviceUtility::screenHeight() < kFourInchScreenHeight;
}

bool isPadDevice()
{
    int known = deviceIsPad.load();
    if (known == 0) {
        // A no is stored as 2 rather than 0, so that it counts as known and the model is not asked
        // again.
        known = platform::Device::current().model().find("iPad") != std::string::npos ? 1 : 2;
        deviceIsPad.store(known);
    }
    return known == 1;
}

std::optional<std::string> appBuildNumber()
{
    Json value = platform::Bundle::main().objectForInfoDictionaryKey("CFBundleBuildNumber");
    if (value.is_string())
        return value.get<std::string>();
    // A build number stored as the number 42 comes back as the text "42"; other types count as
    // absent.
    if (value.is_number())
        return value.dump();
    return std::nullopt;
}

bool checkCameraAccess()
{
    // Below version 7 the answer is yes without asking for a status, and so it is when the version
    // text cannot be read.
    if (!isIOS7OrLater())
        return true;
    auto status = platform::CaptureDevice::authorizationStatus(platform::CaptureMediaType::Video);
    // A status of not yet asked passes as yes, which leaves the question to the system.
    if (status == platform::AuthorizationStatus::Restricted || status == platform::AuthorizationStatus::Denied) {
        showCameraDeniedAlert();
        return false;
    }
    return true;
}

double DeviceUtility::screenHeight()
{
    return platform::Screen::main().height();
}

double DeviceUtility::screenHeightWithoutStatusBar()
{
    return screenHeight() - kDeviceStatusBarHeight;
}

double DeviceUtility::screenWidth()
{
    return platform::Screen::main().width();
}

float DeviceUtility::getSystemVersion()
{
    // Narrowing changes the value slightly: 8.1 as a float does not equal the double 8.1, so
    // compare by range rather than for equality.
    return float(systemVersionNumber());
}

void DeviceUtility::openURL(const std::string& url)
{
    auto& opener = platform::UrlOpener::shared();
    // The scheme as written: only the exact spelling is held back.
    if (platform::UrlOpener::schemeOf(url) && url.substr(0, url.find(':')) == kNeverOpenedScheme)
        return;
    if (!opener.canOpenURL(url))
        return;
    opener.openURL(url);
}

void DeviceUtility::forgetCachedAnswers()
{
    // Back to "not yet known", so the next isPadDevice reads the model again.
    deviceIsPad.store(0);
}
