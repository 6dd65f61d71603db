#pragma once
#include <cstdint>
#include <string>

// The earlier entries and follow-ups the statistics count beside the CRM's
// own records ("history" of world/crm-statistics.json): how many records of
// a kind ("customers", "contacts", "followUps") one owner has, or everybody
// for an empty owner; follow-ups of one kind (0, 10, 11, 12) or of all (-1).
// All lie in the twelve months before the start.
std::int64_t demoCrmStatisticsHistoryCount(const std::string& kind, const std::string& owner = {}, int followUpKind = -1);
