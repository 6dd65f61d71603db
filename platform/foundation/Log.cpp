/*
 * Builds each log line as text, then hands it to its destinations. The templates in the header
 * drop lines below the minimum and pack the values into an array; emit() then fills in the format,
 * escapes the result, adds the time and level, and writes. One mutex guards the log file's
 * descriptor and path and the list of captures, so outputs can be switched while other threads
 * log. That mutex is not recursive, so code holding it must not log. The minimum level is an
 * atomic outside the lock.
 */
#include "platform/foundation/Log.h"

#include "platform/foundation/AtomicFile.h"

#include "platform/foundation/Sandbox.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

// Shared by a Capture and the list in Outputs. Once registered there, it is read and written only
// under Outputs::m, since any thread may be adding a line.
struct Log::Capture::State {
    std::string text;
    std::vector<Entry> entries;
};

namespace {

// Relaxed order is enough because no other data is published through this value; a thread may just
// see a new level slightly late.
std::atomic<int> minimum { static_cast<int>(Log::Level::Info) };

// Where lines go. One lock for all of it, so a line is written whole.
struct Outputs {
    std::mutex m;
    // Owned here, and -1 while file output is off. It changes together with filePath under the
    // lock.
    int fileFd = -1;
    std::string filePath;
    std::vector<std::shared_ptr<Log::Capture::State>> captures;
};

Outputs& outputs()
{
    // Never destroyed: threads and other singletons may still log at exit.
    static Outputs* o = new Outputs;
    return *o;
}

// Line feeds and other control characters as escapes: one call, one line.
void appendEscaped(std::string& out, std::string_view text)
{
    // The cast to unsigned matters where char is signed: the bytes of UTF-8 text from 0x80 up
    // would otherwise be negative and pass for control characters. They go through unchanged, as
    // does a tab, while an escape byte 0x1b becomes "\x1b" (high digit 1, low digit b).
    static constexpr char kHex[] = "0123456789abcdef";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if ((u < 0x20 && c != '\t') || u == 0x7f) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0xf];
        } else {
            out += c;
        }
    }
}

template <typename T>
void appendNumber(std::string& out, T value)
{
    // 64 bytes hold any 64-bit integer or shortest-form double, so the error code is not checked.
    // to_chars writes no terminating zero, hence the append up to result.ptr.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Pads with leading zeros for values that are not negative: 7 at width 3 gives "007". A value
// wider than the width is kept whole, not cut.
void appendPadded(std::string& out, long value, int width)
{
    std::string digits;
    appendNumber(digits, value);
    if (static_cast<int>(digits.size()) < width)
        out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    out += digits;
}

// "2026-03-02T09:00:00.123Z"
void appendTimestamp(std::string& out)
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const long millis = static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm {};
    gmtime_r(&seconds, &tm);
    appendPadded(out, tm.tm_year + 1900L, 4);
    out += '-';
    appendPadded(out, tm.tm_mon + 1L, 2);
    out += '-';
    appendPadded(out, tm.tm_mday, 2);
    out += 'T';
    appendPadded(out, tm.tm_hour, 2);
    out += ':';
    appendPadded(out, tm.tm_min, 2);
    out += ':';
    appendPadded(out, tm.tm_sec, 2);
    out += '.';
    appendPadded(out, millis < 0 ? millis + 1000 : millis, 3);
    out += 'Z';
}

// Keeps the log file inside its folder. A zero byte is refused too, because c_str() would end the
// name there and open another file than the one asked for.
bool isPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

} // namespace

// kind_ tells which union member was set, so only that one may be read. A text is a view, not a
// copy: the caller's string must live until the log call returns.
void Log::Arg::appendTo(std::string& out) const
{
    switch (kind_) {
    case Kind::Null: out += "(null)"; break;
    case Kind::Text: out += text_; break;
    case Kind::Char: out += char_; break;
    case Kind::Bool: out += bool_ ? "true" : "false"; break;
    case Kind::Signed: appendNumber(out, signed_); break;
    case Kind::Unsigned: appendNumber(out, unsigned_); break;
    case Kind::Single: appendNumber(out, single_); break;
    case Kind::Float: appendNumber(out, float_); break;
    case Kind::Pointer: {
        char buffer[32];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, reinterpret_cast<std::uintptr_t>(pointer_), 16);
        out += "0x";
        out.append(buffer, result.ptr);
        break;
    }
    }
}

// Tests for "{}" before doubled braces, and each match skips its second character. So "{{}}" gives
// "{}" and uses no value, while "{{{}" with the value 5 gives "{5". Called directly, without the
// compile-time check, a placeholder beyond count prints nothing and surplus values are ignored.
std::string Log::formatted(std::string_view format, const Arg* args, std::size_t count)
{
    std::string out;
    out.reserve(format.size() + 16 * count);
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        const bool doubled = i + 1 < format.size() && format[i + 1] == c;
        if (c == '{' && i + 1 < format.size() && format[i + 1] == '}') {
            if (next < count)
                args[next].appendTo(out);
            ++next;
            ++i;
        } else if ((c == '{' || c == '}') && doubled) {
            out += c;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

std::string_view Log::levelName(Level level)
{
    switch (level) {
    case Level::Debug: return "debug";
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Error: return "error";
    }
    return "?";
}

void Log::setMinimumLevel(Level level)
{
    minimum.store(static_cast<int>(level), std::memory_order_relaxed);
}

Log::Level Log::minimumLevel()
{
    return static_cast<Level>(minimum.load(std::memory_order_relaxed));
}

bool Log::isEnabled(Level level)
{
    return static_cast<int>(level) >= minimum.load(std::memory_order_relaxed);
}

void Log::emit(Level level, std::string_view category, std::string_view format, const Arg* args, std::size_t count)
{
    // Category and message are escaped before the line is put together, so the line feed added at
    // the end is the only raw one. All of this happens before taking the lock, which is then held
    // just for the output.
    std::string cat;
    appendEscaped(cat, category);
    std::string message;
    appendEscaped(message, formatted(format, args, count));

    std::string line;
    line.reserve(40 + cat.size() + message.size());
    appendTimestamp(line);
    line += ' ';
    line += levelName(level);
    line += ' ';
    line += cat;
    line += ": ";
    line += message;
    line += '\n';

    auto& o = outputs();
    std::lock_guard lock(o.m);
    // Any live capture silences standard error for the whole process, and each capture gets the
    // lines of every thread. The file below is written either way.
    if (o.captures.empty()) {
        writeAll(STDERR_FILENO, line);
    } else {
        for (const auto& capture : o.captures) {
            capture->text += line;
            capture->entries.push_back({ level, cat, message });
        }
    }
    if (o.fileFd >= 0)
        writeAll(o.fileFd, line);
}

bool Log::enableFileOutput(const std::string& fileName)
{
    if (!isPlainFileName(fileName)) {
        Log::error("Log", "refused the log file name \"{}\"", fileName);
        return false;
    }
    const fs::path dir = fs::path(Sandbox::library()) / "Logs";
    Sandbox::createPrivateDirectories(dir.string());
    const std::string path = (dir / fileName).string();
    // Appending: the app and the share extension may share a file, and each
    // write of a whole line lands in one piece.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // Saved at once, because close() below may overwrite errno before the message is made.
    const int openError = errno;
    {
        auto& o = outputs();
        std::lock_guard lock(o.m);
        // The previous file is closed even when the new one failed to open, so a failure leaves
        // file output off rather than going on in the old file.
        if (o.fileFd >= 0)
            ::close(o.fileFd);
        o.fileFd = fd;
        o.filePath = fd >= 0 ? path : std::string();
    }
    // Reported only after the block above has released the lock: emit() takes the same mutex and
    // would deadlock inside it.
    if (fd < 0) {
        Log::error("Log", "cannot open {} ({}); logging to standard error only", path, std::strerror(openError));
        return false;
    }
    return true;
}

void Log::disableFileOutput()
{
    auto& o = outputs();
    std::lock_guard lock(o.m);
    if (o.fileFd >= 0)
        ::close(o.fileFd);
    o.fileFd = -1;
    o.filePath.clear();
}

std::string Log::fileOutputPath()
{
    auto& o = outputs();
    std::lock_guard lock(o.m);
    return o.filePath;
}

void Log::formatDoesNotMatchItsValues() { }

Log::Capture::Capture()
    : state_(std::make_shared<State>())
{
    auto& o = outputs();
    std::lock_guard lock(o.m);
    o.captures.push_back(state_);
}

Log::Capture::~Capture()
{
    auto& o = outputs();
    std::lock_guard lock(o.m);
    // Removes by pointer identity, so overlapping captures may end in any order. When the last one
    // goes, lines reach standard error again.
    o.captures.erase(std::remove(o.captures.begin(), o.captures.end(), state_), o.captures.end());
}

std::string Log::Capture::text() const
{
    auto& o = outputs();
    std::lock_guard lock(o.m);
    // Returns a copy made under the lock; a reference could change while the caller reads it.
    return state_->text;
}

std::vector<Log::Capture::Entry> Log::Capture::entries() const
{
    auto& o = outputs();
    std::lock_guard lock(o.m);
    return state_->entries;
}

} // namespace platform
