#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/Json.h"

struct sqlite3;
struct sqlite3_stmt;
class SqlDatabaseKey;

// One value bound to a statement's placeholder. Every value that reaches SQL
// goes through here: statements are never built from data.
class SqlValue {
public:
    struct Blob {
        std::string bytes;
    };
    using Storage = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

    SqlValue() = default;
    SqlValue(std::nullptr_t) { }
    SqlValue(bool v) : v_(std::int64_t(v ? 1 : 0)) { }
    SqlValue(int v) : v_(std::int64_t(v)) { }
    SqlValue(unsigned v) : v_(std::int64_t(v)) { }
    SqlValue(long v) : v_(std::int64_t(v)) { }
    SqlValue(long long v) : v_(std::int64_t(v)) { }
    SqlValue(unsigned long v) : v_(std::int64_t(v)) { }
    SqlValue(double v) : v_(v) { }
    SqlValue(const char* v) : v_(v ? Storage(std::string(v)) : Storage()) { }
    SqlValue(std::string v) : v_(std::move(v)) { }
    SqlValue(std::string_view v) : v_(std::string(v)) { }
    SqlValue(Blob v) : v_(std::move(v)) { }
    template<typename T>
    SqlValue(const std::optional<T>& v) : SqlValue(v ? SqlValue(*v) : SqlValue()) { }

    const Storage& storage() const { return v_; }

private:
    Storage v_;
};

using SqlArgs = std::vector<SqlValue>;

// A row of a result while it is being read. Valid only inside the row callback.
class SqlRow {
public:
    explicit SqlRow(sqlite3_stmt* stmt) : stmt_(stmt) { }

    int columnCount() const;
    std::string columnName(int index) const;
    int columnIndex(std::string_view name) const;  // -1 when absent

    enum class Type { Integer, Real, Text, Blob, Null };
    // The storage class of the value.
    Type type(int index) const;
    bool isNull(int index) const;
    std::int64_t int64(int index) const;
    double real(int index) const;
    std::string text(int index) const;  // "" for null
    std::optional<std::string> optionalText(int index) const;
    // The value's bytes as text, without a copy ("" for null).
    std::string_view bytes(int index) const;

    std::int64_t int64(std::string_view name) const;
    double real(std::string_view name) const;
    std::string text(std::string_view name) const;

    // The row as a dictionary keyed by column names (integers and reals as
    // numbers, texts as texts, nulls as null, blobs as texts of their bytes).
    Json toJson() const;

private:
    sqlite3_stmt* stmt_;
};

// One connection to an SQLCipher database file. Not thread-safe: one thread
// (normally the file's serial queue) uses it at a time.
//
// Failures never throw: a failed statement returns false or no rows, and the
// reason is kept in lastErrorMessage().
class SqlDatabase {
public:
    enum class Mode {
        ReadWrite,  // created when missing
        ReadOnly,   // never created
    };
    // Opens the file; a file it creates is the user's alone (0600), and the
    // journals and logs SQLite makes beside it take its mode. Nothing when it
    // cannot be opened, with SQLite's reason in `error` (optional).
    static std::unique_ptr<SqlDatabase> open(const std::string& path, Mode mode = Mode::ReadWrite,
        std::string* error = nullptr);
    ~SqlDatabase();
    SqlDatabase(const SqlDatabase&) = delete;
    SqlDatabase& operator=(const SqlDatabase&) = delete;

    const std::string& path() const { return path_; }
    // Tells this connection from every other of the process, closed ones
    // included.
    std::uint64_t connectionId() const { return connectionId_; }

    // Keys the connection; must come before any other statement. A key of the
    // form x'<64 hex digits>' (or x'<96 hex digits>', key then salt) is used
    // raw, skipping the passphrase derivation (see SqlDatabaseKey).
    bool setKey(const std::string& key);
    // The same with the file's page size, when the key names one.
    bool setKey(const SqlDatabaseKey& key);
    // Reads the schema: false when the file is not a database under this key.
    bool verifyKey();

    // Runs one statement with its values bound to the placeholders.
    bool execute(std::string_view sql, const SqlArgs& args = {});
    // Runs the statement and calls onRow for each row until it returns false.
    bool query(std::string_view sql, const SqlArgs& args, const std::function<bool(const SqlRow&)>& onRow);
    // Every row as a dictionary keyed by column names.
    std::vector<Json> queryRows(std::string_view sql, const SqlArgs& args = {});
    // The first column of the first row, when there is one.
    std::optional<std::int64_t> queryInt64(std::string_view sql, const SqlArgs& args = {});
    std::optional<std::string> queryText(std::string_view sql, const SqlArgs& args = {});

    bool beginTransaction();
    bool commit();
    bool rollback();
    bool inTransaction() const;

    std::int64_t lastInsertRowId() const;
    int changes() const;
    std::string lastErrorMessage() const;
    // The SQLite result code of the last failure (SQLITE_OK when none).
    int lastErrorCode() const;
    // Whether the last failure speaks of the file itself: not a database
    // under this key, or damaged. Any other (a full disk, a read-only file
    // system, no permission, a lock held too long) says nothing about what
    // the file holds.
    bool lastErrorIsUnreadableFile() const;
    // Whether the connection can only read (the file or its folder could not
    // be opened for writing).
    bool isReadOnly() const;

    // Switches the file to a write-ahead log (kept by the file from then on)
    // with commits that reach the disk at checkpoints rather than at each
    // commit: a commit then writes each changed page once, where the rollback
    // journal wrote it twice. A crash of the process loses nothing committed;
    // a power cut may lose the last commits, never consistency. The log is
    // not folded back into the file after commits any more: checkpoint() does
    // it, when checkpointDue() says so. False when the file stays in its
    // rollback journal (another connection is reading it).
    bool useWriteAheadLog();
    // Whether the log has grown past the size at which it should be folded
    // back into the file.
    bool checkpointDue() const { return logFrames_ >= kCheckpointFrames; }
    // Copies the log's pages into the file; the next commit then starts the
    // log from its beginning. Pages a reader still needs stay in the log for
    // a later checkpoint. A large log (a sync of a whole directory) is
    // emptied instead (emptyLog()): a process that ends without closing the
    // file would leave it behind, and the next open would read all of it
    // before its first row.
    bool checkpoint();
    // Copies the whole log into the file and cuts the log back to nothing,
    // waiting for readers of the log as a write waits for a lock. False when
    // a reader kept it past the wait (the log then stays as it was, its
    // pages copied as far as they could be). Nothing to do without a log.
    bool emptyLog();

    // PRAGMA quick_check: reads every page of the file and checks each
    // table's and index's structure. True when the file is sound, false when
    // it is damaged (the check names a fault, or a page cannot be read or
    // decrypted), nothing when the check could not run to the end for another
    // reason (a lock held too long, no memory).
    std::optional<bool> quickCheck();

    // Rows of the table (of the main database) that this connection has
    // inserted, updated or deleted since the table was first asked about
    // here, rolled back or not: a copy of the table kept in memory is out of
    // date once the count moves. A "DELETE FROM" without condition, which
    // SQLite may run as one truncation, and dropping the table need not move
    // it: the table is then empty.
    std::uint64_t rowWrites(const std::string& table);

    // Seconds one statement may wait on a lock held by another connection.
    void setBusyTimeout(double seconds);
    // The same, calling onBusy (on this connection's thread) each time a
    // statement finds the lock held, before it waits and tries again.
    void setBusyTimeout(double seconds, std::function<void()> onBusy);
    // Stops the statement running on this connection (from any thread): it
    // fails with SQLITE_INTERRUPT.
    void interrupt();

private:
    SqlDatabase(sqlite3* db, std::string path);
    sqlite3_stmt* prepare(std::string_view sql, const SqlArgs& args);
    void finish(sqlite3_stmt* stmt);

    // About 1 MB of 1 KB pages: SQLite's own threshold.
    static constexpr int kCheckpointFrames = 1000;
    // A log past this size is emptied by its checkpoint: about twice what
    // routine writes leave on a file of 4 KB pages when their checkpoint is
    // due. Reading a log at an open costs some 0.6 ms a megabyte.
    static constexpr std::int64_t kLargeLogBytes = 8 << 20;

    struct Cache;
    struct Busy;
    sqlite3* db_ = nullptr;
    // Frames in the write-ahead log after the last commit (0 without one).
    int logFrames_ = 0;
    // The file's page size, known once it uses the log.
    int pageSize_ = 0;
    std::unique_ptr<Busy> busy_;
    std::string path_;
    std::unique_ptr<Cache> cache_;
    std::uint64_t connectionId_ = 0;
    // The tables whose row writes are counted, with their counts.
    std::vector<std::pair<std::string, std::uint64_t>> rowWrites_;
};
