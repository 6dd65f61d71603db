#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/AudioTypes.h"

namespace platform {

// A playback queue on the speaker. The app allocates buffers, fills and
// enqueues them; while the queue runs, its own thread plays them in order
// (see Speaker) and hands each back through the callback to be filled again.
// Plays linear PCM only.
class AudioOutputQueue {
public:
    // (queue, buffer just played), on the queue's own thread.
    using Callback = std::function<void(AudioOutputQueue& queue, AudioQueueBuffer* buffer)>;
    // The queue started or stopped running, on the queue's own thread.
    using RunningListener = std::function<void(AudioOutputQueue& queue)>;

    static AudioStatus create(const AudioStreamDescription& format, Callback callback,
        std::unique_ptr<AudioOutputQueue>& queue);
    // Disposes of the queue at once and waits for a callback under way. From
    // inside its own callback that wait could never end: the platform refuses
    // to block there, reports a programming error and lets the thread end on
    // its own.
    ~AudioOutputQueue();
    AudioOutputQueue(const AudioOutputQueue&) = delete;
    AudioOutputQueue& operator=(const AudioOutputQueue&) = delete;

    AudioStatus allocateBuffer(std::uint32_t bytes, AudioQueueBuffer*& buffer);
    // Packet descriptions are taken for formats of variable packets; linear
    // PCM has none.
    AudioStatus enqueueBuffer(AudioQueueBuffer* buffer,
        const std::vector<AudioStreamPacketDescription>* packetDescriptions = nullptr);
    AudioStatus setRunningListener(RunningListener listener);
    AudioStatus removeRunningListener();
    AudioStatus setMagicCookie(std::string cookie);
    AudioStatus setVolume(float volume);
    float volume() const;

    // Starts, or resumes after a pause.
    AudioStatus start();
    AudioStatus pause();
    // Immediate: drops what is enqueued, stops at once and waits for a
    // callback under way (unless called from it). Otherwise the queue plays
    // what is enqueued and then stops by itself.
    AudioStatus stop(bool immediate);
    // Everything enqueued is ready to play already: nothing to do.
    AudioStatus flush();
    bool isRunning() const;
    bool isPaused() const;
    const AudioStreamDescription& format() const { return format_; }

private:
    struct Core;
    AudioOutputQueue(const AudioStreamDescription& format, Callback callback);
    static void work(const std::shared_ptr<Core>& core);

    AudioStreamDescription format_;
    std::shared_ptr<Core> core_;
};

} // namespace platform
