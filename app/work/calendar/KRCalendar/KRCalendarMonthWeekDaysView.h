#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform {
class Label;
}
class KRCalendar;

// The week-day names above the month pages, starting on the widget
// calendar's first weekday. Main thread.
class KRCalendarMonthWeekDaysView : public platform::View {
public:
    static constexpr double kHeight = 25;

    static std::shared_ptr<KRCalendarMonthWeekDaysView> create(platform::Rect frame = {});

    void setCalendarManager(std::weak_ptr<KRCalendar> calendar) { calendarManager_ = std::move(calendar); }
    // The names for the appearance's format, shared by all headers until
    // beforeReloadAppearance.
    std::vector<std::string> daysOfWeek() const;
    void reloadAppearance();
    static void beforeReloadAppearance();

    const std::vector<std::shared_ptr<platform::Label>>& labels() const { return labels_; }
    void layoutSubviews() override;

private:
    explicit KRCalendarMonthWeekDaysView(platform::Rect frame);

    std::weak_ptr<KRCalendar> calendarManager_;
    std::vector<std::shared_ptr<platform::Label>> labels_;
};
