#include "contacts/QZContactDocPhoneBook.h"

#include <charconv>
#include <optional>

#include "SDK/categories/StringAdditions.h"
#include "SDK/categories/StringPinyin.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactDoc.h"
#include "platform/devices/AddressBook.h"

namespace {

using platform::AddressBook;
using platform::AddressBookPerson;

// What one person gives the phone-book lists; nothing for a person without
// a name.
struct PhoneBookEntry {
    std::string name;
    std::string email;
    std::string jobTitle;
    std::vector<std::string> numbers;
    // The book is listed by pinyin and searched by initials as well: both
    // come from the same readings, so they are read off the name in one
    // pass, once per person however many numbers he has.
    PinyinReadings pinyin;
};

// Whether the text holds a character of the scripts written without spaces
// between the parts of a name (Chinese, Japanese, Korean).
bool hasEastAsianCharacter(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (int k = 1; k < length && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if ((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF)
            || (c >= 0xFF00 && c <= 0xFFEF) || c >= 0x20000)
            return true;
        i += static_cast<std::size_t>(length);
    }
    return false;
}

// The name as its script writes it: surname first with no space between,
// 张 + 三 reading 张三; a name in letters given name first, apart, Amy +
// Brown reading "Amy Brown" rather than "BrownAmy".
std::string phoneBookName(const std::string& last, const std::string& first)
{
    if (last.empty() || first.empty() || hasEastAsianCharacter(last) || hasEastAsianCharacter(first))
        return last + first;
    return first + " " + last;
}

std::optional<PhoneBookEntry> phoneBookEntryOf(const AddressBookPerson& person)
{
    PhoneBookEntry entry;
    entry.name = phoneBookName(person.lastName(), person.firstName());
    if (entry.name.empty())
        return std::nullopt;
    entry.jobTitle = person.jobTitle();
    for (const auto& email : person.emails()) {
        if (isValidateEmail(email.value)) {
            entry.email = email.value;
            break;
        }
    }
    for (const auto& phone : person.phones())
        entry.numbers.push_back(removeInvalidMobileChar(phone.value));
    entry.pinyin = toPinyinAndFirstChars(entry.name);
    return entry;
}

std::shared_ptr<Contact> phoneBookContact(const PhoneBookEntry& entry, const std::string& mobile)
{
    auto contact = Contact::createWithSystem(entry.name, mobile);
    contact->setEmail(entry.email);
    contact->setJobTitle(entry.jobTitle);
    contact->setPinyinName(entry.pinyin.full);
    contact->setFirstPinyin(entry.pinyin.initials);
    return contact;
}

std::vector<PhoneBookEntry> readPhoneBook()
{
    std::vector<PhoneBookEntry> entries;
    if (AddressBook::authorizationStatus() != platform::AuthorizationStatus::Authorized)
        return entries;
    for (const auto& person : AddressBook::create()->copyArrayOfAllPeople())
        if (auto entry = phoneBookEntryOf(person))
            entries.push_back(std::move(*entry));
    return entries;
}

QZContactDoc::Sections sectionsOrNothing(const Contact::List& contacts)
{
    if (AddressBook::authorizationStatus() != platform::AuthorizationStatus::Authorized)
        return {};
    return QZContactDoc::splitListToSections(contacts);
}

// Milliseconds since 1970 as seconds; nothing for a text that is no number,
// which would otherwise date the birthday to 1970.
std::optional<double> birthdayOf(const std::string& milliseconds)
{
    double value = 0;
    const char* end = milliseconds.data() + milliseconds.size();
    auto [stop, error] = std::from_chars(milliseconds.data(), end, value);
    if (milliseconds.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value / 1000;
}

} // namespace

Contact::List loadPhoneBookPerNumber()
{
    Contact::List contacts;
    for (const auto& entry : readPhoneBook())
        for (const auto& number : entry.numbers)
            contacts.push_back(phoneBookContact(entry, number));
    return contacts;
}

Contact::List loadPhoneBookPerPerson()
{
    Contact::List contacts;
    for (const auto& entry : readPhoneBook()) {
        std::string numbers;
        for (std::size_t i = 0; i < entry.numbers.size(); ++i)
            numbers += (i == 0 ? "" : ",") + entry.numbers[i];
        contacts.push_back(phoneBookContact(entry, numbers));
    }
    return contacts;
}

QZContactDoc::Sections loadSystemContactBySections()
{
    return sectionsOrNothing(loadPhoneBookPerNumber());
}

QZContactDoc::Sections loadCrmSystemContactBySections()
{
    return sectionsOrNothing(loadPhoneBookPerPerson());
}

void getCrmContact(QZContactDoc::Sections& result)
{
    result = loadCrmSystemContactBySections();
}

std::string getContactStatus(const QZContactDoc& doc, const std::string& mobile)
{
    if (mobile.empty())
        return "";
    auto user = doc.firstUserWithMobile(mobile);
    return user && user->isActivated() ? kContactStatusActivated : "";
}

bool saveContactToMobile(const std::vector<std::shared_ptr<QPAddressBookUser>>& users)
{
    auto book = AddressBook::create();
    for (const auto& user : users) {
        if (!user)
            continue;
        AddressBookPerson person;
        person.setFirstName("");
        person.setLastName(user->fullName());
        if (auto birthday = user->birthday(); !birthday.empty())
            person.setBirthday(birthdayOf(birthday));
        if (auto mobile = user->mobile(); !mobile.empty())
            person.addPhone(mobile, kMobileLabel);
        if (auto phone = user->phone(); !phone.empty())
            person.addPhone(phone, kLandlineLabel);
        book->addRecord(std::move(person));
    }
    if (book->save())
        return true;
    book->revert();
    return false;
}
