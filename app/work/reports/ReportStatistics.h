#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

class Contact;
class QZReport;

// Who of the manager's subordinates submitted the report of one period, who
// did so late, who did not, and the reports themselves: one reply of
// "reports/statistics", read in one pass.
struct ReportStatistics {
    using Contacts = std::vector<std::shared_ptr<Contact>>;

    // An absent or malformed reply gives empty lists and zero counts.
    static ReportStatistics fromData(const Json& data);

    Contacts reported;
    // Those of `reported` who were late, in reply order.
    Contacts delayed;
    Contacts unreported;
    std::vector<std::shared_ptr<QZReport>> reports;
    std::int64_t committed = 0;
    std::int64_t uncommitted = 0;
};

// Asks for the statistics of a period. Every change of mode or date asks
// again; only the reply to the latest request is handed on, so a slow reply
// for a period the manager already left never overwrites the one shown.
// Main thread.
class ReportStatisticsLoader {
public:
    static constexpr std::int64_t kLimit = 2147483646;
    // The server's answer for a manager without subordinates: no message.
    static constexpr const char* kSilentStatus = "400034";

    using Completion = std::function<void(const ReportStatistics& statistics, const std::optional<std::string>& message)>;

    ReportStatisticsLoader();
    ReportStatisticsLoader(const ReportStatisticsLoader&) = delete;
    ReportStatisticsLoader& operator=(const ReportStatisticsLoader&) = delete;

    // "type" = displayMode + 1, "reportDate" in whole milliseconds, "offset"
    // 0 and "limit", all numbers.
    static Json parameters(int displayMode, double selectedDate);
    void load(int displayMode, double selectedDate, Completion completion);
    bool isLoading() const { return *pending_ > 0; }

private:
    std::shared_ptr<std::uint64_t> latest_;
    std::shared_ptr<int> pending_;
};
