/*
 * Shows one department's profile and turns each edit into a request of its own, after which the
 * record is loaded again so that the screen ends on what the server holds. The local directory
 * fills the fields through setDepartment and updateFromLocal, the server through update, and the
 * rows read those same fields. Rename, manager and member edits all go through the static
 * department call, where status "0" means success and a missing status counts as failure. Pickers,
 * editors and replies hold the screen weakly, because it may be closed before they answer. A
 * subclass can override update, onChangeManager, onAddUser and onMemberDelete to keep the choices
 * without sending them.
 */
#include "contacts/QZDepartmentSettingViewController.h"

#include "OAAppDelegate.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/Timing.h"
#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/ContactContactBook.h"
#include "contacts/ContactTexts.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactDoc.h"
#include "contacts/QZDepartment.h"
#include "contacts/QZUserContactBook.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/QueryEncoding.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {
// Time of the last accepted tap, in seconds. It sits at file level rather than in the object so
// that the guard in tapProfileRow spans screens: a quick second tap is ignored even if another
// profile receives it.
double gLastDepartmentTap = 0;

// A reply without a message still has to tell the user something, so the unknown-error text stands
// in for it.
void showDepartmentFailure(const std::optional<std::string>& message)
{
    AlertBox::showMessage(message.value_or(kUnknownErrorMessage), 2);
}
} // namespace

QZDepartmentSettingViewController::QZDepartmentSettingViewController() = default;

// Call it before the view loads, since viewDidLoad picks the title by whether a department is set.
// A null department clears the pointer alone and leaves the id, name and manager from an earlier
// call in place.
void QZDepartmentSettingViewController::setDepartment(std::shared_ptr<Contact> department)
{
    department_ = std::move(department);
    if (!department_)
        return;
    groupId_ = department_->cid();
    groupName_ = department_->fullname();
    // The manager is looked up in the local directory by id, so hasEditRight can answer before the
    // first reply from the server.
    managerId_ = QZContactDoc::instance().getDepartWithId(groupId_)->managerId();
}

void QZDepartmentSettingViewController::department(const std::string& departmentId, const std::string& key, const Json& value,
    ApiCompletion success)
{
    // Null means no value, but an empty string or an empty array is a value and is sent. That is
    // how a member list can shrink to [] when no manager is set.
    if (key.empty() || value.is_null() || value.is_discarded()) {
        // The refusal is delivered before this call returns and carries no status, so callers that
        // compare the status with "0" handle it like a failed request.
        if (success)
            success(jsonAbsent(), std::string("本地参数检查失败"), std::nullopt);
        return;
    }
    // The id is percent-encoded because it becomes a path segment; a slash in it would otherwise
    // change the path. The body has one key, for example {"fullname": "Sales"}.
    QZClient::instance().requestWithAPI("organizations/" + platform::percentEncode(departmentId), ApiRequestMethod::PUT,
        Json { { key, value } }, std::move(success));
}

void QZDepartmentSettingViewController::viewDidLoad()
{
    // The base class goes first, as the lines below use the table and the grid without creating
    // them.
    QZChatRoomSettingViewController::viewDidLoad();
    tableView_->setTableHeaderView(nullptr);
    headSetView_->setSettingType(OAUserIconsCollectionView::kSettingTypeDepartment);
    createTableFooter();
    // An explicit navTitle_ wins over both defaults, so it is applied last.
    setTitle(department_ ? kTitle : "");
    if (!navTitle_.empty())
        setTitle(navTitle_);
    const auto f = headSetView_->frame();
    // The grid takes the full width of this view and keeps the height it already had; heightForRow
    // asks it for its content height separately.
    headSetView_->setFrame(platform::Rect(0, 0, view()->bounds().width(), f.height()));
}

void QZDepartmentSettingViewController::viewWillAppear(bool animated)
{
    QZChatRoomSettingViewController::viewWillAppear(animated);
    // Values may have changed while an editor or picker covered this screen, so the rows are built
    // again on each return.
    if (tableView_)
        tableView_->reloadData();
}

void QZDepartmentSettingViewController::createTableFooter()
{
    // Deleting the department is for administrators. A manager who is not one may edit members
    // through hasEditRight but gets no footer here.
    if (!ContactBook::isAdmin(QZUser::currentUser())) {
        tableView_->setTableFooterView(nullptr);
        return;
    }
    const double width = view()->bounds().width();
    auto footer = std::make_shared<platform::View>(platform::Rect(0, 0, width, 80));
    // With a width of 320 the button is 290 wide, 15 from either edge, and ends at 64 of the
    // footer's 80 points.
    auto button = std::make_shared<platform::Button>(platform::Rect(15, 20, width - 30, 44));
    button->setTitle("删除部门");
    button->setBackgroundColor(platform::Color::rgb(230, 80, 70));
    button->setCornerRadius(4);
    button->setAccessibilityIdentifier("QZDepartmentSettingViewController.dismiss");
    // The button is held by the table footer, which this screen holds in turn, so a strong capture
    // in its handler would keep the screen alive for good.
    std::weak_ptr<QZDepartmentSettingViewController> weak = std::static_pointer_cast<QZDepartmentSettingViewController>(sharedFromThis());
    button->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->dismissDepartment();
    });
    footer->addSubview(button);
    tableView_->setTableFooterView(footer);
}

// Fills the same fields as update, but from the local directory and without a request. managerId_
// has to be read before the manager's name, which is looked up by it.
void QZDepartmentSettingViewController::updateFromLocal()
{
    auto departmentRecord = QZContactDoc::instance().getDepartWithId(groupId_);
    groupName_ = departmentRecord->fullName();
    groupTitle_ = departmentRecord->fullName();
    managerId_ = departmentRecord->managerId();
    managerFullname_ = QZContactDoc::instance().getUserWithId(managerId_)->fullName();
    userIds_ = departmentRecord->members();
    populate(Json { { "data", { { "name", groupName_ } } } });
}

// Reads the department from the server and replaces name, manager and members together. Edits call
// it after a refusal as well, which puts back whatever was changed locally in advance.
void QZDepartmentSettingViewController::update()
{
    // Without an id there is no record to ask for, and the path would name the whole collection.
    if (groupId_.empty())
        return;
    std::weak_ptr<QZDepartmentSettingViewController> weak = std::static_pointer_cast<QZDepartmentSettingViewController>(sharedFromThis());
    apiRequest("organizations/" + platform::percentEncode(groupId_), ApiRequestMethod::GET, nullptr,
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            // The failure is shown before the screen is looked up, so the user learns of it even
            // after leaving.
            if (status != "0" || !isDictionary(data)) {
                showDepartmentFailure(message);
                return;
            }
            auto strong = weak.lock();
            if (!strong)
                return;
            strong->groupName_ = jsonStringAtPath(data, "fullname");
            strong->groupTitle_ = strong->groupName_;
            strong->managerId_ = jsonStringAtPath(data, "manager/id");
            strong->managerFullname_ = jsonStringAtPath(data, "manager/fullname");
            // The reply holds the full member list, so the old one is dropped first; appending to
            // it would show members twice.
            strong->userIds_.clear();
            for (const auto& contact : jsonArrayAtPath(data, "contacts"))
                strong->userIds_.push_back(jsonStringAtPath(contact, "id"));
            strong->populate(Json { { "data", { { "name", strong->groupName_ } } } });
        });
}

bool QZDepartmentSettingViewController::hasEditRight() const
{
    // The empty check matters: a department without a manager must not match a user whose own id
    // is empty too.
    return isAdmin_ || (!managerId_.empty() && currentUserId() == managerId_);
}

bool QZDepartmentSettingViewController::isQunzu(std::size_t index) const
{
    // True for the member who is the manager. The range check comes first, so an index past the
    // list answers false instead of reading beyond it.
    return index < userIds_.size() && !managerId_.empty() && userIds_[index] == managerId_;
}

std::vector<std::string> QZDepartmentSettingViewController::getAllUsers() const
{
    // The list to send as "contactIds": the members plus the manager if missing. Members {a, b}
    // with manager c give {a, b, c}; with manager a they stay {a, b}. An edit of the members
    // therefore never drops the manager.
    auto all = userIds_;
    if (!managerId_.empty() && std::find(all.begin(), all.end(), managerId_) == all.end())
        all.push_back(managerId_);
    return all;
}

std::shared_ptr<platform::View> QZDepartmentSettingViewController::viewForHeader(platform::TableView&, int)
{
    // An empty clear view, so the 10 points between sections show the table's own background.
    auto header = std::make_shared<platform::View>();
    header->setBackgroundColor(platform::Color::clear());
    return header;
}

std::optional<double> QZDepartmentSettingViewController::heightForRow(platform::TableView&, const platform::IndexPath& indexPath)
{
    // The grid row grows with the number of icons; the two text rows are fixed.
    return indexPath.section == 2 ? headSetView_->contentHeight() : 50;
}

std::shared_ptr<platform::TableViewCell> QZDepartmentSettingViewController::profileCell(int section)
{
    // Takes the profile's own section number rather than an index path, so a screen with a
    // different layout can map its sections onto these.
    if (section == 2) {
        auto cell = std::make_shared<platform::TableViewCell>();
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        // There is one grid for the life of the screen, while each reload makes a new cell. The
        // grid is taken out of the old cell before it goes into the new one.
        headSetView_->removeFromSuperview();
        cell->contentView()->addSubview(headSetView_);
        headSetView_->reloadData();
        return cell;
    }
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Value1);
    cell->textLabel()->setText(section == 0 ? "部门名称" : "部门负责人");
    cell->detailTextLabel()->setText(section == 0 ? groupName_ : managerFullname_);
    // The arrow follows the same flag that tapProfileRow checks, so a row that looks tappable is
    // one that opens something.
    if (isAdmin_)
        cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

std::shared_ptr<platform::TableViewCell> QZDepartmentSettingViewController::cellForRow(platform::TableView&, const platform::IndexPath& indexPath)
{
    return profileCell(indexPath.section);
}

void QZDepartmentSettingViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    tapProfileRow(table, indexPath, indexPath.section);
}

void QZDepartmentSettingViewController::tapProfileRow(platform::TableView& table, const platform::IndexPath& indexPath, int section)
{
    const double now = currentTimeSeconds();
    // With a gap of 0.3, a tap at 10.0 opens the editor and one at 10.2 is dropped, which prevents
    // two editors being pushed. A dropped tap does not move the stored time, so one at 10.4 is
    // accepted.
    if (now - gLastDepartmentTap < kTapGap)
        return;
    gLastDepartmentTap = now;
    if (!isAdmin_)
        return;
    if (section == 0)
        openRenameEditor();
    else if (section == 1)
        openManagerPicker();
    table.deselectRow(indexPath, true);
}

void QZDepartmentSettingViewController::openRenameEditor()
{
    auto editor = std::make_shared<QZGetTextViewController>();
    editor->setBackTitle("取消");
    editor->setNavTitle("编辑部门名称");
    editor->setHintText("请输入部门名称");
    editor->setMyText(groupName_);
    // The entered text comes back through getTextViewControllerDidEnterText, not through a block.
    editor->setDelegate(std::static_pointer_cast<QZDepartmentSettingViewController>(sharedFromThis()));
    if (auto navigation = navigationController())
        navigation->pushViewController(editor, true);
}

void QZDepartmentSettingViewController::getTextViewControllerDidEnterText(QZGetTextViewController& editor)
{
    const auto text = editor.myText();
    std::weak_ptr<QZDepartmentSettingViewController> weak = std::static_pointer_cast<QZDepartmentSettingViewController>(sharedFromThis());
    // changeTitle calls back after success and refusal alike, so the editor is closed in both
    // cases and update then shows the name the server has.
    changeTitle(text, [weak](const Json&, const std::optional<std::string>&, const std::optional<std::string>&) {
        auto strong = weak.lock();
        if (!strong)
            return;
        if (auto navigation = strong->navigationController())
            navigation->popViewController(true);
        strong->update();
        platform::NotificationCenter::defaultCenter().post(kSetQZGetTextViewControllerEnabledNotification);
    });
}

void QZDepartmentSettingViewController::changeTitle(const std::string& text, ApiCompletion success)
{
    const auto trimmed = ContactTexts::trimmed(text);
    // Id and name are copied into the handler, so the local directory is renamed even if this
    // screen is gone when the reply comes.
    const auto id = groupId_;
    department(groupId_, "fullname", trimmed,
        [id, trimmed, success](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            if (status == "0")
                QZContactDoc::instance().changeContactName(id, trimmed);
            else if (message)
                AlertBox::showMessage(*message, 2);
            // Despite its name this runs for failures too; the caller has to look at the status.
            if (success)
                success(data, message, status);
        });
}

void QZDepartmentSettingViewController::openManagerPicker()
{
    OAAppDelegate::ContactPickerRequest request;
    request.title = "选择部门负责人";
    // One person at most can be chosen, and the handler reads just the first id.
    request.selMulti = false;
    request.needFavorite = false;
    std::weak_ptr<QZDepartmentSettingViewController> weak = std::static_pointer_cast<QZDepartmentSettingViewController>(sharedFromThis());
    request.completion = [weak](const std::vector<std::string>& users, const std::vector<std::string>&, const std::vector<std::string>&) {
        auto strong = weak.lock();
        if (!strong)
            return;
        // An empty choice keeps the present manager but still returns to this screen.
        if (!users.empty())
            strong->chooseManager(users.front());
        // Pops to this screen rather than by one step, so whatever the picker pushed on top of
        // itself goes too.
        if (auto navigation = strong->navigationController())
            navigation->popToViewController(strong.get(), true);
    };
    if (auto picker = ScreenFactoryRegistry::make(OAAppDelegate::kContactBookViewController, request))
        if (auto navigation = navigationController())
            navigation->pushViewController(picker, true);
}

void QZDepartmentSettingViewController::chooseManager(const std::string& userId)
{
    // The id has to be stored before onChangeManager, which takes no argument and reads it from
    // the field.
    managerId_ = userId;
    managerFullname_ = QPAddressBookUser::getUserWithId(userId)->fullName();
    onChangeManager();
    update();
}

void QZDepartmentSettingViewController::onChangeManager()
{
    // Copies, so that the second request can still go out, with the values chosen now, after the
    // screen has closed.
    const auto id = groupId_;
    const auto manager = managerId_;
    auto sendManager = [id, manager] {
        department(id, "managerId", manager, [](const Json&, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            if (status != "0")
                showDepartmentFailure(message);
        });
    };
    // With members {a, b}, choosing a sends just the manager. Choosing c first sends the members
    // [c, a, b] and then the manager c. If the members are refused, onAddUser shows the message
    // and the manager is not sent.
    if (!manager.empty() && std::find(userIds_.begin(), userIds_.end(), manager) == userIds_.end()) {
        // The new manager must be a member first: the manager goes out only
        // once the server took the member list.
        onAddUser({ manager }, [sendManager](const Json&, const std::optional<std::string>&, const std::optional<std::string>& status) {
            if (status == "0")
                sendManager();
        });
        return;
    }
    sendManager();
}

// Puts the new ids in front of the present members and sends the whole list, not the difference.
// thenDo gets the reply whatever the status and even if the screen is gone, as onChangeManager
// relies on it for its second step; it may be empty.
void QZDepartmentSettingViewController::onAddUser(const std::vector<std::string>& ids, ApiCompletion thenDo)
{
    auto members = ids;
    members.insert(members.end(), userIds_.begin(), userIds_.end());
    userIds_ = members;
    std::weak_ptr<QZDepartmentSettingViewController> weak = std::static_pointer_cast<QZDepartmentSettingViewController>(sharedFromThis());
    department(groupId_, "contactIds", getAllUsers(),
        [weak, thenDo](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            if (status != "0")
                showDepartmentFailure(message);
            // A refused change reloads too, so the grid does not keep members
            // the server never took.
            if (auto strong = weak.lock())
                strong->update();
            if (thenDo)
                thenDo(data, message, status);
        });
}

void QZDepartmentSettingViewController::onMemberDelete(const std::shared_ptr<QPAddressBookUser>& user)
{
    const auto id = user ? user->userID() : std::string();
    // The manager has to stay a member, so removal is refused here before anything changes.
    // Another manager must be chosen first.
    if (std::find(userIds_.begin(), userIds_.end(), id) != userIds_.end() && id == managerId_) {
        AlertBox::showMessage("不能删除部门负责人", 2);
        return;
    }
    // The icon's id leaves the local list before the server answers; if the server refuses, the
    // update in the reply brings it back.
    userIds_.erase(std::remove(userIds_.begin(), userIds_.end(), id), userIds_.end());
    std::weak_ptr<QZDepartmentSettingViewController> weak = std::static_pointer_cast<QZDepartmentSettingViewController>(sharedFromThis());
    department(groupId_, "contactIds", getAllUsers(),
        [weak](const Json&, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            if (status == "0")
                QZContactDoc::instance().synchronizeContact();
            else
                showDepartmentFailure(message);
            if (auto strong = weak.lock())
                strong->update();
        });
}

void QZDepartmentSettingViewController::addUser()
{
    // Leaves delete mode first, so the grid does not come back from the picker still offering
    // removal.
    setIsDeleting(false);
    OAAppDelegate::ContactPickerRequest request;
    request.title = "添加部门成员";
    request.selMulti = true;
    request.selGroup = false;
    std::weak_ptr<QZDepartmentSettingViewController> weak = std::static_pointer_cast<QZDepartmentSettingViewController>(sharedFromThis());
    request.completion = [weak](const std::vector<std::string>& users, const std::vector<std::string>&, const std::vector<std::string>&) {
        auto strong = weak.lock();
        if (!strong)
            return;
        // The picker stays open until the server has answered. The return to this screen happens
        // after a refusal too, whose message onAddUser has already shown.
        strong->onAddUser(users, [weak](const Json&, const std::optional<std::string>&, const std::optional<std::string>&) {
            QZContactDoc::instance().synchronizeContact();
            if (auto again = weak.lock())
                if (auto navigation = again->navigationController())
                    navigation->popToViewController(again.get(), true);
        });
    };
    if (auto picker = ScreenFactoryRegistry::make(OAAppDelegate::kContactBookViewController, request))
        if (auto navigation = navigationController())
            navigation->pushViewController(picker, true);
}

void QZDepartmentSettingViewController::deleteUser()
{
    // Switches delete mode on and off; the removal itself arrives at onMemberDelete. Users without
    // the edit right leave the mode unchanged.
    if (hasEditRight())
        setIsDeleting(!isDeleting_);
}

// Asks first, and sends the DELETE from the confirming action alone; the cancel action has no
// handler.
void QZDepartmentSettingViewController::dismissDepartment()
{
    std::weak_ptr<QZDepartmentSettingViewController> weak = std::static_pointer_cast<QZDepartmentSettingViewController>(sharedFromThis());
    auto alert = platform::AlertController::create("请确定", "是否删除部门\"" + groupName_ + "\"？", platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create("否", platform::AlertActionStyle::Cancel));
    alert->addAction(platform::AlertAction::create("删除", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        auto strong = weak.lock();
        if (!strong)
            return;
        apiRequest("organizations/" + platform::percentEncode(strong->groupId_), ApiRequestMethod::DELETE, nullptr,
            [weak](const Json&, const std::optional<std::string>& message, const std::optional<std::string>& status) {
                if (status != "0") {
                    showDepartmentFailure(message);
                    return;
                }
                QZContactDoc::instance().synchronizeContact();
                // Goes back to the root, not one step, because the screens in between may still
                // show the deleted department.
                if (auto again = weak.lock())
                    if (auto navigation = again->navigationController())
                        navigation->popToRootViewController(true);
                AlertBox::showMessage("删除成功", 2);
            });
    }));
    presentViewController(alert, true);
}
