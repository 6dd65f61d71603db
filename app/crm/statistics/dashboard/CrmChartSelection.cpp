/*
 * Turns a chart's remembered people, year and month into cache JSON and back, and works out the
 * counts, percentages and texts shown with the charts. Reading goes through crmChartReadSelection,
 * which checks each member by itself, so a damaged one reads as absent and the others survive.
 * Contacts without an id are dropped when stored and when read, and are left out of the id list.
 * Percentages are worked out in integers, and crmMonthOnMonthText words the result of
 * crmMonthOnMonth, with kCrmMoMFromZero reserved for growth from nothing.
 */
#include "crm/statistics/dashboard/CrmChartSelection.h"

#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZUser.h"
#include "contacts/Contact.h"
#include "contacts/QZContactDoc.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/statistics/charts/CrmLineChart.h"
#include "platform/graphics/Font.h"

Json crmChartUsersToCache(const CrmChartUsers& users)
{
    Json list = Json::array();
    for (const auto& contact : users)
        if (contact && !contact->cid().empty())
            list.push_back(contact->toCacaheDic());
    return list;
}

std::optional<CrmChartUsers> crmChartUsersFromCache(const Json& list)
{
    // An empty list still gives a value, so a caller can tell nobody chosen from nothing stored
    // and fall back to a default only for the latter.
    if (!list.is_array())
        return std::nullopt;
    CrmChartUsers users;
    for (const auto& entry : list)
        if (auto contact = Contact::fromCacaheDic(entry); contact && !contact->cid().empty())
            users.push_back(std::move(contact));
    return users;
}

CrmChartUsers crmChartDefaultUsers()
{
    const std::string me = QZUser::currentUser().userId();
    if (me.empty())
        return {};
    auto contact = QZContactDoc::instance().getContactWithId(me);
    if (!contact || contact->cid().empty())
        return {};
    return { contact };
}

std::vector<std::string> crmChartUserIds(const CrmChartUsers& users)
{
    std::vector<std::string> ids;
    for (const auto& contact : users)
        if (contact && !contact->cid().empty())
            ids.push_back(contact->cid());
    return ids;
}

std::string crmChartUserNames(const CrmChartUsers& users)
{
    std::string names;
    for (const auto& contact : users) {
        // Only null entries are skipped here; a contact without an id still gives its name, unlike
        // in crmChartUserIds.
        if (!contact)
            continue;
        if (!names.empty())
            names += "、";
        names += contact->fullname();
    }
    return names;
}

CrmChartStoredSelection crmChartReadSelection(const std::string& key, const char* usersMember)
{
    CrmChartStoredSelection out;
    const Json stored = CrmUtil::getValueforKey(key);
    if (!stored.is_object())
        return out;
    if (auto users = stored.find(usersMember); users != stored.end())
        out.users = crmChartUsersFromCache(*users);
    auto whole = [&](const char* member, std::int64_t low, std::int64_t high) -> std::optional<std::int64_t> {
        const auto it = stored.find(member);
        if (it == stored.end() || !it->is_number())
            return std::nullopt;
        // The range is tested on the double before the cast, and the negated form also turns NaN
        // away. The fraction is cut after the test, so a month of 2.7 reads as 2 while 12.5 is
        // above 12 and reads as absent.
        const double v = it->get<double>();
        if (!(v >= static_cast<double>(low) && v <= static_cast<double>(high)))
            return std::nullopt;
        return static_cast<std::int64_t>(v);
    };
    out.year = whole("year", 1, 9999);
    out.month = whole("month", 1, 12);
    return out;
}

std::vector<std::int64_t> crmCurveCounts(const Json& member)
{
    auto count = [](const Json& v) -> std::int64_t {
        if (v.is_number_integer())
            return std::max<std::int64_t>(0, v.get<std::int64_t>());
        if (v.is_number_unsigned())
            return static_cast<std::int64_t>(std::min<std::uint64_t>(v.get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()));
        if (v.is_number_float()) {
            // Fractions are cut, so 2.9 counts 2. The bound of 9e18 lies below the largest 64-bit
            // integer, which keeps the cast in range, and NaN fails both comparisons and counts 0.
            const double d = v.get<double>();
            return d > 0 && d < 9e18 ? static_cast<std::int64_t>(d) : 0;
        }
        return 0;
    };
    std::vector<std::int64_t> counts;
    if (member.is_array()) {
        // An entry that is no object still adds a 0, because the position in the list is the
        // month: index 0 is January.
        for (const auto& month : member)
            counts.push_back(month.is_object() ? count(month.value("count", Json())) : 0);
    } else if (member.is_object()) {
        const auto list = member.find("count");
        if (list != member.end() && list->is_array())
            for (const auto& v : *list)
                counts.push_back(count(v));
    }
    return counts;
}

std::int64_t crmMonthOnMonth(std::int64_t previous, std::int64_t current)
{
    if (previous == 0)
        return current != 0 ? kCrmMoMFromZero : 0;
    // 128-bit product: counts near the top of 64 bits still divide right.
    const __int128 change = (static_cast<__int128>(current) - previous) * 100 / previous;
    // Clamped to one below the reserved value, so a huge real change is not read as growth from a
    // month of 0.
    if (change >= kCrmMoMFromZero)
        return kCrmMoMFromZero - 1;
    if (change <= -kCrmMoMFromZero)
        return -(kCrmMoMFromZero - 1);
    return static_cast<std::int64_t>(change);
}

CrmPercentText crmMonthOnMonthText(std::int64_t change)
{
    static constexpr platform::Color kUp = platform::Color::rgb(255, 117, 106);
    static constexpr platform::Color kDown = platform::Color::rgb(59, 163, 117);
    if (change == 0)
        return { "0%", std::nullopt };
    if (change == kCrmMoMFromZero)
        return { "100%+", kUp };
    char text[32];
    // The number brings its own minus sign; only the plus has to be added.
    std::snprintf(text, sizeof text, change > 0 ? "+%lld%%" : "%lld%%", static_cast<long long>(change));
    return { text, change > 0 ? kUp : kDown };
}

CrmPercentText crmShareOfMaximum(std::int64_t valueCents, std::int64_t maximumCents)
{
    if (valueCents == 0 && maximumCents == 0)
        return { "0%", std::nullopt };
    if (maximumCents == 0)
        return { "超100%", std::nullopt, true };
    // The 128-bit product cannot overflow. 200 of 300 cents gives 66, and 1005 of 1000 gives 100,
    // which the second test below still catches.
    const __int128 share = static_cast<__int128>(valueCents) * 100 / maximumCents;
    // Above the maximum is above a hundred even where the whole per cent
    // truncates to 100.
    if (share > 100 || (maximumCents > 0 && valueCents > maximumCents))
        return { "超100%", std::nullopt, true };
    char text[32];
    std::snprintf(text, sizeof text, "%lld%%", static_cast<long long>(share));
    return { text, std::nullopt };
}

double crmYColumnWidth(const std::string& largestLabel)
{
    const double width = CrmLineChart::sizeOfString(largestLabel, 1e6, platform::Font::systemFont(12)).width;
    return std::min(width, kCrmYColumnMostWidth);
}
