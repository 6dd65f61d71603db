/*
 * Converts contact dictionaries into invitees and back, one at a time or as lists. Both list
 * conversions filter, so a result can be shorter than its input and positions need not match.
 */
#include "work/calendar/OAContact.h"

#include "contacts/Contact.h"

std::shared_ptr<OAContact> OAContact::instanceFromDict(const Json& dict)
{
    if (!dict.is_object() || dict.empty())
        return nullptr;
    return std::make_shared<OAContact>(Contact::fromDict(dict));
}

std::vector<std::shared_ptr<OAContact>> OAContact::instancesFromArray(const Json& array, const std::string& creatorID)
{
    std::vector<std::shared_ptr<OAContact>> invitees;
    if (!array.is_array())
        return invitees;
    for (const auto& element : array) {
        auto invitee = instanceFromDict(element);
        // An empty creatorID switches the creator filter off, and an invitee without a contact is
        // kept, since there is no id to compare.
        if (!invitee || (!creatorID.empty() && invitee->contact_ && invitee->contact_->cid() == creatorID))
            continue;
        invitees.push_back(std::move(invitee));
    }
    return invitees;
}

Json OAContact::dictionarysWithArray(const std::vector<std::shared_ptr<OAContact>>& contacts)
{
    Json dicts = Json::array();
    for (const auto& invitee : contacts) {
        if (!invitee || !invitee->contact_)
            continue;
        Json dict = invitee->contact_->toDict();
        if (dict.is_object() && !dict.empty())
            dicts.push_back(std::move(dict));
    }
    return dicts;
}

std::shared_ptr<OAContact> OAContact::copy() const
{
    // Duplicates the Contact, not just the pointer; an invitee without a contact yields another
    // without one.
    return std::make_shared<OAContact>(contact_ ? std::make_shared<Contact>(*contact_) : nullptr);
}

std::string OAContact::description() const
{
    return "IDInfo: " + (contact_ ? contact_->description() : std::string("(null)"));
}
