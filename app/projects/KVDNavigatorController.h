#pragma once

// The project module's frame. Screens deep inside the module (a left
// project or team, a deleted project) ask it to return to its root.
class KVDNavigatorController {
public:
    static constexpr const char* kShouldPopToProjectRootNotification = "KVDShouldPopToProjectRootNotification";
    static constexpr double kPopDelay = 1;

    // Posts the notification on the main queue: at once, or a second later
    // so that a success message shows first.
    static void popToProjectRootImmediately(bool immediately);
};
