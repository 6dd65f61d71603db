#pragma once
#include <memory>
#include <vector>

#include "platform/ui/View.h"

class KRCalendar;
class KRCalendarDayView;

// One row of seven day cells of a month page. Main thread.
class KRCalendarWeekView : public platform::View {
public:
    // Between cells, and between rows.
    static constexpr double kGap = 1.3;

    static std::shared_ptr<KRCalendarWeekView> create(platform::Rect frame = {});

    void setCalendarManager(std::weak_ptr<KRCalendar> calendar);
    // Fills the cells with the seven days from `date`, a local midnight.
    void setBeginningOfWeek(double date);
    unsigned currentMonthIndex() const { return currentMonthIndex_; }
    void setCurrentMonthIndex(unsigned month) { currentMonthIndex_ = month; }
    void reloadData();
    void reloadAppearance();

    const std::vector<std::shared_ptr<KRCalendarDayView>>& daysViews() const { return daysViews_; }
    void layoutSubviews() override;

private:
    explicit KRCalendarWeekView(platform::Rect frame);

    std::vector<std::shared_ptr<KRCalendarDayView>> daysViews_;
    std::weak_ptr<KRCalendar> calendarManager_;
    unsigned currentMonthIndex_ = 0;
};
