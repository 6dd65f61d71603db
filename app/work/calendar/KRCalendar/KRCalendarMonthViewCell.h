#pragma once
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace platform {
class Label;
}
class Calendar;
class KRCalendar;
class KRCalendarMonthDayView;

// One month tile of a year page: the month's name and its days in six rows
// of seven; the places of the neighbouring months' days stay empty. Main
// thread.
class KRCalendarMonthViewCell : public platform::View {
public:
    static constexpr int kDayCount = 42;

    static std::shared_ptr<KRCalendarMonthViewCell> create(platform::Rect frame = {});

    void setCalendarManager(std::weak_ptr<KRCalendar> calendar) { calendarManager_ = std::move(calendar); }
    unsigned long long currentMonthIndex() const { return currentMonthIndex_; }
    // 1 to 12; titles the tile.
    void setCurrentMonthIndex(unsigned long long month);
    double beginningOfMonth() const { return beginningOfMonth_; }
    // The first day of the week that holds day 1 of the tile's month.
    void setBeginningOfMonth(double date);
    void reloadData() { }
    void reloadAppearance() { }

    const std::shared_ptr<platform::Label>& monthLabel() const { return monthLabel_; }
    const std::vector<std::shared_ptr<KRCalendarMonthDayView>>& dayViews() const { return dayViews_; }

    void layoutSubviews() override;

private:
    explicit KRCalendarMonthViewCell(platform::Rect frame);
    const Calendar& widgetCalendar() const;

    std::weak_ptr<KRCalendar> calendarManager_;
    unsigned long long currentMonthIndex_ = 0;
    double beginningOfMonth_ = 0;
    std::shared_ptr<platform::Label> monthLabel_;
    std::vector<std::shared_ptr<KRCalendarMonthDayView>> dayViews_;
};
