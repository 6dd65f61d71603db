/*
 * Converts between the id lists, contacts and conversations that calls work with, and keeps no
 * state of its own. Each helper builds a new list or conversation and leaves its argument as it
 * was. The signed-in user and the contact directory are asked again on each call, so the same
 * argument can give another result later.
 */
#include "calls/QRBVchatUtility.h"

#include "SDK/NetClient/AppGlue.h"
#include "chat/Thread.h"
#include "contacts/QZContactDoc.h"

std::vector<QRBVchatSessionUserInfo::Ptr> qrbvchat_arrayByRemovingLocalUser(const std::vector<QRBVchatSessionUserInfo::Ptr>& infos)
{
    const std::string me = currentUserId();
    std::vector<QRBVchatSessionUserInfo::Ptr> out;
    // Null records are dropped as well, so the result can be shorter even when the local user was
    // not in the list.
    for (const auto& info : infos)
        if (info && info->userId() != me)
            out.push_back(info);
    return out;
}

std::vector<std::string> qrbvchat_arrayByRemovingLocalUser(const std::vector<std::string>& userIds)
{
    const std::string me = currentUserId();
    std::vector<std::string> out;
    for (const auto& id : userIds)
        if (id != me)
            out.push_back(id);
    return out;
}

std::shared_ptr<Thread> qrbvchat_copyThread(const Thread& thread)
{
    auto copy = std::make_shared<Thread>();
    copy->setTargetId(thread.targetId());
    copy->setTargetType(thread.targetType());
    return copy;
}

std::optional<std::vector<std::string>> qrbvchat_userIds(const Thread& thread)
{
    // A group with no usable members gives an empty list, which callers can tell from the nullopt
    // of an unsupported kind.
    if (thread.isGroup()) {
        std::vector<std::string> ids;
        for (const auto& member : QZContactDoc::instance().getAllFlatMembers(thread.targetId()))
            if (member && !member->cid().empty())
                ids.push_back(member->cid());
        return ids;
    }
    if (thread.isUserType())
        return std::vector<std::string> { thread.targetId() };
    return std::nullopt;
}

std::vector<std::string> vsvc_convertContactsToUserIds(const Contact::List& contacts)
{
    std::vector<std::string> ids;
    for (const auto& contact : contacts)
        if (contact && !contact->cid().empty())
            ids.push_back(contact->cid());
    return ids;
}

std::optional<Contact::List> vsvc_convertUserIdsToContacts(const std::vector<std::string>& userIds)
{
    // Checked in a pass of its own, so one empty id rejects the whole list before the directory is
    // asked.
    for (const auto& id : userIds)
        if (id.empty())
            return std::nullopt;
    Contact::List contacts;
    for (const auto& id : userIds)
        if (auto contact = QZContactDoc::instance().getContactWithId(id); contact && !contact->cid().empty())
            contacts.push_back(contact);
    return contacts;
}
