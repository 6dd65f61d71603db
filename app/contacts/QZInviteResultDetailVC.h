/*
 * Holds the request on display and the views of its two panels, one for a pending request and one
 * for a reviewed one. Both panels exist from viewDidLoad on, and updateUI decides which is
 * attached, so the panel getters return null before the view loads.
 */
#pragma once
#include "baseViewController/QZViewController.h"

#include <memory>

class QZInviteItem;

namespace platform {
class Button;
class ImageView;
class Label;
class View;
}

// "审核详情": one join request; while pending, approve and reject, after
// which the server's answer replaces it and the reviewed panel shows.
class QZInviteResultDetailVC : public QZViewController {
public:
    QZInviteResultDetailVC();

    const std::shared_ptr<QZInviteItem>& data() const { return data_; }
    // Stores the request without redrawing; on a loaded view, call updateUI afterwards.
    void setData(std::shared_ptr<QZInviteItem> data) { data_ = std::move(data); }

    void viewDidLoad() override;
    void updateUI();
    void onPass();
    void onRefuse();

    const std::shared_ptr<platform::View>& firstParent() const { return firstParent_; }
    const std::shared_ptr<platform::View>& secondParent() const { return secondParent_; }
    const std::shared_ptr<platform::ImageView>& statusImgView() const { return statusImgView_; }
    const std::shared_ptr<platform::Label>& passByLabel() const { return passByLabel_; }

private:
    void review(bool approve);

    // Shared with the list that opened the screen until a successful review puts a new item here.
    std::shared_ptr<QZInviteItem> data_;
    std::shared_ptr<platform::View> firstParent_;
    std::shared_ptr<platform::View> secondParent_;
    std::shared_ptr<platform::Label> nameLabel_, jobTitleLabel_, mobileLabel_, joinedAtLabel_;
    std::shared_ptr<platform::Label> nameLabel2_, jobLabel2_, mobileLabel2_, joinAtLabel2_, passAtLabel_, passByLabel_;
    std::shared_ptr<platform::ImageView> statusImgView_;
    std::shared_ptr<platform::Button> passBtn_;
    std::shared_ptr<platform::Button> refuseBtn_;
};
