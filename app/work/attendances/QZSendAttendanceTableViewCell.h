#pragma once
#include <functional>
#include <memory>

#include "platform/ui/TableViewCell.h"

namespace platform {
class Label;
} // namespace platform
class QZAttendance;

// One field-work record the user sent: when (the time today, the day
// otherwise), the customer and the place.
class QZSendAttendanceTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "QZSendAttendanceTableViewCell";
    static constexpr double kRowHeight = 104;

    QZSendAttendanceTableViewCell();

    // Shows the record; the same record again changes nothing.
    void setAttendance(const std::shared_ptr<QZAttendance>& attendance);
    const std::shared_ptr<QZAttendance>& attendance() const { return attendance_; }
    std::function<void(const std::shared_ptr<QZAttendance>&)> iconClick;
    void iconButtonClick();

    std::shared_ptr<platform::Label> timeLabel;
    std::shared_ptr<platform::Label> customerLabel;
    std::shared_ptr<platform::Label> placeLabel;

protected:
    void layoutSubviews() override;

private:
    std::shared_ptr<QZAttendance> attendance_;
};
