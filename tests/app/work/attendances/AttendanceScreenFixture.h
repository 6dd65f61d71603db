#pragma once
#include "AttendanceFixture.h"

#include "SDK/customViews/AlertBox.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "work/attendances/QRBKaoqinCheckinListCell.h"
#include "work/attendances/QRBKaoqinDateFormats.h"
#include "work/attendances/QRBKaoqinViewController.h"
#include "work/attendances/QRBMapView.h"

// The punch clock pushed in a window, the device standing at the office
// (its WGS-84 fix), the service's windows set by each test.
class AttendanceScreenFixture : public AttendanceFixture {
protected:
    void SetUp() override
    {
        AttendanceFixture::SetUp();
        const auto wgs = bd09ToWgs84({ kOfficeLat, kOfficeLon });
        platform::LocationServices::shared().setPosition(wgs.latitude, wgs.longitude, 10);
        navigation = platform::NavigationController::create(std::make_shared<platform::ViewController>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver = std::make_unique<platform::testing::ScreenDriver>(window);
        driver->settle();
    }
    void TearDown() override
    {
        AlertBox::removeBoxes();
        screen.reset();
        AttendanceFixture::TearDown();
    }
    // Opens the punch clock and waits until its first load has ended (the
    // punch button comes on, or the cover shows).
    void open()
    {
        screen = QRBKaoqinViewController::create();
        navigation->pushViewController(screen, false);
        settleUntil([&] {
            return screen->checkinButton->isEnabled() || !screen->tap2RefreshView->isHidden()
                || driver->findText(kLowVersionText);
        });
        // The first fix reaches the screen on a later turn of the loop.
        clock.advance(1.1);
        driver->settle();
    }
    static constexpr const char* kLowVersionText = "当前版本过低，需要升级到最新版本后才能使用该功能";
    // Taps the punch button and waits for the punch to end.
    void tapPunch()
    {
        ASSERT_TRUE(driver->tap(screen->checkinButton));
        settleUntil([&] { return screen->checkinTitleLabel->text() == "打卡"; });
    }
    void settleUntil(const std::function<bool()>& condition)
    {
        EXPECT_TRUE(testsupport::runUntil([&] {
            driver->settle();
            return condition();
        }));
    }
    std::string rowText(int row, int which) const
    {
        auto cell = std::dynamic_pointer_cast<QRBKaoqinCheckinListCell>(
            screen->checkinListTableView->cellForRow({ 0, row }));
        if (!cell)
            return "";
        return which == 0 ? cell->requiredTimeLabel->text() : cell->checkInTimeLabel->text();
    }

    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation;
    std::unique_ptr<platform::testing::ScreenDriver> driver;
    std::shared_ptr<QRBKaoqinViewController> screen;
};
