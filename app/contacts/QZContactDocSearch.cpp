#include "contacts/QZContactDoc.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "chat/Thread.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"

namespace contactdocsearch {

char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the text holds the part, ASCII letters compared without case. An
// empty part is in no text, so an empty search finds nothing.
bool containsIgnoringCase(std::string_view text, std::string_view part)
{
    if (part.empty() || part.size() > text.size())
        return false;
    auto it = std::search(text.begin(), text.end(), part.begin(), part.end(),
        [](char a, char b) { return foldAscii(a) == foldAscii(b); });
    return it != text.end();
}

bool isAllDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isAllAsciiLetters(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

std::string lowered(std::string text)
{
    for (auto& c : text)
        c = foldAscii(c);
    return text;
}

Contact::List byPinyin(Contact::List contacts)
{
    std::vector<std::pair<std::string, std::shared_ptr<Contact>>> keyed;
    keyed.reserve(contacts.size());
    for (auto& contact : contacts)
        keyed.emplace_back(lowered(contact->pinyinName()), std::move(contact));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Contact::List sorted;
    sorted.reserve(keyed.size());
    for (auto& entry : keyed)
        sorted.push_back(std::move(entry.second));
    return sorted;
}

} // namespace contactdocsearch

using namespace contactdocsearch;

void QZContactDoc::filterContentBySection(const Sections& sections, Sections& result, const std::string& text, bool)
{
    result.clear();
    result.emplace_back();
    Contact::List& found = result.front();
    if (isAllDigits(text)) {
        for (const auto& section : sections)
            for (const auto& contact : section)
                if (contact && containsIgnoringCase(contact->mobile(), text))
                    found.push_back(contact);
    } else if (isAllAsciiLetters(text)) {
        const std::string lower = lowered(text);
        for (const auto& section : sections)
            for (const auto& contact : section)
                if (contact
                    && (containsIgnoringCase(contact->firstPinyin(), lower)
                        || containsIgnoringCase(contact->pinyinName(), lower)))
                    found.push_back(contact);
    }
    for (const auto& section : sections)
        for (const auto& contact : section) {
            if (!contact || !containsIgnoringCase(contact->fullname(), text))
                continue;
            const bool listed = std::any_of(found.begin(), found.end(), [&](const auto& c) { return *c == *contact; });
            if (!listed)
                found.push_back(contact);
        }
}

bool QZContactDoc::isMatchContact(const Contact& contact, const std::string& key, const std::string& lower, bool digit,
                                  bool)
{
    if (digit) {
        if (containsIgnoringCase(contact.mobile(), lower))
            return true;
    } else if (containsIgnoringCase(contact.firstPinyin(), lower) || containsIgnoringCase(contact.pinyinName(), lower)) {
        return true;
    }
    return containsIgnoringCase(contact.fullname(), key);
}

std::array<Contact::List, 3> QZContactDoc::queryAllContacts(const std::string& text)
{
    std::array<Contact::List, 3> found;
    if (text.empty())
        return found;
    const std::string lower = lowered(text);
    const bool digit = isAllDigits(text);
    const bool alpha = isAllAsciiLetters(text);

    std::vector<std::string> ids = data_.withLock([](const Data& data) {
        std::vector<std::string> live;
        live.reserve(data.rawObjs.size());
        for (const auto& [id, item] : data.rawObjs)
            if (jsonStringAtPath(item, "status") != kItemStatusDeleted)
                live.push_back(id);
        return live;
    });
    const std::string me = QZUser::currentUser().userId();
    const auto myDepartments = getUserDepartments(me);
    for (const auto& contact : contactsForIds(ids, false)) {
        if (!Contact::qrb_isValid(contact) || !isMatchContact(*contact, text, lower, digit, alpha))
            continue;
        if (contact->isType(Contact::kTypeUser)) {
            if (isVisibleUser(contact->cid()))
                found[0].push_back(contact);
        } else if (contact->isType(Contact::kTypeDepartment)) {
            found[1].push_back(contact);
            if (std::find(myDepartments.begin(), myDepartments.end(), contact->cid()) != myDepartments.end())
                found[2].push_back(std::make_shared<Contact>(*getChatGroupWithId(contact->cid())));
        } else if (contact->isType(Contact::kTypeChatGroup)) {
            if (getChatGroupWithId(contact->cid())->isOwned())
                found[2].push_back(contact);
        }
    }
    for (auto& list : found)
        list = byPinyin(std::move(list));
    return found;
}
