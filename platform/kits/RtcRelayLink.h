#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"

namespace platform {

// The engine stand-in's line to a channel relay of another process (the demo
// service's), so that engines of two app processes meet in one channel: one
// JSON object per line each way, over a loopback TCP connection read on the
// main loop. Main thread.
class RtcRelayLink {
public:
    using LineHandler = std::function<void(const std::string& line)>;
    using ClosedHandler = std::function<void()>;

    // "127.0.0.1:PORT" (loopback addresses only: the relay carries who is in
    // which call). Null with the reason when it cannot connect.
    static std::unique_ptr<RtcRelayLink> connect(const std::string& address, LineHandler onLine, ClosedHandler onClosed,
        std::string& error);
    ~RtcRelayLink();
    RtcRelayLink(const RtcRelayLink&) = delete;
    RtcRelayLink& operator=(const RtcRelayLink&) = delete;

    // One line (without its newline); false once the link is closed.
    bool send(const std::string& line);
    bool isOpen() const { return fd_ >= 0; }

    // The longest line taken from the relay; a longer one closes the link.
    static constexpr std::size_t kMaxLine = 256 * 1024;

private:
    RtcRelayLink(int fd, LineHandler onLine, ClosedHandler onClosed);
    bool readable();
    void close();

    int fd_ = -1;
    RunLoop::SourceId source_ = 0;
    std::string pending_;
    LineHandler onLine_;
    ClosedHandler onClosed_;
};

} // namespace platform
