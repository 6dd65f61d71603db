/*
 * Runs SQL over one SQLCipher connection and hands back its rows. prepare() takes a statement from
 * the connection's cache or compiles it, then binds the values; the caller steps it and gives it
 * to finish(), which resets or finalizes it. execute() and query() wrap that path, and the other
 * readers build on query(). A key must be set before anything reads the file. After
 * useWriteAheadLog() a hook notes the log's length at commits, and checkpoint() decides from it
 * how to fold the log back. The hooks hold a plain pointer to the object, so it must not move
 * while the connection is open.
 */
#include "store/SqlDatabase.h"

#include "platform/foundation/Sandbox.h"
#include "store/SqlDatabaseKey.h"
#include "store/SqlLogWriteVfs.h"

#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <unordered_map>

namespace {

// Prepared statements kept per connection; the hot statements of the store
// are few and repeat constantly.
constexpr std::size_t kMaxCachedStatements = 64;

// Binds the values in order to placeholders 1, 2, 3 and so on. The counts must match, because
// SQLite would silently treat a placeholder without a value as NULL.
bool bindAll(sqlite3_stmt* stmt, const SqlArgs& args)
{
    if (static_cast<int>(args.size()) != sqlite3_bind_parameter_count(stmt))
        return false;
    int i = 1;
    for (const auto& arg : args) {
        int rc = std::visit(
            [&](const auto& v) -> int {
                using T = std::decay_t<decltype(v)>;
                // With SQLITE_TRANSIENT SQLite copies texts and blobs, so the arguments may go
                // away before the statement is stepped. An empty Blob binds as a zero-length blob,
                // not as NULL, since std::string::data() is never null.
                if constexpr (std::is_same_v<T, std::monostate>)
                    return sqlite3_bind_null(stmt, i);
                else if constexpr (std::is_same_v<T, std::int64_t>)
                    return sqlite3_bind_int64(stmt, i, v);
                else if constexpr (std::is_same_v<T, double>)
                    return sqlite3_bind_double(stmt, i, v);
                else if constexpr (std::is_same_v<T, std::string>)
                    return sqlite3_bind_text(stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
                else
                    return sqlite3_bind_blob(stmt, i, v.bytes.data(), static_cast<int>(v.bytes.size()),
                                             SQLITE_TRANSIENT);
            },
            arg.storage());
        if (rc != SQLITE_OK)
            return false;
        ++i;
    }
    return true;
}

} // namespace

// --- SqlRow ---

int SqlRow::columnCount() const { return sqlite3_column_count(stmt_); }

std::string SqlRow::columnName(int index) const
{
    const char* name = sqlite3_column_name(stmt_, index);
    return name ? name : "";
}

int SqlRow::columnIndex(std::string_view name) const
{
    int n = columnCount();
    for (int i = 0; i < n; ++i) {
        const char* c = sqlite3_column_name(stmt_, i);
        if (c && name == c)
            return i;
    }
    return -1;
}

SqlRow::Type SqlRow::type(int index) const
{
    switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER: return Type::Integer;
    case SQLITE_FLOAT: return Type::Real;
    case SQLITE_TEXT: return Type::Text;
    case SQLITE_BLOB: return Type::Blob;
    default: return Type::Null;
    }
}

// sqlite3_column_text() has to come before sqlite3_column_bytes(): it may convert the value, and
// the length is then that of the converted text. The integer 42 gives two bytes. The view ends
// with the next step or reset.
std::string_view SqlRow::bytes(int index) const
{
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index))) : std::string_view();
}

bool SqlRow::isNull(int index) const { return sqlite3_column_type(stmt_, index) == SQLITE_NULL; }
std::int64_t SqlRow::int64(int index) const { return sqlite3_column_int64(stmt_, index); }
double SqlRow::real(int index) const { return sqlite3_column_double(stmt_, index); }

std::string SqlRow::text(int index) const
{
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    return p ? std::string(p, sqlite3_column_bytes(stmt_, index)) : std::string();
}

std::optional<std::string> SqlRow::optionalText(int index) const
{
    if (isNull(index))
        return std::nullopt;
    return text(index);
}

std::int64_t SqlRow::int64(std::string_view name) const
{
    int i = columnIndex(name);
    return i < 0 ? 0 : int64(i);
}

double SqlRow::real(std::string_view name) const
{
    int i = columnIndex(name);
    return i < 0 ? 0 : real(i);
}

std::string SqlRow::text(std::string_view name) const
{
    int i = columnIndex(name);
    return i < 0 ? std::string() : text(i);
}

Json SqlRow::toJson() const
{
    Json row = Json::object();
    int n = columnCount();
    for (int i = 0; i < n; ++i) {
        // Two columns of the same name share one slot and the later value stays, whereas
        // columnIndex() finds the earlier one.
        auto& slot = row[columnName(i)];
        switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_INTEGER:
            slot = int64(i);
            break;
        case SQLITE_FLOAT:
            slot = real(i);
            break;
        case SQLITE_NULL:
            slot = nullptr;
            break;
        case SQLITE_BLOB: {
            auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
            slot = std::string(p ? p : "", p ? sqlite3_column_bytes(stmt_, i) : 0);
            break;
        }
        default:
            slot = text(i);
        }
    }
    return row;
}

// --- SqlDatabase ---

struct SqlDatabase::Cache {
    struct Entry {
        sqlite3_stmt* stmt = nullptr;
        bool inUse = false;
    };
    std::unordered_map<std::string, Entry> entries;
};

std::unique_ptr<SqlDatabase> SqlDatabase::open(const std::string& path, Mode mode, std::string* error)
{
    // SQLite would create the file readable by everyone (0644 less the
    // umask); an empty file is a database with nothing in it yet.
    if (mode == Mode::ReadWrite)
        platform::Sandbox::createPrivateFile(path);
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_NOMUTEX
        | (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (const int rc = sqlite3_open_v2(path.c_str(), &db, flags, SqlLogWriteVfs::name()); rc != SQLITE_OK) {
        if (error)
            *error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        // A failed open usually still yields a handle that must be closed. Its message is copied
        // first because it belongs to the handle.
        sqlite3_close(db);
        return nullptr;
    }
    return std::unique_ptr<SqlDatabase>(new SqlDatabase(db, path));
}

SqlDatabase::SqlDatabase(sqlite3* db, std::string path)
    : db_(db)
    , path_(std::move(path))
    , cache_(std::make_unique<Cache>())
{
    static std::atomic<std::uint64_t> connections = 0;
    connectionId_ = ++connections;
}

SqlDatabase::~SqlDatabase()
{
    // sqlite3_close() refuses to close while a statement is not finalized, so the cached ones go
    // first.
    for (auto& [sql, entry] : cache_->entries)
        sqlite3_finalize(entry.stmt);
    sqlite3_close(db_);
}

bool SqlDatabase::setKey(const std::string& key)
{
    // A passphrase is derived at the connection's first statement.
    if (!SqlDatabaseKey::isRaw(key))
        SqlDatabaseKey::countDerivation();
    // Success means only that the key was taken. A wrong key shows when a page is first read,
    // which verifyKey() brings about.
    return sqlite3_key(db_, key.data(), static_cast<int>(key.size())) == SQLITE_OK;
}

bool SqlDatabase::setKey(const SqlDatabaseKey& key)
{
    if (!setKey(key.text()))
        return false;
    return key.pageSize() == 0 || execute("PRAGMA cipher_page_size = " + std::to_string(key.pageSize()));
}

bool SqlDatabase::verifyKey()
{
    // Counting the schema's rows forces the first page to be read and decrypted. The number does
    // not matter: an empty database gives 0 and passes.
    return queryInt64("SELECT count(*) FROM sqlite_master").has_value();
}

sqlite3_stmt* SqlDatabase::prepare(std::string_view sql, const SqlArgs& args)
{
    std::string key(sql);
    sqlite3_stmt* stmt = nullptr;
    auto it = cache_->entries.find(key);
    // A row callback may run the very SQL of the query it is in. That second use finds the entry
    // taken and gets a statement of its own, which stays out of the cache.
    if (it != cache_->entries.end() && !it->second.inUse) {
        stmt = it->second.stmt;
        it->second.inUse = true;
    } else {
        if (sqlite3_prepare_v2(db_, key.data(), static_cast<int>(key.size()), &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return nullptr;
        }
        // Nothing is evicted: once 64 texts are cached, a new one is compiled at each use.
        if (it == cache_->entries.end() && cache_->entries.size() < kMaxCachedStatements)
            cache_->entries.emplace(std::move(key), Cache::Entry { stmt, true });
    }
    if (!bindAll(stmt, args)) {
        finish(stmt);
        return nullptr;
    }
    return stmt;
}

// A cached statement is made ready for its next use; any other belonged to one call and is
// finalized. The reset also ends the read that a query stopped early still holds. Resetting and
// finalizing both keep a failed step's error on the connection, so the lastError methods still see
// it.
void SqlDatabase::finish(sqlite3_stmt* stmt)
{
    for (auto& [sql, entry] : cache_->entries) {
        if (entry.stmt == stmt) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            entry.inUse = false;
            return;
        }
    }
    sqlite3_finalize(stmt);
}

bool SqlDatabase::execute(std::string_view sql, const SqlArgs& args)
{
    sqlite3_stmt* stmt = prepare(sql, args);
    if (!stmt)
        return false;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) { }
    finish(stmt);
    return rc == SQLITE_DONE;
}

bool SqlDatabase::query(std::string_view sql, const SqlArgs& args, const std::function<bool(const SqlRow&)>& onRow)
{
    sqlite3_stmt* stmt = prepare(sql, args);
    if (!stmt)
        return false;
    SqlRow row(stmt);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (onRow && !onRow(row)) {
            // Stopping early at the callback's wish counts as success.
            rc = SQLITE_DONE;
            break;
        }
    }
    finish(stmt);
    return rc == SQLITE_DONE;
}

std::vector<Json> SqlDatabase::queryRows(std::string_view sql, const SqlArgs& args)
{
    std::vector<Json> rows;
    query(sql, args, [&](const SqlRow& row) {
        rows.push_back(row.toJson());
        return true;
    });
    return rows;
}

std::optional<std::int64_t> SqlDatabase::queryInt64(std::string_view sql, const SqlArgs& args)
{
    std::optional<std::int64_t> value;
    // A NULL in the first column gives 0 here, and only a missing row or a failure gives nothing;
    // queryText() gives nothing for NULL too.
    query(sql, args, [&](const SqlRow& row) {
        if (row.columnCount() > 0)
            value = row.int64(0);
        return false;
    });
    return value;
}

std::optional<std::string> SqlDatabase::queryText(std::string_view sql, const SqlArgs& args)
{
    std::optional<std::string> value;
    query(sql, args, [&](const SqlRow& row) {
        if (row.columnCount() > 0)
            value = row.optionalText(0);
        return false;
    });
    return value;
}

// EXCLUSIVE takes the write lock at once, so a wait for another writer happens here and not
// halfway through the transaction.
bool SqlDatabase::beginTransaction() { return execute("BEGIN EXCLUSIVE TRANSACTION"); }
bool SqlDatabase::commit() { return execute("COMMIT TRANSACTION"); }
bool SqlDatabase::rollback() { return execute("ROLLBACK TRANSACTION"); }
bool SqlDatabase::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

std::int64_t SqlDatabase::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }
int SqlDatabase::changes() const { return sqlite3_changes(db_); }

std::string SqlDatabase::lastErrorMessage() const
{
    const char* msg = sqlite3_errmsg(db_);
    return msg ? msg : "";
}

int SqlDatabase::lastErrorCode() const
{
    return sqlite3_errcode(db_);
}

bool SqlDatabase::lastErrorIsUnreadableFile() const
{
    // The low byte is the primary code, and extended codes add detail above it:
    // SQLITE_CORRUPT_INDEX is 779, and 779 & 0xff is 11, SQLITE_CORRUPT.
    switch (sqlite3_errcode(db_) & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return true;
    default:
        return false;
    }
}

bool SqlDatabase::isReadOnly() const
{
    return sqlite3_db_readonly(db_, "main") == 1;
}

bool SqlDatabase::useWriteAheadLog()
{
    if (queryText("PRAGMA journal_mode=WAL") != "wal")
        return false;
    pageSize_ = static_cast<int>(queryInt64("PRAGMA page_size").value_or(0));
    // Replaces SQLite's own hook, which checkpoints inside the commit that
    // crosses its threshold: a large commit would pay for the copy as well.
    sqlite3_wal_hook(
        db_,
        [](void* context, sqlite3*, const char*, int frames) -> int {
            // The hook is given the whole length of the log in frames, not the share of the commit
            // that just ended.
            static_cast<SqlDatabase*>(context)->logFrames_ = frames;
            return SQLITE_OK;
        },
        this);
    return execute("PRAGMA synchronous=NORMAL");
}

bool SqlDatabase::checkpoint()
{
    // Each frame of the log is a page behind a header of 24 bytes.
    const bool large = static_cast<std::int64_t>(logFrames_) * (pageSize_ + 24) >= kLargeLogBytes;
    // With pages of 4096 bytes a frame takes 4120, so the 8388608 bytes are reached at 2037
    // frames, while checkpointDue() already says yes at 1000. The product is taken in 64 bits so
    // that a long log cannot overflow it.
    if (large)
        return emptyLog();
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // What a reader kept in the log is tried again after the next commit.
    logFrames_ = 0;
    return rc == SQLITE_OK;
}

bool SqlDatabase::emptyLog()
{
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    // Cleared on failure too, so checkpointDue() stays false until the next commit reports the
    // length again.
    logFrames_ = 0;
    return rc == SQLITE_OK;
}

std::optional<bool> SqlDatabase::quickCheck()
{
    std::vector<std::string> findings;
    const bool ran = query("PRAGMA quick_check", {}, [&](const SqlRow& row) {
        findings.push_back(row.text(0));
        return true;
    });
    if (ran)
        return findings.size() == 1 && findings.front() == "ok";
    // A page that fails its checksum or decryption reads as corrupt or as no
    // database at all; a busy lock or a lack of memory says nothing about the
    // file.
    switch (sqlite3_errcode(db_) & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return false;
    default:
        return std::nullopt;
    }
}

void SqlDatabase::setBusyTimeout(double seconds)
{
    // Frees the old handler's state while SQLite still points to it, which relies on no statement
    // running before the next line replaces the handler.
    busy_.reset();
    sqlite3_busy_timeout(db_, static_cast<int>(seconds * 1000));
}

struct SqlDatabase::Busy {
    std::chrono::milliseconds limit;
    std::function<void()> onBusy;
    std::chrono::steady_clock::time_point since;
};

void SqlDatabase::setBusyTimeout(double seconds, std::function<void()> onBusy)
{
    busy_ = std::make_unique<Busy>(Busy { std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000)),
        std::move(onBusy), {} });
    sqlite3_busy_handler(
        db_,
        [](void* context, int attempt) -> int {
            auto& busy = *static_cast<Busy*>(context);
            const auto now = std::chrono::steady_clock::now();
            // Attempts count from 0 for each wait, so the clock starts afresh there. With a limit
            // of 100 ms, ten sleeps of 1 ms are followed by about eighteen of 5 ms; returning 0
            // then makes SQLite give up with SQLITE_BUSY. Time spent in onBusy counts as well.
            if (attempt == 0)
                busy.since = now;
            else if (now - busy.since >= busy.limit)
                return 0;
            if (busy.onBusy)
                busy.onBusy();
            // As sqlite3_busy_timeout waits: short at first, then longer.
            std::this_thread::sleep_for(std::chrono::milliseconds(attempt < 10 ? 1 : 5));
            return 1;
        },
        busy_.get());
}

// The first question about a table only starts its count, so it answers 0 whatever was written
// before. A connection has one update hook, set with the first table; it walks rowWrites_ at each
// reported row and so picks up tables added later.
std::uint64_t SqlDatabase::rowWrites(const std::string& table)
{
    for (const auto& [name, count] : rowWrites_)
        if (name == table)
            return count;
    if (rowWrites_.empty())
        sqlite3_update_hook(
            db_,
            [](void* context, int, const char* database, const char* written, sqlite3_int64) {
                if (std::strcmp(database, "main") != 0)
                    return;
                for (auto& [name, count] : static_cast<SqlDatabase*>(context)->rowWrites_)
                    if (name == written)
                        ++count;
            },
            this);
    rowWrites_.emplace_back(table, 0);
    return 0;
}

void SqlDatabase::interrupt()
{
    // May be called while another thread steps a statement, but the connection must not be closed
    // meanwhile.
    sqlite3_interrupt(db_);
}
