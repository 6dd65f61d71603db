/*
 * Tests the screen shown to someone whose registration waits for approval: the texts it displays
 * and the button that asks the server to remind the administrators. show() puts a screen into a
 * new navigation controller as the window's root, so one test can show several screens in turn. A
 * tap leads to a loading indicator, a GET with the organisation's id and the user's name, and an
 * alert on success. Failure, a missing network and a missing organisation all end without an
 * alert, so those cases are told apart by the indicator and the number of requests.
 */
#include "account/QZRegisterPendingViewController.h"

#include <chrono>
#include <future>

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "app/account/AccountSetupFixture.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"

namespace {

using accounttest::AccountSetupFixture;
using accounttest::okReply;

class QZRegisterPendingViewControllerTest : public AccountSetupFixture {
protected:
    void show(const std::shared_ptr<QZRegisterPendingViewController>& screen)
    {
        window->setRootViewController(std::static_pointer_cast<platform::ViewController>(wrapInNavigationController(screen)));
        driver.settle();
    }
    // A screen filled through its setters, without a profile dictionary. The job title is left
    // empty on purpose, to show what happens when there is nothing to replace it.
    static std::shared_ptr<QZRegisterPendingViewController> fromChoice()
    {
        auto screen = std::make_shared<QZRegisterPendingViewController>();
        screen->setOrganization("远山设计工作室");
        screen->setOrganizationId("2003");
        screen->setFullname("孙悦");
        screen->setJobTitle("");
        screen->setLoginAccount("13700137000");
        return screen;
    }
    bool loadingShown() const { return !platform::ProgressHUD::allHUDsForView(window.get()).empty(); }
};

TEST_F(QZRegisterPendingViewControllerTest, ShowsTheGivenTextsAndFillsMissingOnesFromTheProfile)
{
    auto screen = fromChoice();
    show(screen);
    EXPECT_EQ(screen->companyNameLabel->text(), "远山设计工作室");
    EXPECT_EQ(screen->loginIdLabel->text(), "13700137000");
    EXPECT_EQ(screen->nameLabel->text(), "孙悦");
    EXPECT_EQ(screen->jobTitleLabel->text(), "") << "nothing to fall back on";

    // The organisation's name and id come from the nested dictionary. The full name is given both
    // here and by the setter below, and the setter's 李娜娜 must be the one shown.
    auto fromProfile = QZRegisterPendingViewController::initWithDictionary({ { "loginAccount", "lina" },
        { "fullname", "李娜" }, { "jobTitle", "软件工程师" }, { "organization", { { "id", "2002" }, { "fullname", "蓝湾贸易" } } } });
    fromProfile->setFullname("李娜娜");
    show(fromProfile);
    EXPECT_EQ(fromProfile->companyNameLabel->text(), "蓝湾贸易");
    EXPECT_EQ(fromProfile->nameLabel->text(), "李娜娜") << "a given text wins";
    EXPECT_EQ(fromProfile->jobTitleLabel->text(), "软件工程师");
    EXPECT_EQ(fromProfile->organizationId(), "2002");
}

TEST_F(QZRegisterPendingViewControllerTest, EachTapRemindsTheAdministratorsOnce)
{
    // The first reply waits until the progress has been seen.
    std::promise<void> progressSeen;
    service.on("GET", "/api/openaccount/noticeadmin",
        [reply = okReply(), gate = progressSeen.get_future().share()](const testsupport::FakeRestRequest&) {
            // After ten seconds the reply goes out even if the signal never came.
            gate.wait_for(std::chrono::seconds(10));
            return reply;
        });
    show(fromChoice());
    ASSERT_TRUE(driver.tap(QZRegisterPendingViewController::kNoticeAdminTitle));
    // An EXPECT rather than an ASSERT, so that the reply is released below even if the indicator
    // is missing.
    EXPECT_TRUE(loadingShown());
    progressSeen.set_value();
    ASSERT_TRUE(testsupport::runUntil([&] { return driver.visibleAlert() != nullptr; }));
    auto alert = driver.visibleAlert();
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), "提醒发送成功");
    ASSERT_TRUE(driver.answerAlert("确定"));
    EXPECT_FALSE(loadingShown());

    const auto sent = requestsTo("GET", "/api/openaccount/noticeadmin");
    ASSERT_EQ(sent.size(), 1u);
    // The organisation's id travels as tenantId, and the full name as user.
    EXPECT_EQ(sent[0].queryValue("tenantId"), "2003");
    EXPECT_EQ(sent[0].queryValue("user"), "孙悦");
    // The first reminder is finished and its alert answered, so the button works again and brings
    // the total to two.
    ASSERT_TRUE(driver.tap(QZRegisterPendingViewController::kNoticeAdminTitle));
    EXPECT_TRUE(waitForRequests("GET", "/api/openaccount/noticeadmin", 2));
}

TEST_F(QZRegisterPendingViewControllerTest, AFailedOrImpossibleReminderShowsNothing)
{
    service.on("GET", "/api/openaccount/noticeadmin", accounttest::failReply("操作失败"));
    show(fromChoice());
    ASSERT_TRUE(driver.tap(QZRegisterPendingViewController::kNoticeAdminTitle));
    ASSERT_TRUE(waitForRequests("GET", "/api/openaccount/noticeadmin", 1));
    // The request being seen does not mean that the failure has been handled; the indicator going
    // away does. The checks for a missing alert would pass too early without this wait.
    ASSERT_TRUE(testsupport::runUntil([&] { return !loadingShown(); }));
    idle();
    EXPECT_FALSE(driver.visibleAlert());
    EXPECT_FALSE(driver.isShown("操作失败"));

    // Without a network the tap must show neither indicator nor alert. That it sends nothing is
    // covered by the request count at the end.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    ASSERT_TRUE(driver.tap(QZRegisterPendingViewController::kNoticeAdminTitle));
    driver.settle();
    EXPECT_FALSE(loadingShown());
    EXPECT_FALSE(driver.visibleAlert());

    // Without an organisation nobody could be reminded: nothing is sent.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    // The network is back, so the missing organisation id is what holds the request back here.
    auto anonymous = std::make_shared<QZRegisterPendingViewController>();
    anonymous->setFullname("孙悦");
    show(anonymous);
    ASSERT_TRUE(driver.tap(QZRegisterPendingViewController::kNoticeAdminTitle));
    idle();
    // Still the one request from the failed reminder: neither the tap without a network nor this
    // one added another.
    EXPECT_EQ(requestsTo("GET", "/api/openaccount/noticeadmin").size(), 1u);
    EXPECT_FALSE(loadingShown());
}

} // namespace
