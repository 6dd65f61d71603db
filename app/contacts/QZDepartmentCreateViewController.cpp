/*
 * Runs the form for a new department on top of the settings screen. The parent, name, manager and
 * members are collected in fields of the controller, and the change handlers here edit those
 * fields without calling the server. createConfirm checks them and sends them in a single request.
 * On success the new department is put into the contact directory, the creation callback runs and
 * the screen closes.
 */
#include "contacts/QZDepartmentCreateViewController.h"

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "contacts/ContactTexts.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactDoc.h"
#include "contacts/QZDepartment.h"
#include "contacts/QZSelectDepartment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

#include <nlohmann/json.hpp>

#include <algorithm>

QZDepartmentCreateViewController::QZDepartmentCreateViewController() = default;

void QZDepartmentCreateViewController::viewDidLoad()
{
    // The base set-up comes first, so that it cannot overwrite the button, title and footer set
    // below.
    QZDepartmentSettingViewController::viewDidLoad();
    // Held weakly, because the controller owns its navigation item: a strong capture in the
    // button's action would keep the two alive for good.
    std::weak_ptr<QZDepartmentCreateViewController> weak = std::static_pointer_cast<QZDepartmentCreateViewController>(sharedFromThis());
    navigationItem().setRightBarButtonItem(barButtonWithTitle("创建", [weak](auto&&...) {
        if (auto strong = weak.lock())
            strong->createConfirm();
    }));
    setTitle("创建部门");
    // Nothing exists yet that could be deleted.
    tableView_->setTableFooterView(std::make_shared<platform::View>());
}

void QZDepartmentCreateViewController::update()
{
    reloadHeadSetView();
    // The table may not exist yet when the fields change before the view is loaded.
    if (tableView_)
        tableView_->reloadData();
}

std::optional<double> QZDepartmentCreateViewController::heightForRow(platform::TableView&, const platform::IndexPath& indexPath)
{
    // Section 3 is profile section 2 shifted by one; its height follows the content of
    // headSetView_, while the other rows are 50 high.
    return indexPath.section == 3 ? headSetView_->contentHeight() : 50;
}

std::shared_ptr<platform::TableViewCell> QZDepartmentCreateViewController::cellForRow(platform::TableView&, const platform::IndexPath& indexPath)
{
    // Section 0 is the parent department, which this screen adds, so the inherited profile
    // sections start at 1 and are passed on less one.
    if (indexPath.section > 0)
        return profileCell(indexPath.section - 1);
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Value1);
    cell->textLabel()->setText("上级部门");
    cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    std::string parentName;
    if (!parentDepId_.empty()) {
        auto parent = QZContactDoc::instance().getContactWithId(parentDepId_);
        // The company itself can be the parent, and is then shown under the current user's
        // organisation name.
        parentName = parent->isCompany() ? QZUser::currentUser().organizationName() : parent->fullname();
    }
    cell->detailTextLabel()->setText(parentName);
    return cell;
}

void QZDepartmentCreateViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    if (indexPath.section > 0) {
        tapProfileRow(table, indexPath, indexPath.section - 1);
        return;
    }
    table.deselectRow(indexPath, false);
    auto chooser = std::make_shared<QZSelectDepartment>();
    chooser->setTitle("新建部门");
    chooser->setSelectMode(0);
    // Lets the root be picked, which makes the new department a top-level one.
    chooser->setRootDepartEnabled(true);
    std::weak_ptr<QZDepartmentCreateViewController> weak = std::static_pointer_cast<QZDepartmentCreateViewController>(sharedFromThis());
    chooser->setSelectFinishBlock([weak](const Contact::List& chosen) {
        auto strong = weak.lock();
        // Any number of choices other than one is ignored and leaves the chooser open.
        if (!strong || chosen.size() != 1)
            return;
        strong->parentDepId_ = chosen.front()->cid();
        strong->tableView_->reloadData();
        popOrDismissTop(true);
    });
    openViewController(chooser);
}

void QZDepartmentCreateViewController::getTextViewControllerDidEnterText(QZGetTextViewController& editor)
{
    // Taken before the pop, after which the editor may no longer be held by the navigation stack.
    const auto text = editor.myText();
    platform::NotificationCenter::defaultCenter().post(kSetQZGetTextViewControllerEnabledNotification);
    if (auto navigation = navigationController())
        navigation->popViewController(true);
    onChangeTitle(text);
}

void QZDepartmentCreateViewController::onChangeTitle(const std::string& text)
{
    // A name that trims to nothing is stored as empty, and createConfirm then refuses it.
    groupName_ = ContactTexts::trimmed(text);
    update();
}

void QZDepartmentCreateViewController::onChangeManager()
{
    // The manager must also be a member and goes to the front: manager "3" with members "7" and
    // "9" gives "3", "7", "9". One who is already listed keeps their place.
    if (!managerId_.empty() && std::find(userIds_.begin(), userIds_.end(), managerId_) == userIds_.end())
        userIds_.insert(userIds_.begin(), managerId_);
}

void QZDepartmentCreateViewController::onAddUser(const std::vector<std::string>& ids, ApiCompletion thenDo)
{
    userIds_.insert(userIds_.end(), ids.begin(), ids.end());
    update();
    // There is no department on the server to add to yet, so success is reported at once, with the
    // status "0" that createConfirm also takes as success.
    if (thenDo)
        thenDo(Json::object(), std::nullopt, std::string("0"));
}

void QZDepartmentCreateViewController::onMemberDelete(const std::shared_ptr<QPAddressBookUser>& user)
{
    const auto id = user ? user->userID() : std::string();
    // The manager cannot be taken out of the members; another one has to be chosen first.
    if (!id.empty() && id == managerId_) {
        AlertBox::showMessage("不能删除部门负责人", 2);
        return;
    }
    // Removes every occurrence of the id, and does nothing if it is not in the list.
    userIds_.erase(std::remove(userIds_.begin(), userIds_.end(), id), userIds_.end());
    update();
}

void QZDepartmentCreateViewController::createConfirm()
{
    // Only the first gap is reported, in the order parent, name, manager; nothing is sent until
    // all three are set. Members are not checked.
    const char* refusal = nullptr;
    if (parentDepId_.empty())
        refusal = "请设置上级部门";
    else if (groupName_.empty())
        refusal = "请设置部门名称";
    else if (managerId_.empty())
        refusal = "请设置部门负责人";
    if (refusal) {
        AlertBox::showMessage(refusal, 2);
        return;
    }
    showGlobalLoading();
    const Json body = { { "parentId", parentDepId_ }, { "fullname", groupName_ }, { "managerId", managerId_ }, { "contactIds", getAllUsers() } };
    std::weak_ptr<QZDepartmentCreateViewController> weak = std::static_pointer_cast<QZDepartmentCreateViewController>(sharedFromThis());
    apiRequest("organizations", ApiRequestMethod::POST, body,
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            // Comes before the checks, so that the loading sign goes away on failure too.
            hideGlobalLoading();
            // A reply without a status is unequal to "0" and so counts as a failure. The data must
            // be a dictionary because the new record is read from it.
            if (status != "0" || !isDictionary(data)) {
                AlertBox::showMessage(message.value_or(kUnknownErrorMessage), 2);
                return;
            }
            auto created = std::make_shared<QZDepartment>(data);
            // Added before the callback runs, so that a listing refreshed there can already find
            // the department.
            QZContactDoc::instance().addNewObjTempory(created);
            // If the controller is gone by now, only the callback is skipped; the department has
            // been added all the same.
            if (auto strong = weak.lock())
                if (strong->didCreateDepartment_)
                    strong->didCreateDepartment_();
            AlertBox::showMessage("创建成功", 2);
            popOrDismissTop(true);
        });
}
