/*
 * Ties the calendar widget to the screen: builds its views, switches between year, month and week
 * modes, and keeps the event list's top edge level with the bottom of the visible grid rows. The
 * mode lives in the flags of the widget's appearance object, which layout, gesture and selection
 * code all read, so a mode change has to set the flags before it lays anything out. viewDidLoad
 * makes the calendar and the month views; the year view waits for its first use. Selections come
 * back through an observer and a delayed relayout, drags through recognizerDidPan, which moves
 * grid and list together and settles the mode once the finger lifts.
 */
#include "work/calendar/OACalendarViewController.h"

#include <cmath>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/CalendarAdditions.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "shell/ObjectTypeRouter.h"
#include "shell/QZPlaceholderViewController.h"
#include "work/calendar/KRCalendar/KRCalendar.h"
#include "work/calendar/KRCalendar/KRCalendarContentView.h"
#include "work/calendar/KRCalendar/KRCalendarEventContentView.h"
#include "work/calendar/KRCalendar/KRCalendarMenuView.h"
#include "work/calendar/KRCalendar/KRCalendarMonthView.h"
#include "work/calendar/KRCalendar/KRCalendarYearContentView.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventInMemDB.h"
#include "work/calendar/OAEventManager.h"

namespace {

// Diameter of the round badge. The area that takes the tap is 12 points larger each way, 48 by 48,
// leaving a 6-point margin around the badge.
constexpr double kGotoTodaySize = 36;
// The grid starts on a date a year ahead, replaced by today once its views
// are made.
constexpr double kCalendarStartAhead = 31536000;

// The present moment in seconds since 1970, read from the main run loop, the same object that runs
// the delayed relayout. Each use of "now" in this controller goes through here.
double calendarScreenNow() { return platform::RunLoop::main().now(); }

} // namespace

std::shared_ptr<OACalendarViewController> OACalendarViewController::create()
{
    return std::make_shared<OACalendarViewController>();
}

// The static is initialised once, on the first call, and its shared pointer keeps the controller
// alive after the screen closes. Mode and selection therefore survive between visits, and
// resetContent exists to clear them.
std::shared_ptr<OACalendarViewController> OACalendarViewController::defaultCalendar()
{
    static const std::shared_ptr<OACalendarViewController> shared = create();
    return shared;
}

OACalendarViewController::OACalendarViewController()
    : QZViewController(kInterfaceName)
{
}

// The notification observer and the timer are both registered under this object's address, so they
// are withdrawn before that address can belong to something else. The observer number 0 means
// viewDidLoad never registered one.
OACalendarViewController::~OACalendarViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    platform::RunLoop::main().cancel(platform::timerKey(this, "relayoutCalendarContentView"));
    if (calendar_ && selectedDateObserver_)
        calendar_->removeSelectedDateObserver(selectedDateObserver_);
}

void OACalendarViewController::loadView()
{
    // Only a starting size; the real bounds are applied by relayoutKRCalendarFrame, which also
    // gives the today button's area its first frame.
    auto root = std::make_shared<platform::View>(platform::Rect(0, 0, 375, 603));
    root->setBackgroundColor(platform::Color::whiteColor());
    gotoTodayLabelView_ = std::make_shared<platform::Label>();
    auto badge = std::static_pointer_cast<platform::Label>(gotoTodayLabelView_);
    badge->setText("今");
    badge->setFont(platform::Font::systemFont(15));
    badge->setTextColor(platform::Color::whiteColor());
    badge->setTextAlignment(platform::TextAlignment::Center);
    badge->setBackgroundColor(platform::Color::rgb(40, 136, 229));
    gotoTodayActionArea_ = std::make_shared<platform::View>();
    gotoTodayActionArea_->setAccessibilityIdentifier("OACalendarViewController.gotoToday");
    gotoTodayActionArea_->addSubview(gotoTodayLabelView_);
    root->addSubview(gotoTodayActionArea_);
    setView(root);
}

// Order matters: the calendar must exist before the selection observer is added to it, and
// showYearModeView needs the view's bounds. The closures hold the controller weakly because the
// controller owns, directly or through its views, the objects that keep them; a strong pointer
// would form a cycle and the destructor would never run.
void OACalendarViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setTitle("我的日程");
    gotoTodayLabelView_->setFrame({ 6, 6, kGotoTodaySize, kGotoTodaySize });
    gotoTodayLabelView_->setCornerRadius(kGotoTodaySize / 2);
    gotoTodayLabelView_->setMasksToBounds(true);
    std::weak_ptr<OACalendarViewController> weak = std::static_pointer_cast<OACalendarViewController>(shared_from_this());
    gotoTodayActionArea_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto self = weak.lock())
            self->goToToday();
    }));
    auto add = std::make_shared<platform::BarButtonItem>(bundleImage("icon_new"), platform::BarButtonItemStyle::Plain,
        [weak](platform::BarButtonItem&) {
            if (auto self = weak.lock())
                self->addEvent();
        });
    add->setAccessibilityLabel("新建日程");
    navigationItem().setRightBarButtonItem(add);
    initCalendar();
    selectedDateObserver_ = calendar_->addSelectedDateObserver([weak] {
        if (auto self = weak.lock())
            self->selectedDateChanged();
    });
    showYearModeView(false);
    panGesture_ = std::make_shared<platform::PanGestureRecognizer>([weak](platform::GestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->recognizerDidPan(recognizer);
    });
    panGesture_->setDelegate(std::static_pointer_cast<platform::GestureRecognizerDelegate>(
        std::static_pointer_cast<OACalendarViewController>(shared_from_this())));
    view()->addGestureRecognizer(panGesture_);
}

// Creates the widget once; later calls return at once, so both view-building methods can call it
// without knowing which came first. It needs shared_from_this, so it cannot run from the
// constructor.
void OACalendarViewController::initCalendar()
{
    if (calendar_)
        return;
    calendar_ = KRCalendar::create();
    auto& appearance = calendar_->calendarAppearance();
    // This widget's weeks start on Sunday; the app's shared calendar starts
    // them on Monday.
    appearance.setCalendar(appearance.calendar().withFirstWeekday(1));
    appearance.isYearMode = false;
    appearance.isWeekMode = false;
    // Vertical drags do not collapse the grid until showYearModeView enters month mode and turns
    // this on.
    appearance.enableWeekToMonthSwitch = false;
    appearance.dayCircleRatio = 0.9;
    appearance.ratioContentMenu = 1.0;
    appearance.focusSelectedDayChangeMode = true;
    // Builds the month title from plain numbers without padding, for example "2024年5月".
    appearance.monthBlock = [](double date, const KRCalendar&) {
        const auto parts = Calendar::defaultCalendar().components(date);
        return std::to_string(parts.year) + "年" + std::to_string(parts.month) + "月";
    };
    calendar_->setDataSource(std::static_pointer_cast<KRCalendarDataSource>(
        std::static_pointer_cast<OACalendarViewController>(shared_from_this())));
    calendar_->setCurrentDate(calendarScreenNow() + kCalendarStartAhead);
}

// Runs its body once, with the menu view standing for all three month views. The views are handed
// to the calendar before the date is set, so that the date set here reaches a widget that has
// something to show it in.
void OACalendarViewController::initNonYearModeResource()
{
    if (calendarMenuView_)
        return;
    const double width = view()->bounds().width();
    const double height = view()->bounds().height();
    calendarMenuView_ = KRCalendarMenuView::create({ 0, 0, width, kMenuHeight });
    calendarMenuView_->setClipsToBounds(true);
    calendarMenuView_->setBackgroundColor(platform::Color::whiteColor());
    // The grid is always framed for six rows, whatever the month needs. At a width of 375 a row is
    // about 53.8 points, so the grid is about 347.5 high and the list starts near 387.5 until the
    // first relayout moves it up for shorter months.
    const double gridHeight = 6 * monthViewWeekRowHeight() + 25;
    calendarContentView_ = KRCalendarContentView::create({ 0, kMenuHeight, width, gridHeight });
    calendarContentView_->setClipsToBounds(true);
    calendarContentView_->setBackgroundColor(platform::Color::clear());
    const double listTop = kMenuHeight + gridHeight;
    calendarEventContentView_ = KRCalendarEventContentView::create({ 0, listTop, width, std::max(0.0, height - listTop) });
    calendarEventContentView_->setClipsToBounds(true);
    calendarEventContentView_->setBackgroundColor(platform::Color::whiteColor());
    std::weak_ptr<OACalendarViewController> weak = std::static_pointer_cast<OACalendarViewController>(shared_from_this());
    // The list's own pan also reports to recognizerDidPan, which tells the two recognizers apart
    // by address.
    if (auto pan = calendarEventContentView_->panGestureRecognizer()) {
        pan->addTarget([weak](platform::GestureRecognizer& recognizer) {
            if (auto self = weak.lock())
                self->recognizerDidPan(recognizer);
        });
    }
    view()->addSubview(calendarMenuView_);
    view()->addSubview(calendarContentView_);
    view()->addSubview(calendarEventContentView_);
    // The button was added in loadView, before these views, and would lie beneath them otherwise.
    // The year view needs the same step.
    view()->bringSubviewToFront(gotoTodayActionArea_.get());
    initCalendar();
    calendar_->setMenuMonthsView(calendarMenuView_);
    calendar_->setContentView(calendarContentView_);
    calendar_->setScheduleContentView(calendarEventContentView_);
    calendar_->setCurrentDate(calendarScreenNow());
}

// First entry to year mode also moves the calendar to today. A caller that wants another date must
// set it after showYearModeView, as calendarMenuDidDateSelected does.
void OACalendarViewController::initYearModeResource()
{
    if (calendarYearContentView_)
        return;
    calendarYearContentView_ = KRCalendarYearContentView::create(view()->bounds());
    calendarYearContentView_->setClipsToBounds(true);
    calendarYearContentView_->setBackgroundColor(platform::Color::whiteColor());
    view()->addSubview(calendarYearContentView_);
    view()->bringSubviewToFront(gotoTodayActionArea_.get());
    initCalendar();
    calendar_->setYearContentView(calendarYearContentView_);
    calendar_->setCurrentDate(calendarScreenNow());
    // The year view may be made after viewWillAppear has already linked the other scroll views to
    // the back swipe, so it links itself here. If no navigation controller is known yet, this does
    // nothing and viewWillAppear makes the link later.
    popWaitsForPanOf(calendarYearContentView_);
}

// Makes the navigation controller's back swipe wait for this view's pan to fail. It reads
// popWaitsFor_, which must be set first, and does nothing when the view, the controller or either
// recognizer is absent.
void OACalendarViewController::popWaitsForPanOf(const std::shared_ptr<platform::ScrollView>& scroll)
{
    auto navigation = popWaitsFor_.lock();
    auto pop = navigation ? navigation->interactivePopGestureRecognizer() : nullptr;
    if (auto pan = scroll && pop ? scroll->panGestureRecognizer() : nullptr)
        pop->requireGestureRecognizerToFail(pan);
}

// Builds the views of the wanted mode if needed, then shows one set and hides the other. Either
// way week mode is dropped, so returning from the year opens the full month. The flags are written
// before the relayout because relayoutCalendarContentView returns early while isYearMode is set.
void OACalendarViewController::showYearModeView(bool yearMode)
{
    if (yearMode)
        initYearModeResource();
    else
        initNonYearModeResource();
    for (const auto& monthPart : std::initializer_list<std::shared_ptr<platform::View>> {
             calendarMenuView_, calendarContentView_, calendarEventContentView_ }) {
        if (monthPart)
            monthPart->setHidden(yearMode);
    }
    if (calendarYearContentView_)
        calendarYearContentView_->setHidden(!yearMode);
    auto& appearance = calendar_->calendarAppearance();
    appearance.isYearMode = yearMode;
    appearance.isWeekMode = false;
    if (yearMode)
        return;
    appearance.enableWeekToMonthSwitch = true;
    relayoutCalendarContentView();
}

// The view is loaded first because showYearModeView measures it and uses the calendar that
// viewDidLoad creates.
void OACalendarViewController::resetContent()
{
    loadViewIfNeeded();
    showYearModeView(false);
    goToToday();
}

void OACalendarViewController::reloadData()
{
    if (calendar_)
        calendar_->reloadData();
}

// The selection is set before the relayout because the list's position depends on the week count
// of the selected day's month. One reading of the clock serves both calls, so they cannot fall on
// different sides of midnight.
void OACalendarViewController::goToToday()
{
    if (!calendar_)
        return;
    const double now = calendarScreenNow();
    calendar_->setCurrentDateSelected(now);
    calendar_->setCurrentDate(now);
    relayoutCalendarContentView();
}

// Combines the selected day, or the current date if none is selected, with the present hour and
// minute and zero seconds. With 3 May selected at 14:20:35 the event runs from 14:20 to 15:20 on 3
// May; one begun at 23:30 ends at 0:30 the next day.
void OACalendarViewController::addEvent()
{
    if (!calendar_)
        return;
    const double day = calendar_->currentDateSelected().value_or(calendar_->currentDate());
    const auto& calendar = calendar_->calendarAppearance().calendar();
    const auto parts = calendar.components(day);
    const auto now = calendar.components(calendarScreenNow());
    const double start = calendar.dateFromComponents(parts.year, parts.month, parts.day, now.hour, now.minute, 0);
    auto event = std::make_shared<OAEvent>();
    event->setTimeRange(OATimeRange(start, start + 3600));
    presentOnTopAnimated(wrapInNavigationController(
                             QZPlaceholderViewController::screenOrPlaceholder(kEventScreenName, event, "新建日程")),
        true);
}

// --- Layout ---------------------------------------------------------------------------

double OACalendarViewController::monthViewWeekRowHeight()
{
    // Seven columns share the width less 7.8 points, and 1.3 is added to the result: at 375 wide,
    // 367.2 / 7 + 1.3 is about 53.8. Grid height, list position and drag threshold all derive from
    // this value, so they must keep using this one method.
    return (view()->bounds().width() - 7.8) / 7 + 1.3;
}

// Uses the widget's calendar because the first weekday changes the count: a 30-day month beginning
// on a Saturday spans six rows with weeks from Sunday but five with weeks from Monday. The shared
// calendar serves only until the widget exists.
long long OACalendarViewController::numberOfWeeksInMonth(double date) const
{
    const Calendar& calendar = calendar_ ? calendar_->calendarAppearance().calendar() : Calendar::defaultCalendar();
    return calendar.weeksInMonth(date);
}

// Height of the rows the selected day's month really fills, plus the same 25 points as the grid's
// frame. Five weeks at 375 wide give about 293.8, against the frame's fixed 347.5; the list is
// placed by this smaller figure.
double OACalendarViewController::monthViewContainerRealHeight()
{
    const double selected = calendar_ ? calendar_->currentDateSelected().value_or(calendar_->currentDate()) : calendarScreenNow();
    return static_cast<double>(numberOfWeeksInMonth(selected)) * monthViewWeekRowHeight() + 25;
}

void OACalendarViewController::relayoutSubviewFrame()
{
    relayoutKRCalendarFrame();
    relayoutCalendarContentView();
}

// Frames everything except the event list, which relayoutCalendarContentView places by mode.
// viewWillLayoutSubviews calls only this method, so a layout pass does not itself move the list.
// Before the month views exist there is nothing to frame.
void OACalendarViewController::relayoutKRCalendarFrame()
{
    if (!calendarMenuView_)
        return;
    const auto bounds = view()->bounds();
    if (calendarYearContentView_)
        calendarYearContentView_->setFrame(bounds);
    calendarMenuView_->setFrame({ bounds.x(), bounds.y(), bounds.width(), kMenuHeight });
    calendarContentView_->setFrame(
        { 0, calendarMenuView_->frame().maxY(), bounds.width(), 6 * monthViewWeekRowHeight() + 25 });
    gotoTodayActionArea_->setFrame({ bounds.width() - kGotoTodaySize - 24, bounds.height() - kGotoTodaySize - 24,
        kGotoTodaySize + 12, kGotoTodaySize + 12 });
    calendar_->repositionAllViews();
}

// Puts grid and list at the resting position of the current mode. The grid is shifted by its full
// frame height, up for week and down for month. At 375 wide the list's top is then about 128.8 in
// week mode, and 343.8 for a five-week month, both counting the 40-point menu.
void OACalendarViewController::relayoutCalendarContentView()
{
    if (!calendar_ || calendar_->calendarAppearance().isYearMode || !calendarContentView_)
        return;
    const double height = calendarContentView_->frame().height();
    if (calendar_->calendarAppearance().isWeekMode) {
        calendarContentView_->increaseYOffset(-height);
        relayoutEventListContentOrigY(monthViewWeekRowHeight() + 35);
    } else {
        calendarContentView_->increaseYOffset(height);
        relayoutEventListContentOrigY(monthViewContainerRealHeight() + 10);
    }
}

// Takes y measured from the menu's lower edge and stretches the list to the bottom of the view.
// The height stops at zero when the grid leaves no room.
void OACalendarViewController::relayoutEventListContentOrigY(double y)
{
    if (!calendarEventContentView_)
        return;
    const double top = calendarMenuView_->frame().maxY() + y;
    const auto bounds = view()->bounds();
    calendarEventContentView_->setFrame({ 0, top, bounds.width(), std::max(0.0, bounds.height() - top) });
}

// --- Appearing ------------------------------------------------------------------------

void OACalendarViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    relayoutSubviewFrame();
    // The back swipe waits until the calendar's own pans have given up.
    auto navigation = navigationController();
    // The links are made once per navigation controller, not at every appearance, and made again
    // if the screen is shown in another one. popWaitsFor_ is assigned before the loop because
    // popWaitsForPanOf reads it; a year view not yet made is passed as null and skipped.
    if (navigation && navigation.get() != popWaitsFor_.lock().get()) {
        popWaitsFor_ = navigation;
        for (const auto& scroll : std::initializer_list<std::shared_ptr<platform::ScrollView>> {
                 calendarMenuView_, calendarContentView_, calendarEventContentView_, calendarYearContentView_ })
            popWaitsForPanOf(scroll);
    }
    // The flag prevents a second registration if this runs twice without a disappearance between;
    // viewWillDisappear removes the observer and clears the flag together, so the next appearance
    // registers again.
    if (!observingStore_) {
        observingStore_ = true;
        std::weak_ptr<OACalendarViewController> weak = std::static_pointer_cast<OACalendarViewController>(shared_from_this());
        platform::NotificationCenter::defaultCenter().addObserver(this,
            OAEventInMemDB::kEventStoreLookupCacheDidSetupNotification, [weak](const platform::Notification&) {
                if (auto self = weak.lock())
                    self->reloadData();
            });
    }
    OAEventManager::sharedInstance().reloadEventsFromCache(false);
    reloadData();
}

void OACalendarViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    observingStore_ = false;
}

void OACalendarViewController::viewWillLayoutSubviews() { relayoutKRCalendarFrame(); }

// --- Widget data source ------------------------------------------------------------------

std::vector<std::shared_ptr<OAEvent>> OACalendarViewController::calendarEvents(KRCalendar&, double date)
{
    return OAEventInMemDB::sharedInstance().eventsInDay(date);
}

// An event without an identifier cannot be looked up, so the tap is ignored, as it is when no
// screen is returned. The screen is pushed where there is a navigation controller and otherwise
// opened by openViewController.
void OACalendarViewController::calendarDidSelected(KRCalendar&, const std::shared_ptr<OAEvent>& event)
{
    if (!event || event->eventIdentifier().empty())
        return;
    auto screen = detailControllerForObjectType("107", event->eventIdentifier());
    if (!screen)
        return;
    if (auto navigation = navigationController())
        navigation->pushViewController(screen, true);
    else
        openViewController(screen);
}

// Tapping the month title leads to the year view. The date is set after the switch because
// building the year view for the first time sets today.
void OACalendarViewController::calendarMenuDidDateSelected(KRCalendar&, double date)
{
    showYearModeView(true);
    calendar_->setCurrentDate(date);
}

// Choosing a month in the year view returns to month mode on the first day of that month; the
// selected day is not changed here.
void OACalendarViewController::calendarDidDateSelectedMonthOfYear(KRCalendar&, long month, long year)
{
    showYearModeView(false);
    const auto& calendar = calendar_->calendarAppearance().calendar();
    calendar_->setCurrentDate(calendar.dateFromComponents(static_cast<int>(year), static_cast<int>(month), 1));
}

// Hides the today button when it would lead nowhere new: in year mode when the selection lies in
// the present year, otherwise when it is today. Outside year mode it also schedules a relayout,
// since the new day's month may have a different number of weeks. The timer key matches the one
// that the destructor and a starting drag cancel.
void OACalendarViewController::selectedDateChanged()
{
    if (!calendar_ || !gotoTodayActionArea_)
        return;
    const auto& calendar = calendar_->calendarAppearance().calendar();
    const auto selected = calendar_->currentDateSelected();
    const double now = calendarScreenNow();
    if (calendar_->calendarAppearance().isYearMode) {
        gotoTodayActionArea_->setHidden(selected && calendar.components(*selected).year == calendar.components(now).year);
        return;
    }
    gotoTodayActionArea_->setHidden(calendar.isDateInSameDayAsDate(selected, now));
    std::weak_ptr<OACalendarViewController> weak = std::static_pointer_cast<OACalendarViewController>(shared_from_this());
    platform::RunLoop::main().schedule(platform::timerKey(this, "relayoutCalendarContentView"), kRelayoutDelay, [weak] {
        if (auto self = weak.lock())
            self->relayoutCalendarContentView();
    });
}

// --- Dragging between month and week ------------------------------------------------------

bool OACalendarViewController::gestureRecognizerShouldReceiveTouch(platform::GestureRecognizer& recognizer, const platform::Touch&)
{
    // The month and week drag takes no touches in year mode, leaving vertical movement to the year
    // view. Other recognizers are not restricted.
    if (&recognizer == panGesture_.get())
        return !(calendar_ && calendar_->calendarAppearance().isYearMode);
    return true;
}

bool OACalendarViewController::gestureRecognizerShouldRecognizeSimultaneously(platform::GestureRecognizer& first, platform::GestureRecognizer& other)
{
    if (&first != panGesture_.get())
        return true;
    // Not together with the horizontal pagers.
    if (calendarContentView_ && &other == calendarContentView_->panGestureRecognizer().get())
        return false;
    if (calendarEventContentView_ && &other == calendarEventContentView_->panGestureRecognizer().get())
        return false;
    return true;
}

void OACalendarViewController::recognizerDidPan(platform::GestureRecognizer& recognizer)
{
    if (!calendar_)
        return;
    auto& appearance = calendar_->calendarAppearance();
    if (calendarEventContentView_ && &recognizer == calendarEventContentView_->panGestureRecognizer().get()) {
        // In month mode the day lists do not page sideways.
        if (!appearance.isYearMode && !appearance.isWeekMode) {
            // Switching the recognizer off drops the pan in progress, and switching it on again
            // leaves it ready for the next touch.
            recognizer.setEnabled(false);
            recognizer.setEnabled(true);
        }
        return;
    }
    if (&recognizer != panGesture_.get())
        return;
    const double translation = panGesture_->translationInView(view().get()).y;
    const auto state = recognizer.state();
    if (!appearance.enableWeekToMonthSwitch) {
        // Keeps the last translation current while collapsing is disabled, so that a drag under
        // way when it is enabled would continue from the finger's place without a jump.
        lastTranslation_ = state == platform::GestureState::Changed ? translation : 0;
        return;
    }
    if (state == platform::GestureState::Began) {
        // A relayout still due from a selection would open the grid under
        // the finger.
        platform::RunLoop::main().cancel(platform::timerKey(this, "relayoutCalendarContentView"));
        lastTranslation_ = 0;
        dragBeganInWeekMode_ = appearance.isWeekMode;
        return;
    }
    if (state == platform::GestureState::Changed) {
        // The translation counts from the start of the drag, so only the difference since the last
        // step is added: readings of -10 and then -25 move the grid by -10 and then -15. The
        // list's top uses the offset the grid reports afterwards, so the two stay together.
        calendarContentView_->increaseYOffset(translation - lastTranslation_);
        relayoutEventListContentOrigY(monthViewContainerRealHeight() + 10 + calendarContentView_->yOffset());
        lastTranslation_ = translation;
        return;
    }
    if (state != platform::GestureState::Ended && state != platform::GestureState::Cancelled)
        return;
    lastTranslation_ = 0;
    const double rows = static_cast<double>(numberOfWeeksInMonth(calendar_->currentDateSelected().value_or(calendar_->currentDate())));
    // Half the height of the month's rows, as a negative offset: for five weeks at 375 wide, about
    // -134.4. Further up than that settles in week mode, less far in month mode, and exactly on it
    // the mode switches from what it was.
    const double threshold = -(rows * 0.5 * monthViewWeekRowHeight());
    const double y = calendarContentView_->yOffset();
    const bool toWeek = y < threshold || (y == threshold && !appearance.isWeekMode);
    // Copied, because a new drag may overwrite the member before the animation's completion runs.
    const bool startedInWeek = dragBeganInWeekMode_;
    std::weak_ptr<OACalendarViewController> weak = std::static_pointer_cast<OACalendarViewController>(shared_from_this());
    auto follow = [weak] {
        if (auto self = weak.lock())
            self->relayoutEventListContentOrigY(self->monthViewContainerRealHeight() + 10 + self->calendarContentView_->yOffset());
    };
    // The mode flag changes only after the animation, in a later task on the main queue, and only
    // if the drag really changed the mode. The date is then set to the selected day, so the
    // settled grid shows the week or month that contains it.
    auto done = [weak, toWeek, startedInWeek](bool) {
        platform::DispatchQueue::main().async([weak, toWeek, startedInWeek] {
            auto self = weak.lock();
            if (!self)
                return;
            if (toWeek != startedInWeek)
                self->calendar_->calendarAppearance().isWeekMode = toWeek;
            if (auto selected = self->calendar_->currentDateSelected())
                self->calendar_->setCurrentDate(*selected);
        });
    };
    if (toWeek)
        calendarContentView_->animateToWeekModeAnimation(follow, done);
    else
        calendarContentView_->animateToMonthModeAnimation(follow, done);
}
