#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SDK/NetClient/QRBStatusCode.h"
#include "contacts/Contact.h"

class ContactBookScreen;
class KVDProject;
class KVDProjectMemberContainer;
class QZContactBookViewController;
class QZGroupContactBookViewController;

// Opens the contact pickers for choosing a task's principals or the members
// of a project or team, and joins a pick into one list: users, then
// departments, then chat groups. Main thread.
class KVDSelectMemberManager {
public:
    using PickBlock = std::function<void(const Contact::List& picked)>;
    using SaveBlock = std::function<void(const std::optional<Contact::List>& sent, const std::optional<std::string>& message,
                                         StatusKind kind)>;

    static constexpr const char* kPrincipalsTitle = "选择任务负责人";
    static constexpr const char* kMembersTitle = "选择成员";
    static constexpr const char* kSavingText = "同步中";

    // Shown here. A task of a project goes only to the project's members;
    // any other task to anyone in the company.
    static std::shared_ptr<ContactBookScreen> selectMemberForTaskWithProject(const std::shared_ptr<KVDProject>& project,
        const std::string& parentTaskId, const Contact::List& preselected, PickBlock block);
    // Built, not shown: the caller shows them. Both close after the pick.
    static std::shared_ptr<QZContactBookViewController> selectMemberWithAvailableMemberListBeingAllCompanyAndPreselectedMemberList(
        const Contact::List& preselected, PickBlock block);
    static std::shared_ptr<QZGroupContactBookViewController> selectMemberWithAvailableMemberList(
        const Contact::List& available, const std::vector<std::string>& preselectedIds, PickBlock block);
    // People only; shown here and left open after the pick.
    static std::shared_ptr<QZContactBookViewController> selectMemberForProjectWithPreselectedMembers(
        const Contact::List& preselected, PickBlock block);
    // Picks and saves the container's members; the one saving always stays
    // a member. A failed save leaves the picker open for another try.
    static std::shared_ptr<QZContactBookViewController> selectMemberForMemberContainerStuffAndSendToServer(
        const std::shared_ptr<KVDProjectMemberContainer>& container, SaveBlock block);
    // The list with the signed-in user at its end unless already in it.
    static Contact::List insertCurrentUserIfNeededForContacts(const Contact::List& contacts);
};
