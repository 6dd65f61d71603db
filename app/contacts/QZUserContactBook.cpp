/*
 * Answers each question with a fresh lookup of the user's record, so two calls in a row may see
 * different states. The answers dereference the record unchecked, relying on the lookup to give an
 * empty user instead of null.
 */
#include "contacts/QZUserContactBook.h"

#include "SDK/NetClient/QZUser.h"
#include "contacts/QPAddressBookUser.h"

namespace ContactBook {

std::shared_ptr<QPAddressBookUser> myAddressBook(const QZUser& user)
{
    return QPAddressBookUser::getUserWithId(user.userId());
}

bool isAdmin(const QZUser& user)
{
    return myAddressBook(user)->isAdmin();
}

bool isAnnounceAdmin(const QZUser& user)
{
    return myAddressBook(user)->isAnnounceAdmin();
}

bool hasAnnouncementRight(const QZUser& user)
{
    return isAnnounceAdmin(user);
}

bool isActivated(const QZUser& user)
{
    return myAddressBook(user)->isActivated();
}

bool isBlocked(const QZUser& user)
{
    return myAddressBook(user)->isBlocked();
}

bool isDeleted(const QZUser& user)
{
    return myAddressBook(user)->isDeleted();
}

} // namespace ContactBook
