#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The app's sandbox: Documents, Library, Caches and tmp under one home folder,
// plus the app-group containers shared with the share extension. The home is
// chosen once at start (--home, then QUORBEL_HOME, then the XDG data folder).
class Sandbox {
public:
    // Reads --home DIR / --home=DIR from the arguments, else the environment.
    static void configure(int argc, char** argv);
    // Uses `home` and creates the standard folders beneath it.
    static void setHome(const std::string& home);
    static std::string home();

    static std::string documents();
    static std::string library();
    static std::string caches();
    static std::string tmp();
    // Container of an app group (for example "group.com.quorbel.share").
    static std::string appGroupContainer(const std::string& group);

    // Bytes free for the app on the file system that holds the home folder
    // (0 when it cannot be read); a test sets what the device reports.
    static std::uint64_t freeSpace();
    static void setFreeSpaceOverride(std::optional<std::uint64_t> bytes);
};

} // namespace platform
