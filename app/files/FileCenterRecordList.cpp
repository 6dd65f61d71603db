#include "files/FileCenterRecordList.h"

#include "files/OAFileCenterRecord.h"

#include <algorithm>
#include <limits>

namespace {

double createdOrOldest(const OAFileCenterRecord& record)
{
    return record.createdTime().value_or(-std::numeric_limits<double>::infinity());
}

// Newest first: by time, then by id.
bool newerThan(const FileCenterRecordList::Record& a, const FileCenterRecordList::Record& b)
{
    const double ta = createdOrOldest(*a);
    const double tb = createdOrOldest(*b);
    if (ta != tb)
        return ta > tb;
    return a->Id() > b->Id();
}

} // namespace

void FileCenterRecordList::addRecords(const std::vector<Record>& records, double now)
{
    std::vector<Record> page;
    page.reserve(records.size());
    for (const auto& record : records)
        if (record)
            page.push_back(record);
    // Ordered by time as well as id: the headings split the list by time, so
    // an older record with a higher id must not land under a newer heading.
    std::sort(page.begin(), page.end(), newerThan);

    if (records_.empty())
        lowestId_ = std::numeric_limits<std::int64_t>::max();
    bool repeatsItself = false;
    for (const auto& record : page) {
        auto [known, fresh] = byId_.try_emplace(record->Id(), record);
        if (!fresh) {
            auto [from, to] = std::equal_range(records_.begin(), records_.end(), known->second, newerThan);
            if (auto old = std::find(from, to, known->second); old != to)
                records_.erase(old);
            else
                repeatsItself = true;
            known->second = record;
        }
        lowestId_ = std::min(lowestId_, record->Id());
    }
    // A record twice in one page: its last copy stays.
    if (repeatsItself)
        std::erase_if(page, [this](const Record& r) { return byId_.at(r->Id()) != r; });
    // The next page is older than all there is: it goes on the end.
    if (!page.empty() && (records_.empty() || newerThan(records_.back(), page.front()))) {
        records_.insert(records_.end(), page.begin(), page.end());
    } else {
        for (const auto& record : page)
            records_.insert(std::upper_bound(records_.begin(), records_.end(), record, newerThan), record);
    }
    setDay(now);
    split();
}

void FileCenterRecordList::clear()
{
    records_.clear();
    byId_.clear();
    groupEnds_.assign(timeLines_.size(), 0);
    lowestId_ = 0;
}

bool FileCenterRecordList::regroupIfDayChanged(double now)
{
    const bool changed = timeLines_.empty() || now < groupedMidnight_
        || now >= groupedMidnight_ + OAMyFileCenterTimeLine::kDaySeconds;
    if (!changed)
        return false;
    setDay(now);
    split();
    return true;
}

void FileCenterRecordList::setDay(double now)
{
    // The calendar is asked only when the day may have changed.
    if (!timeLines_.empty() && now >= groupedMidnight_ && now < groupedMidnight_ + OAMyFileCenterTimeLine::kDaySeconds)
        return;
    timeLines_ = OAMyFileCenterTimeLine::timeLinesForDate(now);
    groupedMidnight_ = OAMyFileCenterTimeLine::midnightOf(now);
}

void FileCenterRecordList::split()
{
    // A record falls under the first heading whose end it is not earlier
    // than; the list is newest first, so each heading is one range of it.
    groupEnds_.assign(timeLines_.size(), records_.size());
    auto from = records_.begin();
    for (std::size_t line = 0; line + 1 < timeLines_.size(); ++line) {
        const double end = timeLines_[line].endTime();
        from = std::partition_point(from, records_.end(), [end](const Record& r) { return createdOrOldest(*r) >= end; });
        groupEnds_[line] = static_cast<std::size_t>(from - records_.begin());
    }
}

std::span<const FileCenterRecordList::Record> FileCenterRecordList::group(std::size_t heading) const
{
    if (heading >= groupEnds_.size())
        return {};
    const std::size_t begin = heading == 0 ? 0 : groupEnds_[heading - 1];
    return std::span<const Record>(records_).subspan(begin, groupEnds_[heading] - begin);
}

std::int64_t FileCenterRecordList::nextPageId() const
{
    return records_.empty() ? -1 : lowestId_;
}

bool FileCenterRecordList::beginPullUp()
{
    if (pullingUp_)
        return false;
    pullingUp_ = true;
    return true;
}
