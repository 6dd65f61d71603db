#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/devices/AudioTypes.h"

namespace platform {

// A recording queue on the microphone. The app allocates buffers on it and
// enqueues them; while it runs, the queue's own thread fills each enqueued
// buffer with what the microphone hears and hands it back through the
// callback, in order. Only 16-bit signed linear PCM of one channel is offered.
class AudioInputQueue {
public:
    // (queue, buffer, packets it holds), on the queue's own thread. A buffer
    // holding no packet means the microphone had nothing more to give.
    using Callback = std::function<void(AudioInputQueue& queue, AudioQueueBuffer* buffer, std::uint32_t packets)>;

    static AudioStatus create(const AudioStreamDescription& format, Callback callback,
        std::unique_ptr<AudioInputQueue>& queue);
    // Disposes of the queue at once: stops it and waits for a callback under
    // way, so none runs after it returns.
    ~AudioInputQueue();
    AudioInputQueue(const AudioInputQueue&) = delete;
    AudioInputQueue& operator=(const AudioInputQueue&) = delete;

    AudioStatus allocateBuffer(std::uint32_t bytes, AudioQueueBuffer*& buffer);
    AudioStatus enqueueBuffer(AudioQueueBuffer* buffer);
    AudioStatus start();
    // Stops capturing. A callback under way finishes before it returns
    // (unless called from that callback), so nothing arrives after a stop.
    // Enqueued buffers stay enqueued for a later start.
    AudioStatus stop(bool immediate);
    bool isRunning() const;
    const AudioStreamDescription& format() const { return format_; }

private:
    struct Core;
    AudioInputQueue(const AudioStreamDescription& format, Callback callback);
    static void work(const std::shared_ptr<Core>& core);

    AudioStreamDescription format_;
    std::shared_ptr<Core> core_;
};

} // namespace platform
