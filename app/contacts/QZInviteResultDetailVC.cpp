/*
 * Shows one join request and sends the reviewer's decision on it. viewDidLoad builds a pending
 * panel and a reviewed panel, and updateUI fills both but attaches one, chosen by whether the
 * request has a review time. A button tap goes through review to the list class's request call;
 * the server's reply then becomes data_ and updateUI runs again. The request has to be set before
 * the view loads, or updateUI called after setting it.
 */
#include "contacts/QZInviteResultDetailVC.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/categories/StringDateDisplay.h"
#include "baseViewController/NavigationAddition.h"
#include "contacts/QZInviteItem.h"
#include "contacts/QZInviteResultListVC.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <nlohmann/json.hpp>

namespace {

std::shared_ptr<platform::Label> inviteDetailLabel(platform::View& parent, double y)
{
    auto label = std::make_shared<platform::Label>(platform::Rect(15, y, 260, 20));
    label->setFont(platform::Font::systemFont(15));
    parent.addSubview(label);
    return label;
}

} // namespace

QZInviteResultDetailVC::QZInviteResultDetailVC() = default;

void QZInviteResultDetailVC::viewDidLoad()
{
    QZViewController::viewDidLoad();
    attachBackButton(*this);
    setTitle("审核详情");
    view()->setBackgroundColor(platform::Color::rgb(232, 235, 237));
    firstParent_ = std::make_shared<platform::View>(platform::Rect(0, 0, 320, 220));
    firstParent_->setBackgroundColor(platform::Color::whiteColor());
    // Rows sit 30 apart, so the fourth label ends at 105 + 20 = 125 and the buttons at 150 stay
    // clear of it.
    nameLabel_ = inviteDetailLabel(*firstParent_, 15);
    jobTitleLabel_ = inviteDetailLabel(*firstParent_, 45);
    mobileLabel_ = inviteDetailLabel(*firstParent_, 75);
    joinedAtLabel_ = inviteDetailLabel(*firstParent_, 105);
    // On the 320 wide panel the buttons cover 15 to 150 and 170 to 305, which leaves a margin of
    // 15 at both sides.
    refuseBtn_ = std::make_shared<platform::Button>(platform::Rect(15, 150, 135, 40));
    refuseBtn_->setTitle("拒绝");
    refuseBtn_->setBackgroundColor(platform::Color::rgb(230, 90, 80));
    passBtn_ = std::make_shared<platform::Button>(platform::Rect(170, 150, 135, 40));
    passBtn_->setTitle("通过");
    passBtn_->setBackgroundColor(platform::Color::rgb(40, 136, 229));
    // The screen owns the buttons and the buttons own their actions, so a strong capture here
    // would form a cycle and the screen would not be freed.
    std::weak_ptr<QZInviteResultDetailVC> weak = std::static_pointer_cast<QZInviteResultDetailVC>(sharedFromThis());
    for (auto* button : { &refuseBtn_, &passBtn_ }) {
        (*button)->setCornerRadius(2);
        firstParent_->addSubview(*button);
    }
    passBtn_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->onPass();
    });
    refuseBtn_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->onRefuse();
    });
    secondParent_ = std::make_shared<platform::View>(platform::Rect(15, 15, 290, 200));
    secondParent_->setBackgroundColor(platform::Color::whiteColor());
    nameLabel2_ = inviteDetailLabel(*secondParent_, 15);
    jobLabel2_ = inviteDetailLabel(*secondParent_, 40);
    mobileLabel2_ = inviteDetailLabel(*secondParent_, 65);
    joinAtLabel2_ = inviteDetailLabel(*secondParent_, 90);
    passAtLabel_ = inviteDetailLabel(*secondParent_, 115);
    passByLabel_ = inviteDetailLabel(*secondParent_, 140);
    statusImgView_ = std::make_shared<platform::ImageView>(platform::Rect(210, 15, 64, 64));
    secondParent_->addSubview(statusImgView_);
    updateUI();
}

void QZInviteResultDetailVC::updateUI()
{
    // Without a request there is nothing to fill, and a null firstParent_ means viewDidLoad has
    // not built the labels yet; it calls this again once they exist.
    if (!data_ || !firstParent_)
        return;
    const auto applied = "申请时间: " + formatedDateStringStyle01(data_->joinedAt);
    const auto reviewed = "审核日志: " + formatedDateStringStyle01(data_->passedAt);
    const auto mobile = "手机号码: " + data_->mobile;
    nameLabel_->setText(data_->fullname);
    jobTitleLabel_->setText(data_->jobTitle);
    mobileLabel_->setText(mobile);
    joinedAtLabel_->setText(applied);
    nameLabel2_->setText(data_->fullname);
    jobLabel2_->setText(data_->jobTitle);
    mobileLabel2_->setText(mobile);
    joinAtLabel2_->setText(applied);
    passAtLabel_->setText(reviewed);
    passByLabel_->setText("审核人: " + data_->passBy);
    if (data_->result == QZInviteItem::kApproved)
        statusImgView_->setImage(bundleImage("invite_pass_status"));
    else if (data_->result == QZInviteItem::kRejected)
        statusImgView_->setImage(bundleImage("invite_refuse_status"));
    else
        statusImgView_->setImage(nullptr);
    const double width = view()->bounds().width();
    // The review time picks the panel, not the result code, which sets the picture alone. The
    // other panel is detached first, so repeated calls leave one on screen.
    if (!data_->passedAt.empty()) {
        firstParent_->removeFromSuperview();
        // The margin of 15 on both sides is kept at any width: a 375 wide view gives 345, a 320
        // wide one the original 290.
        secondParent_->setFrame(platform::Rect(15, 15, width - 30, secondParent_->frame().height()));
        view()->addSubview(secondParent_);
    } else {
        secondParent_->removeFromSuperview();
        firstParent_->setFrame(platform::Rect(0, 0, width, firstParent_->frame().height()));
        view()->addSubview(firstParent_);
    }
}

void QZInviteResultDetailVC::review(bool approve)
{
    if (!data_)
        return;
    auto shown = view();
    showHudInView(shown);
    std::weak_ptr<QZInviteResultDetailVC> weak = std::static_pointer_cast<QZInviteResultDetailVC>(sharedFromThis());
    // The callback holds the view itself, so the progress display is taken down even when the
    // screen has gone by the time the reply comes.
    QZInviteResultListVC::review(data_->itemId, approve, [weak, shown](const Json* updated) {
        hideHudInView(shown);
        auto strong = weak.lock();
        if (!updated || !strong)
            return;
        // The pointer is valid just for this call, so a new item is built from it. The item shared
        // with the list stays as it was until the list fetches again.
        strong->data_ = std::make_shared<QZInviteItem>(*updated);
        strong->updateUI();
    });
}

void QZInviteResultDetailVC::onPass() { review(true); }
void QZInviteResultDetailVC::onRefuse() { review(false); }
