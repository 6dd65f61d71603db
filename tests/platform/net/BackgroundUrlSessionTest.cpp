/*
 * Follows a queued upload through its life: it is written to a queue folder and sent, and the
 * reply decides whether it is removed, kept for another try or set aside. A task is a .http file
 * with a .state file beside it, so the tests read the folder to see what a later process would
 * find. A new session with the same identifier plays that process, once the one before has been
 * released. The usual order is to set the reply, create a session, wait until it is idle, and then
 * compare the folder with the requests the service counted.
 */
#include "platform/net/BackgroundUrlSession.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/BackgroundTaskFile.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using platform::BackgroundSessionConfiguration;
using platform::BackgroundUrlSession;
using testsupport::FakeRestReply;

class BackgroundUrlSessionTest : public testsupport::QuorbelTest {
protected:
    BackgroundUrlSessionTest()
    {
        // The handler reads the member when a request arrives, so a test can change the answer
        // between two sends without registering the route again.
        service.on("POST", "/posts", [this](const testsupport::FakeRestRequest&) { return reply; });
    }

    // The identifier selects the queue, so tests that need separate queues pass different ones.
    // Calls with the same identifier refer to the same folder.
    static BackgroundSessionConfiguration configuration(const std::string& identifier = "Test.Background")
    {
        auto c = BackgroundSessionConfiguration::backgroundSessionConfigurationWithIdentifier(identifier);
        c.sharedContainerIdentifier = "group.test.share";
        return c;
    }

    platform::HttpRequest request() const
    {
        platform::HttpRequest r;
        r.method = platform::HttpMethod::post;
        r.url = service.url("/posts?lang=utf8");
        r.headers = { { "Content-Type", "application/json" } };
        r.body = "{\"content\":\"hi\"}";
        r.timeoutSeconds = 20;
        return r;
    }

    // Queues one task and waits until this process is done with it.
    void send(const std::shared_ptr<BackgroundUrlSession>& session)
    {
        // The condition decides when the post counts as taken: the JSON reply must have status 0,
        // and a successful HTTP status alone does not do.
        session->uploadTaskWithStreamedRequest(request(), platform::ReplyCondition { "status", "0" })->resume();
        waitIdle(session);
    }

    static void waitIdle(const std::shared_ptr<BackgroundUrlSession>& session)
    {
        bool idle = false;
        session->whenIdle([&] { idle = true; });
        // The callback writes to a local variable, so the wait has to outlast it. A failed
        // assertion here leaves only this helper, not the test that called it.
        ASSERT_TRUE(testsupport::runUntil([&] { return idle; }));
    }

    static std::vector<std::string> queued(const BackgroundSessionConfiguration& c = configuration())
    {
        std::vector<std::string> ids;
        std::error_code ec;
        // A folder that does not exist sets the error code and gives an empty list. Only .http
        // files count, so a task that was set aside is no longer listed.
        for (fs::directory_iterator it(BackgroundUrlSession::queueFolder(c), ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".http")
                ids.push_back(it->path().stem().string());
        return ids;
    }

    // Empty both when the state file is missing and when it cannot be decoded.
    static std::optional<platform::BackgroundTaskState> stateOf(const std::string& id,
        const BackgroundSessionConfiguration& c = configuration())
    {
        const auto file = platform::AtomicFile::read(BackgroundUrlSession::queueFolder(c) + "/" + id + ".state");
        return file ? platform::decodeBackgroundTaskState(*file) : std::nullopt;
    }

    // Gives -1 for a missing or unreadable state, to keep that apart from a task with no tries
    // counted.
    static int triesOf(const std::string& id, const BackgroundSessionConfiguration& c = configuration())
    {
        const auto state = stateOf(id, c);
        return state ? state->tries : -1;
    }

    testsupport::FakeRestService service;
    FakeRestReply reply = FakeRestReply::json({ { "status", "0" } });
};

// The replies fall into groups by what they say about the post. A clear refusal counts a try and
// leaves no doubt. A 500, a 502 or a dropped connection counts a try too, but the service may have
// kept the post, so mayBeTaken is set. A 503 or 429 means it was not worked on and costs no try.
TEST_F(BackgroundUrlSessionTest, KeepsATaskUntilTheServiceHasTakenIt)
{
    struct Case {
        const char* name;
        FakeRestReply reply;
        bool kept;
        int tries;         // sends the service may have seen
        bool mayBeTaken;
    };
    const Case cases[] = {
        { "taken", FakeRestReply::json({ { "status", "0" } }), false, 0, false },
        { "taken, as a number", FakeRestReply::json({ { "status", 0 } }), false, 0, false },
        { "refused by the envelope", FakeRestReply::json({ { "status", "40001" } }), true, 1, false },
        { "not found", FakeRestReply::json({ { "status", "0" } }, 404), true, 1, false },
        { "not JSON", FakeRestReply::text("ok"), true, 1, false },
        { "server error", FakeRestReply::json({ { "status", "0" } }, 500), true, 1, true },
        { "bad gateway", FakeRestReply::text("", 502), true, 1, true },
        { "unavailable", FakeRestReply::text("", 503), true, 0, false },
        { "too many requests", FakeRestReply::text("", 429), true, 0, false },
        { "connection dropped", FakeRestReply::drop(), true, 1, true },
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own queue, or a task kept by one case would be sent again by the
        // next.
        const auto config = configuration("Case." + std::to_string(n++));
        reply = c.reply;
        auto session = BackgroundUrlSession::create(config);
        ASSERT_TRUE(session);
        send(session);
        const auto left = queued(config);
        // Has to stop the test on a mismatch, since front() below needs an entry.
        ASSERT_EQ(left.size(), c.kept ? 1u : 0u) << c.name;
        if (c.kept) {
            const auto state = stateOf(left.front(), config);
            ASSERT_TRUE(state) << c.name;
            EXPECT_EQ(state->tries, c.tries) << c.name;
            EXPECT_EQ(state->mayBeTaken, c.mayBeTaken) << c.name;
        }
    }
}

TEST_F(BackgroundUrlSessionTest, AfterThreeTriesTheTaskIsSetAsideNotLost)
{
    reply = FakeRestReply::text("", 500);
    // The temporary session lives until send returns. It is gone before the next create, which
    // then builds a new one and reads the folder afresh.
    send(BackgroundUrlSession::create(configuration()));
    ASSERT_EQ(queued().size(), 1u);
    // Each new session of the identifier stands for the next process.
    auto session = BackgroundUrlSession::create(configuration());
    // Creating the session is enough to pick up the waiting task; nothing here calls resume.
    EXPECT_EQ(session->tasksInFlight(), 1);
    waitIdle(session);
    // Released so that the next create does not hand back this same session.
    session.reset();
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(triesOf(queued().front()), 2);
    // Noted before the third send, after which the queue no longer lists the task and its id could
    // not be found this way.
    const auto id = queued().front();
    waitIdle(BackgroundUrlSession::create(configuration()));
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(service.requestCount(), 3u);
    // A fourth process must not touch the task that was set aside, so the count stays at 3.
    waitIdle(BackgroundUrlSession::create(configuration()));
    EXPECT_EQ(service.requestCount(), 3u);
    // Kept beside the queue with what it would have sent.
    const auto aside = platform::AtomicFile::read(BackgroundUrlSession::queueFolder(configuration()) + "/" + id
        + BackgroundUrlSession::kSetAsideExtension);
    ASSERT_TRUE(aside);
    EXPECT_EQ(platform::decodeBackgroundTask(*aside)->body, "{\"content\":\"hi\"}");
}

TEST_F(BackgroundUrlSessionTest, APostThatNeverReachedTheServiceWaitsForItAsLongAsItTakes)
{
    int closedPort = 0;
    {
        // Destroyed at the end of the block, which leaves a port number that nobody listens on any
        // more.
        testsupport::FakeRestService gone;
        closedPort = gone.port();
    }
    auto unreachable = request();
    unreachable.url = "http://127.0.0.1:" + std::to_string(closedPort) + "/posts?lang=utf8";
    auto session = BackgroundUrlSession::create(configuration());
    session->uploadTaskWithStreamedRequest(unreachable, platform::ReplyCondition { "status", "0" })->resume();
    waitIdle(session);
    session.reset();
    // More rounds than the limit allows: if a failed connection counted as a try, the task would
    // be set aside before the loop ends. The tries still read 0 afterwards.
    for (int process = 0; process < BackgroundUrlSession::kMaxTries + 2; ++process)
        waitIdle(BackgroundUrlSession::create(configuration()));
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(triesOf(queued().front()), 0);
}

// A service that keeps the posts it takes, with the newest first, and tells
// the signed-in user who he is: what the check before a second send reads.
class BackgroundTakenCheckTest : public BackgroundUrlSessionTest {
protected:
    static constexpr const char* kMe = "7";
    static constexpr const char* kLogin = "Bearer 7-token";

    platform::HttpRequest signedRequest() const
    {
        auto r = request();
        r.headers.emplace_back("Authorization", kLogin);
        // Kept short because one case gets no answer at all and has to sit out this time-out.
        r.timeoutSeconds = 1;
        return r;
    }

    // The base constructor has already registered POST /posts. The one here has to take its place,
    // or the feed would stay empty.
    BackgroundTakenCheckTest()
    {
        service.on("POST", "/posts", [this](const testsupport::FakeRestRequest& r) {
            // The post is stored before the reply goes out, so a 500 or a cut connection can
            // follow a post that was in fact kept.
            if (takes)
                feed.insert(feed.begin(), Json { { "content", r.json().value_or(Json::object()).value("content", "") },
                                              { "createdByIdInfo", { { "id", kMe } } } });
            return reply;
        });
        service.on("GET", "/profile", [this](const testsupport::FakeRestRequest& r) {
            // Without the login the user's id is not given out, so the check has to send the
            // queued request's own Authorization header.
            return r.header("Authorization") == kLogin ? profileReply : FakeRestReply::json({ { "status", "401" } }, 401);
        });
        service.on("GET", "/posts", [this](const testsupport::FakeRestRequest&) {
            return FakeRestReply::json({ { "status", "0" }, { "data", { { "items", feed } } } });
        });
    }

    // The paths step through the replies by slashes. In the profile data/id gives "7"; in the list
    // each entry under data/items is the user's own post if createdByIdInfo/id is "7" too and its
    // content is "hi".
    platform::TakenCheck takenCheck() const
    {
        return { service.url("/profile"), "data/id", service.url("/posts?offset=0&limit=20"), "data/items",
            "createdByIdInfo/id", { { "content", "hi" } } };
    }

    // Counts only the POSTs, because the check's GET requests reach the same service and are
    // recorded with them.
    std::size_t postsSent() const
    {
        std::size_t n = 0;
        for (const auto& r : service.requests())
            n += r.method == "POST";
        return n;
    }

    // Whether a POST is stored, set apart from what the service replies to it.
    bool takes = true;
    Json feed = Json::array();
    FakeRestReply profileReply = FakeRestReply::json({ { "status", "0" }, { "data", { { "id", kMe } } } });
};

TEST_F(BackgroundTakenCheckTest, APostThatMayHaveBeenTakenIsSentAgainOnlyWhenTheServiceDoesNotHoldIt)
{
    struct Case {
        const char* name;
        FakeRestReply reply;     // to the first send
        bool takes;              // whether the service kept that send
        Json colleagues;         // others' posts in the feed
        std::size_t posts;       // posts the service holds in the end
        std::size_t sends;
    };
    const Json sameTextByAColleague = Json::array({ { { "content", "hi" }, { "createdByIdInfo", { { "id", "8" } } } } });
    // In the fourth case nothing was stored, so the check finds no post and a second send brings
    // the feed from 0 to 1. In the fifth the feed already has the same text, but by user "8", so
    // it does not count as the sender's. The feed goes from 1 to 2, which is one post more, after
    // two sends.
    const Case cases[] = {
        { "taken, answered after the time-out", FakeRestReply::never(), true, Json::array(), 1, 1 },
        { "taken, the reply cut", FakeRestReply::drop(), true, Json::array(), 1, 1 },
        { "taken, then a 500", FakeRestReply::text("", 500), true, Json::array(), 1, 1 },
        { "not taken, the reply cut", FakeRestReply::drop(), false, Json::array(), 1, 2 },
        { "not taken; a colleague posted the same", FakeRestReply::drop(), false, sameTextByAColleague, 1, 2 },
    };
    int n = 0;
    for (const auto& c : cases) {
        const auto config = configuration("Check." + std::to_string(n++));
        feed = c.colleagues;
        // Others' posts are taken off at the end, and so are the sends of earlier cases, since the
        // service goes on counting through the loop.
        const auto colleagues = feed.size();
        takes = c.takes;
        reply = c.reply;
        const auto before = postsSent();
        auto session = BackgroundUrlSession::create(config);
        session->uploadTaskWithStreamedRequest(signedRequest(), platform::ReplyCondition { "status", "0" }, takenCheck())
            ->resume();
        waitIdle(session);
        ASSERT_EQ(queued(config).size(), 1u) << c.name;
        session.reset();

        // From here on the service stores and accepts what it gets, so a needless second send
        // would show up as a second post in the feed.
        takes = true;
        reply = FakeRestReply::json({ { "status", "0" } });
        waitIdle(BackgroundUrlSession::create(config));
        EXPECT_TRUE(queued(config).empty()) << c.name;
        EXPECT_EQ(feed.size() - colleagues, c.posts) << c.name;
        EXPECT_EQ(postsSent() - before, c.sends) << c.name;
    }
}

TEST_F(BackgroundTakenCheckTest, WhenTheCheckCannotBeReadThePostWaits)
{
    reply = FakeRestReply::drop();
    auto session = BackgroundUrlSession::create(configuration());
    session->uploadTaskWithStreamedRequest(signedRequest(), platform::ReplyCondition { "status", "0" }, takenCheck())
        ->resume();
    waitIdle(session);
    session.reset();
    // The user's id is withheld in four ways: a server error, a refusing envelope, data without an
    // id, and a cut connection. One send and four failed checks are more than the three tries
    // after which a task is set aside, yet it stays queued, so a failed check does not count as a
    // try.
    for (const auto& unreadable : { FakeRestReply::text("", 500), FakeRestReply::json({ { "status", "401" } }),
             FakeRestReply::json({ { "status", "0" }, { "data", Json::object() } }), FakeRestReply::drop() }) {
        profileReply = unreadable;
        waitIdle(BackgroundUrlSession::create(configuration()));
        ASSERT_EQ(queued().size(), 1u);
        EXPECT_EQ(postsSent(), 1u);
    }
    // Once the profile can be read, the check finds the post the service kept despite the cut
    // reply. The task leaves the queue and the feed still holds one entry.
    profileReply = FakeRestReply::json({ { "status", "0" }, { "data", { { "id", kMe } } } });
    waitIdle(BackgroundUrlSession::create(configuration()));
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(feed.size(), 1u);
}

TEST_F(BackgroundTakenCheckTest, ACheckThatWouldCarryTheLoginElsewhereIsNotRun)
{
    testsupport::FakeRestService elsewhere;
    // Would answer the check correctly on any path, so a count of 0 below means that it was never
    // asked, not that asking failed.
    elsewhere.on("GET", "*", FakeRestReply::json({ { "status", "0" }, { "data", { { "id", kMe } } } }));
    reply = FakeRestReply::drop();
    auto check = takenCheck();
    check.senderUrl = elsewhere.url("/profile");
    auto session = BackgroundUrlSession::create(configuration());
    session->uploadTaskWithStreamedRequest(signedRequest(), platform::ReplyCondition { "status", "0" }, check)->resume();
    waitIdle(session);
    session.reset();
    waitIdle(BackgroundUrlSession::create(configuration()));
    EXPECT_EQ(elsewhere.requestCount(), 0u);
    // With the check ruled out the doubt cannot be settled, so the post is not sent a second time,
    // and the task does not stay in the queue either.
    EXPECT_EQ(postsSent(), 1u);
    EXPECT_TRUE(queued().empty());
}

TEST_F(BackgroundUrlSessionTest, ATaskLeftIsSentOnceByTheNextProcess)
{
    reply = FakeRestReply::drop();
    send(BackgroundUrlSession::create(configuration()));
    ASSERT_EQ(queued().size(), 1u);
    // Noted after the first send, so that the next process can be held to exactly one more
    // request.
    const auto sent = service.requestCount();
    reply = FakeRestReply::json({ { "status", "0" } });
    waitIdle(BackgroundUrlSession::create(configuration()));
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(service.requestCount(), sent + 1);
    const auto request = *service.lastRequest();
    EXPECT_EQ(request.body, "{\"content\":\"hi\"}");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // A third process finds the queue empty and sends nothing.
    waitIdle(BackgroundUrlSession::create(configuration()));
    EXPECT_EQ(service.requestCount(), sent + 1);
}

TEST_F(BackgroundUrlSessionTest, ATaskAnotherProcessSendsIsLeftToIt)
{
    reply = FakeRestReply::text("", 500);
    send(BackgroundUrlSession::create(configuration()));
    ASSERT_EQ(queued().size(), 1u);
    const auto path = BackgroundUrlSession::queueFolder(configuration()) + "/" + queued().front() + ".http";
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // This lock stands for the other process. An flock lock belongs to the open file description,
    // so it also conflicts with a separate open of the file in the same process.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    auto session = BackgroundUrlSession::create(configuration());
    EXPECT_EQ(session->tasksInFlight(), 0);
    ::close(fd);
    // Closing the descriptor gave up the lock, so the session that passed the task over can now
    // claim it. The return value is the number of tasks started.
    EXPECT_EQ(session->resumeWaitingTasks(), 1u);
    waitIdle(session);
}

TEST_F(BackgroundUrlSessionTest, ATaskThatCannotBeReadIsDroppedUnsent)
{
    const auto folder = BackgroundUrlSession::queueFolder(configuration());
    // Written straight into the folder, past the encoder, to place files there that an upload
    // would not produce. The first has the right shape but a file URL.
    ASSERT_TRUE(platform::AtomicFile::write(folder + "/0badc0de.http", "GET file:///etc/passwd HTTP/1.1\r\n\r\n"));
    // The length is given because a string built from the bare literal would end at its first NUL
    // and be empty.
    ASSERT_TRUE(platform::AtomicFile::write(folder + "/1badc0de.http", std::string("\0\0\0", 3)));
    auto session = BackgroundUrlSession::create(configuration());
    waitIdle(session);
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(BackgroundUrlSessionTest, TheDelegateHearsOnTheSessionsQueue)
{
    struct Delegate : platform::BackgroundUrlSessionDelegate {
        void didReceiveData(BackgroundUrlSession& session, platform::BackgroundSessionTask&, const std::string& data) override
        {
            // Joined with the earlier value, so a single call off the queue leaves the flag false
            // for good.
            onQueue = onQueue && session.delegateQueue()->isCurrent();
            received += data;
        }
        void didCompleteWithError(BackgroundUrlSession& session, platform::BackgroundSessionTask&,
            const platform::HttpResponse& response) override
        {
            onQueue = onQueue && session.delegateQueue()->isCurrent();
            status = response.statusCode;
            ++completions;
        }
        std::atomic<bool> onQueue { true };
        // A plain string, touched only on the delegate queue; the members around it are atomic
        // because the test thread reads them directly.
        std::string received;
        std::atomic<int> status { 0 };
        std::atomic<int> completions { 0 };
    };
    auto delegate = std::make_shared<Delegate>();
    auto session = BackgroundUrlSession::create(configuration(), delegate);
    send(session);
    // Read straight after the wait, so the session may not report itself idle before the delegate
    // has heard of the completion.
    EXPECT_EQ(delegate->completions.load(), 1);
    EXPECT_TRUE(delegate->onQueue);
    EXPECT_EQ(delegate->status.load(), 200);
    // Runs on the delegate queue, after the callbacks that filled the string, so reading it needs
    // no lock.
    session->delegateQueue()->sync([&] { EXPECT_NE(delegate->received.find("status"), std::string::npos); });
    // One session per identifier in a process.
    EXPECT_EQ(BackgroundUrlSession::create(configuration()), session);
}

TEST_F(BackgroundUrlSessionTest, ASessionKeptOverAnotherSandboxIsNotReused)
{
    // Held to the end of the test, so the session for the first sandbox is still alive while the
    // same identifier is used in another.
    auto first = BackgroundUrlSession::create(configuration());
    reply = FakeRestReply::text("", 500);
    {
        testsupport::TempHome other;
        // Has to be a new session: handing back the first would tie this task to the folder of the
        // first sandbox, and the count below would be 0.
        send(BackgroundUrlSession::create(configuration()));
        EXPECT_EQ(queued().size(), 1u);
    }
    // Back on the first sandbox: nothing of the other one is there.
    platform::Sandbox::setHome(home.path());
    EXPECT_TRUE(queued().empty());
    // The first session is found again, although another one used its identifier in between.
    EXPECT_EQ(BackgroundUrlSession::create(configuration()), first);
}

TEST_F(BackgroundUrlSessionTest, RefusesNamesThatAreNoFolderNames)
{
    // An empty name, the parent folder, a path of two parts and a name with a space. Each is tried
    // as the identifier and then as the container.
    for (const char* name : { "", "..", "a/b", "x y" }) {
        auto c = configuration(name);
        EXPECT_EQ(BackgroundUrlSession::create(c), nullptr) << name;
        // Starts again from a valid configuration, so that only the container's name can be the
        // reason for the second refusal.
        c = configuration();
        c.sharedContainerIdentifier = name;
        EXPECT_EQ(BackgroundUrlSession::create(c), nullptr) << name;
    }
}

} // namespace
