#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/LocalCacheCrm.h"

class SqlDatabase;

// The CRM customers' pinyin held in memory for the pinyin search, in the
// order of the pinyin index, with the search-mode flags, status and owner of
// each customer. Reading the whole index for every typed letter costs tens of
// milliseconds at a hundred thousand customers; one pass over this column
// costs about one.
//
// It answers exactly what the search statement would, in the same order:
// "py like '%text%'" (ASCII letters without case, every other character as
// it is), the search mode, and a filter of Equal and In conditions with
// integer values on the status and the owner; a stored pinyin that is not
// plain UTF-8 is tested with LIKE itself. For anything else (another
// condition, a search text that is not plain UTF-8, an owner stored as a
// real) it gives nothing and the caller runs the statement.
//
// The column belongs to one connection and is read again whenever a row of
// the table was written on it since (SqlDatabase::rowWrites), or the table
// was emptied as a whole. Used on the Common queue's thread only.
class CrmPinyinColumn {
public:
    // The ids of the matching customers in pinyin order, or nothing when the
    // search is not one the column answers.
    std::optional<std::vector<std::int64_t>> search(SqlDatabase& db, const std::string& text, int searchMode,
        const CrmCustomerFilter& filter);
    // Lets go of the rows (the store closed).
    void clear();

private:
    // What a row holds besides its pinyin.
    enum Mark : std::uint8_t {
        kMine = 1,         // isMine = 1
        kJoint = 2,        // isJoint = 1
        kSub = 4,          // isSub = 1
        kNoPinyin = 8,     // py is null: no search finds it
        kIrregular = 16,   // py is not plain UTF-8: LIKE itself decides
        kStatusNumber = 32, // status is the text of an integer, in status_
        kOwnerNumber = 64, // ownerId is an integer, in owner_
    };
    bool isCurrent(SqlDatabase& db);
    bool load(SqlDatabase& db);
    bool matchesPinyin(SqlDatabase& db, std::size_t row, const std::string& needle, const std::string& pattern) const;

    std::uint64_t connection_ = 0;
    std::uint64_t writes_ = 0;
    bool loaded_ = false;
    bool realOwners_ = false;  // an owner stored as a real: owner filters go to SQL
    // Lower-cased pinyin of every row, each followed by a NUL; row i starts
    // at starts_[i] (starts_ has one entry more than there are rows).
    std::string text_;
    std::vector<std::uint32_t> starts_;
    std::vector<std::int64_t> ids_;
    std::vector<std::uint8_t> marks_;
    std::vector<std::int64_t> status_;
    std::vector<std::int64_t> owner_;
    std::vector<std::size_t> irregular_;  // rows marked kIrregular, ascending
};
