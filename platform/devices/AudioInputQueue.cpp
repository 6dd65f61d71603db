/*
 * Runs a recording queue as one detached thread that shares a Core with the queue object. The
 * app's calls change Core's flags and deque under its mutex; the thread sleeps until the queue
 * runs and has a buffer, fills it from Microphone and hands it to the callback with the mutex
 * released. `busy` covers that unlocked stretch, and stop() and the destructor wait for it to
 * clear. A buffer must come from allocateBuffer() on the same queue, and is filled again only if
 * it is enqueued again.
 */
#include "platform/devices/AudioInputQueue.h"

#include "platform/devices/Microphone.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// What the thread needs; it outlives the queue when the queue is disposed of
// from inside its own callback.
struct AudioInputQueue::Core {
    std::mutex m;
    std::condition_variable cv;
    AudioStreamDescription format;
    Callback callback;
    // Owns the buffers until Core goes away. Each is allocated separately, so pointers given to
    // the app stay valid when the vector grows.
    std::vector<std::unique_ptr<AudioQueueBuffer>> buffers;
    std::deque<AudioQueueBuffer*> enqueued;
    bool running = false;
    bool quit = false;
    bool busy = false;  // a buffer is being filled or handed back
    AudioInputQueue* owner = nullptr;
    std::thread::id threadId;
};

AudioStatus AudioInputQueue::create(const AudioStreamDescription& format, Callback callback,
    std::unique_ptr<AudioInputQueue>& queue)
{
    // Destroys a queue already held there, even if the new format is then refused.
    queue.reset();
    if (!format.isLinearPcm16() || format.channelsPerFrame != 1 || !callback)
        return kAudioFormatUnsupportedDataFormatError;
    queue.reset(new AudioInputQueue(format, std::move(callback)));
    return kAudioNoError;
}

AudioInputQueue::AudioInputQueue(const AudioStreamDescription& format, Callback callback)
    : format_(format)
    , core_(std::make_shared<Core>())
{
    core_->format = format;
    core_->callback = std::move(callback);
    core_->owner = this;
    std::thread thread([core = core_] { work(core); });
    // Set before a callback can compare against it: the thread does no work until start(), which
    // cannot be called before the constructor has returned.
    core_->threadId = thread.get_id();
    thread.detach();
}

AudioInputQueue::~AudioInputQueue()
{
    std::unique_lock lock(core_->m);
    core_->quit = true;
    core_->running = false;
    core_->owner = nullptr;
    core_->cv.notify_all();
    // From the queue's own callback the thread ends by itself once the
    // callback returns.
    if (std::this_thread::get_id() != core_->threadId)
        core_->cv.wait(lock, [&] { return !core_->busy; });
}

AudioStatus AudioInputQueue::allocateBuffer(std::uint32_t bytes, AudioQueueBuffer*& buffer)
{
    buffer = nullptr;
    if (bytes == 0)
        return kAudioQueueBufferTooSmallError;
    auto made = std::make_unique<AudioQueueBuffer>();
    made->audioDataBytesCapacity = bytes;
    made->audioData.assign(bytes, 0);
    std::lock_guard lock(core_->m);
    buffer = made.get();
    core_->buffers.push_back(std::move(made));
    return kAudioNoError;
}

AudioStatus AudioInputQueue::enqueueBuffer(AudioQueueBuffer* buffer)
{
    std::lock_guard lock(core_->m);
    // Compares addresses without dereferencing the argument, so a null or foreign pointer is
    // simply refused.
    bool ours = std::any_of(core_->buffers.begin(), core_->buffers.end(),
        [&](const auto& b) { return b.get() == buffer; });
    // Under two bytes there is no room for a single 16-bit sample.
    if (!ours || buffer->audioDataBytesCapacity < 2)
        return kAudioQueueInvalidBufferError;
    core_->enqueued.push_back(buffer);
    core_->cv.notify_all();
    return kAudioNoError;
}

AudioStatus AudioInputQueue::start()
{
    std::lock_guard lock(core_->m);
    core_->running = true;
    core_->cv.notify_all();
    return kAudioNoError;
}

AudioStatus AudioInputQueue::stop(bool /*immediate*/)
{
    std::unique_lock lock(core_->m);
    core_->running = false;
    // On the queue's own thread `busy` stays true until the running callback returns, so waiting
    // here would never end.
    if (std::this_thread::get_id() != core_->threadId)
        core_->cv.wait(lock, [&] { return !core_->busy; });
    return kAudioNoError;
}

bool AudioInputQueue::isRunning() const
{
    std::lock_guard lock(core_->m);
    return core_->running;
}

void AudioInputQueue::work(const std::shared_ptr<Core>& core)
{
    for (;;) {
        AudioQueueBuffer* buffer;
        AudioInputQueue* owner;
        {
            std::unique_lock lock(core->m);
            // Checking `quit` in the condition as well lets a queue that was never started, or has
            // no buffers, still end its thread.
            core->cv.wait(lock, [&] { return core->quit || (core->running && !core->enqueued.empty()); });
            if (core->quit)
                return;
            buffer = core->enqueued.front();
            core->enqueued.pop_front();
            // Set under the same lock that takes the buffer, so stop() cannot see an idle queue
            // while a buffer is out.
            core->busy = true;
            owner = core->owner;
        }
        auto* samples = reinterpret_cast<std::int16_t*>(buffer->audioData.data());
        // Capacity is in bytes and the microphone counts samples: 5 bytes allow 2 samples, and if
        // both are given the size becomes 4.
        std::size_t given = Microphone::read(samples, buffer->audioDataBytesCapacity / 2, core->format.sampleRate);
        buffer->audioDataByteSize = static_cast<std::uint32_t>(given * 2);
        // Called without the mutex, since the callback will usually call enqueueBuffer(), which
        // takes it.
        core->callback(*owner, buffer, static_cast<std::uint32_t>(given));
        std::lock_guard lock(core->m);
        core->busy = false;
        // Wakes a stop() or destructor that is waiting for the buffer to be handed back.
        core->cv.notify_all();
    }
}

} // namespace platform
