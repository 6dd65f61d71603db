/*
 * Draws a small day number, with a filled circle behind it for today, straight onto the canvas
 * without subviews. The setters return early when nothing has changed and otherwise end in
 * markForRedraw(), while layoutSubviews() works out the frames that drawContent() reads.
 */
#include "work/calendar/KRCalendar/KRCalendarMonthDayView.h"

#include <algorithm>
#include <array>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/TextLayout.h"

const platform::Color KRCalendarMonthDayView::kTodayCircle = platform::Color::rgb(70, 184, 255);

namespace {

// Thousands of tiny cells share these instead of formatting a number each.
const std::string& yearTileDayText(unsigned long long day)
{
    // Built once, on the first call, with the texts 0 to 41. A larger day goes into beyond, which
    // the next such call on the same thread overwrites, so a caller must copy the text, as
    // setDay() does.
    static const std::array<std::string, 42> texts = [] {
        std::array<std::string, 42> made;
        for (std::size_t i = 0; i < made.size(); ++i)
            made[i] = std::to_string(i);
        return made;
    }();
    static thread_local std::string beyond;
    if (day < texts.size())
        return texts[day];
    beyond = std::to_string(day);
    return beyond;
}

platform::Rect yearTileCircleFrame(const platform::Rect& bounds)
{
    // Two more than the shorter side, which drawContent() takes off again: bounds of 14 by 12 give
    // a side of 14 at (0, -1), and the circle drawn is 12 across.
    const double side = std::min(bounds.width(), bounds.height()) + 2;
    return platform::Rect(bounds.x() + (bounds.width() - side) / 2, bounds.y() + (bounds.height() - side) / 2, side, side);
}

} // namespace

std::shared_ptr<KRCalendarMonthDayView> KRCalendarMonthDayView::create(platform::Rect frame)
{
    return std::shared_ptr<KRCalendarMonthDayView>(new KRCalendarMonthDayView(frame));
}

KRCalendarMonthDayView::KRCalendarMonthDayView(platform::Rect frame)
    : View(frame)
{
    setBackgroundColor(platform::Color::whiteColor());
    setUserInteractionEnabled(false);
}

void KRCalendarMonthDayView::markForRedraw()
{
    ++redrawRequests_;
    setNeedsDisplay();
}

void KRCalendarMonthDayView::setIsCurrentDate(bool current)
{
    if (current == isCurrentDate_)
        return;
    isCurrentDate_ = current;
    if (current) {
        textColor_ = platform::Color::whiteColor();
        // Also worked out here, so the circle fits the present bounds without waiting for a
        // layout.
        circleViewFrame_ = yearTileCircleFrame(bounds());
    } else {
        textColor_ = platform::Color::black();
    }
    markForRedraw();
}

void KRCalendarMonthDayView::setDay(unsigned long long day)
{
    // day_ starts at 0, so without the test for empty text a first setDay(0) would show nothing.
    if (day == day_ && !dayText_.empty())
        return;
    day_ = day;
    dayText_ = yearTileDayText(day);
    markForRedraw();
}

void KRCalendarMonthDayView::layoutSubviews()
{
    View::layoutSubviews();
    dayFrame_ = platform::Rect(0, 0, bounds().width(), bounds().height());
    circleViewFrame_ = yearTileCircleFrame(bounds());
}

void KRCalendarMonthDayView::drawText(platform::Canvas& canvas, const std::string& text, const platform::Rect& rect) const
{
    if (text.empty())
        return;
    const double height = platform::measureText(text, font_, rect.width(), 1).height;
    canvas.drawText(text, platform::Rect(rect.x(), rect.y() + (rect.height() - height) / 2, rect.width(), height), font_,
        textColor_, platform::TextAlignment::Center, 1);
}

void KRCalendarMonthDayView::drawContent(platform::Canvas& canvas) const
{
    // Painted back to front: the background, then the circle, then the number on top.
    canvas.fillRect(bounds(), platform::Color::whiteColor());
    if (isCurrentDate_) {
        const auto c = circleViewFrame_;
        canvas.fillEllipse(platform::Rect(c.x() + 1, c.y() + 1, c.width() - 2, c.height() - 2), kTodayCircle);
    }
    drawText(canvas, dayText_, dayFrame_);
}
