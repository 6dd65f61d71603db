#pragma once
#include <cstdint>
#include <memory>

class AudioSound;

// One link of the player's chain. The item keeps its sound alive for as long
// as it is in the chain, so that a sound let go of by its caller, or a chain
// cleared while playing, never leaves the player reading a closed file.
struct SoundQueueItem {
    std::shared_ptr<AudioSound> sound;
    // 0 (or below -1) plays once, n > 0 plays n more times, -1 repeats until
    // the loop is broken.
    std::int32_t loop = 0;
    bool breakEndlessLoop = false;
    std::shared_ptr<SoundQueueItem> nextItem;
};
