#pragma once
#include <memory>
#include <string>
#include <vector>

#include "contacts/Contact.h"
#include "contacts/QZContactDoc.h"

class QPAddressBookUser;

// The directory's bridge to the device's phone book: its persons as
// phone-book contacts, whether a number belongs to an activated colleague,
// and saving colleagues to the phone.
//
// Reading asks for no permission: without it the phone book reads as empty.
// The reading is synchronous and may run on any thread (the group contact
// book reads on a background thread of its own); saving runs on the main
// thread.

// One phone-book contact per number of every named person, in the phone
// book's order.
Contact::List loadPhoneBookPerNumber();
// One phone-book contact per named person, his numbers joined by ",".
Contact::List loadPhoneBookPerPerson();
// The sections of the two readings; no sections at all without permission.
QZContactDoc::Sections loadSystemContactBySections();
QZContactDoc::Sections loadCrmSystemContactBySections();
// The customer module's import: the result becomes loadCrmSystemContactBySections().
void getCrmContact(QZContactDoc::Sections& result);

// "已激活" when the first colleague whose mobile is exactly the number is
// activated; "" otherwise, and for an empty number.
std::string getContactStatus(const QZContactDoc& doc, const std::string& mobile);

// Adds a person for every user (full name as last name, birthday, mobile as
// "手机" and landline as "座机") and saves the phone book once. Answers whether
// the phone book took them: false without permission or when the device
// refuses the save, and then nothing is added.
bool saveContactToMobile(const std::vector<std::shared_ptr<QPAddressBookUser>>& users);

constexpr const char* kContactStatusActivated = "已激活";
constexpr const char* kMobileLabel = "手机";
constexpr const char* kLandlineLabel = "座机";
