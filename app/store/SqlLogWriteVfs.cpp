/*
 * Registers under its own name a copy of SQLite's default VFS in which only opening is changed.
 * openFile passes every file but a write-ahead log straight to the layer below; a log gets a
 * LogFile in the memory SQLite provides, with the real file object behind it. From then on SQLite
 * calls the methods in kLogMethods: logWrite gathers bytes, the calls that depend on the file's
 * contents flush first, and locks and device queries go straight through. An error from a flush is
 * returned by whichever call triggered it.
 */
#include "store/SqlLogWriteVfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr const char* kVfsName = "quorbel-log-writes";
// 124 frames of 1 KB pages a system call.
constexpr std::size_t kBufferBytes = 128 * 1024;
// The log's own header; frames follow it.
constexpr sqlite3_int64 kLogHeaderBytes = 32;
constexpr int kFrameHeaderBytes = 24;

// Set once by name() and null when registration failed, which makes name() return null as well.
sqlite3_vfs* underlying = nullptr;
// Where files are opened: the default layer unless a test put one there.
std::atomic<sqlite3_vfs*> below = nullptr;
// Has static storage because SQLite keeps the pointer it is given at registration.
sqlite3_vfs logWriteVfs;

// A log file: SQLite's own file object lives right behind this one.
struct LogFile {
    // Must stay the first member: SQLite holds a pointer to this and logOf casts it back to the
    // whole LogFile.
    sqlite3_file base;
    sqlite3_file* real;
    // A pointer rather than a member vector, since SQLite hands over raw memory in which no
    // constructor runs. openFile allocates it and logClose deletes it.
    std::vector<char>* buffer;
    // File offset of the buffer's first byte; it means something only while the buffer holds
    // bytes.
    sqlite3_int64 bufferAt;
    // Where the page of the last commit frame seen goes (-1: none pending).
    sqlite3_int64 commitPageAt;
};

// Rounded up to a multiple of 16 so that the real file object behind it stays aligned: a 40-byte
// LogFile takes 48.
constexpr std::size_t kLogFileBytes = (sizeof(LogFile) + 15) / 16 * 16;

LogFile* logOf(sqlite3_file* file)
{
    return reinterpret_cast<LogFile*>(file);
}

int flush(LogFile* log)
{
    auto& buffer = *log->buffer;
    if (buffer.empty())
        return SQLITE_OK;
    const int rc = log->real->pMethods->xWrite(log->real, buffer.data(), static_cast<int>(buffer.size()), log->bufferAt);
    // Emptied even when the write failed, so the error is reported once and the bytes are not
    // tried again. The capacity stays for the next writes.
    buffer.clear();
    return rc;
}

// A frame header whose "database size after commit" is set ends a commit.
bool isCommitFrameHeader(const void* data, int amount, sqlite3_int64 offset)
{
    // The size alone would not do: the offset test keeps out writes that start inside the log's
    // 32-byte header.
    if (amount != kFrameHeaderBytes || offset < kLogHeaderBytes)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The size is a four-byte number in bytes 4 to 7, so one nonzero byte is enough and byte order
    // does not matter.
    return bytes[4] != 0 || bytes[5] != 0 || bytes[6] != 0 || bytes[7] != 0;
}

int logClose(sqlite3_file* file)
{
    auto* log = logOf(file);
    const int flushed = flush(log);
    // The real file is closed even after a failed flush, or its handle would leak; the flush's
    // error is still the one returned.
    const int closed = log->real->pMethods ? log->real->pMethods->xClose(log->real) : SQLITE_OK;
    delete log->buffer;
    log->buffer = nullptr;
    return flushed != SQLITE_OK ? flushed : closed;
}

int logRead(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset)
{
    auto* log = logOf(file);
    if (const int rc = flush(log); rc != SQLITE_OK)
        return rc;
    return log->real->pMethods->xRead(log->real, data, amount, offset);
}

int logWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    auto* log = logOf(file);
    auto& buffer = *log->buffer;
    // The buffer is one contiguous run. With 24 bytes held from offset 32, only a write at 56
    // extends it; a write anywhere else sends the run out first.
    if (!buffer.empty() && offset != log->bufferAt + static_cast<sqlite3_int64>(buffer.size()))
        if (const int rc = flush(log); rc != SQLITE_OK)
            return rc;
    if (isCommitFrameHeader(data, amount, offset)) {
        // Set before the direct write below, so a page that does follow a header written that way
        // is still sent as soon as it arrives.
        log->commitPageAt = offset + kFrameHeaderBytes;
        // A header rewritten on its own (SQLite mending checksums after a
        // commit) has no page behind it to wait for.
        if (buffer.empty())
            return log->real->pMethods->xWrite(log->real, data, amount, offset);
    }
    if (buffer.size() + static_cast<std::size_t>(amount) > kBufferBytes) {
        if (const int rc = flush(log); rc != SQLITE_OK)
            return rc;
        if (static_cast<std::size_t>(amount) > kBufferBytes)
            return log->real->pMethods->xWrite(log->real, data, amount, offset);
    }
    if (buffer.empty())
        log->bufferAt = offset;
    const auto* bytes = static_cast<const char*>(data);
    buffer.insert(buffer.end(), bytes, bytes + amount);
    // With 1 KB pages and an empty buffer, a two-frame commit starting at 32 has its second header
    // at 1080, so commitPageAt is 1104. The page arriving there completes the run, and 2096 bytes
    // go out in one write.
    if (offset == log->commitPageAt) {
        log->commitPageAt = -1;
        return flush(log);
    }
    return SQLITE_OK;
}

int logTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    auto* log = logOf(file);
    if (const int rc = flush(log); rc != SQLITE_OK)
        return rc;
    return log->real->pMethods->xTruncate(log->real, size);
}

int logSync(sqlite3_file* file, int flags)
{
    auto* log = logOf(file);
    if (const int rc = flush(log); rc != SQLITE_OK)
        return rc;
    return log->real->pMethods->xSync(log->real, flags);
}

int logFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    auto* log = logOf(file);
    // The real file does not count buffered bytes, so without the flush the size would come out
    // short.
    if (const int rc = flush(log); rc != SQLITE_OK)
        return rc;
    return log->real->pMethods->xFileSize(log->real, size);
}

int logLock(sqlite3_file* file, int level)
{
    auto* log = logOf(file);
    return log->real->pMethods->xLock(log->real, level);
}

int logUnlock(sqlite3_file* file, int level)
{
    auto* log = logOf(file);
    return log->real->pMethods->xUnlock(log->real, level);
}

int logCheckReservedLock(sqlite3_file* file, int* result)
{
    auto* log = logOf(file);
    return log->real->pMethods->xCheckReservedLock(log->real, result);
}

int logFileControl(sqlite3_file* file, int op, void* argument)
{
    auto* log = logOf(file);
    // Flushes whatever the operation is, since the operation is not examined here.
    if (const int rc = flush(log); rc != SQLITE_OK)
        return rc;
    return log->real->pMethods->xFileControl(log->real, op, argument);
}

int logSectorSize(sqlite3_file* file)
{
    auto* log = logOf(file);
    return log->real->pMethods->xSectorSize(log->real);
}

int logDeviceCharacteristics(sqlite3_file* file)
{
    auto* log = logOf(file);
    return log->real->pMethods->xDeviceCharacteristics(log->real);
}

// The log is never memory-mapped nor given shared memory (that is the
// database file's); these only keep the method table whole.
int logShmMap(sqlite3_file*, int, int, int, void volatile**)
{
    return SQLITE_IOERR_SHMMAP;
}

int logShmLock(sqlite3_file*, int, int, int)
{
    return SQLITE_IOERR_SHMLOCK;
}

void logShmBarrier(sqlite3_file*) { }

int logShmUnmap(sqlite3_file*, int)
{
    return SQLITE_OK;
}

// A null pointer with SQLITE_OK tells SQLite there is no mapping, and it falls back to xRead.
int logFetch(sqlite3_file*, sqlite3_int64, int, void** pointer)
{
    *pointer = nullptr;
    return SQLITE_OK;
}

int logUnfetch(sqlite3_file*, sqlite3_int64, void*)
{
    return SQLITE_OK;
}

// Entries are positional. Version 3 declares that the shared memory and fetch entries are present,
// so none of them may be left out.
const sqlite3_io_methods kLogMethods = {
    3,
    logClose,
    logRead,
    logWrite,
    logTruncate,
    logSync,
    logFileSize,
    logLock,
    logUnlock,
    logCheckReservedLock,
    logFileControl,
    logSectorSize,
    logDeviceCharacteristics,
    logShmMap,
    logShmLock,
    logShmBarrier,
    logShmUnmap,
    logFetch,
    logUnfetch,
};

int openFile(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    sqlite3_vfs* layer = below.load();
    if (!layer)
        layer = underlying;
    // Every other file is SQLite's own object, untouched.
    if (!(flags & SQLITE_OPEN_WAL))
        return layer->xOpen(layer, name, file, flags, outFlags);
    auto* log = logOf(file);
    // Stays null until everything has succeeded: SQLite calls xClose only on a file whose methods
    // are set, so each failure path here has to close the real file itself.
    log->base.pMethods = nullptr;
    log->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kLogFileBytes);
    log->real->pMethods = nullptr;
    const int rc = layer->xOpen(layer, name, log->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        // A layer may set its methods and still fail, and such a file needs closing too.
        if (log->real->pMethods)
            log->real->pMethods->xClose(log->real);
        return rc;
    }
    log->buffer = new (std::nothrow) std::vector<char>();
    if (!log->buffer) {
        log->real->pMethods->xClose(log->real);
        return SQLITE_NOMEM;
    }
    // Reserved in full once, so appending up to kBufferBytes never reallocates.
    log->buffer->reserve(kBufferBytes);
    log->bufferAt = 0;
    log->commitPageAt = -1;
    log->base.pMethods = &kLogMethods;
    return SQLITE_OK;
}

} // namespace

const char* SqlLogWriteVfs::name()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        underlying = sqlite3_vfs_find(nullptr);
        if (!underlying)
            return;
        // Everything not replaced below, such as deleting files or checking that they exist, keeps
        // the default layer's functions.
        logWriteVfs = *underlying;
        logWriteVfs.zName = kVfsName;
        logWriteVfs.pNext = nullptr;
        // SQLite allocates this many bytes per file, which must hold the LogFile and the real
        // object behind it: 48 + 120 = 168 if the default needs 120.
        logWriteVfs.szOsFile = std::max(underlying->szOsFile, static_cast<int>(kLogFileBytes) + underlying->szOsFile);
        logWriteVfs.xOpen = openFile;
        if (sqlite3_vfs_register(&logWriteVfs, 0) != SQLITE_OK)
            underlying = nullptr;
    });
    // Without it the connection takes SQLite's default layer.
    return underlying ? kVfsName : nullptr;
}

bool SqlLogWriteVfs::setLayerBelow(sqlite3_vfs* layer)
{
    // Makes sure underlying is known before sizes are compared. The room behind a LogFile is
    // measured for the default layer, so a larger file object would run past its end.
    name();
    if (layer && (!underlying || layer->szOsFile > underlying->szOsFile))
        return false;
    below = layer;
    return true;
}
