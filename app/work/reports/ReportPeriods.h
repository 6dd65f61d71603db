#pragma once
#include <optional>
#include <string>
#include <vector>

// The four kinds of work report and the periods a daily, weekly or monthly
// report can be written for. Dates are seconds since 1970, reckoned in the
// shared calendar (weeks from Monday) and written by the shared formatter.

namespace ReportPeriods {

constexpr int kGeneral = 0;
constexpr int kDaily = 1;
constexpr int kWeekly = 2;
constexpr int kMonthly = 3;

// Anything outside 0...3 is a general report.
int normalizedType(int type);
// "一般汇报", "日报", "周报", "月报".
std::string typeName(int type);
// The type's name as a report record gives it: "0"..."3", anything else general.
std::string typeNameOfCode(const std::string& code);
// "发汇报", "发日报", "发周报", "发月报".
std::string screenTitle(int type);

// The entries offered for a typed report, the current period first: seven
// days, four weeks (Monday to Sunday) or four months. None for a general one.
std::vector<std::string> titles(int type, double now);
// A moment inside the entry `index` of `titles(type, now)`: so many days,
// weeks or calendar months before now, at the same clock time.
double dateForIndex(int type, int index, double now);

// What a restored draft of a typed report shows.
struct Restored {
    // The title row's text.
    std::string title;
    // The matching entry; none when the draft's period is no entry.
    std::optional<int> index;
    // The moment to send the report for when no entry matches, so it goes
    // out for the period the row shows; none when an entry does.
    std::optional<double> date;
};
// The draft's period, or nothing when it starts before the earliest entry
// still offered (the composer then starts on the current period).
std::optional<Restored> restore(int type, double draftDate, double now);

} // namespace ReportPeriods
