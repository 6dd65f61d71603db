#pragma once
#include <cstdint>

#include "SDK/NetClient/ApiTypes.h"

// Relays the progress of one part of a transfer as progress of the whole:
// the part's fraction is scaled by fBlockPercentBase and added to
// fSentPercent. Reports reach the block on the main thread, never inside
// setProgress.
class HttpProgress {
public:
    void setProgress(float progress) const;

    float fSentPercent = 0;
    float fBlockPercentBase = 0;
    float fCurrentPercent = 0;
    ApiProgress block;
    double currentTime = 0;
    std::int64_t uploadSpeed = 0;
};
