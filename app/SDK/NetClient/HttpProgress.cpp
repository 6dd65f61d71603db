/*
 * Maps one part's progress onto the whole transfer and queues it, with the upload speed, for the
 * block.
 */
#include "SDK/NetClient/HttpProgress.h"

#include <algorithm>

#include "SDK/categories/PerformBlockAfterDelay.h"

void HttpProgress::setProgress(float progress) const
{
    if (!block)
        return;
    // A base of 0 leaves the progress unscaled.
    const float scaled = fBlockPercentBase > 0 ? progress * fBlockPercentBase : progress;
    const float fraction = std::min(1.0f, scaled + fSentPercent);
    const float speed = static_cast<float>(uploadSpeed);
    // The closure holds its own copy of the block, so it does not depend on this object when it
    // runs.
    performBlockOnMainThreadWaitUntilDone([block = block, fraction, speed] { block(fraction, speed); }, false);
}
