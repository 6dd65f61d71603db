/*
 * Exercises the developer screens through taps on a real window: the access password, the upload
 * of the user's databases, the connection and picker tests, the CRM samples and the background
 * keep-alive. The upload goes from a switch to a zip of "localCache", then to the file service,
 * and the URL returned there ends up in a feedback post. Screens opened by name come from a
 * process-wide factory registry, so a test that registers a factory also removes it.
 */
#include <unzip.h>

#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "OAAppDelegate.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/mqtt/MosquittoClient.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/BackgroundTasks.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "shell/BackgroundRunner.h"
#include "shell/QRBDeveloperViewController.h"
#include "shell/QZPlaceholderViewController.h"
#include "shell/TestVC.h"
#include "app/shell/ShellToolsTest.h"

using testsupport::FakeRestReply;
namespace fs = std::filesystem;

namespace {

// The names of the entries of a zip archive held in memory.
std::vector<std::string> developerZipEntries(const std::string& bytes, const std::string& scratch)
{
    // The unzip library opens archives by path, so the bytes go to a scratch file first.
    platform::AtomicFile::write(scratch, bytes);
    std::vector<std::string> names;
    unzFile zip = unzOpen64(scratch.c_str());
    // Bytes that are no archive give an empty list, which then fails the caller's comparison.
    if (!zip)
        return names;
    // Stepping past the last entry returns a status other than UNZ_OK, which ends the loop, as an
    // error does.
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK)
            names.push_back(name);
    }
    unzClose(zip);
    // Sorted so that callers can compare without relying on the order in which the archive was
    // written.
    std::sort(names.begin(), names.end());
    return names;
}

class DeveloperToolsTest : public shelltools::ShellToolsTest {
protected:
    void SetUp() override
    {
        ShellToolsTest::SetUp();
        // Presenting needs a controller already in the window, so a bare one is set as root and
        // laid out before a test starts.
        window->setRootViewController(std::make_shared<platform::ViewController>());
        window->makeKeyAndVisible();
        driver.settle();
    }
    void TearDown() override
    {
        // Message boxes are cleared here so that none left open by one test shows up in the next.
        AlertBox::removeBoxes();
        ShellToolsTest::TearDown();
    }
    // The developer screen presented as the about screen presents it.
    std::shared_ptr<QRBDeveloperViewController> presentDeveloperScreen()
    {
        auto screen = std::make_shared<QRBDeveloperViewController>();
        // The screen sits in a navigation stack of its own, so the presented controller is the
        // stack and not the screen returned here.
        auto navigation = platform::NavigationController::create(screen);
        window->rootViewController()->presentViewController(navigation, false);
        driver.settle();
        return screen;
    }

    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    // Built from the window, so it must stay declared after it: members are initialised in order
    // of declaration.
    platform::testing::ScreenDriver driver { window };
};

TEST_F(DeveloperToolsTest, AccessPasswordIsCheckedAgainstTheSettingsDigest)
{
    // The setting saved at sign-in has only the API, file and MQTT entries and no digest, so the
    // default one applies.
    EXPECT_EQ(QRBDeveloperViewController::accessPasswordDigest(),
        QRBDeveloperViewController::kDefaultAccessPasswordDigest);
    struct Case {
        const char* typed;
        bool accepted;
    } cases[] = { { "qrb2016", true }, { "QRB2016", false }, { "qrb2016 ", false }, { "", false },
        { "52677fd4e6ee9b6bf6fcf18ceb9e6118", false } };
    // The match is exact: a change of case, a trailing space or an empty entry is refused.
    for (const auto& c : cases)
        EXPECT_EQ(QRBDeveloperViewController::isAccessPassword(c.typed), c.accepted) << "'" << c.typed << "'";
}

TEST_F(DeveloperToolsTest, DataUploadZipsOnlyTheSignedInUsersDatabases)
{
    // Opens the second database, so that the archive has both the Common and the chat file to
    // carry.
    ASSERT_TRUE(store.openIMDB());
    // Another user of the device, and another organisation of this user.
    const std::string mine = store.getCommonDBPath();
    const std::string folder = fs::path(mine).parent_path().string();
    const std::string mineName = fs::path(mine).filename().string();
    // Builds the path of a neighbouring file by swapping one id in the name of the user's own
    // database, "_1001_" becoming "_1002_" with the rest unchanged. The id must occur in the name:
    // otherwise find returns npos and replace throws.
    auto renamed = [&](const std::string& from, const std::string& to) {
        std::string name = mineName;
        name.replace(name.find(from), from.size(), to);
        return folder + "/" + name;
    };
    // Plain text will do as content, since the test looks only at which file names are picked.
    platform::AtomicFile::write(renamed("_1001_", "_1002_"), "another user's database");
    platform::AtomicFile::write(renamed("_2002_", "_2003_"), "another organisation's database");

    // Gives the upload an address that the test can look for in the feedback text later.
    service.on("POST", "/api/files/uploader", [](const testsupport::FakeRestRequest&) {
        return FakeRestReply::json({ { "status", "0" }, { "data",
            { { "id", "Z1" }, { "length", "1" }, { "url", "https://files.example.com/Z1" } } } });
    });
    service.on("POST", "/api/feedback", shelltools::okReply());
    QZUser::currentUser().setFullname(std::string("张三"));

    auto screen = presentDeveloperScreen();
    EXPECT_EQ(screen->title(), "开发者模式");
    ASSERT_TRUE(screen->tableView());
    EXPECT_EQ(screen->tableView()->numberOfSections(), 2);
    EXPECT_EQ(screen->tableView()->numberOfRows(0), 1);
    EXPECT_FALSE(screen->allowTimeEnabled() || screen->allowDataEnabled());
    EXPECT_TRUE(driver.screenshot((fs::current_path() / "shell-developer-screen.png").string()));

    // Off does nothing; on starts the upload, during which the screen stays.
    auto data = screen->dataSwitch();
    // Calls the handler by hand with the switch off; only the single upload counted below may come
    // of the whole test. The tap then turns the switch on and starts it.
    data->setOn(false);
    screen->onDataSwitchChanged();
    ASSERT_TRUE(driver.tap(data));
    EXPECT_TRUE(data->isOn());
    // Disabled for as long as the upload runs, which rules out a second one and also keeps
    // closeIfAllowed from closing the screen.
    EXPECT_FALSE(data->isEnabled());
    screen->closeIfAllowed();
    driver.settle();
    EXPECT_TRUE(driver.presentedController());

    // The feedback is posted after the file, so once it has arrived the upload is complete too.
    ASSERT_TRUE(testsupport::runUntil([&] { return !requestsTo("/api/feedback").empty(); }));
    const auto uploads = requestsTo("/api/files/uploader");
    ASSERT_EQ(uploads.size(), 1u);
    // The archive goes out under the part name "image" with an audio content type. Both are pinned
    // as they are sent, and neither describes the content.
    const auto* part = uploads[0].part("image");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->contentType, "audio/mpeg3");
    const auto entries = developerZipEntries(part->content, home.path() + "/received.zip");
    // The folder has an entry of its own, ending in a slash, besides one for each file in it.
    std::vector<std::string> expected { "localCache/" };
    for (const auto& file : QRBDeveloperViewController::filesToUpload())
        expected.push_back("localCache/" + fs::path(file).filename().string());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected);
    // The list above is built with filesToUpload, the screen's own function, so it would agree
    // even if that left a database out. The two paths from the store check it independently.
    for (const auto& database : { store.getCommonDBPath(), store.getIMDbPath() })
        EXPECT_TRUE(std::count(entries.begin(), entries.end(), "localCache/" + fs::path(database).filename().string()))
            << database;
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.find("_1002_"), std::string::npos) << entry;
        EXPECT_EQ(entry.find("_2003_"), std::string::npos) << entry;
    }

    const auto feedback = requestsTo("/api/feedback")[0].json().value_or(Json());
    EXPECT_EQ(feedback["type"], "0");
    const std::string content = feedback.value("content", "");
    EXPECT_NE(content.find("| User:1001(张三) | Company:2002("), std::string::npos) << content;
    // The line break is part of the match, so nothing may follow the address on its line.
    EXPECT_NE(content.find("| Url:https://files.example.com/Z1\r\n"), std::string::npos) << content;
    // The switch is freed only after the feedback request has been seen, so the test has to wait
    // before it tries to close.
    ASSERT_TRUE(testsupport::runUntil([&] { return data->isEnabled(); }));
    screen->closeIfAllowed();
    driver.settle();
    EXPECT_FALSE(driver.presentedController()) << "both switches usable: the close button closes";
}

TEST_F(DeveloperToolsTest, FailedUploadPostsNoFeedbackAndFreesTheSwitch)
{
    // No "localCache" yet, and nothing of the user's in it.
    store.closeDB();
    // The store is closed before this, so that no open database loses its files.
    fs::remove_all(platform::Sandbox::documents() + "/localCache");
    // A refusal in the envelope: the HTTP request succeeds, but status "1" marks it as failed.
    service.on("POST", "/api/files/uploader", FakeRestReply::json({ { "status", "1" }, { "message", "空间不足" } }));
    auto screen = presentDeveloperScreen();
    ASSERT_TRUE(driver.tap(screen->dataSwitch()));
    // The tap disables the switch at once, so its being enabled again marks the end of the
    // attempt. Only then does the lack of a feedback post mean anything.
    ASSERT_TRUE(testsupport::runUntil([&] { return screen->dataSwitch()->isEnabled(); }));
    EXPECT_FALSE(screen->dataSwitch()->isOn());
    EXPECT_TRUE(requestsTo("/api/feedback").empty());
    const auto uploads = requestsTo("/api/files/uploader");
    ASSERT_EQ(uploads.size(), 1u);
    // Without any files the archive is still made and sent, holding just the folder entry; the
    // folder itself has been created again on the way.
    EXPECT_EQ(developerZipEntries(uploads[0].part("image")->content, home.path() + "/r.zip"),
        std::vector<std::string> { "localCache/" });
    EXPECT_TRUE(fs::is_directory(platform::Sandbox::documents() + "/localCache"));

    // No archive can be written (a file where its folder goes): nothing is
    // sent and the switch is free again.
    fs::remove_all(fileCacheDirectory());
    platform::AtomicFile::write(fileCacheDirectory(), "not a folder");
    ASSERT_TRUE(driver.tap(screen->dataSwitch()));
    ASSERT_TRUE(testsupport::runUntil([&] { return screen->dataSwitch()->isEnabled(); }));
    EXPECT_FALSE(screen->dataSwitch()->isOn());
    // Still the one request of the first attempt: this one ended before anything was sent.
    EXPECT_EQ(requestsTo("/api/files/uploader").size(), 1u);
}

TEST_F(DeveloperToolsTest, TestScreenShowsTheConnectionAsItWasWhenOpened)
{
    struct Case {
        int status;
        const char* text;
    } cases[] = { { 0, "MQTT 连接失败" }, { 1, "MQTT 正在连接" }, { 2, "MQTT 连接成功" }, { 3, "" }, { -1, "" } };
    // Only 0, 1 and 2 have a text; values on either side, such as 3 and -1, give an empty one.
    for (const auto& c : cases)
        EXPECT_EQ(TestVC::mqttStatusText(c.status), c.text) << c.status;

    auto delegate = OAAppDelegate::create();
    delegate->awakeFromNib();
    delegate->mqtt_init();
    // Sets the status by hand, so no broker is needed. It has to happen before the screen is
    // shown, because the screen reads it once on opening, as the unchanged text after kConnected
    // shows.
    delegate->getMosquittoClient()->setNMqttStatus(MosquittoClient::kConnecting);
    auto screen = std::make_shared<TestVC>();
    auto navigation = platform::NavigationController::create(screen);
    window->setRootViewController(navigation);
    driver.settle();
    EXPECT_TRUE(driver.isShown("MQTT 正在连接"));
    delegate->getMosquittoClient()->setNMqttStatus(MosquittoClient::kConnected);
    driver.settle();
    EXPECT_TRUE(driver.isShown("MQTT 正在连接"));
    EXPECT_EQ(screen->mqttStatusViewLable()->frame().size.height, TestVC::kStatusHeight);

    // The further panel comes below the upper one and goes again.
    ASSERT_TRUE(driver.tap("更多测试"));
    EXPECT_TRUE(driver.isShown("选择文件夹"));
    // The button that opens the panel is hidden while the panel is open, and "收起" brings it back
    // at the end.
    EXPECT_FALSE(driver.isShown("更多测试"));
    EXPECT_TRUE(driver.screenshot((fs::current_path() / "shell-developer-test-screen.png").string()));

    // The folder picker's choice shows its name; a folder without one, none.
    std::optional<TestVC::NetDiskBrowserRequest> browser;
    // Takes the place of the folder browser and keeps the request, so that the test can play the
    // picker by calling the callback in it.
    ScreenFactoryRegistry::registerFactory<TestVC::NetDiskBrowserRequest>(TestVC::kNetDiskVC,
        [&](const TestVC::NetDiskBrowserRequest& request) {
            browser = request;
            return std::make_shared<platform::ViewController>();
        });
    ASSERT_TRUE(driver.tap("选择文件夹"));
    ASSERT_TRUE(browser && browser->selectMode && browser->bSelectFolderMode);
    browser->selectFolderBlock({ { "id", "f1" }, { "name", "资料" } });
    driver.settle();
    EXPECT_TRUE(driver.isShown("select 资料"));
    // A folder without a name still gives the prefix, so the text ends after "select ".
    browser->selectFolderBlock({ { "id", "f2" } });
    driver.settle();
    EXPECT_TRUE(driver.isShown("select "));
    // The factory refers to a local variable of this test and must not stay in the shared registry
    // after it.
    ScreenFactoryRegistry::unregisterFactory(TestVC::kNetDiskVC);
    AlertBox::removeBoxes();
    driver.goBack();
    driver.settle();
    ASSERT_EQ(navigation->topViewController(), screen) << driver.dump();

    // File choice: at most 8, and both outcomes come back here.
    std::optional<TestVC::NetDiskRootRequest> files;
    ScreenFactoryRegistry::registerFactory<TestVC::NetDiskRootRequest>(TestVC::kNetDiskRootVC,
        [&](const TestVC::NetDiskRootRequest& request) {
            files = request;
            return std::make_shared<platform::ViewController>();
        });
    ASSERT_TRUE(driver.tap("选择文件"));
    ASSERT_TRUE(files && files->selectMode);
    EXPECT_EQ(files->maxSelectedCount, 8);
    // The page and the file browser above it.
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    // Finishing with an empty choice already returns to the page, so unlike after the folder
    // browser no goBack is needed.
    files->selectFilesDone(Json::array());
    driver.settle();
    EXPECT_EQ(navigation->topViewController(), screen);
    ScreenFactoryRegistry::unregisterFactory(TestVC::kNetDiskRootVC);

    // The demo approval forms open the composer (a stand-in until it is
    // registered) on the form chosen.
    std::optional<std::string> formId;
    // For this screen the request is just a string, the id of the form. Choosing "请假单" must pass
    // on "vacate".
    ScreenFactoryRegistry::registerFactory<std::string>(TestVC::kNormalReviewCreateViewController,
        [&](const std::string& id) {
            formId = id;
            return std::make_shared<platform::ViewController>();
        });
    ASSERT_TRUE(driver.tap("审批表单"));
    ASSERT_TRUE(driver.answerAlert("请假单"));
    driver.settle();
    EXPECT_EQ(formId, "vacate");
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    ScreenFactoryRegistry::unregisterFactory(TestVC::kNormalReviewCreateViewController);
    driver.goBack();
    driver.settle();

    ASSERT_TRUE(driver.tap("收起"));
    EXPECT_TRUE(driver.isShown("更多测试"));
    EXPECT_FALSE(driver.isShown("选择文件夹"));
    delegate->applicationWillTerminate();
}

TEST_F(DeveloperToolsTest, EveryCrmSampleShowsWholeOnItsSheetAndOpensItsScreen)
{
    // Each sheet lies within the screen below the status bar, so every
    // choice can be tapped; each choice opens the screen it names (a
    // stand-in here, where the CRM registers none).
    struct Case {
        const char* sheet;  // the subject on the "CRM 视图" sheet, none for a choice there
        const char* choice;
        const char* screen;
    };
    // Several choices lead to the same screen with other sample data. Only the screen is compared,
    // so a mix-up between two such samples would not show here.
    const Case cases[] = {
        { "通用视图", "空状态（有标题）", TestVC::kCrmViewsPreview },
        { "通用视图", "空状态（无标题）", TestVC::kCrmViewsPreview },
        { "通用视图", "加载中", TestVC::kCrmViewsPreview },
        { "通用视图", "线索行", TestVC::kCrmSalesLeadsRowSample },
        { "客户", "我的客户", TestVC::kCrmCustomerList },
        { "客户", "我下属的客户", TestVC::kCrmCustomerList },
        { "客户", "客户电话", TestVC::kCrmCustomerCallList },
        { "客户", "客户详情", TestVC::kCrmCustomerDetailSample },
        { "客户", "客户详情（无跟进）", TestVC::kCrmCustomerDetailSample },
        { "客户", "公海客户详情", TestVC::kCrmCustomerDetailSample },
        { "客户", "新建客户", TestVC::kCrmCustomerInfoSample },
        { "客户", "客户信息", TestVC::kCrmCustomerInfoSample },
        { "客户", "客户信息（只读）", TestVC::kCrmCustomerInfoSample },
        { "客户的人", "联合跟进人", TestVC::kCrmCustomerPeopleSample },
        { "客户的人", "客户联系人（无权限）", TestVC::kCrmCustomerPeopleSample },
        { "联系人和名片", "联系人", TestVC::kCrmContactList },
        { "联系人和名片", "选择联系人", TestVC::kCrmContactSample },
        { "联系人和名片", "手机导入", TestVC::kCrmContactSample },
        { "跟进记录", "新建跟进", TestVC::kCrmSendCommentSample },
        { "跟进记录", "跟进（将满5000字）", TestVC::kCrmSendCommentSample },
        { nullptr, "CRM 设置", TestVC::kCrmSettings },
    };
    // The smallest phone.
    struct ScreenSize {
        // Restores the size in the destructor, because a failing ASSERT returns from the test
        // early and the small screen would otherwise carry over into later tests.
        ScreenSize() { platform::Screen::main().setSize(320, 568); }
        ~ScreenSize() { platform::Screen::main().setSize(375, 667); }
    } smallest;
    auto screen = std::make_shared<TestVC>();
    auto navigation = platform::NavigationController::create(screen);
    window->setRootViewController(navigation);
    driver.settle();
    ASSERT_TRUE(driver.tap("更多测试"));
    const auto sheetFits = [&] {
        auto box = driver.findId("alert");
        // Converting to no view gives window coordinates. The top edge must not lie above the
        // lower end of the status bar, and a sheet that is not found counts as not fitting.
        return box && box->convertRect(box->bounds(), nullptr).origin.y >= platform::MainScreen::kStatusBarHeight;
    };
    for (const auto& c : cases) {
        // Names the choice in each failure message, as all rows share the same checks.
        SCOPED_TRACE(c.choice);
        ASSERT_TRUE(driver.tap("CRM 视图"));
        driver.settle();
        EXPECT_TRUE(sheetFits());
        // Rows with a subject go through two sheets, and both must fit; "CRM 设置" is tapped
        // directly on the first.
        if (c.sheet) {
            ASSERT_TRUE(driver.tap(c.sheet));
            driver.settle();
            EXPECT_TRUE(sheetFits());
        }
        ASSERT_TRUE(driver.tap(c.choice)) << driver.dump();
        driver.settle();
        // The composer is presented over the page in a stack of its own,
        // the others pushed.
        auto opened = navigation->presentedViewController() ? navigation->presentedViewController()
                                                            : navigation->topViewController();
        if (auto stack = std::dynamic_pointer_cast<platform::NavigationController>(opened))
            opened = stack->topViewController();
        // No factory is registered for these names, so a QZPlaceholderViewController opens and
        // reports which screen was asked for.
        auto placeholder = std::dynamic_pointer_cast<QZPlaceholderViewController>(opened);
        ASSERT_TRUE(placeholder) << driver.dump();
        EXPECT_EQ(placeholder->missingScreen(), c.screen);
        // Both ways of opening are undone, so that the next row starts again from the page with
        // its panel still open.
        if (navigation->presentedViewController())
            navigation->dismissViewController(false);
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

TEST_F(DeveloperToolsTest, KeepAliveHoldsTheMainLoopUntilStopped)
{
    auto& runner = BackgroundRunner::shared();
    auto& tasks = platform::BackgroundTasks::shared();
    runner.run();
    // Kept in a copy, since stop sets the runner's own identifier to kInvalid and the ended task
    // is still checked afterwards.
    const auto task = runner.taskIdentifier();
    EXPECT_TRUE(tasks.isRunning(task));
    // Running the task is not yet holding: the main loop is held only once the task's time runs
    // out.
    EXPECT_FALSE(runner.isHolding());

    // Work posted to main goes on while the process is held; it stops it.
    bool ranWhileHeld = false;
    // Has to be posted before expireAll, which holds the main loop while still letting posted work
    // run. This block runs during that hold, sees isHolding as true and calls stop, which lets
    // expireAll return. Without the stop, the hold would have nothing here to end it.
    platform::RunLoop::main().post([&] {
        ranWhileHeld = runner.isHolding();
        runner.stop();
    });
    tasks.expireAll();
    EXPECT_TRUE(ranWhileHeld);
    EXPECT_FALSE(runner.isHolding());
    EXPECT_FALSE(tasks.isRunning(task));
    EXPECT_EQ(runner.taskIdentifier(), platform::BackgroundTasks::kInvalid);
}

} // namespace
