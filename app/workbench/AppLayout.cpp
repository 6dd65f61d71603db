/*
 * Turns the server's app lists, or the copy kept in LocalCache, into a layout and titles, and
 * builds the entries a grid shows. A successful fetch goes through readReply, storeReply and
 * shownLayoutOfReply; a failed one reads the two stored texts back, and both ways have to agree on
 * what a given reply looks like. visibleApps then makes entries from a list of codes. A change by
 * the user goes through layoutAfterChange, which writes under the same key as a reply does, so the
 * later write wins.
 */
#include "workbench/AppLayout.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/graphics/Image.h"
#include "store/LocalCache.h"

namespace AppLayout {

namespace {

// A reply's code: a whole number, or a text of one; anything else is 0.
long long replyCode(const Json& element)
{
    if (!element.is_object())
        return 0;
    const auto found = element.find("code");
    if (found == element.end())
        return 0;
    if (found->is_number_integer() || found->is_number_unsigned())
        return found->get<long long>();
    if (found->is_number_float()) {
        const double value = found->get<double>();
        // 3.7 counts as 3. The bound keeps the cast within what long long can hold; outside that
        // range it would be undefined.
        return std::isfinite(value) && std::abs(value) < 1e15 ? static_cast<long long>(value) : 0;
    }
    if (found->is_string()) {
        const std::string& text = found->get_ref<const std::string&>();
        try {
            std::size_t used = 0;
            // stoll throws for a text such as "abc" and for a number too big for long long; both
            // end as 0.
            const long long value = std::stoll(text, &used);
            return value;
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

// A list of the reply, read in place: a big reply is not copied.
const Json& replyList(const Json& data, const char* key)
{
    // Static, so that the reference stays valid after the return. Otherwise the result points into
    // data, which must outlive it.
    static const Json empty = Json::array();
    if (!data.is_object())
        return empty;
    const auto found = data.find(key);
    return found != data.end() && found->is_array() ? *found : empty;
}

std::string replyTitle(const Json& element)
{
    if (!element.is_object())
        return {};
    const auto found = element.find("title");
    return found != element.end() && found->is_string() ? found->get<std::string>() : std::string();
}

Json defaultMainList()
{
    Json main = Json::array();
    for (int code = 1; code <= kMoreAppCode; ++code)
        main.push_back(code);
    return main;
}

std::optional<Json> objectOfText(const std::optional<std::string>& text)
{
    // The loaders pass kUnsetValue as the fallback for a missing key, so the text "default" means
    // that nothing was stored.
    if (!text || *text == kUnsetValue)
        return std::nullopt;
    Json parsed = Json::parse(*text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

// The titles of a stored title object by code, with 13 -> "更多". A key that
// is no number or a title that is no text is left out.
std::map<int, std::string> titlesOfObject(const Json& object)
{
    std::map<int, std::string> titles;
    if (!object.is_object())
        return titles;
    for (const auto& [key, value] : object.items()) {
        if (!value.is_string())
            continue;
        try {
            std::size_t used = 0;
            const long long code = std::stoll(key, &used);
            // The whole key must be the number: "5" is taken, while "5a", "0" and "15" are not.
            if (used == key.size() && code >= 1 && code <= kEmptyAppCode)
                titles[int(code)] = value.get<std::string>();
        } catch (...) {
        }
    }
    titles[kMoreAppCode] = kMoreTitle;
    return titles;
}

} // namespace

const std::vector<CatalogueEntry>& catalogue()
{
    // The order matters: catalogueEntry finds code n at index n - 1, so a new code must go where
    // its number puts it.
    static const std::vector<CatalogueEntry> entries = {
        { 1, "外勤", "home_icon_business", "launchAttendance" },
        { 2, "汇报", "home_icon_report", "launchReport" },
        { 3, "任务", "home_icon_task", "launchTask" },
        { 4, "客户管理", "home_icon_crm", "launchCrm" },
        { 5, "日程", "home_icon_schedule", "launchCalendar" },
        { 6, "审批", "home_icon_approval", "launchReview" },
        { 7, "公告", "home_icon_announcement", "launchAnnouncement" },
        { 8, "网盘", "work_console_apps_cloud", "launchDocument" },
        { 9, "邮箱", "home_icon_email", "launchMail" },
        { 10, "投票", "home_icon_vote", "launchVote" },
        { 11, "考勤", "home_icon_workattendance", "launchKaoqin" },
        { 12, "项目", "project_home_icon", "launchProject" },
        { 13, kMoreTitle, "work_console_apps_more", "launchMore" },
        { 14, "WORK_CONSOLE_APP_EMPTY", "", "" },
    };
    return entries;
}

const CatalogueEntry* catalogueEntry(int code)
{
    const auto& entries = catalogue();
    if (code < 1 || code > int(entries.size()))
        return nullptr;
    return &entries[std::size_t(code - 1)];
}

std::map<int, std::string> defaultTitles()
{
    std::map<int, std::string> titles;
    for (const auto& entry : catalogue())
        titles[entry.code] = entry.title;
    return titles;
}

Json Layout::toJson() const
{
    Json out = { { "mainComponentIdList", main }, { "moreComponentIdList", more }, { "hiddenComponentIdList", hidden } };
    // layoutFromStoredText sets the flag again from the key's presence, so a loaded layout is
    // written back with or without the key, as it was.
    if (withMaxAppCode)
        out["maxAppCode"] = kMaxAppCode;
    return out;
}

ReplyLayout readReply(const Json& data)
{
    ReplyLayout reply;
    auto& layout = reply.layout;
    // A newer server's reply may hold hundreds of apps: the main codes are
    // looked up in a set, and only the titles a grid can show are kept (the
    // stored titles are read for codes 1 to 14 alone).
    std::unordered_set<long long> mainCodes;
    std::map<int, std::string> titles;
    auto keepTitle = [&titles](long long code, const Json& element) {
        // Called for elements whose code is dropped as a duplicate too, so the last element read
        // for a code gives its title.
        if (code >= 1 && code <= kEmptyAppCode)
            titles[int(code)] = replyTitle(element);
    };
    // The main list goes first because the other two are checked against mainCodes. Main 1, 2, 2
    // and more 2, 5 end as main 1, 2 and more 5.
    for (const auto& element : replyList(data, "mainConsoleComponentList")) {
        const long long code = replyCode(element);
        if (mainCodes.insert(code).second)
            layout.main.push_back(code);
        keepTitle(code, element);
    }
    for (const auto& element : replyList(data, "moreConsoleComponentList")) {
        const long long code = replyCode(element);
        if (!mainCodes.count(code))
            layout.more.push_back(code);
        keepTitle(code, element);
    }
    for (const auto& element : replyList(data, "hiddenConsoleComponentList")) {
        const long long code = replyCode(element);
        if (!mainCodes.count(code))
            layout.hidden.push_back(code);
        keepTitle(code, element);
    }
    for (const auto& [code, title] : titles)
        reply.titles[std::to_string(code)] = title;
    return reply;
}

void storeReply(const ReplyLayout& reply)
{
    // The layout rarely changes between fetches: reading is much cheaper for
    // the store than rewriting (these keys are written in this file alone, on
    // the main thread, so nothing comes between the two).
    auto& store = LocalCache::instance();
    // A reply's layout has no "maxAppCode" while a user's change writes one, so the first reply
    // after a change is stored even when its lists are the same.
    for (const auto& [text, key] : { std::pair { reply.layout.toJson().dump(), kAppsViewKey }, std::pair { reply.titles.dump(), kAppsTitleKey } })
        if (store.getValueForKey(key) != text)
            store.storeValueForKey(text, key);
}

StoredLayout loadStoredLayout()
{
    return layoutFromStoredText(LocalCache::instance().getValueForKey(kAppsViewKey, kUnsetValue));
}

StoredLayout layoutFromStoredText(const std::optional<std::string>& text)
{
    StoredLayout stored;
    // Stands until a list from the text replaces it, so an unset or unreadable text returns it
    // with isDefault still true.
    stored.layout.main = defaultMainList();
    const auto object = objectOfText(text);
    if (!object)
        return stored;
    // Each list on its own: one that is not an array costs only itself.
    auto list = [&](const char* key) -> std::optional<Json> {
        const auto found = object->find(key);
        if (found == object->end())
            return Json::array();
        if (!found->is_array())
            return std::nullopt;
        return *found;
    };
    if (auto main = list("mainComponentIdList")) {
        stored.layout.main = std::move(*main);
        stored.isDefault = false;
    }
    if (auto more = list("moreComponentIdList"))
        stored.layout.more = std::move(*more);
    if (auto hidden = list("hiddenComponentIdList"))
        stored.layout.hidden = std::move(*hidden);
    stored.layout.withMaxAppCode = object->contains("maxAppCode");
    return stored;
}

std::optional<std::map<int, std::string>> loadStoredTitles()
{
    return titlesFromStoredText(LocalCache::instance().getValueForKey(kAppsTitleKey, kUnsetValue));
}

std::optional<std::map<int, std::string>> titlesFromStoredText(const std::optional<std::string>& text)
{
    const auto object = objectOfText(text);
    if (!object)
        return std::nullopt;
    // An empty object still gives a map, holding 13 alone, whereas an unset text gives nothing.
    return titlesOfObject(*object);
}

ShownLayout loadShownLayout()
{
    return { loadStoredLayout(), loadStoredTitles() };
}

ShownLayout shownLayoutOfReply(ReplyLayout reply)
{
    // The main list is always written from a reply, so it is never the
    // default one; "maxAppCode" is not written from a reply.
    ShownLayout shown;
    shown.stored.layout = std::move(reply.layout);
    shown.stored.layout.withMaxAppCode = false;
    shown.stored.isDefault = false;
    // The same filter as for stored titles: codes outside 1 to 14 drop out and 13 gets its fixed
    // title, just as after reading back.
    shown.titles = titlesOfObject(reply.titles);
    return shown;
}

ShownLayout shownLayoutAfterFetch(const Json& data, const std::optional<std::string>& message)
{
    if (message)
        return loadShownLayout();
    auto reply = readReply(data);
    // Has to come before the next line, which moves the lists out of the reply.
    storeReply(reply);
    return shownLayoutOfReply(std::move(reply));
}

std::optional<int> shownCode(const Json& element)
{
    if (!element.is_number())
        return std::nullopt;
    const double value = element.get<double>();
    if (!std::isfinite(value))
        return std::nullopt;
    // Cut first, then checked: 14.9 shows as 14, while 0.5 becomes 0 and is skipped. The check
    // also keeps the cast to int in range.
    const double whole = std::trunc(value);
    if (whole < 1 || whole > kEmptyAppCode)
        return std::nullopt;
    return int(whole);
}

// Follows the order of apps. A kept entry is the same object as in current, so its badge text
// survives and its title is not read again from titles; a change to it is seen by whoever else
// holds it.
std::vector<std::shared_ptr<CustomApps>> visibleApps(const Json& apps,
    const std::vector<std::shared_ptr<CustomApps>>& current, const std::map<int, std::string>& titles,
    const std::set<int>& appsNew)
{
    std::vector<std::shared_ptr<CustomApps>> entries;
    if (!apps.is_array())
        return entries;
    for (const auto& element : apps) {
        const auto code = shownCode(element);
        if (!code)
            continue;
        std::shared_ptr<CustomApps> entry;
        for (const auto& candidate : current)
            if (candidate && candidate->type == *code) {
                entry = candidate;
                break;
            }
        if (!entry) {
            // Not null here: shownCode lets 1 to 14 through and the catalogue has an entry for
            // each of them.
            const auto* known = catalogueEntry(*code);
            entry = std::make_shared<CustomApps>();
            entry->type = *code;
            const auto title = titles.find(*code);
            entry->title = title != titles.end() && !title->second.empty() ? title->second : std::string(known->title);
            if (*known->icon)
                entry->icon = bundleImage(known->icon);
            entry->launcher = known->launcher;
        }
        // Set on kept entries as well, so the mark goes away once the code has left appsNew.
        entry->bNew = appsNew.count(*code) > 0;
        entries.push_back(entry);
    }
    return entries;
}

// leaving is not taken out of shown here, so shown must come without it. It is appended to
// anotherApps in place, so the caller's own list changes too. A main grid showing 1, 3, 13 with 2
// leaving and 5 in the other list gives main 1, 3 and more 5, 2.
Layout layoutAfterChange(bool mainGrid, const std::vector<std::shared_ptr<CustomApps>>& shown, Json& anotherApps,
    const Json& hidden, const CustomApps* leaving)
{
    // The More tile stays out by its code: a server app titled "更多" is an
    // app like any other and is saved.
    Json codes = Json::array();
    for (const auto& entry : shown)
        if (entry && entry->type != kMoreAppCode)
            codes.push_back(entry->type);
    // push_back throws on a JSON value that is neither an array nor null, such as a text.
    if (!anotherApps.is_array())
        anotherApps = Json::array();
    if (leaving && leaving->type != kMoreAppCode)
        anotherApps.push_back(leaving->type);
    Layout layout;
    layout.withMaxAppCode = true;
    // For the More screen the roles swap: the shown codes become its list and anotherApps is the
    // main one.
    layout.main = mainGrid ? codes : anotherApps;
    layout.more = mainGrid ? anotherApps : codes;
    layout.hidden = hidden.is_array() ? hidden : Json::array();
    LocalCache::instance().storeValueForKey(layout.toJson().dump(), kAppsViewKey);
    return layout;
}

std::size_t mainAppCount(const std::vector<std::shared_ptr<CustomApps>>& shown)
{
    return std::size_t(std::count_if(shown.begin(), shown.end(),
        [](const auto& entry) { return entry && entry->type != kMoreAppCode; }));
}

bool mainGridIsFull(const std::vector<std::shared_ptr<CustomApps>>& shown)
{
    // Twelve apps and the More tile, 13 entries in all, make a full grid. layoutAfterChange sets
    // no limit itself, so this has to be asked before an app is added.
    return mainAppCount(shown) >= kMainAppsLimit;
}

} // namespace AppLayout
