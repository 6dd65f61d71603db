#include "contacts/ContactLookup.h"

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

} // namespace

void ContactLookup::install(Lookups lookups)
{
    installed().set(std::move(lookups));
}

std::shared_ptr<QPAddressBookUser> ContactLookup::getUserWithId(const std::string& userId)
{
    auto lookup = current(&Lookups::userWithId);
    return lookup ? lookup(userId) : nullptr;
}

std::shared_ptr<Thread> ContactLookup::getChatGroupWithId(const std::string& chatId)
{
    auto lookup = current(&Lookups::chatGroupWithId);
    return lookup ? lookup(chatId) : nullptr;
}

std::shared_ptr<QZDepartment> ContactLookup::getDepartWithId(const std::string& departId)
{
    auto lookup = current(&Lookups::departWithId);
    return lookup ? lookup(departId) : nullptr;
}
