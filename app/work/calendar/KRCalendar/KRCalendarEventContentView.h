#pragma once
#include <memory>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "work/calendar/KRCalendar/KRCalendarPagingView.h"

class KRCalendarEventListView;
class KRCalendarHorizontalPanGate;

// The day pager below the grid: the day before, the selected day and the
// day after, each a list of its events. Main thread.
class KRCalendarEventContentView : public platform::ScrollView, public KRCalendarPagingView {
public:
    static std::shared_ptr<KRCalendarEventContentView> create(platform::Rect frame = {});
    ~KRCalendarEventContentView() override;

    std::shared_ptr<platform::ScrollView> pagingScrollView() override;
    void setCalendarManager(const std::weak_ptr<KRCalendar>& calendar) override;
    void setCurrentDate(double date) override;
    void reloadData() override;
    void reloadAppearance() override;

    double currentDate() const { return currentDate_; }
    const std::vector<std::shared_ptr<KRCalendarEventListView>>& pages() const { return pages_; }
    void layoutSubviews() override;

private:
    explicit KRCalendarEventContentView(platform::Rect frame);
    void setUp();

    std::vector<std::shared_ptr<KRCalendarEventListView>> pages_;
    std::weak_ptr<KRCalendar> calendarManager_;
    double currentDate_ = 0;
    std::shared_ptr<KRCalendarHorizontalPanGate> panGate_;
};
