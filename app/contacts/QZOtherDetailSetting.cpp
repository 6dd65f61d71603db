/*
 * Shows the settings for one member: edit the profile, make them an administrator, enable the
 * account, delete it. Sections 0 to 3 stand for these in that order, and the count, heights, cells
 * and taps all rely on the numbering. The rows are drawn from the contact looked up by userId_,
 * not from state kept here. Each switch change therefore ends in onContactChange, whose reload
 * puts the switches back in line with the contact, whether the request worked or not.
 */
#include "contacts/QZOtherDetailSetting.h"

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/NavigationAddition.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactDoc.h"
#include "contacts/QZDelAccountCell.h"
#include "platform/graphics/Font.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"

#include <nlohmann/json.hpp>

QZOtherDetailSetting::QZOtherDetailSetting() = default;

void QZOtherDetailSetting::registerScreen()
{
    QZDelAccountCell::registerInterface();
    ScreenFactoryRegistry::registerFactory<std::string>("QZOtherDetailSetting",
        [](const std::string& userId) -> std::shared_ptr<platform::ViewController> {
            // The argument is the member's id, set before the view loads because the table's first
            // layout already looks the member up.
            auto screen = std::make_shared<QZOtherDetailSetting>();
            screen->setUserId(userId);
            return screen;
        });
}

bool QZOtherDetailSetting::isCurrentUser() const
{
    return QZUser::isCurrentUser(userId_);
}

// The signed-in user, whose role decides which rows are offered.
std::shared_ptr<QPAddressBookUser> QZOtherDetailSetting::viewer() const
{
    return QZContactDoc::instance().getUserWithId(currentUserId());
}

// The member being edited. It is looked up afresh at each call, so a reload picks up whatever the
// contact store holds by then.
std::shared_ptr<QPAddressBookUser> QZOtherDetailSetting::target() const
{
    return QZContactDoc::instance().getUserWithId(userId_);
}

void QZOtherDetailSetting::viewDidLoad()
{
    QZViewController::viewDidLoad();
    attachBackButton(*this);
    setTitle(kTitle);
    auto root = view();
    tableView_ = std::make_shared<platform::TableView>(root->bounds(), platform::TableViewStyle::Grouped);
    auto self = std::static_pointer_cast<QZOtherDetailSetting>(sharedFromThis());
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    tableView_->setTableFooterView(std::make_shared<platform::View>());
    root->addSubview(tableView_);
}

void QZOtherDetailSetting::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    std::weak_ptr<QZOtherDetailSetting> weak = std::static_pointer_cast<QZOtherDetailSetting>(sharedFromThis());
    // Observed just while the screen is on view; viewWillDisappear ends it with the same name and
    // observer.
    observeNotification(QZContactDoc::kContactChangedNotify, this, [weak](const platform::Notification&) {
        if (auto strong = weak.lock())
            strong->onContactChange();
    });
    // Changes made while the screen was covered, for example in the profile editor, were not
    // observed, so the table is brought up to date here.
    onContactChange();
}

void QZOtherDetailSetting::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    stopObservingNotification(QZContactDoc::kContactChangedNotify, this);
}

void QZOtherDetailSetting::onContactChange()
{
    if (tableView_)
        tableView_->reloadData();
}

// Sections drop off from the end, which keeps the remaining numbers valid. Three leaves out
// deletion, one leaves just the profile row, and four shows everything.
int QZOtherDetailSetting::numberOfSections(platform::TableView&)
{
    // Tested before the own-account case, so an administrator who is also the root user sees three
    // sections on their own page, with both switches disabled by cellForRow.
    if (viewer()->isAdmin() && target()->isRoot())
        return 3;
    if (isCurrentUser())
        return 1;
    return 4;
}

std::optional<double> QZOtherDetailSetting::heightForRow(platform::TableView&, const platform::IndexPath& indexPath)
{
    // Another administrator's role is the super administrator's to change:
    // the row stays, out of sight.
    if (indexPath.section == 1 && viewer()->isAdmin() && !viewer()->isRoot())
        return 0;
    return 44;
}

// Builds a new cell for each row instead of reusing one, so no switch position or delegate is
// carried over from an earlier use.
std::shared_ptr<platform::TableViewCell> QZOtherDetailSetting::cellForRow(platform::TableView&, const platform::IndexPath& indexPath)
{
    auto member = target();
    switch (indexPath.section) {
    case 0: {
        auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Value1);
        cell->textLabel()->setText("编辑资料");
        cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
    case 1:
    case 2: {
        auto cell = std::make_shared<QZOptionTableViewCell>();
        // didTapSwitch gets just the cell and tells the two switches apart by this path.
        cell->setIndexPath(indexPath);
        cell->setDelegate(std::static_pointer_cast<QZOtherDetailSetting>(sharedFromThis()));
        cell->textLabel()->setFont(platform::Font::systemFont(16));
        if (indexPath.section == 1) {
            cell->textLabel()->setText("设为管理员");
            // heightForRow can give this row a height of 0; without clipping, the label and switch
            // would still be drawn outside it.
            cell->setClipsToBounds(true);
            cell->mySwitch()->setOn(member->isAdmin());
        } else {
            cell->textLabel()->setText("启用账号");
            // The switch means enabled, the opposite of what the contact reports, so a blocked
            // member shows it off.
            cell->mySwitch()->setOn(!member->isBlocked());
        }
        // Users can't change their own role or block themselves.
        cell->mySwitch()->setEnabled(!isCurrentUser());
        return cell;
    }
    default: {
        auto cell = std::dynamic_pointer_cast<platform::TableViewCell>(loadViewFromNib(QZDelAccountCell::kInterfaceName));
        if (!cell)
            cell = std::make_shared<QZDelAccountCell>();
        if (isCurrentUser())
            cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        return cell;
    }
    }
}

void QZOtherDetailSetting::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    table.deselectRow(indexPath, false);
    if (indexPath.section == 0) {
        if (auto editor = ScreenFactoryRegistry::make("QZEditOtherDetail", userId_))
            openViewController(editor);
        return;
    }
    // The switch rows do nothing when tapped; the switch itself reports through didTapSwitch. Just
    // the delete row goes on, and not for one's own account.
    if (indexPath.section != 3 || isCurrentUser())
        return;
    std::weak_ptr<QZOtherDetailSetting> weak = std::static_pointer_cast<QZOtherDetailSetting>(sharedFromThis());
    auto alert = platform::AlertController::create("", "确认删除" + target()->fullName() + "?", platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    // Deletion starts from this action alone. The weak pointer lets the alert outlast the screen
    // without keeping it alive.
    alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        if (auto strong = weak.lock())
            strong->DeleteAccount();
    }));
    presentViewController(alert, true);
}

// By the time this runs the switch has already moved, so each path has to end by confirming the
// new position or restoring the old one. A role change is sent at once, as is enabling an account,
// while blocking asks first.
void QZOtherDetailSetting::didTapSwitch(QZOptionTableViewCell& cell)
{
    std::weak_ptr<QZOtherDetailSetting> weak = std::static_pointer_cast<QZOtherDetailSetting>(sharedFromThis());
    if (cell.indexPath().section == 1) {
        target()->makeChangeAdminRoleRequest([weak] {
            if (auto strong = weak.lock())
                strong->onContactChange();
        });
        return;
    }
    if (cell.indexPath().section != 2)
        return;
    if (cell.mySwitch()->isOn()) {
        BlockUser(true);
        return;
    }
    auto alert = platform::AlertController::create("", kBlockQuestion, platform::AlertControllerStyle::Alert);
    // Cancelling changes nothing on the contact, so the reload builds the switch anew from it and
    // it returns to on.
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel, [weak](platform::AlertAction&) {
        if (auto strong = weak.lock())
            strong->onContactChange();
    }));
    alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        if (auto strong = weak.lock())
            strong->BlockUser(false);
    }));
    presentViewController(alert, true);
}

// Takes the wanted state, not the act in its name: true activates the account and false blocks it.
void QZOtherDetailSetting::BlockUser(bool enable)
{
    const std::string status = enable ? QPAddressBookUser::kStatusActivated : QPAddressBookUser::kStatusBlocked;
    showGlobalLoading();
    std::weak_ptr<QZOtherDetailSetting> weak = std::static_pointer_cast<QZOtherDetailSetting>(sharedFromThis());
    // The server takes a list of changes, here with one entry: {"data": [{"id": userId_, "status":
    // status}]}.
    const Json body = { { "data", Json::array({ { { "id", userId_ }, { "status", status } } }) } };
    apiRequest("contacts/status", ApiRequestMethod::POST, body,
        [weak, status](const Json&, const std::optional<std::string>& message, const std::optional<std::string>& replyStatus) {
            hideGlobalLoading();
            auto strong = weak.lock();
            // Success is the server's "0", not merely the absence of a message.
            if (replyStatus != "0")
                AlertBox::showMessage(message.value_or(kUnknownErrorMessage), 2);
            else if (strong)
                strong->target()->setStatus(status);
            // Runs after setStatus, so on success the reload shows the new state. On failure the
            // contact is unchanged and the switch goes back.
            if (strong)
                strong->onContactChange();
        });
}

void QZOtherDetailSetting::DeleteAccount()
{
    std::weak_ptr<QZOtherDetailSetting> weak = std::static_pointer_cast<QZOtherDetailSetting>(sharedFromThis());
    target()->deleteAccount([weak](bool deleted) {
        auto strong = weak.lock();
        // Stays on the screen if the deletion didn't go through.
        if (!deleted || !strong)
            return;
        // Goes back to the root and not one step, so the screens in between, which may show the
        // deleted member, are left too.
        if (auto navigation = strong->navigationController())
            navigation->popToRootViewController(true);
    });
}
