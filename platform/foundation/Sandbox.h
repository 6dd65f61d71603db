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

    // The sandbox is the user's alone: every folder the app makes in it is
    // 0700 and every file 0600. These make missing ones so (an existing
    // folder or file is left as it is); false when it cannot be made.
    static bool createPrivateDirectories(const std::string& path);
    static bool createPrivateFile(const std::string& path);
    // Takes group's and others' rights from every file and folder under the
    // home (links are not followed): what earlier versions made readable by
    // all. setHome() does it.
    static void tightenPermissions();

    // Bytes free for the app on the file system that holds the home folder
    // (0 when it cannot be read); a test sets what the device reports.
    static std::uint64_t freeSpace();
    static void setFreeSpaceOverride(std::optional<std::uint64_t> bytes);
};

} // namespace platform
