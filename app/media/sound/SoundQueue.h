#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "media/sound/SoundQueueItem.h"

// The chain of sounds the player plays one after another.
struct SoundQueue {
    std::shared_ptr<SoundQueueItem> firstItem;
    std::shared_ptr<SoundQueueItem> lastItem;
    std::shared_ptr<SoundQueueItem> currentItem;
    std::int32_t currentItemNumber = 0;
    std::atomic<bool> isPlaying { false };
    // The player that owns the chain; its notifications carry it.
    const void* object = nullptr;

    // Lets go of the items one by one (a long chain would otherwise unwind
    // recursively).
    void clear()
    {
        currentItem.reset();
        lastItem.reset();
        while (firstItem)
            firstItem = std::exchange(firstItem->nextItem, nullptr);
    }
    ~SoundQueue() { clear(); }
};
