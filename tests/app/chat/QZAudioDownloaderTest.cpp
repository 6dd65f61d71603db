/*
 * Checks when and how often the voice downloader reports to its delegate. A cached file is used
 * only if its length equals the length asked for, and is then reported during the call; anything
 * else is reported later, from the run loop. A fake service answers the fetches and the delegate
 * logs its calls, so a test reads the outcome from that log. The cache is filled by writing files
 * under the same path the downloader is expected to report.
 */
#include "chat/QZAudioDownloader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "SDK/NetClient/FilesOnDisk.h"
#include "store/ImageCache.h"
#include "store/LocalCache.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// What the downloader told its player, in order: a path or "failed".
class DownloaderReports : public QZAudioDownloaderDelegate {
public:
    void audioDownloaderDownloadFinishedWithLocalPath(const std::string& localPath) override { reports.push_back(localPath); }
    void audioDownloaderDownloadFailed() override { reports.emplace_back("failed"); }
    std::vector<std::string> reports;
};

class QZAudioDownloaderTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        service.on("GET", "/voice/*", FakeRestReply::text(kVoiceBytes, 200, "audio/mpeg"));
        downloader->delegate = reports;
    }
    static std::string cachedPathOf(const std::string& url)
    {
        // The same directory and key the downloader must come to; if either changed, both the
        // seeded files and the expected reports would miss.
        return chatImageCacheDirectory() + "/" + ImageCache::keyForURL(url);
    }
    void cache(const std::string& url, const std::string& bytes)
    {
        LocalCache::instance();
        std::ofstream(cachedPathOf(url), std::ios::binary) << bytes;
    }
    // The condition is never true, so the loop runs for the full 0.05 s and gives late callbacks
    // their chance.
    void turn() { testsupport::runUntil([] { return false; }, 0.05); }

    static constexpr const char* kVoiceBytes = "ID3 a voice message of some bytes";
    testsupport::FakeRestService service;
    std::shared_ptr<QZAudioDownloader> downloader = QZAudioDownloader::create();
    std::shared_ptr<DownloaderReports> reports = std::make_shared<DownloaderReports>();
};

TEST_F(QZAudioDownloaderTest, ACachedFileOfTheExactLengthIsReportedDuringTheCall)
{
    const std::string url = service.url("/voice/a");
    cache(url, kVoiceBytes);
    downloader->downloadWithUrl(url, std::string(kVoiceBytes).size());
    // Looked at before the loop has run, so the report must have come inside the call. The turn
    // that follows shows there is no second one.
    EXPECT_EQ(reports->reports, std::vector<std::string> { cachedPathOf(url) });
    turn();
    EXPECT_EQ(reports->reports.size(), 1u);
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(QZAudioDownloaderTest, AFileOfAnotherLengthIsFetchedAgainAndReportedLater)
{
    const std::string url = service.url("/voice/b");
    // 5 bytes against the 33 asked for: the file exists but its length does not match, so it must
    // be replaced by the fetched one.
    cache(url, "short");
    downloader->downloadWithUrl(url, std::string(kVoiceBytes).size());
    EXPECT_TRUE(reports->reports.empty());
    ASSERT_TRUE(runUntil([&] { return !reports->reports.empty(); }));
    EXPECT_EQ(reports->reports, std::vector<std::string> { cachedPathOf(url) });
    EXPECT_EQ(testsupport::readFileBytes(cachedPathOf(url)), kVoiceBytes);
}

TEST_F(QZAudioDownloaderTest, AnEmptyUrlFailsOnTheNextTurn)
{
    downloader->downloadWithUrl("", 10);
    // Nothing may be reported inside the call itself, so a caller can finish its own work before
    // the failure arrives.
    EXPECT_TRUE(reports->reports.empty());
    ASSERT_TRUE(runUntil([&] { return !reports->reports.empty(); }));
    EXPECT_EQ(reports->reports, std::vector<std::string> { "failed" });

    // A missing file fails too, later.
    reports->reports.clear();
    service.on("GET", "/voice/none", FakeRestReply::text("", 404));
    downloader->downloadWithUrl(service.url("/voice/none"), 10);
    ASSERT_TRUE(runUntil([&] { return !reports->reports.empty(); }));
    EXPECT_EQ(reports->reports, std::vector<std::string> { "failed" });
}

TEST_F(QZAudioDownloaderTest, TwoQuickCallsForOneUrlGiveOneReport)
{
    const std::string url = service.url("/voice/c");
    downloader->downloadWithUrl(url, std::string(kVoiceBytes).size());
    downloader->downloadWithUrl(url, std::string(kVoiceBytes).size());
    ASSERT_TRUE(runUntil([&] { return !reports->reports.empty(); }));
    // The first report ends the wait above, so this extra time is needed for a wrong second one to
    // show up.
    testsupport::runUntil([] { return false; }, 0.3);
    EXPECT_EQ(reports->reports, std::vector<std::string> { cachedPathOf(url) });

    // Different URLs report each.
    reports->reports.clear();
    downloader->downloadWithUrl(service.url("/voice/d"), std::string(kVoiceBytes).size());
    downloader->downloadWithUrl(service.url("/voice/e"), std::string(kVoiceBytes).size());
    // Only the number is checked, because two separate fetches may finish in either order.
    ASSERT_TRUE(runUntil([&] { return reports->reports.size() == 2; }));
}

TEST_F(QZAudioDownloaderTest, AFreedDownloaderReportsNothing)
{
    downloader->downloadWithUrl(service.url("/voice/f"), std::string(kVoiceBytes).size());
    // Lets go of the fixture's reference while the fetch is under way. The request still reaches
    // the service, but its answer must not come back to the delegate, which the fixture keeps
    // alive.
    downloader.reset();
    ASSERT_TRUE(runUntil([&] { return service.requests().size() == 1; }));
    testsupport::runUntil([] { return false; }, 0.3);
    EXPECT_TRUE(reports->reports.empty());
}

} // namespace
