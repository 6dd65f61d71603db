#include "TaskScreenFixture.h"

#include <atomic>
#include <mutex>

#include "OAAppDelegate.h"
#include "baseViewController/ContactPickerRequest.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "chat/NetDiskFilePickerRequest.h"
#include "files/OAFileCenterFile.h"
#include "media/picker/PVImagePickerController.h"
#include "platform/devices/ImagePickerController.h"
#include "platform/devices/PhotoLibrary.h"
#include "platform/devices/PhotoLibraryState.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "tasks/KVDProjectTaskAccessoryCell.h"
#include "tasks/KVDProjectTaskAccessoryViewController.h"

namespace projectclienttest {

using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using Screen = KVDProjectTaskAccessoryViewController;

// The attachments screen with stand-ins for the net disk's pickers and the
// contact picker, and an upload route that can fail from a given picture on
// or answer without "url".
class TaskAccessoryScreenTest : public TaskScreenFixture {
public:
    // The base fixture is set up first and torn down last, so the factories and routes added here
    // sit on top of what it prepares.
    void SetUp() override
    {
        TaskScreenFixture::SetUp();
        // The three factories capture this, so they must not outlive the fixture; TearDown takes
        // them out of the registry by the same names.
        ScreenFactoryRegistry::registerFactory<NetDiskFilePickerRequest>(Screen::kNetDiskFilePicker,
            [this](const NetDiskFilePickerRequest& request) {
                filePicks.push_back(request);
                return std::make_shared<platform::ViewController>();
            });
        ScreenFactoryRegistry::registerFactory<OAAppDelegate::FolderPickerRequest>(Screen::kNetDiskFolderPicker,
            [this](const OAAppDelegate::FolderPickerRequest& request) {
                folderPicks.push_back(request);
                return std::make_shared<platform::ViewController>();
            });
        ScreenFactoryRegistry::registerFactory<ContactPickerRequest>(OAAppDelegate::kContactBookViewController,
            [this](const ContactPickerRequest& request) {
                contactPicks.push_back(request);
                return std::make_shared<platform::ViewController>();
            });
        // Uploads are numbered from 1 in the order they arrive, and the number becomes the id.
        // With failFrom = 2 the first one answers "up1", while the second and third are refused.
        service.on("POST", "/api/files/uploader", [this](const FakeRestRequest&) {
            const int n = ++uploads;
            if (failFrom && n >= failFrom)
                return FakeRestReply::json({ { "status", "50001" }, { "message", "文件太大" } });
            const std::string id = "up" + std::to_string(n);
            Json data { { "id", id } };
            // The status still says success, so only the absent "url" can tell the screen that the
            // picture is not usable.
            if (!withoutUrl)
                data["url"] = "http://img/" + id;
            return FakeRestReply::json({ { "status", "0" }, { "data", data } });
        });
        service.on("POST", "/api/onlinedisk/upload", FakeRestReply::json({ { "status", "0" }, { "data", Json::object() } }));
        // The library is a process-wide singleton. Emptying it lets albumPhotos() be compared with
        // plain counts such as 0 and 1.
        platform::PhotoLibrary::shared().reset();
        platform::PhotoLibrary::setAuthorizationStatus(platform::AuthorizationStatus::Authorized);
        platform::ImagePickerController::setSourceTypeAvailable(platform::ImagePickerSourceType::Camera, true);
    }
    void TearDown() override
    {
        // The registry must not keep lambdas that point into a fixture about to be destroyed, so
        // the names are removed before anything else.
        for (const char* name : { Screen::kNetDiskFilePicker, Screen::kNetDiskFolderPicker, OAAppDelegate::kContactBookViewController })
            ScreenFactoryRegistry::unregisterFactory(name);
        platform::PhotoLibrary::shared().reset();
        platform::PhotoLibrary::setAuthorizationStatus(platform::AuthorizationStatus::Authorized);
        platform::ImagePickerController::setSourceTypeAvailable(platform::ImagePickerSourceType::Camera, true);
        TaskScreenFixture::TearDown();
    }

    // Full addresses on the fake service, numbered from 1: pictures(2) ends in p1 and p2. The
    // edits are expected to send only that last part.
    Json pictures(int n) const
    {
        Json list = Json::array();
        for (int i = 1; i <= n; ++i)
            list.push_back(service.url("/files/p" + std::to_string(i)));
        return list;
    }
    // Builds one net-disk file as the service would list it. The id also goes into the name, so
    // "f1" is shown as 文档f1.pdf.
    static Json fileJson(const std::string& id)
    {
        return { { "id", id }, { "name", "文档" + id + ".pdf" }, { "length", 2048 }, { "createdAt", "1772676000000" } };
    }
    // The task is handed over before the push, so the screen already has it when it is put on the
    // stack.
    std::shared_ptr<Screen> openTask(const Json& task)
    {
        auto screen = std::make_shared<Screen>();
        screen->setTask(taskOf(task));
        push(screen);
        return screen;
    }
    // Taps the add button and the sheet's choice.
    void add(Screen& screen, const char* choice)
    {
        // The button is there only for someone who may change the task. A failed ASSERT leaves
        // just this helper and the test carries on, which is why callers check the picker or
        // message they get next.
        auto item = screen.navigationItem().rightBarButtonItem();
        ASSERT_TRUE(item);
        ASSERT_TRUE(driver->tap(item->view()));
        ASSERT_TRUE(driver->answerAlert(choice));
    }
    // Files are in section 1 and row counts from 0 there. The result is null when no cell of this
    // type is found, so callers assert it first.
    std::shared_ptr<KVDProjectTaskAccessoryCell> fileRow(Screen& screen, int row)
    {
        return std::dynamic_pointer_cast<KVDProjectTaskAccessoryCell>(
            screen.tableView()->cellForRow(platform::IndexPath::forRow(row, 1)));
    }
    // Counts all assets in the shared library, including those a test has put there with addAsset.
    std::size_t albumPhotos() const { return platform::PhotoLibrary::shared().state()->assets.size(); }
    std::size_t requestsTo(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& request : service.requests())
            n += request.path == path;
        return n;
    }

    // The recorded requests keep their callbacks, so a test can answer as the user would by
    // calling done or picked on an entry.
    std::vector<NetDiskFilePickerRequest> filePicks;
    std::vector<OAAppDelegate::FolderPickerRequest> folderPicks;
    std::vector<ContactPickerRequest> contactPicks;
    // Atomic, as are the two settings below, so the route handler may use them from a thread other
    // than the test's.
    std::atomic<int> uploads = 0;
    // The number of the first upload to be refused; later ones are refused too. 0 lets them all
    // through.
    std::atomic<int> failFrom = 0;
    std::atomic<bool> withoutUrl = false;
};

TEST_F(TaskAccessoryScreenTest, PicturesAndFilesAreSavedAsTheScreenChangedThem)
{
    // The second of three pictures deleted.
    auto three = taskJson("t1", kMe, {}, {}, { { "attachments", pictures(3) } });
    // The service's answer to the edit: the first and third picture, as they should be once the
    // second is gone. It has to be in place before the deletion is confirmed.
    auto saved = three;
    saved["attachments"] = Json::array({ pictures(3)[0], pictures(3)[2] });
    answerEditWith(saved);
    auto screen = openTask(three);
    EXPECT_FALSE(screen->tableView()->isHidden());
    // The index counts from 0, so 1 is the picture p2.
    screen->succseeBlockShowPhoto(1);
    ASSERT_TRUE(driver->answerAlert("确定"));
    // savedNotices runs on through the whole test, so the second save below waits for 2.
    ASSERT_TRUE(settleUntil([&] { return savedNotices == 1; }));
    // The task holds full addresses, but the edit names each picture by the last part of its
    // address only.
    EXPECT_EQ(editedTasks().back()["attachments"], Json::array({ "p1", "p3" }));
    EXPECT_EQ(screen->task()->images().size(), 2u);

    // The net-disk picker's choice replaces the files: f1 unticked, f3 added.
    navigation->popToViewController(opener.get(), false);
    auto withFiles = taskJson("t2", kMe, {}, {}, { { "newAttachments", Json::array({ fileJson("f1"), fileJson("f2") }) } });
    // The answer still lists f1 and f2. That does not matter here, because the checks below read
    // the request that was sent and not the task that came back.
    answerEditWith(withFiles);
    screen = openTask(withFiles);
    add(*screen, Screen::kNetDisk);
    ASSERT_EQ(filePicks.size(), 1u);
    // The limit stays 8 although two files are attached: the choice replaces the list, so the two
    // are passed as already selected and not taken off the limit.
    EXPECT_EQ(filePicks[0].maximum, 8u);
    EXPECT_EQ(filePicks[0].selected.size(), 2u);
    // Plays the user who confirms f2 and f3. Since f1 is not handed back, it has to disappear from
    // the task.
    filePicks[0].done({ OAFileCenterFile::instanceFromDict(fileJson("f2")), OAFileCenterFile::instanceFromDict(fileJson("f3")) });
    ASSERT_TRUE(settleUntil([&] { return savedNotices == 2; }));
    Json ids = Json::array();
    // A copy, so the loop below does not depend on how long the result of editedTasks() lives.
    const Json sentFiles = editedTasks().back()["newAttachments"];
    // Files are sent as objects, unlike pictures, so only their ids are collected for the
    // comparison, in the order sent.
    for (const auto& file : sentFiles)
        ids.push_back(file.value("id", ""));
    EXPECT_EQ(ids, Json::array({ "f2", "f3" }));
    EXPECT_EQ(top(), screen);
}

TEST_F(TaskAccessoryScreenTest, AddingKeepsToEightAndTheCameraNeedsOne)
{
    // Five pictures leave room for three in the album.
    auto screen = openTask(taskJson("t1", kMe, {}, {}, { { "attachments", pictures(5) } }));
    add(*screen, Screen::kAlbum);
    auto picker = std::dynamic_pointer_cast<PVImagePickerController>(screen->presentedViewController());
    ASSERT_TRUE(picker);
    // 8 − 5 = 3: pictures already on the task count against the limit, unlike the net-disk
    // picker's maximum.
    EXPECT_EQ(picker->maximumNumberOfSelection(), 3u);
    screen->pv_imagePickerControllerDidCancel(*picker);
    driver->settle();

    // Eight are refused for the album and the camera alike.
    navigation->popToViewController(opener.get(), false);
    screen = openTask(taskJson("t2", kMe, {}, {}, { { "attachments", pictures(8) } }));
    // With eight pictures no place is left (8 − 8 = 0), so the message must come instead of a
    // picker, whichever source was chosen.
    for (const char* choice : { Screen::kAlbum, Screen::kCamera }) {
        SCOPED_TRACE(choice);
        add(*screen, choice);
        EXPECT_TRUE(driver->isShown(Screen::kTooManyPictures));
        EXPECT_FALSE(screen->presentedViewController());
        // Time passes before the next choice; a message still up from the album round would let
        // the camera round pass without one of its own.
        clock.advance(2.5);
        driver->settle();
    }

    // No camera: the message for 3 s.
    navigation->popToViewController(opener.get(), false);
    screen = openTask(taskJson("t3", kMe));
    // Changes a process-wide setting for the rest of this test; TearDown turns the camera on
    // again.
    platform::ImagePickerController::setSourceTypeAvailable(platform::ImagePickerSourceType::Camera, false);
    add(*screen, Screen::kCamera);
    EXPECT_TRUE(driver->isShown(Screen::kNoCamera));
    // The two steps bracket the 3 seconds: at 2.5 s the message must still be up, at 3.5 s it must
    // be gone.
    clock.advance(2.5);
    driver->settle();
    EXPECT_TRUE(driver->isShown(Screen::kNoCamera));
    clock.advance(1);
    driver->settle();
    EXPECT_FALSE(driver->isShown(Screen::kNoCamera));
    // Cancelling and being refused send no edit in any of the three parts.
    EXPECT_EQ(editedTasks().size(), 0u);
}

TEST_F(TaskAccessoryScreenTest, CameraPicturesGoToTheAlbumOnlyWithPermissionAskedOnce)
{
    // Set before the camera is used, so that the first picture is the one that brings up the
    // permission question.
    platform::PhotoLibrary::setAuthorizationStatus(platform::AuthorizationStatus::NotDetermined);
    auto task = taskJson("t1", kMe);
    auto saved = task;
    saved["attachments"] = Json::array({ "http://img/up1" });
    answerEditWith(saved);
    auto screen = openTask(task);
    add(*screen, Screen::kCamera);
    auto camera = std::dynamic_pointer_cast<platform::ImagePickerController>(screen->presentedViewController());
    ASSERT_TRUE(camera);
    camera->takePicture();
    // The question comes after the picture is taken, not when the camera opens.
    ASSERT_TRUE(settleUntil([&] { return driver->visibleAlert() != nullptr; })) << "the photo library asks";
    ASSERT_TRUE(driver->answerAlert("不允许"));
    // The permission concerns only the copy in the album. The picture still goes to the service
    // and is added to the task.
    ASSERT_TRUE(settleUntil([&] { return savedNotices == 1; })) << "a refusal does not stop the upload";
    EXPECT_EQ(editedTasks().back()["attachments"], Json::array({ "up1" }));
    EXPECT_EQ(albumPhotos(), 0u);

    // Asked once: the next picture goes up without a question, and not into
    // the album.
    add(*screen, Screen::kCamera);
    camera = std::dynamic_pointer_cast<platform::ImagePickerController>(screen->presentedViewController());
    ASSERT_TRUE(camera);
    camera->takePicture();
    ASSERT_TRUE(settleUntil([&] { return savedNotices == 2; }));
    // The first refusal stands, so no alert may be open once the second picture has been saved.
    EXPECT_FALSE(driver->visibleAlert());
    EXPECT_EQ(albumPhotos(), 0u);

    // Allowed: the picture is kept in the album as well.
    platform::PhotoLibrary::setAuthorizationStatus(platform::AuthorizationStatus::Authorized);
    add(*screen, Screen::kCamera);
    camera = std::dynamic_pointer_cast<platform::ImagePickerController>(screen->presentedViewController());
    ASSERT_TRUE(camera);
    camera->takePicture();
    // Both conditions are awaited together, because the edit and the copy into the album need not
    // finish in a fixed order.
    ASSERT_TRUE(settleUntil([&] { return savedNotices == 3 && albumPhotos() == 1; }));

    // An upload answered without "url" saves nothing.
    withoutUrl = true;
    add(*screen, Screen::kCamera);
    camera = std::dynamic_pointer_cast<platform::ImagePickerController>(screen->presentedViewController());
    ASSERT_TRUE(camera);
    camera->takePicture();
    ASSERT_TRUE(waitForText(Screen::kCameraUploadFailed));
    // Still the three edits from before: the fourth picture was uploaded but gave no address to
    // attach.
    EXPECT_EQ(editedTasks().size(), 3u);
}

TEST_F(TaskAccessoryScreenTest, AnAlbumUploadThatPartlyFailsSavesWhatWentUpAndSaysHowManyFailed)
{
    // Three pictures are picked below. The first becomes up1 and the other two are refused, which
    // gives the 2 in the message.
    failFrom = 2;
    auto task = taskJson("t1", kMe, {}, {}, { { "attachments", pictures(1) } });
    auto saved = task;
    saved["attachments"] = Json::array({ pictures(1)[0], "http://img/up1" });
    answerEditWith(saved);
    auto screen = openTask(task);
    auto& library = platform::PhotoLibrary::shared();
    std::vector<PVPickedAsset> picked;
    // The red part differs for each picture (0, 20, 40), so the library gets three distinct
    // photos.
    for (int i = 0; i < 3; ++i)
        picked.emplace_back(library.addAsset(platform::PhotoLibrary::photoSeed(40, 30, platform::Color::rgb(20 * i, 90, 160), 1.0e9), {}));
    add(*screen, Screen::kAlbum);
    auto picker = std::dynamic_pointer_cast<PVImagePickerController>(screen->presentedViewController());
    ASSERT_TRUE(picker);
    // Hands over the assets as the picker would on confirming, without tapping through its grid.
    screen->pv_imagePickerControllerDidFinishPickingAssets(*picker, picked);
    ASSERT_TRUE(settleUntil([&] { return savedNotices == 1; }));
    // The picture already on the task stays first and the one that went up follows; the failed
    // ones leave no gap.
    EXPECT_EQ(editedTasks().back()["attachments"], Json::array({ "p1", "up1" }));
    ASSERT_TRUE(waitForText("2张图片上传失败"));
    EXPECT_EQ(screen->task()->images().size(), 2u);
}

TEST_F(TaskAccessoryScreenTest, FileRowsSendToAContactAndSaveToTheNetDiskWithoutChangingTheTask)
{
    auto screen = openTask(taskJson("t1", kMe, {}, {}, { { "newAttachments", Json::array({ fileJson("f1") }) } }));
    auto row = fileRow(*screen, 0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->accessoryName()->text(), "文档f1.pdf");

    ASSERT_TRUE(driver->tap(row->moreButton()));
    ASSERT_TRUE(driver->answerAlert(KVDProjectTaskAccessoryCell::kSaveToNetDisk));
    ASSERT_EQ(folderPicks.size(), 1u);
    // Plays the choice of a folder; only its id appears in the request that follows.
    folderPicks[0].picked({ { "id", "folder9" }, { "name", "资料" } });
    ASSERT_TRUE(waitForText(Screen::kSaved));
    // The upload being the last request also shows that nothing was sent after it.
    const auto upload = service.lastRequest();
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->path, "/api/onlinedisk/upload");
    // The whole body is compared, so an extra key would fail. A body that is not JSON becomes null
    // and fails the comparison too.
    EXPECT_EQ(upload->json().value_or(Json()), (Json { { "folderId", "folder9" }, { "fileList", Json::array({ "f1" }) } }));
    EXPECT_EQ(top(), screen);
    EXPECT_EQ(editedTasks().size(), 0u);

    ASSERT_TRUE(driver->tap(row->moreButton()));
    ASSERT_TRUE(driver->answerAlert(KVDProjectTaskAccessoryCell::kSendTo));
    ASSERT_EQ(contactPicks.size(), 1u);
    // A file goes to one contact, so the picker must not allow several. This part stops once the
    // picker has been asked for.
    EXPECT_FALSE(contactPicks[0].selMulti);
    EXPECT_EQ(editedTasks().size(), 0u);
}

TEST_F(TaskAccessoryScreenTest, OnlyThoseWhoMayChangeTheTaskAddAndActOnRows)
{
    struct Case {
        const char* label;
        Json task;
        bool changes;
    };
    const Json files { { "newAttachments", Json::array({ fileJson("f1") }) } };
    // The user is the creator, then a principal of a colleague's task, then neither; only the
    // first two may change it.
    const Case cases[] = {
        { "creator", taskJson("t1", kMe, {}, {}, files), true },
        { "principal", taskJson("t1", kColleague, { kMe }, {}, files), true },
        { "outsider", taskJson("t1", kColleague, { "3005" }, {}, files), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto screen = openTask(c.task);
        EXPECT_EQ(bool(screen->navigationItem().rightBarButtonItem()), c.changes);
        auto row = fileRow(*screen, 0);
        ASSERT_TRUE(row);
        // An outsider still sees the file row, only without its button for more actions.
        EXPECT_EQ(!row->moreButton()->isHidden(), c.changes);
        navigation->popToViewController(opener.get(), false);
        driver->settle();
    }
    // Without pictures and files only the empty state shows.
    auto empty = openTask(taskJson("t2", kMe));
    EXPECT_TRUE(empty->tableView()->isHidden());
    EXPECT_FALSE(empty->emptyState().title->isHidden());
}

} // namespace projectclienttest
