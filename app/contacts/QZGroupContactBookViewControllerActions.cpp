// The actions of the group contact book: the phone book's permission,
// removing chat-group members, and the screen's settings and create actions.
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

// --- The phone's address book ---

void QZGroupContactBookViewController::getSystemContactRights()
{
    // Hidden ahead of the branches, so it stays hidden whichever way the permission goes. The view
    // is dereferenced unchecked and must exist before this is called.
    createDepartmentView_->setHidden(true);
    // Only the phone book needs the system's permission; other lists go straight on to
    // onContactDataReady.
    if (!isSystemContact_) {
        onContactDataReady();
        return;
    }
    // A null book ends in the same warning as a refusal, before the status is looked at.
    auto book = platform::AddressBook::create();
    if (!book) {
        showNoRightsWarning();
        return;
    }
    switch (platform::AddressBook::authorizationStatus()) {
    case platform::AuthorizationStatus::NotDetermined: {
        // The callback holds the screen weakly and locks it only once on the main queue, where the
        // screen's work belongs. If the screen has gone by then, the answer is dropped.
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
    // Every status besides the two above gets the warning, and no load is started.
    default:
        showNoRightsWarning();
        break;
    }
}

// --- Chat-group members, settings, creating ---

void QZGroupContactBookViewController::deleteMember()
{
    // Removal is a pick on a second screen of this class over the same parent group. Nothing is
    // removed here: the picked members go to this screen's own OnOKSel_, whose owner acts on them.
    auto screen = create();
    screen->setScreenTitle("群成员");
    screen->setParentGroup(parentGroup_);
    screen->setBSelMode(true);
    screen->setBMemberListMode(true);
    // Weak, because the block is kept by the other screen and must not keep this one alive.
    std::weak_ptr<QZGroupContactBookViewController> weak = weakSelf();
    screen->setOnOKSel([weak](const Contact::List& removed) {
        auto self = weak.lock();
        if (!self)
            return;
        // Confirming does not close the picking screen, so the block has to pop back to this one
        // itself, ahead of handing on the members.
        if (auto navigation = self->navigationController())
            navigation->popToViewController(self.get(), true);
        // Calling a copy keeps the function alive even if the call replaces OnOKSel_ or releases
        // the screen.
        if (auto block = self->OnOKSel_)
            block(removed);
    });
    openViewController(screen);
}

// Does nothing for a null parent or one that is not a department, such as a chat group.
void QZGroupContactBookViewController::presentDepartmentSetting()
{
    if (!parentGroup_ || !parentGroup_->isType(Contact::kTypeDepartment))
        return;
    auto settings = QZPlaceholderViewController::screenOrPlaceholder("QZDepartmentSettingViewController", parentGroup_, "部门设置");
    if (auto navigation = navigationController())
        navigation->pushViewController(settings, true);
}

// The completion captures nothing, so it does not depend on this screen still existing. It uses
// only the first of the three lists, the users, and takes the picker off the top before
// createChatGroup runs.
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

// Starts from a fresh Thread that carries the parent's id and the title now in the navigation bar,
// so the chat opens under the same name as this list. Without a parent nothing opens.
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

// The std::monostate argument passes no value to the new screen, which is shown only if there is a
// navigation controller to push it.
void QZGroupContactBookViewController::onCreateDepartment()
{
    // The new department reaches this list through the directory's change
    // notice, which the screen follows while it shows.
    auto screen = QZPlaceholderViewController::screenOrPlaceholder("QZDepartmentCreateViewController", std::monostate {}, "创建部门");
    screen->navigationItem().setTitle("创建部门");
    if (auto navigation = navigationController())
        navigation->pushViewController(screen, true);
}
