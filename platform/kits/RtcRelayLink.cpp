/*
 * Carries newline-ended text lines both ways over one loopback TCP socket. connect() checks the
 * address and opens the socket, and the constructor hooks it to the main run loop, which calls
 * readable() to cut the incoming bytes into lines for the line handler. Read errors, failed writes
 * and overlong input end in close(), which reports the end to the closed handler once. Sending
 * blocks the caller, while reading does not.
 */
#include "platform/kits/RtcRelayLink.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

std::unique_ptr<RtcRelayLink> RtcRelayLink::connect(const std::string& address, LineHandler onLine, ClosedHandler onClosed,
    std::string& error)
{
    const auto colon = address.rfind(':');
    if (colon == std::string::npos) {
        error = "the relay address is not HOST:PORT";
        return nullptr;
    }
    const std::string host = address.substr(0, colon);
    char* end = nullptr;
    const long port = std::strtol(address.c_str() + colon + 1, &end, 10);
    // The whole rest must be digits of a port: "80x" stops at the x, and an empty port parses as
    // 0, so both are refused.
    if (!end || *end != '\0' || port <= 0 || port > 65535) {
        error = "the relay's port is not a port number";
        return nullptr;
    }
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, (host == "localhost" ? "127.0.0.1" : host.c_str()), &to.sin_addr) != 1
        || (ntohl(to.sin_addr.s_addr) >> 24) != 127) {
        error = "the relay must be on a loopback address";
        return nullptr;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        // The message is built before the descriptor is closed, since closing may change errno.
        error = std::string("cannot reach the relay: ") + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A relay that stops reading must not hang the main thread for long.
    timeval limit { 2, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    return std::unique_ptr<RtcRelayLink>(new RtcRelayLink(fd, std::move(onLine), std::move(onClosed)));
}

RtcRelayLink::RtcRelayLink(int fd, LineHandler onLine, ClosedHandler onClosed)
    : fd_(fd)
    , onLine_(std::move(onLine))
    , onClosed_(std::move(onClosed))
{
    source_ = RunLoop::main().addReadSource(fd_, [this] { return readable(); });
}

RtcRelayLink::~RtcRelayLink()
{
    onClosed_ = nullptr;
    close();
}

void RtcRelayLink::close()
{
    if (fd_ < 0)
        return;
    // The source goes before the descriptor, so the run loop does not watch a number the system
    // may already have given to another socket.
    RunLoop::main().removeSource(source_);
    source_ = 0;
    ::close(fd_);
    fd_ = -1;
    pending_.clear();
    // The handler is moved to a local, so it outlives the member while it runs.
    if (auto closed = std::move(onClosed_))
        closed();
}

bool RtcRelayLink::send(const std::string& line)
{
    if (fd_ < 0)
        return false;
    std::string data = line;
    data += '\n';
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // A send timeout also lands here. Part of the line may be out already, so the stream
        // cannot be resumed and the link closes.
        if (n <= 0) {
            close();
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool RtcRelayLink::readable()
{
    char buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return false;
    if (n <= 0) {
        close();
        return true;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t nl; (nl = pending_.find('\n', start)) != std::string::npos; start = nl + 1) {
        // The line is a copy because a handler that closes the link clears pending_.
        const std::string line = pending_.substr(start, nl - start);
        if (onLine_)
            onLine_(line);
        // The handler may have closed the link.
        if (fd_ < 0)
            return true;
    }
    // What is left is an unfinished line, kept until its newline arrives in a later read.
    pending_.erase(0, start);
    if (pending_.size() > kMaxLine)
        close();
    return true;
}

} // namespace platform
