#pragma once
#include <array>
#include <memory>

#include "platform/ui/TableViewCell.h"

namespace platform {
class Label;
}
class OASuggestedTime;

// One hour of the suggested-times list: the hour and its four quarter boxes,
// red where an invitee is busy, green where all are free. Main thread.
class OASETTimeListTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "OASETTimeListTableViewCell";
    static const platform::Color kBusyColor;
    static const platform::Color kFreeColor;

    static std::shared_ptr<OASETTimeListTableViewCell> create();

    // A day without a busy map shows every quarter free.
    void showQuartersInHour(const std::shared_ptr<OASuggestedTime>& time, long long hour);
    const std::shared_ptr<OASuggestedTime>& t() const { return t_; }
    long long hour() const { return hour_; }
    const std::shared_ptr<platform::Label>& currentHourLabel() const { return currentHourLabel_; }
    const std::array<std::shared_ptr<platform::View>, 4>& quartersView() const { return quartersView_; }

    void layoutSubviews() override;

private:
    OASETTimeListTableViewCell();

    std::shared_ptr<OASuggestedTime> t_;
    long long hour_ = 0;
    std::shared_ptr<platform::Label> currentHourLabel_;
    std::array<std::shared_ptr<platform::View>, 4> quartersView_;
};
