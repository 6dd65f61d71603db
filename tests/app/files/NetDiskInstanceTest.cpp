/*
 * Drives the net disk's upload queue against a fake service and checks what reaches the server,
 * the store and the listeners. Staging a file copies it to disk and queues it, a start sends it in
 * chunks of 51200 bytes, and a registration then puts it in its folder. Tests that play a restart
 * build a second NetDiskInstance on the same store. Manager and store outlive a single test, so
 * the fixture empties and unhooks them. Gates hold replies back and retries wait on a virtual
 * clock, which lets a test choose the order of events.
 */
#include "AppLifecycleHooks.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/customViews/AlertBox.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "files/NetDiskInstance.h"
#include "files/NetDiskModel.h"
#include "platform/devices/PhotoAsset.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/LocalCache.h"
#include "support/FakeRestService.h"
#include "support/NetDiskRoutes.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>

using testsupport::runUntil;

namespace {

// The letter depends on the position: i * 13 % 26 is 0 for even i and 13 for odd i, so salt 0
// gives "anan..." and salt 3 gives "dqdq...". Files of equal size need different salts to be told
// apart.
std::string netDiskBytes(std::size_t size, char salt = 0)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + (i * 13 + static_cast<std::size_t>(salt)) % 26);
    return bytes;
}

// Counts what the app posts under one name.
class PostCounter {
public:
    explicit PostCounter(const char* name)
    {
        // The callback captures this, so the counter has to stay at one address for as long as it
        // is registered.
        token_ = platform::NotificationCenter::defaultCenter().addObserver(this, name,
            [this](const platform::Notification&) { ++count; });
    }
    // Unregisters before the object goes; a later post would otherwise count into freed memory.
    ~PostCounter() { platform::NotificationCenter::defaultCenter().removeObserver(token_); }
    // A copy would remove the same token a second time, while the callback went on counting into
    // the original.
    PostCounter(const PostCounter&) = delete;
    PostCounter& operator=(const PostCounter&) = delete;
    int count = 0;

private:
    platform::NotificationCenter::Token token_ = 0;
};

// Plays an open transfer list: it keeps the percentages it is told and counts the reload calls
// apart from them, so a test can tell progress from a change of the queue.
class ProgressObserver : public NetDiskModelUploadedDelegate {
public:
    void onNetDiskModelReady(const std::shared_ptr<NetDiskModel>& model) override { percents.push_back(model->percent()); }
    void onNetDiskmodelChange() override { ++changes; }
    std::vector<float> percents;
    int changes = 0;
};

// User 1001 signed in with the common database open, a screen to ask on,
// and the service taking chunks and registrations; the main loop on a
// virtual clock, so a retry comes only when the test moves the clock.
class NetDiskInstanceTest : public apptest::AppTest {
protected:
    // The fixture is new for each test, but user, client, store and manager are shared objects
    // that keep their state, so it is set again here.
    void SetUp() override
    {
        useFakeServer(service);
        QZUser::currentUser().setUserId(std::string("1001"));
        QZUser::currentUser().setOrganizationId(std::string("3003"));
        ASSERT_TRUE(store.openCommonDB());
        QZClient::instance().setDbDataSource(LocalCache::sharedInstance());
        QZClient::instance().setAccessToken("T1");
        window->setRootViewController(platform::NavigationController::create(std::make_shared<platform::ViewController>()));
        window->makeKeyAndVisible();
        driver.settle();
        // An earlier test may have left files in the shared manager. The folder set next is the
        // one the registrations are checked against.
        manager.clearUploadList();
        manager.setFolderId("D2");
    }
    // The queue is cleared while the store is still open, because the rows go with it. The hooks
    // are dropped before closeDB, so closing the store here does not call back into the manager.
    void TearDown() override
    {
        manager.clearUploadList();
        store.hooks().clearUploadList = nullptr;
        store.hooks().didOpenCommonDB = nullptr;
        AppLifecycleHooks::shared().netDiskUploadFileStart = nullptr;
        AlertBox::removeBoxes();
        store.closeDB();
        // The override holds for the whole process and would make the uploads of later tests ask
        // the mobile network question.
        platform::Reachability::shared().setOverride(std::nullopt);
    }

    // Queues a file without starting it. The check is an EXPECT because ASSERT cannot be used in a
    // function that returns a value, so a null model would still reach the caller.
    std::shared_ptr<NetDiskModel> stage(const std::string& base, const std::string& bytes)
    {
        auto model = manager.stageFile(base, "jpg", bytes, "photo");
        EXPECT_TRUE(model);
        return model;
    }
    // Waits for at least this many files. The uploaded list keeps finished files until it is
    // cleared, so a second upload in one test has to add those already there.
    bool finished(std::size_t count, NetDiskInstance& which)
    {
        return runUntil([&] { return which.uploadedList().size() >= count; });
    }
    bool finished(std::size_t count) { return finished(count, manager); }
    // The store is asked by two flags, and the caller does not know which pair its row has, so all
    // four pairs are tried. Null means that no row has this id, which is how the tests check a
    // deletion.
    std::shared_ptr<NetDiskModel> storedRow(const std::string& recodeId)
    {
        for (bool upload : { false, true })
            for (bool refresh : { false, true })
                for (auto& row : store.queryNetDiskModelStatus(upload, refresh))
                    if (row->recodeId() == recodeId)
                        return row;
        return nullptr;
    }
    // Lets answers that are on their way arrive.
    void drain() { runUntil([] { return false; }, 0.3); }

    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    // Members are built in the order they are declared: the routes need the service, and the
    // driver below needs the window.
    testsupport::NetDiskRoutes routes { service };
    LocalCache& store = LocalCache::instance();
    NetDiskInstance& manager = NetDiskInstance::instance();
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    platform::testing::ScreenDriver driver { window };
};

// The chunks and the registration are separate requests, so the test waits for the uploaded list
// first and for the folder change after it.
TEST_F(NetDiskInstanceTest, UploadsChunkByChunkAndRegistersTheFileInItsFolder)
{
    // One chunk exactly, and one byte into a second.
    for (std::size_t size : { std::size_t(51200), std::size_t(51201) }) {
        PostCounter listChanges(NetDiskInstance::kUploadFileListChange);
        PostCounter folderChanges(NetDiskInstance::kFolderChange);
        const std::string bytes = netDiskBytes(size);
        // On the second pass the first file is still in the uploaded list and its chunk is still
        // counted, so both are compared with their values from before.
        const std::size_t before = manager.uploadedList().size();
        const int chunksBefore = routes.chunkCount();
        auto model = stage("IMG_" + std::to_string(size), bytes);
        const std::string staged = model->fileUrl();
        const std::string fileName = model->fileName();
        // One post for the queued file; the finished upload brings the second, checked below.
        EXPECT_EQ(listChanges.count, 1);
        manager.uploadFileStart(0);
        ASSERT_TRUE(finished(before + 1)) << size;
        ASSERT_TRUE(runUntil([&] { return folderChanges.count == 1; })) << size;

        EXPECT_EQ(routes.bytesOf(fileName), bytes) << size;
        // 51200 bytes fill one chunk and must not bring an empty second one; 51201 leave a single
        // byte for chunk two.
        EXPECT_EQ(routes.chunkCount() - chunksBefore, size > 51200 ? 2 : 1);
        EXPECT_EQ(listChanges.count, 2);
        EXPECT_FALSE(std::filesystem::exists(staged)) << "the staged copy goes once the server has the file";
        const auto registered = routes.registrations().back();
        EXPECT_EQ(registered["folderId"], "D2");
        EXPECT_EQ(registered["fileList"], Json::array({ model->fileId() }));
        EXPECT_EQ(model->fileSize(), std::to_string(size));
        EXPECT_EQ(model->createdAt(), "2026-03-02 09:00");
        auto row = storedRow(model->recodeId());
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->isUpload());
        // isUpload is already set while chunks are being sent, so it is this flag that tells a
        // registered file from one a restart still has to deal with.
        EXPECT_TRUE(row->isRefresh());
        EXPECT_TRUE(manager.uploadingList().empty());
    }
}

// 153607 bytes make four chunks, three full ones and one of 7 bytes. Chunk 0 is acknowledged and
// chunk 1 fails, so the store holds the progress of one chunk when the second manager takes over.
TEST_F(NetDiskInstanceTest, AFreshManagerResumesAnUploadCutOffMidFileWithIdenticalBytes)
{
    auto observer = std::make_shared<ProgressObserver>();
    manager.RegisterContactView(observer);
    const std::string bytes = netDiskBytes(3 * 51200 + 7, 3);
    auto model = stage("IMG_0042", bytes);
    // The number counts chunk requests from zero over the whole test, so 1 is the second request.
    routes.failChunk(1);
    manager.uploadFileStart(0);
    // The count alone would match while the reply is still under way; waiting for isUploading to
    // drop makes sure the failure has been handled.
    ASSERT_TRUE(runUntil([&] { return routes.chunkCount() == 2 && !model->isUploading(); }));
    // The progress write stored the transfer as started: the app stops here.
    ASSERT_TRUE(storedRow(model->recodeId())->isUpload());

    // The first manager still exists, but its retry waits on the virtual clock, which is not moved
    // here, so the further chunks come from this one.
    NetDiskInstance fresh;
    // Loading also starts the queue; no uploadFileStart is needed.
    fresh.initUploadingAndloadedList();
    ASSERT_EQ(fresh.uploadingList().size(), 1u) << "a transfer under way is queued again, not dropped";
    ASSERT_TRUE(finished(1, fresh));
    EXPECT_EQ(routes.bytesOf(model->fileName()), bytes);
    // Two requests before the stop, then chunks 1, 2 and 3. Starting over would make it 2 + 4.
    EXPECT_EQ(routes.chunkCount(), 2 + 3) << "the acknowledged chunk is not sent again";
    ASSERT_TRUE(runUntil([&] { return routes.registrations().size() == 1; }));
    // TearDown clears only the shared manager, so a local one is emptied before it goes out of
    // scope.
    fresh.clearUploadList();
}

// The row has isUpload but not isRefresh, as after a stop between the last chunk and the
// registration. It has a file id and no staged copy, so it must land in the uploaded list and not
// in the queue of files to send.
TEST_F(NetDiskInstanceTest, AnUploadedButUnregisteredFileIsRegisteredAfterARestart)
{
    NetDiskModel uploaded;
    uploaded.setFileId("NF77");
    uploaded.setFileName("IMG_0077.jpg");
    uploaded.setFolderId("D9");
    uploaded.setFileType("photo");
    uploaded.setIsUpload(true);
    store.saveNetDiskModel(uploaded);

    PostCounter folderChanges(NetDiskInstance::kFolderChange);
    NetDiskInstance fresh;
    fresh.initUploadingAndloadedList();
    ASSERT_EQ(fresh.uploadedList().size(), 1u);
    ASSERT_TRUE(runUntil([&] { return folderChanges.count == 1; }));
    EXPECT_EQ(routes.registrations().at(0)["fileList"], Json::array({ "NF77" }));
    // D9 can only come from the row, since no folder was set on this manager.
    EXPECT_EQ(routes.registrations().at(0)["folderId"], "D9");
    EXPECT_TRUE(storedRow(uploaded.recodeId())->isRefresh());
    fresh.clearUploadList();
}

// The second pass must be asked again, so the No of the first pass may not outlast the clear and
// the new file at the top of the loop.
TEST_F(NetDiskInstanceTest, AsksOnceOnTheMobileNetworkAndHonoursTheAnswer)
{
    struct Case {
        const char* answer;
        bool uploads;
    };
    for (const Case& c : { Case { NetDiskInstance::kNo, false }, Case { NetDiskInstance::kYes, true } }) {
        manager.clearUploadList();
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWWAN);
        const int chunksBefore = routes.chunkCount();
        auto model = stage("IMG_m", netDiskBytes(20000));
        // The second start comes before the screen has settled, and must not put another alert
        // behind the first.
        manager.uploadFileStart(0);
        manager.uploadFileStart(0);
        driver.settle();
        auto alert = driver.visibleAlert();
        ASSERT_TRUE(alert) << c.answer;
        EXPECT_EQ(alert->message(), NetDiskInstance::kMobileQuestion);
        ASSERT_TRUE(driver.answerAlert(c.answer));
        driver.settle();
        EXPECT_FALSE(driver.visibleAlert()) << "one question, however often the queue is started";
        if (c.uploads) {
            ASSERT_TRUE(finished(1)) << c.answer;
            // The consent is kept in the file's row, not just in memory.
            EXPECT_TRUE(storedRow(model->recodeId())->is4GNetWork());
        } else {
            // Gives a chunk sent by mistake the time to show up before the counts are compared.
            drain();
            EXPECT_EQ(routes.chunkCount(), chunksBefore) << "after 否 nothing is sent";
            EXPECT_FALSE(model->isUpload());
            // The answer stands: the next start uploads without asking.
            manager.uploadFileStart(0);
            driver.settle();
            EXPECT_FALSE(driver.visibleAlert());
            // One is enough, because the clear at the top of the pass emptied the uploaded list.
            ASSERT_TRUE(finished(1));
        }
    }
}

// 120000 bytes need three chunks, so the head is unfinished after its first one, while the two
// files of 30000 bytes need one each. The gates decide whose reply is under way at each step.
TEST_F(NetDiskInstanceTest, PausingTheRunningUploadLetsTheNextGoAndAResumedOneWaitsItsTurn)
{
    auto headGate = testsupport::FakeRestGate::create();
    routes.holdChunks(headGate);
    const std::string first = netDiskBytes(120000, 1);
    auto head = stage("IMG_a", first);
    auto next = stage("IMG_b", netDiskBytes(30000, 2));
    auto last = stage("IMG_c", netDiskBytes(30000, 4));
    manager.uploadFileStart(0);
    ASSERT_TRUE(runUntil([&] { return routes.chunkCount() == 1; }));

    // The new gate is set before the old one opens, so the next file's chunk is caught too and
    // that file stays the running one during the checks below.
    auto nextGate = testsupport::FakeRestGate::create();
    routes.holdChunks(nextGate);
    manager.pauseNetDiskModel(head);
    headGate->release();
    // The second request belongs to the next file. The head may not send its own second chunk when
    // its late reply comes in.
    ASSERT_TRUE(runUntil([&] { return routes.chunkCount() == 2; })) << "a paused transfer does not hold the queue";
    EXPECT_TRUE(next->isUploading());
    EXPECT_FALSE(last->isUploading());
    EXPECT_TRUE(storedRow(head->recodeId())->isPasue());
    // Well past the retry delay, so a retry would have come by now.
    clock.advance(10);
    drain();
    EXPECT_FALSE(head->isUploading()) << "no retry of a paused transfer";

    // One transfer at a time: the resumed head waits behind the running one.
    ASSERT_TRUE(manager.resumeNetDiskModel(head));
    drain();
    // Resuming clears the pause and leaves the head queued; a third request here would mean two
    // transfers at once.
    EXPECT_EQ(routes.chunkCount(), 2);
    EXPECT_FALSE(head->isUploading());
    EXPECT_FALSE(storedRow(head->recodeId())->isPasue());

    // Cancelling a waiting transfer deletes its staged file and its row.
    const std::string lastStaged = last->fileUrl();
    EXPECT_TRUE(manager.cancelNetDiskModel(last));
    EXPECT_FALSE(std::filesystem::exists(lastStaged));
    EXPECT_FALSE(storedRow(last->recodeId()));
    EXPECT_FALSE(manager.cancelNetDiskModel(last)) << "no longer queued";

    // Lifted before the release, so the chunks still to come are answered without a gate.
    routes.holdChunks(nullptr);
    nextGate->release();
    ASSERT_TRUE(finished(2));
    // The next file was running and finishes first. The head follows, and its bytes must be whole
    // although a pause fell between its chunks.
    EXPECT_EQ(manager.uploadedList().front()->recodeId(), next->recodeId());
    EXPECT_EQ(manager.uploadedList().back()->recodeId(), head->recodeId());
    EXPECT_EQ(routes.bytesOf(head->fileName()), first);
    EXPECT_TRUE(manager.uploadingList().empty());
}

TEST_F(NetDiskInstanceTest, APausedHeadStaysPausedAndTheTransferBehindItStartsAfterARestart)
{
    auto paused = stage("IMG_p", netDiskBytes(3000, 7));
    auto waiting = stage("IMG_q", netDiskBytes(3000, 8));
    // The pause is written straight into the row, because the second manager knows these files
    // only from the store.
    paused->setIsPasue(true);
    store.updateNetDiskModel(*paused);

    NetDiskInstance fresh;
    fresh.initUploadingAndloadedList();
    ASSERT_EQ(fresh.uploadingList().size(), 2u);
    // Loading has to pass over the head and start the file behind it, again without a call to
    // uploadFileStart.
    ASSERT_TRUE(finished(1, fresh));
    EXPECT_EQ(fresh.uploadedList().front()->recodeId(), waiting->recodeId());
    // With nothing else running, this is when the queue might go on to the paused file.
    drain();
    ASSERT_EQ(fresh.uploadingList().size(), 1u);
    EXPECT_TRUE(fresh.uploadingList().front()->isPasue()) << "only the user resumes a paused transfer";
    EXPECT_EQ(routes.bytesOf(paused->fileName()), "");
    fresh.clearUploadList();
}

TEST_F(NetDiskInstanceTest, CancellingTheRunningUploadStartsTheNextOne)
{
    auto gate = testsupport::FakeRestGate::create();
    routes.holdChunks(gate);
    auto head = stage("IMG_r", netDiskBytes(120000, 5));
    auto next = stage("IMG_s", netDiskBytes(3000, 6));
    manager.uploadFileStart(0);
    ASSERT_TRUE(runUntil([&] { return routes.chunkCount() == 1; }));
    // Only the head's first chunk stays held. The cancel comes while that reply is under way, and
    // its late arrival must neither bring the head back nor stop the file behind it.
    routes.holdChunks(nullptr);
    EXPECT_TRUE(manager.cancelNetDiskModel(head));
    gate->release();
    ASSERT_TRUE(finished(1));
    EXPECT_EQ(manager.uploadedList().front()->recodeId(), next->recodeId());
    EXPECT_TRUE(manager.uploadingList().empty());
}

// There are two kinds of failure: a refusal with a message from the server pauses the file, while
// a failed connection leaves it to the retry timer.
TEST_F(NetDiskInstanceTest, ARefusalTheServerNamesIsShownAndNotRetried)
{
    routes.refuseChunks("网盘空间不足");
    auto model = stage("IMG_full", netDiskBytes(3000));
    manager.uploadFileStart(0);
    ASSERT_TRUE(runUntil([&] { return routes.chunkCount() == 1 && !model->isUploading(); }));
    driver.settle();
    EXPECT_TRUE(driver.isShown("网盘空间不足"));
    // Each round moves the clock by one retry delay and then lets the main loop run, so four
    // retries would have had their chance.
    for (int i = 0; i < 4; ++i) {
        clock.advance(NetDiskInstance::kRetrySeconds);
        drain();
    }
    EXPECT_EQ(routes.chunkCount(), 1) << "no 3 s retries of a refusal";
    // Being stored as paused, the file waits for resumeNetDiskModel, which is why the second half
    // calls it.
    EXPECT_TRUE(storedRow(model->recodeId())->isPasue());

    // A failure of the connection is still tried again.
    routes.refuseChunks("");
    // One request has been counted so far, so the first chunk after resuming is number 1 and
    // fails.
    routes.failChunk(1);
    ASSERT_TRUE(manager.resumeNetDiskModel(model));
    ASSERT_TRUE(runUntil([&] { return routes.chunkCount() == 2 && !model->isUploading(); }));
    // Nothing is called on the manager this time; the timer alone has to bring the retry.
    clock.advance(NetDiskInstance::kRetrySeconds);
    ASSERT_TRUE(finished(1));
}

TEST_F(NetDiskInstanceTest, StagedNamesNeverReuseAQueuedName)
{
    // Numbered as copies are, and never onto a name in use: "IMG(1)" picked
    // first would otherwise be given again to the next "IMG".
    auto a = stage("IMG(1)", "a");
    auto b = stage("IMG", "b");
    // IMG.jpg and IMG(1).jpg are both taken by now, so this one becomes IMG(2).jpg and the next
    // IMG(3).jpg.
    auto c = stage("IMG", "c");
    auto d = stage("IMG", "d");
    EXPECT_EQ(a->fileName(), "IMG(1).jpg");
    EXPECT_EQ(b->fileName(), "IMG.jpg");
    EXPECT_EQ(c->fileName(), "IMG(2).jpg");
    EXPECT_EQ(d->fileName(), "IMG(3).jpg");
    // Reading the copies back shows that none was written over another. Their mode must be exactly
    // 0600, open to the owner alone.
    for (const auto& [model, bytes] : { std::pair { a, "a" }, { b, "b" }, { c, "c" }, { d, "d" } }) {
        std::ifstream in(model->fileUrl());
        std::string read((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(read, bytes);
        EXPECT_EQ(std::filesystem::status(model->fileUrl()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
}

TEST_F(NetDiskInstanceTest, ClosingTheStoreEmptiesTheQueueAndItsStagedFiles)
{
    // Ties the queue to the store, so that closeDB empties it. TearDown takes the hooks out again.
    NetDiskInstance::installHooks();
    auto gate = testsupport::FakeRestGate::create();
    routes.holdChunks(gate);
    auto running = stage("IMG_x", netDiskBytes(120000));
    auto waiting = stage("IMG_y", netDiskBytes(1000));
    manager.uploadFileStart(0);
    ASSERT_TRUE(runUntil([&] { return routes.chunkCount() == 1; }));

    // The first of the running file's three chunks is still unanswered here. Its late reply meets
    // an emptied queue and a closed store, and must not bring a second chunk.
    store.closeDB();
    routes.holdChunks(nullptr);
    gate->release();
    drain();
    EXPECT_FALSE(manager.isUploadingFiles());
    EXPECT_FALSE(std::filesystem::exists(running->fileUrl()));
    EXPECT_FALSE(std::filesystem::exists(waiting->fileUrl()));
    EXPECT_EQ(routes.chunkCount(), 1);

    // The next open loads nothing of them.
    ASSERT_TRUE(store.openCommonDB());
    EXPECT_TRUE(manager.uploadingList().empty());
    EXPECT_TRUE(manager.uploadedList().empty());
    // The row has to be gone from the database as well, not just from the manager's lists.
    EXPECT_FALSE(storedRow(running->recodeId()));
}

} // namespace

// 153600 bytes make three chunks and the second one fails, so the transfer stops with one chunk of
// progress. The row must show it in both passes; only what the observer heard may differ.
TEST_F(NetDiskInstanceTest, ProgressIsStoredWhetherOrNotATransferListListens)
{
    for (bool listening : { true, false }) {
        auto observer = std::make_shared<ProgressObserver>();
        if (listening)
            manager.RegisterContactView(observer);
        auto model = stage(listening ? "IMG_L" : "IMG_Q", netDiskBytes(3 * 51200, 5));
        // The request count runs on from pass to pass, so the one to fail is given relative to it.
        routes.failChunk(routes.chunkCount() + 1);
        manager.uploadFileStart(0);
        ASSERT_TRUE(runUntil([&] { return !model->isUploading() && model->percent() > 0; })) << listening;
        auto row = storedRow(model->recodeId());
        ASSERT_TRUE(row) << listening;
        EXPECT_TRUE(row->isUpload()) << "a restart resumes the transfer; listening " << listening;
        EXPECT_GT(row->percent(), 0.f) << listening;
        EXPECT_EQ(observer->percents.empty(), !listening);
        manager.UnRegisterContactView(observer);
        // Otherwise the failed file would stand ahead of the next pass's file in the queue.
        manager.clearUploadList();
    }
}

// The observer is registered once and has to stay registered through the clear and the reload.
TEST_F(NetDiskInstanceTest, AnOpenTransferListHearsTheQueueAfterAnOrganisationSwitch)
{
    auto observer = std::make_shared<ProgressObserver>();
    manager.RegisterContactView(observer);
    // The store closes and opens again around the switch.
    manager.clearUploadList();
    manager.initUploadingAndloadedList();
    EXPECT_GE(observer->changes, 2) << "the list reloads after the clear and after the reload";

    stage("IMG_0501", netDiskBytes(2 * 51200, 7));
    manager.uploadFileStart(0);
    ASSERT_TRUE(finished(1));
    EXPECT_FALSE(observer->percents.empty()) << "progress reaches the list that stayed open";
    manager.UnRegisterContactView(observer);
}

// Picked assets are staged in the background and reported through a callback. The folder belongs
// to the pick, so it is fixed at the call and not when the bytes arrive.
TEST_F(NetDiskInstanceTest, PickedAssetsAreReadOffTheMainThreadAndQueuedUnderPlainNames)
{
    auto asset = [](const std::string& id, platform::AssetMediaType type, char salt) {
        platform::PhotoAsset::Seed seed;
        seed.mediaType = type;
        // FF D8 is how a JPEG file begins; the salt makes the three pictures differ.
        seed.jpegData = "\xFF\xD8" + netDiskBytes(300, salt);
        return std::make_shared<platform::PhotoAsset>(id, seed);
    };
    const std::vector<std::shared_ptr<platform::PhotoAsset>> picked {
        asset("IMG_0001/L0/001", platform::AssetMediaType::Image, 1),
        asset("../../etc/passwd", platform::AssetMediaType::Image, 2),
        asset("IMG_0001/L0/002", platform::AssetMediaType::Image, 3),
    };
    bool staged = false;
    manager.fileDidSelectAssets(picked, [&] { staged = true; });
    EXPECT_TRUE(manager.uploadingList().empty()) << "nothing is read on the main thread";
    manager.setFolderId("D7");  // the browser moved on meanwhile
    ASSERT_TRUE(runUntil([&] { return staged; }));
    ASSERT_EQ(manager.uploadingList().size(), 3u);
    std::set<std::string> names;
    for (const auto& model : manager.uploadingList()) {
        names.insert(model->fileName());
        EXPECT_EQ(model->folderId(), "D2") << "the folder the assets were picked for";
        EXPECT_EQ(std::filesystem::path(model->fileUrl()).parent_path(), std::filesystem::path(NetDiskInstance::stagingDirectory()));
    }
    // The slashes of an id must not reach a path. IMG_0001/L0/001 gives IMG_0001.jpg, the second
    // asset of that name gets (1), and the id that begins with dots falls back to IMG.jpg.
    EXPECT_EQ(names, (std::set<std::string> { "IMG_0001.jpg", "IMG_0001(1).jpg", "IMG.jpg" }));

    // A clear while the bytes are read drops them.
    staged = false;
    manager.fileDidSelectAssets(picked, [&] { staged = true; });
    manager.clearUploadList();
    bool after = false;
    // The empty pick serves as a marker: the test relies on picks being handled in order, so once
    // this callback has run, the dropped pick has had its turn.
    manager.fileDidSelectAssets({}, [&] { after = true; });
    ASSERT_TRUE(runUntil([&] { return after; }));
    EXPECT_FALSE(staged);
    EXPECT_TRUE(manager.uploadingList().empty());
}
