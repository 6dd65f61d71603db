/*
 * Drives the transfer list, its rows and the browser's upload command against a fake service, with
 * the real upload manager and database behind them. Files are staged or picked, the queue runs,
 * and the outcome is read from the cells on screen, from the manager's uploading and uploaded
 * lists, and from the chunks and registrations that reached the service. Gates hold chunks at the
 * service so that a transfer stays at a known point while the screen is checked. The manager, the
 * store and the reachability override are shared by the whole process, so the fixture resets them
 * around each test.
 */
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/customViews/AlertBox.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "files/FileUploadingCell.h"
#include "files/NetDiskInstance.h"
#include "files/NetDiskModel.h"
#include "files/NetDiskUploadFileList.h"
#include "files/NetDiskVC.h"
#include "files/OAFileCenterRecordCell.h"
#include "media/picker/PVImagePickerController.h"
#include "platform/devices/PhotoAsset.h"
#include "platform/devices/PhotoLibrary.h"
#include "platform/devices/VideoFiles.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Reachability.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ValueControls.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/LocalCache.h"
#include "support/FakeRestService.h"
#include "support/NetDiskRoutes.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

using testsupport::runUntil;

namespace {

// Letters that step through the alphabet by 7 from an offset set by salt: salt 1 gives B, I, P. As
// 7 and 26 share no factor, the pattern repeats only after 26 bytes, and different salts below 26
// give different files.
std::string transferBytes(std::size_t size, char salt)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('A' + (i * 7 + static_cast<std::size_t>(salt)) % 26);
    return bytes;
}

// The transfer list over the real upload manager, the common database and
// the service's chunk and registration routes.
class TransferListTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        QZUser::currentUser().setUserId(std::string("1001"));
        QZUser::currentUser().setOrganizationId(std::string("3003"));
        ASSERT_TRUE(store.openCommonDB());
        QZClient::instance().setDbDataSource(LocalCache::sharedInstance());
        QZClient::instance().setAccessToken("T1");
        platform::Reachability::shared().setOverride(NetworkStatus::ReachableViaWiFi);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver.settle();
        // The manager outlives each test, so leftovers go before anything is staged. Files staged
        // directly are then registered in D2.
        manager.clearUploadList();
        manager.setFolderId("D2");
    }
    void TearDown() override
    {
        // The queue is emptied while the database is still open.
        manager.clearUploadList();
        AlertBox::removeBoxes();
        store.closeDB();
        platform::Reachability::shared().setOverride(std::nullopt);
    }

    std::shared_ptr<NetDiskUploadFileList> showList()
    {
        auto list = std::make_shared<NetDiskUploadFileList>();
        list->isCreatePage = true;
        navigation->pushViewController(list, false);
        driver.settle();
        return list;
    }
    // Section 0 holds the queue and section 1 the finished transfers. The cell is fetched anew
    // after pending screen work has run; it is null when the row has no cell or one of another
    // type.
    std::shared_ptr<FileUploadingCell> queueRow(NetDiskUploadFileList& list, int row)
    {
        driver.settle();
        return std::dynamic_pointer_cast<FileUploadingCell>(list.tableview->cellForRow(platform::IndexPath::forRow(row, 0)));
    }
    // A missing view counts as not visible, so EXPECT_FALSE also passes for a view that is not
    // there at all.
    static bool visible(const std::shared_ptr<platform::View>& view) { return view && !view->isHidden(); }

    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    // routes is built on the service and driver on the window, so each is declared after what it
    // uses.
    testsupport::NetDiskRoutes routes { service };
    NetDiskInstance& manager = NetDiskInstance::instance();
    LocalCache& store = LocalCache::instance();
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation =
        platform::NavigationController::create(std::make_shared<platform::ViewController>());
    platform::testing::ScreenDriver driver { window };
};

// The header texts come from a static function of section and count: the queue's text leaves out a
// count of zero, the finished section's appends its 2.
TEST_F(TransferListTest, AnEmptyListShowsOnlyItsEmptyState)
{
    auto list = showList();
    EXPECT_EQ(list->title(), NetDiskUploadFileList::kTitle);
    EXPECT_TRUE(visible(list->blankParent));
    EXPECT_EQ(list->heightForHeader(*list->tableview, 0), 0.0) << "no queue, no header";
    EXPECT_EQ(NetDiskUploadFileList::headerText(0, 0), "上传中");
    EXPECT_EQ(NetDiskUploadFileList::headerText(1, 2), "上传完成2");
}

// Three gates step the queue by hand: the first holds the head's chunk, the second IMG_i's first
// chunk, the third its second one. The chunk count at the service (1, 2, 3) tells which has
// arrived. At 120000 bytes IMG_i needs more than one chunk, so it is still running after its first
// answer and its bar can be read.
TEST_F(TransferListTest, OnlyTheRunningRowShowsProgressAndAPausedHeadLetsTheOthersGoUntilResumedOnline)
{
    auto gate = testsupport::FakeRestGate::create();
    routes.holdChunks(gate);
    manager.stageFile("IMG_h", "jpg", transferBytes(120000, 1), "photo");
    manager.stageFile("IMG_i", "jpg", transferBytes(120000, 2), "photo");
    manager.stageFile("IMG_j", "jpg", transferBytes(2000, 3), "video");
    manager.uploadFileStart(0);
    auto list = showList();
    EXPECT_FALSE(visible(list->blankParent));
    ASSERT_EQ(list->tableview->numberOfRows(0), 3);
    auto head = queueRow(*list, 0);
    ASSERT_TRUE(head);
    EXPECT_TRUE(visible(head->progressBar));
    EXPECT_TRUE(visible(head->pauseBtn));
    EXPECT_FALSE(visible(head->statusLabel));
    for (int row : { 1, 2 }) {
        auto waiting = queueRow(*list, row);
        ASSERT_TRUE(waiting);
        EXPECT_TRUE(visible(waiting->statusLabel)) << row;
        EXPECT_FALSE(visible(waiting->pauseBtn)) << row;
        EXPECT_FALSE(visible(waiting->progressBar)) << row;
    }
    EXPECT_FALSE(visible(queueRow(*list, 2)->showSeparator)) << "the last row has no separator";

    // The head's first chunk waits at the service.
    ASSERT_TRUE(runUntil([&] { return routes.chunkCount() == 1; }));
    auto model = manager.uploadingList().front();
    // Paused before the chunk's answer: the transfer behind it goes on, and
    // its own row shows its progress.
    auto behind = testsupport::FakeRestGate::create();
    // The new gate goes in before the pause, so the next transfer's first chunk is caught however
    // soon it is sent. The head's chunk stays at the old gate until that is released.
    routes.holdChunks(behind);
    driver.tap(queueRow(*list, 0)->pauseBtn);
    gate->release();
    head = queueRow(*list, 0);
    EXPECT_EQ(head->pauseBtn->title(), FileUploadingCell::kContinue);
    EXPECT_EQ(head->uploadStatus->text(), FileUploadingCell::kPaused);
    EXPECT_TRUE(model->isPasue());
    ASSERT_TRUE(runUntil([&] { return routes.chunkCount() == 2; }));
    // The third gate is in place before the second opens. IMG_i gets one answer, which moves its
    // bar above 0, and then waits again.
    auto later = testsupport::FakeRestGate::create();
    routes.holdChunks(later);
    behind->release();
    ASSERT_TRUE(runUntil([&] { return routes.chunkCount() == 3; }));
    driver.settle();
    auto running = queueRow(*list, 1);
    ASSERT_TRUE(running);
    EXPECT_TRUE(visible(running->progressBar));
    EXPECT_TRUE(visible(running->pauseBtn));
    EXPECT_GT(running->progressBar->progress(), 0.f);
    // The head's chunk was answered only after the pause, so its bar still stands at 0.
    EXPECT_EQ(queueRow(*list, 0)->progressBar->progress(), 0.f) << "the paused row keeps its own progress";
    // The hold is lifted before the waiting chunk is let go, so the chunks that follow it meet no
    // gate.
    routes.holdChunks(nullptr);
    later->release();
    ASSERT_TRUE(runUntil([&] { return manager.uploadedList().size() == 2; }));
    driver.settle();
    head = queueRow(*list, 0);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->pauseBtn->title(), FileUploadingCell::kContinue);

    // Offline the row stays paused.
    platform::Reachability::shared().setOverride(NetworkStatus::NotReachable);
    driver.tap(head->pauseBtn);
    driver.settle();
    EXPECT_EQ(head->pauseBtn->title(), FileUploadingCell::kContinue);
    EXPECT_TRUE(model->isPasue());

    platform::Reachability::shared().setOverride(NetworkStatus::ReachableViaWiFi);
    driver.tap(head->pauseBtn);
    EXPECT_EQ(head->pauseBtn->title(), FileUploadingCell::kPause);
    EXPECT_FALSE(model->isPasue());
    ASSERT_TRUE(runUntil([&] { return manager.uploadedList().size() == 3; }));
    driver.settle();
    EXPECT_EQ(list->tableview->numberOfRows(0), 0);
    EXPECT_EQ(list->tableview->numberOfRows(1), 3) << "the list heard every transfer finish";
    // The finished section follows the order of completion: the head was staged first, yet it
    // lands in row 2 behind the other two.
    auto done = std::dynamic_pointer_cast<OAFileCenterRecordCell>(list->tableview->cellForRow(platform::IndexPath::forRow(2, 1)));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->fileNameLabel->text(), "IMG_h.jpg") << "the resumed transfer finished last";
    ASSERT_TRUE(runUntil([&] { return routes.registrations().size() == 3; }));
    EXPECT_EQ(routes.registrations().front()["folderId"], "D2") << "the file lists in its folder";
}

// A cell on its own, without list or queue, is given progress and speed directly. 0.5 reads as
// 50.00%; 0.6 at speed 0 leaves that text standing; 0.95 switches the pause button off; 1.5 is out
// of range, so the bar stays at 0.95.
TEST_F(TransferListTest, ProgressNearTheEndDisablesPauseAndSpeedZeroKeepsTheText)
{
    auto model = manager.stageFile("IMG_p", "jpg", transferBytes(1000, 4), "photo");
    FileUploadingCell cell;
    cell.setNetDiskModel(model);
    cell.setProgress(0.5f, 100);
    const std::string text = cell.uploadStatus->text();
    EXPECT_NE(text.find("50.00%"), std::string::npos) << text;
    cell.setProgress(0.6f, 0);
    EXPECT_EQ(cell.uploadStatus->text(), text);
    cell.setProgress(0.95f, 100);
    EXPECT_FALSE(cell.pauseBtn->isEnabled());
    cell.setProgress(1.5f, 100);
    EXPECT_FLOAT_EQ(cell.progressBar->progress(), 0.95f) << "no progress outside 0..1";
}

TEST_F(TransferListTest, ACancelAsksThenDeletesTheStagedFileOrSaysItFinished)
{
    auto gate = testsupport::FakeRestGate::create();
    // With the head's chunk held, IMG_y is still waiting in row 1 when it is cancelled.
    routes.holdChunks(gate);
    auto head = manager.stageFile("IMG_x", "jpg", transferBytes(120000, 5), "photo");
    auto waiting = manager.stageFile("IMG_y", "jpg", transferBytes(2000, 6), "photo");
    manager.uploadFileStart(0);
    auto list = showList();
    // The path is taken before the cancel, to look for the file on disk afterwards.
    const std::string staged = waiting->fileUrl();
    driver.tap(queueRow(*list, 1)->operationBtn);
    driver.settle();
    auto alert = driver.visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), FileUploadingCell::kCancelQuestion);
    ASSERT_TRUE(driver.answerAlert("确认"));
    driver.settle();
    EXPECT_EQ(list->tableview->numberOfRows(0), 1);
    EXPECT_FALSE(std::filesystem::exists(staged));

    // The head finishes while the question is open.
    driver.tap(queueRow(*list, 0)->operationBtn);
    driver.settle();
    // The question is already open. The wait ends when the queue is empty, so the confirmation
    // comes for a transfer that is no longer uploading.
    routes.holdChunks(nullptr);
    gate->release();
    ASSERT_TRUE(runUntil([&] { return manager.uploadingList().empty(); }));
    ASSERT_TRUE(driver.answerAlert("确认"));
    driver.settle();
    alert = driver.visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), FileUploadingCell::kAlreadyFinished);
    ASSERT_TRUE(driver.answerAlert("确定"));
    EXPECT_EQ(manager.uploadedList().size(), 1u) << "nothing of the finished transfer is removed";
    EXPECT_TRUE(head->fileId().size() > 0);
}

TEST_F(TransferListTest, TheBrowsersUploadCommandQueuesPickedPicturesIntoItsFolder)
{
    service.on("GET", "/api/onlinedisk/show/*", [](const testsupport::FakeRestRequest& request) {
        const std::string id = request.path.substr(std::string("/api/onlinedisk/show/").size());
        // D5 grants every right; D6 everything but uploading (right 0).
        const Json access = id == "D5" ? Json::array({ "1", "1", "1", "1", "1", "1", "1", "1", "1" })
                                       : Json::array({ "0", "1", "1", "1", "1", "1", "1", "1", "1" });
        return testsupport::FakeRestReply::json({ { "status", "0" },
            { "data", { { "id", id }, { "access", access }, { "children", Json::array() },
                          { "fileMetaDataDTOs", Json::array() } } } });
    });
    // Opens the folder, waits for the listing that brings its rights, and chooses upload from the
    // sheet. It uses EXPECT because gtest's fatal ASSERT cannot stand in a lambda that returns a
    // value.
    auto open = [&](const std::string& folderId) {
        auto browser = std::make_shared<NetDiskVC>();
        browser->parentFolderId = folderId;
        navigation->pushViewController(browser, false);
        driver.settle();
        EXPECT_TRUE(runUntil([&] { return !browser->data().empty(); }));
        browser->showUpload();
        driver.settle();
        EXPECT_TRUE(driver.answerAlert(NetDiskVC::kUploadTitle));
        driver.settle();
        return browser;
    };

    auto refused = open("D6");
    EXPECT_TRUE(driver.isShown(NetDiskVC::kNoRight));
    EXPECT_FALSE(refused->presentedViewController()) << "no picker without the right to upload";
    AlertBox::removeBoxes();

    auto browser = open("D5");
    auto picker = std::dynamic_pointer_cast<PVImagePickerController>(browser->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->allowsMultipleSelection());
    std::vector<PVPickedAsset> picked;
    for (int i = 0; i < 3; ++i) {
        platform::PhotoAsset::Seed seed;
        // FF D8 is the marker that starts a JPEG; the letters after it differ from picture to
        // picture.
        seed.jpegData = "\xFF\xD8" + transferBytes(4000, static_cast<char>(i));
        picked.emplace_back(std::make_shared<platform::PhotoAsset>("IMG_07" + std::to_string(i) + "/L0/001", seed));
    }
    // A video goes up as its movie, not as its poster frame.
    auto video = std::make_shared<platform::PhotoAsset>("VID_0001/L0/001", platform::PhotoLibrary::videoSeed(3, 0, std::nullopt));
    picked.emplace_back(video);
    browser->pv_imagePickerControllerDidFinishPickingAssets(*picker, picked);
    driver.settle();
    EXPECT_FALSE(browser->presentedViewController()) << "the picker goes";
    // The list may be pushed some time after the picker has gone, so each poll also lets pending
    // screen work run.
    ASSERT_TRUE(runUntil([&] {
        driver.settle();
        return std::dynamic_pointer_cast<NetDiskUploadFileList>(navigation->topViewController()) != nullptr;
    }));
    ASSERT_TRUE(runUntil([&] { return manager.uploadedList().size() == 4; }));
    ASSERT_TRUE(runUntil([&] { return routes.registrations().size() == 4; }));
    // D5, not the D2 from SetUp: an upload started in a browser goes to the folder that browser
    // shows.
    for (const auto& registration : routes.registrations())
        EXPECT_EQ(registration["folderId"], "D5");
    auto list = std::dynamic_pointer_cast<NetDiskUploadFileList>(navigation->topViewController());
    driver.settle();
    EXPECT_EQ(list->tableview->numberOfRows(1), 4);
    const auto movie = platform::videoFileForAsset(*video);
    ASSERT_TRUE(movie);
    const auto movieBytes = platform::AtomicFile::read(*movie);
    ASSERT_TRUE(movieBytes);
    EXPECT_GT(movieBytes->size(), 51200u) << "more than one chunk";
    // A QuickTime movie opens with a four-byte box size, then the type ftyp and the brand qt
    // padded with two spaces: eight characters from offset 4.
    EXPECT_EQ(movieBytes->substr(4, 8), "ftypqt  ");
    // The bytes that reached the service must equal the whole movie, so a lost, repeated or
    // misplaced chunk would show here.
    EXPECT_EQ(routes.bytesOf("VID_0001.mov"), *movieBytes);
    const auto videos = std::count_if(manager.uploadedList().begin(), manager.uploadedList().end(),
        [](const auto& model) { return model->fileType() == "video" && model->fileName() == "VID_0001.mov"; });
    EXPECT_EQ(videos, 1);
}

} // namespace
