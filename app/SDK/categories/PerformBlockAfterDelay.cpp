#include "SDK/categories/PerformBlockAfterDelay.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

void performBlock(Block block, double delaySeconds)
{
    if (!block)
        return;
    platform::RunLoop* loop = platform::RunLoop::current();
    if (!loop)
        loop = &platform::RunLoop::main();
    loop->schedule(delaySeconds, [block = std::move(block)] { fireBlock(block); });
}

void performBlockOnBackground(Block block)
{
    if (!block)
        return;
    platform::startBackgroundThread([block = std::move(block)] { fireBlock(block); });
}

void performBlockOnMainThreadWaitUntilDone(Block block, bool waitUntilDone)
{
    if (!block)
        return;
    // Waiting is what the caller asked for (on main the block simply runs
    // inside the call); no code of the client waits from a worker merely to
    // read a value, which is always read where the caller runs.
    if (waitUntilDone)
        platform::RunLoop::main().postAndWait([&block] { fireBlock(block); });
    else
        platform::RunLoop::main().post([block = std::move(block)] { fireBlock(block); });
}

void performBlockOnMainThreadAfterDelay(Block block, double delaySeconds)
{
    if (!block)
        return;
    platform::DispatchQueue::main().asyncAfter(delaySeconds, [block = std::move(block)] { fireBlock(block); });
}

void fireBlock(const Block& block)
{
    if (block)
        block();
}
