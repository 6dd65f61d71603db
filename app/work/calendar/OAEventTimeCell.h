#pragma once
#include <memory>
#include <optional>
#include <string>

#include "work/calendar/OAEventTableViewCell.h"

class OASeparatorView;

namespace platform {
class DatePicker;
class Label;
}

// The start or the end of an event in the form: the moment on the quarter
// hour, and below it, when expanded, a picker in 15-minute steps. Main
// thread.
class OAEventTimeCell : public OAEventTableViewCell {
public:
    static constexpr double kPickerHeight = 162;
    // The picker's last points stay under the next row.
    static constexpr double kExpandedHeight = 202;
    static const platform::Color kExpandedTextColor;

    static std::shared_ptr<OAEventTimeCell> create();

    // Rounds up to the quarter hour in the app calendar (10:07 → 10:15,
    // 10:50 → 11:00) and drops the seconds; no date means now.
    void setDate(std::optional<double> date);
    double date() const { return date_; }
    // The moment setDate keeps for a date.
    static double roundedToQuarter(double date);
    bool isStartTimeCell() const { return isStartTimeCell_; }
    // The start row opens the pair with a full line above and an inset one
    // below; the end row closes it with a full line below.
    void setIsStartTimeCell(bool start);
    void setTitle(const std::string& title);
    bool expanded() const { return expanded_; }
    // The first call makes the picker, below the row.
    void setExpanded(bool expanded);

    double eventCellHeight() const override { return expanded_ ? kExpandedHeight : 44; }
    const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::Label>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<platform::DatePicker>& datePicker() const { return datePicker_; }
    const std::shared_ptr<OASeparatorView>& topSeperator() const { return topSeperator_; }
    const std::shared_ptr<OASeparatorView>& bottomSperator() const { return bottomSperator_; }
    const std::shared_ptr<OASeparatorView>& bottomSperator1() const { return bottomSperator1_; }
    void layoutSubviews() override;

private:
    OAEventTimeCell();
    void datePickerValueChanged();

    bool isStartTimeCell_ = false;
    bool expanded_ = false;
    double date_ = 0;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> timeLabel_;
    std::shared_ptr<platform::DatePicker> datePicker_;
    std::shared_ptr<OASeparatorView> topSeperator_;
    std::shared_ptr<OASeparatorView> bottomSperator_;
    std::shared_ptr<OASeparatorView> bottomSperator1_;
    double bottomSeperatorLeftGap_ = 15;
    double bottomSeperatorAlignGap_ = 0;
};
