/*
 * Exercises uploads, downloads and progress scaling of the client against a fake HTTP service. A
 * test scripts the service's replies, starts a transfer, waits with runUntil for the completion or
 * another sign of the end, then compares the requests the service recorded with the answer the
 * caller got. Upload state lives in an in-memory store keyed by file name, so a test can plant,
 * inspect or alter it between two attempts at the same file. The client, hooks, reachability and
 * upload manager are shared objects, so the fixture sets up what it relies on before a test and
 * clears the hooks after it.
 */
#include "ApiOutcome.h"
#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/DBDataSource.h"
#include "SDK/NetClient/HttpProgress.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUploadManager.h"
#include "SDK/NetClient/QZUser.h"
#include "files/UploadTask.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpOperation.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>

namespace fs = std::filesystem;
using platform::NetworkStatus;
using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::FakeRestService;
using testsupport::runUntil;

namespace {

// Keeps upload states the way the local store does: as their stored
// dictionary, read back before every use.
class DictionaryUploadStore : public DBDataSource {
public:
    // Rebuilds the task from its dictionary on each call, so a field that does not survive the
    // conversion is lost here too. An unknown file name gives nullopt, which means there is
    // nothing to resume.
    std::optional<UploadTask> getUploadStatus(const std::string& fileName) override
    {
        auto it = stored.find(fileName);
        if (it == stored.end())
            return std::nullopt;
        return UploadTask::UploadTaskWithDic(it->second);
    }
    void saveUpload(const std::string& fileName, const UploadTask& task) override
    {
        // Replaces an earlier state under the same name, so there is one row per file name,
        // whatever folder the file is in.
        stored[fileName] = UploadTask::DicFromUploadTask(task);
    }
    void removeUploadStatus(const std::string& fileName) override { stored.erase(fileName); }

    // Public so that tests can check that a finished upload removed its row, or edit a row
    // directly to imitate one written differently.
    std::map<std::string, Json> stored;
};

using Outcome = ApiOutcome;

// Builds a repeatable pattern of lowercase letters with a period of 26. The chunk sizes are not
// multiples of 26, so chunks start at different letters: offset 0 gives 'a', offset 10240 gives
// 'y' and offset 20480 gives 'w'. A chunk sent twice or out of order therefore changes the joined
// content.
std::string bytesOf(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + (i * 7) % 26);
    return bytes;
}

// The service's chunk protocol: acknowledges every chunk's bytes under one id
// and gives the URL after the last one.
FakeRestReply acknowledge(const FakeRestRequest& request)
{
    const auto* image = request.part("image");
    const bool last = request.part("lastChunk") && request.part("lastChunk")->content == "true";
    // The length is what arrived in this request, not a running total. For 25000 bytes sent in
    // 10240-byte chunks the replies say 10240, 10240 and 4520.
    Json data = { { "length", image ? image->content.size() : 0 }, { "id", "F1" } };
    if (last)
        data["url"] = "http://files.example.com/F1";
    return FakeRestReply::json({ { "status", "0" }, { "message", "" }, { "data", data } });
}

std::string field(const FakeRestRequest& request, const char* name)
{
    const auto* part = request.part(name);
    return part ? part->content : "<none>";
}

// Gives a test a client pointed at the fake service, with a fresh store, a known token and a
// logout counter. Helpers cover uploads that are expected to answer; tests that expect silence or
// cancel midway call the client directly.
class QZClientUploadTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        // Fixes the network type, because the chunk size depends on it: 51200 bytes on WiFi and
        // 10240 on WWAN. Tests that need several chunks from a small file switch to WWAN.
        platform::Reachability::shared().setOverride(NetworkStatus::ReachableViaWiFi);
        // Relative API names resolve against the api base, so "files/uploader" reaches the service
        // as /api/files/uploader, the path that chunks() filters on. The file base matters for
        // downloads, which carry the token to that address.
        QZUser::saveMySetting({ { "api", { { "baseUri", service.url("/api/") } } },
                                { "file", { { "baseUri", service.url("/files/") } } },
                                { "mqtt", { { "host", "127.0.0.1" } } } });
        client.setDbDataSource(store);
        client.setAccessToken("T1");
        // Captures the fixture, so TearDown has to clear it before the fixture is destroyed.
        AppShellHook::shared().logoutByServer = [this] { ++logouts; };
    }

    void TearDown() override
    {
        AppShellHook::shared().logoutByServer = nullptr;
        // One test installs a hook that refers to its own local counter. Clearing it here keeps
        // the shared object from calling into a finished test.
        AppShellHook::shared().onNetworkOK = nullptr;
    }

    std::string writeFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = platform::Sandbox::documents() + "/" + name;
        platform::AtomicFile::write(path, bytes);
        return path;
    }

    // Runs an upload to its answer and returns what was recorded. It fits uploads that call their
    // completion; after a 401 or a token change none comes and the wait would fail.
    Outcome upload(const std::string& path, const Json& params = Json::object())
    {
        Outcome outcome;
        client.httpUploadFileWithURL("files/uploader", params, path, "application/octet-stream",
                                     outcome.completion(), outcome.progressBlock());
        // EXPECT rather than ASSERT, since the fatal form needs a function that returns void.
        EXPECT_TRUE(runUntil([&] { return outcome.calls > 0; }));
        return outcome;
    }

    // Returns a copy of the upload requests recorded so far, in order and without pings or
    // downloads. The record grows through a whole test, so loops remember the count beforehand and
    // index from there.
    std::vector<FakeRestRequest> chunks() const
    {
        std::vector<FakeRestRequest> result;
        for (auto& r : service.requests())
            if (r.path == "/api/files/uploader")
                result.push_back(r);
        return result;
    }

    FakeRestService service;
    QZClient& client = QZClient::instance();
    std::shared_ptr<DictionaryUploadStore> store = std::make_shared<DictionaryUploadStore>();
    int logouts = 0;
};

TEST_F(QZClientUploadTest, SplitsFilesIntoChunksByNetwork)
{
    service.on("POST", "/api/files/uploader", acknowledge);
    struct Case {
        NetworkStatus network;
        std::size_t size;
        // Expected sizes in sending order. 51200 bytes fit one WiFi chunk exactly and must not be
        // followed by an empty one; one byte more needs a second chunk of size 1. On WWAN, 25000
        // splits into 10240 + 10240 + 4520.
        std::vector<std::size_t> chunkSizes;
    } cases[] = {
        { NetworkStatus::ReachableViaWiFi, 51200, { 51200 } },
        { NetworkStatus::ReachableViaWiFi, 51201, { 51200, 1 } },
        { NetworkStatus::ReachableViaWWAN, 25000, { 10240, 10240, 4520 } },
    };
    int file = 0;
    for (const auto& c : cases) {
        platform::Reachability::shared().setOverride(c.network);
        const auto before = chunks().size();
        const std::string bytes = bytesOf(c.size);
        // A new name per case (f0.bin, f1.bin, f2.bin) keeps the cases apart in the store, which
        // is keyed by file name.
        const Outcome outcome = upload(writeFile("f" + std::to_string(file++) + ".bin", bytes));
        EXPECT_EQ(outcome.status, "0");
        EXPECT_EQ(jsonStringAtPath(outcome.data, "url"), "http://files.example.com/F1");
        EXPECT_EQ(outcome.progress.back(), 1.0f);

        const auto sent = chunks();
        // Must be fatal: the loop below indexes sent by the expected number of chunks.
        ASSERT_EQ(sent.size() - before, c.chunkSizes.size()) << c.size;
        std::string received;
        for (std::size_t i = 0; i < c.chunkSizes.size(); ++i) {
            const auto& chunk = sent[before + i];
            EXPECT_EQ(chunk.part("image")->content.size(), c.chunkSizes[i]);
            EXPECT_EQ(field(chunk, "index"), std::to_string(i));
            // The flag belongs to the final chunk alone, and a single-chunk upload has it on index
            // 0. The fake service returns the URL on seeing it.
            EXPECT_EQ(field(chunk, "lastChunk"), i + 1 == c.chunkSizes.size() ? "true" : "false");
            EXPECT_EQ(chunk.header("Authorization"), "Bearer T1");
            received += chunk.part("image")->content;
        }
        // Joining the chunks in arrival order must give back the file, which rules out gaps,
        // overlaps and swaps that the sizes alone would not show.
        EXPECT_EQ(received, bytes);
        EXPECT_TRUE(store->stored.empty()) << "a finished upload leaves no state";
    }
}

TEST_F(QZClientUploadTest, CallerFieldsGoWithTheFirstChunkAndTheIdWithTheOthers)
{
    // The value comes first and the key second. This stored id is what the requests carry as
    // dev_uuid.
    platform::UserDefaults::standard().setString("DEV-42", "deviceId");
    service.on("POST", "/api/files/uploader", acknowledge);
    // 51201 bytes is the smallest file that takes two chunks on WiFi, so there is one first and
    // one later chunk to compare.
    upload(writeFile("two.bin", bytesOf(51201)), { { "folderId", "9" } });
    const auto sent = chunks();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(field(sent[0], "folderId"), "9");
    // The service hands out the id in its first reply, so the first chunk of a new upload cannot
    // have one. Later chunks use it to name the file they continue.
    EXPECT_EQ(field(sent[0], "id"), "<none>");
    EXPECT_EQ(sent[0].part("image")->fileName, "two.bin");
    EXPECT_EQ(field(sent[1], "folderId"), "<none>");
    EXPECT_EQ(field(sent[1], "id"), "F1");
    for (const auto& chunk : sent)
        EXPECT_EQ(field(chunk, "dev_uuid"), "DEV-42");
}

TEST_F(QZClientUploadTest, ResumesAfterACancelMidFile)
{
    platform::Reachability::shared().setOverride(NetworkStatus::ReachableViaWWAN);
    const std::string bytes = bytesOf(25000);
    const std::string path = writeFile("resume.bin", bytes);
    // The first chunk is acknowledged, the second hangs until cancelled.
    service.on("POST", "/api/files/uploader", [](const FakeRestRequest& request) {
        return field(request, "index") == "0" ? acknowledge(request) : FakeRestReply::never();
    });
    Outcome cancelled;
    client.httpUploadFileWithURL("files/uploader", Json::object(), path, "application/octet-stream",
                                 cancelled.completion(), nullptr);
    // Waits until the second request has reached the service. By then the first chunk is
    // acknowledged and the cancel hits a request in flight.
    ASSERT_TRUE(runUntil([&] { return chunks().size() == 2; }));
    // Uploads are cancelled by file name without the folder, the same key the store uses.
    QZUploadManager::instance().cancelUpload("resume.bin");
    ASSERT_TRUE(runUntil([&] { return cancelled.calls > 0; }));
    // A cancel reaches the caller as the network-unavailable message with status "1", the same
    // pair an unusable acknowledgement gives.
    EXPECT_EQ(cancelled.message, kNetworkUnavailableMessage);
    EXPECT_EQ(cancelled.status, "1");
    const UploadTask kept = store->getUploadStatus("resume.bin").value();
    // Counts acknowledged bytes: the chunk that was cancelled adds nothing, so the next attempt
    // starts at offset 10240.
    EXPECT_EQ(kept.sentCount(), 10240);
    EXPECT_EQ(kept.fileId(), "F1");

    // Takes over from the handler that left index 1 hanging, so the second attempt can finish.
    service.on("POST", "/api/files/uploader", acknowledge);
    const Outcome resumed = upload(path);
    EXPECT_EQ(resumed.status, "0");
    const auto sent = chunks();
    // Two requests from the cancelled attempt plus two from the resumed one. The chunk at index 1
    // appears twice, as sent[1] and sent[2], because its first sending was never acknowledged.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(field(sent[2], "index"), "1");
    EXPECT_EQ(field(sent[2], "id"), "F1");
    EXPECT_EQ(sent[2].part("image")->content, bytes.substr(10240, 10240));
    EXPECT_EQ(field(sent[3], "index"), "2");
    // The remainder from offset 20480, 4520 bytes.
    EXPECT_EQ(sent[3].part("image")->content, bytes.substr(20480));
}

TEST_F(QZClientUploadTest, StartsOverWhenTheStoredStateBelongsToAnotherFile)
{
    platform::Reachability::shared().setOverride(NetworkStatus::ReachableViaWWAN);
    const std::string path = writeFile("changed.bin", bytesOf(25000));
    UploadTask stale;
    stale.setFileName("changed.bin");
    stale.setFileId("OLD");
    // The recorded size is what gives the state away: 30000 against the 25000 bytes on disk. The
    // sent count of 20480 would still lie inside the new file, so resuming from it would send just
    // the tail under the old id.
    stale.setFileSize(30000);
    stale.setSentCount(20480);
    stale.setIndex(1);
    store->saveUpload("changed.bin", stale);

    service.on("POST", "/api/files/uploader", acknowledge);
    upload(path);
    const auto sent = chunks();
    // Three chunks cover the whole 25000 bytes; resuming at 20480 would have taken one.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(field(sent[0], "index"), "0");
    EXPECT_EQ(field(sent[0], "id"), "<none>");
}

TEST_F(QZClientUploadTest, AnEmptyAcknowledgementEndsTheUploadInsteadOfLooping)
{
    // Three acknowledgements that cannot move the upload forward properly: zero bytes, no length
    // at all (null leaves the key out), and more bytes than the 60000-byte file has.
    for (Json length : { Json(0), Json(nullptr), Json(999999) }) {
        service.on("POST", "/api/files/uploader", [length](const FakeRestRequest&) {
            Json data = { { "id", "F1" } };
            if (!length.is_null())
                data["length"] = length;
            return FakeRestReply::json({ { "status", "0" }, { "data", data } });
        });
        const auto before = chunks().size();
        // 60000 bytes need two WiFi chunks, so after the first reply there is still data left and
        // a client that carried on would show up as a second request.
        const Outcome outcome = upload(writeFile("zero.bin", bytesOf(60000)));
        EXPECT_EQ(outcome.status, "1") << length;
        EXPECT_EQ(outcome.message, kNetworkUnavailableMessage);
        EXPECT_EQ(chunks().size() - before, 1u) << length;
    }
}

TEST_F(QZClientUploadTest, ReportsRefusedChunksAndBadFiles)
{
    // A refusal carries its own status and message, and both must reach the caller unchanged, with
    // no data.
    service.on("POST", "/api/files/uploader", FakeRestReply::json({ { "status", "500" }, { "message", "磁盘已满" } }));
    Outcome refused = upload(writeFile("full.bin", bytesOf(100)));
    EXPECT_EQ(refused.message, "磁盘已满");
    EXPECT_EQ(refused.status, "500");
    EXPECT_TRUE(isAbsent(refused.data));

    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        { "", "参数错误" },
        { platform::Sandbox::documents() + "/missing.bin", "文件读取失败" },
        { writeFile("empty.bin", ""), "文件读取失败" },
    };
    for (const auto& c : cases) {
        const Outcome outcome = upload(c.path);
        EXPECT_EQ(outcome.message, c.message) << c.path;
        // Problems found locally carry no status at all, which sets them apart from service
        // refusals such as "500" and from network failures with "1".
        EXPECT_EQ(outcome.status, std::nullopt);
    }
    // The one request is the refused chunk from the start of the test; the three bad paths added
    // none.
    EXPECT_EQ(chunks().size(), 1u);
}

TEST_F(QZClientUploadTest, UnauthorizedChunkEndsTheSessionSilently)
{
    service.on("POST", "/api/files/uploader", FakeRestReply::json({ { "status", "401" } }, 401));
    Outcome outcome;
    client.httpUploadFileWithURL("files/uploader", Json::object(), writeFile("a.bin", bytesOf(10)), "text/plain",
                                 outcome.completion(), nullptr);
    // Waits for the logout, since the completion is not called after a 401 and waiting for it
    // would not end. The session hook is what tells the app.
    ASSERT_TRUE(runUntil([&] { return logouts == 1; }));
    EXPECT_EQ(outcome.calls, 0);
}

TEST_F(QZClientUploadTest, CancelJustAfterAnAcceptedChunkSendsNoMore)
{
    platform::Reachability::shared().setOverride(NetworkStatus::ReachableViaWWAN);
    service.on("POST", "/api/files/uploader", acknowledge);
    service.on("GET", "/api/ping", FakeRestReply::json({ { "status", "0" } }));
    Outcome outcome;
    bool acknowledged = false;
    client.httpUploadFileWithURL("files/uploader", Json::object(), writeFile("stop.bin", bytesOf(25000)), "text/plain",
                                 outcome.completion(), [&](float, float) {
                                     acknowledged = true;
                                     // Cancels from inside the progress callback, between two
                                     // chunks, when the first has been accepted and the next has
                                     // not gone out. The resume test covers the other case, a
                                     // cancel with a request in flight.
                                     QZUploadManager::instance().cancelUpload("stop.bin");
                                 });
    ASSERT_TRUE(runUntil([&] { return acknowledged; }));
    // A request sent afterwards has been answered: a further chunk would have
    // reached the service before it.
    bool pinged = false;
    client.requestWithAPI("ping", ApiRequestMethod::GET, nullptr,
                          [&](const Json&, const std::optional<std::string>&, const std::optional<std::string>&) {
                              pinged = true;
                          });
    ASSERT_TRUE(runUntil([&] { return pinged; }));
    EXPECT_EQ(chunks().size(), 1u);
    // It still answers, as a cancel in flight does: a queue waits on it.
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.message, kNetworkUnavailableMessage);
    EXPECT_EQ(outcome.status, "1");
    // The accepted chunk stays recorded although the upload was stopped, so a later attempt can
    // continue from byte 10240.
    EXPECT_EQ(store->getUploadStatus("stop.bin").value().sentCount(), 10240);
}

TEST_F(QZClientUploadTest, AStoredStateWithoutOrWithAFinishedFlagNeverEndsTheUploadSilently)
{
    // A state kept without "isFinished" (as older rows are) resumes; one that
    // claims to be finished is stale and the upload starts over. Either way
    // the upload answers.
    struct Case {
        const char* name;
        Json finished;  // null: the key is left out
        // Index of the first chunk sent by the second attempt: "1" continues after the
        // acknowledged chunk, "0" starts from the beginning.
        const char* firstResentIndex;
    };
    const Case cases[] = { { "nokey.bin", nullptr, "1" }, { "done.bin", 1, "0" } };
    for (const Case& c : cases) {
        platform::Reachability::shared().setOverride(NetworkStatus::ReachableViaWWAN);
        const std::string bytes = bytesOf(25000);
        const std::string path = writeFile(c.name, bytes);
        service.on("POST", "/api/files/uploader", [](const FakeRestRequest& request) {
            return field(request, "index") == "0" ? acknowledge(request) : FakeRestReply::never();
        });
        // Requests add up over the cases. The first case makes four (two before the cancel, two
        // after), so the second case starts counting from 4.
        const auto before = chunks().size();
        Outcome cancelled;
        client.httpUploadFileWithURL("files/uploader", Json::object(), path, "application/octet-stream",
                                     cancelled.completion(), nullptr);
        ASSERT_TRUE(runUntil([&] { return chunks().size() == before + 2; })) << c.name;
        QZUploadManager::instance().cancelUpload(c.name);
        ASSERT_TRUE(runUntil([&] { return cancelled.calls > 0; })) << c.name;
        // Edits the stored row in place between the two attempts. The cancelled attempt must have
        // left a row, or at() throws.
        Json& stored = store->stored.at(c.name);
        if (c.finished.is_null())
            stored.erase("isFinished");
        else
            stored["isFinished"] = c.finished;

        service.on("POST", "/api/files/uploader", acknowledge);
        const Outcome resumed = upload(path);
        EXPECT_EQ(resumed.status, "0") << c.name;
        const auto sent = chunks();
        ASSERT_GT(sent.size(), before + 2) << c.name;
        // Skips the two requests of the cancelled attempt; the next one is the first of the new
        // attempt.
        EXPECT_EQ(field(sent[before + 2], "index"), c.firstResentIndex) << c.name;
    }
}

TEST_F(QZClientUploadTest, DropsUploadAnswersAfterTheTokenChanged)
{
    service.on("POST", "/api/files/uploader", acknowledge);
    int repliesRead = 0;
    // Serves as the sign that the reply has come in. The completion cannot be used for that,
    // because the point of the test is that it stays silent.
    AppShellHook::shared().onNetworkOK = [&] { ++repliesRead; };
    Outcome outcome;
    client.httpUploadFileWithURL("files/uploader", Json::object(), writeFile("late.bin", bytesOf(10)), "text/plain",
                                 outcome.completion(), outcome.progressBlock());
    // Changes the token before the test starts waiting for the reply, so the answer to a request
    // made under T1 arrives when T2 is current and must not reach the caller.
    client.setAccessToken("T2");
    ASSERT_TRUE(runUntil([&] { return repliesRead == 1; }));
    EXPECT_EQ(outcome.calls, 0);
    EXPECT_TRUE(outcome.progress.empty());
}

TEST_F(QZClientUploadTest, UploadsBytesInOneRequest)
{
    platform::UserDefaults::standard().setString("DEV-42", "deviceId");
    service.on("POST", "/api/files/uploader",
               FakeRestReply::json({ { "status", "0" }, { "data", { { "url", "http://f/1" } } } }));
    Outcome outcome;
    // Bytes in memory go out whole, with the caller's fields and the device id in the same
    // request, unlike the chunked file upload. The part still needs a file name, which is
    // image.jpg for this JPEG.
    client.httpUploadFileWithURLFileData("files/uploader", "JPEGBYTES", "image/jpeg", { { "kind", "1" } },
                                         outcome.completion(), outcome.progressBlock());
    ASSERT_TRUE(runUntil([&] { return outcome.calls > 0; }));
    EXPECT_EQ(jsonStringAtPath(outcome.data, "url"), "http://f/1");
    const auto sent = service.lastRequest().value();
    EXPECT_EQ(sent.part("image")->fileName, "image.jpg");
    EXPECT_EQ(sent.part("image")->contentType, "image/jpeg");
    EXPECT_EQ(sent.part("image")->content, "JPEGBYTES");
    EXPECT_EQ(field(sent, "kind"), "1");
    EXPECT_EQ(field(sent, "dev_uuid"), "DEV-42");
    EXPECT_FALSE(outcome.progress.empty());

    Outcome empty;
    // Empty data is answered without a request, so the count below stays at 1. Unlike an empty
    // file, it gets the network message and status "1".
    client.httpUploadFileWithURLFileData("files/uploader", "", "image/jpeg", Json::object(), empty.completion(), nullptr);
    ASSERT_TRUE(runUntil([&] { return empty.calls > 0; }));
    EXPECT_EQ(empty.message, kNetworkUnavailableMessage);
    EXPECT_EQ(empty.status, "1");
    EXPECT_EQ(service.requestCount(), 1u);
}

TEST_F(QZClientUploadTest, UploadsPicturesOneAfterTheOther)
{
    int answered = 0;
    // Accepts the first picture and refuses the second, so a third request would mean the batch
    // went on after a failure.
    service.on("POST", "/api/files/uploader", [&answered](const FakeRestRequest&) {
        ++answered;
        if (answered == 2)
            return FakeRestReply::json({ { "status", "9" }, { "message", "太大" } });
        return FakeRestReply::json({ { "status", "0" }, { "data", { { "n", answered } } } });
    });
    using Images = std::vector<std::shared_ptr<platform::Image>>;
    // Different sizes make the pictures distinguishable after encoding: the width decoded from the
    // first request shows which one was sent first.
    const Images images = { platform::Image::solid({ 4, 4 }, platform::Color::black()),
                            platform::Image::solid({ 5, 5 }, platform::Color::black()),
                            platform::Image::solid({ 6, 6 }, platform::Color::black()) };
    struct Result {
        int calls = 0;
        std::optional<std::string> message, status;
        Json results;
        Images remaining;
    };
    // The returned callback writes into r by reference, so the Result has to outlive the upload it
    // records.
    auto record = [](Result& r) {
        return [&r](const Json&, const std::optional<std::string>& m, const std::optional<std::string>& s,
                    const Json& results, const Images& remaining) {
            ++r.calls;
            r.message = m;
            r.status = s;
            r.results = results;
            r.remaining = remaining;
        };
    };

    Result mismatched;
    // Three pictures with two sets of fields cannot be paired by position, so the batch is turned
    // down before anything is sent.
    client.httpUploadImagesWithURL("files/uploader", images, Json::array({ Json::object(), Json::object() }),
                                   record(mismatched));
    ASSERT_TRUE(runUntil([&] { return mismatched.calls > 0; }));
    EXPECT_EQ(mismatched.status, "1");
    EXPECT_EQ(service.requestCount(), 0u);

    Result failed;
    client.httpUploadImagesWithURL("files/uploader", images,
                                   Json::array({ { { "i", "a" } }, { { "i", "b" } }, { { "i", "c" } } }),
                                   record(failed));
    ASSERT_TRUE(runUntil([&] { return failed.calls > 0; }));
    EXPECT_EQ(failed.message, "太大");
    // Results cover the pictures accepted before the failure, here just the first with n = 1.
    EXPECT_EQ(failed.results, Json::array({ { { "n", 1 } } }));
    // The refused picture counts as remaining together with the one not yet tried, so a caller can
    // retry with exactly this list.
    ASSERT_EQ(failed.remaining.size(), 2u);
    EXPECT_EQ(failed.remaining[0], images[1]);
    const auto sent = service.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(field(sent[1], "i"), "b");
    EXPECT_EQ(platform::Image::fromData(sent[0].part("image")->content)->pixelWidth(), 4);

    Result none;
    // No pictures is a success with an empty result array, and the missing field list is not
    // treated as a mismatch.
    client.httpUploadImagesWithURL("files/uploader", {}, nullptr, record(none));
    ASSERT_TRUE(runUntil([&] { return none.calls > 0; }));
    EXPECT_EQ(none.status, "0");
    EXPECT_EQ(none.results, Json::array());
}

// A successful download replaces what is at the destination. A missing destination folder is not
// created, and an HTTP error counts as failure even though the reply has a body.
TEST_F(QZClientUploadTest, DownloadsReplaceTheDestination)
{
    service.on("GET", "/files/doc", FakeRestReply::text("NEW CONTENT", 200, "application/octet-stream"));
    service.on("GET", "/files/gone", FakeRestReply::text("not here", 404));
    const std::string existing = writeFile("doc.txt", "OLD");
    struct Case {
        const char* name;
        std::string url;
        std::string destination;
        bool succeeded;
    } cases[] = {
        { "replaces a file", service.url("/files/doc"), existing, true },
        { "missing folder", service.url("/files/doc"), platform::Sandbox::documents() + "/no/such/doc.txt", false },
        { "HTTP error", service.url("/files/gone"), platform::Sandbox::documents() + "/gone.txt", false },
    };
    for (const auto& c : cases) {
        std::optional<bool> result;
        float lastFraction = 0;
        client.downloadFileWithOption({ { "v", "2" } }, c.url, c.destination, [&](bool ok) { result = ok; },
                                      [&](float fraction, float) { lastFraction = fraction; });
        ASSERT_TRUE(runUntil([&] { return result.has_value(); })) << c.name;
        EXPECT_EQ(*result, c.succeeded) << c.name;
        if (c.succeeded) {
            EXPECT_EQ(platform::AtomicFile::read(c.destination), "NEW CONTENT");
            EXPECT_EQ(lastFraction, 1.0f);
        }
    }
    // The last request is the one for /files/gone. Options travel in the query string, and the
    // token goes along because the address lies under the configured file base.
    EXPECT_EQ(service.lastRequest()->queryValue("v"), "2");
    EXPECT_EQ(service.lastRequest()->header("Authorization"), "Bearer T1");
}

TEST_F(QZClientUploadTest, FailedDownloadsLeaveNothingInTmp)
{
    // Cuts the wait for the server that goes quiet to one second. The setting belongs to the
    // shared HTTP client, so it is put back at the end.
    platform::HttpClient::shared().setInactivityTimeout(1);
    service.on("GET", "/files/gone", FakeRestReply::text(bytesOf(256 * 1024), 404, "text/html"));
    service.on("GET", "/files/doc", FakeRestReply::text("NEW CONTENT", 200, "application/octet-stream"));
    service.on("GET", "/files/dropped", FakeRestReply::drop());
    service.on("GET", "/files/quiet", FakeRestReply::streamed(bytesOf(64), 16, 5));
    service.on("GET", "/files/held", FakeRestReply::never());
    const std::string documents = platform::Sandbox::documents();
    struct Case {
        const char* name;
        std::string url;
        std::string destination;
        bool cancel;
    } cases[] = {
        { "HTTP error with a body", service.url("/files/gone"), documents + "/gone.html", false },
        { "destination folder missing", service.url("/files/doc"), documents + "/no/such/doc.txt", false },
        { "connection dropped", service.url("/files/dropped"), documents + "/dropped", false },
        { "server goes quiet mid-file", service.url("/files/quiet"), documents + "/quiet", false },
        { "cancelled", service.url("/files/held"), documents + "/held", true },
    };
    for (const auto& c : cases) {
        std::optional<bool> result;
        const auto before = service.requestCount();
        auto operation = client.downloadFileWithOption(nullptr, c.url, c.destination,
                                                       [&](bool ok) { result = ok; }, nullptr);
        if (c.cancel) {
            // Waits for the request to arrive, so that the cancel meets a running download rather
            // than one not yet started. A cancelled download still answers, with false.
            ASSERT_TRUE(runUntil([&] { return service.requestCount() > before; })) << c.name;
            operation->cancel();
        }
        ASSERT_TRUE(runUntil([&] { return result.has_value(); })) << c.name;
        EXPECT_FALSE(*result) << c.name;
        // Looks at the whole folder rather than one name, so a partial file left behind under any
        // name is noticed. Nothing may appear at the destination either.
        EXPECT_TRUE(fs::is_empty(platform::Sandbox::tmp())) << c.name;
        EXPECT_FALSE(fs::exists(c.destination)) << c.name;
    }
    platform::HttpClient::shared().setInactivityTimeout(platform::HttpClient::kDefaultInactivityTimeoutSeconds);
}

TEST_F(QZClientUploadTest, DownloadsFromOtherHostsGoWithoutTheToken)
{
    // A second service whose address is not among the saved settings. The access token must not
    // leave for such a host, while the download itself still succeeds.
    FakeRestService elsewhere;
    elsewhere.on("GET", "/f", FakeRestReply::text("x"));
    std::optional<bool> result;
    client.downloadFileWithOption(nullptr, elsewhere.url("/f"), platform::Sandbox::documents() + "/f",
                                  [&](bool ok) { result = ok; }, nullptr);
    ASSERT_TRUE(runUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_FALSE(elsewhere.lastRequest()->hasHeader("Authorization"));
}

TEST(HttpProgressTest, ScalesThePartIntoTheWhole)
{
    struct Case {
        float base, sent, p, expected;
    } cases[] = { { 0.5f, 0.6f, 1.0f, 1.0f }, { 0.5f, 0.2f, 0.5f, 0.45f }, { 0, 0.2f, 0.5f, 0.7f } };
    for (const auto& c : cases) {
        std::optional<float> reported;
        HttpProgress progress;
        progress.fBlockPercentBase = c.base;
        progress.fSentPercent = c.sent;
        progress.uploadSpeed = 300;
        progress.block = [&](float fraction, float speed) {
            reported = fraction;
            // The speed is passed through as set, without scaling.
            EXPECT_EQ(speed, 300.0f);
        };
        progress.setProgress(c.p);
        EXPECT_FALSE(reported) << "reported later, on the main loop";
        ASSERT_TRUE(runUntil([&] { return reported.has_value(); }));
        EXPECT_FLOAT_EQ(*reported, c.expected);
    }
}

} // namespace
