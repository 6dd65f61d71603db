#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The earlier entries and follow-ups the statistics count beside the CRM's
// own records ("history" of world/crm-statistics.json): how many records of
// a kind ("customers", "contacts", "followUps") one owner has, or everybody
// for an empty owner; follow-ups of one kind (0, 10, 11, 12) or of all (-1).
// All lie in the twelve months before the start.
std::int64_t demoCrmStatisticsHistoryCount(const std::string& kind, const std::string& owner = {}, int followUpKind = -1);

// The contracts of the sales side (DemoCrmSales.cpp), read at each request:
// each contract at its signing with its amount and what was paid of it, and
// each payment record at its date (`paidCents` equal to `cents`).
struct DemoCrmContractFigure {
    std::string owner;
    std::int64_t ms = 0;
    std::int64_t cents = 0;
    std::int64_t paidCents = 0;
};
struct DemoCrmContractFigures {
    std::vector<DemoCrmContractFigure> contracts, payments;
};
DemoCrmContractFigures demoCrmContractFigures();
