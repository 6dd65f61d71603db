#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/graphics/Font.h"
#include "platform/ui/View.h"

class KRCalendar;
class KRCircleView;

// One day of the month and week pages: the day number with the lunar day
// (the lunar month on its first day) below it, a dot when the day has
// events, and the colours of today, the selected day and weekends. A tap
// selects the day on every page. Main thread.
class KRCalendarDayView : public platform::View {
public:
    static const platform::Color kSelectedBackground;
    static const platform::Color kTodayBackground;
    static const platform::Color kWeekendText;
    static const platform::Color kDotStroke;
    static const platform::Color kDotFill;

    static std::shared_ptr<KRCalendarDayView> create(platform::Rect frame = {});
    ~KRCalendarDayView() override;

    void setCalendarManager(std::weak_ptr<KRCalendar> calendar) { calendarManager_ = std::move(calendar); }
    std::optional<double> date() const { return date_; }
    void setDate(std::optional<double> date);
    bool isOtherMonth() const { return isOtherMonth_; }
    void setIsOtherMonth(bool otherMonth);
    bool isWorkDay() const { return isWorkDay_; }
    void setIsWorkDay(bool workDay) { isWorkDay_ = workDay; }
    bool isSelected() const { return isSelected_; }
    void setSelected(bool selected, bool animated = false);

    void reloadData();
    void reloadAppearance();
    // Whether the cell's day is today. The answer is kept until the date
    // changes, the clock passes midnight or the device changes zone.
    bool isToday();
    bool isSameDate(std::optional<double> date);
    int monthIndexForDate(double date) const;
    std::string gregorianText() const;
    std::string lunarText() const;
    void didTouch();
    // The observer of the controller's end-of-tap notice.
    void didDaySelected(const Json& info);

    bool isDotShown() const;
    const KRCircleView& dotView() const { return *dotView_; }
    platform::Color textColor() const { return textColor_; }
    platform::Rect gregorianTextFrame() const { return gregorianTextFrame_; }
    platform::Rect lunarTextFrame() const { return lunarTextFrame_; }

    void layoutSubviews() override;
    void drawContent(platform::Canvas& canvas) const override;

private:
    explicit KRCalendarDayView(platform::Rect frame);
    void setUp();
    std::string dayKey(double date) const;

    std::shared_ptr<KRCircleView> dotView_;
    bool isSelected_ = false;
    // The key of the day it was answered on ("zone dd-MM-yyyy"), with the answer.
    std::optional<std::pair<std::string, bool>> todayState_;
    std::optional<std::pair<std::string, std::string>> ownDateText_;  // zone, text
    bool isOtherMonth_ = false;
    bool isWorkDay_ = false;
    std::weak_ptr<KRCalendar> calendarManager_;
    std::optional<double> date_;
    platform::Color textColor_ = platform::Color::black();
    platform::Font gregorianFont_ = platform::Font::systemFont(15);
    platform::Font lunarFont_ = platform::Font::systemFont(9);
    platform::Rect gregorianTextFrame_;
    platform::Rect lunarTextFrame_;
};
