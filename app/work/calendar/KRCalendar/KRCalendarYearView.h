#pragma once
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace platform {
class GestureRecognizer;
class Label;
}
class Calendar;
class KRCalendar;
class KRCalendarMonthViewCell;

// One page of year mode: the year's title over its twelve months as tiles
// in four rows of three. A tapped tile goes to the widget's data source.
// Main thread.
class KRCalendarYearView : public platform::View {
public:
    static constexpr int kMonthCount = 12;

    static std::shared_ptr<KRCalendarYearView> create(platform::Rect frame = {});

    void setCalendarManager(std::weak_ptr<KRCalendar> calendar);
    double beginningOfYear() const { return beginningOfYear_; }
    // The first day of the week that holds 1 January (it may lie in
    // December); titles the page and dates its tiles.
    void setBeginningOfYear(double date);
    // The first day of the week that holds day 1 of the date's month.
    double beginningOfMonth(double date) const;
    long long currentYear() const;
    void handleTap(platform::GestureRecognizer& recognizer);
    void reloadData() { }
    void reloadAppearance() { }

    const std::shared_ptr<platform::Label>& yearLabel() const { return yearLabel_; }
    const std::shared_ptr<platform::View>& seperatorLine() const { return seperatorLine_; }
    const std::shared_ptr<platform::View>& monthContainer() const { return monthContainer_; }
    const std::vector<std::shared_ptr<KRCalendarMonthViewCell>>& monthViews() const { return monthViews_; }

    void layoutSubviews() override;

private:
    explicit KRCalendarYearView(platform::Rect frame);
    void setUp();
    const Calendar& widgetCalendar() const;

    std::weak_ptr<KRCalendar> calendarManager_;
    double beginningOfYear_ = 0;
    std::shared_ptr<platform::Label> yearLabel_;
    std::shared_ptr<platform::View> monthContainer_;
    std::shared_ptr<platform::View> seperatorLine_;
    std::vector<std::shared_ptr<KRCalendarMonthViewCell>> monthViews_;
};
