#pragma once
#include <optional>
#include <string>

// Questions screens ask about the device while laying themselves out or
// choosing a code path. Main thread.

// The running system's version text read by its leading decimal value
// ("8.1.2" is 8.1); 0 when the text does not start with a number.
double systemVersionNumber();
bool isIOS7OrLater();
bool isIOS8OrLater();
// The 4-inch phones are 568 points high; anything lower is a small screen.
bool isFourInchScreen();
bool isSmallScreen();
// Whether the device model names a tablet; asked once per process.
bool isPadDevice();
// "CFBundleBuildNumber" of the main bundle's information; nothing when the
// bundle has none.
std::optional<std::string> appBuildNumber();
// Whether the camera may be tried. When the user has denied it (or it is
// restricted) an alert tells where to allow it, and the answer is no; when
// the user has not been asked yet the system asks at first use.
bool checkCameraAccess();

// Screen metrics that views lay themselves out with, and a guarded way of
// opening addresses.
class DeviceUtility {
public:
    static double screenHeight();
    // The screen height less the 20-point status bar.
    static double screenHeightWithoutStatusBar();
    static double screenWidth();
    static float getSystemVersion();
    // Opens the address through the application, except the scheme
    // "futuretavrin", which must never leave the app, and addresses the
    // application cannot open; those do nothing.
    static void openURL(const std::string& url);

    // Forgets the cached tablet answer (tests change the device model).
    static void forgetCachedAnswers();
};

// The alert texts of a refused camera.
constexpr const char* kCameraDeniedTitle = "未获得授权使用摄像头";
constexpr const char* kCameraDeniedMessage = "请在iOS\"设置中\"-\"隐私\"-\"相机\"中打开";
constexpr const char* kCameraDeniedButton = "知道了";
