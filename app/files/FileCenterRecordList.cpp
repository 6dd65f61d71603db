#include "files/FileCenterRecordList.h"

#include "files/OAFileCenterRecord.h"

#include <algorithm>
#include <functional>
#include <limits>

FileCenterRecordList::Key FileCenterRecordList::keyOf(const OAFileCenterRecord& record)
{
    return { record.createdTime().value_or(-std::numeric_limits<double>::infinity()), record.Id() };
}

void FileCenterRecordList::addRecords(const std::vector<Record>& records, double now)
{
    // Scratch lists kept between pages: a page allocates nothing of its own.
    // The page is ordered by its keys, read once, not through the records.
    auto& page = page_;
    auto& shown = shown_;
    page.clear();
    shown.clear();
    for (const auto& record : records)
        if (record)
            page.push_back({ keyOf(*record), &record });
    // Ordered by time as well as id: the headings split the list by time, so
    // an older record with a higher id must not land under a newer heading.
    std::sort(page.begin(), page.end(), [](const PageEntry& a, const PageEntry& b) { return a.key < b.key; });

    // Pages come by id, highest first: the ids are kept that way, so a new
    // page's ids usually go on the end.
    for (const auto& entry : page) {
        const std::int64_t id = entry.key.id;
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
        const auto old = std::find_if(keys_.rbegin(), keys_.rend(), [id](const Key& k) { return k.id == id; });
        if (old != keys_.rend()) {
            const auto at = static_cast<std::size_t>(std::next(old).base() - keys_.begin());
            firstChanged = std::min(firstChanged, at);
            records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(at));
            keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(at));
        } else
            twiceInPage = true;
    }
    if (twiceInPage) {
        // The last copy of each id in the page, in the page's order.
        std::vector<PageEntry> kept;
        for (auto it = page.rbegin(); it != page.rend(); ++it)
            if (std::none_of(kept.begin(), kept.end(), [&](const PageEntry& e) { return e.key.id == it->key.id; }))
                kept.push_back(*it);
        page.assign(kept.rbegin(), kept.rend());
    }
    // The next page is older than all there is: it goes on the end.
    firstChanged = std::min(firstChanged, records_.size());
    if (!page.empty() && (keys_.empty() || keys_.back() < page.front().key)) {
        for (const auto& entry : page) {
            records_.push_back(*entry.record);
            keys_.push_back(entry.key);
        }
    } else {
        for (const auto& entry : page) {
            const auto at = static_cast<std::size_t>(std::upper_bound(keys_.begin(), keys_.end(), entry.key) - keys_.begin());
            firstChanged = std::min(firstChanged, at);
            records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(at), *entry.record);
            keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(at), entry.key);
        }
    }
    page.clear();
    const bool sameDay = !timeLines_.empty() && groupEnds_.size() == timeLines_.size() && now >= groupedMidnight_
        && now < groupedMidnight_ + OAMyFileCenterTimeLine::kDaySeconds;
    setDay(now);
    split(sameDay ? firstChanged : 0);
}

void FileCenterRecordList::clear()
{
    records_.clear();
    keys_.clear();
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
        const auto at = std::partition_point(keys_.begin() + static_cast<std::ptrdiff_t>(from), keys_.end(),
            [end](const Key& k) { return k.time >= end; });
        from = static_cast<std::size_t>(at - keys_.begin());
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
