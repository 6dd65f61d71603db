#pragma once
#include <memory>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "work/calendar/KRCalendar/KRCalendarPagingView.h"

class Calendar;
class KRCalendarYearView;

// Year mode: a horizontally paging scroll view of three year pages (the
// year before, the shown year, the year after). Main thread.
class KRCalendarYearContentView : public platform::ScrollView, public KRCalendarPagingView {
public:
    static std::shared_ptr<KRCalendarYearContentView> create(platform::Rect frame = {});

    // --- KRCalendarPagingView ---
    std::shared_ptr<platform::ScrollView> pagingScrollView() override;
    void setCalendarManager(const std::weak_ptr<KRCalendar>& calendar) override;
    void setCurrentDate(double date) override;
    void reloadData() override;
    void reloadAppearance() override;

    double currentDate() const { return currentDate_; }
    // The first day of the week that holds 1 January of the date's year.
    double beginningOfYear(double date) const;
    const std::vector<std::shared_ptr<KRCalendarYearView>>& yearViews() const { return yearViews_; }

    void layoutSubviews() override;

private:
    explicit KRCalendarYearContentView(platform::Rect frame);
    void setUp();
    const Calendar& widgetCalendar() const;

    std::vector<std::shared_ptr<KRCalendarYearView>> yearViews_;
    std::weak_ptr<KRCalendar> calendarManager_;
    double currentDate_ = 0;
};
