/*
 * Picks one home folder for the process, builds the standard folder tree beneath it for the owner
 * alone, and hands out paths inside that tree. configure() and setHome() publish the root in
 * homeDir; home() falls back to the default when nothing was set, and the folder getters go
 * through ensure(), so a folder deleted meanwhile is made again at the next call. homeLock guards
 * homeDir and the free-space override. It is not recursive, so each method releases it before
 * calling another that takes it.
 */
#include "platform/foundation/Sandbox.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::mutex homeLock;
std::string homeDir;
std::optional<std::uint64_t> freeSpaceOverride;  // under homeLock

std::string defaultHome()
{
    // A variable that is set but empty counts as unset. QUORBEL_HOME is used as it stands, while
    // XDG_DATA_HOME=/data gives /data/quorbel and HOME=/home/u alone gives
    // /home/u/.local/share/quorbel.
    if (const char* env = std::getenv("QUORBEL_HOME"); env && *env)
        return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (fs::path(xdg) / "quorbel").string();
    const char* user = std::getenv("HOME");
    return (fs::path(user && *user ? user : "/tmp") / ".local/share/quorbel").string();
}

std::string ensure(const fs::path& p)
{
    // The path is returned whether or not the folder could be made.
    Sandbox::createPrivateDirectories(p.string());
    return p.string();
}

// A group name is one folder name; anything that could step outside the
// containers folder is flattened.
std::string safeComponent(const std::string& name)
{
    std::string out;
    for (char c : name)
        out += (c == '/' || c == '\\' || c == '\0') ? '_' : c;
    // These three would name the containers folder itself or its parent, so they get a prefix:
    // ".." becomes "_..", and an empty name becomes "_". A slash was already replaced above: "a/b"
    // is "a_b".
    if (out.empty() || out == "." || out == "..")
        out = "_" + out;
    return out;
}

} // namespace

void Sandbox::configure(int argc, char** argv)
{
    std::string chosen;
    // A repeated option overrides the earlier one, and a --home at the very end, with no value
    // after it, is ignored.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc)
            chosen = argv[i + 1];
        else if (std::strncmp(argv[i], "--home=", 7) == 0)
            chosen = argv[i] + 7;
    }
    // "--home=" with nothing after it leaves the choice empty and so also means the default.
    setHome(chosen.empty() ? defaultHome() : chosen);
}

void Sandbox::setHome(const std::string& home)
{
    // Made absolute so that a later change of working directory does not move the sandbox.
    fs::path root = fs::absolute(home);
    for (const char* sub : { "Documents", "Library/Preferences", "Library/Caches", "tmp", "AppGroups" })
        ensure(root / sub);
    {
        // The lock ends with this block because tightenPermissions() calls home(), which takes it
        // again. homeDir must be set by then too, or home() would start another setHome().
        std::lock_guard lock(homeLock);
        homeDir = root.string();
    }
    tightenPermissions();
}

bool Sandbox::createPrivateDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    struct stat info {};
    // stat() follows links, so a link to a folder counts as a folder. Something else at this path,
    // such as a plain file, gives false.
    if (::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    // Missing parents are made first, from the top down: for /h/Library/Caches with just /h
    // present, the recursion makes Library, then Caches. It ends at an existing folder, at an
    // empty parent (a relative path) or at the root, which is its own parent.
    const auto parent = fs::path(path).lexically_normal().parent_path();
    if (!parent.empty() && parent != fs::path(path).lexically_normal() && !createPrivateDirectories(parent.string()))
        return false;
    // EEXIST here means the folder appeared after the stat() above, made by another thread or
    // process, or by the recursion when the path ends in a slash. It is a success if a folder is
    // what is there.
    if (::mkdir(path.c_str(), 0700) != 0)
        return errno == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    // The umask only ever narrows: 0700 stays 0700.
    return true;
}

bool Sandbox::createPrivateFile(const std::string& path)
{
    // O_EXCL makes the check and the creation one step, so an existing file is neither opened nor
    // changed, and a new one has its narrow mode from the first moment.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno == EEXIST;
    ::close(fd);
    return true;
}

void Sandbox::tightenPermissions()
{
    std::error_code ec;
    const fs::path root = home();
    auto tighten = [](const fs::path& path) {
        struct stat info {};
        // chmod() follows links, so a link is skipped here; otherwise the mode of its target,
        // perhaps outside the home, would change.
        if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode))
            return;
        // The mask keeps the owner's and the special bits and drops the rest: 0644 becomes 0600
        // and 0755 becomes 0700. Entries that are already private are not touched.
        if ((info.st_mode & 077) != 0)
            ::chmod(path.c_str(), info.st_mode & 07700);
    };
    // A home chosen on a folder that is not the user's own (a shared
    // scratch folder, the root) is left alone: its other contents are not
    // ours to change.
    struct stat rootInfo {};
    // The sticky bit is the mark of a shared folder such as /tmp.
    if (::lstat(root.c_str(), &rootInfo) != 0 || !S_ISDIR(rootInfo.st_mode) || rootInfo.st_uid != ::geteuid()
        || (rootInfo.st_mode & S_ISVTX) || root == root.root_path())
        return;
    tighten(root);
    // A folder that cannot be read is skipped, not a reason to stop.
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
        tighten(it->path());
}

std::string Sandbox::home()
{
    {
        // Released before setHome() below, which locks the same mutex.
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
    // `available` is what an unprivileged process may use; it can be less than the free space in
    // total.
    const auto info = fs::space(home(), ec);
    return ec ? 0 : static_cast<std::uint64_t>(info.available);
}

void Sandbox::setFreeSpaceOverride(std::optional<std::uint64_t> bytes)
{
    std::lock_guard lock(homeLock);
    freeSpaceOverride = bytes;
}

} // namespace platform
