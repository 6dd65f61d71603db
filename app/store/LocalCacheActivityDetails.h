#pragma once
#include <optional>
#include <string>
#include <vector>

class SqlDatabase;

// Last known JSON texts of detail screens (table "activitydetail" of the
// Common database), one per object id and kind ("detail", "comment"), so a
// screen shows something at once and refreshes from the server afterwards.
// While the database is closed, writes are dropped and reads give nothing.
class LocalCacheActivityDetails {
public:
    // Replaces the text of the pair. Nothing is stored or removed unless all
    // three are given; the empty content is a text like any other.
    void insertActivityDetails(const std::optional<std::string>& activityId, const std::optional<std::string>& type,
                               const std::optional<std::string>& content);
    // Every stored text of the pair (callers use the first).
    std::vector<std::string> queryActivityDetails(const std::string& activityId, const std::string& type);
    void removeActivityDetails(const std::string& activityId, const std::string& type);
    // When the store clears its cached data.
    void removeAllActivityDetails();

    // Notices of the table "centernotice", which no database of this
    // generation defines: the test answers false and removals change nothing.
    // The first two run inside a turn of the Notify database.
    static bool isNoticeExist(SqlDatabase& db, const std::string& noticeId, const std::string& type);
    static void removeNoticeById(SqlDatabase& db, const std::string& noticeId, const std::string& type);
    void removeNoticeById(const std::string& noticeId, const std::string& centerType);

protected:
    LocalCacheActivityDetails() = default;
    ~LocalCacheActivityDetails() = default;
};
