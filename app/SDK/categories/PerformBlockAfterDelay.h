#pragma once
#include <functional>

// Moving work between threads and into the future. Delays are seconds and run
// on the clock of the loop that waits (virtual in tests).

using Block = std::function<void()>;

// Runs the callback after the delay on the calling thread's run loop; a thread
// that runs no loop gets it on the main loop, where it is not lost.
void performBlock(Block block, double delaySeconds);
// Runs the callback on a new background thread.
void performBlockOnBackground(Block block);
// With wait, blocks the caller until the callback has run on the main thread
// (on the main thread it runs at once, inside the call). Without, the callback
// runs at the main loop's next turn, never inside the call. A waiting caller
// must hold nothing the main thread may wait for.
void performBlockOnMainThreadWaitUntilDone(Block block, bool waitUntilDone);
// Runs the callback on the main queue once the delay has passed; it cannot be
// cancelled.
void performBlockOnMainThreadAfterDelay(Block block, double delaySeconds);
// Runs the callback (nothing for an empty one).
void fireBlock(const Block& block);
