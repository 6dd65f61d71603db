/*
 * Checks that connect refuses an unusable relay address, returning nothing and giving the reason
 * in its error argument.
 */
#include "platform/kits/RtcRelayLink.h"

#include <gtest/gtest.h>

#include "support/TestHome.h"

namespace {

// The relay carries who is in which call: only a loopback address is taken.
TEST(RtcRelayLinkTest, OnlyALoopbackHostAndPortIsTaken)
{
    // 65536 is one above the highest port, and 12ab shows that leading digits are not enough. The
    // last two rows have a usable port, so only the host can be at fault.
    const struct {
        const char* address;
        const char* error;
    } cases[] = {
        { "", "the relay address is not HOST:PORT" },
        { "127.0.0.1", "the relay address is not HOST:PORT" },
        { "127.0.0.1:0", "the relay's port is not a port number" },
        { "127.0.0.1:65536", "the relay's port is not a port number" },
        { "127.0.0.1:12ab", "the relay's port is not a port number" },
        { "10.0.0.8:4000", "the relay must be on a loopback address" },
        { "relay.example.com:4000", "the relay must be on a loopback address" },
    };
    for (const auto& c : cases) {
        // Fresh for each row, so a message left by the row before cannot satisfy the check.
        std::string error;
        EXPECT_FALSE(platform::RtcRelayLink::connect(c.address, nullptr, nullptr, error)) << c.address;
        EXPECT_EQ(error, c.error) << c.address;
    }
}

} // namespace
