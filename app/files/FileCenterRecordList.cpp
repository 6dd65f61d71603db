#include "files/FileCenterRecordList.h"

#include "files/OAFileCenterRecord.h"

#include <algorithm>
#include <functional>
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
    // Scratch lists kept between pages: a page allocates nothing of its own.
    auto& page = page_;
    auto& shown = shown_;
    page.clear();
    shown.clear();
    for (const auto& record : records)
        if (record)
            page.push_back(record);
    // Ordered by time as well as id: the headings split the list by time, so
    // an older record with a higher id must not land under a newer heading.
    std::sort(page.begin(), page.end(), newerThan);

    // Pages come by id, highest first: the ids are kept that way, so a new
    // page's ids usually go on the end.
    for (const auto& record : page) {
        const std::int64_t id = record->Id();
        if (!ids_.empty() && id < ids_.back()) {
            ids_.push_back(id);
            continue;
        }
        const auto at = std::lower_bound(ids_.begin(), ids_.end(), id, std::greater<>());
        if (at == ids_.end() || *at != id)
            ids_.insert(at, id);
        else
            shown.push_back(id);
    }
    // A record shown already gives way to its new copy. One not among the
    // records shown came twice in this page: its last copy stays.
    bool twiceInPage = false;
    std::size_t firstChanged = records_.size();
    for (const std::int64_t id : shown) {
        // An overlapping page repeats the end of the one before: look there
        // first.
        const auto old = std::find_if(records_.rbegin(), records_.rend(), [id](const Record& r) { return r->Id() == id; });
        if (old != records_.rend()) {
            const auto at = std::next(old).base();
            firstChanged = std::min(firstChanged, static_cast<std::size_t>(at - records_.begin()));
            records_.erase(at);
        } else
            twiceInPage = true;
    }
    if (twiceInPage) {
        std::vector<Record> kept;
        for (auto it = page.rbegin(); it != page.rend(); ++it)
            if (std::none_of(kept.begin(), kept.end(), [&](const Record& r) { return r->Id() == (*it)->Id(); }))
                kept.push_back(*it);
        page.assign(kept.rbegin(), kept.rend());
    }
    // The next page is older than all there is: it goes on the end.
    firstChanged = std::min(firstChanged, records_.size());
    if (!page.empty() && (records_.empty() || newerThan(records_.back(), page.front()))) {
        records_.insert(records_.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
        page.clear();
    } else {
        for (auto& record : page) {
            const auto at = std::upper_bound(records_.begin(), records_.end(), record, newerThan);
            firstChanged = std::min(firstChanged, static_cast<std::size_t>(at - records_.begin()));
            records_.insert(at, std::move(record));
        }
        page.clear();
    }
    const bool sameDay = !timeLines_.empty() && groupEnds_.size() == timeLines_.size() && now >= groupedMidnight_
        && now < groupedMidnight_ + OAMyFileCenterTimeLine::kDaySeconds;
    setDay(now);
    split(sameDay ? firstChanged : 0);
}

void FileCenterRecordList::clear()
{
    records_.clear();
    ids_.clear();
    groupEnds_.assign(timeLines_.size(), 0);
}

bool FileCenterRecordList::regroupIfDayChanged(double now)
{
    const bool changed = timeLines_.empty() || now < groupedMidnight_
        || now >= groupedMidnight_ + OAMyFileCenterTimeLine::kDaySeconds;
    if (!changed)
        return false;
    setDay(now);
    split(0);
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

void FileCenterRecordList::split(std::size_t unchangedBefore)
{
    // A record falls under the first heading whose end it is not earlier
    // than; the list is newest first, so each heading is one range of it.
    // Headings that end before the first changed record keep their ranges.
    const std::size_t lines = timeLines_.size();
    groupEnds_.resize(lines, 0);
    std::size_t from = 0;
    for (std::size_t line = 0; line + 1 < lines; ++line) {
        if (groupEnds_[line] < unchangedBefore) {
            from = groupEnds_[line];
            continue;
        }
        const double end = timeLines_[line].endTime();
        const auto at = std::partition_point(records_.begin() + static_cast<std::ptrdiff_t>(from), records_.end(),
            [end](const Record& r) { return createdOrOldest(*r) >= end; });
        from = static_cast<std::size_t>(at - records_.begin());
        groupEnds_[line] = from;
    }
    if (lines)
        groupEnds_[lines - 1] = records_.size();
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
    return ids_.empty() ? -1 : ids_.back();
}

bool FileCenterRecordList::beginPullUp()
{
    if (pullingUp_)
        return false;
    pullingUp_ = true;
    return true;
}
