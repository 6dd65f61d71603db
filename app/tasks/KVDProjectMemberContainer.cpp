/*
 * Keeps leaders and participators in two contact lists and changes them by Contact equality: a
 * removal assigns back a filtered copy, and an addition is appended only when no equal contact is
 * there. Role and title are read from the leaders alone. ContactIndex works apart from the lists,
 * hashing contacts by id and settling each match by equality.
 */
#include "tasks/KVDProjectMemberContainer.h"

#include <algorithm>

ContactIndex::ContactIndex(const Contact::List& contacts)
{
    for (const auto& contact : contacts)
        add(contact);
}

void ContactIndex::add(const std::shared_ptr<Contact>& contact)
{
    if (!contact)
        return;
    // byId_ holds raw pointers; this shared reference keeps them valid as long as the index lives.
    kept_.push_back(contact);
    byId_.emplace(contact->cid(), contact.get());
}

bool ContactIndex::containsEqual(const Contact& contact) const
{
    // Several contacts may share an id, so the whole range is tried; an unknown id gives an empty
    // range and false.
    auto [first, last] = byId_.equal_range(contact.cid());
    return std::any_of(first, last, [&](const auto& entry) { return *entry.second == contact; });
}

Contact::List KVDProjectMemberContainer::allMembersInfo() const
{
    Contact::List all = leadersInfo_;
    all.insert(all.end(), participatorsInfo_.begin(), participatorsInfo_.end());
    return all;
}

namespace {

bool holdsEqual(const Contact::List& list, const Contact& member)
{
    return std::any_of(list.begin(), list.end(), [&](const auto& c) { return c && *c == member; });
}

Contact::List without(const Contact::List& list, const Contact& member)
{
    Contact::List kept;
    kept.reserve(list.size());
    for (const auto& c : list)
        if (!c || !(*c == member))
            kept.push_back(c);
    return kept;
}

} // namespace

std::int64_t KVDProjectMemberContainer::roleForMember(const Contact& member) const
{
    // A contact in neither list also gets the participator role, so the answer does not prove
    // membership.
    return holdsEqual(leadersInfo_, member) ? kRoleLeader : kRoleParticipator;
}

std::string KVDProjectMemberContainer::titleForMember(const Contact& member) const
{
    return holdsEqual(leadersInfo_, member) ? kLeaderTitle : kParticipatorTitle;
}

bool KVDProjectMemberContainer::kickMember(std::shared_ptr<Contact> member)
{
    if (!Contact::qrb_isValid(member))
        return false;
    // True is returned even when no equal contact was listed.
    participatorsInfo_ = without(participatorsInfo_, *member);
    return true;
}

bool KVDProjectMemberContainer::kickLeader(std::shared_ptr<Contact> member)
{
    if (!Contact::qrb_isValid(member))
        return false;
    leadersInfo_ = without(leadersInfo_, *member);
    return true;
}

bool KVDProjectMemberContainer::changeMember(std::shared_ptr<Contact> member, std::int64_t role)
{
    if (!Contact::qrb_isValid(member))
        return false;
    if (role == kRoleLeader) {
        participatorsInfo_ = without(participatorsInfo_, *member);
        // An equal contact already leading keeps its place.
        if (!holdsEqual(leadersInfo_, *member))
            leadersInfo_.push_back(member);
    } else if (role == kRoleParticipator) {
        if (!holdsEqual(participatorsInfo_, *member))
            participatorsInfo_.push_back(member);
        leadersInfo_ = without(leadersInfo_, *member);
    }
    return true;
}
