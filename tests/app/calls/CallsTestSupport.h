/*
 * Base for the call tests: it puts the process-wide user, engine and hub into a known state before
 * a test and clears them afterwards.
 */
#pragma once
#include "app/AppTest.h"
#include "SDK/NetClient/QZUser.h"
#include "calls/QRBAgora.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/RtcChannelHub.h"
#include "support/TestHome.h"

namespace callstest {

// A signed-in user, a fresh engine and hub, and the virtual clock.
class CallsTest : public apptest::AppTest {
protected:
    static constexpr const char* kMe = "1001";

    CallsTest()
    {
        QZUser::currentUser().setUserId(std::string(kMe));
        QRBAgora::resetForTesting();
        platform::RtcChannelHub::shared().reset();
    }
    ~CallsTest() override
    {
        // Timers go first, so that none left over from this test can run against the engine or hub
        // of the next.
        platform::RunLoop::main().discardTimersForTesting();
        QRBAgora::resetForTesting();
        platform::RtcChannelHub::shared().reset();
        QZUser::currentUser().setUserId(std::nullopt);
    }

    testsupport::VirtualClock clock;
};

} // namespace callstest
