#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/foundation/Json.h"
#include "platform/ui/ScrollView.h"
#include "work/calendar/KRCalendar/KRCalendarAppearance.h"
#include "work/calendar/KRCalendar/KRCalendarDataCache.h"

class KRCalendarDataSource;
class KRCalendarPagingView;

// The calendar widget's controller: the current date (what the middle pages
// show), the selected day, the appearance, the day marks and the data
// source, and the paging views it keeps on their middle page. It turns a
// settled swipe into a new current date or selected day and applies a day
// tap to every view. No view itself. Main thread.
class KRCalendar : public platform::ScrollViewDelegate, public std::enable_shared_from_this<KRCalendar> {
public:
    // Posted by a day cell, then by the controller once applied; the user
    // information is {"date": seconds, "is_other_month": bool}.
    static constexpr const char* kKRCalendarDaySelectedNotification = "kKRCalendarDaySelectedNotification";
    static constexpr const char* kKRCalendarDaySelectedNotificationEnd = "kKRCalendarDaySelectedNotificationEnd";
    // Bursts of reloads within this make one.
    static constexpr double kReloadDelay = 0.1;

    static std::shared_ptr<KRCalendar> create();
    ~KRCalendar() override;
    KRCalendar(const KRCalendar&) = delete;
    KRCalendar& operator=(const KRCalendar&) = delete;

    // --- Views ---
    void setMenuMonthsView(const std::shared_ptr<KRCalendarPagingView>& view);
    void setContentView(const std::shared_ptr<KRCalendarPagingView>& view);
    void setScheduleContentView(const std::shared_ptr<KRCalendarPagingView>& view);
    void setYearContentView(const std::shared_ptr<KRCalendarPagingView>& view);
    std::shared_ptr<KRCalendarPagingView> menuMonthsView() const { return menuMonthsView_.lock(); }
    std::shared_ptr<KRCalendarPagingView> contentView() const { return contentView_.lock(); }
    std::shared_ptr<KRCalendarPagingView> scheduleContentView() const { return scheduleContentView_.lock(); }
    std::shared_ptr<KRCalendarPagingView> yearContentView() const { return yearContentView_.lock(); }

    // --- Dates ---
    double currentDate() const { return currentDate_; }
    void setCurrentDate(double date);
    std::optional<double> currentDateSelected() const { return currentDateSelected_; }
    void setCurrentDateSelected(std::optional<double> date);
    // Whoever follows the selected day (the month titles) hears of each set.
    int addSelectedDateObserver(std::function<void()> observer);
    void removeSelectedDateObserver(int token);

    // --- Reloading and paging ---
    // One reload 0.1 s after the last call of a burst, held while a page is
    // being dragged.
    void reloadData();
    void reloadAppearance();
    void loadNextMonth();
    void loadPreviousMonth();
    void repositionViews();
    void repositionScheduleViews();
    void repositionAllViews();

    std::shared_ptr<KRCalendarDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<KRCalendarDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    KRCalendarDataCache& dataCache() { return dataCache_; }
    KRCalendarAppearance& calendarAppearance() { return calendarAppearance_; }

    // --- Scroll-view delegate of the paging views ---
    void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;

    // The observer of kKRCalendarDaySelectedNotification.
    void didDaySelected(const Json& info);

private:
    KRCalendar();
    enum class Slot { Menu, Content, Schedule, Year };
    void attach(Slot slot, const std::shared_ptr<KRCalendarPagingView>& view);
    void pageSettled(platform::ScrollView& scrollView);
    void updatePage();
    void updateYearPage();
    void updateEventPage();
    void performReload();
    bool isDraggingAPage() const;
    static int pageOf(const std::shared_ptr<KRCalendarPagingView>& view);
    static void setScrolling(const std::shared_ptr<KRCalendarPagingView>& view, bool on);
    void tellSelectedDateObservers();

    bool lastWeekMode_ = false;
    int lastFirstWeekday_ = 0;
    std::weak_ptr<KRCalendarPagingView> menuMonthsView_;
    std::weak_ptr<KRCalendarPagingView> contentView_;
    std::weak_ptr<KRCalendarPagingView> scheduleContentView_;
    std::weak_ptr<KRCalendarPagingView> yearContentView_;
    std::weak_ptr<KRCalendarDataSource> dataSource_;
    double currentDate_ = 0;
    std::optional<double> currentDateSelected_;
    KRCalendarDataCache dataCache_;
    KRCalendarAppearance calendarAppearance_;
    std::map<int, std::function<void()>> selectedDateObservers_;
    int nextObserverToken_ = 1;
};
