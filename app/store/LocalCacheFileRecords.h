#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Json.h"

class OAFileCenterRecord;
class SqlDatabase;

// The document centre's last received records (table fileRecords of the
// Common database): one row per record id with the record's JSON text, read
// newest first in pages. Ids below 0 mark attachments made on the device and
// are never replaced or removed by id.
class LocalCacheFileRecords {
public:
    // Replaces the record's row (delete and insert commit together); a record
    // with an id below 0 is ignored.
    void insertFileRecord(const std::shared_ptr<OAFileCenterRecord>& record);
    // Replaces each record's row, in order, in one transaction. A record with
    // an id below 0 is only inserted, so an existing row of that id stays.
    void insertFileRecords(const std::vector<std::shared_ptr<OAFileCenterRecord>>& records);
    // Ids below 0 are ignored.
    void removeFileRecordByID(std::int64_t id);
    void removeAllFileRecords();

    // Every stored record in storage order.
    std::vector<std::shared_ptr<OAFileCenterRecord>> queryAllFileRecords();
    // Up to `count` records with an id below `id` (below 0: from the newest),
    // highest id first. Nothing at all when the count is below 1.
    std::optional<std::vector<std::shared_ptr<OAFileCenterRecord>>> queryFileRecordsAfter(std::int64_t id,
        std::int64_t count);
    std::shared_ptr<OAFileCenterRecord> fileRecordWithID(std::int64_t id);

    // Inside a turn of the Common database the caller already holds.
    static bool insertFileRecord(const OAFileCenterRecord& record, SqlDatabase& db);
    static void removeFileRecordByID(std::int64_t id, SqlDatabase& db);
    static bool isFileRecord(std::int64_t id, SqlDatabase& db);
    // The record of a row keyed by column names; nothing when its JSON column
    // holds no record object.
    static std::shared_ptr<OAFileCenterRecord> toFileRecord(const Json& row);

protected:
    LocalCacheFileRecords() = default;
    ~LocalCacheFileRecords() = default;
};
