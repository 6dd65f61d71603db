#include "store/CrmPinyinColumn.h"

#include "store/LocalCacheCrmSql.h"
#include "store/SqlDatabase.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace {

constexpr const char* kTable = "crmcustomer";
// In the order of the pinyin index (crmcustomer_py, then the row id), which
// the search statement reads.
constexpr const char* kLoadRows = "select id, py, isMine, isJoint, isSub, status, ownerId from crmcustomer "
                                  "order by py, isMine, isJoint, isSub, status, ownerId, id";
constexpr const char* kAnyRow = "select exists (select 1 from crmcustomer)";
constexpr const char* kLike = "select ? like ? escape '\\'";
// SQLite refuses a LIKE pattern longer than this (its default limit): the
// statement then finds nothing, and so must the column.
constexpr std::size_t kMaxPatternBytes = 50000;

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether LIKE and a byte search agree on the text: well-formed UTF-8 with no
// overlong form, surrogate or code point past U+10FFFF, and none of U+FFFE
// and U+FFFF, which SQLite reads as U+FFFD. Then a character sequence is
// found exactly where its bytes are.
bool isPlainUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        std::uint32_t code = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = code << 6 | (p[i] & 0x3F);
        }
        if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10FFFF))
            || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF)
            return false;
        p += more + 1;
    }
    return true;
}

// The text SQLite makes of an integer, read back: the integer whose text it
// is, if it is one.
std::optional<std::int64_t> integerOfText(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || std::to_string(value) != text)
        return std::nullopt;
    return value;
}

// A condition the column can test: Equal or In on the status or the owner,
// every value an integer.
struct Test {
    bool onStatus = false;
    std::vector<std::int64_t> values;
};

std::optional<std::vector<Test>> testsOf(const CrmCustomerFilter& filter)
{
    std::vector<Test> tests;
    for (const auto& condition : filter) {
        if (condition.column != CrmCustomerColumn::Status && condition.column != CrmCustomerColumn::OwnerId)
            return std::nullopt;
        if (condition.compare == CrmCompare::Equal ? condition.values.size() != 1
                                                   : condition.compare != CrmCompare::In)
            return std::nullopt;
        Test test { condition.column == CrmCustomerColumn::Status, {} };
        for (const auto& value : condition.values) {
            const auto* number = std::get_if<std::int64_t>(&value);
            if (!number)
                return std::nullopt;
            test.values.push_back(*number);
        }
        std::sort(test.values.begin(), test.values.end());
        tests.push_back(std::move(test));
    }
    return tests;
}

std::uint8_t modeMarks(int searchMode)
{
    // As LocalCacheCrm::searchParamForSearchMode.
    switch (searchMode) {
    case 1: return 1 | 2;  // mine or joint
    case 2: return 1;
    case 3: return 2;
    case 4: return 4;
    default: return 0;
    }
}

bool isOne(const SqlRow& row, int column)
{
    // "column = 1" on an integer column: an integer 1 or a real 1.0.
    switch (row.type(column)) {
    case SqlRow::Type::Integer: return row.int64(column) == 1;
    case SqlRow::Type::Real: return row.real(column) == 1.0;
    default: return false;
    }
}

} // namespace

void CrmPinyinColumn::clear()
{
    *this = CrmPinyinColumn();
}

bool CrmPinyinColumn::isCurrent(SqlDatabase& db)
{
    if (!loaded_ || connection_ != db.connectionId() || writes_ != db.rowWrites(kTable))
        return false;
    // A "DELETE FROM" of the whole table writes no row one by one.
    return ids_.empty() || db.queryInt64(kAnyRow).value_or(0) == 1;
}

bool CrmPinyinColumn::load(SqlDatabase& db)
{
    clear();
    connection_ = db.connectionId();
    writes_ = db.rowWrites(kTable);
    starts_.push_back(0);
    const bool read = db.query(kLoadRows, {}, [&](const SqlRow& row) {
        std::uint8_t marks = (isOne(row, 2) ? kMine : 0) | (isOne(row, 3) ? kJoint : 0) | (isOne(row, 4) ? kSub : 0);
        if (row.isNull(1)) {
            marks |= kNoPinyin;
        } else {
            // LIKE reads the text up to its first NUL.
            const auto whole = row.bytes(1);
            const auto py = whole.substr(0, std::min(whole.size(), whole.find('\0')));
            if (!isPlainUtf8(py)) {
                marks |= kIrregular;
                irregular_.push_back(ids_.size());
            }
            for (char c : py)
                text_.push_back(lowerAscii(c));
        }
        text_.push_back('\0');
        starts_.push_back(static_cast<std::uint32_t>(text_.size()));
        // "status = <integer>" on a text column compares the integer's text.
        std::int64_t status = 0;
        if (row.type(5) == SqlRow::Type::Text)
            if (auto number = integerOfText(row.bytes(5))) {
                marks |= kStatusNumber;
                status = *number;
            }
        std::int64_t owner = 0;
        if (row.type(6) == SqlRow::Type::Integer) {
            marks |= kOwnerNumber;
            owner = row.int64(6);
        } else if (row.type(6) == SqlRow::Type::Real) {
            realOwners_ = true;
        }
        ids_.push_back(row.int64(0));
        marks_.push_back(marks);
        status_.push_back(status);
        owner_.push_back(owner);
        return true;
    });
    // A column of 4 GB of pinyin is past what this one can index.
    if (!read || text_.size() > UINT32_MAX) {
        clear();
        return false;
    }
    loaded_ = true;
    return true;
}

bool CrmPinyinColumn::matchesPinyin(SqlDatabase& db, std::size_t row, const std::string& needle,
    const std::string& pattern) const
{
    if (marks_[row] & kNoPinyin)
        return false;
    if (needle.empty())
        return true;
    const std::string_view py(text_.data() + starts_[row], starts_[row + 1] - starts_[row] - 1);
    if (marks_[row] & kIrregular)
        return db.queryInt64(kLike, { std::string(py), pattern }).value_or(0) == 1;
    return py.find(needle) != std::string_view::npos;
}

std::optional<std::vector<std::int64_t>> CrmPinyinColumn::search(SqlDatabase& db, const std::string& text,
    int searchMode, const CrmCustomerFilter& filter)
{
    auto tests = testsOf(filter);
    if (!tests || !isPlainUtf8(text))
        return std::nullopt;
    const auto pattern = crmsql::containsPattern(text);
    if (!pattern || pattern->size() > kMaxPatternBytes)
        return std::nullopt;
    if (!isCurrent(db) && !load(db))
        return std::nullopt;
    for (const auto& test : *tests)
        if (!test.onStatus && realOwners_)
            return std::nullopt;

    std::string needle;
    needle.reserve(text.size());
    for (char c : text)
        needle.push_back(lowerAscii(c));
    const std::uint8_t mode = modeMarks(searchMode);
    auto keeps = [&](std::size_t row) {
        const auto marks = marks_[row];
        if (mode && !(marks & mode))
            return false;
        for (const auto& test : *tests) {
            const bool number = marks & (test.onStatus ? kStatusNumber : kOwnerNumber);
            const auto value = test.onStatus ? status_[row] : owner_[row];
            if (!number || !std::binary_search(test.values.begin(), test.values.end(), value))
                return false;
        }
        return true;
    };

    std::vector<std::size_t> rows;
    const std::size_t count = ids_.size();
    if (needle.empty()) {
        for (std::size_t row = 0; row < count; ++row)
            if (!(marks_[row] & kNoPinyin) && keeps(row))
                rows.push_back(row);
    } else {
        // One byte search over all rows; the NUL after each row keeps a match
        // inside one (the needle holds no NUL).
        const std::string_view all(text_);
        std::size_t row = 0;
        for (std::size_t at = all.find(needle); at != std::string_view::npos; at = all.find(needle, starts_[row + 1])) {
            row = static_cast<std::size_t>(std::upper_bound(starts_.begin() + static_cast<std::ptrdiff_t>(row),
                                               starts_.end(), static_cast<std::uint32_t>(at)) - starts_.begin()) - 1;
            if (!(marks_[row] & (kIrregular | kNoPinyin)) && keeps(row))
                rows.push_back(row);
        }
        if (!irregular_.empty()) {
            for (const auto row : irregular_)
                if (keeps(row) && matchesPinyin(db, row, needle, *pattern))
                    rows.push_back(row);
            std::sort(rows.begin(), rows.end());
        }
    }
    std::vector<std::int64_t> ids;
    ids.reserve(rows.size());
    for (const auto row : rows)
        ids.push_back(ids_[row]);
    return ids;
}
