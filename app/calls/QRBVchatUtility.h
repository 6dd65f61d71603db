#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calls/QRBVchatSessionUserInfo.h"
#include "contacts/Contact.h"

class Thread;

// Small helpers of the calls on other subsystems' types.

// The list without the signed-in user's record, or id (every occurrence).
std::vector<QRBVchatSessionUserInfo::Ptr> qrbvchat_arrayByRemovingLocalUser(const std::vector<QRBVchatSessionUserInfo::Ptr>& infos);
std::vector<std::string> qrbvchat_arrayByRemovingLocalUser(const std::vector<std::string>& userIds);

// A new conversation with only the target id and type of this one.
std::shared_ptr<Thread> qrbvchat_copyThread(const Thread& thread);
// The members of a group conversation from the directory, the target of a
// one-to-one one; nothing for any other kind.
std::optional<std::vector<std::string>> qrbvchat_userIds(const Thread& thread);

// The contacts' non-empty ids in order.
std::vector<std::string> vsvc_convertContactsToUserIds(const Contact::List& contacts);
// The directory's contacts of the ids it knows, in order; nothing when an id
// is empty.
std::optional<Contact::List> vsvc_convertUserIdsToContacts(const std::vector<std::string>& userIds);
