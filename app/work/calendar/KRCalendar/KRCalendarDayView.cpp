/*
 * Draws one day cell of the calendar and keeps its colours in step with today and the selected
 * day. Days are compared as formatted text in the widget calendar's zone, through formatters
 * shared by the cells. A tap colours the cell at once and posts a notice; a second, end-of-tap
 * notice lets other cells drop or take the selection. Colours change only in setSelected, so the
 * date, the work-day flag and the widget must be set before reloadData, which ends by calling it.
 * Texts are built afresh at each draw.
 */
#include "work/calendar/KRCalendar/KRCalendarDayView.h"

#include <nlohmann/json.hpp>

#include <map>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/GestureRecognizer.h"
#include "work/calendar/KRCalendar/KRCalendar.h"
#include "work/calendar/KRCalendar/KRCalendarDataSource.h"
#include "work/calendar/KRCalendar/KRCircleView.h"
#include "work/calendar/KRCalendar/KRDateFormatter.h"
#include "work/calendar/KRCalendar/LunarDate.h"

const platform::Color KRCalendarDayView::kSelectedBackground = platform::Color::rgb(78, 83, 91);
const platform::Color KRCalendarDayView::kTodayBackground = platform::Color::rgb(40, 136, 229);
const platform::Color KRCalendarDayView::kWeekendText = platform::Color::rgb(185, 193, 205);
const platform::Color KRCalendarDayView::kDotStroke = platform::Color::rgb(40, 136, 229);
const platform::Color KRCalendarDayView::kDotFill = platform::Color::rgb(70, 184, 255);

namespace {

constexpr double kDotSize = 7;

// The formatters all cells share, kept in the widget calendar's zone of the
// moment (the device may change zone while the calendar shows).
std::string formatInZone(const char* pattern, const std::string& zone, double date)
{
    struct Shared {
        std::unique_ptr<KRDateFormatter> formatter;
        std::string zone;
    };
    // One formatter per pattern lives until the program ends. The map has no lock, so callers must
    // stay on the main thread.
    static std::map<std::string, Shared> formatters;
    auto& shared = formatters[pattern];
    if (!shared.formatter) {
        shared.formatter = std::make_unique<KRDateFormatter>();
        shared.formatter->setDateFormat(pattern);
    }
    // The zone is set again only when it differs. An empty zone leaves the formatter in the zone
    // it already had.
    if (shared.zone != zone && !zone.empty()) {
        shared.formatter->setTimeZone(zone);
        shared.zone = zone;
    }
    return shared.formatter->stringFromDate(date);
}

std::string widgetZone(const std::weak_ptr<KRCalendar>& manager)
{
    auto calendar = manager.lock();
    return calendar ? calendar->calendarAppearance().calendar().timeZoneId() : Calendar::defaultCalendar().timeZoneId();
}

} // namespace

std::shared_ptr<KRCalendarDayView> KRCalendarDayView::create(platform::Rect frame)
{
    auto view = std::shared_ptr<KRCalendarDayView>(new KRCalendarDayView(frame));
    // Runs after construction because shared_from_this needs an owning shared_ptr, which does not
    // exist inside the constructor.
    view->setUp();
    return view;
}

KRCalendarDayView::KRCalendarDayView(platform::Rect frame)
    : View(frame)
{
}

KRCalendarDayView::~KRCalendarDayView() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void KRCalendarDayView::setUp()
{
    isSelected_ = false;
    // This also applies the first colours, through setSelected: with no date and no work-day flag
    // yet, the text starts in kWeekendText.
    setIsOtherMonth(false);
    dotView_ = std::make_shared<KRCircleView>();
    // The closures hold the cell weakly; a strong pointer in a recognizer the cell itself holds
    // would keep the cell alive for good.
    std::weak_ptr<KRCalendarDayView> weak = std::static_pointer_cast<KRCalendarDayView>(shared_from_this());
    addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto self = weak.lock())
            self->didTouch();
    }));
    setUserInteractionEnabled(true);
    platform::NotificationCenter::defaultCenter().addObserver(this, KRCalendar::kKRCalendarDaySelectedNotificationEnd,
        [weak](const platform::Notification& notification) {
            if (auto self = weak.lock())
                self->didDaySelected(notification.userInfo);
        });
}

void KRCalendarDayView::setDate(std::optional<double> date)
{
    // Both memos derive from the date and must go with it. The colours stay those of the last
    // setSelected until it or reloadData runs again.
    date_ = date;
    todayState_.reset();
    ownDateText_.reset();
    setNeedsDisplay();
}

void KRCalendarDayView::setIsOtherMonth(bool otherMonth)
{
    isOtherMonth_ = otherMonth;
    setHidden(otherMonth);
    setSelected(isSelected_, false);
}

std::string KRCalendarDayView::dayKey(double date) const
{
    const auto zone = widgetZone(calendarManager_);
    // The zone is part of the key, so an answer kept under one zone cannot match the same day text
    // in another.
    return zone + " " + formatInZone("dd-MM-yyyy", zone, date);
}

bool KRCalendarDayView::isSameDate(std::optional<double> date)
{
    // A missing date on either side matches nothing, so two empty dates are not the same day.
    if (!date || !date_)
        return false;
    const auto zone = widgetZone(calendarManager_);
    // Only the cell's own text is kept, and it is rebuilt when the zone changes. Moments at 08:00
    // and 23:00 of one day give equal keys.
    if (!ownDateText_ || ownDateText_->first != zone)
        ownDateText_ = std::make_pair(zone, dayKey(*date_));
    return ownDateText_->second == dayKey(*date);
}

bool KRCalendarDayView::isToday()
{
    // Kept for the day it was answered on: past midnight, or in another
    // zone, today is another day.
    const auto todayKey = dayKey(platform::RunLoop::main().now());
    if (!todayState_ || todayState_->first != todayKey)
        todayState_ = std::make_pair(todayKey, isSameDate(platform::RunLoop::main().now()));
    return todayState_->second;
}

int KRCalendarDayView::monthIndexForDate(double date) const
{
    auto calendar = calendarManager_.lock();
    const auto& reckoner = calendar ? calendar->calendarAppearance().calendar() : Calendar::defaultCalendar();
    return reckoner.components(date).month;
}

std::string KRCalendarDayView::gregorianText() const
{
    if (!date_)
        return {};
    auto calendar = calendarManager_.lock();
    // Read at each call, so a changed dayFormat shows at the next draw.
    const std::string pattern = calendar ? calendar->calendarAppearance().dayFormat : std::string("d");
    return formatInZone(pattern.c_str(), widgetZone(calendarManager_), *date_);
}

std::string KRCalendarDayView::lunarText() const
{
    if (!date_)
        return {};
    auto day = lunarDay(*date_);
    return day == "初一" ? lunarMonth(*date_) : day;
}

void KRCalendarDayView::setSelected(bool selected, bool /*animated*/)
{
    isSelected_ = selected;
    platform::Color background = platform::Color::whiteColor();
    // The order sets the precedence: selection hides the today colour, and today hides the
    // work-day and weekend text colours. A tapped today therefore shows kSelectedBackground.
    if (selected) {
        background = kSelectedBackground;
        textColor_ = platform::Color::whiteColor();
    } else if (date_ && isToday()) {
        background = kTodayBackground;
        textColor_ = platform::Color::whiteColor();
    } else if (isWorkDay_) {
        textColor_ = platform::Color::black();
    } else {
        textColor_ = kWeekendText;
    }
    setBackgroundColor(background);
    setNeedsDisplay();
}

// Tells whether the dot is attached, not whether it is hidden; reloadData keeps the two in step.
bool KRCalendarDayView::isDotShown() const { return dotView_->superview() != nullptr; }

void KRCalendarDayView::reloadData()
{
    auto calendar = calendarManager_.lock();
    const bool hasEvents = calendar && calendar->dataCache().haveEvent(date_);
    dotView_->setHidden(!hasEvents);
    if (!hasEvents) {
        dotView_->removeFromSuperview();
    } else {
        if (!dotView_->superview())
            addSubview(dotView_);
        dotView_->setStrokeColorWithFillColor(kDotStroke, kDotFill);
    }
    // Selection is taken from the widget, overriding what the cell held. Without a widget the cell
    // ends up unselected and without a dot.
    setSelected(calendar && isSameDate(calendar->currentDateSelected()), false);
}

void KRCalendarDayView::reloadAppearance()
{
    gregorianFont_ = platform::Font::systemFont(15);
    lunarFont_ = platform::Font::systemFont(9);
    layoutSubviews();
    setSelected(isSelected_, false);
}

void KRCalendarDayView::layoutSubviews()
{
    View::layoutSubviews();
    const double w = bounds().width(), h = bounds().height();
    // For a height of 40 the day number gets 0 to 22 and the lunar text 20 to 28. The bands
    // overlap by 2, but each text is centred in its own.
    gregorianTextFrame_ = platform::Rect(0, 0, w, 0.55 * h);
    lunarTextFrame_ = platform::Rect(0, 0.5 * h, w, 0.2 * h);
    // The dot's lower edge falls at 95% of the height: for 40, it spans 31 to 38. The radius is
    // half of kDotSize, which makes it round, so the 3.5 values must change with that constant.
    dotView_->setFrame(platform::Rect(0.5 * w - kDotSize / 2, 0.95 * h - 3.5 - kDotSize / 2, kDotSize, kDotSize));
    dotView_->setCornerRadius(3.5);
}

void KRCalendarDayView::drawContent(platform::Canvas& canvas) const
{
    const auto drawCentred = [&](const std::string& text, const platform::Rect& frame, const platform::Font& font) {
        if (text.empty())
            return;
        // Centres the single line vertically: an 18-high text in a 22-high frame starts 2 down. A
        // text taller than its frame sticks out equally above and below.
        const double height = platform::measureText(text, font, frame.width(), 1).height;
        canvas.drawText(text, platform::Rect(frame.x(), frame.y() + (frame.height() - height) / 2, frame.width(), height),
            font, textColor_, platform::TextAlignment::Center, 1);
    };
    drawCentred(gregorianText(), gregorianTextFrame_, gregorianFont_);
    drawCentred(lunarText(), lunarTextFrame_, lunarFont_);
}

void KRCalendarDayView::didTouch()
{
    // The tapped cell is coloured before the notice goes out, so it does not wait for the
    // end-of-tap notice.
    setSelected(true, true);
    if (!date_)
        return;
    const Json info = { { "date", *date_ }, { "is_other_month", isOtherMonth_ } };
    platform::NotificationCenter::defaultCenter().post(KRCalendar::kKRCalendarDaySelectedNotification, nullptr, info);
    // The notice above goes out even without a widget; the data source call and the month change
    // need one.
    auto calendar = calendarManager_.lock();
    if (!calendar)
        return;
    if (auto source = calendar->dataSource())
        source->calendarDidDateSelected(*calendar, *date_);
    if (!isOtherMonth_ || !calendar->calendarAppearance().autoChangeMonth)
        return;
    // Modulo 12 makes the year's ends meet. With December shown (m = 12), January gives 1 == 13 %
    // 12, the next month; with January shown, December gives 0 == 12 % 12, the previous one. The
    // year is not compared.
    const int g = monthIndexForDate(*date_) % 12;
    const int m = monthIndexForDate(calendar->currentDate());
    if (g == (m + 1) % 12)
        calendar->loadNextMonth();
    else if (g == (m + 11) % 12)
        calendar->loadPreviousMonth();
}

void KRCalendarDayView::didDaySelected(const Json& info)
{
    // The checks come first because indexing a const Json by a missing key is undefined and
    // reading a non-number as a double throws.
    if (!info.is_object() || !info.contains("date") || !info["date"].is_number())
        return;
    const bool same = isSameDate(info["date"].get<double>());
    // Cells already in the right state are left alone, which spares them a redraw.
    if (same && !isSelected_)
        setSelected(true, false);
    else if (!same && isSelected_)
        setSelected(false, false);
}
