/*
 * Drives the contact list screen through its ways of adding a contact, with a fake REST service, a
 * virtual clock and scripted card recognisers. The fixture signs a user in, writes an edition's
 * configuration and puts a navigation stack in a window. A scan test then stores a shooting mode,
 * opens the list, starts a scan and follows the picture to a recogniser and on to the check form
 * or a failure message. The mode has to be stored before the scan, since it decides where the scan
 * begins. Much of the state sits in shared singletons, so set-up and teardown both reset them.
 */
#include "crm/customers/CrmContactController.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "../../AppTest.h"
#include "../../FakeServer.h"
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/VorlixAlertView/VorlixAlertView.h"
#include "crm/customers/CrmContactCardCheckController.h"
#include "crm/customers/CrmContactForCheck.h"
#include "crm/customers/CrmContactInfoController.h"
#include "crm/customers/CrmContactScreens.h"
#include "crm/foundation/CrmCache.h"
#include "media/picker/PVImagePickerController.h"
#include "platform/devices/ImagePickerController.h"
#include "platform/devices/PhotoLibrary.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/graphics/Image.h"
#include "platform/kits/CCOpenAPI.h"
#include "platform/kits/ISWebRecognizer.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverActionSheet.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/LocalCache.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

namespace {

using testsupport::CrmRoutes;
using platform::CCOpenAPI;
using platform::ISWebRecognizer;

// The ORG line holds two parts split by a semicolon, and the tests expect the first part alone,
// "艾克姆科技", as the organization. The single TEL line is expected to give one number followed by the
// form's empty last entry.
constexpr const char* kCard = "BEGIN:VCARD\r\nFN;CHARSET=utf-8:周建国\r\nORG;CHARSET=utf-8:艾克姆科技;采购部\r\n"
                              "TEL;CELL:13912345678\r\nEND:VCARD";

// Shared ground for the tests: helpers that push the list, start a scan, play the recognisers'
// part and look up the screen that resulted. The lookups return null when something else is
// showing, so a test can assert both presence and absence with them.
class CrmContactControllerTest : public apptest::AppTest {
protected:
    // The order matters here: the store is closed, the user is set, and only then is the store
    // opened again, so that the shooting mode is read and written for user 501. The edition is
    // written before a test creates its first list.
    void SetUp() override
    {
        useFakeServer(service);
        QZClient::instance().setAccessToken("T1");
        LocalCache::instance().closeDB();
        QZUser::currentUser().setUserId(std::string("501"));
        QZUser::currentUser().setOrganizationId(std::string("9"));
        // The shooting mode lives in the user's store.
        ASSERT_TRUE(LocalCache::instance().openCommonDB());
        CrmCache::shared().removeAllMemoryObjects();
        registerCrmContactScreens();
        CrmContactController::registerScreen();
        CCOpenAPI::shared().reset();
        ISWebRecognizer::reset();
        useEdition();
        // Both searches answer with an empty list by default, so a screen that loads contacts or
        // looks for matching customers finishes its request without the test having to care. A
        // test that needs results replaces the answer.
        crm.route("POST", "contact/search/my", CrmRoutes::success(Json { { "items", Json::array() } }));
        crm.route("POST", "customer/search/my", CrmRoutes::success(Json { { "items", Json::array() } }));
        window->makeKeyAndVisible();
        window->setRootViewController(navigation);
        driver.settle();
    }
    // Closes what a failed or half-finished test may have left on the screen, then undoes the
    // changes to process-wide state, so that the next test starts from the same point.
    void TearDown() override
    {
        AlertBox::removeBoxes();
        // One lookup yields one dialog, so the search is repeated to reach dialogs lying under
        // others. Three rounds bound the loop even if a dialog were still found after its close.
        for (int i = 0; i < 3; ++i)
            if (auto dialog = driver.find<VorlixAlertView>())
                dialog->close();
        if (auto sheet = platform::PopoverActionSheet::visibleSheet())
            sheet->dismiss();
        setCamCardInstalled(false);
        CCOpenAPI::shared().reset();
        ISWebRecognizer::reset();
        LocalCache::instance().closeDB();
        // The variable is removed before the two resets, so that nothing loaded after them can
        // come from this test's resource folder.
        unsetenv("QUORBEL_RESOURCES");
        platform::Bundle::resetForTesting();
        QRBSkinManager::resetForTesting();
    }

    // An edition whose configuration holds the card recognisers' settings.
    void useEdition()
    {
        // The folder lies under the test's own home, and the file layout is the one the code
        // reads: the bundle's information at the top and the skin's configuration in skin.bundle.
        const auto folder = home.path() + "/resources";
        std::filesystem::create_directories(folder + "/skin.bundle");
        std::ofstream(folder + "/Info.json") << R"({"CFBundleDisplayName": "Quorbel"})";
        std::ofstream(folder + "/skin.bundle/config.json") << R"({"ThirdPartyAPI": {"CamCard": "app-key-1",
            "CardRecognizer": {"BaseURL": "http://cards.test/BCRService", "UserName": "scan@test", "Password": "pw-1"}}})";
        // The last argument makes setenv replace a value that is already set. The resets must
        // follow, because a configuration read earlier would otherwise stay in use.
        setenv("QUORBEL_RESOURCES", folder.c_str(), 1);
        platform::Bundle::resetForTesting();
        QRBSkinManager::resetForTesting();
    }
    // Installed means here that some handler accepts the app's URL scheme. A null handler takes
    // the registration back, which is how teardown returns to the state without the app.
    void setCamCardInstalled(bool installed)
    {
        platform::UrlOpener::shared().registerHandler(CCOpenAPI::kAppScheme,
            installed ? platform::UrlOpener::Handler([](const std::string&) { return true; }) : nullptr);
    }
    // Brings the network to rest: the first small step of the clock lets work that is already due
    // start its requests, the wait runs until none is unfinished, and the second step lets work
    // scheduled by the answers run. A timeout is recorded as a failure, but the test goes on.
    void settleRequests()
    {
        clock.advance(0.01);
        EXPECT_TRUE(testsupport::runUntil([&] { return platform::HttpClient::shared().unfinishedCount() == 0; }));
        clock.advance(0.01);
        driver.settle();
    }
    // Pushes a new list without animation and waits for its first load, so that a test begins with
    // a list that has its contacts. The caller shares ownership, and the list stays alive after it
    // is popped.
    std::shared_ptr<CrmContactController> showList()
    {
        auto list = std::make_shared<CrmContactController>();
        navigation->pushViewController(list, false);
        driver.settle();
        settleRequests();
        return list;
    }
    // "+" and then "拍摄名片".
    void startScan(CrmContactController& list)
    {
        // The menu has to be laid out before its row can be tapped, hence the settle between the
        // two. A failed assertion leaves only this helper; the calling test continues and fails at
        // its own checks.
        list.navigationItem().rightBarButtonItem()->trigger();
        driver.settle();
        ASSERT_TRUE(driver.tap("拍摄名片")) << driver.dump();
        driver.settle();
    }
    // Null both when nothing is presented and when the presented screen is of another kind, such
    // as the album picker.
    std::shared_ptr<platform::ImagePickerController> camera() const
    {
        return std::dynamic_pointer_cast<platform::ImagePickerController>(driver.presentedController());
    }
    std::shared_ptr<CrmContactCardCheckController> checkForm() const
    {
        return std::dynamic_pointer_cast<CrmContactCardCheckController>(navigation->topViewController());
    }
    // Counts through the whole navigation stack and not just its top, because a second form pushed
    // by mistake would hide the first and look right from above.
    int checkForms() const
    {
        int n = 0;
        for (const auto& screen : navigation->viewControllers())
            n += std::dynamic_pointer_cast<CrmContactCardCheckController>(screen) != nullptr;
        return n;
    }
    // Plays the card app's reply by handing over an answer URL as if the app had opened it. The
    // result tells whether the URL was taken; the requests are settled too, since an opened check
    // form may search for customers.
    bool camCardAnswers(const std::string& vcf)
    {
        const bool taken = CCOpenAPI::shared().handleOpenURL(CCOpenAPI::answerURL("quorbel", vcf), CCOpenAPI::kLiteBundleIdentifier);
        driver.settle();
        settleRequests();
        return taken;
    }
    // Waits for the web recogniser's answer to reach the screen.
    void waitForRecognition(const std::function<bool()>& done)
    {
        // The screen is settled inside the condition, so that every check sees the effects of an
        // answer that has just come in, such as a newly pushed form or a toast.
        EXPECT_TRUE(testsupport::runUntil([&] {
            driver.settle();
            return done();
        }));
        settleRequests();
    }

    // Members are built in the order of declaration, and the order is needed: crm is built on
    // service, and driver on window. Moving either above what it uses would hand it an object not
    // yet constructed.
    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    CrmRoutes crm { service };
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    // The stack gets a plain root screen, so a pop to the root removes the list under test as well
    // and leaves nothing of it on the stack.
    std::shared_ptr<platform::NavigationController> navigation
        = platform::NavigationController::create(std::make_shared<platform::ViewController>());
    platform::testing::ScreenDriver driver { window };
};

} // namespace

// Runs one scan for each stored value and checks what opens first: the question, the install
// prompt, the picture's source or the camera. For example, "O" without the app leads to the
// download prompt, while "O" with the app presents the camera with no question between.
TEST_F(CrmContactControllerTest, TheStoredModeDecidesWhereAScanStarts)
{
    struct Case {
        const char* name;
        // No value and an unknown value are separate cases, although both are expected to end at
        // the question.
        std::optional<std::string> stored;
        bool camCard;
        const char* shown;  // a text of what opens; nullptr for the camera
    } cases[] = {
        { "nothing stored asks", std::nullopt, false, "选择名片拍摄方式" },
        { "ask each time", "2", true, "选择名片拍摄方式" },
        { "CamCard, missing", "O", false, "下载名片全能王" },
        { "CamCard, installed: the camera at once", "O", true, nullptr },
        { "the web service asks for the picture's source", "1", false, "相册" },
        { "a value of no way asks", "7", true, "选择名片拍摄方式" },
        { "the unticked box's mode is never a stored way", "3", true, "选择名片拍摄方式" },
    };
    for (const auto& c : cases) {
        // Value and installed state are both set before the list is made, so that neither can be
        // taken over from the previous case.
        setCachedValue(CrmContactController::kShootingModeKey, c.stored);
        setCamCardInstalled(c.camCard);
        auto list = showList();
        startScan(*list);
        if (c.shown) {
            // The dialog alone would not be enough: the camera must also be absent, or a picture
            // could be taken before the user has answered.
            EXPECT_TRUE(driver.isShown(c.shown)) << c.name << "\n" << driver.dump();
            EXPECT_FALSE(camera()) << c.name;
        } else {
            ASSERT_TRUE(camera()) << c.name;
            EXPECT_EQ(camera()->sourceType(), platform::ImagePickerSourceType::Camera) << c.name;
        }
        // Nothing stored reads as the empty text.
        EXPECT_EQ(cachedValue(CrmContactController::kShootingModeKey), c.stored.value_or("")) << c.name;
        // Back to the list alone.
        if (driver.visibleAlert())
            driver.answerAlert("取消");
        if (auto shown = driver.presentedController())
            shown->dismissViewController(false);
        if (auto dialog = driver.find<VorlixAlertView>())
            dialog->close();
        // The clock is moved by a second so that timed work of the closed dialog is over before
        // the list goes and the next case begins.
        clock.advance(1);
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

// Follows a scan through the card app and back: picture taken, request sent, answer received. It
// covers the good answer, the same answer heard twice and an answer without a card.
TEST_F(CrmContactControllerTest, CamCardsAnswerOpensTheCheckFormOnceOrSaysWhatWentWrong)
{
    setCachedValue(CrmContactController::kShootingModeKey, std::string("O"));
    setCamCardInstalled(true);
    auto list = showList();
    // The CRM home's hidden list hears every answer too.
    auto hidden = std::make_shared<CrmContactController>();
    // This list is never pushed; loading its view is enough to have it running. As it started no
    // scan, it must ignore an answer that arrives for the other list.
    hidden->loadViewIfNeeded();
    settleRequests();

    startScan(*list);
    ASSERT_TRUE(camera());
    camera()->takePicture();
    driver.settle();
    EXPECT_FALSE(camera()) << "the camera closes once it took the picture";
    // Held as a copy, so the picture that was sent can still be compared with the contact's after
    // the answer has been handled.
    const auto sent = CCOpenAPI::shared().sentRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].appKey, "app-key-1") << "the key comes from the edition";
    EXPECT_TRUE(sent[0].cardImage);

    ASSERT_TRUE(camCardAnswers(kCard));
    EXPECT_EQ(checkForms(), 1) << "one answer opens one check form";
    ASSERT_TRUE(checkForm());
    EXPECT_EQ(list->camContact()->contactName(), "周建国");
    EXPECT_EQ(list->camContact()->organization(), "艾克姆科技");
    // One number was read, yet two entries are expected: the form keeps an empty one at the end
    // for the next number.
    EXPECT_EQ(list->camContact()->contactPhones(), (std::vector<std::string> { "13912345678", "" }));
    // The answer carries text only, so the picture on the contact has to be the one kept from the
    // request.
    EXPECT_EQ(list->camContact()->cardImage(), sent[0].cardImage);
    EXPECT_FALSE(hidden->camContact());
    // The same answer again (a second hearing) opens nothing more.
    camCardAnswers(kCard);
    EXPECT_EQ(checkForms(), 1);

    // A scan whose answer holds no card.
    navigation->popToViewController(list.get(), false);
    driver.settle();
    startScan(*list);
    camera()->takePicture();
    driver.settle();
    camCardAnswers("");
    // The pop above removed the form of the first scan, so zero here shows that the empty answer
    // opened none.
    EXPECT_EQ(checkForms(), 0);
    EXPECT_EQ(driver.toastText(), "识别失败，请确保：\n1. 拍摄的图片是名片图像\n2. 光线正常，图像清晰\n3. 识别的语言设置正确");
}

// Takes the web service's way twice, once with a camera picture that holds a card and once with an
// album picture that is refused. Both scans use the same list, so leftovers of the first would
// show in the second.
TEST_F(CrmContactControllerTest, TheWebServiceReadsACardFromTheCameraOrTheAlbum)
{
    setCachedValue(CrmContactController::kShootingModeKey, std::string("1"));
    auto list = showList();

    // The camera; the service answers a card.
    ISWebRecognizer::setScript(ISWebRecognizer::Script { true, kCard, std::nullopt });
    startScan(*list);
    ASSERT_TRUE(driver.answerAlert("拍照"));
    driver.settle();
    ASSERT_TRUE(camera());
    // The service's answer waits while the screen is looked at.
    ISWebRecognizer::setHeld(true);
    camera()->takePicture();
    driver.settle();
    EXPECT_TRUE(driver.isShown("正在识别名片信息...")) << driver.dump();
    // The answer was held so that the progress text could be seen. Letting it go allows the
    // recognition to end, which must both open the form and remove the text.
    ISWebRecognizer::setHeld(false);
    waitForRecognition([&] { return checkForm() != nullptr; });
    EXPECT_FALSE(driver.isShown("正在识别名片信息..."));
    EXPECT_EQ(list->camContact()->contactName(), "周建国");
    ASSERT_TRUE(list->camContact()->cardImage());
    // A narrower picture than the camera's scene proves that the picture was replaced; equal
    // widths would mean the form shows the raw photograph.
    EXPECT_LT(list->camContact()->cardImage()->size().width, platform::ImagePickerController::cameraScene()->size().width)
        << "the form shows the service's cropped card";
    // The address and the account are compared with what useEdition wrote, so a recogniser set up
    // from any other source would fail here.
    const auto asked = ISWebRecognizer::recognitions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].baseURL, "http://cards.test/BCRService");
    EXPECT_EQ(asked[0].userName, "scan@test");
    EXPECT_EQ(asked[0].password, "pw-1");
    EXPECT_EQ(asked[0].language, 3);
    navigation->popToViewController(list.get(), false);
    driver.settle();

    // The album; the service finds no card.
    auto& library = platform::PhotoLibrary::shared();
    // The library is shared, so it is emptied before the two assets are added.
    library.reset();
    auto photo = library.addAsset(platform::PhotoLibrary::photoSeed(400, 240, platform::Color::whiteColor(), std::nullopt), {});
    auto video = library.addAsset(platform::PhotoLibrary::videoSeed(3, 0, std::nullopt), {});
    // The script's own error text differs from the toast expected below, which shows that the
    // screen puts up its own message.
    ISWebRecognizer::setScript(ISWebRecognizer::Script { false, "", std::string("no card") });
    startScan(*list);
    ASSERT_TRUE(driver.answerAlert("相册"));
    driver.settle();
    auto picker = std::dynamic_pointer_cast<PVImagePickerController>(driver.presentedController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->maximumNumberOfSelection(), 1u);
    // The picker's callback is called directly, which makes it possible to hand in a video without
    // depending on what the picker would let a user choose.
    list->pv_imagePickerControllerDidFinishPickingAssets(*picker, { PVPickedAsset(video) });
    driver.settle();
    EXPECT_EQ(driver.presentedController(), picker) << "a video is no card: the picker stays";
    list->pv_imagePickerControllerDidFinishPickingAssets(*picker, { PVPickedAsset(photo) });
    driver.settle();
    waitForRecognition([&] { return driver.toastText() == "名片识别失败"; });
    EXPECT_FALSE(driver.presentedController());
    EXPECT_EQ(checkForms(), 0);
    // Two recognitions in all, one from the camera and one from the photo, so the rejected video
    // never reached the service.
    EXPECT_EQ(ISWebRecognizer::recognitions().size(), 2u);
}

// Goes through the question shown when no mode is stored. With the box left ticked, the choice
// counts for this scan and nothing is stored; with the box unticked, a second question decides
// whether the choice is stored as the default.
TEST_F(CrmContactControllerTest, TheAskDialogUsesAChoiceOnceOrMakesItTheDefault)
{
    setCamCardInstalled(true);
    struct Case {
        const char* name;
        bool untick;
        const char* row;
        const char* answer;  // the default question's answer
        const char* stored;
        bool camera;
    } cases[] = {
        { "ticked, the web: asked again next time", false, "网络识别", nullptr, "", false },
        { "ticked, CamCard: the camera", false, "本地识别", nullptr, "", true },
        { "unticked, CamCard made the default", true, "本地识别", "确定", "O", true },
        { "unticked, CamCard this time only", true, "本地识别", "取消", "2", true },
        { "unticked, the web made the default", true, "网络识别", "确定", "1", false },
    };
    for (const auto& c : cases) {
        // The value stored by the previous case has to go, or the scan would follow it and the
        // dialog would not appear.
        setCachedValue(CrmContactController::kShootingModeKey, std::nullopt);
        auto list = showList();
        startScan(*list);
        auto dialog = driver.find<VorlixAlertView>();
        ASSERT_TRUE(dialog) << c.name;
        if (c.untick) {
            // The box starts ticked, so one tap unticks it. The list then reports "3", a state of
            // the dialog that must not end up in the store.
            ASSERT_TRUE(driver.tap("总是询问")) << c.name;
            EXPECT_EQ(list->crmShootingMode(), "3") << c.name;
        }
        ASSERT_TRUE(driver.tap(c.row)) << c.name << "\n" << driver.dump();
        clock.advance(1);
        driver.settle();
        EXPECT_FALSE(driver.find<VorlixAlertView>()) << c.name << ": the dialog closes at the tap";
        // Null marks the ticked cases, where no second question is answered.
        if (c.answer) {
            ASSERT_TRUE(driver.visibleAlert()) << c.name;
            EXPECT_EQ(driver.visibleAlert()->message(), "设置为默认拍摄方式吗？") << c.name;
            ASSERT_TRUE(driver.answerAlert(c.answer)) << c.name;
            driver.settle();
        }
        // Declining the default stores "2", not nothing: the scan still uses the chosen way, and
        // the next one asks again. Confirming stores the way itself, "O" or "1".
        EXPECT_EQ(cachedValue(CrmContactController::kShootingModeKey), c.stored) << c.name;
        EXPECT_EQ(camera() != nullptr, c.camera) << c.name;
        EXPECT_EQ(list->isWeb(), !c.camera) << c.name;
        if (!c.camera) {
            // Answering succeeds only if an alert is up, so this checks that the source question
            // appeared and clears it as well.
            EXPECT_TRUE(driver.answerAlert("取消")) << c.name << ": the picture's source is asked";
        }
        if (auto shown = driver.presentedController())
            shown->dismissViewController(false);
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

// No handler is registered for the app here, so the stored "O" ends at the install prompt both
// times. Cancel comes before confirm on the same list, which also shows that declining once does
// not stop the prompt from returning.
TEST_F(CrmContactControllerTest, TheInstallPromptOpensTheDownloadOnlyOnConfirm)
{
    setCachedValue(CrmContactController::kShootingModeKey, std::string("O"));
    auto list = showList();
    for (const char* button : { "取消", "确定" }) {
        // Cleared in each round, so the count below belongs to this button alone.
        platform::UrlOpener::shared().clearOpenedURLs();
        startScan(*list);
        EXPECT_TRUE(driver.isShown("当前设备还未安装最新版全能名片王，是否立即下载？"));
        EXPECT_TRUE(driver.isShown("约40M,建议Wifi环境下载"));
        ASSERT_TRUE(driver.tap(button));
        clock.advance(1);
        driver.settle();
        EXPECT_FALSE(driver.isShown("下载名片全能王")) << button;
        const auto opened = platform::UrlOpener::shared().openedURLs();
        EXPECT_EQ(opened.size(), std::string(button) == "确定" ? 1u : 0u) << button;
        if (!opened.empty()) {
            EXPECT_EQ(opened[0], CCOpenAPI::CCAppInstallUrl());
        }
        EXPECT_FALSE(camera());
    }
}

// Follows a scanned card to the end: check form, editor, save. The body sent must hold what the
// card held, and the save must remove both screens above the list.
TEST_F(CrmContactControllerTest, AScannedCardIsCheckedEditedAndSavedLeavingTheList)
{
    setCachedValue(CrmContactController::kShootingModeKey, std::string("O"));
    setCamCardInstalled(true);
    auto list = showList();
    startScan(*list);
    camera()->takePicture();
    driver.settle();
    ASSERT_TRUE(camCardAnswers(kCard));
    auto check = checkForm();
    ASSERT_TRUE(check);
    check->navigationItem().rightBarButtonItem()->trigger();
    driver.settle();
    settleRequests();
    auto editor = std::dynamic_pointer_cast<CrmContactInfoController>(navigation->topViewController());
    // The two screen types are related closely enough to be compared, so the cast alone does not
    // prove that a new screen opened; the inequality does.
    ASSERT_TRUE(editor && editor != check);
    crm.route("POST", "contact/create", CrmRoutes::success(Json(903)));
    editor->navigationItem().rightBarButtonItem()->trigger();
    settleRequests();
    ASSERT_EQ(crm.bodiesSentTo("POST", "contact/create").size(), 1u);
    const auto body = crm.bodiesSentTo("POST", "contact/create").at(0);
    EXPECT_EQ(body["name"], "周建国");
    // The record's empty last number must not be sent: the body holds the one number without a
    // trailing separator.
    EXPECT_EQ(body["phone"], "13912345678");
    EXPECT_EQ(navigation->topViewController(), list) << "check form and editor are both gone";
}

// Checks the menu's entries and their order, the way to an empty editor, and that the list loads
// again when told of a change.
TEST_F(CrmContactControllerTest, TheMenuOffersItsThreeWaysAndTheListShowsItsEmptyState)
{
    auto list = showList();
    EXPECT_TRUE(driver.isShown("暂无联系人"));
    list->navigationItem().rightBarButtonItem()->trigger();
    driver.settle();
    auto sheet = list->actionSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    std::vector<std::string> titles;
    for (const auto& entry : sheet->entries())
        titles.push_back(entry.title);
    EXPECT_EQ(titles, (std::vector<std::string> { "拍摄名片", "手动创建", "手机导入" }));

    ASSERT_TRUE(driver.tap("手动创建"));
    driver.settle();
    EXPECT_FALSE(sheet->isVisible());
    auto editor = std::dynamic_pointer_cast<CrmContactInfoController>(navigation->topViewController());
    ASSERT_TRUE(editor);
    // A contact without an id is what makes the later save a creation and not an update.
    EXPECT_FALSE(editor->contact()->contactId());
    navigation->popToViewController(list.get(), false);
    driver.settle();

    crm.reply("POST", "contact/search/my",
        CrmRoutes::success(Json { { "items", Json::array({ Json { { "id", 7 }, { "name", "李娜" } } }) } }));
    // Posting the notification stands for a save made elsewhere. The search's new answer must be
    // in place before it, because the reload starts from here.
    platform::NotificationCenter::defaultCenter().post(CrmContactController::kContactChanged);
    settleRequests();
    EXPECT_FALSE(driver.isShown("暂无联系人"));
    EXPECT_TRUE(driver.isShown("李娜"));
}
