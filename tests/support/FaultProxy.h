#pragma once
#include <memory>
#include <string>

namespace testsupport {

// A TCP proxy on 127.0.0.1 and a free port in front of one loopback service
// (the test broker, the fake REST service), that a test turns faulty: it
// drops the connections, stalls them (bytes wait and go on later), sends
// them into a black hole (bytes vanish, nothing is answered) or refuses new
// ones. Each client connection gets its own connection to the target.
//
//     FaultProxy proxy(broker.port());
//     ASSERT_TRUE(proxy.isRunning()) << proxy.error();
//     proxy.stall(true); ... proxy.stall(false);
//     proxy.dropAll();
class FaultProxy {
public:
    explicit FaultProxy(int targetPort);
    // Stops at once and closes every connection.
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    bool isRunning() const;
    const std::string& error() const;
    int port() const;

    // Resets every open connection (both ends); new ones are taken as usual.
    void dropAll();
    // Nothing is passed on while stalled; what came meanwhile goes on after.
    void stall(bool on);
    // Everything is read and thrown away, new connections too. A connection
    // that lost bytes so is reset when the black hole ends, as a TCP stream
    // with a gap cannot go on.
    void blackhole(bool on);
    // New connections are reset as soon as they come, and open ones at once.
    void refuse(bool on);
    // Connections taken so far.
    int accepted() const;

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace testsupport
