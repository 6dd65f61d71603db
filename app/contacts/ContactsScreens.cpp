#include "contacts/ContactsScreens.h"

#include "AppLifecycleHooks.h"
#include "PushHooks.h"
#include "baseViewController/ContactPickerRequest.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "chat/ChatMemberPickerRequest.h"
#include "contacts/QZGroupContactBookViewController.h"
#include "contacts/QZContactBookViewController.h"
#include "contacts/QZContactDoc.h"
#include "contacts/MemberScreens.h"

#include <variant>

void registerContactsScreens()
{
    auto& lifecycle = AppLifecycleHooks::shared();
    lifecycle.openContactDoc = [] { QZContactDoc::instance().openContactDoc(); };
    lifecycle.closeContactDoc = [] { QZContactDoc::instance().closeContactDoc(); };
    // Login success, the catch-up after a reconnect and the
    // "security"/"contacts/update" push all ask through this one entry.
    PushHooks::shared().synchronizeContact = [] { QZContactDoc::instance().synchronizeContact(); };

    // Contact book: the contacts tab (made with nothing) and the picker the
    // screens below the directory ask for with a request.
    QZContactBookViewController::registerInterfaces();
    ScreenFactoryRegistry::registerFactory<std::monostate>(QZContactBookViewController::kNibName,
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> { return QZContactBookViewController::create(); });
    ScreenFactoryRegistry::registerFactory<ContactPickerRequest>(QZContactBookViewController::kNibName,
        [](const ContactPickerRequest& request) -> std::shared_ptr<platform::ViewController> {
            return QZContactBookViewController::createWithRequest(request);
        });
    // The chat room's "@": one member of the conversation, in single selection.
    ScreenFactoryRegistry::registerFactory<ChatMemberPickerRequest>(QZGroupContactBookViewController::kNibName,
        [](const ChatMemberPickerRequest& request) -> std::shared_ptr<platform::ViewController> {
            auto picker = QZGroupContactBookViewController::create();
            picker->setScreenTitle(request.title);
            picker->setParentGroup(Contact::createWithSpecialGroup(Contact::kGroupThreadMember, request.chatId));
            picker->setBSelMode(true);
            picker->setBSingleSel(true);
            picker->setSelIds(Contact::List {});
            picker->setOnOKSel(request.picked);
            return picker;
        });
    // Member pages, member and department administration, invitations.
    registerMemberScreens();
}
