/*
 * Fetches the submission statistics for a period and turns the reply into lists of contacts,
 * reports and counts. Each load takes a ticket from a shared counter, and only the reply to the
 * newest load reaches its completion, so quick changes of period cannot show an older result last.
 */
#include "work/reports/ReportStatistics.h"

#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "contacts/Contact.h"
#include "work/reports/QZReport.h"

namespace {

// A JSON true, a non-zero number, "1" and "true" all count.
bool statisticsFlag(const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0;
    if (value.is_string()) {
        const auto text = value.get<std::string>();
        // Text without a leading number converts to 0 and does not count, while "2" does.
        return text == "true" || text == "YES" || text == "yes" || (!text.empty() && std::atoll(text.c_str()) != 0);
    }
    return false;
}

} // namespace

ReportStatistics ReportStatistics::fromData(const Json& data)
{
    ReportStatistics statistics;
    // A failed load passes a null JSON value here and gets empty statistics.
    if (!data.is_object())
        return statistics;
    for (const auto& entry : jsonArrayAtPath(data, "committedUsers")) {
        if (!entry.is_object())
            continue;
        auto contact = Contact::fromDict(jsonDictionaryAtPath(entry, "userIdInfo"));
        if (!contact)
            continue;
        // An entry without a usable contact was skipped above, so everyone in delayed is also in
        // reported, as the same object.
        statistics.reported.push_back(contact);
        const auto delayed = entry.find("delayed");
        if (delayed != entry.end() && statisticsFlag(*delayed))
            statistics.delayed.push_back(contact);
    }
    statistics.unreported = Contact::fromDicts(jsonArrayAtPath(data, "uncommittedUsersInfo"));
    statistics.reports = QZModel::objectsWithArrayOfDictionaries<QZReport>(jsonArrayAtPath(data, "reportList/items"));
    // The server's own counts, which need not equal the lengths of the lists.
    statistics.committed = jsonIntegerAtPath(data, "committed", 0);
    statistics.uncommitted = jsonIntegerAtPath(data, "uncommitted", 0);
    return statistics;
}

ReportStatisticsLoader::ReportStatisticsLoader()
    : latest_(std::make_shared<std::uint64_t>(0))
    , pending_(std::make_shared<int>(0))
{
}

Json ReportStatisticsLoader::parameters(int displayMode, double selectedDate)
{
    // Mode 0 is sent as type 1. The fraction is cut before scaling, so 12.9 seconds becomes 12000
    // milliseconds.
    return Json { { "type", displayMode + 1 }, { "reportDate", std::int64_t(std::trunc(selectedDate)) * 1000 },
        { "offset", 0 }, { "limit", kLimit } };
}

void ReportStatisticsLoader::load(int displayMode, double selectedDate, Completion completion)
{
    const std::uint64_t ticket = ++*latest_;
    ++*pending_;
    std::weak_ptr<std::uint64_t> latest = latest_;
    std::weak_ptr<int> pending = pending_;
    apiRequest("reports/statistics", ApiRequestMethod::GET, parameters(displayMode, selectedDate),
        [latest, pending, ticket, completion = std::move(completion)](const Json& data,
            const std::optional<std::string>& message, const std::optional<std::string>& status) {
            // Counts down before the ticket check, because superseded requests were counted too.
            if (auto count = pending.lock())
                --*count;
            auto current = latest.lock();
            if (!current || *current != ticket)
                return;
            // For this status the completion still runs, with empty statistics and no message to
            // show.
            const bool silent = message && status && *status == kSilentStatus;
            if (completion)
                completion(ReportStatistics::fromData(message ? Json() : data), silent ? std::nullopt : message);
        });
}
