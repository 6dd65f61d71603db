#pragma once
#include <memory>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/View.h"

// One day of a year page's month tile: the day's number, in a filled circle
// when the day is today. Main thread.
class KRCalendarMonthDayView : public platform::View {
public:
    static const platform::Color kTodayCircle;

    static std::shared_ptr<KRCalendarMonthDayView> create(platform::Rect frame = {});

    bool isCurrentDate() const { return isCurrentDate_; }
    // Set before the day: the text's colour follows it.
    void setIsCurrentDate(bool current);
    unsigned long long day() const { return day_; }
    void setDay(unsigned long long day);
    const std::string& dayText() const { return dayText_; }
    platform::Color textColor() const { return textColor_; }
    platform::Rect dayFrame() const { return dayFrame_; }
    platform::Rect circleViewFrame() const { return circleViewFrame_; }
    // How often the cell asked to be drawn again; a tile that sets the same
    // day again costs nothing.
    int redrawRequests() const { return redrawRequests_; }

    void layoutSubviews() override;
    void drawContent(platform::Canvas& canvas) const override;

private:
    explicit KRCalendarMonthDayView(platform::Rect frame);
    void markForRedraw();
    // Vertically centred by the text's measured height.
    void drawText(platform::Canvas& canvas, const std::string& text, const platform::Rect& rect) const;

    bool isCurrentDate_ = false;
    unsigned long long day_ = 0;
    std::string dayText_;
    platform::Color textColor_ = platform::Color::black();
    platform::Font font_ = platform::Font::systemFont(9);
    platform::Rect dayFrame_;
    platform::Rect circleViewFrame_;
    int redrawRequests_ = 0;
};
