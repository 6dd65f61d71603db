// The sandbox is the user's alone: after a sign-in the access token sits in
// the settings and in the share extension's suites, beside the store's
// databases, their logs and the caches. None of it may be read by anyone else
// on the machine.
#include "OAAppDelegate.h"
#include "SDK/NetClient/QZUser.h"
#include "app/account/SignInFixture.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"

#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class SignInSandboxPrivacyTest : public signintest::SignInTest {
protected:
    // A shell's usual umask: files made without an explicit mode would be
    // readable by all.
    void SetUp() override
    {
        savedUmask_ = ::umask(022);
        SignInTest::SetUp();
    }
    void TearDown() override
    {
        SignInTest::TearDown();
        ::umask(savedUmask_);
    }

    // Every file group or others may read and every folder they may list or
    // enter, with its mode.
    static std::vector<std::string> openToOthers(const std::string& root)
    {
        std::vector<std::string> found;
        auto check = [&](const fs::path& path) {
            struct stat info {};
            if (::lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode) && (info.st_mode & 077) != 0) {
                char mode[8];
                std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
                found.push_back(path.string() + " " + mode);
            }
        };
        check(root);
        for (auto& entry : fs::recursive_directory_iterator(root))
            check(entry.path());
        return found;
    }

    mode_t savedUmask_ = 0;
};

} // namespace

TEST_F(SignInSandboxPrivacyTest, NothingASignInLeavesIsReadableByOthers)
{
    openLogin();
    typeInto("QZLoginViewController.username", "zhangsan");
    typeInto("QZLoginViewController.password", "secret");
    ASSERT_TRUE(driver->tap("QZLoginViewController.login"));
    ASSERT_TRUE(signedIn());
    const auto& suite = OAAppDelegate::shareExtensionSuites().front();
    ASSERT_TRUE(testsupport::runUntil([&] {
        return platform::UserDefaults::suite(suite).stringForKey("Authorization").has_value()
            && store.isOpen(LocalCache::Database::IM);
    }));
    store.storeValueForKey("1", "written");
    OAAppDelegate::waitForSettingsOnDisk();

    // What the session left: the settings, the suites, the databases.
    std::size_t files = 0;
    for (auto& entry : fs::recursive_directory_iterator(home.path()))
        files += entry.is_regular_file();
    EXPECT_GT(files, 8u);
    EXPECT_TRUE(fs::exists(fs::path(platform::Sandbox::library()) / "Preferences"));
    EXPECT_EQ(openToOthers(home.path()), std::vector<std::string>());
}
