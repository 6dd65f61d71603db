#pragma once
#include <functional>
#include <memory>

#include "platform/ui/TableViewCell.h"

namespace platform {
class ImageView;
class Label;
} // namespace platform
class MLSCircleRemoteImageButton;
class QZAttendance;

// One field-work record of the list: the author's avatar and name, the
// customer, the place and when. A tap on the avatar hands the record on.
class QZReceiveAttendanceTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "QZReceiveAttendanceTableViewCell";
    static constexpr double kRowHeight = 104;

    QZReceiveAttendanceTableViewCell();
    ~QZReceiveAttendanceTableViewCell() override;

    // Shows the record; the same record again changes nothing.
    void setAttendance(const std::shared_ptr<QZAttendance>& attendance);
    const std::shared_ptr<QZAttendance>& attendance() const { return attendance_; }
    std::function<void(const std::shared_ptr<QZAttendance>&)> iconClick;
    void iconButtonClick();

    std::shared_ptr<platform::Label> customerNameLabel;
    std::shared_ptr<platform::Label> placeLabel;
    std::shared_ptr<MLSCircleRemoteImageButton> icon;
    std::shared_ptr<platform::Label> fromUserNameLabel;
    std::shared_ptr<platform::Label> timeLabel;
    std::shared_ptr<platform::ImageView> backImageView;

    void prepareForReuse() override;

protected:
    void layoutSubviews() override;

private:
    std::shared_ptr<QZAttendance> attendance_;
};
