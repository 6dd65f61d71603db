#include "files/FileCenterRecordList.h"

#include "files/OAFileCenterRecord.h"

#include <algorithm>
#include <limits>
#include <map>

namespace {

double createdOrOldest(const OAFileCenterRecord& record)
{
    return record.createdTime().value_or(-std::numeric_limits<double>::infinity());
}

} // namespace

void FileCenterRecordList::addRecords(const std::vector<Record>& records, double now)
{
    std::map<std::int64_t, Record> byId;
    for (const auto& record : records_)
        byId[record->Id()] = record;
    for (const auto& record : records)
        if (record)
            byId[record->Id()] = record;
    records_.clear();
    records_.reserve(byId.size());
    for (auto& [id, record] : byId)
        records_.push_back(std::move(record));
    // Ordered by time as well as id: the headings split the list by time, so
    // an older record with a higher id must not land under a newer heading.
    std::stable_sort(records_.begin(), records_.end(), [](const Record& a, const Record& b) {
        const double ta = createdOrOldest(*a);
        const double tb = createdOrOldest(*b);
        if (ta != tb)
            return ta > tb;
        return a->Id() > b->Id();
    });
    regroup(now);
}

void FileCenterRecordList::clear()
{
    records_.clear();
    groups_.clear();
}

bool FileCenterRecordList::regroupIfDayChanged(double now)
{
    if (!timeLines_.empty() && OAMyFileCenterTimeLine::midnightOf(now) == groupedMidnight_)
        return false;
    regroup(now);
    return true;
}

void FileCenterRecordList::regroup(double now)
{
    timeLines_ = OAMyFileCenterTimeLine::timeLinesForDate(now);
    groupedMidnight_ = OAMyFileCenterTimeLine::midnightOf(now);
    groups_.assign(timeLines_.size(), {});
    std::size_t line = 0;
    for (const auto& record : records_) {
        const double created = createdOrOldest(*record);
        while (line + 1 < timeLines_.size() && created < timeLines_[line].endTime())
            ++line;
        groups_[line].push_back(record);
    }
}

std::int64_t FileCenterRecordList::nextPageId() const
{
    if (records_.empty())
        return -1;
    std::int64_t lowest = records_.front()->Id();
    for (const auto& record : records_)
        lowest = std::min(lowest, record->Id());
    return lowest;
}

bool FileCenterRecordList::beginPullUp()
{
    if (pullingUp_)
        return false;
    pullingUp_ = true;
    return true;
}
