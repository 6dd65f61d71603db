/*
 * Checks where the sandbox puts its folders and who may read what lies in them. Tests select a
 * home, let the platform write settings, passwords, logs and plain files there, then walk the tree
 * for permission bits granted to group or others. Home selection is process-wide, so a test that
 * moves it to another folder for permission checks puts it back at the end. A permissive umask is
 * set during the permission tests, so the narrow modes have to come from the platform's own calls.
 */
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "support/TestHome.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using platform::Sandbox;

class SandboxTest : public testsupport::QuorbelTest { };

TEST_F(SandboxTest, FoldersLieUnderTheChosenHome)
{
    for (auto dir : { Sandbox::documents(), Sandbox::library(), Sandbox::caches(), Sandbox::tmp() }) {
        EXPECT_TRUE(fs::is_directory(dir)) << dir;
        // A prefix test: rfind limited to position 0 gives 0 only when the path begins with the
        // home.
        EXPECT_EQ(dir.rfind(home.path(), 0), 0u) << dir;
    }
    EXPECT_EQ(fs::path(Sandbox::caches()).lexically_relative(home.path()), fs::path("Library/Caches"));
}

TEST_F(SandboxTest, HomeComesFromArgumentsBeforeEnvironment)
{
    std::string fromArgs = home.path() + "/args-home";
    // Both sources are set, with different folders, so the first check shows that the argument
    // wins and the second that the environment is used without one.
    setenv("QUORBEL_HOME", (home.path() + "/env-home").c_str(), 1);
    char prog[] = "QuorbelApp", flag[] = "--home";
    std::vector<char> value(fromArgs.begin(), fromArgs.end());
    // argv needs writable, null-terminated text, so the path is copied into a buffer and ended by
    // hand.
    value.push_back('\0');
    char* argv[] = { prog, flag, value.data() };
    Sandbox::configure(3, argv);
    EXPECT_EQ(Sandbox::home(), fromArgs);

    char* noArgs[] = { prog };
    Sandbox::configure(1, noArgs);
    EXPECT_EQ(Sandbox::home(), home.path() + "/env-home");
    unsetenv("QUORBEL_HOME");
}

TEST_F(SandboxTest, AppGroupNamesCannotLeaveTheContainersFolder)
{
    auto inside = fs::path(home.path()) / "AppGroups";
    for (std::string group : { "group.com.quorbel", "../../etc", "..", "a/b" }) {
        auto dir = fs::path(Sandbox::appGroupContainer(group));
        // Each name must end up as one folder directly inside the container folder. Joined as it
        // stands, "a/b" would have AppGroups/a as its parent and fail here.
        EXPECT_EQ(dir.parent_path(), inside) << group;
    }
}

namespace {

// Everything under `root` that group or others may read, write or enter.
std::vector<std::string> openToOthers(const std::string& root)
{
    std::vector<std::string> found;
    auto check = [&](const fs::path& path) {
        struct stat info {};
        // The mask 077 covers the read, write and enter bits of group and others. lstat looks at a
        // link itself, and links are skipped because their own mode says nothing about access to
        // the target.
        if (::lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode) && (info.st_mode & 077) != 0)
            found.push_back(path.string());
    };
    // The iterator yields what lies below the root, not the root itself.
    check(root);
    for (auto& entry : fs::recursive_directory_iterator(root))
        check(entry.path());
    return found;
}

// The usual umask of a shell, which leaves new files readable by all: what
// the sandbox makes must not depend on a narrower one.
class OpenUmask {
public:
    // umask returns the previous mask, which the destructor puts back. The mask belongs to the
    // whole process, and a failed ASSERT leaves the test early, so the restoring is tied to scope.
    OpenUmask() : saved_(::umask(022)) { }
    ~OpenUmask() { ::umask(saved_); }

private:
    mode_t saved_;
};

} // namespace

// The settings hold the access token, the app-group suites its copy for the
// share extension: nothing the platform writes may be read by anyone else.
TEST_F(SandboxTest, WhatThePlatformWritesIsTheUsersAlone)
{
    OpenUmask umask;
    ASSERT_TRUE(platform::UserDefaults::standard().setString("Bearer tok", "Authorization"));
    ASSERT_TRUE(platform::UserDefaults::suite("group.com.quorbel.share").setString("Bearer tok", "Authorization"));
    ASSERT_TRUE(platform::UserDefaults::suite("group.com.quorbel.share").synchronize());
    ASSERT_TRUE(platform::Keychain::setPassword("secret", "service", "account"));
    ASSERT_TRUE(platform::AtomicFile::write(Sandbox::documents() + "/plain.json", "{}"));
    ASSERT_TRUE(platform::Log::enableFileOutput("sandbox-test.log"));
    platform::Log::info("SandboxTest", "a line");
    platform::Log::disableFileOutput();
    // The folders a and a/b, made on the way to c, must be private too; the walk at the end visits
    // them all.
    ASSERT_TRUE(Sandbox::createPrivateDirectories(Sandbox::caches() + "/a/b/c"));
    ASSERT_TRUE(Sandbox::createPrivateFile(Sandbox::caches() + "/a/b/c/file"));
    ASSERT_TRUE(fs::exists(Sandbox::caches() + "/a/b/c/file"));
    EXPECT_EQ(openToOthers(home.path()), std::vector<std::string>());
}

TEST_F(SandboxTest, FilesAndFoldersFromBeforeAreTightenedAtStart)
{
    OpenUmask umask;
    const auto loose = fs::path(Sandbox::library()) / "Preferences";
    fs::create_directories(loose / "old");
    // Mode 0755 for the folder and 0644 for the file below are set explicitly, so both are open to
    // others whatever the sandbox did for their parent.
    fs::permissions(loose / "old", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
            | fs::perms::others_read | fs::perms::others_exec);
    { std::ofstream(loose / "com.quorbel.app.json") << "{}"; }
    fs::permissions(loose / "com.quorbel.app.json", fs::perms::owner_read | fs::perms::owner_write
            | fs::perms::group_read | fs::perms::others_read);
    // A link out of the sandbox: what it points at is not ours to change.
    const auto outside = fs::path(home.path()).parent_path() / (fs::path(home.path()).filename().string() + "-outside");
    { std::ofstream(outside) << "x"; }
    fs::permissions(outside, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    fs::create_symlink(outside, loose / "link");
    // Proves that there is something to tighten; otherwise the empty result after setHome would
    // show nothing.
    ASSERT_FALSE(openToOthers(home.path()).empty());

    // Selecting the same home again is what triggers the tightening of files already there.
    Sandbox::setHome(home.path());
    EXPECT_EQ(openToOthers(home.path()), std::vector<std::string>());
    EXPECT_EQ(fs::status(loose / "com.quorbel.app.json").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(outside).permissions() & fs::perms::others_read, fs::perms::others_read);
    // It lies beside the home and not in it, so it is removed separately.
    fs::remove(outside);

    // A home on a folder shared with others is used, but its contents are
    // left as they are.
    const auto shared = fs::path(home.path()) / "shared";
    fs::create_directories(shared);
    // Mode 1777, writable by everyone with the sticky bit, as is usual for /tmp.
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    { std::ofstream(shared / "someone-elses") << "x"; }
    fs::permissions(shared / "someone-elses", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    Sandbox::setHome(shared.string());
    EXPECT_EQ(fs::status(shared / "someone-elses").permissions() & fs::perms::others_read, fs::perms::others_read);
    // Puts the process-wide home back, so that later code does not keep using the shared folder.
    Sandbox::setHome(home.path());
}
