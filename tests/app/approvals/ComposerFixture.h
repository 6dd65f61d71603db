#pragma once
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/customViews/AlertBox.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "approvals/NormalReviewCreateViewController.h"
#include "approvals/ReviewRequests.h"
#include "approvals/ReviewTableViewCell.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/ApprovalRoutes.h"
#include "support/FakeRestService.h"

namespace composertest {

// Takes every screen registerApprovalScreens adds out of the registry again,
// so no test finds another's factories.
inline void unregisterApprovalScreens()
{
    for (const char* name : { "NormalReviewCreateViewController", "ReviewDetailVC", "QZMyAllReviewViewController",
             "ReviewHistoryViewController", "ReviewContactListVC", "ApprovalBPMTableView", "addReviewsTableView",
             "ReviewTypeSelectionViewController", "QZComposeAccountViewController", "ReimItemDetailVC" })
        ScreenFactoryRegistry::unregisterFactory(name);
}

inline Json field(const std::string& id, const std::string& type, const std::string& name, int weight,
    Json properties = Json::object())
{
    return { { "id", id }, { "type", type }, { "name", name }, { "weight", std::to_string(weight) },
        { "properties", std::move(properties) } };
}

// The leave form: a reason and a kind.
inline Json vacateForm()
{
    return { { "id", "vacate" }, { "type", "vacate" }, { "name", "请假单" },
        { "children", Json::array({ field("reason", "textarea", "请假事由", 2, { { "required", true } }),
                          field("kind", "select", "请假类型", 1, { { "items", Json::array({ "年假", "事假" }) } }) }) } };
}

// User 1001 signed in, the API at a fake service answering the approval
// routes, a window whose navigation stack starts at an empty screen, the
// virtual clock in Shanghai, and a count of "kTwoCardListUpdate".
class ComposerTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai"));
        useFakeServer(service);
        QZUser::currentUser().setUserId(std::string("1001"));
        QZClient::instance().setAccessToken("T1");
        routes.addForm(vacateForm());
        root = std::make_shared<platform::ViewController>();
        navigation = platform::NavigationController::create(root);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver = std::make_unique<platform::testing::ScreenDriver>(window);
        driver->settle();
        platform::NotificationCenter::defaultCenter().addObserver(this, kTwoCardListUpdate,
            [this](const platform::Notification&) { ++listUpdates; });
    }
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        AlertBox::removeBoxes();
        QZClient::instance().setAccessToken("");
        platform::Reachability::shared().setOverride(std::nullopt);
        platform::TimeZone::resetDefault();
        // A test that opened the real screens by name leaves none behind.
        unregisterApprovalScreens();
    }

    // Pushes a composer for a new approval of the form and waits for it.
    std::shared_ptr<NormalReviewCreateViewController> openNew(const std::string& formId)
    {
        auto screen = NormalReviewCreateViewController::initWithReviewAPI(formId);
        navigation->pushViewController(screen, false);
        driver->settle();
        EXPECT_TRUE(testsupport::runUntil([&] { return !screen->isFirstTimeRunning(); }));
        driver->settle();
        return screen;
    }
    std::shared_ptr<NormalReviewCreateViewController> openEdit(const std::string& reviewId, const Json& form,
        const Json& scope = Json::array())
    {
        auto screen = NormalReviewCreateViewController::initWithReviewId(reviewId, form, scope, false);
        navigation->pushViewController(screen, false);
        driver->settle();
        return screen;
    }
    // The cell of the field id on the screen.
    static std::shared_ptr<ReviewTableViewCell> cellOf(NormalReviewCreateViewController& screen,
        const std::string& id)
    {
        for (const auto& cell : screen.cells())
            if (cell->typeID() == id)
                return cell;
        return nullptr;
    }
    // Taps the right button and lets the delayed send start.
    void tapRight(const char* title = NormalReviewCreateViewController::kNextTitle)
    {
        ASSERT_TRUE(driver->tap(title));
        driver->wait(0.3);
    }
    bool waitForSent(std::size_t n)
    {
        return testsupport::runUntil([&] { return routes.sent().size() >= n; });
    }
    bool onStack(const std::shared_ptr<platform::ViewController>& screen) const
    {
        const auto& stack = navigation->viewControllers();
        return std::find(stack.begin(), stack.end(), screen) != stack.end();
    }

    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    testsupport::ApprovalRoutes routes { service };
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<platform::NavigationController> navigation;
    std::unique_ptr<platform::testing::ScreenDriver> driver;
    int listUpdates = 0;
};

} // namespace composertest
