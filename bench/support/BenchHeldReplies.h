#pragma once
// A reply of the fake service held until the clock starts, so that a line
// times the reply's way through the client to the screen, never the request
// or the service. For the benchmarks that link the test support.
#include "BenchGoal.h"
#include "BenchTime.h"

#include "platform/foundation/RunLoop.h"
#include "support/FakeRestService.h"

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

// The service's side: a route's handler passes its reply through answer();
// the next reply after holdNext() waits for the gate it returns.
class BenchHeldReplies {
public:
    testsupport::FakeRestReply answer(testsupport::FakeRestReply reply)
    {
        std::lock_guard lock(mutex_);
        ++received_;
        if (!gate_)
            return reply;
        return testsupport::FakeRestReply::heldBy(std::exchange(gate_, nullptr), std::move(reply));
    }
    std::shared_ptr<testsupport::FakeRestGate> holdNext()
    {
        std::lock_guard lock(mutex_);
        gate_ = testsupport::FakeRestGate::create();
        return gate_;
    }
    int received() const
    {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<testsupport::FakeRestGate> gate_;
    int received_ = 0;
};

// The main thread's processor time (where a reply is read and the screen
// made; a busy machine does not stretch it) and the wall time.
struct BenchReplyTime {
    double cpu = 0;
    double wall = 0;
};

// Asks (`send`), waits until the service holds the request, then times the
// reply's way until `shown`, `finish` (layout, drawing) included.
inline BenchReplyTime benchTimedReply(BenchHeldReplies& held, const std::function<void()>& send,
    const std::function<bool()>& shown, const std::function<void()>& finish, const char* what)
{
    auto gate = held.holdNext();
    const int before = held.received();
    send();
    if (!platform::RunLoop::main().runUntil([&] { return held.received() > before; }, 60))
        benchFailed(what, "the request never reached the service");
    const double cpu = benchThreadCpuMs();
    const auto start = BenchClock::now();
    gate->release();
    if (!platform::RunLoop::main().runUntil(shown, 60))
        benchFailed(what, "the reply was not shown within 60 s");
    finish();
    return { benchThreadCpuMs() - cpu, benchMsSince(start) };
}
