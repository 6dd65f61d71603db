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
