#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

namespace platform {

// Small device-wide settings kept as files: the standard store of the app
// (Library/Preferences/<bundle identifier>.json) and named app-group suites
// (in Sandbox::appGroupContainer(name)), which the share extension, a separate
// process, reads.
//
// Values are of the property-list kinds: text, number, boolean, array and
// dictionary (nested freely). Every change replaces the file at once
// (temporary file, rename), merged under a file lock with what other processes
// wrote meanwhile, so no writer drops another's keys and other processes see
// it straight away; synchronize() also flushes it to the disk (fsync), so that
// it survives a power loss. A process that called coalesceUserDefaultsWrites()
// (UserDefaultsWrites.h; the app does at launch) writes its changes once per
// main-loop turn instead. A read picks up a file that another process
// replaced. All operations are safe from any thread.
//
// A truncated or corrupt file reads as an empty store (logged once, and kept
// beside as <file>.corrupt), never as a failure.
//
// Typed getters convert like the phone platform's:
//   stringForKey   text as is; a number as its decimal text ("42", "1.5",
//                  a whole float without fraction); a boolean as "1"/"0";
//                  anything else (or absent) gives nothing.
//   boolForKey     boolean as is; a number is true when not 0; a text is true
//                  when, after spaces, an optional sign and leading zeros, it
//                  starts with Y, y, T, t or a digit 1-9 ("YES", "true", "1",
//                  "007"); anything else false.
//   integerForKey  integer as is; a float truncated toward zero (clamped);
//                  boolean 0/1; a text by its leading integer ("12abc" 12,
//                  " -3" -3, "1.9" 1, "abc" 0); anything else 0.
//   doubleForKey   number as is; boolean 0/1; a text by its leading decimal
//                  number ("1.5kg" 1.5, "abc" 0); anything else 0.
class UserDefaults {
public:
    static UserDefaults& standard();
    // The shared suite of an app group ("group.com.quorbel.share"); the empty
    // name gives the standard store.
    static UserDefaults& suite(const std::string& name);

    // A store kept in the given file (tools and tests).
    explicit UserDefaults(std::string path);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // --- Reading (null / nothing / false / 0 when absent) ---
    Json objectForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    std::int64_t integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    // Every key and value, as one dictionary.
    Json dictionaryRepresentation() const;

    // --- Writing ---
    // Stores the value (null removes the key). A value that is not of the
    // property-list kinds (null inside a container, NaN, binary) is refused
    // with a log line and false; texts with broken UTF-8 are stored with
    // U+FFFD in place of the broken bytes. False also when the value could not
    // be written to disk: it is kept in memory and written with the next
    // change or synchronize().
    bool setObject(const Json& value, const std::string& key);
    bool setString(const std::string& value, const std::string& key);
    bool setBool(bool value, const std::string& key);
    bool setInteger(std::int64_t value, const std::string& key);
    bool setDouble(double value, const std::string& key);
    bool removeObjectForKey(const std::string& key);

    // Re-reads the file (taking what other processes wrote), writes any change
    // still pending and flushes the file to the disk. True when nothing is
    // left unwritten.
    bool synchronize();

    // The file the store lives in.
    std::string path() const;

private:
    struct State;
    explicit UserDefaults(std::unique_ptr<State> state);

    std::unique_ptr<State> d_;
};

} // namespace platform
