#pragma once
#include <memory>

class QPAddressBookUser;
class QZUser;

// What the signed-in user may do, always answered by his own record in the
// directory and never by the login data: the directory follows every change
// an administrator makes, the login data only the next login. Until the
// directory holds his record he counts as an activated user without any
// role. Any thread.
namespace ContactBook {

// The directory's record of the user; the empty user when it holds none.
std::shared_ptr<QPAddressBookUser> myAddressBook(const QZUser& user);
bool isAdmin(const QZUser& user);
bool isAnnounceAdmin(const QZUser& user);
bool hasAnnouncementRight(const QZUser& user);
bool isActivated(const QZUser& user);
bool isBlocked(const QZUser& user);
bool isDeleted(const QZUser& user);

} // namespace ContactBook
