/*
 * Runs the free functions for requests, uploads, feedback and network state against a fake service
 * on the local machine. The fixture points the saved server settings at that service, and a test
 * registers a reply, makes a call and turns the main loop until its Outcome has counted a
 * callback. Answers arrive through that loop, so a test that checks right after the call sees none
 * yet. Reachability is overridden for the whole process, which lets a test go offline while the
 * service still runs.
 */
#include "ApiOutcome.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUploadManager.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Image.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using platform::NetworkStatus;
using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace {

using Outcome = ApiOutcome;

class RequestFunctionsTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        // The override outlives a test, so it is set again here for tests that follow one which
        // went offline.
        online();
        // Request paths are appended to the api address: "tasks" reaches the service as
        // /api/tasks. The uploads below also arrive under /api/, not under the file address.
        QZUser::saveMySetting({ { "api", { { "baseUri", service.url("/api/") } } },
                                { "file", { { "baseUri", service.url("/files/") } } },
                                { "mqtt", { { "host", "127.0.0.1" } } } });
    }

    static void online() { platform::Reachability::shared().setOverride(NetworkStatus::ReachableViaWiFi); }
    static void offline() { platform::Reachability::shared().setOverride(NetworkStatus::NotReachable); }
    static void signIn(const std::string& id) { QZUser::createWithData({ { "id", id } })->save(); }

    testsupport::FakeRestService service;
};

TEST_F(RequestFunctionsTest, SendsThroughTheClientAndHandsBackTheData)
{
    service.on("POST", "/api/tasks", FakeRestReply::json({ { "status", "0" }, { "data", { { "id", "t1" } } } }));
    Outcome outcome;
    // The completion receives the content of the reply's "data" field, not the envelope around it.
    // The Outcome has to live until the callback has run, hence the wait.
    apiRequest("tasks", ApiRequestMethod::POST, { { "title", "周报" } }, outcome.completion());
    ASSERT_TRUE(runUntil([&] { return outcome.calls > 0; }));
    EXPECT_EQ(outcome.data, Json({ { "id", "t1" } }));
    EXPECT_EQ(service.lastRequest()->json().value(), Json({ { "title", "周报" } }));

    // From another thread the call is handed to the main thread.
    Outcome fromWorker;
    std::thread worker([&] {
        apiRequest("tasks", ApiRequestMethod::POST, nullptr, fromWorker.completion());
    });
    ASSERT_TRUE(runUntil([&] { return fromWorker.calls > 0; }));
    worker.join();
    EXPECT_EQ(fromWorker.status, "0");
}

TEST_F(RequestFunctionsTest, WorkerRequestWhileMainWaitsForThatWorkerIsSent)
{
    signIn("u1");
    service.on("POST", "/api/tasks", FakeRestReply::json({ { "status", "0" }, { "data", { { "id", "t2" } } } }));
    Outcome outcome;
    // Main waits for the worker without turning its loop: the worker reads
    // the caller's user id where it runs instead of asking main for it.
    std::promise<void> sent;
    auto returned = sent.get_future();
    std::thread worker([&] {
        apiRequest("tasks", ApiRequestMethod::POST, nullptr, outcome.completion());
        sent.set_value();
    });
    // The limit turns a deadlock into a failed check. If the request did wait for main, the loop
    // below would release the worker, so the join still ends and the flag reports the failure
    // afterwards.
    const bool returnedWhileMainWaited = returned.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    ASSERT_TRUE(runUntil([&] { return outcome.calls > 0; }));
    worker.join();
    EXPECT_TRUE(returnedWhileMainWaited);
    EXPECT_EQ(outcome.data, Json({ { "id", "t2" } }));
}

TEST_F(RequestFunctionsTest, OfflineAnswersLaterAndOnlyToTheSameUser)
{
    // An offline answer is dropped when the user id at call time was set and differs at delivery.
    // "u1" then "u1" is delivered; "u1" then signed out, or then "u2", is not. A call made with
    // nobody signed in has no user to compare, so it is delivered even after "u2" signs in.
    struct Case {
        const char* name;
        std::string userAtCall;
        std::string userAtDelivery;  // "" signs out
        bool delivered;
    } cases[] = {
        { "still signed in", "u1", "u1", true },
        { "signed out meanwhile", "u1", "", false },
        { "another user meanwhile", "u1", "u2", false },
        { "nobody at call time", "", "u2", true },
    };
    offline();
    for (const auto& c : cases) {
        if (c.userAtCall.empty())
            QZUser::logout();
        else
            signIn(c.userAtCall);
        Outcome outcome;
        apiRequest("tasks", ApiRequestMethod::GET, nullptr, outcome.completion());
        EXPECT_EQ(outcome.calls, 0) << c.name << ": never inside the call";
        if (c.userAtDelivery.empty())
            QZUser::logout();
        else if (c.userAtDelivery != c.userAtCall)
            signIn(c.userAtDelivery);
        // One turn of the loop runs the queued answer. For the dropped rows the turn matters as
        // well: a count of 0 after it means the answer was discarded, not that it is still
        // waiting.
        platform::RunLoop::main().runOnce();
        EXPECT_EQ(outcome.calls, c.delivered ? 1 : 0) << c.name;
        if (c.delivered) {
            EXPECT_TRUE(isAbsent(outcome.data));
            EXPECT_EQ(outcome.message, kNetworkUnavailableMessage);
            // No status at all marks an answer that did not come from a server.
            EXPECT_EQ(outcome.status, std::nullopt);
        }
    }
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(RequestFunctionsTest, AMissingPathOrCompletionIsHarmless)
{
    Outcome noPath;
    // This call is made while still online, yet an empty path ends with the same message as a
    // missing network.
    apiRequest("", ApiRequestMethod::GET, nullptr, noPath.completion());
    apiRequest("tasks", ApiRequestMethod::GET, nullptr, nullptr);
    offline();
    apiRequest("tasks", ApiRequestMethod::GET, nullptr, nullptr);
    ASSERT_TRUE(runUntil([&] { return noPath.calls > 0; }));
    EXPECT_EQ(noPath.message, kNetworkUnavailableMessage);
}

TEST_F(RequestFunctionsTest, UploadsALocalFileOrSaysThereIsNoNetwork)
{
    // The reply is built from the request, so its length is the size of the part that arrived, 5
    // for "hello".
    service.on("POST", "/api/files/uploader", [](const FakeRestRequest& request) {
        return FakeRestReply::json({ { "status", "0" },
            { "data", { { "length", request.part("image")->content.size() }, { "id", "F" }, { "url", "u" } } } });
    });
    const std::string path = platform::Sandbox::documents() + "/note.txt";
    platform::AtomicFile::write(path, "hello");

    Outcome sent;
    uploadLocalFile(path, "text/plain", sent.completion(), nullptr);
    ASSERT_TRUE(runUntil([&] { return sent.calls > 0; }));
    EXPECT_EQ(sent.status, "0");
    EXPECT_EQ(service.lastRequest()->part("image")->contentType, "text/plain");

    offline();
    Outcome refused;
    uploadLocalFile(path, "text/plain", refused.completion(), nullptr);
    EXPECT_EQ(refused.calls, 0);
    ASSERT_TRUE(runUntil([&] { return refused.calls > 0; }));
    EXPECT_EQ(refused.message, "无法连接到网络");
    EXPECT_EQ(refused.status, std::nullopt);
}

TEST_F(RequestFunctionsTest, JpegUploadHasNoNetworkCheck)
{
    service.on("POST", "/api/files/uploader", FakeRestReply::json({ { "status", "0" }, { "data", { { "id", "1" } } } }));
    offline();
    Outcome outcome;
    uploadJpegImage(platform::Image::solid({ 8, 8 }, platform::Color::black()), outcome.completion());
    ASSERT_TRUE(runUntil([&] { return outcome.calls > 0; }));
    EXPECT_EQ(outcome.status, "0") << "the loopback service answers whatever reachability says";
    EXPECT_EQ(service.lastRequest()->part("image")->fileName, "image.jpg");

    Outcome nothing;
    // A null image is still answered through the completion. It carries the no-network message but
    // status "1", unlike the offline refusals above, which have no status; a caller that tells the
    // two apart has to look at the status.
    uploadJpegImage(nullptr, nothing.completion());
    ASSERT_TRUE(runUntil([&] { return nothing.calls > 0; }));
    EXPECT_EQ(nothing.message, kNetworkUnavailableMessage);
    EXPECT_EQ(nothing.status, "1");
}

TEST_F(RequestFunctionsTest, FeedbackPostsNonEmptyTexts)
{
    service.on("POST", "/api/feedback", FakeRestReply::json({ { "status", "0" } }));
    sendFeedback("");
    sendFeedback("闪退了");
    // sendFeedback() takes no completion, so the service's request count is what the test can wait
    // on. The empty text goes first, and the body checked next belongs to the second call.
    ASSERT_TRUE(runUntil([&] { return service.requestCount() == 1; }));
    EXPECT_EQ(service.lastRequest()->json().value(), Json({ { "content", "闪退了" }, { "type", "0" } }));
}

TEST_F(RequestFunctionsTest, CancelsByTheLastNonEmptyPathComponent)
{
    auto& manager = QZUploadManager::instance();
    manager.addUpload("b", nullptr);
    // The trailing slash leaves an empty last component, which is skipped, so "/a/b/" cancels the
    // upload registered as "b".
    cancelFileUpload("/a/b/");
    EXPECT_TRUE(manager.isUploadCanceled("b"));
    manager.addUpload("b", nullptr);
    EXPECT_FALSE(manager.isUploadCanceled("b")) << "a new start clears the cancel";
}

// A mobile connection counts as reachable but not as Wi-Fi, so neither predicate can stand in for
// the other.
TEST_F(RequestFunctionsTest, NetworkPredicates)
{
    struct Case {
        NetworkStatus status;
        bool reachable, wifi;
    } cases[] = { { NetworkStatus::NotReachable, false, false },
                  { NetworkStatus::ReachableViaWiFi, true, true },
                  { NetworkStatus::ReachableViaWWAN, true, false } };
    for (const auto& c : cases) {
        platform::Reachability::shared().setOverride(c.status);
        EXPECT_EQ(isNetworkReachable(), c.reachable);
        EXPECT_EQ(isOnWiFi(), c.wifi);
    }
}

} // namespace
