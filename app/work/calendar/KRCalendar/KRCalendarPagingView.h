#pragma once
#include <memory>

namespace platform {
class ScrollView;
}
class KRCalendar;

// What the calendar widget's controller asks of each of its paging views
// (the month title strip, the month and week pages, the day pages and the
// year pages): three pages side by side in a horizontally paging scroll
// view, the middle one at index 1. Main thread.
class KRCalendarPagingView {
public:
    virtual ~KRCalendarPagingView() = default;
    // The scroll view whose delegate the controller becomes.
    virtual std::shared_ptr<platform::ScrollView> pagingScrollView() = 0;
    virtual void setCalendarManager(const std::weak_ptr<KRCalendar>& calendar) = 0;
    virtual void setCurrentDate(double date) = 0;
    virtual void reloadData() = 0;
    virtual void reloadAppearance() = 0;
    // The title strip re-centres on the width of its first title, the others
    // on their own width.
    virtual double middlePageOffset();
};
