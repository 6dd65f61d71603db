#pragma once
#include <functional>

namespace platform {
class ViewController;
}

// What the shell asks of the work feed's compose menu, which sits above it:
// the work feed fills this when it registers its menu screen. Until then the
// call is skipped. Main thread only.
class WorkMenuHook {
public:
    static WorkMenuHook& shared();

    WorkMenuHook() = default;
    WorkMenuHook(const WorkMenuHook&) = delete;
    WorkMenuHook& operator=(const WorkMenuHook&) = delete;

    // Lays out the menu's buttons before it slides in.
    std::function<void(platform::ViewController& menu)> updateButtons;
};
