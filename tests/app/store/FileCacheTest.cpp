/*
 * Downloads files through the local cache from a fake HTTP service and checks who is told, how
 * often, on which thread, and what ends up on disk. A request goes from CacheFileWithUrl through a
 * limited number of download slots to a file in the image cache folder, named by a key made from
 * the URL, and then to the requester's completion. Completions arrive through the main run loop,
 * so a test must wait with runUntil before looking at results. Where timing matters, the service
 * holds its replies until the test releases them, which makes the order of events repeatable.
 */
#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/HttpClient.h"
#include "store/ImageCache.h"
#include "store/LocalCache.h"
#include "support/CutReplyServer.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::FakeRestService;
using testsupport::runUntil;
using TaskPtr = std::shared_ptr<CachingTaskObj>;

namespace {

// Replaces whatever the file held before. The stream is a temporary, so the file is closed when
// the statement ends and can be read at once. The folder must already exist.
void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Works out where the cache should put a URL's file without asking the cache, so tests can plant a
// file there or look for one.
std::string cachePathOf(const std::string& url)
{
    return chatImageCacheDirectory() + "/" + ImageCache::keyForURL(url);
}

// Downloads the service holds until the test lets each of them go, so the
// test sees which run at the same time and in which order they started.
class HeldFiles {
public:
    // Runs on the service's threads. The wait gives up the mutex, so several requests can be held
    // here together and be counted as running. The 30 second limit keeps a path that is never
    // released from blocking its thread for good; the reply is then sent anyway.
    FakeRestReply serve(const FakeRestRequest& request)
    {
        std::unique_lock lock(mutex_);
        arrivals_.push_back(request.path);
        maxRunning_ = std::max(maxRunning_, ++running_);
        released_.wait_for(lock, std::chrono::seconds(30),
            [&] { return closing_ || letGo_.count(request.path) > 0; });
        --running_;
        return FakeRestReply::text("bytes of " + request.path, 200, "application/octet-stream");
    }
    // A released path stays in the set, so releasing before the request arrives works too, and a
    // second request for that path is not held.
    void release(const std::string& path)
    {
        std::lock_guard lock(mutex_);
        letGo_.insert(path);
        released_.notify_all();
    }
    // Stays in force: requests that arrive afterwards pass straight through.
    void releaseAll()
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        released_.notify_all();
    }
    std::vector<std::string> arrivals() const
    {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }
    int maxRunning() const
    {
        std::lock_guard lock(mutex_);
        return maxRunning_;
    }

private:
    // Guards all the members below, which service threads change while the test reads them. The
    // getters return copies for the same reason.
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::vector<std::string> arrivals_;
    std::set<std::string> letGo_;
    int running_ = 0;
    // The highest value running_ has reached. It only grows, so checking it once at the end covers
    // the whole run.
    int maxRunning_ = 0;
    bool closing_ = false;
};

// What the completions of one requester delivered.
struct Requester {
    int calls = 0;
    bool onMain = false;
    TaskPtr task;

    // The returned function points back at this object, which must stay in place until the last
    // completion has run. Tests that keep requesters in a vector therefore give it its full size
    // before asking for any completion.
    CachingTaskObj::Completion completion()
    {
        return [this](const TaskPtr& t) {
            // Counted instead of flagged, so that being told twice shows up as 2.
            ++calls;
            onMain = platform::RunLoop::isMainThread();
            task = t;
        };
    }
};

class FileCacheTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        // The handler holds its own reference, so the held downloads stay valid as long as the
        // service can still call it.
        service.on("GET", "/held/*", [held = held](const FakeRestRequest& r) { return held->serve(r); });
        service.on("GET", "/files/*", [](const FakeRestRequest& r) {
            return FakeRestReply::text("bytes of " + r.path, 200, "application/octet-stream");
        });
        service.on("GET", "/missing/*", FakeRestReply::text("no such file", 404));
    }
    // Handlers must return before the service can stop.
    void TearDown() override { held->releaseAll(); }

    // Counts what really reached the service, which is how a test tells a cached answer from a
    // second download.
    std::size_t requestsTo(const std::string& path) const
    {
        auto all = service.requests();
        return std::count_if(all.begin(), all.end(), [&](const FakeRestRequest& r) { return r.path == path; });
    }

    LocalCache& store = LocalCache::instance();
    std::shared_ptr<HeldFiles> held = std::make_shared<HeldFiles>();
    // Declared after held and therefore destroyed before it.
    FakeRestService service;
};

} // namespace

TEST_F(FileCacheTest, RunsFourDownloadsAtOnceNewestRequestFirst)
{
    std::vector<Requester> requesters(10);
    for (int i = 0; i < 10; ++i)
        store.CacheFileWithUrl(service.url("/held/f" + std::to_string(i)), 0, requesters[i].completion());
    // Four requests have arrived and none has been released, so the slots are full and f4 to f9
    // are waiting when the first one ends.
    ASSERT_TRUE(runUntil([&] { return held->arrivals().size() == 4; }));

    // The first four run side by side and may reach the service in any
    // order; after that each end frees a slot for the newest file waiting.
    const std::set<std::string> firstFour = { "/held/f0", "/held/f1", "/held/f2", "/held/f3" };
    const std::vector<std::string> thenNewestFirst = { "/held/f9", "/held/f8", "/held/f7", "/held/f6", "/held/f5",
        "/held/f4" };
    for (std::size_t ended = 0; ended < 10; ++ended) {
        // Releases one file at a time, in order of arrival. With a single slot freed per step, the
        // next arrival can only be the file the queue chose, so the order can be compared exactly.
        const auto path = held->arrivals().at(ended);
        held->release(path);
        const int index = std::stoi(path.substr(std::string("/held/f").size()));
        ASSERT_TRUE(runUntil([&] { return requesters[index].calls == 1; })) << path;
        // After the first end a fifth request must arrive, and after the sixth all ten have: ended
        // is 5 then, and 5 + 5 is 10. From there on the queue is empty and the count stays at 10.
        ASSERT_TRUE(runUntil([&] { return held->arrivals().size() == std::min<std::size_t>(10, ended + 5); }))
            << "after " << path << " ended";
    }
    const auto arrivals = held->arrivals();
    EXPECT_EQ(std::set<std::string>(arrivals.begin(), arrivals.begin() + 4), firstFour);
    EXPECT_EQ(std::vector<std::string>(arrivals.begin() + 4, arrivals.end()), thenNewestFirst);
    EXPECT_EQ(held->maxRunning(), LocalCacheFileCache::kMaxCachingDownloads);
    for (int i = 0; i < 10; ++i) {
        const auto& requester = requesters[i];
        EXPECT_EQ(requester.calls, 1) << i;
        EXPECT_TRUE(requester.onMain) << i;
        ASSERT_TRUE(requester.task) << i;
        EXPECT_TRUE(requester.task->isOK(false)) << i;
        EXPECT_EQ(testsupport::readFileBytes(requester.task->localPath()), "bytes of /held/f" + std::to_string(i));
        EXPECT_EQ(requester.task->localPath(), cachePathOf(service.url("/held/f" + std::to_string(i))));
    }
}

TEST_F(FileCacheTest, EveryRequesterOfOneFileIsToldOnceOnTheMainThread)
{
    const auto url = service.url("/held/voice");
    Requester first, second, fromWorker;
    store.CacheFileWithUrl(url, 0, first.completion());
    ASSERT_TRUE(runUntil([&] { return held->arrivals().size() == 1; }));
    // The download is known to be running and held, so these requests join it instead of starting
    // their own or finding a finished file.
    store.CacheFileWithUrl(url, 0, second.completion());
    store.CacheFileWithUrl(url, 0, nullptr);  // a prefetch
    // Joining the thread makes sure its request is registered before the file is released.
    std::thread([&] { store.CacheFileWithUrl(url, 0, fromWorker.completion()); }).join();

    held->release("/held/voice");
    ASSERT_TRUE(runUntil([&] { return first.calls && second.calls && fromWorker.calls; }));
    // Once more round the loop: nobody is told twice.
    Requester later;
    // The file is cached by now, so this request is answered without a download and the count
    // below stays at one.
    store.CacheFileWithUrl(url, 0, later.completion());
    ASSERT_TRUE(runUntil([&] { return later.calls == 1; }));

    EXPECT_EQ(requestsTo("/held/voice"), 1u);
    for (const auto* r : { &first, &second, &fromWorker }) {
        EXPECT_EQ(r->calls, 1);
        EXPECT_TRUE(r->onMain);
        EXPECT_EQ(r->task, first.task) << "one task per file";
        EXPECT_TRUE(r->task->isOK(true));
    }
    EXPECT_EQ(testsupport::readFileBytes(first.task->localPath()), "bytes of /held/voice");
}

TEST_F(FileCacheTest, FailedDownloadTellsTheRequesterAndLeavesNoFile)
{
    const auto url = service.url("/missing/file");
    Requester failed, retried;
    // Records the failure first, then asks again while the completion is still running. The failed
    // task must no longer be the one in charge of this URL, or the second requester would be
    // attached to a download that has already ended.
    store.CacheFileWithUrl(url, 0, [&](const TaskPtr& task) {
        failed.completion()(task);
        // Asking again from the completion queues the file anew and is heard.
        store.CacheFileWithUrl(url, 0, retried.completion());
    });
    ASSERT_TRUE(runUntil([&] { return retried.calls == 1; }));
    EXPECT_EQ(failed.calls, 1);
    EXPECT_TRUE(failed.onMain);
    EXPECT_FALSE(failed.task->isOK(false));
    EXPECT_FALSE(localFileExists(failed.task->localPath()));
    // The first requester still holds its task, so a different pointer really means a new task.
    EXPECT_NE(retried.task, failed.task);
    EXPECT_EQ(requestsTo("/missing/file"), 2u) << "the queue itself retries nothing";
}

TEST_F(FileCacheTest, AFileCutShortOfItsSizeIsAFailureAndLeavesNothing)
{
    testsupport::CutReplyServer cutting;
    ASSERT_TRUE(cutting.isRunning());
    const std::string body(100000, 'v');
    const auto reply = testsupport::CutReplyServer::closeDelimited(body);
    const auto url = cutting.url("/voice/1");

    // Ended by its connection after 1,000 of the message's 100,000 bytes:
    // the transport sees no fault, the size does.
    cutting.serve(reply, testsupport::CutReplyServer::headerEnd(reply) + 1000);
    Requester cut;
    // The expected size passed here is the only thing that gives the cut away: 1,000 bytes arrive
    // where 100,000 were announced.
    store.CacheFileWithUrl(url, static_cast<std::int64_t>(body.size()), cut.completion());
    ASSERT_TRUE(runUntil([&] { return cut.calls == 1; }));
    EXPECT_FALSE(cut.task->isOK(false));
    EXPECT_FALSE(localFileExists(cut.task->localPath()));
    EXPECT_EQ(store.GetCacheFilePath(url, static_cast<std::int64_t>(body.size())), std::nullopt);

    cutting.serve(reply);
    Requester whole;
    // The earlier failure is not remembered: the same URL is fetched again, giving two requests in
    // all.
    store.CacheFileWithUrl(url, static_cast<std::int64_t>(body.size()), whole.completion());
    ASSERT_TRUE(runUntil([&] { return whole.calls == 1; }));
    EXPECT_TRUE(whole.task->isOK(true));
    EXPECT_EQ(cutting.requests(), 2);
}

TEST_F(FileCacheTest, HungDownloadsTimeOutAndGiveTheirSlotsBack)
{
    // The client is shared by the whole process, so the last line of the test restores the
    // default.
    platform::HttpClient::shared().setInactivityTimeout(1);
    service.on("GET", "/hung/*", FakeRestReply::never());
    std::vector<Requester> hung(LocalCacheFileCache::kMaxCachingDownloads);
    for (std::size_t i = 0; i < hung.size(); ++i)
        store.CacheFileWithUrl(service.url("/hung/f" + std::to_string(i)), 0, hung[i].completion());
    // Waits until each hung request has reached the service, so that the next file really finds
    // every slot taken.
    ASSERT_TRUE(runUntil([&] { return service.requestCount() == hung.size(); }));

    // Every slot is taken by a download whose server never answers; the next
    // file waits for one of them to end.
    const auto url = service.url("/files/after");
    Requester after;
    store.CacheFileWithUrl(url, 0, after.completion());
    ASSERT_TRUE(runUntil([&] {
        return after.calls == 1
            && std::all_of(hung.begin(), hung.end(), [](const Requester& r) { return r.calls > 0; });
    }));
    EXPECT_TRUE(after.task->isOK(false));
    EXPECT_EQ(testsupport::readFileBytes(cachePathOf(url)), "bytes of /files/after");
    for (std::size_t i = 0; i < hung.size(); ++i) {
        EXPECT_EQ(hung[i].calls, 1) << i;
        ASSERT_TRUE(hung[i].task) << i;
        EXPECT_FALSE(hung[i].task->isOK(false)) << i;
        EXPECT_EQ(requestsTo("/hung/f" + std::to_string(i)), 1u) << i;
    }
    // The downloads that timed out leave no partial files in the temporary folder.
    EXPECT_TRUE(fs::is_empty(platform::Sandbox::tmp()));
    platform::HttpClient::shared().setInactivityTimeout(platform::HttpClient::kDefaultInactivityTimeoutSeconds);
}

TEST_F(FileCacheTest, CancelledRequesterIsNotToldButTheFileStillArrives)
{
    const auto url = service.url("/held/cancelled");
    Requester cancelled;
    store.CacheFileWithUrl(url, 0, cancelled.completion());
    ASSERT_TRUE(runUntil([&] { return held->arrivals().size() == 1; }));
    // Drops the waiting completion but not the download, which still runs to its end and fills the
    // cache.
    store.CancelCachingBlock(url);
    held->release("/held/cancelled");
    ASSERT_TRUE(runUntil([&] { return localFileExists(cachePathOf(url)); }));

    // A later requester is told either by the same task's end or straight
    // from the cache; both come after the cancelled one would have been.
    Requester later;
    store.CacheFileWithUrl(url, 0, later.completion());
    ASSERT_TRUE(runUntil([&] { return later.calls == 1; }));
    EXPECT_EQ(cancelled.calls, 0);
    EXPECT_EQ(testsupport::readFileBytes(cachePathOf(url)), "bytes of /held/cancelled");
    EXPECT_EQ(requestsTo("/held/cancelled"), 1u);
}

TEST_F(FileCacheTest, CachedFileOfTheExpectedSizeIsNotFetchedAgain)
{
    struct Case {
        const char* name;
        // Zero means the size is unknown, and then any cached file will do. Otherwise the size
        // must match: the 5 cached bytes do for 5, but not for the 26 bytes of "bytes of
        // /files/other-size", so that file is fetched and replaces the old one.
        std::int64_t length;
        bool downloads;
    };
    const Case cases[] = {
        { "same-size", 5, false },
        { "size-unknown", 0, false },
        // The service's file is what the message says it is; the cached
        // one is not.
        { "other-size", static_cast<std::int64_t>(std::string("bytes of /files/other-size").size()), true },
    };
    for (const auto& c : cases) {
        const auto url = service.url(std::string("/files/") + c.name);
        writeBytes(cachePathOf(url), "12345");
        Requester requester;
        store.CacheFileWithUrl(url, c.length, requester.completion());
        // The test runs on the main thread and has not yet turned the run loop, so a completion
        // called directly would already be counted. Callers can rely on this even when the file is
        // cached.
        EXPECT_EQ(requester.calls, 0) << c.name << ": never inside the call";
        ASSERT_TRUE(runUntil([&] { return requester.calls == 1; })) << c.name;
        EXPECT_TRUE(requester.onMain) << c.name;
        EXPECT_EQ(requestsTo(std::string("/files/") + c.name), c.downloads ? 1u : 0u) << c.name;
        EXPECT_EQ(testsupport::readFileBytes(cachePathOf(url)), c.downloads ? std::string("bytes of /files/") + c.name : "12345")
            << c.name;
    }
}

TEST_F(FileCacheTest, EmptyUrlIsToldAtOnceThatNothingIsThere)
{
    Requester requester;
    // The requester is still told, through the run loop and with a task that is not OK, so a
    // caller waiting for an answer does not wait for ever.
    store.CacheFileWithUrl("", 10, requester.completion());
    ASSERT_TRUE(runUntil([&] { return requester.calls == 1; }));
    EXPECT_TRUE(requester.onMain);
    EXPECT_FALSE(requester.task->isOK(false));
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(FileCacheTest, CachedPathNeedsTheExactSize)
{
    const std::string url = "http://files.example/a.amr";
    struct Case {
        const char* name;
        std::string bytes;
        // Here zero is an exact size like any other and matches only an empty file, unlike in
        // CacheFileWithUrl, where it means the size is unknown.
        std::int64_t length;
        bool found;
    };
    const Case cases[] = {
        { "exact size", "12345", 5, true },
        { "other size", "12345", 4, false },
        { "zero asks for an empty file", "12345", 0, false },
        { "empty file with zero", "", 0, true },
    };
    for (const auto& c : cases) {
        // Every case writes over the same file, so each starts from exactly the bytes it names.
        writeBytes(cachePathOf(url), c.bytes);
        auto path = store.GetCacheFilePath(url, c.length);
        EXPECT_EQ(path.has_value(), c.found) << c.name;
        EXPECT_EQ(path.value_or(""), c.found ? cachePathOf(url) : "") << c.name;
    }
    fs::remove(cachePathOf(url));
    EXPECT_FALSE(store.GetCacheFilePath(url, 0)) << "nothing cached";
}

TEST_F(FileCacheTest, LocalFileIsCopiedIntoTheFolderAndNeverOverACachedOne)
{
    const auto folder = fs::path(chatImageCacheDirectory());
    const auto sent = home.path() + "/sent.amr";
    writeBytes(sent, "my voice");
    struct Case {
        const char* name;
        std::string url;
        std::string alreadyCached;  // "" for none
        std::string expected;
    };
    const Case cases[] = {
        { "new file", "http://files.example/u/1", "", "my voice" },
        { "already cached", "http://files.example/u/2", "earlier", "earlier" },
        { "path-like URL", "../../../Library/escape", "", "my voice" },
    };
    for (const auto& c : cases) {
        if (!c.alreadyCached.empty())
            writeBytes(cachePathOf(c.url), c.alreadyCached);
        // A file already in the cache wins: the second case keeps "earlier" and ignores the local
        // one.
        store.CacheLocalFileForUrl(sent, c.url);
        const auto path = fs::path(cachePathOf(c.url));
        // The key must turn even a URL full of "../" into a plain file name, so that the copy
        // lands directly in the cache folder and not in a place the URL picks.
        EXPECT_EQ(path.parent_path(), folder) << c.name;
        EXPECT_EQ(testsupport::readFileBytes(path), c.expected) << c.name;
        auto cached = store.GetCacheFilePath(c.url, static_cast<std::int64_t>(c.expected.size()));
        EXPECT_EQ(cached.value_or(""), path.string()) << c.name;
    }
    EXPECT_FALSE(fs::exists(home.path() + "/Library/escape"));
    // A source that does not exist leaves no file behind, not even an empty one that a lookup with
    // size zero would find.
    store.CacheLocalFileForUrl(home.path() + "/no-such-file", "http://files.example/u/3");
    EXPECT_FALSE(localFileExists(cachePathOf("http://files.example/u/3")));
}
