// Two QuorbelApp programs, each on a sandbox of its own and signed in as
// another person, against the demo service with its broker and call relay:
// the demo user calls 李娜 from their chat, her app rings, she picks up, both
// talk, she hangs up and both calls end.
#include <chrono>
#include <cstdio>
#include <sstream>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "DemoRtcRelay.h"
#include "DemoTestAccount.h"
#include "platform/kits/RtcChannelHub.h"
#include "support/Broker.h"
#include "support/TestHome.h"

extern char** environ;

namespace {

// An app program with its console on a pipe and its output in a file.
struct App {
    App(const std::vector<std::string>& args, const std::string& log, const std::string& relay)
        : log(log)
    {
        int in[2];
        if (::pipe2(in, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> args_ = args;
        std::vector<char*> argv;
        for (auto& a : args_)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind(std::string(platform::RtcChannelHub::kRelayVariable) + "=", 0) != 0)
                env.emplace_back(*e);
        env.push_back(std::string(platform::RtcChannelHub::kRelayVariable) + "=" + relay);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (log + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        input = in[1];
    }
    ~App()
    {
        if (input >= 0)
            ::close(input);
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    std::string output() const { return testsupport::readFileBytes(log); }
    // Sends the console command followed by a tiny wait whose echo marks the
    // end of its answer (the app reads one command after the other), and
    // returns that mark.
    std::string send(const std::string& command)
    {
        char mark[32];
        std::snprintf(mark, sizeof mark, "wait %.6f", ++commands / 1e6);
        const std::string text = command + "\n" + mark + "\n";
        if (::write(input, text.data(), text.size()) != ssize_t(text.size()))
            return {};
        return std::string("> ") + mark + "\n";
    }
    // The output from the command's echo to its mark; "" when it did not
    // come in time.
    std::string await(const std::string& mark, const std::string& command, double seconds = 90)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::scaled(seconds));
        while (!mark.empty() && std::chrono::steady_clock::now() < deadline) {
            const std::string all = output();
            const auto end = all.find(mark);
            if (end != std::string::npos) {
                const auto start = all.rfind("> " + command + "\n", end);
                return all.substr(start == std::string::npos ? 0 : start, end - (start == std::string::npos ? 0 : start));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }
    // A reminder card the app shows a while after signing in may lie over
    // the screen: it is put away and the command tried again.
    std::string run(const std::string& command, double seconds = 90)
    {
        std::string answer = await(send(command), command, seconds);
        if (answer.find("error: ") != std::string::npos && answer.find("我知道了") != std::string::npos) {
            await(send("tap 我知道了"), "tap 我知道了");
            answer = await(send(command), command, seconds);
        }
        return answer;
    }
    bool ends(double seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::scaled(seconds));
        int status = -1;
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    std::string log;
    pid_t pid = -1;
    int input = -1;
    int commands = 0;
};

bool fails(const std::string& answer)
{
    return answer.empty() || answer.find("error: ") != std::string::npos;
}

// The app turns for a moment at a time until its screen's dump holds the
// text (a label's whole text is matched by "until"; this finds a part).
std::string shows(App& app, const std::string& fragment, double seconds = 60)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::scaled(seconds));
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string answer = app.run("wait 0.3");
        if (answer.find(fragment) != std::string::npos)
            return answer;
        if (answer.empty())
            break;
    }
    return {};
}

// The app signed in and on its chat list (a first-run card or a reminder
// may lie over the tab bar: it is put away).
bool openChats(App& app)
{
    for (int i = 0; i < 60; ++i) {
        const std::string answer = app.run("tap 企信");
        if (answer.find("产品研发群") != std::string::npos && answer.find("我知道了") == std::string::npos)
            return true;
        if (answer.find("我知道了") != std::string::npos)
            app.run("tap 我知道了");
        else
            app.run("wait 1");
    }
    return false;
}

// How many members' tiles the call screen's grid shows.
std::size_t tilesIn(const std::string& answer)
{
    std::size_t n = 0;
    for (auto at = answer.find("QRBVchatCanvasCell "); at != std::string::npos; at = answer.find("QRBVchatCanvasCell ", at + 1))
        ++n;
    return n;
}

class DemoCallsTest : public testsupport::QuorbelTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(broker.isRunning()) << broker.error();
        std::string error;
        relay = DemoRtcRelay::start(error);
        ASSERT_TRUE(relay) << error;
        world = DemoWorld::load(QUORBEL_DEMO_WORLD, error);
        ASSERT_TRUE(world) << error;
        DemoService::Options options;
        options.console = &console;
        options.brokerHost = broker.host();
        options.brokerPort = broker.port();
        service = std::make_unique<DemoService>(*world, options);
        ASSERT_TRUE(service->start(error)) << error;
    }
    std::unique_ptr<App> app(const std::string& name, const std::string& login, const std::string& password)
    {
        const std::string home = this->home.path() + "/" + name;
        return std::make_unique<App>(std::vector<std::string> { QUORBEL_BUILD_DIR "/app/QuorbelApp", "--home", home, "--server",
                                         service->baseUrl(), "--sign-in", login, password, "--console" },
            this->home.path() + "/" + name + ".log", relay->address());
    }

    testsupport::Broker broker;
    std::shared_ptr<DemoRtcRelay> relay;
    std::unique_ptr<DemoWorld> world;
    std::ostringstream console;
    std::unique_ptr<DemoService> service;
};

TEST_F(DemoCallsTest, TheDemoUserCallsLinaSheAnswersAndHangsUp)
{
    auto wang = app("wang", demotest::kDemoLogin, demotest::kDemoPassword);
    auto lina = app("lina", "13800138001", "lina1234");
    ASSERT_GT(wang->pid, 0);
    ASSERT_GT(lina->pid, 0);
    // An app on the console turns only while a command runs: whichever is
    // not being steered waits, so that pushes and the relay reach it.
    // Both signed in and on their chat lists (a first-run card or a reminder
    // may lie over the tab bar: it is put away).
    for (auto* a : { wang.get(), lina.get() })
        a->send("wait 5");
    for (auto* a : { wang.get(), lina.get() }) {
        ASSERT_TRUE(openChats(*a)) << a->output();
        a->send("wait 3");
    }

    // He calls her from their chat, while her app waits for the ring; once
    // his call is joined its notice is out.
    const std::string ring = lina->send("until vchatPickUp");
    ASSERT_FALSE(fails(wang->run("tap 李娜"))) << wang->output();
    ASSERT_FALSE(fails(wang->run("until chatPlus"))) << wang->output();
    ASSERT_FALSE(fails(wang->run("tap chatPlus"))) << wang->output();
    ASSERT_FALSE(fails(wang->run("tap chatVchat"))) << wang->output();
    ASSERT_FALSE(shows(*wang, "在和0个人通话").empty()) << wang->output();
    if (fails(lina->await(ring, "until vchatPickUp"))) {
        ASSERT_FALSE(fails(lina->run("until vchatPickUp"))) << lina->output();
    }

    // She picks up: both are in a call of two, each sees the other.
    ASSERT_FALSE(fails(lina->run("tap vchatPickUp"))) << lina->output();
    const std::string hers = shows(*lina, "在和1个人通话");
    ASSERT_FALSE(hers.empty()) << lina->output();
    const std::string his = shows(*wang, "在和1个人通话");
    ASSERT_FALSE(his.empty()) << wang->output();
    // The stand-in draws each member's number in their picture.
    EXPECT_NE(his.find("1002"), std::string::npos) << his;
    EXPECT_NE(hers.find("1001"), std::string::npos) << hers;

    // She hangs up: both calls end with "再见" and close.
    const std::string hisEnd = wang->send("until 再见");
    const auto hungUp = std::chrono::steady_clock::now();
    ASSERT_FALSE(fails(lina->run("tap vchatHangUp"))) << lina->output();
    EXPECT_FALSE(fails(lina->run("until 再见", 10))) << lina->output();
    const std::string hisGoodbye = wang->await(hisEnd, "until 再见", 10);
    EXPECT_FALSE(fails(hisGoodbye) && wang->output().find("text=\"再见\"") == std::string::npos) << wang->output();
    EXPECT_LE(std::chrono::steady_clock::now() - hungUp, std::chrono::duration<double>(testsupport::scaled(10)));
    // Both call screens close (he is back in their chat, she where she was).
    for (auto* a : { wang.get(), lina.get() }) {
        bool closed = false;
        for (int i = 0; i < 40 && !closed; ++i) {
            const std::string answer = a->run("wait 0.5");
            closed = !answer.empty() && answer.find("id=vchatHangUp") == std::string::npos;
        }
        EXPECT_TRUE(closed) << a->output();
    }

    for (auto* a : { wang.get(), lina.get() }) {
        a->send("quit");
        EXPECT_TRUE(a->ends(60)) << a->output();
    }
}

// The demo user calls three of his group: 张伟 answers (a colleague of the
// demo who picks up after 3 s), 李娜 never does (no app of hers runs). Her
// tile rings beside the two others until the ring time of 30 s is over; then
// she is dropped and the call of two goes on.
TEST_F(DemoCallsTest, AGroupCallDropsTheMemberWhoNeverAnswers)
{
    auto wang = app("wang", demotest::kDemoLogin, demotest::kDemoPassword);
    ASSERT_GT(wang->pid, 0);
    ASSERT_TRUE(openChats(*wang)) << wang->output();
    ASSERT_FALSE(fails(wang->run("tap 产品研发群"))) << wang->output();
    ASSERT_FALSE(fails(wang->run("until chatPlus"))) << wang->output();
    ASSERT_FALSE(fails(wang->run("tap chatPlus"))) << wang->output();
    ASSERT_FALSE(fails(wang->run("tap chatVchat"))) << wang->output();
    ASSERT_FALSE(fails(wang->run("until 选择群成员"))) << wang->output();
    ASSERT_FALSE(fails(wang->run("tap 李娜"))) << wang->output();
    // The directory takes a second tap on its rows only after its interval
    // against double taps (half a second): a user's second pick comes later.
    ASSERT_FALSE(fails(wang->run("wait 0.6"))) << wang->output();
    ASSERT_FALSE(fails(wang->run("tap 张伟"))) << wang->output();
    const auto called = std::chrono::steady_clock::now();
    ASSERT_FALSE(fails(wang->run("tap 确定(2)"))) << wang->output();

    // 张伟 picks up; 李娜's tile rings beside the two.
    const std::string ringing = shows(*wang, "在和1个人通话");
    ASSERT_FALSE(ringing.empty()) << wang->output();
    EXPECT_EQ(tilesIn(ringing), 3u) << ringing;

    // Her ring time runs out: her tile goes, the call of two stays.
    std::string after;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::scaled(60));
    while (std::chrono::steady_clock::now() < deadline) {
        after = wang->run("wait 0.5");
        if (after.empty() || tilesIn(after) != 3)
            break;
    }
    EXPECT_GE(std::chrono::steady_clock::now() - called, std::chrono::seconds(25)) << "dropped before her ring time was over";
    EXPECT_EQ(tilesIn(after), 2u) << after;
    EXPECT_NE(after.find("在和1个人通话"), std::string::npos) << after;

    ASSERT_FALSE(fails(wang->run("tap vchatHangUp"))) << wang->output();
    wang->send("quit");
    EXPECT_TRUE(wang->ends(60)) << wang->output();
}

} // namespace
