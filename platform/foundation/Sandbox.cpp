#include "platform/foundation/Sandbox.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::mutex homeLock;
std::string homeDir;
std::optional<std::uint64_t> freeSpaceOverride;  // under homeLock

std::string defaultHome()
{
    if (const char* env = std::getenv("QUORBEL_HOME"); env && *env)
        return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (fs::path(xdg) / "quorbel").string();
    const char* user = std::getenv("HOME");
    return (fs::path(user && *user ? user : "/tmp") / ".local/share/quorbel").string();
}

std::string ensure(const fs::path& p)
{
    std::error_code ec;
    fs::create_directories(p, ec);
    return p.string();
}

// A group name is one folder name; anything that could step outside the
// containers folder is flattened.
std::string safeComponent(const std::string& name)
{
    std::string out;
    for (char c : name)
        out += (c == '/' || c == '\\' || c == '\0') ? '_' : c;
    if (out.empty() || out == "." || out == "..")
        out = "_" + out;
    return out;
}

} // namespace

void Sandbox::configure(int argc, char** argv)
{
    std::string chosen;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc)
            chosen = argv[i + 1];
        else if (std::strncmp(argv[i], "--home=", 7) == 0)
            chosen = argv[i] + 7;
    }
    setHome(chosen.empty() ? defaultHome() : chosen);
}

void Sandbox::setHome(const std::string& home)
{
    fs::path root = fs::absolute(home);
    for (const char* sub : { "Documents", "Library/Preferences", "Library/Caches", "tmp", "AppGroups" })
        ensure(root / sub);
    std::lock_guard lock(homeLock);
    homeDir = root.string();
}

std::string Sandbox::home()
{
    {
        std::lock_guard lock(homeLock);
        if (!homeDir.empty())
            return homeDir;
    }
    setHome(defaultHome());
    std::lock_guard lock(homeLock);
    return homeDir;
}

std::string Sandbox::documents() { return ensure(fs::path(home()) / "Documents"); }
std::string Sandbox::library() { return ensure(fs::path(home()) / "Library"); }
std::string Sandbox::caches() { return ensure(fs::path(home()) / "Library/Caches"); }
std::string Sandbox::tmp() { return ensure(fs::path(home()) / "tmp"); }

std::string Sandbox::appGroupContainer(const std::string& group)
{
    return ensure(fs::path(home()) / "AppGroups" / safeComponent(group));
}

std::uint64_t Sandbox::freeSpace()
{
    {
        std::lock_guard lock(homeLock);
        if (freeSpaceOverride)
            return *freeSpaceOverride;
    }
    std::error_code ec;
    const auto info = fs::space(home(), ec);
    return ec ? 0 : static_cast<std::uint64_t>(info.available);
}

void Sandbox::setFreeSpaceOverride(std::optional<std::uint64_t> bytes)
{
    std::lock_guard lock(homeLock);
    freeSpaceOverride = bytes;
}

} // namespace platform
