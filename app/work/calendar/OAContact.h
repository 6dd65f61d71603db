#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

class Contact;

// An invitee of a calendar event as the event keeps it: one directory contact
// (a user, chat group or department).
class OAContact {
public:
    OAContact() = default;
    explicit OAContact(std::shared_ptr<Contact> contact) : contact_(std::move(contact)) { }

    // An invitee of the contact dictionary; nothing unless a dictionary with
    // at least one entry.
    static std::shared_ptr<OAContact> instanceFromDict(const Json& dict);
    // One invitee per accepted element, in order, leaving out the creator
    // (the contact whose id equals creatorID).
    static std::vector<std::shared_ptr<OAContact>> instancesFromArray(const Json& array, const std::string& creatorID);
    // The invitees' contact dictionaries, empty ones (and missing contacts)
    // left out.
    static Json dictionarysWithArray(const std::vector<std::shared_ptr<OAContact>>& contacts);

    // A new invitee holding a copy of the contact.
    std::shared_ptr<OAContact> copy() const;
    // "IDInfo: " and the contact's description.
    std::string description() const;

    const std::shared_ptr<Contact>& contact() const { return contact_; }
    void setContact(std::shared_ptr<Contact> contact) { contact_ = std::move(contact); }

private:
    std::shared_ptr<Contact> contact_;
};
