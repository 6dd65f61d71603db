/*
 * Answers HTTP requests over raw loopback sockets with prepared bytes cut off at a chosen point,
 * so a client can be tested against broken replies. The constructor opens the listener and starts
 * one thread, which takes connections one after another: it reads a request head, sends the cut
 * reply and closes. serve() swaps the reply under the mutex, and the thread copies it under the
 * same mutex for each request. The static helpers build complete replies, and headerEnd() gives
 * the offset from which to count a cut.
 */
#include "support/CutReplyServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace testsupport {

struct CutReplyServer::State {
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping = false;
    std::atomic<int> requests = 0;
    std::mutex mutex;
    std::string reply;
    std::size_t cut = kWhole;
    std::thread thread;

    void run();
    void answer(int fd);
};

namespace {

// Waits up to `ms` for the descriptor to be readable; false on stop or time.
bool readable(int fd, int ms)
{
    pollfd p { fd, POLLIN, 0 };
    return ::poll(&p, 1, ms) > 0;
}

} // namespace

void CutReplyServer::State::run()
{
    while (!stopping) {
        // The short wait brings the loop back to check stopping about every 50 ms when no client
        // comes.
        if (!readable(listener, 50))
            continue;
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0)
            continue;
        answer(fd);
        ::close(fd);
    }
}

void CutReplyServer::State::answer(int fd)
{
    // The request's head, up to its blank line (a GET has no body).
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && !stopping) {
        if (!readable(fd, 50))
            continue;
        const auto n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    std::string bytes;
    {
        std::lock_guard lock(mutex);
        // The cut is clamped to the reply's size, so kWhole sends it all; the copy lets the lock
        // go before the slow sends.
        bytes = reply.substr(0, cut);
    }
    // Counted before the first byte goes out, so a client holding any of the reply is already in
    // the count.
    ++requests;
    std::size_t sent = 0;
    while (sent < bytes.size() && !stopping) {
        const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    // The client reads to the end before the socket goes: closing with its
    // request unread would reset the connection instead of ending it.
    while (!stopping && readable(fd, 2000) && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
}

CutReplyServer::CutReplyServer()
    : d_(std::make_shared<State>())
{
    d_->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (d_->listener < 0)
        return;
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // Port 0 lets the kernel choose, and getsockname() reads back which port it took.
    if (::bind(d_->listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(d_->listener, 16) != 0
        || ::getsockname(d_->listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(d_->listener);
        d_->listener = -1;
        return;
    }
    d_->port = ntohs(addr.sin_port);
    d_->thread = std::thread([state = d_] { state->run(); });
}

CutReplyServer::~CutReplyServer()
{
    // The thread is joined before the listener is closed, so it never polls a closed descriptor.
    d_->stopping = true;
    if (d_->thread.joinable())
        d_->thread.join();
    if (d_->listener >= 0)
        ::close(d_->listener);
}

bool CutReplyServer::isRunning() const { return d_->listener >= 0; }
int CutReplyServer::port() const { return d_->port; }
int CutReplyServer::requests() const { return d_->requests; }

std::string CutReplyServer::url(std::string_view path) const
{
    return "http://127.0.0.1:" + std::to_string(d_->port) + std::string(path);
}

void CutReplyServer::serve(std::string reply, std::size_t cut)
{
    std::lock_guard lock(d_->mutex);
    d_->reply = std::move(reply);
    d_->cut = cut;
}

std::string CutReplyServer::closeDelimited(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n" + body;
}

std::string CutReplyServer::withLength(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

// Each piece is preceded by its size in hex: 5000 bytes in chunks of 4096 give the sizes 1000 and
// 388, then the closing 0. An empty body gives just the closing 0. The chunk size must be above
// zero, as the loop advances by it.
std::string CutReplyServer::chunked(const std::string& body, std::size_t chunk)
{
    std::string out = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n"
                      "Connection: close\r\n\r\n";
    for (std::size_t at = 0; at < body.size(); at += chunk) {
        const auto piece = body.substr(at, chunk);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        out += size;
        out += piece;
        out += "\r\n";
    }
    return out + "0\r\n\r\n";
}

std::size_t CutReplyServer::headerEnd(const std::string& reply)
{
    // The 4 counts the blank line itself, so headerEnd(reply) + 10 as the cut leaves ten body
    // bytes. Without a blank line the whole reply counts as headers.
    const auto end = reply.find("\r\n\r\n");
    return end == std::string::npos ? reply.size() : end + 4;
}

} // namespace testsupport
