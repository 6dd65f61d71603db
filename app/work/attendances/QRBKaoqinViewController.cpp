/*
 * Runs the attendance punch screen, building its views once and then filling them from the
 * manager, which supplies the day, the place and the clock. Appearing shows what the manager
 * already has and then asks the server; the reply either refreshes the screen or raises a cover
 * that offers a retry. A one-second timer, started by the refresh, moves the clock labels and asks
 * for a new day when the old one has run out. The map pushes positions into the screen, which
 * offers them through its location source methods. Visible changes are noted in a flag or a list
 * of rectangles, which takeChangedRegions hands over and clears.
 */
#include "work/attendances/QRBKaoqinViewController.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/FormatFunctions.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/views/ViewShadow.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/QRBLowVersionView.h"
#include "SDK/categories/StringToNumber.h"
#include "baseViewController/NavigationAddition.h"
#include "platform/net/QueryEncoding.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableViewCell.h"
#include "work/attendances/QRBAttendanceH5WebViewController.h"
#include "work/attendances/QRBKaoqinCheckinListCell.h"
#include "work/attendances/QRBKaoqinDateFormats.h"
#include "work/attendances/QRBKaoqinManager.h"
#include "work/attendances/QRBMapView.h"
#include "workbench/QRBH5WebViewController.h"

using namespace platform;

namespace {

constexpr Color kAttendanceGreen = Color::hex(0x6ACE81);
constexpr Color kBarBlue = Color::rgb(40, 136, 229);

// Replaces the first "%@" with a and the next with b, so "x=%@&y=%@" with "1" and "2" becomes
// "x=1&y=2". Each search starts again at the front, so a value that itself held "%@" would catch
// the second one; the caller percent-encodes both values, which rules that out.
std::string fill(const char* format, const std::string& a, const std::string& b)
{
    std::string out = format;
    for (const std::string* value : { &a, &b }) {
        const auto at = out.find("%@");
        // A format with fewer placeholders than values is fine: the values left over are dropped.
        if (at == std::string::npos)
            break;
        out.replace(at, 2, *value);
    }
    return out;
}

std::shared_ptr<Label> makeLabel(double size, Color color, TextAlignment alignment = TextAlignment::Center)
{
    auto label = std::make_shared<Label>();
    label->setFont(Font::systemFont(size));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    label->setBackgroundColor({ 0, 0, 0, 0 });
    return label;
}

std::shared_ptr<Button> makeToolbarButton(const std::string& title, std::function<void()> action)
{
    auto button = std::make_shared<Button>();
    button->setTitle(title);
    button->setTitleColor(Color::rgb(51, 51, 51));
    button->addTarget(ControlEvent::TouchUpInside, [action = std::move(action)](Control&) { action(); });
    return button;
}

} // namespace

// The constructor is private, so std::make_shared cannot reach it. Going through here also makes
// sure that a shared_ptr owns the screen, which self() needs for shared_from_this.
std::shared_ptr<QRBKaoqinViewController> QRBKaoqinViewController::create()
{
    return std::shared_ptr<QRBKaoqinViewController>(new QRBKaoqinViewController());
}

QRBKaoqinViewController::~QRBKaoqinViewController()
{
    // An id of 0 means that no timer was ever scheduled. The timer's closure holds the screen
    // weakly, so it does not keep the screen alive, but it would go on firing for nothing if it
    // were not cancelled here.
    if (timer_)
        RunLoop::main().cancel(timer_);
}

std::shared_ptr<QRBKaoqinViewController> QRBKaoqinViewController::self()
{
    return std::static_pointer_cast<QRBKaoqinViewController>(shared_from_this());
}

// Made on first use and not in the constructor, because self() works only once a shared_ptr owns
// the screen. Later calls return the same manager, so the day it has loaded is shared by the whole
// screen.
std::shared_ptr<QRBKaoqinManager> QRBKaoqinViewController::kaoqinManager()
{
    if (!kaoqinManager_)
        kaoqinManager_ = QRBKaoqinManager::managerWithLocationSource(
            std::static_pointer_cast<QRBKaoqinLocationSource>(self()));
    return kaoqinManager_;
}

std::shared_ptr<QRBMapView> QRBKaoqinViewController::mapView()
{
    if (!mapView_) {
        mapView_ = QRBMapView::create(view()->bounds());
        std::weak_ptr<QRBKaoqinViewController> weak = self();
        // The screen owns the map, so the block holds the screen weakly; a strong pointer here
        // could keep the two alive through each other.
        mapView_->setLocationBlock([weak](int source, CLLocationCoordinate2D coordinate) {
            if (auto screen = weak.lock())
                screen->updateWithLocation(coordinate, source);
        });
        // Index 0 puts the map beneath whatever the root view already holds, whenever this first
        // call happens.
        view()->insertSubview(mapView_, 0);
    }
    return mapView_;
}

// Only stores the values; currentLocation and currentMapType return them when asked. Nothing is
// marked for drawing, since no view of this screen shows them directly.
void QRBKaoqinViewController::updateWithLocation(CLLocationCoordinate2D location, int mapType)
{
    currenctLocation_ = location;
    mapType_ = mapType;
}

bool QRBKaoqinViewController::isTimerRunning() const
{
    // A non-zero id only tells that a timer was scheduled at some time, so the run loop is asked
    // whether it still is.
    return timer_ && RunLoop::main().isScheduled(timer_);
}

void QRBKaoqinViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setTitle(kTitle);
    // This comes before buildViews because that creates the map and installs its location block;
    // resetting afterwards could throw away a position already delivered.
    currenctLocation_ = kCLLocationCoordinate2DInvalid;
    buildViews();
    addGrayShadowAtTop(*stuffToolbar);
}

// The order of the addSubview calls is the stacking order: map, mask, card, punch button, map
// switch, toolbars and, on top, the retry cover. No frames are set here; viewDidLayoutSubviews
// gives them. The touch closures hold the screen weakly, as its own buttons keep them.
void QRBKaoqinViewController::buildViews()
{
    auto root = view();
    root->setBackgroundColor(Color::rgb(245, 245, 245));
    mapView();

    mapMaskView = std::make_shared<View>();
    mapMaskView->setBackgroundColor(Color::rgb(238, 240, 242));
    // The hidden flag of this mask doubles as the open or closed state of the map: showMapIfNeeded
    // reads it and keeps no other record. Hidden means that the map can be seen.
    mapMaskView->setHidden(true);
    root->addSubview(mapMaskView);

    cardView_ = std::make_shared<View>();
    cardView_->setBackgroundColor(Color::rgb(255, 255, 255, 0.96));
    cardView_->setCornerRadius(8);
    root->addSubview(cardView_);
    checkinListLabel = makeLabel(14, Color::rgb(102, 102, 102));
    realTimeLabel = makeLabel(40, Color::rgb(51, 51, 51));
    realTimeLabel->setFont(Font::boldSystemFont(40));
    timeRangeLabel = makeLabel(13, Color::rgb(136, 136, 136));
    checkinListTableView = std::make_shared<TableView>(Rect {}, TableViewStyle::Plain);
    checkinListTableView->setScrollEnabled(false);
    checkinListTableView->setBackgroundColor({ 0, 0, 0, 0 });
    checkinListTableView->setDataSource(std::static_pointer_cast<TableViewDataSource>(self()));
    checkinListTableView->setDelegate(std::static_pointer_cast<TableViewDelegate>(self()));
    for (const auto& v : std::initializer_list<std::shared_ptr<View>> { checkinListLabel, realTimeLabel, timeRangeLabel,
                                                                          checkinListTableView })
        cardView_->addSubview(v);

    std::weak_ptr<QRBKaoqinViewController> weak = self();
    checkinButton = std::make_shared<Button>();
    checkinButton->setBackgroundColor(kAttendanceGreen);
    // Half of the 110-point side set in viewDidLayoutSubviews, which makes the button a circle;
    // change the two together.
    checkinButton->setCornerRadius(55);
    checkinButton->setAccessibilityIdentifier("checkinButton");
    checkinButton->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto screen = weak.lock())
            screen->checkInButtonPressed();
    });
    checkinTitleLabel = makeLabel(22, Color::rgb(255, 255, 255));
    checkinTitleLabel->setText("打卡");
    // The label covers the button's full area, so it must let touches through to the button below.
    checkinTitleLabel->setUserInteractionEnabled(false);
    checkinButton->addSubview(checkinTitleLabel);
    root->addSubview(checkinButton);

    switchButton = std::make_shared<Button>();
    switchButton->setAccessibilityIdentifier("mapSwitch");
    switchButton->setImage(bundleImage("kq_map_close_normal"));
    switchButton->setImage(bundleImage("kq_map_close_pressed"), ControlState::Highlighted);
    switchButton->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto screen = weak.lock())
            screen->showMapIfNeeded();
    });
    switchLabel = makeLabel(12, Color::rgb(102, 102, 102));
    switchLabel->setText("关闭地图");
    root->addSubview(switchButton);
    root->addSubview(switchLabel);

    // Turns a member function into a closure without arguments that does nothing once the screen
    // is gone.
    auto action = [weak](void (QRBKaoqinViewController::*member)()) {
        return [weak, member] {
            if (auto screen = weak.lock())
                (screen.get()->*member)();
        };
    };
    stuffToolbar = std::make_shared<View>();
    stuffToolbar->setBackgroundColor(Color::rgb(255, 255, 255));
    stuffToolbar->addSubview(makeToolbarButton("我的考勤", action(&QRBKaoqinViewController::meButtonClicked)));
    managerToolbar = std::make_shared<View>();
    managerToolbar->setBackgroundColor(Color::rgb(255, 255, 255));
    managerToolbar->addSubview(makeToolbarButton("我的考勤", action(&QRBKaoqinViewController::meButtonClicked)));
    // The handler names read crosswise to the titles here: warningButtonClicked opens the
    // identity=manager page for the team, and managerButtonClicked opens the abnormal tab for the
    // alerts. Go by the query each one sends before moving them.
    managerToolbar->addSubview(makeToolbarButton("团队考勤", action(&QRBKaoqinViewController::warningButtonClicked)));
    managerToolbar->addSubview(makeToolbarButton("异常提醒", action(&QRBKaoqinViewController::managerButtonClicked)));
    // Both bars stay hidden until refreshUI finds that the day has arrived and can tell the role.
    stuffToolbar->setHidden(true);
    managerToolbar->setHidden(true);
    root->addSubview(stuffToolbar);
    root->addSubview(managerToolbar);

    // The cover is a button as large as the screen, so a tap anywhere on it starts the reload and
    // does not reach the controls underneath.
    auto cover = std::make_shared<Button>();
    cover->setBackgroundColor(Color::rgb(245, 245, 245));
    cover->setTitle(kTap2RefreshText);
    cover->setTitleColor(Color::rgb(136, 136, 136));
    cover->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto screen = weak.lock())
            screen->reloadAllDataForcely();
    });
    cover->setHidden(true);
    tap2RefreshView = cover;
    root->addSubview(tap2RefreshView);
}

void QRBKaoqinViewController::viewDidLayoutSubviews()
{
    QZViewController::viewDidLayoutSubviews();
    const Size size = view()->bounds().size;
    const double w = size.width;
    const double h = size.height;
    // Only a new size or table height asks for a whole redraw; a repeated layout with the same
    // numbers does not. The stored height starts at -1, which tableViewHeight_ never takes, so the
    // first pass counts as a change.
    if (!(size == laidOutSize_) || tableViewHeight_ != laidOutTableHeight_) {
        laidOutSize_ = size;
        laidOutTableHeight_ = tableViewHeight_;
        changedWhole_ = true;
    }
    mapView()->setFrame(view()->bounds());
    mapMaskView->setFrame(view()->bounds());
    // The table starts 112 below the card's top and has 8 left under it: with the 80 that
    // refreshUI sets, the card is 200 high.
    const double cardHeight = 112 + tableViewHeight_ + 8;
    cardView_->setFrame({ 12, 12, w - 24, cardHeight });
    checkinListLabel->setFrame({ 0, 10, w - 24, 20 });
    realTimeLabel->setFrame({ 0, 34, w - 24, 48 });
    timeRangeLabel->setFrame({ 0, 86, w - 24, 20 });
    checkinListTableView->setFrame({ 0, 112, w - 24, tableViewHeight_ });
    const double toolbarHeight = 49;
    for (const auto& bar : { stuffToolbar, managerToolbar }) {
        bar->setFrame({ 0, h - toolbarHeight, w, toolbarHeight });
        const auto& buttons = bar->subviews();
        // The buttons share the width evenly: three of them on a 375-point screen get 125 each.
        // The empty case avoids a division by zero.
        const double each = buttons.empty() ? w : w / static_cast<double>(buttons.size());
        for (std::size_t i = 0; i < buttons.size(); ++i)
            buttons[i]->setFrame({ each * static_cast<double>(i), 0, each, toolbarHeight });
    }
    // Leaves 40 points between button and toolbar. For a height of 667 the button runs from 468 to
    // 578 and the toolbar starts at 618.
    checkinButton->setFrame({ w / 2 - 55, h - toolbarHeight - 150, 110, 110 });
    checkinTitleLabel->setFrame({ 0, 0, 110, 110 });
    switchButton->setFrame({ 16, h - toolbarHeight - 60, 36, 36 });
    switchLabel->setFrame({ 6, h - toolbarHeight - 22, 56, 16 });
    tap2RefreshView->setFrame(view()->bounds());
}

// The order of the last two calls matters. refreshUI fills the screen from what the manager
// already holds, starts the clock and enables the punch button; the reload then disables that
// button until a reply has been handled. The other way round, the button could be pressed while
// the load is still running.
void QRBKaoqinViewController::viewWillAppear(bool animated)
{
    changedWhole_ = true;
    QZViewController::viewWillAppear(animated);
    qrb_colorize(*this, kAttendanceGreen);
    refreshUI();
    reloadAllDataForcely();
}

void QRBKaoqinViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    // The blue returns only when the screen is really leaving. When a summary page is merely
    // opened over it, the green stays.
    if (isMovingFromParentViewController() || isBeingDismissed())
        qrb_colorize(*this, kBarBlue);
}

// The full reload, for appearing and for a tap on the cover: it also blocks the punch button and
// resets the map. The timer calls reloadDataFromServer directly, so a reload in the background
// leaves both as they are.
void QRBKaoqinViewController::reloadAllDataForcely()
{
    changedWhole_ = true;
    checkinButton->setEnabled(false);
    mapView()->reset();
    reloadDataFromServer();
}

void QRBKaoqinViewController::reloadDataFromServer()
{
    hideTap2RefreshView();
    std::weak_ptr<QRBKaoqinViewController> weak = self();
    kaoqinManager()->requestCurrentCheckinThenDo([weak](const std::shared_ptr<QRBKaoqinCheckin>&,
                                                    const std::shared_ptr<QRBKaoqinLocation>&,
                                                    const std::optional<std::string>&,
                                                    const std::optional<std::string>& status) {
        auto screen = weak.lock();
        if (!screen)
            return;
        screen->changedWhole_ = true;
        // A missing status also becomes 0 here, which is why the test for failure below looks at
        // the status itself too. "0" refreshes the screen, "500" or no status raises the cover,
        // and "30621" takes its own branch, which has to come before the general test for non-zero
        // codes.
        const long long code = status ? longLongValue(*status) : 0;
        if (code == 30621) {
            QRBLowVersionView::showInView(screen->view());
            screen->navigationItem().setRightBarButtonItems({});
        } else if (code != 0 || !status) {
            screen->showTap2RefreshView();
        } else {
            screen->refreshUI();
            // The cover was already hidden when this load began; hiding it again matters if
            // another load failed in the meantime and raised it.
            screen->hideTap2RefreshView();
        }
    });
}

// Rebuilds what is shown from the manager's present state, so it can run before, after or without
// a load. It also restarts the clock and enables the punch button; a caller that wants the button
// blocked must disable it afterwards.
void QRBKaoqinViewController::refreshUI()
{
    changedWhole_ = true;
    auto manager = kaoqinManager();
    if (auto place = manager->location(); place && QRBKaoqinLocation::qrb_isValid(place)) {
        mapView()->addOverlayWithLocation(place->location(), 0, *colorFromHexString("F44236F0"),
                                          *colorFromHexString("F4423619"), place->allowedRadius(),
                                          bundleImage("kq_pin_annotation"));
    }
    // Two rows from numberOfRows at the 40 points of heightForRow. The three must change together,
    // as the table does not scroll and would cut off a further row.
    tableViewHeight_ = 80;
    checkinListTableView->reloadData();
    view()->setNeedsLayout();

    // Without this each refresh would leave one more timer running, and the clock would tick
    // several times a second.
    if (timer_)
        RunLoop::main().cancel(timer_);
    std::weak_ptr<QRBKaoqinViewController> weak = self();
    timer_ = RunLoop::main().scheduleRepeating(1.0, [weak] {
        if (auto screen = weak.lock())
            screen->repeatedTimerLoop();
    });
    // Runs the first tick at once, so the labels do not wait a second for the new timer. This tick
    // may itself start a load if the day has run out.
    repeatedTimerLoop();

    if (manager->checkinListHasArrived()) {
        // Role 0 shows the bar with one button and role 1 the bar with three; with another role
        // both stay hidden.
        stuffToolbar->setHidden(manager->role() != 0);
        managerToolbar->setHidden(manager->role() != 1);
    } else {
        stuffToolbar->setHidden(true);
        managerToolbar->setHidden(true);
    }
    checkinButton->setEnabled(true);
    auto day = manager->checkinList();
    // The first of the four times decides whether the line is shown; the other three are formatted
    // without a check here. snprintf keeps the text within the buffer by cutting it if it is too
    // long.
    if (day && day->startBeginDate()) {
        char text[128];
        std::snprintf(text, sizeof text, "打卡区间：%s-%s  %s-%s", formatedDateWithShortStyle1(day->startBeginDate()).c_str(),
                      formatedDateWithShortStyle1(day->startEndDate()).c_str(),
                      formatedDateWithShortStyle1(day->stopBeginDate()).c_str(),
                      formatedDateWithShortStyle1(day->stopEndDate()).c_str());
        timeRangeLabel->setText(text);
        timeRangeLabel->setHidden(false);
    } else {
        timeRangeLabel->setHidden(true);
    }
}

void QRBKaoqinViewController::repeatedTimerLoop()
{
    auto manager = kaoqinManager();
    const auto now = manager->kaoqinCurrentDate();
    // A second of the clock changes two labels: only they are drawn again.
    for (const auto& [label, text] : { std::pair { realTimeLabel, formatedDateWithShortStyle1(now) },
             std::pair { checkinListLabel, now ? formatedDateWithFullStyle(now) : std::string("--:--") } }) {
        // An unchanged label is left alone, so it adds no rectangle to redraw.
        if (label->text() == text)
            continue;
        label->setText(text);
        // Rectangles are kept in window coordinates, which a label outside a window does not have.
        // They pile up over the ticks until takeChangedRegions collects them.
        if (label->window())
            changedRects_.push_back(label->convertRect(label->bounds(), nullptr));
    }
    // A screen left open past the day's last window or past midnight would
    // judge against a day gone by: the day is loaded again then, once.
    if (manager->dayNeedsReload())
        reloadDataFromServer();
}

int QRBKaoqinViewController::numberOfRows(TableView&, int)
{
    return 2;
}

std::shared_ptr<TableViewCell> QRBKaoqinViewController::cellForRow(TableView& table, const IndexPath& indexPath)
{
    // The cast gives null both when there is no cell to reuse and when the cell is of another
    // type; a new cell is made in either case.
    auto cell = std::dynamic_pointer_cast<QRBKaoqinCheckinListCell>(
        table.dequeueReusableCell(QRBKaoqinCheckinListCell::kReuseIdentifier));
    if (!cell)
        cell = std::make_shared<QRBKaoqinCheckinListCell>();
    auto manager = kaoqinManager();
    auto day = manager->checkinList();
    // Row 0 is the start of work and the other row the end. Both rows exist before the day has
    // arrived; they then get empty times.
    if (indexPath.row == 0)
        cell->updateWithRequriedTime(day ? day->startDate() : std::nullopt, "上班时间",
                                     day ? day->startCheckinDate() : std::nullopt, manager->checkinDisplayMode());
    else
        cell->updateWithRequriedTime(day ? day->stopDate() : std::nullopt, "下班时间",
                                     day ? day->stopCheckinDate() : std::nullopt, manager->checkinDisplayMode());
    return cell;
}

// Decides what to ask before punching. The status is a set of bits and the location test comes
// first, so with both bits set the user sees the location warning and the punch goes out without
// the question about leaving early.
void QRBKaoqinViewController::checkInButtonPressed()
{
    const unsigned status = kaoqinManager()->checkinStatus();
    if (status & QRBKaoqinManager::kNoLocationPermission) {
        QRBMapView::showLocationAuthorizeWarning();
        checkin();
        return;
    }
    if (status & QRBKaoqinManager::kLeavingEarly) {
        std::weak_ptr<QRBKaoqinViewController> weak = self();
        auto alert = AlertController::create("提示", "现在打卡属于早退，是否继续？", AlertControllerStyle::Alert);
        alert->addAction(AlertAction::create("取消", AlertActionStyle::Cancel, nullptr));
        // The early punch is sent only from this action; cancelling has no handler and leaves
        // everything unchanged.
        alert->addAction(AlertAction::create("继续", AlertActionStyle::Default, [weak](AlertAction&) {
            if (auto screen = weak.lock())
                screen->checkin();
        }));
        presentViewController(alert, true);
        return;
    }
    checkin();
}

void QRBKaoqinViewController::checkin()
{
    changedWhole_ = true;
    showHudInView(view(), "正在打卡");
    checkinTitleLabel->setText("打卡中");
    // Blocks a second press while the first punch is on its way; the reply enables the button
    // again.
    checkinButton->setEnabled(false);
    std::weak_ptr<QRBKaoqinViewController> weak = self();
    kaoqinManager()->checkinForCheckIn(kaoqinManager()->checkinList(),
        [weak](const std::shared_ptr<QRBKaoqinCheckin>&, const std::optional<std::string>& message,
               const std::optional<std::string>&) {
            auto screen = weak.lock();
            if (!screen)
                return;
            screen->changedWhole_ = true;
            hideHudInView(screen->view());
            screen->checkinButton->setEnabled(true);
            screen->checkinTitleLabel->setText("打卡");
            // No message at all means success. An empty message is a third case that shows neither
            // box, and other text is shown with the alert icon.
            if (!message)
                AlertBox::showMessageWithIcon("打卡成功", bundleImage("kq_checkin_success"), 2);
            else if (!message->empty())
                AlertBox::showMessageWithIcon(*message, bundleImage("kq_checkin_alert"), 2);
            screen->refreshUI();
            // A punch recorded whose day could not be loaded again: the
            // cover offers the reload.
            if (!screen->kaoqinManager()->checkinListHasArrived())
                screen->showTap2RefreshView();
        });
}

// Closing lays the opaque mask over the map and does not remove it, so the map view and its
// location block stay in place. Icon and label name what the next tap will do: after closing they
// offer to open the map.
void QRBKaoqinViewController::showMapIfNeeded()
{
    changedWhole_ = true;
    const bool closing = mapMaskView->isHidden();
    mapMaskView->setHidden(!closing);
    if (closing) {
        switchButton->setImage(bundleImage("kq_map_open_normal"));
        switchButton->setImage(bundleImage("kq_map_open_normal_pressed"), ControlState::Highlighted);
        switchLabel->setText("查看地图");
    } else {
        switchButton->setImage(bundleImage("kq_map_close_normal"));
        switchButton->setImage(bundleImage("kq_map_close_pressed"), ControlState::Highlighted);
        switchLabel->setText("关闭地图");
    }
}

void QRBKaoqinViewController::showTap2RefreshView()
{
    // A further failure while the cover is up must not start the fade again from zero.
    if (!tap2RefreshView->isHidden())
        return;
    changedWhole_ = true;
    // Alpha goes to 0 before the cover is unhidden, so it fades in over a second and does not
    // flash up at full strength first.
    tap2RefreshView->setAlpha(0);
    tap2RefreshView->setHidden(false);
    // Other views may have been added to the root since buildViews, so being added last there is
    // not enough to stay on top.
    view()->bringSubviewToFront(tap2RefreshView.get());
    // The closure holds the cover and not the screen, so a running fade does not keep the screen
    // alive.
    View::animate(1.0, [cover = tap2RefreshView] { cover->setAlpha(1); });
}

void QRBKaoqinViewController::hideTap2RefreshView()
{
    if (tap2RefreshView->isHidden())
        return;
    changedWhole_ = true;
    tap2RefreshView->setHidden(true);
}

std::string QRBKaoqinViewController::summaryPageBase()
{
    return ServerEnvironment::instance().API_BASE_URL() + "kaoqin/";
}

// The three toolbar handlers differ only in their query. The token must come before the company
// id, since the placeholders are filled by position.
void QRBKaoqinViewController::meButtonClicked()
{
    presentH5PageWithURL("summary.html?identity=mine&access_token=%@&company_id=%@", kaoqinManager()->access_token(),
                         kaoqinManager()->company_id());
}

void QRBKaoqinViewController::warningButtonClicked()
{
    presentH5PageWithURL("summary.html?identity=manager&access_token=%@&company_id=%@",
                         kaoqinManager()->access_token(), kaoqinManager()->company_id());
}

void QRBKaoqinViewController::managerButtonClicked()
{
    presentH5PageWithURL("summary.html?currentTab=abnormal&access_token=%@&company_id=%@",
                         kaoqinManager()->access_token(), kaoqinManager()->company_id());
}

void QRBKaoqinViewController::presentH5PageWithURL(const std::string& format, const std::string& token,
                                                   const std::string& companyId)
{
    // With either value empty the page would lack a parameter, so a message is shown and nothing
    // is opened.
    if (token.empty() || companyId.empty()) {
        AlertBox::showMessageWithIcon("页面参数出错，请退出重试", bundleImage("kq_checkin_alert"), 2);
        return;
    }
    // The attendance pages ask the bridge for the position: their own
    // container answers it.
    auto page = std::make_shared<QRBAttendanceH5WebViewController>();
    // Encoding keeps a character such as "&" inside a value from starting a new parameter. The
    // format itself is not encoded, as its "?" and "&" must keep their meaning.
    page->setUrl(summaryPageBase()
                 + fill(format.c_str(), platform::percentEncode(token), platform::percentEncode(companyId)));
    // The same function gives the base here and the start of the URL above, so the two cannot
    // drift apart.
    page->setTrustedPageBase(summaryPageBase());
    page->setShouldHideNavigationBar(true);
    openViewController(page);
}

// Reading also clears: the flag drops to false and the swap leaves changedRects_ empty, so the
// caller must draw what it gets, as it will not be reported again.
QRBKaoqinViewController::ChangedRegions QRBKaoqinViewController::takeChangedRegions()
{
    ChangedRegions changed;
    changed.whole = changedWhole_;
    changedWhole_ = false;
    changed.rects.swap(changedRects_);
    // Uses the field and not mapView(), so that asking for changes never creates the map. The map
    // adds its rectangles to the same list, and a true result asks for a whole redraw.
    if (mapView_ && mapView_->takeChangedRegions(changed.rects))
        changed.whole = true;
    return changed;
}
