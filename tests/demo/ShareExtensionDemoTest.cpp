// QuorbelApp and QuorbelShare as programs on one sandbox, against the demo
// service: the app signs in and stores what the extension needs, the
// extension posts a link to a chosen scope, and after the logout it asks to
// sign in.
#include "DemoTestAccount.h"
#include "DemoWorldState.h"
#include "OAAppDelegate.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/JsonParse.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "support/FaultProxy.h"
#include "support/Polling.h"
#include "support/TestHome.h"

#include <chrono>
#include <filesystem>
#include <csignal>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves the declaration of environ to the program; handing it to posix_spawn gives each
// child the test's own environment.
extern char** environ;

namespace {

// A program on the test's sandbox, its console fed through a pipe and its
// output kept in a file.
struct Program {
    // Takes args by value because argv needs writable char pointers into strings that live until
    // the spawn returns. When the pipe or the spawn fails, pid stays or becomes -1, which callers
    // test before they go on.
    Program(std::vector<std::string> args, std::string log)
        : log(std::move(log))
    {
        int in[2];
        // Close-on-exec keeps the child from inheriting the pipe's write end, with which it would
        // never see its own input end. The copy made on descriptor 0 below loses the flag and
        // survives the exec.
        if (::pipe2(in, O_CLOEXEC) != 0)
            return;
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        // Has to be this->log: the parameter of the same name was moved from in the initializer
        // list.
        posix_spawn_file_actions_addopen(&actions, 1, this->log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (this->log + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // argv[0] is used as a path, with no search through PATH. A failed spawn leaves pid
        // unspecified, so it is put back to -1.
        if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        // The write end stays open until the destructor, so the child's console does not reach its
        // end between two commands.
        input = in[1];
    }
    // Kills and reaps a program that ends() has not reaped, so an early return from a failed
    // assertion leaves no process behind. Leaving the scope is also how a test cuts a program off
    // midway.
    ~Program()
    {
        if (input >= 0)
            ::close(input);
        // The check matters beyond tidiness: kill with pid -1 would signal every process the user
        // may signal.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // A fatal assertion returns from this function and not from the test, so after a failed write
    // the caller carries on with its next line.
    void send(const std::string& text) { ASSERT_EQ(::write(input, text.data(), text.size()), ssize_t(text.size())); }
    // Whether it ended by itself (status 0) in time.
    bool ends(double seconds)
    {
        int status = -1;
        // With WNOHANG waitpid gives 0 while the child still runs and its pid once it has been
        // reaped, which fills in status.
        if (!testsupport::pollUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, seconds))
            return false;
        // Once reaped, the number may go to another process, so the destructor must no longer
        // signal it.
        pid = -1;
        // An end by a signal counts as a failure too, not just a status other than 0.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // Standard output alone, read afresh from the file, so it works while the program still runs;
    // the error output lies beside it in log + ".err".
    std::string output() const { return testsupport::readFileBytes(log); }

    std::string log;
    pid_t pid = -1;
    int input = -1;
};

class ShareExtensionDemoTest : public testsupport::QuorbelTest {
protected:
    // The wrapper is needed because a fatal failure inside the helper would end just the helper;
    // this way SetUp fails and the test body is skipped.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(demotest::startRepositoryWorld(world, service, console)); }

    // Read from the file at each call, since other processes write it. A missing file, or content
    // that is not an object, gives an empty object, so callers can use contains() and value()
    // without an exception while they poll.
    Json suite() const
    {
        const auto text = platform::AtomicFile::read(
            home.path() + "/AppGroups/group.Tavrin.ShareURL/Library/Preferences/group.Tavrin.ShareURL.json");
        Json parsed = text ? platform::parseJson(*text) : Json();
        return parsed.is_object() ? parsed : Json::object();
    }

    // Counts exact matches, so a post delivered twice shows as 2 instead of passing for one that
    // arrived.
    int postsWithContent(const std::string& content)
    {
        int found = 0;
        world->withFeedState([&](DemoWorld::State& state) {
            for (const auto& post : state.posts)
                found += post.content == content;
        });
        return found;
    }

    // A queued post is recognised by a ".http" file in the transfer folder. The error_code
    // overloads matter: the folder may not exist yet, and other programs may change it during the
    // walk. Either error ends the loop and reads as "nothing queued" for that poll.
    bool hasQueuedPost() const
    {
        std::error_code ec;
        const auto folder = home.path() + "/AppGroups/group.Tavrin.ShareURL/BackgroundTransfers/QuorbelApp.BackgroundConfig";
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".http")
                return true;
        return false;
    }

    // Members go in reverse order, so the service is destroyed first, while the world and the
    // console stream still exist.
    std::unique_ptr<DemoWorld> world;
    std::ostringstream console;
    std::unique_ptr<DemoService> service;
};

TEST_F(ShareExtensionDemoTest, TheAppsLoginPostsALinkToTheChosenScope)
{
    {
        Program app({ QUORBEL_BUILD_DIR "/app/QuorbelApp", "--home", home.path(), "--server", service->baseUrl(),
                        "--sign-in", demotest::kDemoLogin, demotest::kDemoPassword, "--console" },
            home.path() + "/app.log");
        ASSERT_GT(app.pid, 0);
        // Without a window the app turns while its console has a command.
        app.send("wait 20\n");
        // All three keys are awaited because the extension runs next on this file alone. More than
        // one contact is required since the entry at index 1 is picked below.
        ASSERT_TRUE(testsupport::pollUntil([&] {
            const Json s = suite();
            return s.contains("Authorization") && s.contains("API_URL") && s.value("ContactArray", Json::array()).size() > 1;
        }, 120)) << suite().dump() << app.output();
        app.send("quit\n");
        ASSERT_TRUE(app.ends(60)) << app.output();
    }
    // The second entry, so that the scope has to be chosen by a tap.
    const Json scope = suite()["ContactArray"][1];
    const std::string title = scope["title"];
    const std::string id = scope["targetId"];

    const std::string link = "https://www.qinghe-tech.example.com/news/e2e";
    {
        Program share({ QUORBEL_BUILD_DIR "/share-extension/QuorbelShare", "--home", home.path(), "--url", link,
                          "--text", "新闻", "--console" },
            home.path() + "/share.log");
        ASSERT_GT(share.pid, 0);
        // All the commands are written at once and wait in the pipe. There is no "quit": the
        // program has to end by itself after sending.
        share.send("tap 可见范围\ntap " + title + "\ntap 发送\n");
        ASSERT_TRUE(share.ends(60)) << share.output();
        EXPECT_NE(share.output().find("posted"), std::string::npos);
    }
    // Counted here and not with postsWithContent because the scope of the matching post is checked
    // as well: exactly the one chosen id.
    int found = 0;
    world->withFeedState([&](DemoWorld::State& state) {
        for (const auto& post : state.posts)
            if (post.content == "新闻\n" + link) {
                ++found;
                EXPECT_EQ(post.groupScope, std::vector<std::string> { id });
            }
    });
    EXPECT_EQ(found, 1);

    // The app's logout takes the login out of the shared suite.
    OAAppDelegate::removeShareExtensionAuthorization();
    // Reads the file again, so the removal is known to have reached the disk before the next
    // program starts.
    ASSERT_FALSE(suite().contains("Authorization"));
    {
        Program share({ QUORBEL_BUILD_DIR "/share-extension/QuorbelShare", "--home", home.path(), "--url", link,
                          "--console" },
            home.path() + "/share-signed-out.log");
        // Nothing gets posted in this run, so it is ended with "quit".
        share.send("tap (请登录Quorbel)\nquit\n");
        ASSERT_TRUE(share.ends(60)) << share.output();
        const auto output = share.output();
        EXPECT_NE(output.find("title=\"发送\" disabled"), std::string::npos) << output;
        EXPECT_NE(output.find("open shareURL-appstore.oa://"), std::string::npos) << output;
    }
}

// The sheet is killed while its post is still queued on disk; a later launch of the app has to
// deliver that post once, and the launch after it must not repeat it.
TEST_F(ShareExtensionDemoTest, APostTheExtensionCouldNotSendGoesOutWithTheAppsNextLaunch)
{
    // No sign-in here: the later launches depend on the login that the first run left in the
    // sandbox home.
    const std::vector<std::string> app { QUORBEL_BUILD_DIR "/app/QuorbelApp", "--home", home.path(), "--server",
        service->baseUrl(), "--console" };
    {
        auto args = app;
        args.insert(args.end(), { "--sign-in", demotest::kDemoLogin, demotest::kDemoPassword });
        Program signIn(args, home.path() + "/app.log");
        // Without a window the app turns while its console has a command.
        signIn.send("wait 20\n");
        ASSERT_TRUE(testsupport::pollUntil([&] { return suite().value("ContactArray", Json::array()).size() > 1; }, 120))
            << suite().dump() << signIn.output();
        signIn.send("quit\n");
        ASSERT_TRUE(signIn.ends(60)) << signIn.output();
    }
    // The service is reached through a proxy that can turn it away.
    const std::string base = service->baseUrl();
    // The port follows the last colon, and stoi stops at the slash: a base ending in ":8080/"
    // gives 8080.
    const auto portStart = base.rfind(':') + 1;
    testsupport::FaultProxy proxy(std::stoi(base.substr(portStart)));
    ASSERT_TRUE(proxy.isRunning()) << proxy.error();
    // Replaces the address the app stored, so it has to come after the app has ended. The
    // extension is another process and reads the suite for itself, hence the synchronize before it
    // starts.
    auto& shared = platform::UserDefaults::suite("group.Tavrin.ShareURL");
    shared.setString("http://127.0.0.1:" + std::to_string(proxy.port()) + "/", "API_URL");
    shared.synchronize();

    // Set before the extension starts, so that its first attempt already fails.
    proxy.refuse(true);
    const std::string link = "https://www.qinghe-tech.example.com/news/offline";
    {
        Program share({ QUORBEL_BUILD_DIR "/share-extension/QuorbelShare", "--home", home.path(), "--url", link,
                          "--text", "离线", "--console" },
            home.path() + "/share.log");
        share.send("tap 发送\n");
        // The file must exist before the block ends, because the destructor then kills the
        // program.
        ASSERT_TRUE(testsupport::pollUntil([&] { return hasQueuedPost(); }, 60)) << share.output();
    }  // killed
    ASSERT_TRUE(hasQueuedPost());
    // Shows that the proxy held the post back, so a later count of 1 has to come from the app.
    EXPECT_EQ(postsWithContent("离线\n" + link), 0);

    proxy.refuse(false);
    // The first launch delivers the post. In the second the condition can hold at once, and the
    // count after the loop shows whether that launch sent it again.
    for (int launch = 0; launch < 2; ++launch) {
        Program again(app, home.path() + "/app-again.log");
        again.send("wait 10\n");
        ASSERT_TRUE(testsupport::pollUntil([&] { return postsWithContent("离线\n" + link) == 1 && !hasQueuedPost(); }, 120))
            << again.output();
        again.send("quit\n");
        ASSERT_TRUE(again.ends(60)) << again.output();
    }
    EXPECT_EQ(postsWithContent("离线\n" + link), 1);
}

// Here the service does store the post and just its answer is missing, so a plain retry by the app
// would create a duplicate.
TEST_F(ShareExtensionDemoTest, APostWhoseAnswerWasLostIsNotSentAgainByTheApp)
{
    const std::vector<std::string> app { QUORBEL_BUILD_DIR "/app/QuorbelApp", "--home", home.path(), "--server",
        service->baseUrl(), "--console" };
    {
        auto args = app;
        args.insert(args.end(), { "--sign-in", demotest::kDemoLogin, demotest::kDemoPassword });
        Program signIn(args, home.path() + "/app.log");
        signIn.send("wait 20\n");
        ASSERT_TRUE(testsupport::pollUntil([&] { return suite().value("ContactArray", Json::array()).size() > 1; }, 120))
            << suite().dump() << signIn.output();
        signIn.send("quit\n");
        ASSERT_TRUE(signIn.ends(60)) << signIn.output();
    }
    // The service takes the post and answers after the sheet's 20 s, or
    // cuts the connection before answering.
    for (const char* reply : { "late", "cut" }) {
        // The callback writes to these two by reference; runUntil keeps the loop turning until it
        // has run, before they leave scope.
        platform::HttpResponse told;
        bool answered = false;
        auto request = platform::HttpRequest::json(platform::HttpMethod::post, service->baseUrl() + "demo/posts",
            Json { { "reply", reply } });
        request.setHeader("Authorization", suite().value("Authorization", ""));
        platform::HttpClient::shared().send(std::move(request), [&](const platform::HttpResponse& r) {
            told = r;
            answered = true;
        });
        ASSERT_TRUE(testsupport::runUntil([&] { return answered; }));
        // A body that does not parse falls back to a null Json, whose "status" is not "0", so the
        // assertion fails and prints the body.
        ASSERT_EQ(told.json().value_or(Json())["status"], "0") << told.body;

        // The reply's name is part of both link and text, so the "late" and "cut" rounds count
        // separate posts.
        const std::string link = std::string("https://www.qinghe-tech.example.com/news/") + reply;
        {
            Program share({ QUORBEL_BUILD_DIR "/share-extension/QuorbelShare", "--home", home.path(), "--url", link,
                              "--text", reply, "--console" },
                home.path() + "/share-" + reply + ".log");
            share.send("tap 发送\n");
            // 90 s leaves room for the sheet's 20 s to run out; it must still end with status 0.
            ASSERT_TRUE(share.ends(90)) << reply << share.output();
        }
        // Already 1 before the app runs. The inner parentheses make a std::string first, as reply
        // and "\n" alone are two char pointers that cannot be added.
        EXPECT_EQ(postsWithContent(reply + ("\n" + link)), 1) << reply;
        // No answer came: the post waits for the app, which looks before it sends.
        ASSERT_TRUE(hasQueuedPost()) << reply;
        {
            Program again(app, home.path() + "/app-" + reply + ".log");
            again.send("wait 10\n");
            ASSERT_TRUE(testsupport::pollUntil([&] { return !hasQueuedPost(); }, 120)) << reply << again.output();
            again.send("quit\n");
            ASSERT_TRUE(again.ends(60)) << again.output();
        }
        // Still 1 with the queue now empty: the app dropped its copy without posting it again.
        EXPECT_EQ(postsWithContent(reply + ("\n" + link)), 1) << reply;
    }
}

} // namespace
