#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Whole-file reads and crash-safe replacement of small files (settings,
// keychain items). A reader never sees a half-written file: the new contents
// go to a temporary file beside the target, are flushed to disk and then
// renamed over it.
class AtomicFile {
public:
    // The file's contents; nothing when it is missing or unreadable. `error`
    // (optional) receives errno: ENOENT for a missing file.
    static std::optional<std::string> read(const std::string& path, int* error = nullptr);
    // Replaces the file with `data`, created with `mode` (the user's alone
    // unless asked otherwise: the sandbox is nobody else's). False (errno in
    // `error`) when any step fails; the old contents then stay in place.
    // `durable` also flushes the data and the rename to the disk, so that the
    // new contents survive a power loss; without it the replacement is just as
    // atomic for readers and survives a crash of the process, at a fraction
    // of the cost.
    static bool write(const std::string& path, std::string_view data, unsigned mode = 0600, int* error = nullptr,
        bool durable = true);
};

// Writes all of the data to the descriptor, again after interruptions;
// false when the descriptor takes no more.
bool writeAll(int fd, std::string_view data);

} // namespace platform
