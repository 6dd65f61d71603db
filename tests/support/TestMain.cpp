// Entry point of every test program: the test thread is the main thread and
// runs the main run loop.
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ExtensionContext.h"
#include "platform/foundation/RunLoop.h"
#include "support/TestHome.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

// Each test starts with the platform as a fresh process has it, whatever the
// test before changed: no timer of the test before is left on the main loop
// (one scheduled on a virtual clock would fire at once on the wall clock),
// the resources folder setting is put back and the bundles are read again.
// (What the app layer keeps is reset by the app's own fixtures.)
class FreshPlatformBetweenTests : public ::testing::EmptyTestEventListener {
public:
    FreshPlatformBetweenTests()
    {
        if (const char* value = std::getenv(kResources))
            resources_ = value;
    }

    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (resources_)
            setenv(kResources, resources_->c_str(), 1);
        else
            unsetenv(kResources);
        platform::Bundle::resetForTesting();
        platform::RunLoop::main().discardTimersForTesting();
    }

private:
    static constexpr const char* kResources = "QUORBEL_RESOURCES";
    std::optional<std::string> resources_;
};

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    // Tests write their screenshots and scratch files into the folder they
    // run in; run by hand from anywhere, they still land beside the program,
    // as under CTest, and never in the source tree.
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        std::filesystem::current_path(program.parent_path(), error);
    platform::RunLoop::main().bindToCurrentThread();
    // Passwords stay in each test's own home, never in the keyring of the
    // desktop the tests run on (the keychain's test runs one of its own).
    setenv("QUORBEL_KEYCHAIN", "file", 0);
    // A page's answer to a script the app waits for may take longer than the
    // app's bound on a loaded machine: the tests give it their time factor.
    setenv("QUORBEL_SCRIPT_ANSWER_SECONDS", std::to_string(testsupport::scaled(2)).c_str(), 0);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshPlatformBetweenTests);
    const int result = RUN_ALL_TESTS();
    // Work a test left on a background thread (an image written to the
    // cache, say) ends before the process tears its libraries down under it.
    testsupport::runUntil(
        [] { return platform::runningBackgroundThreads() == 0 && platform::ItemProvider::loadsInFlight() == 0; });
    return result;
}
