#include "contacts/QZContactDoc.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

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

// The whole-directory search's rows in pinyin order, and over their texts
// (folded to lower case once) an index of every place a text can start to
// match, bucketed by the two bytes found there: a keystroke reads only the
// places that begin like the text typed, and finds them in row order.
struct QZContactDoc::SearchIndex {
    enum Field : std::uint8_t { kInitials = 1, kPinyin = 2, kMobile = 4, kName = 8 };
    static constexpr std::uint8_t kLetterFields = kInitials | kPinyin | kName;
    static constexpr std::uint8_t kDigitFields = kMobile | kName;
    // A place is its text's number and its offset in one word.
    static constexpr std::uint32_t kOffsetBits = 8;
    static constexpr std::uint32_t kMaxOffset = (1u << kOffsetBits) - 1;
    static constexpr std::size_t kMaxTexts = std::size_t(1) << (32 - kOffsetBits);

    enum class Kind : std::uint8_t { User, Department, ChatGroup };
    // A row's contact is contacts[row]; a chat group's record (asked whether
    // I am a member) is groups[group].
    struct Row {
        std::uint32_t firstText = 0;
        std::uint32_t textCount = 0;
        std::uint32_t group = 0;
        Kind kind = Kind::User;
    };
    struct Text {
        std::uint32_t start = 0;
        std::uint32_t length = 0;
        std::uint32_t row = 0;
        std::uint8_t field = 0;
    };

    std::vector<Row> rows;
    Contact::List contacts;
    std::vector<ThreadPtr> groups;
    // The members' deleted flags as they were when the rows were chosen:
    // deleted members have no row, so a keystroke asks no record.
    std::uint64_t visibilityAt = 0;
    std::string pool;
    std::vector<Text> texts;
    // Places of the bucket k are places[bucketStart[k] .. bucketStart[k + 1]).
    std::vector<std::uint32_t> bucketStart;
    std::vector<std::uint32_t> places;
    // Texts longer than the offsets a place can hold: read whole each time.
    std::vector<std::uint32_t> longTexts;
    bool indexed = false;

    std::string_view textOf(const Text& text) const { return std::string_view(pool).substr(text.start, text.length); }
    static bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
    static std::uint32_t bucketOf(char a, char b)
    {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 8 | static_cast<unsigned char>(b);
    }

    void addText(std::uint32_t row, std::uint8_t field, std::string_view text)
    {
        if (text.empty())
            return;
        texts.push_back({ static_cast<std::uint32_t>(pool.size()), static_cast<std::uint32_t>(text.size()), row, field });
        pool.append(text);
    }

    // Every place where a text of two bytes or more can start: not inside a
    // character, so a text typed (which starts with a character) is found
    // wherever it is.
    template <class Visit>
    void forEachPlace(const Text& text, Visit&& visit) const
    {
        const std::string_view body = textOf(text);
        const std::size_t last = std::min<std::size_t>(body.size() - 1, kMaxOffset + 1);
        for (std::size_t offset = 0; offset < last; ++offset)
            if (!isContinuationByte(body[offset]))
                visit(static_cast<std::uint32_t>(offset), bucketOf(body[offset], body[offset + 1]));
    }

    void buildPlaces()
    {
        if (texts.size() >= kMaxTexts || pool.size() >= std::numeric_limits<std::uint32_t>::max())
            return;
        bucketStart.assign((1u << 16) + 1, 0);
        for (const auto& text : texts)
            forEachPlace(text, [&](std::uint32_t, std::uint32_t bucket) { ++bucketStart[bucket + 1]; });
        for (std::size_t k = 1; k < bucketStart.size(); ++k)
            bucketStart[k] += bucketStart[k - 1];
        places.resize(bucketStart.back());
        std::vector<std::uint32_t> next(bucketStart.begin(), bucketStart.end() - 1);
        for (std::uint32_t t = 0; t < texts.size(); ++t) {
            forEachPlace(texts[t], [&](std::uint32_t offset, std::uint32_t bucket) {
                places[next[bucket]++] = t << kOffsetBits | offset;
            });
            if (texts[t].length > kMaxOffset + 2)
                longTexts.push_back(t);
        }
        indexed = true;
    }

    // Rows (ascending, so in pinyin order) with a text of the fields that
    // holds `lower`.
    std::vector<std::uint32_t> matchingRows(std::string_view lower, std::uint8_t fields) const
    {
        std::vector<std::uint32_t> found;
        if (lower.empty())
            return found;
        auto holds = [&](const Text& text) { return (text.field & fields) && textOf(text).find(lower) != std::string_view::npos; };
        if (!indexed || lower.size() < 2 || isContinuationByte(lower[0])) {
            // One byte matches too widely for the places to pay; a text that
            // starts inside a character is no text typed. Read every row.
            for (std::uint32_t r = 0; r < rows.size(); ++r)
                for (std::uint32_t t = rows[r].firstText; t < rows[r].firstText + rows[r].textCount; ++t)
                    if (holds(texts[t])) {
                        found.push_back(r);
                        break;
                    }
            return found;
        }
        const std::uint32_t bucket = bucketOf(lower[0], lower[1]);
        const std::string_view rest = lower.substr(2);
        for (std::uint32_t i = bucketStart[bucket]; i < bucketStart[bucket + 1]; ++i) {
            const Text& text = texts[places[i] >> kOffsetBits];
            if (!(text.field & fields) || (!found.empty() && found.back() == text.row))
                continue;
            const std::uint32_t offset = (places[i] & kMaxOffset) + 2;
            if (text.length - offset < rest.size())
                continue;
            if (std::string_view(pool).substr(text.start + offset, rest.size()) == rest)
                found.push_back(text.row);
        }
        bool more = false;
        for (const auto t : longTexts)
            if (holds(texts[t])) {
                found.push_back(texts[t].row);
                more = true;
            }
        if (more) {
            std::sort(found.begin(), found.end());
            found.erase(std::unique(found.begin(), found.end()), found.end());
        }
        return found;
    }
};

std::vector<std::string> QZContactDoc::idsInDirectoryOrder(const Data& data) const
{
    std::vector<std::string> ids;
    ids.reserve(data.byId.size());
    for (const auto* kind : { &data.employees.slotById, &data.departments.slotById, &data.chatGroups.slotById }) {
        std::vector<std::pair<std::size_t, const std::string*>> slots;
        slots.reserve(kind->size());
        for (const auto& [id, slot] : *kind)
            slots.emplace_back(slot, &id);
        std::sort(slots.begin(), slots.end());
        for (const auto& slot : slots)
            ids.push_back(*slot.second);
    }
    return ids;
}

std::shared_ptr<const QZContactDoc::SearchIndex> QZContactDoc::currentSearchIndex()
{
    const std::uint64_t visibility = QPAddressBookUser::visibilityChanges();
    auto current = data_.withLock([&](Data& data) -> std::shared_ptr<const SearchIndex> {
        data.searched = true;
        if (data.searchIndex && data.searchIndexAt == data.changes && data.searchIndex->visibilityAt == visibility)
            return data.searchIndex;
        return nullptr;
    });
    if (!current)
        buildSearchIndexBehind();
    return current;
}

bool QZContactDoc::isSearchIndexReady()
{
    const std::uint64_t visibility = QPAddressBookUser::visibilityChanges();
    return data_.withLock([&](const Data& data) {
        return data.searchIndex && data.searchIndexAt == data.changes && data.searchIndex->visibilityAt == visibility;
    });
}

std::shared_ptr<const QZContactDoc::SearchIndex> QZContactDoc::searchIndex(bool searching)
{
    std::uint64_t stamp = 0;
    // Read before any flag is, so a deletion while the rows are chosen makes
    // the next keystroke choose them again.
    const std::uint64_t visibility = QPAddressBookUser::visibilityChanges();
    std::vector<std::string> ids;
    auto cached = data_.withLock([&](Data& data) -> std::shared_ptr<const SearchIndex> {
        stamp = data.changes;
        if (searching)
            data.searched = true;
        if (data.searchIndex && data.searchIndexAt == data.changes && data.searchIndex->visibilityAt == visibility)
            return data.searchIndex;
        // In directory order, so rows of equal pinyin keep one order.
        ids = idsInDirectoryOrder(data);
        return nullptr;
    });
    if (cached)
        return cached;
    struct Keyed {
        std::string pinyin;
        SearchIndex::Kind kind = SearchIndex::Kind::User;
        ContactPtr contact;
        ThreadPtr group;
        std::array<std::string, 4> texts;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(ids.size());
    for (auto& contact : contactsForIds(ids, false)) {
        if (!Contact::qrb_isValid(contact))
            continue;
        Keyed entry;
        const auto type = contact->contactType();
        if (type == Contact::kTypeUser) {
            if (!getUserWithId(contact->cid())->isUserVisible())
                continue;
            entry.kind = SearchIndex::Kind::User;
        } else if (type == Contact::kTypeChatGroup) {
            entry.kind = SearchIndex::Kind::ChatGroup;
            entry.group = getChatGroupWithId(contact->cid());
        } else if (type == Contact::kTypeDepartment) {
            entry.kind = SearchIndex::Kind::Department;
        } else {
            continue;
        }
        entry.texts = { lowered(contact->firstPinyin()), lowered(contact->pinyinName()), lowered(contact->mobile()),
            lowered(contact->fullname()) };
        entry.pinyin = entry.texts[1];
        entry.contact = std::move(contact);
        keyed.push_back(std::move(entry));
    }
    // In pinyin order once, so the matches of a keystroke come out sorted.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.pinyin < b.pinyin; });
    auto index = std::make_shared<SearchIndex>();
    index->visibilityAt = visibility;
    index->rows.reserve(keyed.size());
    index->contacts.reserve(keyed.size());
    index->texts.reserve(keyed.size() * 4);
    constexpr std::uint8_t kFields[] = { SearchIndex::kInitials, SearchIndex::kPinyin, SearchIndex::kMobile,
        SearchIndex::kName };
    for (auto& entry : keyed) {
        const auto row = static_cast<std::uint32_t>(index->rows.size());
        SearchIndex::Row indexed;
        indexed.kind = entry.kind;
        if (entry.kind == SearchIndex::Kind::ChatGroup) {
            indexed.group = static_cast<std::uint32_t>(index->groups.size());
            index->groups.push_back(std::move(entry.group));
        }
        indexed.firstText = static_cast<std::uint32_t>(index->texts.size());
        for (std::size_t f = 0; f < entry.texts.size(); ++f)
            index->addText(row, kFields[f], entry.texts[f]);
        indexed.textCount = static_cast<std::uint32_t>(index->texts.size()) - indexed.firstText;
        index->rows.push_back(indexed);
        index->contacts.push_back(std::move(entry.contact));
    }
    keyed = {};
    index->pool.shrink_to_fit();
    index->buildPlaces();
    data_.withLock([&](Data& data) {
        if (data.changes == stamp) {
            data.searchIndex = index;
            data.searchIndexAt = stamp;
        }
    });
    return index;
}

std::array<SharedContactList, 3> QZContactDoc::searchPlainly(const std::string& lower, bool digit)
{
    const std::uint8_t fields = digit ? SearchIndex::kDigitFields : SearchIndex::kLetterFields;
    constexpr std::uint8_t kFields[] = { SearchIndex::kInitials, SearchIndex::kPinyin, SearchIndex::kMobile,
        SearchIndex::kName };
    // The rows the index would have, each kept when one of its texts of the
    // fields holds the text typed (folded as the index folds them).
    const auto holdsAny = [&](const std::array<std::string_view, 4>& texts) {
        for (std::size_t f = 0; f < texts.size(); ++f)
            if ((kFields[f] & fields) && containsIgnoringCase(texts[f], lower))
                return true;
        return false;
    };
    struct Match {
        std::string id;
        std::string pinyin;
        SearchIndex::Kind kind = SearchIndex::Kind::User;
        // Matched through its contact's texts (departments, chat groups and
        // a member whose record lacks its pinyin); else already matched.
        bool throughContact = false;
        ContactPtr contact;
        ThreadPtr group;
    };
    std::vector<Match> matches;
    // Members are nearly the whole directory: each is matched on its own
    // record's texts, so a keystroke before the index makes a contact only
    // for the members it finds. The rest are few and read as the index
    // reads them. All in directory order, which rows of equal pinyin keep.
    data_.withLock([&](const Data& data) {
        for (const auto& user : data.employees.slots) {
            if (!user || !user->isUserVisible() || user->isSecretary())
                continue;
            Match match;
            const bool holds = user->readSearchTexts(
                [&](std::string_view initials, std::string_view pinyin, std::string_view mobile,
                    std::string_view name) {
                    if (initials.empty() || pinyin.empty()) {
                        match.throughContact = true;
                        return true;
                    }
                    if (!holdsAny({ initials, pinyin, mobile, name }))
                        return false;
                    match.pinyin = lowered(std::string(pinyin));
                    return true;
                });
            if (!holds)
                continue;
            match.id = user->userID();
            matches.push_back(std::move(match));
        }
        for (const auto& department : data.departments.slots)
            if (department)
                matches.push_back({ department->departId(), {}, SearchIndex::Kind::Department, true, {}, {} });
        for (const auto& group : data.chatGroups.slots)
            if (group)
                matches.push_back({ group->targetId(), {}, SearchIndex::Kind::ChatGroup, true, {}, {} });
    });
    std::vector<std::string> ids;
    ids.reserve(matches.size());
    for (const auto& match : matches)
        ids.push_back(match.id);
    auto contacts = contactsAt(ids, false);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        Match& match = matches[i];
        ContactPtr& contact = contacts[i];
        if (!Contact::qrb_isValid(contact))
            continue;
        const auto type = contact->contactType();
        const bool expected = match.kind == SearchIndex::Kind::User ? type == Contact::kTypeUser
            : match.kind == SearchIndex::Kind::Department            ? type == Contact::kTypeDepartment
                                                                     : type == Contact::kTypeChatGroup;
        if (!expected)
            continue;
        if (match.throughContact) {
            const std::string initials = contact->firstPinyin();
            std::string pinyin = contact->pinyinName();
            const std::string mobile = contact->mobile();
            const std::string name = contact->fullname();
            if (!holdsAny({ initials, pinyin, mobile, name }))
                continue;
            match.pinyin = lowered(std::move(pinyin));
        }
        if (match.kind == SearchIndex::Kind::ChatGroup)
            match.group = getChatGroupWithId(contact->cid());
        match.contact = std::move(contact);
        if (kept != i)
            matches[kept] = std::move(match);
        ++kept;
    }
    matches.resize(kept);
    std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) { return a.pinyin < b.pinyin; });
    const auto myDepartments = getUserDepartments(QZUser::currentUser().userId());
    Contact::List users, departments, groups;
    for (auto& match : matches) {
        switch (match.kind) {
        case SearchIndex::Kind::User:
            users.push_back(std::move(match.contact));
            break;
        case SearchIndex::Kind::Department: {
            const std::string id = match.contact->cid();
            if (std::find(myDepartments.begin(), myDepartments.end(), id) != myDepartments.end())
                groups.push_back(std::make_shared<Contact>(*getChatGroupWithId(id)));
            departments.push_back(std::move(match.contact));
            break;
        }
        case SearchIndex::Kind::ChatGroup:
            if (match.group->isOwned())
                groups.push_back(std::move(match.contact));
            break;
        }
    }
    return { SharedContactList(std::move(users)), SharedContactList(std::move(departments)),
        SharedContactList(std::move(groups)) };
}

std::array<SharedContactList, 3> QZContactDoc::queryAllContacts(const std::string& text)
{
    std::array<SharedContactList, 3> found;
    if (text.empty())
        return found;
    const std::string lower = lowered(text);
    const bool digit = isAllDigits(text);
    // A keystroke before the index is ready (just after a launch's restore,
    // or a merge) reads the records instead of waiting for it.
    const auto index = currentSearchIndex();
    if (!index)
        return searchPlainly(lower, digit);
    const auto myDepartments = getUserDepartments(QZUser::currentUser().userId());
    // The rule of isMatchContact, on texts folded once. People and
    // departments are handed out as rows of the index; chat groups are few,
    // and department chats are made here.
    auto rows = index->matchingRows(lower, digit ? SearchIndex::kDigitFields : SearchIndex::kLetterFields);
    std::vector<std::uint32_t> departments;
    Contact::List groups;
    std::size_t users = 0;
    for (const auto r : rows) {
        const SearchIndex::Row& row = index->rows[r];
        switch (row.kind) {
        case SearchIndex::Kind::User:
            rows[users++] = r;
            break;
        case SearchIndex::Kind::Department: {
            departments.push_back(r);
            const std::string id = index->contacts[r]->cid();
            if (std::find(myDepartments.begin(), myDepartments.end(), id) != myDepartments.end())
                groups.push_back(std::make_shared<Contact>(*getChatGroupWithId(id)));
            break;
        }
        case SearchIndex::Kind::ChatGroup:
            if (index->groups[row.group]->isOwned())
                groups.push_back(index->contacts[r]);
            break;
        }
    }
    rows.resize(users);
    const std::shared_ptr<const Contact::List> contacts(index, &index->contacts);
    found[0] = SharedContactList(contacts, std::move(rows));
    found[1] = SharedContactList(contacts, std::move(departments));
    found[2] = SharedContactList(std::move(groups));
    return found;
}
