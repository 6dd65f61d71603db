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

// One searchable item of the directory with its texts folded to lower case
// once.
struct QZContactDoc::SearchRow {
    ContactPtr contact;
    UserPtr user;      // for a user: asked whether he is visible
    ThreadPtr group;   // for a chat group: asked whether I am a member
    std::string firstPinyin;
    std::string pinyinName;
    std::string mobile;
    std::string fullname;
    std::uint64_t type = Contact::kTypeUnknown;
};

std::shared_ptr<const std::vector<QZContactDoc::SearchRow>> QZContactDoc::searchRows()
{
    std::uint64_t stamp = 0;
    std::vector<std::string> ids;
    auto cached = data_.withLock([&](const Data& data) -> std::shared_ptr<const std::vector<SearchRow>> {
        stamp = data.changes;
        if (data.searchRows && data.searchRowsAt == data.changes)
            return data.searchRows;
        ids.reserve(data.rawObjs.size());
        for (const auto& [id, item] : data.rawObjs)
            if (jsonStringAtPath(item, "status") != kItemStatusDeleted)
                ids.push_back(id);
        return nullptr;
    });
    if (cached)
        return cached;
    auto rows = std::make_shared<std::vector<SearchRow>>();
    rows->reserve(ids.size());
    for (auto& contact : contactsForIds(ids, false)) {
        if (!Contact::qrb_isValid(contact))
            continue;
        SearchRow row;
        row.type = contact->contactType();
        if (row.type == Contact::kTypeUser)
            row.user = getUserWithId(contact->cid());
        else if (row.type == Contact::kTypeChatGroup)
            row.group = getChatGroupWithId(contact->cid());
        else if (row.type != Contact::kTypeDepartment)
            continue;
        row.firstPinyin = lowered(contact->firstPinyin());
        row.pinyinName = lowered(contact->pinyinName());
        row.mobile = lowered(contact->mobile());
        row.fullname = lowered(contact->fullname());
        row.contact = std::move(contact);
        rows->push_back(std::move(row));
    }
    // In pinyin order once, so the matches of a keystroke come out sorted.
    std::stable_sort(rows->begin(), rows->end(),
        [](const SearchRow& a, const SearchRow& b) { return a.pinyinName < b.pinyinName; });
    data_.withLock([&](Data& data) {
        if (data.changes == stamp) {
            data.searchRows = rows;
            data.searchRowsAt = stamp;
        }
    });
    return rows;
}

std::array<Contact::List, 3> QZContactDoc::queryAllContacts(const std::string& text)
{
    std::array<Contact::List, 3> found;
    if (text.empty())
        return found;
    const std::string lower = lowered(text);
    const bool digit = isAllDigits(text);
    const auto rows = searchRows();
    const auto myDepartments = getUserDepartments(QZUser::currentUser().userId());
    found[0].reserve(rows->size());
    // The rule of isMatchContact, on texts folded once: a plain search.
    auto holds = [&lower](const std::string& text) { return text.find(lower) != std::string::npos; };
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < rows->size(); ++i) {
        const SearchRow& row = (*rows)[i];
        // A short text matches most of the directory, and each match takes
        // a reference to its contact: ask for the contacts ahead early, so
        // the memory they sit in is there when the loop comes to them.
        if (i + kAhead < rows->size()) {
            const SearchRow& ahead = (*rows)[i + kAhead];
            __builtin_prefetch(reinterpret_cast<const char*>(ahead.contact.get()) - 16, 1);
            if (ahead.user)
                __builtin_prefetch(ahead.user.get(), 1);
        }
        const bool match = (digit ? holds(row.mobile) : holds(row.firstPinyin) || holds(row.pinyinName))
            || holds(row.fullname);
        if (!match)
            continue;
        if (row.type == Contact::kTypeUser) {
            if (row.user->isUserVisible())
                found[0].push_back(row.contact);
        } else if (row.type == Contact::kTypeDepartment) {
            found[1].push_back(row.contact);
            if (std::find(myDepartments.begin(), myDepartments.end(), row.contact->cid()) != myDepartments.end())
                found[2].push_back(std::make_shared<Contact>(*getChatGroupWithId(row.contact->cid())));
        } else if (row.group->isOwned()) {
            found[2].push_back(row.contact);
        }
    }
    return found;
}
