/*
 * Shows one year as a title, a line and twelve month tiles, and reports taps on the tiles.
 * Everything derives from beginningOfYear_, the first day of the week holding 1 January:
 * setBeginningOfYear stores it, currentYear reads the year back from it, and each tile's first day
 * is computed from it. A tap travels from the tile's recognizer through handleTap to the data
 * source of the calendar, which is held weakly and may be gone.
 */
#include "work/calendar/KRCalendar/KRCalendarYearView.h"

#include "SDK/categories/CalendarAdditions.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "work/calendar/KRCalendar/KRCalendar.h"
#include "work/calendar/KRCalendar/KRCalendarDataSource.h"
#include "work/calendar/KRCalendar/KRCalendarMonthViewCell.h"

std::shared_ptr<KRCalendarYearView> KRCalendarYearView::create(platform::Rect frame)
{
    auto view = std::shared_ptr<KRCalendarYearView>(new KRCalendarYearView(frame));
    // Runs after the shared_ptr exists because setUp calls shared_from_this, which throws
    // std::bad_weak_ptr if used in the constructor.
    view->setUp();
    return view;
}

KRCalendarYearView::KRCalendarYearView(platform::Rect frame)
    : View(frame)
{
}

void KRCalendarYearView::setUp()
{
    yearLabel_ = std::make_shared<platform::Label>();
    yearLabel_->setFont(platform::Font::systemFont(18));
    yearLabel_->setTextColor(platform::Color::rgb(78, 83, 91));
    yearLabel_->setTextAlignment(platform::TextAlignment::Center);
    addSubview(yearLabel_);
    seperatorLine_ = std::make_shared<platform::View>();
    seperatorLine_->setBackgroundColor(platform::Color::rgb(185, 193, 205));
    addSubview(seperatorLine_);
    monthContainer_ = std::make_shared<platform::View>();
    addSubview(monthContainer_);
    // The page owns its tiles and, through them, their recognizers, so a strong pointer in the
    // handlers would form a cycle and keep the page alive.
    std::weak_ptr<KRCalendarYearView> weak = std::static_pointer_cast<KRCalendarYearView>(shared_from_this());
    for (int b = 0; b < kMonthCount; ++b) {
        auto tile = KRCalendarMonthViewCell::create();
        auto tap = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer& recognizer) {
            if (auto self = weak.lock())
                self->handleTap(recognizer);
        });
        tap->setNumberOfTouchesRequired(1);
        tile->addGestureRecognizer(tap);
        monthContainer_->addSubview(tile);
        monthViews_.push_back(tile);
    }
}

const Calendar& KRCalendarYearView::widgetCalendar() const
{
    auto calendar = calendarManager_.lock();
    return calendar ? calendar->calendarAppearance().calendar() : Calendar::defaultCalendar();
}

void KRCalendarYearView::setCalendarManager(std::weak_ptr<KRCalendar> calendar)
{
    calendarManager_ = std::move(calendar);
    for (const auto& tile : monthViews_)
        tile->setCalendarManager(calendarManager_);
}

void KRCalendarYearView::setBeginningOfYear(double date)
{
    // Has to be stored before currentYear is called, which reads it.
    beginningOfYear_ = date;
    const long long year = currentYear();
    yearLabel_->setText(std::to_string(year) + "年");
    const auto& calendar = widgetCalendar();
    for (int b = 0; b < kMonthCount; ++b) {
        auto& tile = monthViews_[static_cast<std::size_t>(b)];
        tile->setCalendarManager(calendarManager_);
        tile->setCurrentMonthIndex(static_cast<unsigned long long>(b + 1));
        // A week into the month, whichever December day the year's first
        // week starts on.
        const double inMonth = calendar.dateByAddingDays(calendar.dateByAddingMonths(date, b), 7);
        // With date 30 December 2024, tile 0 uses 6 January 2025, where the unshifted date would
        // still give December. Tile 1 goes through 30 January to 6 February; 1 February 2025 is a
        // Saturday, so with weeks starting on Monday the tile begins at 27 January.
        tile->setBeginningOfMonth(beginningOfMonth(inMonth));
    }
}

double KRCalendarYearView::beginningOfMonth(double date) const
{
    const auto& calendar = widgetCalendar();
    const auto parts = calendar.components(date);
    const double first = calendar.dateFromComponents(parts.year, parts.month, 1);
    // Gives 0 to 6 days to step back, so the result may lie in the previous month; the tile hides
    // those days.
    const int intoWeek = (calendar.components(first).weekday - calendar.firstWeekday() + 7) % 7;
    return calendar.dateByAddingDays(first, -intoWeek);
}

long long KRCalendarYearView::currentYear() const
{
    const auto& calendar = widgetCalendar();
    // The stored day lies between 26 December and 1 January. One month later is late January or 1
    // February, in the titled year either way; the stored day's own year could be the one before.
    return calendar.components(calendar.dateByAddingMonths(beginningOfYear_, 1)).year;
}

void KRCalendarYearView::handleTap(platform::GestureRecognizer& recognizer)
{
    auto tile = std::dynamic_pointer_cast<KRCalendarMonthViewCell>(recognizer.view());
    auto calendar = calendarManager_.lock();
    // Does nothing if the recognizer's view is not a month tile or the calendar has been
    // destroyed.
    if (!tile || !calendar)
        return;
    if (auto source = calendar->dataSource())
        source->calendarDidDateSelectedMonthOfYear(*calendar, static_cast<long>(tile->currentMonthIndex()),
            static_cast<long>(currentYear()));
}

void KRCalendarYearView::layoutSubviews()
{
    View::layoutSubviews();
    const double w = bounds().width(), h = bounds().height();
    yearLabel_->setFrame({ 0, 0, w, 40 });
    seperatorLine_->setFrame({ 12, 40, w - 24, 1 });
    monthContainer_->setFrame({ 12, 60, w - 24, h - 60 });
    const double cw = w - 24, ch = h - 60;
    // Three tiles leave 56/644 of the width, split into two gaps. At a container width of 644 the
    // tiles are 196 wide and start at 0, 224 and 448, the last ending at the right edge.
    const double tileWidth = cw / 644 * 196;
    const double tileHeight = ch * 0.23148148148148148;
    for (int b = 0; b < kMonthCount; ++b) {
        const int i = b / 3, j = b % 3;
        monthViews_[static_cast<std::size_t>(b)]->setFrame({ j * (tileWidth + (cw - 3 * tileWidth) * 0.5),
            i * (tileHeight + (ch * 0.25 - tileHeight)), tileWidth, tileHeight });
    }
}
