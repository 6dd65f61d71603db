#pragma once
#include <string>
#include <vector>

// One heading of the document centre ("今天", "昨天", ...): a record falls
// under the first heading whose end it is not earlier than.
class OAMyFileCenterTimeLine {
public:
    OAMyFileCenterTimeLine(std::string title, double startTime, double endTime)
        : title_(std::move(title)), startTime_(startTime), endTime_(endTime) { }

    // The five headings for the day of `now` (seconds since 1970), reckoned
    // from that day's midnight in the shared calendar.
    static std::vector<OAMyFileCenterTimeLine> timeLinesForDate(double now);
    // The midnight the headings of `now` are reckoned from.
    static double midnightOf(double now);

    const std::string& title() const { return title_; }
    double startTime() const { return startTime_; }
    double endTime() const { return endTime_; }

    static constexpr double kDaySeconds = 86400;
    static constexpr double kWeekSeconds = 604800;
    static constexpr double kMonthSeconds = 2592000;

private:
    std::string title_;
    double startTime_ = 0;
    double endTime_ = 0;
};
