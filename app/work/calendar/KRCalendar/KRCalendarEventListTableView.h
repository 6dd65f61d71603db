#pragma once
#include <memory>

#include "SDK/customViews/PullRefreshTableView.h"

class KRCalendar;

// The day list's table: it scrolls, and so can be pulled to reload, only in
// week mode and only up and down; in month mode the calendar screen's pan
// has the finger, and a sideways drag goes to the day pager.
class KRCalendarEventListTableView : public PullRefreshTableView {
public:
    static std::shared_ptr<KRCalendarEventListTableView> create(platform::Rect frame = {});
    ~KRCalendarEventListTableView() override;

    std::shared_ptr<KRCalendar> calendarManager() const { return calendarManager_.lock(); }
    void setCalendarManager(std::weak_ptr<KRCalendar> calendar) { calendarManager_ = std::move(calendar); }
    // Whether the table's own pan may start.
    bool panMayBegin() const;

private:
    explicit KRCalendarEventListTableView(platform::Rect frame);
    struct PanGate;

    std::weak_ptr<KRCalendar> calendarManager_;
    std::shared_ptr<PanGate> panGate_;
};
