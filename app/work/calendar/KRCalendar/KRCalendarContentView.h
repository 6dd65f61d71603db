#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/ui/ScrollView.h"
#include "work/calendar/KRCalendar/KRCalendarPagingView.h"

class Calendar;
class KRCalendarHorizontalPanGate;
class KRCalendarMonthView;

// The month grid: a horizontally paging scroll view of three month pages
// (previous, current, next), or three weeks in week mode. The collapse goes
// to the middle page. Main thread.
class KRCalendarContentView : public platform::ScrollView, public KRCalendarPagingView {
public:
    static std::shared_ptr<KRCalendarContentView> create(platform::Rect frame = {});
    ~KRCalendarContentView() override;

    // --- KRCalendarPagingView ---
    std::shared_ptr<platform::ScrollView> pagingScrollView() override;
    void setCalendarManager(const std::weak_ptr<KRCalendar>& calendar) override;
    void setCurrentDate(double date) override;
    void reloadData() override;
    void reloadAppearance() override;

    double currentDate() const { return currentDate_; }
    const std::vector<std::shared_ptr<KRCalendarMonthView>>& monthsViews() const { return monthsViews_; }

    // --- The collapse, on the middle page ---
    void increaseYOffset(double delta);
    double yOffset() const;
    void animateToWeekModeAnimation(std::function<void()> animations, std::function<void(bool)> completion);
    void animateToMonthModeAnimation(std::function<void()> animations, std::function<void(bool)> completion);

    // --- Dates in the widget calendar ---
    // The row of the selected day on the page whose first row starts on
    // `beginningDate`, counted in whole calendar days.
    long selectedWeekIndexOfMonthWithBeginningDate(double beginningDate) const;
    // The first day of the first row of the date's month.
    double beginningOfMonth(double date) const;
    // The first day of the date's row.
    double beginningOfWeek(double date) const;

    // The observer of the controller's end-of-tap notice.
    void didDaySelected(const Json& info);

    void layoutSubviews() override;

private:
    explicit KRCalendarContentView(platform::Rect frame);
    void setUp();
    const Calendar& widgetCalendar() const;

    std::vector<std::shared_ptr<KRCalendarMonthView>> monthsViews_;
    std::shared_ptr<KRCalendar> calendarManager_;
    double currentDate_ = 0;
    std::shared_ptr<KRCalendarHorizontalPanGate> panGate_;
};
