/*
 * Connects the contact directory and its screens to the hooks and registries that other parts of
 * the app call through. Nothing is opened or synchronised here: the function only stores
 * callbacks, and each one reaches the directory or builds its screen when it is called. Screens
 * are registered under an interface name together with a request type, while the chat settings get
 * plain functions that exchange ids instead of contacts.
 */
#include "contacts/ContactsScreens.h"

#include "AppLifecycleHooks.h"
#include "PushHooks.h"
#include "baseViewController/ContactPickerRequest.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "chat/QZChatRoomSettingViewController.h"
#include "chat/ChatMemberPickerRequest.h"
#include "contacts/QZContactBookViewController.h"
#include "contacts/QZContactDoc.h"
#include "contacts/QZGroupContactBookViewController.h"
#include "contacts/MemberScreens.h"

#include <variant>

void registerContactsScreens()
{
    auto& lifecycle = AppLifecycleHooks::shared();
    // The directory is looked up inside the callback, so registering does not touch it.
    lifecycle.openContactDoc = [] { QZContactDoc::instance().openContactDoc(); };
    lifecycle.closeContactDoc = [] { QZContactDoc::instance().closeContactDoc(); };
    // Login success, the catch-up after a reconnect and the
    // "security"/"contacts/update" push all ask through this one entry.
    PushHooks::shared().synchronizeContact = [] { QZContactDoc::instance().synchronizeContact(); };

    // Contact book: the contacts tab (made with nothing) and the picker the
    // screens below the directory ask for with a request.
    QZContactBookViewController::registerInterfaces();
    // Two factories share this name and differ by argument type: std::monostate gives the plain
    // contact book, ContactPickerRequest the picker.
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
            // The chat id is wrapped in a special group contact, which serves as the parent whose
            // members the screen lists. The member list below does the same.
            picker->setParentGroup(Contact::createWithSpecialGroup(Contact::kGroupThreadMember, request.chatId));
            picker->setBSelMode(true);
            picker->setBSingleSel(true);
            // Starts with nobody selected.
            picker->setSelIds(Contact::List {});
            // The request's callback is handed over as it is and receives contacts, unlike
            // memberList's, which gets ids.
            picker->setOnOKSel(request.picked);
            return picker;
        });
    // Member pages, member and department administration, invitations.
    registerMemberScreens();

    // Chat settings: group creation for the contact book, and what the
    // chat's settings ask of the directory (members, renames, pickers).
    QZContactBookViewController::groupCreator = QZChatRoomSettingViewController::createGroup;
    // The reference matters: filling a copy would leave the chat settings without these functions.
    auto& settings = QZChatRoomSettingViewController::directory();
    // Null members are skipped, so the result can be shorter than the directory's list; the order
    // is kept.
    settings.flatMemberIds = [](const std::string& id) {
        std::vector<std::string> ids;
        for (const auto& member : QZContactDoc::instance().getAllFlatMembers(id))
            if (member)
                ids.push_back(member->cid());
        return ids;
    };
    settings.changeContactName = [](const std::string& id, const std::string& name) { QZContactDoc::instance().changeContactName(id, name); };
    // The same screen class as the "@" picker, but with selection mode off and member-list mode
    // on.
    settings.memberList = [](const std::string& groupId, bool owned, std::function<void(const std::vector<std::string>&)> onRemoved)
        -> std::shared_ptr<platform::ViewController> {
        auto screen = QZGroupContactBookViewController::create();
        screen->setScreenTitle("群成员");
        screen->setParentGroup(Contact::createWithSpecialGroup(Contact::kGroupThreadMember, groupId));
        screen->setBSelMode(false);
        screen->setBMemberListMode(true);
        // The caller decides ownership; the screen takes it as 1 or 0.
        screen->setBIsOwend(owned ? 1 : 0);
        // onRemoved is captured by value because the screen calls it long after this function has
        // returned. Contacts are turned into ids, leaving out null ones.
        screen->setOnOKSel([onRemoved](const Contact::List& removed) {
            std::vector<std::string> ids;
            for (const auto& contact : removed)
                if (contact)
                    ids.push_back(contact->cid());
            // Calling an empty std::function throws, so a caller that passes none is allowed for
            // here.
            if (onRemoved)
                onRemoved(ids);
        });
        return screen;
    };
    // Picks several users, never groups: selGroup is off, and only the first of the completion's
    // three lists is passed on.
    settings.memberPicker = [](const std::string& title, const std::vector<std::string>& locked, bool needFavorite,
                                std::function<void(const std::vector<std::string>&)> completion) -> std::shared_ptr<platform::ViewController> {
        ContactPickerRequest request;
        request.title = title;
        request.selMulti = true;
        request.selGroup = false;
        request.needFavorite = needFavorite;
        request.completion = [completion](const std::vector<std::string>& users, const std::vector<std::string>&, const std::vector<std::string>&) {
            if (completion)
                completion(users);
        };
        auto screen = QZContactBookViewController::createWithRequest(request);
        // Each locked id becomes the text alternative of ContactBook::Stuff. They are set on the
        // finished screen, separately from the request.
        screen->setSelNoChanged(std::vector<ContactBook::Stuff>(locked.begin(), locked.end()));
        return screen;
    };
}
