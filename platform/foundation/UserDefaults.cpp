/*
 * Reads and writes key/value settings held in one JSON file per store, shared between threads and
 * processes. A getter locks the store's State, reloads the file if its stamp changed, and converts
 * the value found. A setter checks the value, puts it in both the in-memory values and the pending
 * changes, then has it written at once or queued for the main loop. Writing takes a file lock,
 * re-reads the file if it changed, replays the pending changes over it and replaces it.
 * waitingLock comes before a store's mutex wherever both are held.
 */
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/UserDefaultsWrites.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileLock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/JsonParse.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Utf16.h"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <mutex>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace platform {

namespace {

// What identifies one version of the file: a rename brings a new inode, so a
// replacement by another process shows even within one timestamp tick.
struct FileStamp {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// Any failure of stat, not only a missing file, gives the default stamp. Two such stamps compare
// equal, so a store whose file stays absent is not read again on each call.
FileStamp stampOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return { true, st.st_ino, st.st_size,
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
        static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec };
}

// Makes a single path component of a bundle identifier or suite name: "a/b" gives "a_b". Names
// that are empty or mean a directory get a prefix, so ".." gives "_.." and cannot lead out of the
// folder.
std::string fileNameComponent(const std::string& name)
{
    std::string out;
    for (char c : name)
        out += (c == '/' || c == '\\' || c == '\0') ? '_' : c;
    if (out.empty() || out == "." || out == "..")
        out = "_" + out;
    return out;
}

// Checks a value for the property-list kinds and returns the copy to store
// (texts with broken UTF-8 repaired); nothing when it cannot be stored.
std::optional<Json> storable(const Json& v, const char** why)
{
    switch (v.type()) {
    case Json::value_t::string: {
        const auto& s = v.get_ref<const std::string&>();
        return isValidUtf8(s) ? v : Json(sanitizeUtf8(s));
    }
    case Json::value_t::boolean:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return v;
    case Json::value_t::number_float:
        if (std::isfinite(v.get<double>()))
            return v;
        *why = "a number that is not finite";
        return std::nullopt;
    case Json::value_t::array: {
        Json out = Json::array();
        for (const auto& e : v) {
            auto s = storable(e, why);
            if (!s)
                return std::nullopt;
            out.push_back(std::move(*s));
        }
        return out;
    }
    case Json::value_t::object: {
        Json out = Json::object();
        for (auto it = v.begin(); it != v.end(); ++it) {
            auto s = storable(it.value(), why);
            if (!s)
                return std::nullopt;
            // Two keys that differ only in their broken bytes can become the same text here; the
            // one visited later then wins.
            out[sanitizeUtf8(it.key())] = std::move(*s);
        }
        return out;
    }
    // Only nested nulls get here from setObject, which turns a top-level null into a removal
    // first.
    case Json::value_t::null:
        *why = "null inside a container";
        return std::nullopt;
    default:
        *why = "binary data";
        return std::nullopt;
    }
}

std::string_view skipSpace(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'
               || s.front() == '\f' || s.front() == '\v'))
        s.remove_prefix(1);
    return s;
}

// Decides by the first character left after spaces, one sign and leading zeros: " +007" leaves "7"
// and is true, "000" leaves nothing and is false.
bool textBool(std::string_view s)
{
    s = skipSpace(s);
    if (!s.empty() && (s.front() == '+' || s.front() == '-'))
        s.remove_prefix(1);
    while (!s.empty() && s.front() == '0')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    char c = s.front();
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::int64_t textInteger(std::string_view s)
{
    s = skipSpace(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Accumulate as a negative number so that INT64_MIN fits; clamp on overflow.
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    std::int64_t acc = 0;
    bool overflow = false;
    for (char c : s) {
        if (c < '0' || c > '9')
            break;
        int d = c - '0';
        // Division truncates toward zero, so this bound is the smallest acc for which acc * 10 - d
        // still fits. With acc at -922337203685477580, a digit 8 passes and gives INT64_MIN
        // exactly, while a 9 counts as overflow.
        if (acc < (kMin + d) / 10) {
            overflow = true;
            break;
        }
        acc = acc * 10 - d;
    }
    if (negative)
        return overflow ? kMin : acc;
    // INT64_MIN has no positive counterpart, so "9223372036854775808" is clamped to INT64_MAX;
    // negating it would overflow.
    if (overflow || acc == kMin)
        return std::numeric_limits<std::int64_t>::max();
    return -acc;
}

double textDouble(std::string_view s)
{
    s = skipSpace(s);
    bool negative = false;
    // from_chars accepts no leading plus sign, so the sign is taken off here and applied to the
    // result.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    double value = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range)
        return negative ? -HUGE_VAL : HUGE_VAL;
    if (res.ec != std::errc() || std::isnan(value) || std::isinf(value))
        return 0;  // "nan" and "inf" are no numbers a setting holds
    return negative ? -value : value;
}

std::optional<std::string> asString(const Json& v)
{
    switch (v.type()) {
    case Json::value_t::string:
        return v.get<std::string>();
    case Json::value_t::boolean:
        return std::string(v.get<bool>() ? "1" : "0");
    case Json::value_t::number_integer:
        return std::to_string(v.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return std::to_string(v.get<std::uint64_t>());
    case Json::value_t::number_float: {
        double d = v.get<double>();
        if (std::trunc(d) == d && std::fabs(d) < 1e15)
            return std::to_string(static_cast<std::int64_t>(d));
        return v.dump();
    }
    default:
        return std::nullopt;
    }
}

std::int64_t asInteger(const Json& v)
{
    switch (v.type()) {
    case Json::value_t::string:
        return textInteger(v.get_ref<const std::string&>());
    case Json::value_t::boolean:
        return v.get<bool>() ? 1 : 0;
    case Json::value_t::number_integer:
        return v.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        auto u = v.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
            ? std::numeric_limits<std::int64_t>::max()
            : static_cast<std::int64_t>(u);
    }
    case Json::value_t::number_float: {
        double d = v.get<double>();
        if (std::isnan(d))
            return 0;
        // The literal is 2^63, the first double above INT64_MAX. Casting it or anything larger to
        // int64 is undefined, hence the clamp before the cast.
        if (d >= 9.2233720368547758e18)
            return std::numeric_limits<std::int64_t>::max();
        if (d <= -9.2233720368547758e18)
            return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(d);
    }
    default:
        return 0;
    }
}

double asDouble(const Json& v)
{
    switch (v.type()) {
    case Json::value_t::string:
        return textDouble(v.get_ref<const std::string&>());
    case Json::value_t::boolean:
        return v.get<bool>() ? 1 : 0;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return v.get<double>();
    default:
        return 0;
    }
}

bool asBool(const Json& v)
{
    switch (v.type()) {
    case Json::value_t::string:
        return textBool(v.get_ref<const std::string&>());
    case Json::value_t::boolean:
        return v.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return v.get<double>() != 0;
    default:
        return false;
    }
}

} // namespace

namespace {

// A store whose changes wait for the end of the main loop's turn.
class WaitingStore {
public:
    virtual ~WaitingStore() = default;
    // Writes what still waits; false when the write failed.
    virtual bool writeWaiting() = 0;
};

std::atomic<bool> coalescing { false };
// Held while the waiting stores are written, so that none goes away meanwhile.
std::mutex waitingLock;
std::set<WaitingStore*>& waitingStores()
{
    // Never destroyed: the write at exit still reads it.
    static auto* stores = new std::set<WaitingStore*>();
    return *stores;
}
// The turn's write is asked for (under waitingLock).
bool writeAskedFor = false;

// Writes the store's changes now, or, when writes are coalesced, asks for the
// write at the end of the main loop's turn.
bool writeChange(WaitingStore& store)
{
    if (!coalescing.load())
        return store.writeWaiting();
    std::lock_guard waiting(waitingLock);
    waitingStores().insert(&store);
    // Only the first change since the last write posts a task; writePendingUserDefaults() clears
    // the flag, so the next change posts again.
    if (!std::exchange(writeAskedFor, true))
        RunLoop::main().post([] { writePendingUserDefaults(); });
    return true;
}

} // namespace

struct UserDefaults::State : WaitingStore {
    // Where the file lies; the standard store and the suites follow the
    // sandbox home, so they are resolved again when the home changes.
    std::function<std::string()> locate;
    std::string fixedPath;

    // Guards the fields below. Methods whose names end in Locked expect it held and, as it is not
    // recursive, must not call writeWaiting(), which takes it. The fields are mutable because
    // const getters reload the file.
    mutable std::mutex m;
    mutable std::string path;
    mutable std::string home;
    mutable Json values = Json::object();
    // Changes made here and not yet on disk (nothing when a key was removed).
    mutable std::map<std::string, std::optional<Json>> pending;
    mutable FileStamp stamp;
    // Tells a store that was never read from one whose file is missing, since both carry the
    // default stamp.
    mutable bool loaded = false;
    // Written but not yet flushed to the disk.
    mutable bool unflushed = false;

    void resolveLocked() const
    {
        if (!locate) {
            if (path.empty())
                path = fixedPath;
            return;
        }
        std::string currentHome = Sandbox::home();
        if (currentHome == home && !path.empty())
            return;
        home = currentHome;
        path = locate();
        // The values and pending changes belong to the old home's file, so none are carried over.
        // Clearing loaded makes the next refresh read the new file even if the stamps match.
        values = Json::object();
        pending.clear();
        stamp = {};
        loaded = false;
    }

    void applyPendingLocked() const
    {
        for (const auto& [key, value] : pending) {
            if (value)
                values[key] = *value;
            else
                values.erase(key);
        }
    }

    // Brings the in-memory values up to the file when the file changed (or
    // always, when forced), keeping local changes not yet written on top.
    void refreshLocked(bool force) const
    {
        resolveLocked();
        // The stamp is taken before the read. If another process replaces the file in between, the
        // newer content is kept under the older stamp, and the next refresh sees a difference and
        // reads again. Taken afterwards, the stamp could hide stale values.
        FileStamp now = stampOf(path);
        if (loaded && !force && now == stamp)
            return;
        values = readFile(now);
        applyPendingLocked();
        stamp = now;
        loaded = true;
    }

    Json readFile(const FileStamp& now) const
    {
        if (!now.exists)
            return Json::object();
        int error = 0;
        auto text = AtomicFile::read(path, &error);
        if (!text) {
            Log::error("UserDefaults", "cannot read {} ({}); using an empty store", path,
                std::strerror(error));
            return Json::object();
        }
        Json parsed = parseJson(*text);
        // Valid JSON with another top level, such as an array, is treated like damage. The text is
        // copied aside because the next write replaces the original.
        if (!parsed.is_object()) {
            Log::warning("UserDefaults",
                "{} is truncated or corrupt ({} bytes); using an empty store, "
                "the damaged file is kept as {}.corrupt",
                path, text->size(), path);
            AtomicFile::write(path + ".corrupt", *text, 0600);
            return Json::object();
        }
        return parsed;
    }

    // Writes the values, merged with whatever another process wrote since we
    // last looked. Called with `m` held. Every change is written at once (other
    // processes see it); synchronize() also flushes it to the disk.
    bool persistLocked(bool durable) const
    {
        resolveLocked();
        std::error_code ec;
        Sandbox::createPrivateDirectories(fs::path(path).parent_path().string());
        // Held from the re-read to the replacement. Otherwise two processes could start from the
        // same version, and the second to write would drop the first one's key. The lock has its
        // own file because a rename puts a new inode at the settings path.
        FileLock lock(path + ".lock");
        refreshLocked(false);
        // A durable call goes on without pending changes, because an earlier write may still need
        // its flush.
        if (pending.empty() && !durable)
            return true;
        // With the replace handler broken UTF-8 becomes U+FFFD, where the default one would throw.
        // It matters for top-level keys, which setObject passes on as given.
        std::string text = values.dump(2, ' ', false, Json::error_handler_t::replace);
        text += '\n';
        int error = 0;
        // The settings hold the access token: the user's alone, as every
        // file of the sandbox.
        if (!AtomicFile::write(path, text, 0600, &error, durable)) {
            Log::error("UserDefaults", "cannot write {} ({}); the change stays in memory", path,
                std::strerror(error));
            return false;
        }
        pending.clear();
        unflushed = !durable;
        // Records the version just written, so that the next read does not load our own change
        // again.
        stamp = stampOf(path);
        return true;
    }

    bool writeWaiting() override
    {
        std::lock_guard lock(m);
        return pending.empty() || persistLocked(false);
    }
};

UserDefaults& UserDefaults::standard()
{
    // Never destroyed: other singletons may still write settings at exit.
    static UserDefaults* store = [] {
        auto s = std::make_unique<State>();
        s->locate = [] {
            std::string id = Bundle::main().bundleIdentifier();
            if (id.empty())
                id = "standard";
            return (fs::path(Sandbox::library()) / "Preferences" / (fileNameComponent(id) + ".json")).string();
        };
        return new UserDefaults(std::move(s));
    }();
    return *store;
}

UserDefaults& UserDefaults::suite(const std::string& name)
{
    if (name.empty())
        return standard();
    static std::mutex registryLock;
    // Entries are never removed, so returned references stay valid, and all callers of one name
    // share one State with its mutex and pending changes.
    static auto* registry = new std::map<std::string, std::unique_ptr<UserDefaults>>();
    std::lock_guard lock(registryLock);
    auto& slot = (*registry)[name];
    if (!slot) {
        auto s = std::make_unique<State>();
        s->locate = [name] {
            return (fs::path(Sandbox::appGroupContainer(name)) / "Library/Preferences"
                / (fileNameComponent(name) + ".json"))
                .string();
        };
        slot.reset(new UserDefaults(std::move(s)));
    }
    return *slot;
}

UserDefaults::UserDefaults(std::string path)
    : d_(std::make_unique<State>())
{
    d_->fixedPath = std::move(path);
}

UserDefaults::UserDefaults(std::unique_ptr<State> state)
    : d_(std::move(state))
{
}

UserDefaults::~UserDefaults()
{
    // A store made for a moment (tools, tests) leaves nothing unwritten.
    std::lock_guard waiting(waitingLock);
    // Only a store registered by writeChange() is found here. It must leave the set before its
    // State goes, or the next writePendingUserDefaults() would follow a dangling pointer.
    if (waitingStores().erase(d_.get()))
        d_->writeWaiting();
}

// Returns a copy made under the lock. A null that the file itself holds cannot be told from an
// absent key.
Json UserDefaults::objectForKey(const std::string& key) const
{
    std::lock_guard lock(d_->m);
    d_->refreshLocked(false);
    auto it = d_->values.find(key);
    return it == d_->values.end() ? Json() : *it;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const
{
    return asString(objectForKey(key));
}

bool UserDefaults::boolForKey(const std::string& key) const
{
    return asBool(objectForKey(key));
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const
{
    return asInteger(objectForKey(key));
}

double UserDefaults::doubleForKey(const std::string& key) const
{
    return asDouble(objectForKey(key));
}

Json UserDefaults::dictionaryRepresentation() const
{
    std::lock_guard lock(d_->m);
    d_->refreshLocked(false);
    return d_->values;
}

bool UserDefaults::setObject(const Json& value, const std::string& key)
{
    if (value.is_null())
        return removeObjectForKey(key);
    const char* why = "";
    auto stored = storable(value, &why);
    if (!stored) {
        Log::warning("UserDefaults", "refused to store {} under \"{}\"", why, key);
        return false;
    }
    {
        // The lock ends with this block. writeChange() takes waitingLock or, through
        // writeWaiting(), this mutex again, so holding it any longer could deadlock.
        std::lock_guard lock(d_->m);
        d_->refreshLocked(false);
        d_->values[key] = *stored;
        // Reads use values; pending lets the change be replayed when the file is read again. If
        // another process wrote key b since we set a, the re-read brings b and the replay puts a
        // back.
        d_->pending[key] = std::move(*stored);
    }
    return writeChange(*d_);
}

bool UserDefaults::setString(const std::string& value, const std::string& key)
{
    return setObject(Json(value), key);
}

bool UserDefaults::setBool(bool value, const std::string& key)
{
    return setObject(Json(value), key);
}

bool UserDefaults::setInteger(std::int64_t value, const std::string& key)
{
    return setObject(Json(value), key);
}

bool UserDefaults::setDouble(double value, const std::string& key)
{
    return setObject(Json(value), key);
}

bool UserDefaults::removeObjectForKey(const std::string& key)
{
    {
        std::lock_guard lock(d_->m);
        d_->refreshLocked(false);
        d_->values.erase(key);
        // The empty optional marks a removal. Without it the key would come back with the next
        // read of the file.
        d_->pending[key] = std::nullopt;
    }
    return writeChange(*d_);
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(d_->m);
    d_->refreshLocked(true);
    // unflushed covers changes written earlier without a flush: pending is empty then, yet the
    // file has to be written once more durably.
    if (d_->pending.empty() && !d_->unflushed)
        return true;
    return d_->persistLocked(true);
}

std::string UserDefaults::path() const
{
    std::lock_guard lock(d_->m);
    d_->resolveLocked();
    return d_->path;
}

void coalesceUserDefaultsWrites()
{
    if (coalescing.exchange(true))
        return;
    // What a normal end of the process still holds reaches the file.
    std::atexit([] { writePendingUserDefaults(); });
}

bool writePendingUserDefaults()
{
    std::lock_guard waiting(waitingLock);
    writeAskedFor = false;
    bool written = true;
    // writeWaiting() stands before && so that every store is tried even after one has failed.
    for (WaitingStore* store : waitingStores())
        written = store->writeWaiting() && written;
    // A store that failed also leaves the set; its changes stay in pending, and its next setter
    // registers it again.
    waitingStores().clear();
    return written;
}

} // namespace platform
