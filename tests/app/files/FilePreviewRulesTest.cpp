/*
 * Checks the rules that decide whether and how a file is previewed, and the downloads that fill
 * the file cache. The rule tests run tables of cases through the filepreview functions, after
 * writing real files where a case needs them. The download tests start tickets on the shared
 * FileDownloadCenter, pump with runUntil until the completion callback has fired, and only then
 * compare the WorkFile's cachePath with what was served. Replies come from the fixture's
 * FakeRestService, or from a CutReplyServer where the connection has to end too soon.
 */
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZClient.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "files/FileDownloadCenter.h"
#include "files/FilePreviewRules.h"
#include "files/WorkFile.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/Sandbox.h"
#include "support/CutReplyServer.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;
using platform::NetworkStatus;
using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// A file that cannot be opened reads as an empty string, so a missing download shows up as a
// mismatch with the expected bytes.
std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Creates the parent directories first, because the target folder may not exist yet in a fresh
// home. Handing the path back lets a test write a file and name it in one step.
std::string writeAt(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    platform::AtomicFile::write(path, bytes);
    return path;
}

WorkFile previewFile(const std::string& id, const std::string& name, std::int64_t length, const std::string& url = "")
{
    WorkFile file;
    file.setFileId(id);
    file.setName(name);
    file.setLength(length);
    file.setUrlStr(url);
    return file;
}

class FilePreviewRulesTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        // Gives the header checks at the end something to find: without a token, a missing
        // Authorization header would prove nothing.
        QZClient::instance().setAccessToken("T1");
    }
    // The reachability object is shared by the whole process, so an override left in place would
    // decide the network state of later tests.
    void TearDown() override { platform::Reachability::shared().setOverride(std::nullopt); }

    testsupport::FakeRestService service;
};

TEST_F(FilePreviewRulesTest, AsksOnlyForALargeUncachedFileOnTheMobileNetwork)
{
    // Length is 0 here but 50 << 20 in the "cached" case below. Both must lead to the same
    // cachePath, so id and name have to match that case exactly.
    writeAt(previewFile("cached", "a.pdf", 0).cachePath(), "x");
    struct Case {
        const char* id;
        std::int64_t length;
        NetworkStatus network;
        bool asks;
    };
    // The limit is 2 * 1024 * 1024 = 2097152 bytes and is inclusive: one byte less does not ask.
    // The 50 << 20 cases are far above it, so their false can come only from the network or the
    // cached copy.
    const Case cases[] = {
        { "f1", 2097151, NetworkStatus::ReachableViaWWAN, false },
        { "f1", 2097152, NetworkStatus::ReachableViaWWAN, true },
        { "f1", 50 << 20, NetworkStatus::ReachableViaWiFi, false },
        { "f1", 50 << 20, NetworkStatus::NotReachable, false },
        { "cached", 50 << 20, NetworkStatus::ReachableViaWWAN, false },
    };
    for (const Case& c : cases) {
        platform::Reachability::shared().setOverride(c.network);
        EXPECT_EQ(filepreview::needsMobileDataQuestion(previewFile(c.id, "a.pdf", c.length)), c.asks)
            << c.id << " " << c.length;
    }
}

TEST_F(FilePreviewRulesTest, ShowsOnlyLocalFilesTheAppWrote)
{
    const std::string cached = writeAt(fileCacheDirectory() + "/F1.txt", "cached");
    const std::string chat = writeAt(chatImageCacheDirectory() + "/m1.jpg", "jpeg");
    const std::string other = writeAt(platform::Sandbox::documents() + "/secret.db", "db");
    const std::string outside = writeAt(platform::Sandbox::home() + "/elsewhere.txt", "x");
    // The link lies inside the cache directory while its target lies in Documents, so comparing
    // path prefixes alone would accept it. It needs the directory that the first writeAt created.
    fs::create_symlink(other, fileCacheDirectory() + "/link.txt");
    struct Case {
        std::string urlStr;
        bool accepted;
    };
    const Case cases[] = {
        { cached, true },
        { "file://" + chat, true },
        { fileCacheDirectory() + "/../../Documents/secret.db", false },
        { fileCacheDirectory() + "/link.txt", false },
        { other, false },
        { outside, false },
        { "/etc/passwd", false },
        { fileCacheDirectory(), false },
        { "fileCache/F1.txt", false },
        { "http://example.com/F1.txt", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(filepreview::acceptedLocalFile(c.urlStr).has_value(), c.accepted) << c.urlStr;
}

TEST_F(FilePreviewRulesTest, PagesShowAsTextAndLargeFilesAreNotReadIn)
{
    struct Case {
        const char* name;
        std::uint64_t size;
        const char* mime;
        bool tooLarge;
    };
    // Markup is given a type that is not rendered as a page. The size limit is 15 << 20 = 15728640
    // bytes, which still passes; one byte more is too large, whatever the type.
    const Case cases[] = {
        { "page.html", 10, "text/plain", false },
        { "page.htm", 10, "text/plain", false },
        { "drawing.svg", 10, "application/octet-stream", false },
        { "notes.txt", 10, "text/plain", false },
        { "photo.png", 15u << 20, "image/png", false },
        { "photo.jpg", (15u << 20) + 1, "image/jpeg", true },
        { "big.pdf", 20u << 20, "application/pdf", true },
    };
    for (const Case& c : cases) {
        const std::string path = writeAt(fileCacheDirectory() + "/" + c.name, "");
        // Stretches the empty file to the wanted size without building the content in memory. The
        // files hold nothing but zero bytes, so the MIME type can come only from the name.
        fs::resize_file(path, c.size);
        const auto plan = filepreview::planDisplay(path);
        EXPECT_EQ(plan.mimeType, c.mime) << c.name;
        EXPECT_EQ(plan.tooLarge, c.tooLarge) << c.name;
    }
}

TEST_F(FilePreviewRulesTest, TwoScreensOfOneFileShareOneDownload)
{
    const std::string bytes(300000, 'q');
    // Streams the body in pieces, so the transfer is still under way while the later tickets join
    // it and one of them leaves.
    service.on("GET", "/files/F9", FakeRestReply::streamed(bytes, 30000, 0.01));
    const WorkFile file = previewFile("F9", "说明.pdf", 300000, service.url("/files/F9"));
    auto& center = FileDownloadCenter::shared();
    std::vector<float> progress;
    int done = 0;
    // A failed callback adds 0, so done reaches 2 only when both remaining tickets report success.
    const auto first = center.download(file, [&](float f) { progress.push_back(f); }, [&](bool ok) { done += ok; });
    const auto second = center.download(file, nullptr, [&](bool ok) { done += ok; });
    const auto third = center.download(file, nullptr, [&](bool) { ADD_FAILURE() << "a cancelled ticket hears nothing"; });
    // Cancelling one ticket must neither stop the shared transfer nor silence the other two.
    center.cancel(third);
    // Tickets differ even though the download is shared; otherwise cancel could not single out one
    // listener.
    EXPECT_NE(first, second);
    ASSERT_TRUE(runUntil([&] { return done == 2; }));
    EXPECT_EQ(service.requests().size(), 1u);
    EXPECT_EQ(readWhole(file.cachePath()), bytes);
    // The mask keeps just the permission bits, so this demands exactly read and write for the
    // owner and nothing for group or others.
    EXPECT_EQ(fs::status(file.cachePath()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_FALSE(progress.empty());
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_FALSE(center.isDownloading(file.cachePath()));
}

TEST_F(FilePreviewRulesTest, ADownloadCutAnywhereIsNeverCachedAndIsFetchedAgain)
{
    using testsupport::CutReplyServer;
    CutReplyServer server;
    ASSERT_TRUE(server.isRunning());
    // A repeating alphabet makes lost or shifted bytes visible in the final comparison, which a
    // run of one letter would only show by its length.
    std::string body;
    for (int i = 0; i < 20000; ++i)
        body += static_cast<char>('a' + i % 26);
    // What follows the last body byte in the chunked reply: the line end of the last chunk, the
    // zero-size chunk and the blank line, 7 bytes in all. The other two framings end with the body
    // itself.
    const std::string lastChunkEnd = "\r\n0\r\n\r\n";
    struct Framing {
        const char* name;
        std::string reply;
        std::size_t bodyEnd;  // just past the last body byte
    } framings[] = {
        { "close-delimited", CutReplyServer::closeDelimited(body), 0 },
        { "Content-Length", CutReplyServer::withLength(body), 0 },
        { "chunked", CutReplyServer::chunked(body), 0 },
    };
    framings[0].bodyEnd = framings[0].reply.size();
    framings[1].bodyEnd = framings[1].reply.size();
    framings[2].bodyEnd = framings[2].reply.size() - lastChunkEnd.size();

    auto& center = FileDownloadCenter::shared();
    int n = 0;
    for (const auto& f : framings) {
        // Each framing gets its own id, cut1 to cut3, and so its own cache path. The complete
        // download that ends one round would otherwise make hasCached true in the next.
        const std::string id = "cut" + std::to_string(++n);
        const WorkFile file = previewFile(id, "a.bin", static_cast<std::int64_t>(body.size()), server.url("/files/" + id));
        const auto head = CutReplyServer::headerEnd(f.reply);
        // In the status line, in the headers, at their end, after the first
        // body byte, halfway, and one byte short.
        const std::size_t cuts[] = { 0, 5, head - 3, head, head + 1, head + (f.bodyEnd - head) / 2, f.bodyEnd - 1 };
        for (const auto cut : cuts) {
            server.serve(f.reply, cut);
            // Taken before the download, so the check below covers this cut alone: exactly one new
            // request, neither answered from an earlier failure nor retried unasked.
            const int before = server.requests();
            std::optional<bool> result;
            center.download(file, nullptr, [&](bool ok) { result = ok; });
            ASSERT_TRUE(runUntil([&] { return result.has_value(); })) << f.name << " cut at " << cut;
            EXPECT_FALSE(*result) << f.name << " cut at " << cut;
            EXPECT_FALSE(file.hasCached()) << f.name << " cut at " << cut;
            EXPECT_EQ(server.requests(), before + 1) << f.name << ": fetched again, cut at " << cut;
        }
        // The same reply without a cut must succeed, which shows that the failures above came from
        // the cut and not from the framing.
        server.serve(f.reply);
        std::optional<bool> result;
        center.download(file, nullptr, [&](bool ok) { result = ok; });
        ASSERT_TRUE(runUntil([&] { return result.has_value(); })) << f.name;
        EXPECT_TRUE(*result) << f.name;
        EXPECT_EQ(readWhole(file.cachePath()), body) << f.name;
    }
}

TEST_F(FilePreviewRulesTest, AFailedDownloadKeepsTheCachedCopyAndOtherHostsGetNoToken)
{
    const WorkFile file = previewFile("F10", "旧.txt", 3, service.url("/files/F10"));
    // Seeds the cache before the 500 reply, whose body "half" must not replace "old".
    writeAt(file.cachePath(), "old");
    service.on("GET", "/files/F10", FakeRestReply::text("half", 500));
    std::optional<bool> result;
    FileDownloadCenter::shared().download(file, nullptr, [&](bool ok) { result = ok; });
    ASSERT_TRUE(runUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_EQ(readWhole(file.cachePath()), "old");

    // The same service under another host name is another host to the app.
    std::string foreign = service.url("/files/F11");
    foreign.replace(foreign.find("127.0.0.1"), 9, "localhost");
    service.on("GET", "/files/F11", FakeRestReply::text("new"));
    // Without the reset, the result of the first download would end the next wait at once.
    result.reset();
    FileDownloadCenter::shared().download(previewFile("F11", "b.txt", 3, foreign), nullptr,
        [&](bool ok) { result = ok; });
    ASSERT_TRUE(runUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    ASSERT_FALSE(service.requests().empty());
    // The last request is the one to localhost and the first is the one for F10, so the two checks
    // compare a foreign host with the service's own.
    EXPECT_FALSE(service.requests().back().hasHeader("Authorization"));
    EXPECT_TRUE(service.requests().front().hasHeader("Authorization")) << "the service's own host does get it";
}

} // namespace
