/*
 * Relays call messages among app connections on a loopback socket, one JSON object per line, and
 * plays colleagues who join, speak and leave. One thread runs the poll loop: it fires due timers,
 * accepts, reads and flushes, and closes connections last. readFrom cuts the bytes into lines,
 * handle applies each to the connection's state, and broadcast tells the others in the channel.
 * Other threads come in through answerCall, hostCall and members; lock_ guards the state they
 * share with the loop, and wake interrupts its poll after a change.
 */
#include "DemoRtcRelay.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/JsonParse.h"

namespace {

std::mutex currentLock;
// Weak, so that looking the relay up does not keep it running; current gives null once the last
// owner is gone.
std::weak_ptr<DemoRtcRelay> currentRelay;  // under currentLock

constexpr std::size_t kMaxChannelName = 64;
// How loud a speaking colleague is, second by second.
constexpr unsigned kSpeech[] = { 0, 60, 140, 200, 120, 30, 0, 0, 90, 160, 40, 0 };

std::string line(const Json& message)
{
    // dump escapes line breaks inside strings, so the only raw one is the separator sendTo adds.
    // The replace handler substitutes invalid UTF-8 instead of throwing.
    return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::uint64_t numberAt(const Json& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
}

bool flagAt(const Json& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

std::string textAt(const Json& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

std::shared_ptr<DemoRtcRelay> DemoRtcRelay::start(std::string& error)
{
    std::shared_ptr<DemoRtcRelay> relay(new DemoRtcRelay());
    if (!relay->listen(error))
        return nullptr;
    // The thread takes a plain pointer: with a shared one the relay would keep itself alive, and
    // the destructor, which stops and joins the thread, would never run.
    relay->thread_ = std::thread([raw = relay.get()] { raw->run(); });
    std::lock_guard guard(currentLock);
    currentRelay = relay;
    return relay;
}

std::shared_ptr<DemoRtcRelay> DemoRtcRelay::current()
{
    std::lock_guard guard(currentLock);
    return currentRelay.lock();
}

bool DemoRtcRelay::listen(std::string& error)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::strerror(errno);
        return false;
    }
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system picks a free one; getsockname then writes it into address
    // for port_.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listenFd_, 16) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error = std::string("the call relay cannot listen: ") + std::strerror(errno);
        return false;
    }
    port_ = ntohs(address.sin_port);
    return true;
}

DemoRtcRelay::~DemoRtcRelay()
{
    {
        // Set under the lock and followed by wake, so a loop waiting in poll returns and sees it.
        // The descriptors are closed only after the join, when nothing polls them any more.
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake();
    if (thread_.joinable())
        thread_.join();
    for (auto& [fd, c] : connections_)
        ::close(fd);
    for (int fd : { listenFd_, wakeRead_, wakeWrite_ })
        if (fd >= 0)
            ::close(fd);
}

std::string DemoRtcRelay::address() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

void DemoRtcRelay::wake()
{
    const char byte = 1;
    // The result may be ignored: the pipe does not block, and a full one already holds bytes that
    // end the poll.
    [[maybe_unused]] const auto n = ::write(wakeWrite_, &byte, 1);
}

void DemoRtcRelay::answerCall(const std::string& channel, std::uint32_t uid, double answerAfter, double stayFor)
{
    if (channel.empty() || channel.size() > kMaxChannelName || uid == 0)
        return;
    {
        std::lock_guard guard(lock_);
        const auto when = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(answerAfter));
        // Whether an app is in the channel is checked when the timer fires, not now, so a caller
        // who hangs up first gets no answer.
        at(when, [this, channel, uid, stayFor] { colleagueJoins(channel, uid, stayFor, true); });
    }
    // Without this an answer due in 0.2 seconds could wait out a poll of up to 1000 milliseconds.
    wake();
}

void DemoRtcRelay::hostCall(const std::string& channel, std::uint32_t uid, double stayFor)
{
    if (channel.empty() || channel.size() > kMaxChannelName || uid == 0)
        return;
    {
        std::lock_guard guard(lock_);
        // Joins at once on the caller's thread, even into an empty channel, so an app that joins
        // later finds the colleague in its members list.
        colleagueJoins(channel, uid, stayFor, false);
    }
    wake();
}

std::vector<std::uint32_t> DemoRtcRelay::members(const std::string& channel) const
{
    std::lock_guard guard(lock_);
    std::vector<std::uint32_t> out;
    for (const auto& [fd, c] : connections_)
        if (c.channel == channel)
            out.push_back(c.uid);
    if (auto it = colleagues_.find(channel); it != colleagues_.end())
        for (const auto& [uid, colleague] : it->second)
            out.push_back(uid);
    std::sort(out.begin(), out.end());
    return out;
}

// The caller holds lock_. The work later runs on the relay's thread with the lock held, so it must
// not call answerCall, hostCall or members, which take it too.
void DemoRtcRelay::at(Clock::time_point when, std::function<void()> work)
{
    timers_.emplace(when, std::move(work));
}

void DemoRtcRelay::runDueTimers()
{
    while (!timers_.empty() && timers_.begin()->first <= Clock::now()) {
        // Taken out and erased before it runs, because the work may itself call at, as the
        // colleagues' tick does.
        auto work = std::move(timers_.begin()->second);
        timers_.erase(timers_.begin());
        work();
    }
}

void DemoRtcRelay::run()
{
    std::unique_lock guard(lock_);
    while (!stopping_) {
        runDueTimers();
        int timeout = 1000;
        if (!timers_.empty()) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(timers_.begin()->first - Clock::now()).count();
            // The cast cuts fractions off, so one is added: a timer due in 250.7 ms gives 251, and
            // poll does not return just short of it. Longer waits are cut to a second.
            timeout = static_cast<int>(std::clamp<long long>(wait + 1, 0, 1000));
        }
        std::vector<pollfd> watch { { listenFd_, POLLIN, 0 }, { wakeRead_, POLLIN, 0 } };
        // POLLOUT is asked for only while bytes wait; an idle socket is usually writable and would
        // make poll return at once, over and over.
        for (const auto& [fd, c] : connections_)
            watch.push_back({ fd, static_cast<short>(c.unsent.empty() ? POLLIN : POLLIN | POLLOUT), 0 });
        // Unlocked while waiting, so other threads can get in. Only this thread accepts and drops
        // connections, so the polled descriptors stay open meanwhile.
        guard.unlock();
        const int ready = ::poll(watch.data(), watch.size(), timeout);
        guard.lock();
        if (stopping_ || ready <= 0)
            continue;
        if (watch[1].revents) {
            char drain[64];
            while (::read(wakeRead_, drain, sizeof drain) > 0) { }
        }
        if (watch[0].revents & POLLIN)
            accept();
        for (std::size_t i = 2; i < watch.size(); ++i) {
            if (!watch[i].revents)
                continue;
            // Flushing and reading only queue a descriptor in closing_, so the iterator stays
            // valid across both calls.
            auto it = connections_.find(watch[i].fd);
            if (it != connections_.end() && (watch[i].revents & POLLOUT))
                flush(it->second);
            // Hang-ups and errors go to readFrom as well, where recv reports them and the
            // connection is queued for closing.
            if (it != connections_.end() && (watch[i].revents & ~POLLOUT))
                readFrom(it->second);
        }
        // Closing waits until the events are handled, so a new connection cannot take over a
        // descriptor number still in the watch list. drop may queue more while it tells the
        // others, hence the loop until empty; a number queued twice is no longer found the second
        // time.
        while (!closing_.empty()) {
            const int fd = closing_.back();
            closing_.pop_back();
            drop(fd);
        }
    }
}

void DemoRtcRelay::accept()
{
    // Never blocking on one connection: what it does not take at once
    // waits in its own queue while the relay serves the others.
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return;
    if (connections_.size() >= kMaxConnections) {
        ::close(fd);
        return;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    connections_[fd].fd = fd;
}

void DemoRtcRelay::readFrom(Connection& c)
{
    char buffer[4096];
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n <= 0) {
        closing_.push_back(c.fd);
        return;
    }
    c.pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t start = 0;
    // Data may end in mid-line: of a line and a half, the whole one is handled and the half stays
    // in pending until its line break arrives.
    for (std::size_t nl; (nl = c.pending.find('\n', start)) != std::string::npos; start = nl + 1)
        handle(c, c.pending.substr(start, nl - start));
    c.pending.erase(0, start);
    // Only the unfinished rest is measured, so a sender that never ends its line cannot grow
    // pending without bound.
    if (c.pending.size() > kMaxLine)
        closing_.push_back(c.fd);
}

void DemoRtcRelay::handle(Connection& c, const std::string& text)
{
    const Json message = platform::parseJson(text);
    if (!message.is_object())
        return;
    const std::string op = textAt(message, "op");
    if (op == "join") {
        const std::string channel = textAt(message, "channel");
        const std::uint64_t uid = numberAt(message, "uid");
        // The range is checked before the cast to 32 bits, which would turn 4294967297 into 1.
        if (channel.empty() || channel.size() > kMaxChannelName || uid == 0 || uid > 0xffffffffu)
            return;
        // A member number belongs to the one connection that is in a call
        // with it: another claiming it could make that member leave for
        // everybody else.
        if (isTaken(c, channel, static_cast<std::uint32_t>(uid))) {
            sendTo(c, line({ { "op", "refused" }, { "channel", channel }, { "uid", uid }, { "seq", numberAt(message, "seq") },
                              { "reason", "member number in use" } }));
            return;
        }
        // leave reads c.channel and c.uid, so the old call must hear of the departure before both
        // are overwritten.
        leave(c);
        c.channel = channel;
        c.uid = static_cast<std::uint32_t>(uid);
        c.video = flagAt(message, "video");
        c.audioMuted = flagAt(message, "audioMuted");
        c.videoMuted = flagAt(message, "videoMuted");
        c.volume = static_cast<unsigned>(std::min<std::uint64_t>(numberAt(message, "volume"), 255));
        Json members = Json::array();
        for (const auto& [fd, other] : connections_)
            if (fd != c.fd && other.channel == channel && other.uid != c.uid)
                members.push_back({ { "uid", other.uid }, { "video", other.video }, { "audioMuted", other.audioMuted },
                    { "videoMuted", other.videoMuted }, { "volume", other.volume } });
        if (auto it = colleagues_.find(channel); it != colleagues_.end())
            for (const auto& [member, colleague] : it->second)
                members.push_back({ { "uid", member }, { "video", true }, { "volume", colleague.volume } });
        // The reply repeats the request's seq, so the app can pair the two. The broadcast after it
        // skips this connection, which already has the full list.
        sendTo(c, line({ { "op", "joined" }, { "channel", channel }, { "uid", c.uid }, { "seq", numberAt(message, "seq") },
                          { "members", members } }));
        broadcast(channel, c.fd, line({ { "op", "member" }, { "channel", channel }, { "uid", c.uid }, { "video", c.video },
                                         { "audioMuted", c.audioMuted }, { "videoMuted", c.videoMuted }, { "volume", c.volume } }));
        return;
    }
    if (c.channel.empty())
        return;
    if (op == "leave") {
        leave(c);
    } else if (op == "mute") {
        const bool audio = flagAt(message, "audio");
        const bool muted = flagAt(message, "muted");
        (audio ? c.audioMuted : c.videoMuted) = muted;
        broadcast(c.channel, c.fd, line({ { "op", "muted" }, { "channel", c.channel }, { "uid", c.uid }, { "audio", audio }, { "muted", muted } }));
    } else if (op == "volume") {
        c.volume = static_cast<unsigned>(std::min<std::uint64_t>(numberAt(message, "volume"), 255));
        broadcast(c.channel, c.fd, line({ { "op", "volume" }, { "channel", c.channel }, { "uid", c.uid }, { "volume", c.volume } }));
    } else if (op == "vendor") {
        broadcast(c.channel, c.fd, line({ { "op", "vendor" }, { "channel", c.channel }, { "uid", c.uid }, { "data", textAt(message, "data") } }));
    }
}

void DemoRtcRelay::leave(Connection& c)
{
    if (c.channel.empty())
        return;
    // The name is kept aside and the connection's own is cleared first, so hasApps below no longer
    // counts the one leaving.
    const std::string channel = std::move(c.channel);
    c.channel.clear();
    broadcast(channel, c.fd, line({ { "op", "offline" }, { "channel", channel }, { "uid", c.uid } }));
    // Colleagues never stay on in a call nobody is in.
    if (!hasApps(channel))
        colleagues_.erase(channel);
}

void DemoRtcRelay::drop(int fd)
{
    auto it = connections_.find(fd);
    if (it == connections_.end())
        return;
    leave(it->second);
    ::close(fd);
    connections_.erase(it);
}

bool DemoRtcRelay::isTaken(const Connection& c, const std::string& channel, std::uint32_t uid) const
{
    // An app's number is taken across all channels, a colleague's only within this one. The
    // connection itself is skipped, so it may join again with its own number.
    for (const auto& [fd, other] : connections_)
        if (fd != c.fd && !other.channel.empty() && other.uid == uid)
            return true;
    auto it = colleagues_.find(channel);
    return it != colleagues_.end() && it->second.count(uid) > 0;
}

void DemoRtcRelay::sendTo(Connection& c, const std::string& text)
{
    // An app that reads too slowly is closed rather than left with a gap in its messages.
    if (c.unsent.size() + text.size() + 1 > kMaxUnsent) {
        closing_.push_back(c.fd);
        return;
    }
    c.unsent += text;
    c.unsent += '\n';
    flush(c);
}

void DemoRtcRelay::flush(Connection& c)
{
    std::size_t sent = 0;
    while (sent < c.unsent.size()) {
        const ssize_t n = ::send(c.fd, c.unsent.data() + sent, c.unsent.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) {
            closing_.push_back(c.fd);
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    // If 500 of 800 bytes were taken, the other 300 stay first in line until poll reports room.
    c.unsent.erase(0, sent);
}

void DemoRtcRelay::broadcast(const std::string& channel, int exceptFd, const std::string& text)
{
    for (auto& [fd, c] : connections_)
        if (fd != exceptFd && c.channel == channel)
            sendTo(c, text);
}

bool DemoRtcRelay::hasApps(const std::string& channel) const
{
    for (const auto& [fd, c] : connections_)
        if (c.channel == channel)
            return true;
    return false;
}

void DemoRtcRelay::colleagueJoins(const std::string& channel, std::uint32_t uid, double stayFor, bool onlyWithApps)
{
    if ((onlyWithApps && !hasApps(channel)) || colleagues_[channel].count(uid))
        return;
    // An app may hold the number already; without this check one number would stand for two
    // members of the channel.
    for (const auto& [fd, c] : connections_)
        if (c.channel == channel && c.uid == uid)
            return;
    auto& colleague = colleagues_[channel][uid];
    colleague.leaveAt = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(stayFor));
    broadcast(channel, -1, line({ { "op", "member" }, { "channel", channel }, { "uid", uid }, { "video", true }, { "volume", 0 } }));
    // One tick serves all channels; ticking_ keeps a second colleague from starting another and
    // doubling the pace.
    if (!ticking_) {
        ticking_ = true;
        at(Clock::now() + std::chrono::seconds(1), [this] { colleaguesTick(); });
    }
}

// Once a second every colleague in a call speaks a little louder or softer,
// and one whose time is up leaves.
void DemoRtcRelay::colleaguesTick()
{
    const auto now = Clock::now();
    ticking_ = false;
    std::vector<std::pair<std::string, std::uint32_t>> leaving;
    for (auto& [channel, members] : colleagues_)
        for (auto& [uid, colleague] : members) {
            // Stay times are tested only here: with ticks at 1, 2 and 3 seconds, a stay of 2.5
            // ends at the third. Leavers are collected first, because erasing inside the loop
            // would break the iteration.
            if (now >= colleague.leaveAt) {
                leaving.emplace_back(channel, uid);
                continue;
            }
            // Raised before use and wrapped over the 12 entries: step 13 reads index 1, a volume
            // of 60.
            colleague.volume = kSpeech[++colleague.step % std::size(kSpeech)];
            broadcast(channel, -1, line({ { "op", "volume" }, { "channel", channel }, { "uid", uid }, { "volume", colleague.volume } }));
        }
    for (const auto& [channel, uid] : leaving)
        colleagueLeaves(channel, uid);
    // Removes channels left without colleagues; when none remain, no further tick is set until
    // somebody joins.
    for (auto it = colleagues_.begin(); it != colleagues_.end();)
        it = it->second.empty() ? colleagues_.erase(it) : std::next(it);
    if (!colleagues_.empty()) {
        ticking_ = true;
        at(now + std::chrono::seconds(1), [this] { colleaguesTick(); });
    }
}

void DemoRtcRelay::colleagueLeaves(const std::string& channel, std::uint32_t uid)
{
    auto it = colleagues_.find(channel);
    // Nothing is announced for a colleague who is already gone.
    if (it == colleagues_.end() || !it->second.erase(uid))
        return;
    broadcast(channel, -1, line({ { "op", "offline" }, { "channel", channel }, { "uid", uid } }));
}
