/*
 * Declares a table row that keeps the request it shows and leaves the decision to its owner. The
 * owner passes an item to setData and sets the two blocks, which the button handlers call without
 * arguments, so a block has to know its request by capture or read it from data().
 */
#pragma once
#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>

class QZInviteItem;

namespace platform {
class Button;
class Label;
}

// A join request in a review list: name and job title, and either the
// approve and reject buttons (pending) or the review date.
class QZInviteResultCell : public platform::TableViewCell {
public:
    static constexpr const char* kInterfaceName = "QZInviteResultCell";
    static void registerInterface();
    QZInviteResultCell();

    void setData(const std::shared_ptr<QZInviteItem>& item);
    const std::shared_ptr<QZInviteItem>& data() const { return data_; }
    void onPass();
    void onRefuse();

    // Owned by the cell: a block that captures the cell by shared_ptr would keep it alive for
    // good.
    std::function<void()> passBlock;
    std::function<void()> refuseBlock;

    const std::shared_ptr<platform::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<platform::Label>& jobTitleLabel() const { return jobTitleLabel_; }
    const std::shared_ptr<platform::Label>& passDateLabel() const { return passDateLabel_; }
    const std::shared_ptr<platform::Button>& passBtn() const { return passBtn_; }
    const std::shared_ptr<platform::Button>& refuseBtn() const { return refuseBtn_; }

private:
    std::shared_ptr<QZInviteItem> data_;
    // The name's y when a job title stands below it, read from the label's first frame.
    double originalYPos_ = 0;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::Label> jobTitleLabel_;
    std::shared_ptr<platform::Label> passDateLabel_;
    std::shared_ptr<platform::Button> passBtn_;
    std::shared_ptr<platform::Button> refuseBtn_;
};
