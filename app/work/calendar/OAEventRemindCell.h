#pragma once
#include <memory>
#include <string>

#include "work/calendar/OAEventTableViewCell.h"

namespace platform {
class Label;
class PickerView;
}

// The event's reminder in the form: "无" or one of nine offsets before the
// start ("准时提醒" to "1周前"), and below the row, when expanded, a wheel
// of the ten choices. Main thread.
class OAEventRemindCell : public OAEventTableViewCell {
public:
    static constexpr double kPickerHeight = 162;
    static constexpr double kExpandedHeight = 202;
    static constexpr const char* kNoReminderTitle = "无";

    static std::shared_ptr<OAEventRemindCell> create();
    ~OAEventRemindCell() override;

    // The nine options, earliest offset last.
    static int timeLabelCount();
    // Any index gives an option: its magnitude modulo the count.
    static double timeIntervalAtIndex(long long index);
    static std::string timeLabelAtIndex(long long index);
    // The first option not later than the offset: +120 s gives "准时提醒",
    // -600 s "15分钟前". An offset before the last option gives the last.
    static int indexOfTimeLabelForTime(double offset);
    static std::string timeLabelForTime(double offset);

    bool enableAlarm() const { return enableAlarm_; }
    void setEnableAlarm(bool enable);
    // Seconds from the start, negative before it.
    double relativeTime() const { return relativeTime_; }
    void setRelativeTime(double seconds);
    void setTitle(const std::string& title);
    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded);

    double eventCellHeight() const override { return expanded_ ? kExpandedHeight : 44; }
    const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::Label>& remindTimeLabel() const { return remindTimeLabel_; }
    const std::shared_ptr<platform::PickerView>& pickerView() const { return pickerView_; }
    void layoutSubviews() override;

private:
    class Wheel;
    OAEventRemindCell();
    void resetTimeLabel();
    void pickRow(int row);

    bool enableAlarm_ = false;
    double relativeTime_ = 0;
    bool expanded_ = false;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> remindTimeLabel_;
    std::shared_ptr<platform::PickerView> pickerView_;
    std::shared_ptr<Wheel> wheel_;
};
