#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "files/OAMyFileCenterTimeLine.h"

class OAFileCenterRecord;

// The records the document centre has loaded, newest first, and their split
// under the five time headings. Pages may overlap or come twice: a record is
// kept once, as its latest copy. A page costs about what sorting it costs:
// the list stays ordered and the headings are ranges of it.
class FileCenterRecordList {
public:
    using Record = std::shared_ptr<OAFileCenterRecord>;

    // Merges the records in by id (a new copy replaces the old one), keeping
    // the list ordered by creation time and then id, both newest first, and
    // splits it under the headings of the day of `now`.
    void addRecords(const std::vector<Record>& records, double now);
    // Drops everything (a fresh first page replaces what was loaded).
    void clear();
    // Splits the list again when `now` falls on another day than the last
    // split: "今天" becomes "昨天" at midnight.
    bool regroupIfDayChanged(double now);

    const std::vector<Record>& records() const { return records_; }
    const std::vector<OAMyFileCenterTimeLine>& timeLines() const { return timeLines_; }
    // One group per heading, possibly empty; none before the first split.
    std::size_t groupCount() const { return timeLines_.size(); }
    std::span<const Record> group(std::size_t heading) const;
    // The id the next page starts after: the lowest id loaded, -1 with none.
    std::int64_t nextPageId() const;

    // One pull-up at a time: false while one is under way.
    bool beginPullUp();
    void endPullUp() { pullingUp_ = false; }
    bool isPullingUp() const { return pullingUp_; }

private:
    void setDay(double now);
    void split(std::size_t unchangedBefore);

    // The order of the list: newest first, by creation time and then id.
    struct Key {
        double time = 0;
        std::int64_t id = 0;
        bool operator<(const Key& other) const { return time != other.time ? time > other.time : id > other.id; }
    };
    static Key keyOf(const OAFileCenterRecord& record);

    std::vector<Record> records_;
    // The key of each of records_, beside it: ordering and splitting read
    // these instead of the records.
    std::vector<Key> keys_;
    // The ids of records_, highest first.
    std::vector<std::int64_t> ids_;
    std::vector<OAMyFileCenterTimeLine> timeLines_;
    // Where each heading's records end in records_.
    std::vector<std::size_t> groupEnds_;
    double groupedMidnight_ = 0;
    // What addRecords works in (a page's records, the ids it repeats), kept
    // so that their room is reused.
    struct PageEntry {
        Key key;
        const Record* record = nullptr;
    };
    std::vector<PageEntry> page_;
    std::vector<std::int64_t> shown_;
    bool pullingUp_ = false;
};
