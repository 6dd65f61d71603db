#pragma once
#include <memory>
#include <vector>

class KRCalendar;
class OAEvent;

// What the calendar widget asks of its owner (the calendar screen). The
// optional calls have empty defaults. Main thread.
class KRCalendarDataSource {
public:
    virtual ~KRCalendarDataSource() = default;
    // The events that touch the day; only whether there are any matters to
    // the day marks.
    virtual std::vector<std::shared_ptr<OAEvent>> calendarEvents(KRCalendar& calendar, double date) = 0;
    virtual void calendarDidSelected(KRCalendar& calendar, const std::shared_ptr<OAEvent>& event) = 0;
    virtual void calendarDidDateSelected(KRCalendar& calendar, double date) = 0;
    virtual void calendarMenuDidDateSelected(KRCalendar& calendar, double date) = 0;
    virtual void calendarDidDateSelectedMonthOfYear(KRCalendar& calendar, long month, long year) = 0;
    virtual void calendarDidLoadPreviousPage() { }
    virtual void calendarDidLoadNextPage() { }
};
