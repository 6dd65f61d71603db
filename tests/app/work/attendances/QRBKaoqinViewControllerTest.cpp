/*
 * Runs the punch-clock screen as a user would, by taps and alert answers, and checks both what is
 * shown and what is sent. Opening the screen loads the day and starts the map, which supplies the
 * position; a punch is then judged, sent or refused, and the screen redrawn from the reloaded day.
 * Time moves only when a test advances the clock, and the driver then has to settle before the
 * labels or request counts are read. The last test compares partial redrawing with a full drawing,
 * pixel for pixel.
 */
#include "AttendanceScreenFixture.h"

#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/RegionRenderer.h"
#include "platform/ui/ViewRenderer.h"
#include "work/attendances/QRBAttendanceH5WebViewController.h"
#include "workbench/QRBH5WebViewController.h"

class QRBKaoqinViewControllerTest : public AttendanceScreenFixture { };

TEST_F(QRBKaoqinViewControllerTest, InsideTheAreaOnePunchIsSentAndSuccessShown)
{
    attendance.setDay(dayOpenedAgo(600));
    open();
    EXPECT_EQ(screen->currentMapType(), LocationSourceBaidu);
    ASSERT_TRUE(platform::CLLocationCoordinate2DIsValid(screen->currentLocation()));
    EXPECT_FALSE(screen->timeRangeLabel->isHidden());
    // A match of rfind at position 0 is a test for the prefix, which leaves the times after it
    // open.
    EXPECT_EQ(screen->timeRangeLabel->text().rfind("打卡区间：", 0), 0u);
    // The placeholder stands until a punch is recorded, so its disappearance below shows that the
    // row was redrawn from the reloaded day.
    EXPECT_EQ(rowText(0, 1), "--:--");

    tapPunch();
    EXPECT_EQ(attendance.requestsTo("punch/do"), 1);
    const auto sent = attendance.lastRequestTo("punch/do");
    ASSERT_TRUE(sent);
    for (const char* key : { "gps", "wifi", "cellular_data", "location", "type", "device_id" })
        EXPECT_FALSE(sent->queryValue(key).empty()) << key;
    EXPECT_TRUE(driver->isShown("打卡成功"));
    // The reloaded day shows the punch.
    EXPECT_NE(rowText(0, 1), "--:--");
}

TEST_F(QRBKaoqinViewControllerTest, OutsideTheAreaTheRefusalIsReportedAndShown)
{
    attendance.setDay(dayOpenedAgo(600));
    // The offset is applied in the office's BD-09 datum and the result converted, because the
    // location service reports WGS-84. This puts the phone about 1.1 km north of the office as the
    // area check measures it.
    const auto far = bd09ToWgs84({ kOfficeLat + 0.01, kOfficeLon });
    platform::LocationServices::shared().setPosition(far.latitude, far.longitude, 10);
    open();
    tapPunch();
    EXPECT_EQ(attendance.requestsTo("punch/do_fail"), 1);
    EXPECT_EQ(attendance.requestsTo("punch/do"), 0);
    EXPECT_TRUE(driver->isShown("未在考勤区域，暂时不能打卡"));
}

TEST_F(QRBKaoqinViewControllerTest, LeavingEarlyAsksFirstAndCancelSendsNothing)
{
    attendance.setDay(dayOpenedAgo(8 * 3600 + 600));
    open();
    // The window for leaving opened ten minutes ago but work has not ended, so the tap has to
    // bring up the question before anything is sent.
    ASSERT_TRUE(driver->tap(screen->checkinButton));
    driver->settle();
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), "现在打卡属于早退，是否继续？");
    ASSERT_TRUE(driver->answerAlert("取消"));
    driver->settle();
    EXPECT_EQ(attendance.requestsTo("punch/do"), 0);

    ASSERT_TRUE(driver->tap(screen->checkinButton));
    driver->settle();
    ASSERT_TRUE(driver->answerAlert("继续"));
    // The request count alone is not enough: it rises when the request arrives, before the reply
    // has been handled. Waiting for the button title as well lets the punch finish before the
    // success box is looked for.
    settleUntil([&] { return attendance.requestsTo("punch/do") == 1 && screen->checkinTitleLabel->text() == "打卡"; });
    EXPECT_TRUE(driver->isShown("打卡成功"));
}

TEST_F(QRBKaoqinViewControllerTest, RestDayAndUnscheduledDayShowInTheRows)
{
    struct Case {
        int status;
        const char* row;
        const char* punch;
    };
    for (const auto& c : { Case { 1032, "休息日", "休息日，不用打卡" },
                           Case { 1010, "未排班", "考勤管理员未为你排班，请联系考勤管理员" } }) {
        attendance.setDayStatus(c.status);
        open();
        EXPECT_EQ(rowText(0, 0), c.row);
        EXPECT_EQ(rowText(1, 0), c.row);
        EXPECT_TRUE(screen->timeRangeLabel->isHidden());
        tapPunch();
        EXPECT_TRUE(driver->isShown(c.punch));
        // The sum covers both endpoints: on such days the refusal is not reported to the service
        // either.
        EXPECT_EQ(attendance.requestsTo("punch/do") + attendance.requestsTo("punch/do_fail"), 0);
        // The box and the screen are removed so that the next case cannot pass on what this one
        // left behind.
        AlertBox::removeBoxes();
        navigation->popViewController(false);
        driver->settle();
    }
}

TEST_F(QRBKaoqinViewControllerTest, AFailedLoadShowsTheCoverAndATapReloads)
{
    // Set before opening, so the first load already fails and there is no earlier day to fall back
    // on.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    attendance.setDay(dayOpenedAgo(600));
    open();
    EXPECT_FALSE(screen->tap2RefreshView->isHidden());
    EXPECT_FALSE(screen->checkinButton->isEnabled());
    // The map said so too.
    ASSERT_TRUE(driver->visibleAlert());
    EXPECT_EQ(driver->visibleAlert()->title(), "无网络连接");
    // The alert lies over the screen and has to go before the cover beneath it can be tapped.
    driver->answerAlert("确定");

    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    ASSERT_TRUE(driver->tap(QRBKaoqinViewController::kTap2RefreshText));
    settleUntil([&] { return screen->checkinButton->isEnabled(); });
    EXPECT_TRUE(screen->tap2RefreshView->isHidden());
}

TEST_F(QRBKaoqinViewControllerTest, ToolbarsFollowTheRole)
{
    struct Case {
        const char* role;
        bool staff;
        bool manager;
    };
    for (const auto& c : { Case { "admin", false, true }, Case { "user", true, false } }) {
        Json day = dayOpenedAgo(600);
        // The role arrives with the day, so each case opens a new screen to have it read afresh.
        day["role"] = c.role;
        attendance.setDay(day);
        open();
        EXPECT_EQ(!screen->stuffToolbar->isHidden(), c.staff) << c.role;
        EXPECT_EQ(!screen->managerToolbar->isHidden(), c.manager) << c.role;
        navigation->popViewController(false);
        driver->settle();
    }
    // Before any day has arrived neither shows.
    screen = QRBKaoqinViewController::create();
    screen->loadViewIfNeeded();
    screen->refreshUI();
    EXPECT_TRUE(screen->stuffToolbar->isHidden());
    EXPECT_TRUE(screen->managerToolbar->isHidden());
}

TEST_F(QRBKaoqinViewControllerTest, ClockShowsTheServicesTimeAndRuns)
{
    screen = QRBKaoqinViewController::create();
    screen->loadViewIfNeeded();
    screen->refreshUI();
    EXPECT_EQ(screen->realTimeLabel->text(), "--:--");
    // Drops the screen that had no time, so that the labels read below belong to the one made by
    // open().
    screen.reset();

    attendance.setLead(3 * 3600);  // 12:00 at the service while the device says 09:00 UTC
    attendance.setDay(dayOpenedAgo(600));
    open();
    const std::string first = screen->realTimeLabel->text();
    // Both sides use the same formatter, so the check does not depend on format or time zone. A
    // label taken from the device's date would be three hours behind.
    EXPECT_EQ(first, formatedDateWithShortStyle1(attendance.serverNow()));
    // A full minute is enough to change the label, whatever second the clock stood at.
    clock.advance(60);
    driver->settle();
    EXPECT_NE(screen->realTimeLabel->text(), first);
    EXPECT_EQ(screen->realTimeLabel->text(), formatedDateWithShortStyle1(attendance.serverNow()));
    EXPECT_TRUE(screen->isTimerRunning());
}

TEST_F(QRBKaoqinViewControllerTest, OpenAcrossMidnightReloadsTheDayOnce)
{
    attendance.setDay(dayOpenedAgo(600));
    open();
    const int loads = attendance.requestsTo("interval/now");
    // Past the last window, then past midnight: one reload each.
    clock.advance(9 * 3600);
    settleUntil([&] { return attendance.requestsTo("interval/now") == loads + 1; });
    // The service still answers with the day opened at 08:50, which stays past its last window.
    // Without a once-only rule every further clock tick would load it again.
    clock.advance(60);
    driver->settle();
    EXPECT_EQ(attendance.requestsTo("interval/now"), loads + 1);
    // 18:01 plus 8 h is 02:01 tomorrow. The change of date allows one more reload, and the two
    // minutes after it must not bring a third.
    clock.advance(8 * 3600);
    settleUntil([&] { return attendance.requestsTo("interval/now") == loads + 2; });
    clock.advance(120);
    driver->settle();
    EXPECT_EQ(attendance.requestsTo("interval/now"), loads + 2);
}

TEST_F(QRBKaoqinViewControllerTest, TooOldAClientGetsTheOverlay)
{
    attendance.setDayStatus(30621);
    open();
    EXPECT_TRUE(driver->findText(kLowVersionText));
    EXPECT_TRUE(screen->navigationItem().rightBarButtonItems().empty());
}

TEST_F(QRBKaoqinViewControllerTest, SummaryPagesNeedTheSessionAndCarryIt)
{
    screen = QRBKaoqinViewController::create();
    navigation->pushViewController(screen, false);
    // Called right after the push, before any reply has been handled, so there is no session to
    // put into the address.
    screen->meButtonClicked();
    driver->settle();
    EXPECT_TRUE(driver->isShown("页面参数出错，请退出重试"));
    AlertBox::removeBoxes();
    navigation->popViewController(false);
    driver->settle();

    attendance.setDay(dayOpenedAgo(600));
    open();
    screen->managerButtonClicked();
    driver->settle();
    auto page = std::dynamic_pointer_cast<QRBH5WebViewController>(navigation->topViewController());
    ASSERT_TRUE(page);
    // The address carries the session token issued last and the session's company id, not the
    // user's own login token.
    EXPECT_EQ(page->url(), QRBKaoqinViewController::summaryPageBase()
                               + "summary.html?currentTab=abnormal&access_token=" + attendance.lastIssuedToken() + "&company_id=c1");
    EXPECT_TRUE(page->shouldHideNavigationBar());
    // Without the bar the page is no dead end: its own back button leaves.
    ASSERT_TRUE(driver->tap(QRBH5WebViewController::kBackButtonId));
    driver->settle();
    EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(QRBKaoqinViewControllerTest, MapSwitchClosesAndOpensTheMap)
{
    attendance.setDay(dayOpenedAgo(600));
    open();
    EXPECT_TRUE(screen->mapMaskView->isHidden());
    ASSERT_TRUE(driver->tap(screen->switchButton));
    EXPECT_FALSE(screen->mapMaskView->isHidden());
    // The label names what the next tap will do, not the present state: it offers to view the map
    // while the mask covers it, and to close it once it is visible.
    EXPECT_EQ(screen->switchLabel->text(), "查看地图");
    ASSERT_TRUE(driver->tap(screen->switchButton));
    EXPECT_EQ(screen->switchLabel->text(), "关闭地图");
}

TEST_F(QRBKaoqinViewControllerTest, AClockSecondRedrawsOnlyWhatChangedAndLooksAsAWholeDrawing)
{
    attendance.setDay(dayOpenedAgo(600));
    open();
    const auto wgs = bd09ToWgs84({ kOfficeLat, kOfficeLon });
    platform::RegionRenderer renderer(2);
    window->layoutIfNeeded();
    // The result is dropped on purpose: changes from opening the screen are covered by the full
    // drawing that follows, so the loop starts with none pending.
    screen->takeChangedRegions();
    // Lays down the picture that the loop patches region by region. Its scale of 2 must match the
    // scale of the comparison rendering, or the bytes would differ.
    renderer.drawAll(*window);
    const double windowArea = window->bounds().width() * window->bounds().height();
    int markerMoves = 0;
    for (int second = 1; second <= 6; ++second) {
        SCOPED_TRACE(second);
        // The phone moves a little every other second.
        platform::LocationServices::shared().setPosition(wgs.latitude + (second % 2 ? 0.0002 : 0), wgs.longitude, 10);
        clock.advance(1.0);
        window->layoutIfNeeded();
        const auto changed = screen->takeChangedRegions();
        ASSERT_FALSE(changed.whole);
        double area = 0;
        for (const auto& rect : changed.rects)
            area += rect.width() * rect.height();
        // Keeps partial drawing worthwhile: rectangles adding up to a tenth of the window or more
        // fail, even if the picture is right.
        EXPECT_LT(area, windowArea / 10);
        markerMoves += changed.rects.empty() ? 0 : 1;
        renderer.drawRegions(*window, changed.rects);
        // Compares the patched picture with a fresh drawing byte by byte. A region missing from
        // the list would leave old pixels behind and show up here.
        EXPECT_EQ(renderer.image()->pngData(), platform::ViewRenderer::render(*window, 2)->pngData());
    }
    // Without at least one second that changed something, the comparison above would have proved
    // nothing about patching.
    EXPECT_GT(markerMoves, 0);
    // Anything else draws all of it again.
    screen->showMapIfNeeded();
    window->layoutIfNeeded();
    EXPECT_TRUE(screen->takeChangedRegions().whole);
}
