/*
 * Relays TCP connections between clients and a target port on loopback and breaks them on demand.
 * One thread runs the whole relay in State::run(), polling the listener, a wake pipe and both
 * sockets of each pair, and moving bytes through two buffers per pair. The control methods only
 * set flags under the lock and write to the pipe; the thread takes the flags at the start of its
 * next round, so their effect may come after the call returns.
 */
#include "support/FaultProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

namespace {

void setNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
}

// Closes with a reset rather than an orderly end: the peer sees the
// connection break, as after a network fault.
void resetClose(int fd)
{
    if (fd < 0)
        return;
    // Lingering for zero seconds makes close() throw away unsent data and send a reset.
    linger hard { 1, 0 };
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    close(fd);
}

int connectTo(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Only now, so that connect() above waits for its result instead of returning while still in
    // progress.
    setNonBlocking(fd);
    return fd;
}

struct Pair {
    int client = -1;
    int target = -1;
    std::string toTarget;  // read from the client, not yet written
    std::string toClient;
    // Both sockets are already closed, but the pair stays listed until the next round, as owners
    // may still point to it.
    bool dead = false;
    // Bytes of it were thrown away: like a TCP connection that lost data,
    // it never carries anything again.
    bool poisoned = false;
};

} // namespace

struct FaultProxy::State {
    int targetPort = 0;
    int listener = -1;
    int port = 0;
    // Read end first; a byte in the pipe makes poll() return at once.
    int wake[2] = { -1, -1 };
    std::string error;
    std::thread thread;
    std::atomic<bool> stopping = false;
    std::atomic<int> accepted = 0;

    std::mutex lock;
    bool stalled = false;
    bool blackholed = false;
    bool refusing = false;
    bool dropRequested = false;
    std::list<Pair> pairs;  // proxy thread only

    void poke()
    {
        const char c = 1;
        [[maybe_unused]] auto n = write(wake[1], &c, 1);
    }
    void run();
};

// A failure leaves its text in error and starts no thread, so isRunning() stays false. The target
// is not contacted here but once per accepted client that is not refused.
FaultProxy::FaultProxy(int targetPort)
    : d_(std::make_unique<State>())
{
    d_->targetPort = targetPort;
    if (pipe(d_->wake) != 0) {
        d_->error = "pipe failed";
        return;
    }
    setNonBlocking(d_->wake[0]);
    d_->listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (d_->listener < 0 || bind(d_->listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
        || listen(d_->listener, 16) != 0
        || getsockname(d_->listener, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        d_->error = "cannot listen on loopback";
        return;
    }
    setNonBlocking(d_->listener);
    d_->port = ntohs(addr.sin_port);
    d_->thread = std::thread([state = d_.get()] { state->run(); });
}

FaultProxy::~FaultProxy()
{
    d_->stopping = true;
    if (d_->thread.joinable()) {
        d_->poke();
        d_->thread.join();
    }
    // With the thread joined, the pairs may be touched from here.
    for (auto& pair : d_->pairs) {
        resetClose(pair.client);
        resetClose(pair.target);
    }
    if (d_->listener >= 0)
        close(d_->listener);
    for (int fd : d_->wake)
        if (fd >= 0)
            close(fd);
}

bool FaultProxy::isRunning() const { return d_->thread.joinable(); }
const std::string& FaultProxy::error() const { return d_->error; }
int FaultProxy::port() const { return d_->port; }
int FaultProxy::accepted() const { return d_->accepted.load(); }

void FaultProxy::dropAll()
{
    std::lock_guard guard(d_->lock);
    d_->dropRequested = true;
    d_->poke();
}

void FaultProxy::stall(bool on)
{
    std::lock_guard guard(d_->lock);
    // Bytes are held, not discarded: they wait in the socket buffers and in the pair's strings,
    // and move again once the stall is turned off.
    d_->stalled = on;
    d_->poke();
}

void FaultProxy::blackhole(bool on)
{
    std::lock_guard guard(d_->lock);
    // Bytes that arrive now are read and thrown away. Turning it off resets the pairs that lost
    // some; those that were quiet carry on.
    d_->blackholed = on;
    d_->poke();
}

void FaultProxy::refuse(bool on)
{
    std::lock_guard guard(d_->lock);
    d_->refusing = on;
    // Existing connections go as well; turning it off drops nothing.
    if (on)
        d_->dropRequested = true;
    d_->poke();
}

void FaultProxy::State::run()
{
    std::vector<pollfd> fds;
    std::vector<Pair*> owners;  // per entry of fds: the pair, or nullptr
    while (!stopping) {
        bool stall = false, hole = false, refuse = false, drop = false;
        {
            // One copy of the flags serves the whole round, so the sockets are handled without the
            // lock; a drop request is used up here.
            std::lock_guard guard(lock);
            stall = stalled;
            hole = blackholed;
            refuse = refusing;
            drop = dropRequested;
            dropRequested = false;
        }
        if (drop) {
            for (auto& pair : pairs) {
                resetClose(pair.client);
                resetClose(pair.target);
            }
            pairs.clear();
        }
        // Out of the black hole, a connection that lost bytes breaks: a
        // stream never goes on past a gap.
        for (auto& pair : pairs) {
            if (!hole && pair.poisoned && !pair.dead) {
                resetClose(pair.client);
                resetClose(pair.target);
                pair.dead = true;
            }
        }
        pairs.remove_if([](const Pair& pair) { return pair.dead; });

        fds.clear();
        owners.clear();
        // Entries 0 and 1 are the pipe and the listener, so the pairs start at 2 below.
        fds.push_back({ wake[0], POLLIN, 0 });
        owners.push_back(nullptr);
        fds.push_back({ listener, POLLIN, 0 });
        owners.push_back(nullptr);
        for (auto& pair : pairs) {
            short clientEvents = 0, targetEvents = 0;
            // Even with no events asked for, poll() reports hang-ups and errors, so a broken
            // connection is noticed during a stall.
            if (!stall) {
                clientEvents |= POLLIN;
                targetEvents |= POLLIN;
                // Asked for only with bytes waiting: an idle socket is usually writable and would
                // keep poll() from sleeping.
                if (!pair.toTarget.empty())
                    targetEvents |= POLLOUT;
                if (!pair.toClient.empty())
                    clientEvents |= POLLOUT;
            }
            fds.push_back({ pair.client, clientEvents, 0 });
            owners.push_back(&pair);
            fds.push_back({ pair.target, targetEvents, 0 });
            owners.push_back(&pair);
        }
        if (poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            char buffer[64];
            while (read(wake[0], buffer, sizeof buffer) > 0) { }
        }
        if (fds[1].revents & POLLIN) {
            for (;;) {
                const int client = accept(listener, nullptr, nullptr);
                if (client < 0)
                    break;
                // Counts refused clients too, and those for whom the target cannot be reached.
                ++accepted;
                if (refuse) {
                    resetClose(client);
                    continue;
                }
                const int target = connectTo(targetPort);
                if (target < 0) {
                    resetClose(client);
                    continue;
                }
                const int one = 1;
                setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                setNonBlocking(client);
                // Joins the polling in the next round; adding to a list leaves the pointers in
                // owners valid.
                pairs.push_back({ client, target, {}, {}, false, false });
            }
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            Pair* pair = owners[i];
            // A pair has two entries; if the first has just closed it, the second must not touch
            // descriptors whose numbers may be reused.
            if (!pair || pair->dead || fds[i].revents == 0)
                continue;
            const bool fromClient = fds[i].fd == pair->client;
            // inbound takes what is read from this socket; outbound is what waits to be written to
            // it.
            std::string& inbound = fromClient ? pair->toTarget : pair->toClient;
            std::string& outbound = fromClient ? pair->toClient : pair->toTarget;
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[16384];
                const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                // End of stream counts as a break too: both sides are reset and bytes still
                // waiting in the pair are lost.
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                    // One end went: the other sees the same break.
                    resetClose(pair->client);
                    resetClose(pair->target);
                    pair->dead = true;
                    continue;
                }
                if (n > 0 && (hole || pair->poisoned))
                    pair->poisoned = true;
                else if (n > 0)
                    inbound.append(buffer, static_cast<std::size_t>(n));
            }
            if ((fds[i].revents & POLLOUT) && !outbound.empty()) {
                const ssize_t n = send(fds[i].fd, outbound.data(), outbound.size(), MSG_NOSIGNAL);
                // A send may take only part: of 10000 bytes with 4000 taken, 6000 wait for a later
                // round.
                if (n > 0)
                    outbound.erase(0, static_cast<std::size_t>(n));
            }
        }
    }
}

} // namespace testsupport
