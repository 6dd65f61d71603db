#include "contacts/ContactLookup.h"

#include "chat/Thread.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "platform/foundation/Guarded.h"

namespace {

platform::Guarded<ContactLookup::Lookups>& installed()
{
    static platform::Guarded<ContactLookup::Lookups> lookups;
    return lookups;
}

// A copy taken under the lock, so the lookup runs without holding it: a
// directory answering from its own locked state must not wait on ours.
template <class F>
F current(F ContactLookup::Lookups::*member)
{
    return installed().get(member);
}

platform::Guarded<ContactLookup::DepartmentNamesLookup>& installedDepartmentNames()
{
    static platform::Guarded<ContactLookup::DepartmentNamesLookup> lookup;
    return lookup;
}

} // namespace

void ContactLookup::install(Lookups lookups)
{
    installed().set(std::move(lookups));
}

void ContactLookup::installDepartmentNames(DepartmentNamesLookup lookup)
{
    installedDepartmentNames().set(std::move(lookup));
}

void ContactLookup::uninstall()
{
    install({});
    installDepartmentNames(nullptr);
}

std::shared_ptr<QPAddressBookUser> ContactLookup::getUserWithId(const std::string& userId)
{
    // A directory answers its empty record for unknown ids; callers here
    // rely on nothing.
    auto lookup = current(&Lookups::userWithId);
    auto user = lookup ? lookup(userId) : nullptr;
    return QPAddressBookUser::qrb_isValid(user) ? user : nullptr;
}

std::shared_ptr<Thread> ContactLookup::getChatGroupWithId(const std::string& chatId)
{
    auto lookup = current(&Lookups::chatGroupWithId);
    auto group = lookup ? lookup(chatId) : nullptr;
    return group && !group->targetId().empty() ? group : nullptr;
}

std::shared_ptr<QZDepartment> ContactLookup::getDepartWithId(const std::string& departId)
{
    auto lookup = current(&Lookups::departWithId);
    auto department = lookup ? lookup(departId) : nullptr;
    return QZDepartment::qrb_isValid(department) ? department : nullptr;
}

std::string ContactLookup::departmentNamesOfUser(const std::string& userId)
{
    auto lookup = installedDepartmentNames().get();
    return lookup && !userId.empty() ? lookup(userId) : std::string();
}
