#pragma once
#include <memory>

#include "platform/ui/TableViewCell.h"
#include "workbench/QZNotifyCenterCellItem.h"

class BadgeView;
namespace platform {
class ImageView;
class Label;
class View;
}

// A row of the workbench's notification card: the group's icon, what it
// holds ("审批通知" with its unread count, "3人赞了我"), its newest message
// and when it came.
class QZNotifyCenterCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "QZNotifyCenterCell";
    static constexpr double kHeight = 66;

    QZNotifyCenterCell();

    void setItem(const QZNotifyCenterCellItem& item);
    const QZNotifyCenterCellItem& item() const { return item_; }
    void setShouldHideBottomSeparator(bool hide);

    std::shared_ptr<platform::Label> summaryLabel() const { return summaryLabel_; }
    std::shared_ptr<platform::Label> messageLabel() const { return messageLabel_; }
    std::shared_ptr<platform::Label> timeLabel() const { return timeLabel_; }
    std::shared_ptr<BadgeView> badgeView() const { return badgeView_; }

    void layoutSubviews() override;

private:
    QZNotifyCenterCellItem item_;
    std::shared_ptr<platform::ImageView> icon_;
    std::shared_ptr<platform::Label> summaryLabel_;
    std::shared_ptr<platform::Label> messageLabel_;
    std::shared_ptr<platform::Label> timeLabel_;
    std::shared_ptr<BadgeView> badgeView_;
    std::shared_ptr<platform::View> bottomSeparator_;
};
