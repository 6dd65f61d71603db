/*
 * Drives the file display screen the way a user does: it opens files, answers alerts, taps
 * buttons, and checks the labels, the web view and the requests. The fixture puts a navigation
 * controller into the key window; opening a file pushes a screen there, and shown() reads it back
 * from the top. The bytes come from the file cache, from a download off the fake service or from a
 * local path given as url. Actions are followed by driver.settle(), so that pushes and alerts are
 * in place before the screen is read. Installed apps, the network override and the hooks are
 * shared by the process and have to be cleared between tests.
 */
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/customViews/AlertBox.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "AppLifecycleHooks.h"
#include "files/FileDisplayViewController.h"
#include "files/FilesScreens.h"
#include "files/FilePreviewRules.h"
#include "files/WorkFile.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/DocumentInteractionController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/LocalCache.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace fs = std::filesystem;
using platform::DocumentInteractionController;
using platform::NetworkStatus;
using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// An empty url leaves the file cache as the source of the bytes, so such a file has to be put
// there before it is opened. The url may also be a plain local path.
std::shared_ptr<WorkFile> shownFile(const std::string& id, const std::string& name, std::int64_t length,
    const std::string& url)
{
    auto file = std::make_shared<WorkFile>();
    file->setFileId(id);
    file->setName(name);
    file->setLength(length);
    file->setUrlStr(url);
    return file;
}

// The cache path is derived from the id and the name, so both must be set first. A size above zero
// stretches the written file with zero bytes, which gives a 16 MiB picture without building it in
// memory; size 0 leaves the file as written.
void putInCache(const WorkFile& file, const std::string& bytes, std::uint64_t size = 0)
{
    fs::create_directories(fileCacheDirectory());
    platform::AtomicFile::write(file.cachePath(), bytes);
    if (size)
        fs::resize_file(file.cachePath(), size);
}

// User 1001 signed in on Wi-Fi, a screen on a navigation stack in the key
// window, the service handing out files.
class FileDisplayTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        // The download report sends this id as its userId.
        QZUser::currentUser().setUserId(std::string("1001"));
        QZClient::instance().setAccessToken("T1");
        // Installed apps and deliveries are static lists, so they are emptied before the test
        // counts on them.
        DocumentInteractionController::removeAllApps();
        DocumentInteractionController::clearDeliveries();
        service.on("PUT", "/api/onlinedisk/putDownloadUser", FakeRestReply::json({ { "status", "0" } }));
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver.settle();
    }
    // Open boxes, installed apps and the network override outlive the fixture, and would change
    // what the next test sees.
    void TearDown() override
    {
        AlertBox::removeBoxes();
        DocumentInteractionController::removeAllApps();
        platform::Reachability::shared().setOverride(std::nullopt);
    }

    // Gives null when the top is another kind of controller, such as the bare root before a file
    // has been pushed.
    std::shared_ptr<FileDisplayViewController> shown() const
    {
        return std::dynamic_pointer_cast<FileDisplayViewController>(navigation->topViewController());
    }
    // The two preset masks go through their own static openers. Another mask builds the screen by
    // hand, where the file must be set before the screen is presented. When a question comes
    // first, the screen is pushed after the answer, so the caller has to ask shown() again.
    std::shared_ptr<FileDisplayViewController> open(const std::shared_ptr<WorkFile>& file,
        std::int64_t mask = FileDisplayViewController::kAllActions)
    {
        if (mask == FileDisplayViewController::kAllActions)
            FileDisplayViewController::presentViewControllerWithItem(file);
        else if (mask == FileDisplayViewController::kNetDiskActions)
            FileDisplayViewController::presentViewForNetDiskFile(file);
        else {
            auto screen = FileDisplayViewController::initWithOption(mask);
            screen->setWorkFile(file);
            screen->presentViewToCheck();
        }
        driver.settle();
        return shown();
    }
    // Counts by path whatever the method; the comparison adds 1 for a match.
    std::size_t requestsTo(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& r : service.requests())
            n += r.path == path;
        return n;
    }
    // Keeps the order of the sheet, which the mask test compares too. Without a visible alert the
    // list is empty.
    std::vector<std::string> sheetTitles() const
    {
        std::vector<std::string> titles;
        if (auto sheet = driver.visibleAlert())
            for (const auto& action : sheet->actions())
                titles.push_back(action->title());
        return titles;
    }

    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation =
        platform::NavigationController::create(std::make_shared<platform::ViewController>());
    // Takes the window, so it must stay declared below it.
    platform::testing::ScreenDriver driver { window };
};

TEST_F(FileDisplayTest, AsksBeforeALargeDownloadOnlyOnTheMobileNetwork)
{
    // The download stays open for good, so no failure alert can be mistaken for the question about
    // mobile data.
    service.on("GET", "/files/big", FakeRestReply::never());
    auto cached = shownFile("C1", "已下载.txt", 3 << 20, service.url("/files/big"));
    putInCache(*cached, "cached text");
    struct Case {
        std::shared_ptr<WorkFile> file;
        NetworkStatus network;
        bool asks;
    };
    // The limit is 2 MiB, or 2 * 1024 * 1024 = 2097152 bytes. One byte less passes without a
    // question, and the exact limit asks. The cached file states 3 MiB but needs no download, so
    // it does not ask, and neither does Wi-Fi.
    const Case cases[] = {
        { shownFile("B1", "小.pdf", 2097151, service.url("/files/big")), NetworkStatus::ReachableViaWWAN, false },
        { shownFile("B2", "大.pdf", 2097152, service.url("/files/big")), NetworkStatus::ReachableViaWWAN, true },
        { cached, NetworkStatus::ReachableViaWWAN, false },
        { shownFile("B3", "大.pdf", 2097152, service.url("/files/big")), NetworkStatus::ReachableViaWiFi, false },
    };
    for (const Case& c : cases) {
        platform::Reachability::shared().setOverride(c.network);
        auto screen = open(c.file);
        auto alert = driver.visibleAlert();
        EXPECT_EQ(alert != nullptr, c.asks) << c.file->length();
        if (alert) {
            EXPECT_EQ(alert->message(), filepreview::kMobileQuestion);
            ASSERT_TRUE(driver.answerAlert("确定"));
            driver.settle();
            // The screen appears once the question is answered, so the pointer from open() is out
            // of date.
            screen = shown();
        }
        ASSERT_TRUE(screen) << c.file->name();
        EXPECT_EQ(screen->workFile(), c.file);
        // Leaves the screen, so the next case finds its own file on top and not this one.
        screen->backButtonPressed();
        driver.settle();
    }
}

TEST_F(FileDisplayTest, TheChatsFileRowsOpenThroughTheAskingOpener)
{
    service.on("GET", "/files/big", FakeRestReply::never());
    // Installs the hook through which the chat opens a file. Calling the hook instead of the
    // screen proves that this way in asks the same question.
    registerFilesScreens();
    auto& preview = AppLifecycleHooks::shared().presentFilePreview;
    ASSERT_TRUE(preview);
    platform::Reachability::shared().setOverride(NetworkStatus::ReachableViaWWAN);
    auto file = shownFile("B9", "大.pdf", 3 << 20, service.url("/files/big"));
    preview(file);
    driver.settle();
    auto alert = driver.visibleAlert();
    ASSERT_TRUE(alert) << "a large download on the mobile network asks first";
    EXPECT_EQ(alert->message(), filepreview::kMobileQuestion);
    ASSERT_TRUE(driver.answerAlert("确定"));
    driver.settle();
    auto screen = shown();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->workFile(), file);
    screen->backButtonPressed();
    driver.settle();
    // The hooks belong to the process, so they are emptied again for the tests that follow.
    AppLifecycleHooks::shared() = AppLifecycleHooks();
    LocalCache::instance().hooks().didOpenCommonDB = nullptr;
    LocalCache::instance().hooks().clearUploadList = nullptr;
}

TEST_F(FileDisplayTest, ShowsProgressThenTheFileAndReportsAFailedDownload)
{
    const std::string text(200000, 'x');
    // Sent in pieces of 40000, the 200000 bytes take five steps, which leaves time to see the
    // loading state below.
    service.on("GET", "/files/T1", FakeRestReply::streamed(text, 40000, 0.01));
    auto screen = open(shownFile("T1", "说明.txt", 200000, service.url("/files/T1")));
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->isLoading());
    EXPECT_FALSE(screen->loadingView->isHidden());
    ASSERT_TRUE(runUntil([&] { return !screen->isLoading(); }));
    driver.settle();
    EXPECT_TRUE(screen->loadingView->isHidden());
    EXPECT_FALSE(screen->displayView->isHidden());
    EXPECT_EQ(screen->title(), "说明.txt");
    EXPECT_EQ(screen->displayWebView->mimeType(), "text/plain");
    EXPECT_EQ(screen->displayWebView->pageText(), text);
    screen->backButtonPressed();
    driver.settle();

    service.on("GET", "/files/T2", FakeRestReply::text("gone", 404));
    screen = open(shownFile("T2", "丢失.doc", 10, service.url("/files/T2")));
    // Settling inside the condition lets the alert come up while the wait is still running.
    ASSERT_TRUE(runUntil([&] {
        driver.settle();
        return driver.visibleAlert() != nullptr;
    }));
    EXPECT_EQ(driver.visibleAlert()->message(), filepreview::kDownloadFailed);
    ASSERT_TRUE(driver.answerAlert("确定"));
    driver.settle();
    // A failure leaves the loading state in place, so isLoading() does not prove that a download
    // is under way. What changes is the bottom button, which now closes the screen.
    EXPECT_TRUE(screen->isLoading());
    EXPECT_FALSE(screen->loadingView->isHidden());
    ASSERT_TRUE(driver.tap("FileDisplayViewController.bottom")) << "after a failure the button leaves";
    driver.settle();
    EXPECT_NE(shown(), screen);
}

TEST_F(FileDisplayTest, PagesShowAsTextWithoutTheirFileAsBase)
{
    auto page = shownFile("H1", "公告.html", 60, "");
    putInCache(*page, "<html><script>alert(1)</script><a href='file:///etc/passwd'>x</a></html>");
    auto screen = open(page);
    ASSERT_TRUE(screen);
    // As plain text the script does not run and the link is not live.
    EXPECT_EQ(screen->displayWebView->mimeType(), "text/plain");
    // rfind with position 0 tests the start of the text, so npos means that the page's URL does
    // not begin with "file:". The page therefore has no local folder as its base.
    EXPECT_EQ(screen->displayWebView->currentURL().rfind("file:", 0), std::string::npos);
}

TEST_F(FileDisplayTest, ALargePictureIsOfferedToAnotherApp)
{
    // 16 << 20 is 16777216 bytes, enough for the screen to hide the view and offer another app
    // instead.
    auto picture = shownFile("P1", "全景.png", 16 << 20, "");
    putInCache(*picture, "", 16u << 20);
    auto screen = open(picture);
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->displayView->isHidden());
    EXPECT_EQ(screen->fileNameLabel->text(), filepreview::kTooLarge);
    EXPECT_TRUE(driver.isShown(FileDisplayViewController::kChooseAppTitle));

    // No app on the phone takes it.
    ASSERT_TRUE(driver.tap(FileDisplayViewController::kChooseAppTitle));
    driver.settle();
    EXPECT_TRUE(driver.isShown(filepreview::kNoOtherApp));

    // The app is matched by the extension it declares. It then appears in the choice under its
    // name, and picking it must hand over the whole file.
    DocumentInteractionController::installApp({ "看图", { "png" } });
    ASSERT_TRUE(driver.tap(FileDisplayViewController::kChooseAppTitle));
    driver.settle();
    ASSERT_TRUE(driver.answerAlert("看图"));
    driver.settle();
    ASSERT_EQ(DocumentInteractionController::deliveries().size(), 1u);
    EXPECT_EQ(DocumentInteractionController::deliveries()[0].bytes.size(), 16u << 20);
}

TEST_F(FileDisplayTest, TheMaskDecidesTheActionsAndTheDownloadReport)
{
    struct Case {
        std::int64_t mask;
        std::vector<std::string> titles;  // empty: no "more" button
        bool reported;
    };
    // 15 and 7 differ in the bit of value 8, which adds 保存至网盘 to the sheet; with that bit set, no
    // download report is sent. With mask 0 there is no action and so no button, but the report
    // still goes out.
    const Case cases[] = {
        { 15, { "收藏", "发送给联系人", "保存至网盘", "用其他应用打开", "取消" }, false },
        { 7, { "收藏", "发送给联系人", "用其他应用打开", "取消" }, true },
        { 0, {}, true },
    };
    int n = 0;
    for (const Case& c : cases) {
        // The running number gives each case its own id, so no case finds the cache file of
        // another.
        auto file = shownFile("M" + std::to_string(++n), "表格.txt", 5, "");
        putInCache(*file, "a,b,c");
        // Earlier cases have already sent reports, so growth from this count is what matters, not
        // the total.
        const std::size_t reportsBefore = requestsTo("/api/onlinedisk/putDownloadUser");
        auto screen = open(file, c.mask);
        ASSERT_TRUE(screen) << c.mask;
        const bool hasMore = driver.findText(FileDisplayViewController::kMoreLabel) != nullptr;
        EXPECT_EQ(hasMore, !c.titles.empty()) << c.mask;
        if (hasMore) {
            ASSERT_TRUE(driver.tap(FileDisplayViewController::kMoreLabel));
            driver.settle();
            EXPECT_EQ(sheetTitles(), c.titles) << c.mask;
            ASSERT_TRUE(driver.answerAlert("取消"));
            driver.settle();
        }
        if (c.reported) {
            ASSERT_TRUE(runUntil([&] { return requestsTo("/api/onlinedisk/putDownloadUser") > reportsBefore; }));
            // The file is cached and needs no download, so the report is the latest request on
            // record.
            const auto report = service.requests().back();
            EXPECT_EQ(report.method, "PUT");
            EXPECT_EQ(report.queryValue("userId"), "1001");
            EXPECT_EQ(report.queryValue("fileId"), file->fileId());
        } else {
            // A request that must not come cannot be waited for. The condition stays false, so the
            // time limit runs out and gives a late report its chance to arrive.
            runUntil([] { return false; }, 0.2);
            EXPECT_EQ(requestsTo("/api/onlinedisk/putDownloadUser"), reportsBefore) << c.mask;
        }
        screen->backButtonPressed();
        driver.settle();
    }
}

TEST_F(FileDisplayTest, ShowsOnlyLocalFilesTheAppWrote)
{
    const std::string chatFile = chatImageCacheDirectory() + "/m7.txt";
    platform::AtomicFile::write(chatFile, "from the chat");
    auto screen = open(shownFile("L1", "聊天.txt", 13, chatFile));
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->displayView->isHidden());
    EXPECT_EQ(screen->displayWebView->pageText(), "from the chat");
    screen->backButtonPressed();
    driver.settle();

    // This file exists and its 16 bytes match the stated length, so its place outside the chat's
    // cache folder is what keeps it hidden.
    const std::string secret = platform::Sandbox::documents() + "/secret.txt";
    platform::AtomicFile::write(secret, "not for the chat");
    screen = open(shownFile("L2", "secret.txt", 16, secret));
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->displayView->isHidden()) << "another file of the app is not shown";
    EXPECT_NE(screen->displayWebView->pageText(), "not for the chat");
}

} // namespace
