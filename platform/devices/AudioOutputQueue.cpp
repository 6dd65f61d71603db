/*
 * Runs a playback queue as one detached thread that shares a Core with the queue object. The app's
 * calls only change Core's state under its mutex and signal the condition variable; the thread
 * does the playing by waiting out each buffer's length, then passes the data to Speaker and the
 * buffer back to the callback. Starts and stops are counted in `runningChanges`, and the same
 * thread reports them to the listener. Callbacks run with the mutex released and `busy` set, which
 * is what an immediate stop() and the destructor wait on.
 */
#include "platform/devices/AudioOutputQueue.h"

#include "platform/devices/Speaker.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

// What the thread needs; it outlives the queue when the queue is disposed of
// from inside its own callback.
struct AudioOutputQueue::Core {
    std::mutex m;
    std::condition_variable cv;
    AudioStreamDescription format;
    Callback callback;
    RunningListener listener;
    // Owns the buffers for Core's whole life; `enqueued` only points into it, so dropping an entry
    // there frees nothing.
    std::vector<std::unique_ptr<AudioQueueBuffer>> buffers;
    std::deque<AudioQueueBuffer*> enqueued;
    std::string magicCookie;
    float volume = 1;
    bool running = false;
    bool paused = false;
    bool draining = false;  // stopping once what is enqueued has played
    bool quit = false;
    bool busy = false;      // a buffer plays or a callback runs
    // A count rather than a flag, so that a start and a stop in quick succession give two calls.
    // The listener is not told which change it hears of; isRunning() gives the state at the time
    // of the call, which may already be a later one.
    int runningChanges = 0; // listener calls still to make
    AudioOutputQueue* owner = nullptr;
    std::thread::id threadId;
};

AudioStatus AudioOutputQueue::create(const AudioStreamDescription& format, Callback callback,
    std::unique_ptr<AudioOutputQueue>& queue)
{
    queue.reset();
    if (!format.isLinearPcm16() || !callback)
        return kAudioFormatUnsupportedDataFormatError;
    queue.reset(new AudioOutputQueue(format, std::move(callback)));
    return kAudioNoError;
}

AudioOutputQueue::AudioOutputQueue(const AudioStreamDescription& format, Callback callback)
    : format_(format)
    , core_(std::make_shared<Core>())
{
    core_->format = format;
    core_->callback = std::move(callback);
    core_->owner = this;
    std::thread thread([core = core_] { work(core); });
    // The thread has nothing to do until the queue is started, so this is in place before any
    // callback runs.
    core_->threadId = thread.get_id();
    thread.detach();
}

AudioOutputQueue::~AudioOutputQueue()
{
    std::unique_lock lock(core_->m);
    core_->quit = true;
    // Clearing `running` and setting `quit` also ends the wait for a buffer now playing, so the
    // destructor doesn't sit out the rest of its length.
    core_->running = false;
    core_->owner = nullptr;
    core_->enqueued.clear();
    core_->cv.notify_all();
    if (std::this_thread::get_id() == core_->threadId) {
        Log::error("AudioQueue", "programming error: an output queue disposed of from its own callback thread");
        return;
    }
    core_->cv.wait(lock, [&] { return !core_->busy; });
}

AudioStatus AudioOutputQueue::allocateBuffer(std::uint32_t bytes, AudioQueueBuffer*& buffer)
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

AudioStatus AudioOutputQueue::enqueueBuffer(AudioQueueBuffer* buffer,
    const std::vector<AudioStreamPacketDescription>* /*packetDescriptions*/)
{
    std::lock_guard lock(core_->m);
    // The search compares addresses only, so a null or foreign pointer is refused without being
    // read.
    bool ours = std::any_of(core_->buffers.begin(), core_->buffers.end(),
        [&](const auto& b) { return b.get() == buffer; });
    // The size is set by the app, and Speaker is later given that many bytes to take from the
    // buffer.
    if (!ours || buffer->audioDataByteSize > buffer->audioDataBytesCapacity)
        return kAudioQueueInvalidBufferError;
    core_->enqueued.push_back(buffer);
    core_->cv.notify_all();
    return kAudioNoError;
}

AudioStatus AudioOutputQueue::setRunningListener(RunningListener listener)
{
    std::lock_guard lock(core_->m);
    core_->listener = std::move(listener);
    return kAudioNoError;
}

AudioStatus AudioOutputQueue::removeRunningListener()
{
    std::lock_guard lock(core_->m);
    core_->listener = nullptr;
    return kAudioNoError;
}

AudioStatus AudioOutputQueue::setMagicCookie(std::string cookie)
{
    std::lock_guard lock(core_->m);
    core_->magicCookie = std::move(cookie);
    return kAudioNoError;
}

AudioStatus AudioOutputQueue::setVolume(float volume)
{
    // The negated form also refuses NaN, for which both comparisons are false.
    if (!(volume >= 0 && volume <= 1))
        return kAudioQueueInvalidParameterError;
    std::lock_guard lock(core_->m);
    core_->volume = volume;
    return kAudioNoError;
}

float AudioOutputQueue::volume() const
{
    std::lock_guard lock(core_->m);
    return core_->volume;
}

AudioStatus AudioOutputQueue::start()
{
    std::lock_guard lock(core_->m);
    // On a queue already running, start() just lifts the pause, and the listener hears nothing of
    // it.
    if (!core_->running) {
        core_->running = true;
        core_->draining = false;
        ++core_->runningChanges;
    }
    core_->paused = false;
    core_->cv.notify_all();
    return kAudioNoError;
}

AudioStatus AudioOutputQueue::pause()
{
    std::lock_guard lock(core_->m);
    // Takes effect between buffers: the one now playing runs to its end and is handed back, and
    // the next waits for start(). The queue still counts as running.
    core_->paused = true;
    return kAudioNoError;
}

AudioStatus AudioOutputQueue::stop(bool immediate)
{
    std::unique_lock lock(core_->m);
    if (!immediate) {
        // Returns at once with `running` still true; the thread clears it after the last buffer. A
        // paused queue doesn't drain until start() lifts the pause, and a stopped one has nothing
        // to drain.
        if (core_->running)
            core_->draining = true;
        core_->cv.notify_all();
        return kAudioNoError;
    }
    if (core_->running) {
        // Makes the thread abandon the buffer it is playing. The listener's call for this change
        // is made later by the thread and may come after stop() has returned.
        core_->running = false;
        ++core_->runningChanges;
    }
    core_->draining = false;
    core_->paused = false;
    // Dropped buffers get no callback. They remain allocated, and the app may enqueue them again.
    core_->enqueued.clear();
    core_->cv.notify_all();
    // Called from a callback, the wait would be for that very callback to return, so it is
    // skipped.
    if (std::this_thread::get_id() != core_->threadId)
        core_->cv.wait(lock, [&] { return !core_->busy; });
    return kAudioNoError;
}

AudioStatus AudioOutputQueue::flush()
{
    return kAudioNoError;
}

bool AudioOutputQueue::isRunning() const
{
    std::lock_guard lock(core_->m);
    return core_->running;
}

bool AudioOutputQueue::isPaused() const
{
    std::lock_guard lock(core_->m);
    return core_->paused;
}

void AudioOutputQueue::work(const std::shared_ptr<Core>& core)
{
    std::unique_lock lock(core->m);
    for (;;) {
        // Running changes wake the thread even while the queue is paused or stopped, whereas
        // buffers and draining need it running and unpaused.
        core->cv.wait(lock, [&] {
            return core->quit || core->runningChanges > 0
                || (core->running && !core->paused && (!core->enqueued.empty() || core->draining));
        });
        if (core->quit)
            return;
        AudioOutputQueue* owner = core->owner;
        // Changes are reported before the next buffer is taken, so the listener hears of a start
        // before the first buffer plays.
        if (core->runningChanges > 0) {
            --core->runningChanges;
            // Works on a copy, so the listener can be replaced or removed during its own call
            // without destroying the function being run.
            RunningListener listener = core->listener;
            // Without a listener the change is used up silently; one set later doesn't hear of it.
            if (!listener)
                continue;
            // Set before unlocking, so that a destructor on another thread waits and `owner` stays
            // valid during the call.
            core->busy = true;
            lock.unlock();
            listener(*owner);
            lock.lock();
            core->busy = false;
            core->cv.notify_all();
            continue;
        }
        // With no changes pending, the wait above ends on an empty deque only when draining, so
        // this is the end of a stop that was not immediate.
        if (core->enqueued.empty()) {
            // Told to stop once played out, and played out.
            core->running = false;
            core->draining = false;
            // The next round of the loop reports this stop to the listener.
            ++core->runningChanges;
            continue;
        }
        AudioQueueBuffer* buffer = core->enqueued.front();
        core->enqueued.pop_front();
        core->busy = true;
        // Read once as the buffer begins, so a change made while it plays is heard from the next
        // one.
        float volume = core->volume;
        auto lasts = std::chrono::duration<double>(Speaker::secondsToPlay(core->format, buffer->audioDataByteSize));
        // Waiting on the condition variable instead of sleeping releases the mutex, so the app can
        // enqueue, pause or change the volume meanwhile, and an immediate stop or the destructor
        // ends the wait early.
        core->cv.wait_for(lock, lasts, [&] { return core->quit || !core->running; });
        // Decided while the mutex is still held. A buffer cut off is neither passed to Speaker nor
        // handed back.
        bool cutOff = core->quit || !core->running;
        lock.unlock();
        if (!cutOff) {
            Speaker::keep(core->format, buffer->audioData.data(), buffer->audioDataByteSize, volume);
            // The mutex must be free here, since the callback will usually refill the buffer and
            // call enqueueBuffer(), which locks it.
            core->callback(*owner, buffer);
        }
        lock.lock();
        core->busy = false;
        core->cv.notify_all();
    }
}

} // namespace platform
