#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/graphics/Color.h"

class Contact;

// What the statistics charts share: the people, year and month a chart
// remembers in the CRM cache (per user and server environment), the figures
// their headers compute, and the texts those figures read as.

using CrmChartUsers = std::vector<std::shared_ptr<Contact>>;

// --- Remembered selections ---
// The contacts' cache dictionaries, leaving out those without an id.
Json crmChartUsersToCache(const CrmChartUsers& users);
// The contacts of a stored list; nothing when the value is not a list. An
// entry that is no dictionary, or has no id, is left out.
std::optional<CrmChartUsers> crmChartUsersFromCache(const Json& list);
// The signed-in user's own directory entry when it has an id, else nobody.
CrmChartUsers crmChartDefaultUsers();
// The ids a request's "scope" sends.
std::vector<std::string> crmChartUserIds(const CrmChartUsers& users);
// The names joined with "、" (the people buttons' text).
std::string crmChartUserNames(const CrmChartUsers& users);

// A stored selection {"users"|"scope": [...], "year", "month"}; members of
// the wrong shape read as absent.
struct CrmChartStoredSelection {
    std::optional<CrmChartUsers> users;
    std::optional<std::int64_t> year;
    std::optional<std::int64_t> month;
};
CrmChartStoredSelection crmChartReadSelection(const std::string& key, const char* usersMember);

// --- Figures ---
// The "count" values of a curve member: a list of per-month objects with
// "count", or an object whose "count" is the list; anything else none.
// Values that are no numbers count 0, negatives too.
std::vector<std::int64_t> crmCurveCounts(const Json& member);

// The month-on-month change in whole per cent, truncated toward zero; 0 when
// the count stayed; kCrmMoMFromZero when a month of 0 is followed by more.
constexpr std::int64_t kCrmMoMFromZero = 99999999;
std::int64_t crmMonthOnMonth(std::int64_t previous, std::int64_t current);
// "0%", "100%+", "+33%", "-33%" and its colour (none: leave as it was).
struct CrmPercentText {
    std::string text;
    std::optional<platform::Color> color;
    // The text's "超100%" form.
    bool overHundred = false;
};
CrmPercentText crmMonthOnMonthText(std::int64_t change);
// A value's share of its maximum as the contract header shows it: "33%",
// "66%" (truncated), "超100%" above 100 or for a value over a maximum of 0,
// "0%" when both are 0. Whole cents, no binary fractions.
CrmPercentText crmShareOfMaximum(std::int64_t valueCents, std::int64_t maximumCents);

// The width of a Y label column for the label of the largest figure: its
// text in the 12-point system font, at most 70.
constexpr double kCrmYColumnMostWidth = 70;
double crmYColumnWidth(const std::string& largestLabel);
