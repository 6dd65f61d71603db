#include <filesystem>

#include <nlohmann/json.hpp>

#include "OAAppDelegate.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "chat/Thread.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/kits/CCOpenAPI.h"
#include "platform/kits/WXApi.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "shell/QZPlaceholderViewController.h"
#include "app/shell/ShellToolsTest.h"

using testsupport::FakeRestReply;

namespace {

// The contact book and the folder picker as their subsystems will register
// them: plain screens that keep what they were asked with.
struct UrlPickers {
    // Empty until the contact book's factory has run, so an empty value after settling proves that
    // no picker opened. Tests reset it with pickers = {} before each opening they want to observe.
    std::optional<OAAppDelegate::ContactPickerRequest> contacts;
    std::optional<OAAppDelegate::FolderPickerRequest> folders;
};

// The callbacks installed in SetUp capture this, and the registries holding them outlive the
// fixture. TearDown therefore has to remove each of them; a callback left behind would point at a
// destroyed object in the next test.
class OAAppDelegateUrlTest : public shelltools::ShellToolsTest {
protected:
    void SetUp() override
    {
        ShellToolsTest::SetUp();
        // Screens are presented from a window's root controller, and the driver reads them back
        // from this same window, so both must exist before a URL is opened.
        window->setRootViewController(std::make_shared<platform::ViewController>());
        window->makeKeyAndVisible();
        driver.settle();
        delegate = OAAppDelegate::create();
        QZUser::currentUser().setAccessToken(std::string("tok-1001"));
        // The name has a space and non-ASCII characters on purpose. The URL carries the space as
        // %20, while the sending test expects this plain path back, so a delegate that forgot to
        // decode would be caught.
        document = platform::Sandbox::documents() + "/Inbox/周报 v2.pdf";
        std::filesystem::create_directories(std::filesystem::path(document).parent_path());
        // The picker opens only for a file that exists, so the document has to be on disk and not
        // just a name.
        platform::AtomicFile::write(document, "%PDF-1.4 weekly report");

        // The request is copied whole, callbacks included. That lets a test call completion,
        // selectSaveDiskBlock or others later, after the factory has returned.
        ScreenFactoryRegistry::registerFactory<OAAppDelegate::ContactPickerRequest>(
            OAAppDelegate::kContactBookViewController, [this](const OAAppDelegate::ContactPickerRequest& request) {
                pickers.contacts = request;
                auto screen = std::make_shared<platform::ViewController>();
                screen->setTitle(request.title);
                return screen;
            });
        ScreenFactoryRegistry::registerFactory<OAAppDelegate::FolderPickerRequest>(OAAppDelegate::kNetDiskFolderPicker,
            [this](const OAAppDelegate::FolderPickerRequest& request) {
                pickers.folders = request;
                auto screen = std::make_shared<platform::ViewController>();
                screen->setTitle("选择文件夹");
                return screen;
            });
        // Flattens each call into plain strings so that tests can compare them. A null thread is
        // recorded as an empty id and type instead of being dereferenced.
        OAAppDelegate::sendShareFile = [this](const std::string& path, double duration,
                                           const std::shared_ptr<Thread>& thread) {
            sent.push_back({ path, duration, thread ? thread->targetId() : "", thread ? thread->targetType() : "" });
        };
        // The kit is one object for the whole process. Resetting it here as well as in TearDown
        // keeps requests and registrations of another test out of the counts.
        platform::WXApi::shared().reset();
    }
    void TearDown() override
    {
        ScreenFactoryRegistry::unregisterFactory(OAAppDelegate::kContactBookViewController);
        ScreenFactoryRegistry::unregisterFactory(OAAppDelegate::kNetDiskFolderPicker);
        OAAppDelegate::sendShareFile = nullptr;
        ContactLookup::uninstall();
        platform::CCOpenAPI::shared().setReceiver(nullptr);
        platform::WXApi::shared().reset();
        AlertBox::removeBoxes();
        // currentUser() outlives the test, so the token given in SetUp is withdrawn here.
        QZUser::currentUser().setAccessToken(std::nullopt);
        ShellToolsTest::TearDown();
    }

    static std::string fileUrl(const std::string& path)
    {
        std::string url = "file://";
        for (char c : path)
            url += c == ' ' ? std::string("%20") : std::string(1, c);
        return url;
    }
    // The directory: 李四 (a user), a group, my department and another.
    void installDirectory()
    {
        // Takes three lookups in a fixed order: user, group, department. Each answers null for an
        // id it does not know, which is what the "unknown id" case relies on. TearDown uninstalls
        // them.
        ContactLookup::install({
            [](const std::string& id) -> std::shared_ptr<QPAddressBookUser> {
                if (id != "1002")
                    return nullptr;
                auto user = std::make_shared<QPAddressBookUser>();
                user->setUserID(id);
                user->setFullName("李四");
                return user;
            },
            [](const std::string& id) -> std::shared_ptr<Thread> {
                if (id != "g1")
                    return nullptr;
                auto group = Thread::threadWithJsonDictionary({ { "targetId", id }, { "targetType", "1" } });
                group->setTitle("项目组");
                return group;
            },
            [](const std::string& id) -> std::shared_ptr<QZDepartment> {
                if (id != "d1" && id != "d2")
                    return nullptr;
                auto department = std::make_shared<QZDepartment>(Json::object());
                department->setDepartId(id);
                department->setFullName(id == "d1" ? "研发部" : "销售部");
                // The member list is what tells the two departments apart: d1 holds 1002 and 1001,
                // d2 only 1003. The sending test expects d1 to be accepted and d2 to be refused.
                department->setMembers(id == "d1" ? std::vector<std::string> { "1002", "1001" }
                                                  : std::vector<std::string> { "1003" });
                return department;
            },
        });
    }
    // Opens the document and waits for the contact picker.
    void openDocument()
    {
        // Clears the earlier request first; otherwise the assertion at the end could be met by a
        // picker from a previous round. The helper returns void because ASSERT macros need that.
        pickers = {};
        ASSERT_TRUE(delegate->applicationOpenURLOptions(fileUrl(document)));
        driver.settle();
        ASSERT_TRUE(pickers.contacts);
    }

    // One call of the sending hook. The target fields are copied from the thread at the moment of
    // the call.
    struct SentFile {
        std::string path;
        double duration;
        std::string targetId;
        std::string targetType;
    };
    // Grows over the whole test, so a test that opens the document repeatedly clears it before
    // each round.
    std::vector<SentFile> sent;
    UrlPickers pickers;
    std::string document;
    std::shared_ptr<OAAppDelegate> delegate;
    // Has to stay above driver: members are initialised in the order of their declaration, and the
    // driver is built from this window.
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    platform::testing::ScreenDriver driver { window };
};

TEST_F(OAAppDelegateUrlTest, EachEntryAcceptsItsMarkersAndHandsTheRestToTheKits)
{
    OAAppDelegate::registerWEIXIN();
    platform::WXApi::shared().registerApp("wxq1", "Quorbel");
    std::vector<std::string> cards;
    // Records what the delegate hands on. Returning true says the card was taken, and the older
    // entry is expected to pass that answer on.
    platform::CCOpenAPI::shared().setReceiver([&](const std::string& url) {
        cards.push_back(url);
        return true;
    });
    // Here older is the expected answer of the entry that gets the URL and the source app, and
    // newer that of the entry that gets the URL alone. One row thus checks both entries on the
    // same input.
    struct Case {
        const char* name;
        std::string url;
        std::string source;
        bool older;
        bool newer;
    } cases[] = {
        // The newer entry knows only "shareURL.oa".
        { "in-house share marker", "shareURL-enterprise.oa://open", "", true, false },
        { "customer edition marker", "shareURL-pellor-enterprise.oa://", "", true, false },
        { "drusk edition marker", "x-shareURL-drusk-enterprise.oa", "", true, false },
        // The store edition's marker is not this edition's: on to the file
        // and WeChat checks, where nothing takes it.
        { "store marker on an in-house edition", "shareURL-appstore.oa://open", "", false, false },
        { "newer marker alone", "shareURL.oa://open", "", false, true },
        { "WeChat's answer", "wxq1://platformId=wechat", "", true, false },
        { "a CamCard card", "camcard://card?id=7", platform::CCOpenAPI::kLiteBundleIdentifier, true, false },
        { "CamCard's English edition", "camcard://card?id=8", platform::CCOpenAPI::kLiteEnglishBundleIdentifier, true,
            false },
        { "unknown scheme", "mailto:someone@example.com", "com.apple.mobilemail", false, false },
        { "empty", "", "", false, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(delegate->applicationOpenURLSourceApplication(c.url, c.source), c.older) << c.name;
        EXPECT_EQ(delegate->applicationOpenURLOptions(c.url), c.newer) << c.name;
    }
    // Two cards, not four: the newer entry saw the same two URLs without a source and handed
    // neither of them on.
    EXPECT_EQ(cards, (std::vector<std::string> { "camcard://card?id=7", "camcard://card?id=8" }));
    // The third entry takes only a URL and decides by the registered scheme.
    EXPECT_TRUE(delegate->applicationHandleOpenURL("wxq1://pay"));
    EXPECT_FALSE(delegate->applicationHandleOpenURL("wxother://pay"));
    // A CamCard URL from another app is no card.
    EXPECT_FALSE(delegate->applicationOpenURLSourceApplication("camcard://card?id=9", "com.example.other"));
    // The count is unchanged, so the refused URL was stopped before the receiver and not merely
    // answered with false.
    EXPECT_EQ(cards.size(), 2u);
    EXPECT_FALSE(driver.presentedController()) << "no URL above opened a screen";
}

TEST_F(OAAppDelegateUrlTest, DocumentOpensTheContactPickerOnlyForASignedInUserAndARealFile)
{
    openDocument();
    const auto& request = *pickers.contacts;
    EXPECT_EQ(request.title, "选择联系人");
    // A single choice is requested, yet the completion still receives lists. The delegate
    // therefore has to count them itself, which the test on confirmed contacts checks with two
    // people.
    EXPECT_FALSE(request.selMulti);
    EXPECT_TRUE(request.selGroup);
    EXPECT_FALSE(request.needFavorite);
    auto presented = driver.presentedController();
    // The navigation controller matters beyond this test: the folder picker is later pushed on its
    // stack.
    ASSERT_TRUE(std::dynamic_pointer_cast<platform::NavigationController>(presented));
    // Closes the picker so that the rounds below start with nothing presented.
    driver.goBack();
    driver.settle();

    struct Case {
        const char* name;
        std::string url;
    } ignored[] = {
        { "no such file", "file:///no/such/file.pdf" },
        { "a NUL byte", fileUrl(document) + "%00.txt" },
        { "another host", "file://evil.example.com" + document },
        { "no path", "file://" },
        { "a folder", fileUrl(std::filesystem::path(document).parent_path().string()) },
        { "file marker inside another URL", "https://example.com/?next=" + fileUrl(document) },
    };
    for (const auto& c : ignored) {
        // Reset once per round, before both entries run, so a picker opened by either of them
        // fails the case.
        pickers = {};
        EXPECT_TRUE(delegate->applicationOpenURLOptions(c.url)) << c.name;
        EXPECT_TRUE(delegate->applicationOpenURLSourceApplication(c.url, "")) << c.name;
        driver.settle();
        EXPECT_FALSE(pickers.contacts) << c.name;
    }
    // Signed out: accepted and ignored.
    QZUser::currentUser().setUserId(std::nullopt);
    // Only the user id was cleared; SetUp's token was not touched. A token alone must not be
    // enough to open the picker.
    pickers = {};
    EXPECT_TRUE(delegate->applicationOpenURLOptions(fileUrl(document)));
    driver.settle();
    EXPECT_FALSE(pickers.contacts);
}

TEST_F(OAAppDelegateUrlTest, DocumentGoesToExactlyOneConfirmedContact)
{
    installDirectory();
    // The three lists stand in the order in which completion takes them. When confirmText and
    // refusal are both empty, the choice has to be dropped silently. The expected target types are
    // "2" for a user, "1" for a group and "11" for a department.
    struct Case {
        const char* name;
        std::vector<std::string> users, departments, groups;
        std::string confirmText;   // empty: nothing is asked
        std::string refusal;       // the message shown instead
        std::string targetType;
    } cases[] = {
        { "a colleague", { "1002" }, {}, {}, "确定发送给“李四”?", "", "2" },
        { "a group", {}, {}, { "g1" }, "确定发送给“项目组”?", "", "1" },
        { "my own department", {}, { "d1" }, {}, "确定发送给“研发部”?", "", "11" },
        { "another department", {}, { "d2" }, {}, "", "不能将消息转发给非所在部门!", "" },
        { "two people", { "1002", "1003" }, {}, {}, "", "", "" },
        { "a person and a group", { "1002" }, {}, { "g1" }, "", "", "" },
        { "nobody", {}, {}, {}, "", "", "" },
        { "unknown id", { "9999" }, {}, {}, "", "", "" },
    };
    for (const auto& c : cases) {
        openDocument();
        sent.clear();
        // Plays the user's choice. From here the delegate looks up the id, builds a thread and
        // either asks, refuses or does nothing.
        pickers.contacts->completion(c.users, c.departments, c.groups);
        driver.settle();
        auto alert = driver.visibleAlert();
        // No alert compares as an empty string, so this also proves that nothing was asked in the
        // cases without a confirmText.
        EXPECT_EQ(alert ? alert->message() : std::string(), c.confirmText) << c.name;
        // With an empty refusal both sides are false and the line passes without looking at the
        // screen. It bites only for the department the user is not in.
        EXPECT_EQ(driver.isShown(c.refusal) && !c.refusal.empty(), !c.refusal.empty()) << c.name;
        if (alert) {
            ASSERT_TRUE(driver.answerAlert("确定")) << c.name;
            driver.settle();
            ASSERT_EQ(sent.size(), 1u) << c.name;
            // The hook gets the decoded path, with the space that travelled as %20 in the URL.
            EXPECT_EQ(sent[0].path, document);
            EXPECT_EQ(sent[0].duration, 60);
            EXPECT_EQ(sent[0].targetType, c.targetType) << c.name;
            EXPECT_FALSE(driver.presentedController()) << c.name << ": the picker closes";
        } else {
            EXPECT_TRUE(sent.empty()) << c.name;
            // Nothing was confirmed, so no sending closed the picker. It is closed by hand to let
            // the next round start from the root screen.
            driver.goBack();
            driver.settle();
        }
        // Takes a refusal box off the screen so that the next round cannot mistake it for its own.
        AlertBox::removeBoxes();
    }
    // "取消" sends nothing.
    openDocument();
    sent.clear();
    pickers.contacts->completion({ "1002" }, {}, {});
    driver.settle();
    ASSERT_TRUE(driver.answerAlert("取消"));
    EXPECT_TRUE(sent.empty());
}

TEST_F(OAAppDelegateUrlTest, DocumentSavedIntoANetDiskFolder)
{
    // The upload handler below reads this by reference on every request. Emptying it later turns
    // the same route from success into failure without registering it again.
    std::string uploadReplyId = "F77";
    // Saving takes two requests. This first one sends the file's bytes as the part "image" and
    // answers with a file id; the reply's length is the size of the part that really arrived.
    service.on("POST", "/api/files/uploader", [&](const testsupport::FakeRestRequest& request) {
        if (uploadReplyId.empty())
            return FakeRestReply::json({ { "status", "1" }, { "message", "上传失败" } });
        return FakeRestReply::json({ { "status", "0" }, { "data",
            { { "id", uploadReplyId }, { "length", request.part("image")->content.size() }, { "url", "u" } } } });
    });
    // The second request puts the uploaded id into the chosen folder.
    service.on("POST", "/api/onlinedisk/upload", shelltools::okReply());

    openDocument();
    // Saving to the disk starts from the contact picker's own request, so no contact is chosen and
    // completion is not called.
    pickers.contacts->selectSaveDiskBlock();
    driver.settle();
    ASSERT_TRUE(pickers.folders);
    auto presented = std::dynamic_pointer_cast<platform::NavigationController>(driver.presentedController());
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented->viewControllers().size(), 2u) << "the folder picker is pushed on the picker's stack";
    pickers.folders->picked({ { "id", "folder-9" }, { "name", "资料" } });
    // The requests run asynchronously, so settling the UI is not enough. The save request can
    // exist only after the upload has been answered.
    ASSERT_TRUE(testsupport::runUntil([&] { return !requestsTo("/api/onlinedisk/upload").empty(); }));
    auto save = requestsTo("/api/onlinedisk/upload")[0].json().value_or(Json());
    // The id from the first reply has travelled into the second request: F77 in the upload's
    // answer, F77 in fileList, and the folder is sent by id without its name.
    EXPECT_EQ(save, (Json { { "folderId", "folder-9" }, { "fileList", { "F77" } } }));
    ASSERT_TRUE(testsupport::runUntil([&] { return driver.isShown("保存成功"); }));
    // The local file is the cached copy of the new file.
    EXPECT_TRUE(store.GetCacheFilePath(resourceUrl("F77"), localFileSize(document)));

    // A failed upload still asks to save, with an empty id, and shows the
    // server's refusal; the folder picker stays.
    uploadReplyId.clear();
    // Answers the save requests from here on, so the second half sees the refusal.
    service.on("POST", "/api/onlinedisk/upload",
        FakeRestReply::json({ { "status", "1" }, { "message", "文件不存在" } }));
    driver.goBack();
    driver.settle();
    openDocument();
    pickers.contacts->selectSaveDiskBlock();
    driver.settle();
    pickers.folders->picked({ { "id", "folder-9" } });
    // The service keeps its history, so the request of the first half still counts. The second
    // half is complete at two, and its request is at index 1.
    ASSERT_TRUE(testsupport::runUntil([&] { return requestsTo("/api/onlinedisk/upload").size() == 2; }));
    EXPECT_EQ(requestsTo("/api/onlinedisk/upload")[1].json().value_or(Json())["fileList"], Json::array({ "" }));
    ASSERT_TRUE(testsupport::runUntil([&] { return driver.isShown("文件不存在"); }));
    // Fetched again because openDocument() presented a new navigation controller; the old pointer
    // belongs to the first round.
    presented = std::dynamic_pointer_cast<platform::NavigationController>(driver.presentedController());
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented->viewControllers().size(), 2u);
    // Its cancel closes the top screen.
    pickers.folders->cancel();
    driver.settle();
    // Down from two screens to one: only the folder picker is gone, and the contact picker below
    // it remains.
    EXPECT_EQ(presented->viewControllers().size(), 1u);
}

TEST_F(OAAppDelegateUrlTest, WithoutTheirScreensThePickersArePlaceholders)
{
    // Undoes SetUp's registration for this one test. TearDown unregisters the same name again.
    ScreenFactoryRegistry::unregisterFactory(OAAppDelegate::kContactBookViewController);
    ASSERT_TRUE(delegate->applicationOpenURLOptions(fileUrl(document)));
    driver.settle();
    auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(driver.presentedController());
    ASSERT_TRUE(navigation);
    auto placeholder = std::dynamic_pointer_cast<QZPlaceholderViewController>(navigation->topViewController());
    ASSERT_TRUE(placeholder);
    // The placeholder keeps the name of the screen that was asked for, which tells which
    // registration is absent.
    EXPECT_EQ(placeholder->missingScreen(), "QZContactBookViewController");
}

TEST_F(OAAppDelegateUrlTest, ShareExtensionReadsTheTokenUntilLogoutTakesEveryKeyAway)
{
    // Login success writes the token; the directory writes its two keys.
    QZClient::instance().setAccessToken("tok-1001");
    // Nothing in this test writes the Authorization key itself, so the value expected below has to
    // come from this call. The token must be set before it.
    OAAppDelegate::shareExtensionShareData();
    for (const auto& name : OAAppDelegate::shareExtensionSuites()) {
        auto& suite = platform::UserDefaults::suite(name);
        // The value comes first and the key second, here and in setObject.
        suite.setString(service.url("/api/"), "API_URL");
        suite.setObject(Json::array({ { { "id", "1002" }, { "name", "李四" } } }), "ContactArray");
        // Brings the values to the suite's file, which is what the reads below look at.
        suite.synchronize();
    }
    // The share extension is another process: it reads the suites' files.
    auto extensionReads = [](const std::string& name, const std::string& key) {
        // Builds a new object from the suite's path and not the shared one. The shared object
        // could answer from memory and hide a value that was never written out.
        return platform::UserDefaults(platform::UserDefaults::suite(name).path()).objectForKey(key);
    };
    for (const auto& name : OAAppDelegate::shareExtensionSuites()) {
        EXPECT_EQ(extensionReads(name, "Authorization"), "Bearer tok-1001") << name;
        EXPECT_TRUE(extensionReads(name, "ContactArray").is_array()) << name;
    }
    // The extension opens the app when nobody is signed in there.
    EXPECT_TRUE(delegate->applicationOpenURLOptions("shareURL.oa://login"));

    // The two calls belong together: after both, each key in shareExtensionKeys() has to be null
    // in each suite.
    OAAppDelegate::removeShareExtensionAuthorization();
    OAAppDelegate::removeShareExtensionData();
    // The test does not synchronize after the removal, so the removing calls must reach the files
    // on their own.
    for (const auto& name : OAAppDelegate::shareExtensionSuites())
        for (const auto& key : OAAppDelegate::shareExtensionKeys())
            EXPECT_TRUE(extensionReads(name, key).is_null()) << name << " " << key;
    // The client is a shared instance and TearDown clears only the user's token, so this one is
    // emptied here.
    QZClient::instance().setAccessToken("");
}

TEST_F(OAAppDelegateUrlTest, WeChatSharingChecksTheAppFirst)
{
    OAAppDelegate::registerWEIXIN();
    OAAppDelegate::registerWEIXIN();
    // At most one, not exactly one: if an earlier test in this process has already registered,
    // SetUp's reset may leave the list empty and both calls add nothing.
    EXPECT_LE(platform::WXApi::shared().registrations().size(), 1u) << "once per process";
    // Registered after the count above, so that it does not disturb it.
    platform::WXApi::shared().registerApp("wxq1", "Quorbel");
    auto thumb = platform::Image::solid({ 4, 4 }, platform::Color::whiteColor());
    // An empty message marks the one case in which the requests must go out. The app has to be
    // installed and also support the API.
    struct Case {
        const char* name;
        bool installed;
        bool supports;
        std::string message;
    } cases[] = {
        { "not installed", false, false, "您尚未安装微信，请到appstore安装微信后才能使用" },
        { "too old", true, false, "该版本微信不支持开放api，请升级您的微信版本" },
        { "ready", true, true, "" },
    };
    for (const auto& c : cases) {
        auto& api = platform::WXApi::shared();
        api.setInstalled(c.installed);
        api.setSupportsApi(c.supports);
        // Sent requests pile up over the rounds, so each round is judged by what it adds to this
        // count.
        const auto before = api.sentRequests().size();
        // All three helpers run in each round, so an unready app has to stop text, image and link
        // alike. The first argument is the scene.
        OAAppDelegate::sendTextContent(0, "邀请你加入");
        OAAppDelegate::sendImageContent(1, thumb);
        OAAppDelegate::sendLinkContent(0, "https://example.com/join", "加入我们", "一起工作", thumb);
        driver.settle();
        if (!c.message.empty()) {
            EXPECT_TRUE(driver.isShown(c.message)) << c.name;
            EXPECT_EQ(api.sentRequests().size(), before) << c.name;
            continue;
        }
        const auto requests = api.sentRequests();
        // The requests lie in the order of the calls: the text at before, the image at before + 1,
        // the link at before + 2.
        ASSERT_EQ(requests.size(), before + 3);
        EXPECT_TRUE(requests[before].bText);
        EXPECT_EQ(requests[before].text, "邀请你加入");
        EXPECT_FALSE(requests[before + 1].bText);
        EXPECT_EQ(requests[before + 1].scene, 1);
        // A PNG file starts with one non-text byte followed by the letters PNG, so the check skips
        // index 0. It shows that the image was encoded and not sent as raw pixels.
        EXPECT_EQ(requests[before + 1].imageData.substr(1, 3), "PNG");
        EXPECT_EQ(requests[before + 2].webpageUrl, "https://example.com/join");
        EXPECT_EQ(requests[before + 2].title, "加入我们");
        EXPECT_EQ(requests[before + 2].description, "一起工作");
    }
}

} // namespace
