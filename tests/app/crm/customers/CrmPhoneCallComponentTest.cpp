/*
 * Checks how a button bound to a customer or a contact ends in a dialled number. A tap on a
 * customer's button fetches the numbers from the service, while a contact brings its own. Several
 * numbers lead to a choice and then a confirmation, a single one goes straight to the
 * confirmation, and only "确定" there opens a tel URL. The shared UrlOpener records those URLs, so
 * the fixture clears it before and after each test.
 */
#include "crm/customers/CrmPhoneCallComponent.h"

#include <nlohmann/json.hpp>

#include "../../AppTest.h"
#include "../../FakeServer.h"
#include "SDK/NetClient/QZClient.h"
#include "crm/customers/CrmContact.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"

namespace {

using testsupport::CrmRoutes;
using testsupport::FakeRestService;

class CrmPhoneCallComponentTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        QZClient::instance().setAccessToken("T1");
        window->makeKeyAndVisible();
        window->setRootViewController(screen);
        // The button covers x from 20 to 80 and y from 100 to 140. The drag test relies on this:
        // (40, 110) and (50, 115) lie inside, (300, 400) outside.
        button->setFrame(platform::Rect(20, 100, 60, 40));
        screen->view()->addSubview(button);
        component->setDelegate(screen);
        platform::UrlOpener::shared().clearOpenedURLs();
        driver.settle();
    }
    void TearDown() override { platform::UrlOpener::shared().clearOpenedURLs(); }

    std::shared_ptr<platform::AlertController> shownAlert() const
    {
        // Null when nothing is presented, and also when the presented controller is not an alert.
        return std::dynamic_pointer_cast<platform::AlertController>(driver.presentedController());
    }
    bool waitForAlert()
    {
        // Numbers may have to come from the service first, so the screen is settled again on each
        // try until the alert is up.
        return testsupport::runUntil([&] {
            driver.settle();
            return shownAlert() != nullptr;
        });
    }
    std::vector<std::string> titlesOfAlert() const
    {
        // Dereferences the alert without a check, so it may only be called once waitForAlert has
        // succeeded.
        std::vector<std::string> titles;
        for (const auto& a : shownAlert()->actions())
            titles.push_back(a->title());
        return titles;
    }

    // Declaration order matters: crm is built from service and driver from window, and members are
    // initialised from top to bottom.
    FakeRestService service;
    CrmRoutes crm { service };
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    platform::testing::ScreenDriver driver { window };
    std::shared_ptr<platform::ViewController> screen = std::make_shared<platform::ViewController>();
    std::shared_ptr<platform::Button> button = std::make_shared<platform::Button>();
    std::shared_ptr<CrmPhoneCallComponent> component = CrmPhoneCallComponent::create();
};

TEST_F(CrmPhoneCallComponentTest, ACustomersFourButtonsDialTheChosenNumber)
{
    // The padded company number is trimmed, and the contact's "138, 139" is split at the comma,
    // each part keeping the name 王. With the cancel entry that makes four buttons.
    crm.route("GET", "customer/8/mobile",
              CrmRoutes::success({ { "phone", " 010-6666 \n" }, { "contactPhone", { { { "name", "王" }, { "phone", "138, 139" } } } } }));
    component->setPhoneCallButton(button, 0, 8);
    ASSERT_TRUE(driver.tap(button));
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(titlesOfAlert(), (std::vector<std::string> { "公司电话 010-6666", "王 138", "王 139", "取消" }));
    ASSERT_TRUE(driver.answerAlert("王 139"));
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(shownAlert()->title(), "拨打电话");
    // The name helps only in choosing; the confirmation and the URL carry the bare number.
    EXPECT_EQ(shownAlert()->message(), "确定要拨打139电话吗？");
    ASSERT_TRUE(driver.answerAlert("确定"));
    driver.settle();
    EXPECT_EQ(platform::UrlOpener::shared().openedURLs(), (std::vector<std::string> { "tel://139" }));

    // The company number is dialled as digits only, as the alert shows it.
    ASSERT_TRUE(driver.tap(button));
    ASSERT_TRUE(waitForAlert());
    ASSERT_TRUE(driver.answerAlert("公司电话 010-6666"));
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(shownAlert()->message(), "确定要拨打0106666电话吗？");
    ASSERT_TRUE(driver.answerAlert("确定"));
    driver.settle();
    // The record still holds the first call, so the newest URL is the last one.
    EXPECT_EQ(platform::UrlOpener::shared().openedURLs().back(), "tel://0106666");
}

TEST_F(CrmPhoneCallComponentTest, OneNumberGoesStraightToTheConfirmationAndCancelDialsNothing)
{
    auto contact = std::make_shared<CrmContact>();
    // An empty string is no number, which leaves one to dial and therefore nothing to choose from.
    contact->setContactPhones({ "13800000000", "" });
    component->setPhoneCallButton(button, contact);
    ASSERT_TRUE(driver.tap(button));
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(shownAlert()->message(), "确定要拨打13800000000电话吗？");
    ASSERT_TRUE(driver.answerAlert("取消"));
    driver.settle();
    EXPECT_TRUE(platform::UrlOpener::shared().openedURLs().empty());

    // The sheet's "取消" dials nothing either.
    contact->setContactPhones({ "1", "2" });
    // The button stays bound to the same contact object, whose phones have just become two, enough
    // for a choice.
    ASSERT_TRUE(driver.tap(button));
    ASSERT_TRUE(waitForAlert());
    ASSERT_TRUE(driver.answerAlert("取消"));
    driver.settle();
    EXPECT_FALSE(shownAlert());
    EXPECT_TRUE(platform::UrlOpener::shared().openedURLs().empty());
}

TEST_F(CrmPhoneCallComponentTest, AReusedButtonDialsTheCustomerItWasBoundToLast)
{
    crm.route("GET", "customer/1/mobile", CrmRoutes::success({ { "phone", "111" } }));
    crm.route("GET", "customer/2/mobile", CrmRoutes::success({ { "phone", "222" } }));
    component->setPhoneCallButton(button, 0, 1);
    // The second binding must replace the first. If both handlers stayed on the button, one tap
    // would also ask for customer 1, and the single request counted below would become two.
    component->setPhoneCallButton(button, 0, 2);
    ASSERT_TRUE(driver.tap(button));
    ASSERT_TRUE(waitForAlert());
    ASSERT_TRUE(driver.answerAlert("确定"));
    driver.settle();
    EXPECT_EQ(platform::UrlOpener::shared().openedURLs(), (std::vector<std::string> { "tel://222" }));
    ASSERT_EQ(crm.sent().size(), 1u);
    EXPECT_EQ(crm.sent()[0].path, "customer/2/mobile");
}

TEST_F(CrmPhoneCallComponentTest, NoNumbersAndFailuresDialNothing)
{
    // An empty company phone and an empty contact list together leave nothing to dial, so a
    // message takes the place of an alert.
    crm.route("GET", "customer/3/mobile", CrmRoutes::success({ { "phone", "" }, { "contactPhone", Json::array() } }));
    component->setPhoneCallButton(button, 0, 3);
    ASSERT_TRUE(driver.tap(button));
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver.settle();
        return driver.isShown(CrmPhoneCallComponent::kNoNumber);
    }));
    crm.route("GET", "customer/3/mobile", CrmRoutes::failure("1", "服务器忙"));
    // Gives the first message time to go before the same button is tapped for the failing reply.
    driver.wait(3);
    ASSERT_TRUE(driver.tap(button));
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver.settle();
        return driver.isShown("服务器忙");
    }));
    EXPECT_FALSE(shownAlert());
    EXPECT_TRUE(platform::UrlOpener::shared().openedURLs().empty());
}

TEST_F(CrmPhoneCallComponentTest, ADragInsideDialsNothingAndTheNextTapWorks)
{
    auto contact = std::make_shared<CrmContact>();
    contact->setContactPhones({ "555" });
    component->setPhoneCallButton(button, contact);
    // Dragged inside and lifted there: no call.
    driver.drag({ 40, 110 }, { 50, 115 });
    driver.settle();
    EXPECT_FALSE(shownAlert());
    // Dragged inside and lifted outside: no call, and the next tap is a tap.
    button->sendActionsForControlEvents(platform::ControlEvent::TouchDragInside);
    driver.drag({ 40, 110 }, { 300, 400 });
    driver.settle();
    EXPECT_FALSE(shownAlert());
    ASSERT_TRUE(driver.tap(button));
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(shownAlert()->message(), "确定要拨打555电话吗？");
}

TEST(CrmPhoneCallNumberTest, DialUrlsKeepOnlyWhatATelephoneDials)
{
    const std::pair<const char*, const char*> cases[] = {
        { "010-6666 8888", "01066668888" }, { "+86 138,1;2#*", "+86138,1;2#*" }, { "tel://x", "" }, { "", "" },
    };
    for (const auto& [given, kept] : cases)
        EXPECT_EQ(CrmPhoneCallComponent::dialableNumber(given), kept) << given;
}

} // namespace
