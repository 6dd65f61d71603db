/*
 * Keeps the invitees and the busy maps received for them, filed by local day.
 * getRemoteSuggestedTimeIn wraps requestSuggestedTimeIn, which builds and sends the request, and
 * files the days of the reply before passing it on. Storing and lookup both go through keyForDate,
 * so any moment of a day finds that day's map.
 */
#include "work/calendar/OASuggestedTimeDataSource.h"

#include <nlohmann/json.hpp>

#include <cinttypes>
#include <cstdio>

#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/categories/CalendarAdditions.h"
#include "contacts/Contact.h"
#include "work/calendar/OASuggestedTime.h"

namespace {

constexpr const char* kSuggestedTimeApi = "schedule/sug";

// Turns seconds into milliseconds and drops the rest: 1.2345 becomes 1234. An absent bound is sent
// as 0.
std::int64_t suggestedTimeMs(std::optional<double> seconds)
{
    return static_cast<std::int64_t>(seconds.value_or(0) * 1000);
}

} // namespace

std::shared_ptr<OASuggestedTimeDataSource> OASuggestedTimeDataSource::initWithUsersDepartmentsQuns(ContactList users,
    ContactList departs, ContactList quns)
{
    // Shared ownership is what lets weak_from_this work in getRemoteSuggestedTimeIn; with a source
    // on the stack the reply's days would not be kept.
    auto source = std::make_shared<OASuggestedTimeDataSource>();
    source->users_ = std::move(users);
    source->departs_ = std::move(departs);
    source->quns_ = std::move(quns);
    return source;
}

const Calendar& OASuggestedTimeDataSource::calendar() const { return Calendar::defaultCalendar(); }

std::string OASuggestedTimeDataSource::keyForDate(double date)
{
    const auto parts = Calendar::defaultCalendar().components(date);
    char key[32];
    std::snprintf(key, sizeof key, "%04d-%02d-%02d", parts.year, parts.month, parts.day);
    return key;
}

std::optional<double> OASuggestedTimeDataSource::dateForKey(const std::string& key)
{
    int year = 0, month = 0, day = 0;
    char rest = 0;
    // The trailing %c catches leftovers: "2024-03-05x" fills four fields instead of three and is
    // refused.
    if (std::sscanf(key.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &rest) != 3 || month < 1 || month > 12 || day < 1
        || day > 31)
        return std::nullopt;
    const double date = Calendar::defaultCalendar().dateFromComponents(year, month, day);
    // Formatting the date again must give the same text. This refuses "2024-3-5", whose key is
    // "2024-03-05", and days the month lacks, such as "2023-02-30".
    if (keyForDate(date) != key)
        return std::nullopt;
    return date;
}

OATimeRange OASuggestedTimeDataSource::wholeDaysAround(double date, int before, int after)
{
    const auto& calendar = Calendar::defaultCalendar();
    // Goes to midnight before counting days. For 10 March 14:00 with one day on each side, the
    // range runs from 9 March 00:00 to 12 March 00:00, hence the extra day at the end.
    const double day = calendar.startOfDay(date);
    return OATimeRange(calendar.dateByAddingDays(day, -before), calendar.dateByAddingDays(day, after + 1));
}

std::shared_ptr<OASuggestedTime> OASuggestedTimeDataSource::getLocalSuggestedTimeInDay(double date) const
{
    const auto found = allSuggestedTimes_.find(keyForDate(date));
    return found == allSuggestedTimes_.end() ? nullptr : found->second;
}

void OASuggestedTimeDataSource::getRemoteSuggestedTimeIn(const OATimeRange& range, ApiCompletion completion)
{
    // A weak pointer, so a pending request does not keep the source alive. If the source is gone,
    // the completion still gets the reply but no day is filed.
    std::weak_ptr<OASuggestedTimeDataSource> weak = weak_from_this();
    requestSuggestedTimeIn(OATimeRange(range.startTime(), range.endTime()),
        [weak, completion](const Json& data, const std::optional<std::string>& message,
            const std::optional<std::string>& status) {
            // Without a completion the reply is dropped whole, its days included.
            if (!completion)
                return;
            auto self = weak.lock();
            // Days are filed before the completion runs, so it can already read them through
            // getLocalSuggestedTimeInDay.
            if (self && !message) {
                for (const auto& day : OASuggestedTime::instancesFromDictionary(data))
                    self->allSuggestedTimes_[keyForDate(day->date())] = day;
            }
            completion(data, message, status);
        });
}

void OASuggestedTimeDataSource::requestSuggestedTimeIn(const OATimeRange& range, ApiCompletion completion)
{
    Json params = { { "startDate", suggestedTimeMs(range.startTime()) }, { "endDate", suggestedTimeMs(range.endTime()) } };
    // Both id lists are optional in the request: a key is left out rather than sent with an empty
    // list.
    if (!users_.empty())
        params["refUsers"] = Contact::toIds(users_);
    // Departments, then chat groups: one list, built once in linear time.
    Json groups = Json::array();
    // Ids are appended one by one so that refGroups stays a flat list, not a list of two lists.
    for (const auto* list : { &departs_, &quns_ }) {
        const Json ids = Contact::toIds(*list);
        for (const auto& id : ids)
            groups.push_back(id);
    }
    if (!groups.empty())
        params["refGroups"] = std::move(groups);
    apiRequest(kSuggestedTimeApi, ApiRequestMethod::POST, params, std::move(completion));
}
