/*
 * Sets up contact pickers and hands their three result lists back as one. For a task, the project
 * decides whether the picker offers its members or the whole company, and the picker closes once
 * the pick is delivered. For a project or team, the picker stays open while the pick, with the
 * signed-in user added, goes to KVDProjectManager, and closes only when the save succeeds. No
 * state is kept here: whatever a later step needs travels in the callbacks.
 */
#include "tasks/KVDSelectMemberManager.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "contacts/QZContactBookViewController.h"
#include "contacts/QZGroupContactBookViewController.h"
#include "platform/ui/Window.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectManager.h"

namespace {

// Nothing is sorted or merged: two users, one department and one group give four entries in that
// order, and a contact present in two lists appears twice.
Contact::List joined(const Contact::List& users, const Contact::List& departments, const Contact::List& groups)
{
    Contact::List all = users;
    all.insert(all.end(), departments.begin(), departments.end());
    all.insert(all.end(), groups.begin(), groups.end());
    return all;
}

// Calls the block with the joined pick, then closes the picker.
ContactBookScreen::MetaBlock pickThenClose(KVDSelectMemberManager::PickBlock block)
{
    // The block runs while the picker is still on top. A block that opened a screen of its own
    // would put it in the way of the close that follows. An empty block still lets the picker
    // close.
    return [block = std::move(block)](const Contact::List& users, const Contact::List& departments,
                                      const Contact::List& groups) {
        if (block)
            block(joined(users, departments, groups));
        popOrDismissTop(true);
    };
}

} // namespace

std::shared_ptr<ContactBookScreen> KVDSelectMemberManager::selectMemberForTaskWithProject(
    const std::shared_ptr<KVDProject>& project, const std::string&, const Contact::List& preselected, PickBlock block)
{
    std::shared_ptr<ContactBookScreen> picker;
    // An invalid project is treated like none, which opens the choice to the whole company.
    if (project && project->isValid()) {
        std::vector<std::string> ids;
        ids.reserve(preselected.size());
        // The group picker is preselected by id and the company picker by contact, so only this
        // branch converts. Null entries are dropped.
        for (const auto& contact : preselected)
            if (contact)
                ids.push_back(contact->cid());
        picker = selectMemberWithAvailableMemberList(project->allMembersInfo(), ids, std::move(block));
    } else {
        picker = selectMemberWithAvailableMemberListBeingAllCompanyAndPreselectedMemberList(preselected, std::move(block));
    }
    openViewController(picker);
    return picker;
}

std::shared_ptr<QZContactBookViewController>
KVDSelectMemberManager::selectMemberWithAvailableMemberListBeingAllCompanyAndPreselectedMemberList(
    const Contact::List& preselected, PickBlock block)
{
    auto picker = QZContactBookViewController::createWithSelectedContacts(preselected);
    picker->setSelectMode(QZContactBookViewController::kSelectModePicking);
    picker->setNeedFavorite(true);
    picker->setScreenTitle(kPrincipalsTitle);
    picker->setSelectContactMetaBlock(pickThenClose(std::move(block)));
    return picker;
}

std::shared_ptr<QZGroupContactBookViewController> KVDSelectMemberManager::selectMemberWithAvailableMemberList(
    const Contact::List& available, const std::vector<std::string>& preselectedIds, PickBlock block)
{
    auto picker = QZGroupContactBookViewController::create();
    picker->setBSelMode(true);
    picker->setBSingleSel(false);
    std::vector<std::string> ids;
    ids.reserve(available.size());
    // Null contacts are skipped, so fewer ids than contacts may be offered.
    for (const auto& contact : available)
        if (contact)
            ids.push_back(contact->cid());
    picker->setAvailableIds(ids);
    // Preselected ids are passed on without being checked against the available ones.
    picker->setSelIds(std::vector<ContactBook::Stuff>(preselectedIds.begin(), preselectedIds.end()));
    picker->setScreenTitle(kPrincipalsTitle);
    picker->setSelectContactMetaBlock(pickThenClose(std::move(block)));
    return picker;
}

std::shared_ptr<QZContactBookViewController> KVDSelectMemberManager::selectMemberForProjectWithPreselectedMembers(
    const Contact::List& preselected, PickBlock block)
{
    auto picker = QZContactBookViewController::createWithSelectedContacts(preselected);
    picker->setSelectMode(QZContactBookViewController::kSelectModePicking);
    picker->setSelGroup(false);
    picker->setNeedFavorite(false);
    picker->setScreenTitle(kMembersTitle);
    // Delivers the pick without closing, in contrast to pickThenClose; closing is left to the
    // caller, which may have to wait for a save.
    picker->setSelectContactMetaBlock([block = std::move(block)](const Contact::List& users,
                                                                 const Contact::List& departments,
                                                                 const Contact::List& groups) {
        if (block)
            block(joined(users, departments, groups));
    });
    openViewController(picker);
    return picker;
}

std::shared_ptr<QZContactBookViewController> KVDSelectMemberManager::selectMemberForMemberContainerStuffAndSendToServer(
    const std::shared_ptr<KVDProjectMemberContainer>& container, SaveBlock block)
{
    const Contact::List members = container ? container->allMembersInfo() : Contact::List();
    // The container and the block are captured by value to stay alive until the pick. The block is
    // copied onwards and not moved, because a failed save leaves the picker open and this may run
    // again.
    return selectMemberForProjectWithPreselectedMembers(members, [container, block](const Contact::List& picked) {
        const Contact::List sent = insertCurrentUserIfNeededForContacts(picked);
        // The window is remembered so that the indicator is taken off the one it was put on, even
        // if another has become key by the time the reply arrives.
        const auto window = platform::Window::keyWindow();
        if (window)
            showHudInView(window, kSavingText);
        KVDProjectManager::sharedManager().updateMembersFromStuff(sent, container,
            [sent, block, window](const std::optional<std::string>& message, StatusKind kind) {
                if (window)
                    hideHudInView(window);
                // A message means failure: the block gets no list, and the return skips the close
                // below.
                if (message) {
                    if (block)
                        block(std::nullopt, message, kind);
                    return;
                }
                // Closes before calling the block, the reverse of pickThenClose, so a screen the
                // block opens is not the one closed.
                popOrDismissTop(true);
                if (block)
                    block(sent, std::nullopt, kind);
            });
    });
}

Contact::List KVDSelectMemberManager::insertCurrentUserIfNeededForContacts(const Contact::List& contacts)
{
    const auto& me = QZUser::currentUser();
    const std::string id = me.userId();
    // An empty user id leaves the list unchanged. With user 5, the contacts 7 and 9 become 7, 9,
    // 5; with user 9 they come back as they are.
    if (id.empty() || Contact::contactsContainsId(contacts, id))
        return contacts;
    Contact::List all = contacts;
    all.push_back(std::make_shared<Contact>(me));
    return all;
}
