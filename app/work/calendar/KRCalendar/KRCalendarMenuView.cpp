/*
 * Shows a strip of three month titles, previous, current and next, and passes a tap on one to the
 * calendar's data source. The strip observes the calendar's selected date, and a change runs
 * setCurrentDate(), which gives each title its own month. Layout puts the titles side by side, and
 * middlePageOffset() is the scroll offset that centres the middle one. Set the calendar before the
 * date: a title without a calendar keeps the date but gets no text.
 */
#include "work/calendar/KRCalendar/KRCalendarMenuView.h"

#include "SDK/categories/CalendarAdditions.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "work/calendar/KRCalendar/KRCalendar.h"
#include "work/calendar/KRCalendar/KRCalendarDataSource.h"

// --- One title ---------------------------------------------------------------------

std::shared_ptr<KRCalendarMenuMonthView> KRCalendarMenuMonthView::create(platform::Rect frame)
{
    // setUp() takes a weak pointer to the view, so it can run only once the shared_ptr exists.
    auto view = std::shared_ptr<KRCalendarMenuMonthView>(new KRCalendarMenuMonthView(frame));
    view->setUp();
    return view;
}

KRCalendarMenuMonthView::KRCalendarMenuMonthView(platform::Rect frame)
    : View(frame)
{
}

void KRCalendarMenuMonthView::setUp()
{
    textLabel_ = std::make_shared<platform::Label>();
    textLabel_->setTextAlignment(platform::TextAlignment::Left);
    textLabel_->setNumberOfLines(0);
    // The tap recognizer sits on the label itself, so the label has to accept touches.
    textLabel_->setUserInteractionEnabled(true);
    // The view owns the label and the label its recognizer; a strong capture would close that ring
    // and nothing in it would be freed.
    std::weak_ptr<KRCalendarMenuMonthView> weak = std::static_pointer_cast<KRCalendarMenuMonthView>(shared_from_this());
    textLabel_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto self = weak.lock())
            self->didTouch();
    }));
    addSubview(textLabel_);
}

void KRCalendarMenuMonthView::setCurrentDate(double date)
{
    // Stored before the calendar check, so didTouch() can report it even if the calendar is set
    // later. The text then stays as it was until the next call.
    currentDate_ = date;
    auto calendar = calendarManager_.lock();
    if (!calendar)
        return;
    const auto& block = calendar->calendarAppearance().monthBlock;
    textLabel_->setText(block ? block(date, *calendar) : KRCalendarAppearance::defaultMonthName(date, *calendar));
}

void KRCalendarMenuMonthView::reloadAppearance()
{
    textLabel_->setTextColor(platform::Color::rgb(78, 83, 91));
    textLabel_->setFont(platform::Font::systemFont(14));
}

void KRCalendarMenuMonthView::didTouch()
{
    auto calendar = calendarManager_.lock();
    if (!calendar)
        return;
    if (auto source = calendar->dataSource())
        source->calendarMenuDidDateSelected(*calendar, currentDate_);
}

void KRCalendarMenuMonthView::layoutSubviews()
{
    const auto size = bounds().size;
    // The margin of 15 comes out of the width, so the label still ends at the right edge: a view
    // 320 wide gives it 305.
    textLabel_->setFrame({ 15, 0, size.width - 15, size.height });
}

// --- The strip ---------------------------------------------------------------------

std::shared_ptr<KRCalendarMenuView> KRCalendarMenuView::create(platform::Rect frame)
{
    auto view = std::shared_ptr<KRCalendarMenuView>(new KRCalendarMenuView(frame));
    view->setUp();
    return view;
}

KRCalendarMenuView::KRCalendarMenuView(platform::Rect frame)
    : ScrollView(frame)
{
}

KRCalendarMenuView::~KRCalendarMenuView() { stopObserving(); }

void KRCalendarMenuView::setUp()
{
    for (int i = 0; i < 3; ++i) {
        auto title = KRCalendarMenuMonthView::create();
        addSubview(title);
        monthsViews_.push_back(title);
    }
    // The shown title is always the middle one: scripts reach it by name
    // whatever month it shows.
    monthsViews_[1]->textLabel()->setAccessibilityIdentifier("KRCalendarMenuView.title");
    setPagingEnabled(true);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
}

std::shared_ptr<platform::ScrollView> KRCalendarMenuView::pagingScrollView()
{
    return std::static_pointer_cast<KRCalendarMenuView>(shared_from_this());
}

void KRCalendarMenuView::stopObserving()
{
    // Token 0 stands for no observer, so calling this twice does no harm.
    if (calendarManager_ && observerToken_)
        calendarManager_->removeSelectedDateObserver(observerToken_);
    observerToken_ = 0;
}

void KRCalendarMenuView::setCalendarManager(const std::weak_ptr<KRCalendar>& calendar)
{
    // Has to come before calendarManager_ changes: the token belongs to the old calendar, and the
    // removal must go there.
    stopObserving();
    calendarManager_ = calendar.lock();
    if (calendarManager_) {
        // The calendar keeps the observer and the strip holds the calendar strongly, so the
        // observer may hold the strip only weakly.
        std::weak_ptr<KRCalendarMenuView> weak = std::static_pointer_cast<KRCalendarMenuView>(shared_from_this());
        observerToken_ = calendarManager_->addSelectedDateObserver([weak] {
            auto self = weak.lock();
            if (!self || !self->calendarManager_)
                return;
            if (auto selected = self->calendarManager_->currentDateSelected())
                self->setCurrentDate(*selected);
        });
    }
    for (const auto& title : monthsViews_)
        title->setCalendarManager(calendar);
}

void KRCalendarMenuView::setCurrentDate(double date)
{
    currentDate_ = date;
    const Calendar& calendar = calendarManager_ ? calendarManager_->calendarAppearance().calendar() : Calendar::defaultCalendar();
    // Title i gets the month i - 1 away: a date in March gives February, March and April.
    for (int i = 0; i < 3; ++i)
        monthsViews_[static_cast<std::size_t>(i)]->setCurrentDate(calendar.dateByAddingMonths(date, i - 1));
}

void KRCalendarMenuView::reloadAppearance()
{
    // Swiping between months is off in week mode; without a calendar it stays on.
    setScrollEnabled(!calendarManager_ || !calendarManager_->calendarAppearance().isWeekMode);
    setNeedsLayout();
    layoutIfNeeded();
    for (const auto& title : monthsViews_)
        title->reloadAppearance();
}

// One title's width, so it is right only after layoutSubviews() has placed the titles.
double KRCalendarMenuView::middlePageOffset() { return monthsViews_[0]->frame().width(); }

void KRCalendarMenuView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    const auto size = bounds().size;
    // Drops a vertical offset but keeps the horizontal one, so that a layout does not turn the
    // page.
    setContentOffset({ contentOffset().x, 0 });
    const double ratio = calendarManager_ ? calendarManager_->calendarAppearance().ratioContentMenu : 1.0;
    const double width = ratio == 1.0 || !(ratio > 0) ? size.width : size.width / ratio;
    // A ratio of 2 in a strip 320 wide gives titles 160 wide at 80, 240 and 400. Scrolled to the
    // middle offset of 160, the middle one covers 80 to 240, the centre of the strip. A ratio that
    // is zero, negative or NaN counts as 1.
    double x = ratio == 1.0 || !(ratio > 0) ? 0 : (size.width - width) / 2;
    for (const auto& title : monthsViews_) {
        title->setFrame({ x, 0, width, size.height });
        x += width;
    }
    setContentSize({ 3 * width, size.height });
}
