/*
 * Loads files whole through a read loop, and replaces a file by filling a uniquely named sibling
 * and renaming it over the target. Until the rename nothing touches the target, so each earlier
 * failure only has to discard the sibling. Errors leave through the optional out-parameter, which
 * is set to 0 on success.
 */
#include "platform/foundation/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<unsigned> tempCounter { 0 };

std::string parentOf(const std::string& path)
{
    // "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives ".", so the result can always be
    // opened as a folder name.
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}


} // namespace

std::optional<std::string> AtomicFile::read(const std::string& path, int* error)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    std::string out;
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (error)
                *error = errno;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (error)
        *error = 0;
    return out;
}

bool AtomicFile::write(const std::string& path, std::string_view data, unsigned mode, int* error, bool durable)
{
    // The process id and the counter keep concurrent writers off each other's temporary file;
    // staying beside the target keeps the rename within one folder.
    std::string temp = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(tempCounter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    auto fail = [&](bool created) {
        // Saved first, because close() and unlink() may overwrite errno.
        int saved = errno;
        if (fd >= 0)
            ::close(fd);
        if (created)
            ::unlink(temp.c_str());
        if (error)
            *error = saved;
        return false;
    };
    if (fd < 0)
        return fail(false);
    // The umask may have narrowed the mode; a file must end up exactly as
    // asked.
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0 || !writeAll(fd, data) || (durable && ::fsync(fd) != 0))
        return fail(true);
    if (::close(fd) != 0) {
        // The descriptor is given up even when close() fails; -1 keeps fail() from closing it
        // twice.
        fd = -1;
        return fail(true);
    }
    fd = -1;
    if (::rename(temp.c_str(), path.c_str()) != 0)
        return fail(true);
    // The rename itself must reach the disk too, or a crash could bring back
    // the old file.
    int dir = durable ? ::open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    if (error)
        *error = 0;
    return true;
}

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // A write may be partial: if 4 of 10 bytes are taken, the next round offers the other 6.
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace platform
