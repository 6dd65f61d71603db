// Dates: the texts of times the service sends (milliseconds, date texts,
// internet dates), every display style of them, and the shared calendar's
// arithmetic on the components screens and day pickers give it.
//
// Input lines: milliseconds text, date text, then year, month, day, hour,
// minute, second, a moment in seconds.
#include "FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>

#include "SDK/categories/CalendarAdditions.h"
#include "SDK/categories/DateConversion.h"
#include "SDK/categories/StringAdditions.h"
#include "SDK/categories/StringDateDisplay.h"

namespace {

int asInt(std::string_view line)
{
    return static_cast<int>(std::clamp<std::int64_t>(fuzzInteger(line), INT_MIN, INT_MAX));
}

void fuzzDates(std::string_view data)
{
    const auto lines = fuzzLines(data, 9);
    const std::string_view milliseconds = lines[0];
    using Style = std::string (*)(std::string_view);
    for (Style style : { formatedDateString, formatedDateStringStyle0, formatedDateStringStyle01,
             formatedDateStringStyle02, formatedDateStringStyle03, formatedDateStringStyle04,
             formatedDateStringStyle1, formatedDateStringStyleFull, formatedDateStringStyle3,
             formatedDateStringStyle4, formatedDateStringStyle5, formatedDateStringStyle6,
             formatedDateStringStyle6_1, formatedDateStringStyle7, formatedDateStringStyle8,
             formatedDateStringStyle9, formatedDateStringStyle10, formatedDateStringStyle11,
             formatedDateStringStyle12, formatedDateStringStyleForSearch, formatedDateStringStyleForWorkConsole,
             formatedChatListDateString })
        style(milliseconds);
    qrb_date(milliseconds);

    dateFromString(lines[1]);
    dateFromRFC1123String(lines[1]);

    const Calendar& calendar = Calendar::defaultCalendar();
    const int year = asInt(lines[2]);
    const int month = asInt(lines[3]);
    const double made = calendar.dateFromComponents(year, month, asInt(lines[4]), asInt(lines[5]),
        asInt(lines[6]), asInt(lines[7]));
    daysOfMonth(month, year);

    const double moment = fuzzNumber(lines[8]);
    for (double date : { made, moment }) {
        calendar.components(date);
        dateDictionary(date);
        calendar.isDateInSameDayAsDate(date, made);
        calendar.isDateInSameWeekAsDate(date, moment);
        calendar.isDateInSameMonthAsDate(date, made);
        calendar.compareDate(date, moment, CalendarUnit::Year);
    }
}

[[maybe_unused]] const bool registeredDates = registerFuzzTarget("dates", fuzzDates);

} // namespace
