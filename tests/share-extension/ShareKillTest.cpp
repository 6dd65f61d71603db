// The extension killed while its post cannot get through: the post waits in
// the queue folder, and the application's next launch sends it once.
#include "ShareTestSupport.h"

#include "platform/net/BackgroundUrlSession.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/BackgroundTransfers.h"
#include "support/FaultProxy.h"
#include "support/Polling.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// QuorbelShare on the test's home, its console fed through a pipe.
struct ShareProcess {
    // Reports failure through its members, since gtest's ASSERT macros cannot be used in a
    // constructor: when the pipe or the spawn fails, pid is -1 afterwards, and the test checks it
    // before it sends a line.
    ShareProcess(const std::string& home, const std::string& url)
    {
        int in[2];
        // Close-on-exec keeps the child from inheriting the write end of its own console pipe; the
        // dup2 action below gives it descriptor 0 as a copy without that flag.
        if (::pipe2(in, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> args { QUORBEL_SHARE_PROGRAM, "--home", home, "--url", url, "--console" };
        // These pointers lead into the strings of args, so args must not change before the spawn.
        // The list has to end with a null pointer.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const auto log = home + "/share-console.log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (log + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        input = in[1];
    }
    ~ShareProcess()
    {
        if (input >= 0)
            ::close(input);
        kill();
    }
    void send(const std::string& line) { ASSERT_EQ(::write(input, line.data(), line.size()), ssize_t(line.size())); }
    void kill()
    {
        // The wait reaps the child, so it no longer runs once this returns, and resetting pid
        // makes the destructor's second call do nothing.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    pid_t pid = -1;
    int input = -1;
};

class RelaunchDelegate : public platform::ApplicationDelegate {
public:
    void applicationHandleEventsForBackgroundURLSession(const std::string& identifier,
        std::function<void()> completion) override
    {
        // Every call adds an entry, so comparing the whole list with a single identifier also
        // proves that the call came once.
        told.push_back(identifier);
        completion();
    }
    std::vector<std::string> told;
};

class ShareKillTest : public ShareFixture {
protected:
    // Runs even when an ASSERT leaves the test early, so a launched application is not carried
    // into the next test.
    ~ShareKillTest() override { platform::AppLifecycle::shared().terminate(); }
};

TEST_F(ShareKillTest, APostCutOffByTheEndOfTheExtensionIsSentOnceByTheApp)
{
    testsupport::FaultProxy proxy(service.port());
    ASSERT_TRUE(proxy.isRunning()) << proxy.error();
    proxy.refuse(true);
    signIn();
    auto& suite = platform::UserDefaults::suite(ShareViewController::kSuiteName);
    // Has to follow signIn, which stores the service's own address under the same key; the
    // extension is to reach the service only through the refusing proxy.
    suite.setString("http://127.0.0.1:" + std::to_string(proxy.port()) + "/api/", "API_URL");
    suite.synchronize();

    {
        ShareProcess share(home.path(), "https://example.com/killed");
        ASSERT_GT(share.pid, 0);
        share.send("until 发送\ntap 发送\n");
        ASSERT_TRUE(testsupport::pollUntil([&] { return !queuedTasks().empty(); }, 60))
            << testsupport::readFileBytes(home.path() + "/share-console.log");
        share.kill();
    }
    ASSERT_EQ(queuedTasks().size(), 1u);
    // Nothing got past the proxy, so the one request counted after the launch is the
    // application's.
    EXPECT_EQ(service.requestCount(), 0u);

    proxy.refuse(false);
    auto delegate = std::make_shared<RelaunchDelegate>();
    auto& application = platform::AppLifecycle::shared();
    application.setDelegate(delegate);
    application.launch();
    ASSERT_TRUE(testsupport::runUntil([&] { return !delegate->told.empty(); }, testsupport::scaled(30)));
    EXPECT_EQ(delegate->told, std::vector<std::string> { ShareViewController::kBackgroundConfigIdentifier });
    ASSERT_EQ(service.requestCount(), 1u);
    EXPECT_EQ(*service.lastRequest()->json(),
        (Json { { "content", "\nhttps://example.com/killed" }, { "groupScope", Json::array({ 1000 }) } }));
    EXPECT_EQ(service.lastRequest()->header("Authorization"), kToken);
    EXPECT_TRUE(queuedTasks().empty());

    // The second launch finds an empty queue: no session starts and the count stays at 1, so the
    // post is not sent again.
    application.terminate();
    application.setDelegate(delegate);
    application.launch();
    EXPECT_EQ(platform::BackgroundTransfers::sessionsRunning(), 0);
    EXPECT_EQ(service.requestCount(), 1u);
}

} // namespace
