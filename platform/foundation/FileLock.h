#pragma once
#include <string>

namespace platform {

// An exclusive advisory lock on a lock file, held for the object's life. It
// serialises writers of one store across threads and processes (the app and
// the share extension write the same app-group files). Taking it blocks.
class FileLock {
public:
    explicit FileLock(const std::string& lockPath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // False when the lock file could not be opened or locked; callers go on
    // unlocked rather than fail (the in-process mutex still protects them).
    bool isLocked() const { return locked_; }

private:
    int fd_ = -1;
    bool locked_ = false;
};

} // namespace platform
