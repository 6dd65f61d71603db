/*
 * Declares the strip of month titles and the single title it is made of. The strip is a scroll
 * view as well as a KRCalendarPagingView, so it can be driven through the paging methods. It hands
 * its titles the calendar and their dates, and a title turns a tap into a call to the data source.
 */
#pragma once
#include <memory>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "work/calendar/KRCalendar/KRCalendarPagingView.h"

namespace platform {
class Label;
}

// One month title of the strip above the grid. A tap goes to the widget's
// data source. Main thread.
class KRCalendarMenuMonthView : public platform::View {
public:
    static std::shared_ptr<KRCalendarMenuMonthView> create(platform::Rect frame = {});

    void setCalendarManager(std::weak_ptr<KRCalendar> calendar) { calendarManager_ = std::move(calendar); }
    double currentDate() const { return currentDate_; }
    void setCurrentDate(double date);
    void reloadAppearance();
    void didTouch();

    const std::shared_ptr<platform::Label>& textLabel() const { return textLabel_; }
    void layoutSubviews() override;

private:
    explicit KRCalendarMenuMonthView(platform::Rect frame);
    void setUp();

    std::shared_ptr<platform::Label> textLabel_;
    // Weak, so a title does not keep the calendar alive; the methods that need it lock it first.
    std::weak_ptr<KRCalendar> calendarManager_;
    double currentDate_ = 0;
};

// The month title strip: three titles that follow the widget's selected
// day, not the page being swiped. Main thread.
class KRCalendarMenuView : public platform::ScrollView, public KRCalendarPagingView {
public:
    static std::shared_ptr<KRCalendarMenuView> create(platform::Rect frame = {});
    ~KRCalendarMenuView() override;

    std::shared_ptr<platform::ScrollView> pagingScrollView() override;
    void setCalendarManager(const std::weak_ptr<KRCalendar>& calendar) override;
    void setCurrentDate(double date) override;
    // Titles get their text in setCurrentDate(), so nothing is left to load here.
    void reloadData() override { }
    void reloadAppearance() override;
    double middlePageOffset() override;

    double currentDate() const { return currentDate_; }
    const std::vector<std::shared_ptr<KRCalendarMenuMonthView>>& monthsViews() const { return monthsViews_; }
    void layoutSubviews() override;

private:
    explicit KRCalendarMenuView(platform::Rect frame);
    void setUp();
    void stopObserving();

    std::vector<std::shared_ptr<KRCalendarMenuMonthView>> monthsViews_;
    std::shared_ptr<KRCalendar> calendarManager_;
    // 0 while nothing is observed; otherwise valid only for the calendar now in calendarManager_.
    int observerToken_ = 0;
    double currentDate_ = 0;
};
