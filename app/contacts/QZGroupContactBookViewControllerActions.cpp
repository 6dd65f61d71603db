// The member actions of the group contact book: the long-press menu of an
// administrator, saving to the phone, the phone book's permission, removing
// chat-group members, and the screen's settings and create actions.
#include "contacts/QZGroupContactBookViewController.h"

#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/AlertViewHelper.h"
#include "baseViewController/ContactPickerRequest.h"
#include "chat/Thread.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactBookViewController.h"
#include "contacts/QZContactDocPhoneBook.h"
#include "contacts/QZContactTableViewCell.h"
#include "contacts/QZUserContactBook.h"
#include "shell/QZPlaceholderViewController.h"

#include "platform/devices/AddressBook.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

#include <cstdio>

namespace group_contact_actions {

constexpr const char* kDeleteAccountTitle = "删除账户";

// The company user behind a contact, none for anything else.
std::shared_ptr<QPAddressBookUser> companyUser(const std::shared_ptr<Contact>& contact)
{
    if (!contact)
        return nullptr;
    auto object = ContactBook::toObject(*contact);
    if (!object)
        return nullptr;
    auto* user = std::get_if<QZContactDoc::UserPtr>(&*object);
    if (!user || !*user || (*user)->userID().empty())
        return nullptr;
    return *user;
}

// The screen that sent a status request reloads when it is still there.
void presentOnTopMost(const std::shared_ptr<platform::ViewController>& controller)
{
    if (auto top = topMostViewController())
        top->presentViewController(controller, true);
}

} // namespace group_contact_actions

// --- Long-press menu ---

void QZGroupContactBookViewController::addLongClick(const std::shared_ptr<platform::TableViewCell>& row)
{
    for (const auto& recognizer : row->gestureRecognizers())
        if (std::dynamic_pointer_cast<platform::LongPressGestureRecognizer>(recognizer))
            return;
    std::weak_ptr<QZGroupContactBookViewController> weak = weakSelf();
    std::weak_ptr<platform::TableViewCell> weakRow = row;
    auto press = std::make_shared<platform::LongPressGestureRecognizer>([weak, weakRow](platform::GestureRecognizer& gesture) {
        if (gesture.state() != platform::GestureState::Began)
            return;
        auto self = weak.lock();
        auto row = weakRow.lock();
        if (self && row)
            self->displayAdminMenu(*row, gesture.locationInView(row.get()));
    });
    press->setMinimumPressDuration(0.5);
    row->addGestureRecognizer(press);
}

void QZGroupContactBookViewController::displayAdminMenu(platform::TableViewCell& row, platform::Point pressInRow)
{
    row.becomeFirstResponder();
    auto table = row.tableView();
    if (!table)
        return;
    auto indexPath = table->indexPathForRow(row.convertPoint(pressInRow, table.get()));
    if (!indexPath)
        return;
    curMenuContact_ = contactAt(*table, *indexPath);
    auto member = group_contact_actions::companyUser(curMenuContact_);
    if (!member || member->isCurrentUser())
        return;
    std::weak_ptr<QZGroupContactBookViewController> weak = weakSelf();
    auto act = [weak](void (QZGroupContactBookViewController::*action)()) {
        return [weak, action] {
            if (auto self = weak.lock())
                ((*self).*action)();
        };
    };
    auto items = memberMenuItems(*member, act(&QZGroupContactBookViewController::onSetAdmin),
        act(&QZGroupContactBookViewController::onBlockAccount), act(&QZGroupContactBookViewController::onDeleteAccount),
        act(&QZGroupContactBookViewController::onSaveToMobile));
    auto& menu = platform::MenuController::shared();
    menu.setMenuItems(std::move(items));
    menu.setTargetRect(table->rectForRow(*indexPath), table);
    menu.setMenuVisible(true, true);
}

void QZGroupContactBookViewController::onSetAdmin()
{
    auto member = group_contact_actions::companyUser(curMenuContact_);
    if (!member)
        return;
    std::weak_ptr<QZGroupContactBookViewController> weak = weakSelf();
    member->makeChangeAdminRoleRequest([weak] {
        if (auto self = weak.lock())
            self->reloadData();
    });
    curMenuContact_.reset();
}

std::vector<platform::MenuItem> QZGroupContactBookViewController::memberMenuItems(const QPAddressBookUser& member,
    std::function<void()> setAdmin, std::function<void()> block, std::function<void()> remove, std::function<void()> save)
{
    std::vector<platform::MenuItem> items;
    const auto& me = QZUser::currentUser();
    if (ContactBook::isAdmin(me)) {
        if (me.isSuperManager())
            items.push_back({ member.isAdmin() ? "取消管理员" : "设为管理员", std::move(setAdmin) });
        if (member.isActivated() || member.isBlocked())
            items.push_back({ member.isActivated() ? "停用账号" : "启用账号", std::move(block) });
        items.push_back({ "删除账号", std::move(remove) });
    }
    items.push_back({ "保存到手机", std::move(save) });
    return items;
}

void QZGroupContactBookViewController::postMemberStatus(const std::shared_ptr<Contact>& contact, const std::string& userId,
    const std::string& status, std::function<void()> done)
{
    showGlobalLoading();
    Json body { { "data", Json::array({ { { "id", userId }, { "status", status } } }) } };
    apiRequest("contacts/status", ApiRequestMethod::POST, body,
        [status, contact, done = std::move(done)](const Json&, const std::optional<std::string>& message,
            const std::optional<std::string>& replyStatus) {
            hideGlobalLoading();
            // Only the status "0" is a success; a refusal keeps everything.
            if (replyStatus != "0") {
                AlertBox::showMessage(message.value_or(""), 2);
                return;
            }
            if (auto member = group_contact_actions::companyUser(contact))
                member->setStatus(status);
            if (done)
                done();
        });
}

void QZGroupContactBookViewController::onBlockAccount()
{
    auto member = group_contact_actions::companyUser(curMenuContact_);
    if (!member)
        return;
    auto self = std::static_pointer_cast<QZGroupContactBookViewController>(shared_from_this());
    postMemberStatus(curMenuContact_, member->userID(),
        member->isBlocked() ? QPAddressBookUser::kStatusActivated : QPAddressBookUser::kStatusBlocked, [self] { self->reloadData(); });
    curMenuContact_.reset();
}

void QZGroupContactBookViewController::onDeleteAccount()
{
    if (!curMenuContact_)
        return;
    auto alert = platform::AlertController::create(group_contact_actions::kDeleteAccountTitle, "确定要删除该账户？",
        platform::AlertControllerStyle::Alert);
    std::weak_ptr<QZGroupContactBookViewController> weak = weakSelf();
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel, [weak](platform::AlertAction&) {
        if (auto self = weak.lock())
            self->curMenuContact_.reset();
    }));
    alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        auto self = weak.lock();
        if (!self)
            return;
        if (self->curMenuContact_)
            self->deleteAccount(self->curMenuContact_->cid());
        self->curMenuContact_.reset();
    }));
    group_contact_actions::presentOnTopMost(alert);
}

void QZGroupContactBookViewController::deleteAccount(const std::string& userId)
{
    auto self = std::static_pointer_cast<QZGroupContactBookViewController>(shared_from_this());
    postMemberStatus(curMenuContact_, userId, QPAddressBookUser::kStatusDeleted, [self] { self->reloadData(); });
}

void QZGroupContactBookViewController::onSaveToMobile()
{
    saveContactToMobile(curMenuContact_);
}

// --- The phone's address book ---

void QZGroupContactBookViewController::saveContactToMobile(const std::shared_ptr<Contact>& contact)
{
    auto member = group_contact_actions::companyUser(contact);
    if (!member)
        return;
    auto book = platform::AddressBook::create();
    if (!book)
        return;
    book->requestAccess([member](bool granted) {
        platform::DispatchQueue::main().async([member, granted] {
            if (!granted) {
                showNoRightsWarning();
                return;
            }
            // The message says what happened: the address book may refuse the save.
            if (::saveContactToMobile({ member }))
                AlertBox::showMessage("保存成功", 2);
            else
                AlertBox::showMessage("保存失败", 2);
        });
    });
}

void QZGroupContactBookViewController::showNoRightsWarning()
{
    char message[512];
    std::snprintf(message, sizeof message, "您已经禁止Quorbel读取系统通讯录,可以在“设置->隐私->通讯录->%s”中将其打开!",
        QRBSkinManager::shareInstance().appName().c_str());
    showAlertWithTitle("提示", message, "确定");
}

void QZGroupContactBookViewController::getSystemContactRights()
{
    createDepartmentView_->setHidden(true);
    if (!isSystemContact_) {
        onContactDataReady();
        return;
    }
    auto book = platform::AddressBook::create();
    if (!book) {
        showNoRightsWarning();
        return;
    }
    switch (platform::AddressBook::authorizationStatus()) {
    case platform::AuthorizationStatus::NotDetermined: {
        std::weak_ptr<QZGroupContactBookViewController> weak = weakSelf();
        book->requestAccess([weak](bool) {
            platform::DispatchQueue::main().async([weak] {
                if (auto self = weak.lock())
                    self->onContactDataReady();
            });
        });
        break;
    }
    case platform::AuthorizationStatus::Authorized:
        onContactDataReady();
        break;
    default:
        showNoRightsWarning();
        break;
    }
}

// --- Chat-group members, settings, creating ---

void QZGroupContactBookViewController::deleteMember()
{
    auto screen = create();
    screen->setScreenTitle("群成员");
    screen->setParentGroup(parentGroup_);
    screen->setBSelMode(true);
    screen->setBMemberListMode(true);
    std::weak_ptr<QZGroupContactBookViewController> weak = weakSelf();
    screen->setOnOKSel([weak](const Contact::List& removed) {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto navigation = self->navigationController())
            navigation->popToViewController(self.get(), true);
        if (auto block = self->OnOKSel_)
            block(removed);
    });
    openViewController(screen);
}

void QZGroupContactBookViewController::presentDepartmentSetting()
{
    if (!parentGroup_ || !parentGroup_->isType(Contact::kTypeDepartment))
        return;
    auto settings = QZPlaceholderViewController::screenOrPlaceholder("QZDepartmentSettingViewController", parentGroup_, "部门设置");
    if (auto navigation = navigationController())
        navigation->pushViewController(settings, true);
}

void QZGroupContactBookViewController::createGroup()
{
    ContactPickerRequest request;
    request.title = "发起群聊";
    request.selMulti = true;
    request.selGroup = true;
    request.needFavorite = false;
    request.completion = [](const std::vector<std::string>& users, const std::vector<std::string>&, const std::vector<std::string>&) {
        popOrDismissTop(false);
        QZContactBookViewController::createChatGroup(users);
    };
    openViewController(QZContactBookViewController::createWithRequest(request));
}

void QZGroupContactBookViewController::sendGroupMessage()
{
    if (!parentGroup_)
        return;
    auto thread = std::make_shared<Thread>();
    thread->setTargetId(parentGroup_->cid());
    thread->setTargetType("1");
    thread->setTitle(navigationItem().title());
    openViewController(QZPlaceholderViewController::screenOrPlaceholder("QZChatRoom", thread, navigationItem().title()));
}

void QZGroupContactBookViewController::onCreateDepartment()
{
    // The new department reaches this list through the directory's change
    // notice, which the screen follows while it shows.
    auto screen = QZPlaceholderViewController::screenOrPlaceholder("QZDepartmentCreateViewController", std::monostate {}, "创建部门");
    screen->navigationItem().setTitle("创建部门");
    if (auto navigation = navigationController())
        navigation->pushViewController(screen, true);
}
