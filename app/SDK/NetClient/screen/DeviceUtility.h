#pragma once

// Screen metrics that views lay themselves out with. Main thread.
class DeviceUtility {
public:
    static double screenHeight();
    // The screen height less the 20-point status bar.
    static double screenHeightWithoutStatusBar();
    static double screenWidth();
};
