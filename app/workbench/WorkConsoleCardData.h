#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

class OAEvent;

// What the workbench's cards decide from their data, apart from their views.
namespace WorkConsoleCardData {

// The to-do cards ask for one entry more than they show.
constexpr int kAskedRows = 6;
constexpr std::size_t kShownRows = 5;
// Rows shown of what came back, and whether "查看全部" is offered (only when
// the extra entry came back).
inline std::size_t shownRows(std::size_t received) { return received < kShownRows ? received : kShownRows; }
inline bool showsViewAll(std::size_t received) { return received >= static_cast<std::size_t>(kAskedRows); }

// Two arrays of dictionaries are equal when they have the same length and
// each pair is two equal dictionaries; a member that is no dictionary makes
// them unequal; two empty arrays are equal.
bool isDeepEqualDictionaryArray(const Json& one, const Json& another);
// The texts under the key of the dictionaries that have one, in order.
std::vector<std::string> decodeRawDictionaries(const Json& dictionaries, const std::string& key);
// The card layout action for a change of count: 0 from none to some, 1 from
// some to none, nothing otherwise.
std::optional<unsigned> layoutActionForCounts(std::size_t oldCount, std::size_t newCount);

// The calendar card's events of the day at `now`: pending ones first, then
// accepted ones, each in the calendar's default order; refused ones and
// those already ended at `now` are left out.
std::vector<std::shared_ptr<OAEvent>> todaysEvents(const std::vector<std::shared_ptr<OAEvent>>& eventsOfDay, double now);

} // namespace WorkConsoleCardData
