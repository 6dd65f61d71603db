/*
 * Runs a chunked upload that is cut off half way, reopens the store and uploads the same file
 * again. A fake service records the requests and decides which chunks are acknowledged, while the
 * client keeps its progress in the local store under the file's name. The test reads that progress
 * between the two uploads, then checks from the recorded requests that the second began where the
 * acknowledged bytes ended. The store must be open and set as the client's data source before the
 * first upload.
 */
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUploadManager.h"
#include "SDK/NetClient/QZUser.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/Sandbox.h"
#include "store/LocalCache.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;

namespace {

// A missing part gives a marker text, so a comparison fails with a readable value instead of
// following a null pointer.
std::string field(const FakeRestRequest& request, const char* name)
{
    const auto* part = request.part(name);
    return part ? part->content : "<none>";
}

// The service's chunk protocol: each chunk's bytes acknowledged under one id.
FakeRestReply acknowledge(const FakeRestRequest& request)
{
    const auto* image = request.part("image");
    // The length is that of this chunk alone, not the running total. The url is added just for the
    // last chunk.
    Json data = { { "length", image ? image->content.size() : 0 }, { "id", "F1" } };
    if (field(request, "lastChunk") == "true")
        data["url"] = "http://files.example.com/F1";
    return FakeRestReply::json({ { "status", "0" }, { "message", "" }, { "data", data } });
}

// The client keeps its chunk state in the store; closing and reopening the
// store (as a restart does) loses nothing, and the upload goes on from the
// first byte the service has not taken.
TEST(UploadResumeTest, ChunkedUploadResumesFromTheStoredStateAfterReopening)
{
    testsupport::TempHome home;
    testsupport::FakeRestService service;
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWWAN);
    QZUser::saveMySetting({ { "api", { { "baseUri", service.url("/api/") } } },
        { "file", { { "baseUri", service.url("/files/") } } }, { "mqtt", { { "host", "127.0.0.1" } } } });
    QZUser::currentUser().setUserId("1001");
    QZUser::currentUser().setOrganizationId("2002");
    auto& store = LocalCache::instance();
    ASSERT_TRUE(store.openCommonDB());
    auto& client = QZClient::instance();
    client.setDbDataSource(LocalCache::sharedInstance());
    client.setAccessToken("T1");

    // 25000 bytes make chunks of 10240, 10240 and 4520. The pattern repeats every 26 bytes, which
    // does not divide 10240, so a chunk read from a wrong chunk boundary has different content.
    std::string bytes(25000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('a' + (i * 7) % 26);
    const auto path = platform::Sandbox::documents() + "/resume.bin";
    ASSERT_TRUE(platform::AtomicFile::write(path, bytes));
    auto chunks = [&] {
        std::vector<FakeRestRequest> result;
        for (auto& r : service.requests())
            if (r.path == "/api/files/uploader")
                result.push_back(r);
        return result;
    };

    // The first chunk is acknowledged and the second left unanswered, which holds the upload at a
    // known point.
    service.on("POST", "/api/files/uploader", [](const FakeRestRequest& request) {
        return field(request, "index") == "0" ? acknowledge(request) : FakeRestReply::never();
    });
    int calls = 0;
    std::optional<std::string> status;
    auto completion = [&](const Json&, const std::optional<std::string>&, const std::optional<std::string>& s) {
        ++calls;
        status = s;
    };
    client.httpUploadFileWithURL("files/uploader", Json::object(), path, "application/octet-stream", completion, nullptr);
    // A second request means the first acknowledgement has been handled.
    ASSERT_TRUE(testsupport::runUntil([&] { return chunks().size() == 2; }));
    QZUploadManager::instance().cancelUpload("resume.bin");
    // The cancelled upload must report its end before the store is closed under it.
    ASSERT_TRUE(testsupport::runUntil([&] { return calls == 1; }));

    store.closeDB();
    ASSERT_TRUE(store.openCommonDB());
    auto kept = store.getUploadStatus("resume.bin");
    ASSERT_TRUE(kept);
    // The unanswered second chunk was sent but does not count.
    EXPECT_EQ(kept->sentCount(), 10240);
    EXPECT_EQ(kept->fileId(), "F1");

    // From here every chunk is acknowledged, so the resumed upload can finish.
    service.on("POST", "/api/files/uploader", acknowledge);
    client.httpUploadFileWithURL("files/uploader", Json::object(), path, "application/octet-stream", completion, nullptr);
    ASSERT_TRUE(testsupport::runUntil([&] { return calls == 2; }));
    EXPECT_EQ(status, "0");
    const auto sent = chunks();
    // Two requests come from the first upload and two from the second; starting over would have
    // made five. The assertion also guards the indexing below.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(field(sent[2], "index"), "1");
    EXPECT_EQ(field(sent[2], "id"), "F1");
    // The chunk left unanswered is sent again in full, under the id the service gave for the first
    // one.
    EXPECT_EQ(sent[2].part("image")->content, bytes.substr(10240, 10240));
    EXPECT_EQ(sent[3].part("image")->content, bytes.substr(20480));
    // The last chunk ends the stored state.
    EXPECT_EQ(store.getUploadStatus("resume.bin"), std::nullopt);
    store.closeDB();
}

} // namespace
