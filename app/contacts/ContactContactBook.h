#pragma once
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "contacts/Contact.h"
#include "contacts/QZContactDoc.h"

// Contacts, names and directory objects made from ids through the
// organisation directory. Every call builds fresh contacts (the directory's
// own cache is QZContactDoc::getContactWithId). Any thread.
namespace ContactBook {

// A new contact for whatever the id names, tried in this order: a directory
// user (deleted ones too), a department, the organisation ("全公司"), a chat
// group or department chat, a conversation of the chat list. Nothing else.
std::shared_ptr<Contact> fromId(const std::string& id);
// fromId of each; ids that name nothing are left out.
Contact::List fromIds(const std::vector<std::string>& ids);

// A contact as it is, an id text (with withContactBook) or anything a contact
// can be made of.
using Stuff = std::variant<std::shared_ptr<Contact>, std::string, Contact::Stuff>;
// A contact is returned as it is; a non-empty text goes through fromId only
// with withContactBook; everything else through Contact::fromStuff.
std::shared_ptr<Contact> fromStuffWithContactBook(const Stuff& stuff, bool withContactBook);
// The same for each; what yields nothing is left out.
Contact::List fromStuffsWithContactBook(const std::vector<Stuff>& stuffs, bool withContactBook);
// fromId, else the first entry of the screens' "contactCache" list whose
// "id" is the id: a contact of its name and avatar only (no id, type 404).
std::shared_ptr<Contact> withCacheFromId(const std::string& id);

// fromId's full name, "" for an id naming nothing.
std::string nameFromUserID(const std::string& id);
// The non-empty names of the ids, in order.
std::vector<std::string> namesFromUserIDS(const std::vector<std::string>& ids);
// Those names joined with "、".
std::string namesSepByChineseSemiColumnFormUserIDs(const std::vector<std::string>& ids);
std::string namesStringFromIdsWithSeparator(const std::vector<std::string>& ids, const std::string& separator);

// The directory object behind a contact: a user's record (the empty user when unknown), a department (the empty
// department when unknown), a chat group's conversation, or for the whole
// company a department of its id and name; nothing for other contacts.
std::optional<QZContactDoc::DirectoryObject> toObject(const Contact& contact);
// A user's first department, in the directory's order; "" otherwise.
std::string organization(const Contact& contact);
// A chat group entry that is a department's chat.
bool isDepartThread(const Contact& contact);

} // namespace ContactBook
