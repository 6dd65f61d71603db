#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

class Calendar;
class KRCalendar;
class KRCalendarMonthWeekDaysView;
class KRCalendarWeekView;

// One month page: the week-day header and six week rows. It carries the
// collapse to week mode: as `yOffset` goes from 0 to the collapse limit the
// rows slide up under the header, the selected row stopping below it. Main
// thread.
class KRCalendarMonthView : public platform::View {
public:
    static constexpr double kPhasesDuration = 0.3;

    static std::shared_ptr<KRCalendarMonthView> create(platform::Rect frame = {});

    void setCalendarManager(const std::weak_ptr<KRCalendar>& calendar);
    // Fills the rows from `date`, the first day shown in the month's first
    // row. Set selectedWeekIndex first.
    void setBeginningOfMonth(double date);
    double beginningOfMonth() const { return beginningOfMonth_; }
    unsigned currentMonthIndex() const { return currentMonthIndex_; }
    void reloadData();
    void reloadAppearance();

    // --- The collapse ---
    // A pan step; past either end the visible page switches the mode.
    void increaseYOffset(double delta);
    double yOffset() const { return yOffset_; }
    void setYOffset(double offset);
    double collapseLimit() const;
    double selectedWeekIndex() const { return selectedWeekIndex_; }
    void setSelectedWeekIndex(double index);
    // The row height S: seven square cells and six gaps fill the width.
    double weekViewSize() const;
    long numberOfWeeks() const { return numberOfWeeks_; }
    void setNumberOfWeeks(long weeks) { numberOfWeeks_ = weeks; }
    bool isVisible() const { return isVisible_; }
    void setIsVisible(bool visible) { isVisible_ = visible; }
    // Two phases of 0.3 s together: first to where the selected row meets
    // the header, then the rest. Only yOffset changes; the caller sets the
    // mode on completion.
    void animateToWeekModeAnimation(std::function<void()> animations, std::function<void(bool)> completion);
    void animateToMonthModeAnimation(std::function<void()> animations, std::function<void(bool)> completion);

    const std::shared_ptr<KRCalendarMonthWeekDaysView>& weekdaysView() const { return weekdaysView_; }
    const std::vector<std::shared_ptr<KRCalendarWeekView>>& weeksViews() const { return weeksViews_; }
    void layoutSubviews() override;

private:
    explicit KRCalendarMonthView(platform::Rect frame);
    const Calendar& widgetCalendar() const;
    void runPhases(double firstDuration, double firstOffset, double secondOffset, std::function<void()> animations,
        std::function<void(bool)> completion);

    std::shared_ptr<KRCalendarMonthWeekDaysView> weekdaysView_;
    std::vector<std::shared_ptr<KRCalendarWeekView>> weeksViews_;
    double beginningOfMonth_ = 0;
    unsigned currentMonthIndex_ = 1;
    bool lastWeekMode_ = false;
    bool isVisible_ = false;
    std::shared_ptr<KRCalendar> calendarManager_;
    double yOffset_ = 0;
    double selectedWeekIndex_ = 0;
    long numberOfWeeks_ = 6;
};
