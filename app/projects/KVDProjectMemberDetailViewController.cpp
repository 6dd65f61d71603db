/*
 * Shows one member of a container in up to three table sections: who it is, the role, and a row to
 * leave or be removed. Texts and permissions come from selectUser_, dataModel_ and the current
 * user, and showsSelf separates leaving from removing throughout. selectUser_ must be set before
 * the view loads, since the name and job title are filled in only then. A tap on the last row goes
 * through a confirming alert to leaveOrRemove, and the screen closes only when the request
 * succeeds.
 */
#include "projects/KVDProjectMemberDetailViewController.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/views/ProgressHUDOkHud.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/NavigationAddition.h"
#include "contacts/Contact.h"
#include "contacts/MLSCircleRemoteImageButtonContactBook.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/graphics/Font.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Label.h"
#include "projects/KVDMemberContainerText.h"
#include "projects/KVDMemberRoleListViewController.h"
#include "projects/KVDNavigatorController.h"
#include "tasks/KVDProjectManager.h"
#include "tasks/KVDProjectMemberContainer.h"

namespace {

constexpr double kDetailSeparatorInset = 14;

} // namespace

bool KVDProjectMemberDetailViewController::showsSelf() const
{
    // An empty id counts as nobody: otherwise a member without an id would match a current user
    // without one, and the screen would offer to leave.
    return selectUser_ && !selectUser_->cid().empty() && selectUser_->cid() == QZUser::currentUser().userId();
}

bool KVDProjectMemberDetailViewController::canChangeMembers() const
{
    return dataModel_ && dataModel_->canChangeMembers(QZUser::currentUser().userId());
}

std::string KVDProjectMemberDetailViewController::footerText() const
{
    const std::string kind = dataModel_ ? kvd_chineseDescription(*dataModel_) : std::string();
    // If the kind were 项目, this would give 退出项目 for oneself and 从项目中移除 for somebody else. Without
    // a model the kind is simply left out.
    return showsSelf() ? "退出" + kind : "从" + kind + "中移除";
}

std::string KVDProjectMemberDetailViewController::confirmQuestion() const
{
    const std::string kind = dataModel_ ? kvd_chineseDescription(*dataModel_) : std::string();
    if (showsSelf())
        return "确定退出该" + kind + "吗？";
    return "确定将" + (selectUser_ ? selectUser_->displayName() : std::string()) + "从该" + kind + "中移除吗？";
}

std::string KVDProjectMemberDetailViewController::confirmButtonTitle() const
{
    return showsSelf() ? "退出" : "移除";
}

void KVDProjectMemberDetailViewController::viewDidLoad()
{
    KVDViewController::viewDidLoad();
    setEdgesForExtendedLayout(platform::RectEdge::None);
    setTitle(kTitle);
    tableView_ = addGroundTable(*this, view()->bounds(), platform::TableViewStyle::Grouped, platform::TableViewCellSeparatorStyle::SingleLine);

    const double width = view()->bounds().width();
    headerCell_ = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Subtitle, "KVDMemberHeaderCell");
    headerCell_->setSelectionStyle(platform::TableViewCellSelectionStyle::Gray);
    headerCell_->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    auto thumb = std::make_shared<MLSCircleRemoteImageButton>(platform::Rect(14, 15, 50, 50));
    // With touches off, a tap on the picture goes to the row, and didSelectRow opens the profile.
    thumb->setUserInteractionEnabled(false);
    thumb->tapBlock = nullptr;
    qrb::qrb_setContact(*thumb, selectUser_);
    headerCell_->contentView()->addSubview(thumb);
    // The text starts 12 points after the picture (14 + 50 + 12 = 76). In a view 320 wide the
    // label is 210 wide and ends at 286, leaving 34 points for the arrow.
    auto name = std::make_shared<platform::Label>(platform::Rect(76, 18, width - 110, 22));
    name->setFont(platform::Font::systemFont(17));
    name->setText(selectUser_ ? selectUser_->displayName() : std::string());
    headerCell_->contentView()->addSubview(name);
    auto department = std::make_shared<platform::Label>(platform::Rect(76, 44, width - 110, 18));
    department->setFont(platform::Font::systemFont(13));
    department->setTextColor(platform::Color::white(0.55));
    department->setText(selectUser_ ? selectUser_->jobTitle() : std::string());
    headerCell_->contentView()->addSubview(department);

    footerCell_ = std::make_shared<platform::TableViewCell>();
    quitGroupLabel_ = std::make_shared<platform::Label>(platform::Rect(0, 0, width, 44));
    quitGroupLabel_->setTextAlignment(platform::TextAlignment::Center);
    quitGroupLabel_->setTextColor(platform::Color::rgb(230, 67, 64));
    quitGroupLabel_->setFont(platform::Font::systemFont(16));
    quitGroupLabel_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    footerCell_->contentView()->addSubview(quitGroupLabel_);
}

void KVDProjectMemberDetailViewController::viewWillAppear(bool animated)
{
    KVDViewController::viewWillAppear(animated);
    // Done on each appearance, not just at load, so that after a visit to the role list the footer
    // text and the role row are worked out again from the model.
    if (quitGroupLabel_)
        quitGroupLabel_->setText(footerText());
    if (tableView_)
        tableView_->reloadData();
}

int KVDProjectMemberDetailViewController::numberOfSections(platform::TableView&)
{
    // The third section is there only for someone who may change members or who is looking at
    // their own entry; others get no row for leaving or removing.
    return canChangeMembers() || showsSelf() ? 3 : 2;
}

std::shared_ptr<platform::TableViewCell> KVDProjectMemberDetailViewController::cellForRow(platform::TableView&, const platform::IndexPath& path)
{
    if (path.section == 0)
        return headerCell_;
    if (path.section == 2)
        return footerCell_;
    auto role = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Value1, "UITableViewCell");
    role->textLabel()->setText("角色");
    role->textLabel()->setFont(platform::Font::systemFont(16));
    const std::string kind = dataModel_ ? kvd_chineseDescription(*dataModel_) : std::string();
    role->detailTextLabel()->setText(kind + (dataModel_ && selectUser_ ? dataModel_->titleForMember(*selectUser_) : std::string()));
    role->detailTextLabel()->setFont(platform::Font::systemFont(16));
    // didSelectRow makes the same test before it opens the role list. Keep the two alike, or the
    // arrow would promise a screen that does not open.
    const bool changeable = dataModel_ && dataModel_->canChangeMemberRow(QZUser::currentUser().userId());
    role->setAccessoryType(changeable ? platform::TableViewCellAccessoryType::DisclosureIndicator : platform::TableViewCellAccessoryType::None);
    role->setSelectionStyle(changeable ? platform::TableViewCellSelectionStyle::Gray : platform::TableViewCellSelectionStyle::None);
    role->setSeparatorInset({ 0, kDetailSeparatorInset, 0, 0 });
    return role;
}

std::optional<double> KVDProjectMemberDetailViewController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    return path.section == 0 ? 80 : 44;
}

std::optional<double> KVDProjectMemberDetailViewController::heightForHeader(platform::TableView&, int section)
{
    // A user who can only leave gets 20 here; the gap of 60 is for those who may change members,
    // even on their own entry.
    return section == 2 && canChangeMembers() ? 60 : 20;
}

void KVDProjectMemberDetailViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    if (path.section == 0) {
        if (selectUser_)
            openProfileForId(selectUser_->cid());
        return;
    }
    if (path.section == 1) {
        if (!dataModel_ || !selectUser_ || !dataModel_->canChangeMemberRow(QZUser::currentUser().userId()))
            return;
        auto roles = std::make_shared<KVDMemberRoleListViewController>();
        roles->setSelectedUser(selectUser_);
        roles->setSelectedRoleType(dataModel_->roleForMember(*selectUser_));
        roles->setDataModel(dataModel_);
        openViewController(roles);
        return;
    }
    askBeforeLeavingOrRemoving();
}

void KVDProjectMemberDetailViewController::askBeforeLeavingOrRemoving()
{
    // Leaving or removing cannot be taken back: one stray tap must not do it.
    auto alert = platform::AlertController::create(confirmQuestion(), {}, platform::AlertControllerStyle::Alert);
    auto cancel = platform::AlertAction::create(kCancel, platform::AlertActionStyle::Cancel);
    alert->addAction(cancel);
    // Weak, so the alert's action does not keep the screen alive; if the screen has gone by the
    // time of the tap, nothing is sent.
    std::weak_ptr<KVDProjectMemberDetailViewController> weak = std::static_pointer_cast<KVDProjectMemberDetailViewController>(sharedFromThis());
    alert->addAction(platform::AlertAction::create(confirmButtonTitle(), platform::AlertActionStyle::Destructive, [weak](platform::AlertAction&) {
        if (auto screen = weak.lock())
            screen->leaveOrRemove();
    }));
    // Cancel is the preferred choice, so the default answer changes nothing.
    alert->setPreferredAction(cancel);
    presentViewController(alert, true);
}

void KVDProjectMemberDetailViewController::leaveOrRemove()
{
    if (!dataModel_ || !selectUser_)
        return;
    showHudInView(view());
    // Settled before the request, so the late answer finishes the action that was sent even if the
    // current user or the selection has changed by then.
    const bool leaving = showsSelf();
    std::weak_ptr<KVDProjectMemberDetailViewController> weak = std::static_pointer_cast<KVDProjectMemberDetailViewController>(sharedFromThis());
    KVDProjectManager::sharedManager().kickMemberFromStuff(selectUser_, dataModel_,
        [weak, leaving](const KVDProjectManager::Message& message, StatusKind) {
            // With the screen gone there is neither a message nor navigation, but the request
            // itself is not undone.
            auto screen = weak.lock();
            if (!screen)
                return;
            // Comes before the outcome is looked at, because after a failure the screen stays open
            // and must not keep the progress view.
            hideHudInView(screen->view());
            if (message) {
                AlertBox::showMessage(*message, 1);
                return;
            }
            if (leaving) {
                showOkHud(kQuitDone);
                // Someone who has left goes back to the project root, past any screens of what
                // they no longer belong to. After removing another member, only this screen is
                // dismissed.
                KVDNavigatorController::popToProjectRootImmediately(false);
            } else {
                showOkHud(kRemoveDone);
                qrb_dismissSafely(*screen);
            }
        });
}
