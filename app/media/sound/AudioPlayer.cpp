/*
 * Plays a linked chain of sounds through a single output queue. playQueue rewinds the chain, opens
 * the queue and primes up to three buffers with refill, which the queue then calls on its own
 * thread. refill reads the current sound, loops it or moves on, and asks the queue to stop once
 * the chain runs out. The running listener then posts apeventQueueDone, and its observer leaves
 * the teardown to the main loop. chainMutex_ guards the chain and playGeneration_ between the two
 * threads; it is not recursive.
 */
#include "media/sound/AudioPlayer.h"

#include "media/sound/AudioPlayerErrors.h"
#include "media/sound/AudioSound.h"
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <functional>

using namespace platform;

namespace {

bool sameStreamFormat(const AudioStreamDescription& a, const AudioStreamDescription& b)
{
    // Bits per channel are not compared.
    return a.sampleRate == b.sampleRate && a.formatID == b.formatID && a.formatFlags == b.formatFlags
        && a.bytesPerPacket == b.bytesPerPacket && a.framesPerPacket == b.framesPerPacket
        && a.bytesPerFrame == b.bytesPerFrame && a.channelsPerFrame == b.channelsPerFrame;
}

} // namespace

AudioPlayer& AudioPlayer::defaultPlayer()
{
    static std::shared_ptr<AudioPlayer> player = create();
    return *player;
}

// A shared_ptr must own the player before observeQueueDone runs: weak_from_this is empty inside a
// constructor, and the observer would then never find its player.
std::shared_ptr<AudioPlayer> AudioPlayer::create()
{
    std::shared_ptr<AudioPlayer> player(new AudioPlayer);
    player->soundQueue_.object = player.get();
    player->observeQueueDone();
    return player;
}

void AudioPlayer::observeQueueDone()
{
    // The notice comes on the output queue's own thread, from inside its
    // running-state call: tearing the queue down there would dispose of it
    // from its own callback. The stop runs on main instead.
    NotificationCenter::defaultCenter().addObserver(this, apeventQueueDone,
        [weak = weak_from_this()](const Notification&) {
            auto player = weak.lock();
            if (!player)
                return;
            // Read when the notice arrives and compared when the posted task runs. If playback 1
            // ends and the caller stops it and starts playback 2 before that, the task carries 1,
            // finds 2 and does nothing.
            std::uint64_t generation;
            {
                std::lock_guard lock(player->chainMutex_);
                generation = player->playGeneration_;
            }
            RunLoop::main().post([weak, generation] {
                if (auto p = weak.lock())
                    p->stopEndedPlayback(generation);
            });
        },
        this);
}

AudioPlayer::~AudioPlayer()
{
    stopFadeTimer();
    NotificationCenter::defaultCenter().removeObserver(this);
    stop();
    clearQueue();
}

bool AudioPlayer::addSoundFromFile(const std::string& path, std::int32_t loop)
{
    auto sound = std::make_shared<AudioSound>();
    if (!sound->loadSoundByPath(path))
        return false;
    {
        // Locked in a scope of its own because addSound takes the same mutex.
        std::lock_guard lock(chainMutex_);
        sounds_.push_back(sound);
    }
    addSound(std::move(sound), loop);
    return true;
}

void AudioPlayer::addSound(std::shared_ptr<AudioSound> sound, std::int32_t loop)
{
    if (!sound)
        return;
    auto item = std::make_shared<SoundQueueItem>();
    item->sound = std::move(sound);
    item->loop = loop;
    std::lock_guard lock(chainMutex_);
    if (soundQueue_.lastItem)
        soundQueue_.lastItem->nextItem = item;
    else
        soundQueue_.firstItem = item;
    soundQueue_.lastItem = item;
}

void AudioPlayer::clearQueue()
{
    std::lock_guard lock(chainMutex_);
    soundQueue_.clear();
    sounds_.clear();
}

std::size_t AudioPlayer::soundCount() const
{
    std::lock_guard lock(chainMutex_);
    return sounds_.size();
}

std::int32_t AudioPlayer::currentItemNumber() const
{
    std::lock_guard lock(chainMutex_);
    return soundQueue_.isPlaying.load() ? soundQueue_.currentItemNumber : -1;
}

void AudioPlayer::playQueue()
{
    std::uint64_t generation;
    {
        std::lock_guard lock(chainMutex_);
        // queue_ stays set until stop resets it, so a call while playing, paused or waiting for
        // the posted stop is ignored.
        if (queue_ || !soundQueue_.firstItem)
            return;
    }
    stopFadeTimer();
    {
        std::lock_guard lock(chainMutex_);
        soundQueue_.currentItem = soundQueue_.firstItem;
        soundQueue_.currentItemNumber = 0;
        const auto& first = soundQueue_.firstItem->sound->description().dataFormat;
        // One queue has one format, so every sound must match the first; a single mismatch returns
        // before a queue is opened or the generation moves.
        for (auto item = soundQueue_.firstItem; item; item = item->nextItem) {
            if (!sameStreamFormat(item->sound->description().dataFormat, first))
                return;
        }
        for (auto item = soundQueue_.firstItem; item; item = item->nextItem) {
            item->sound->description().isDone = false;
            item->sound->description().packetPosition = 0;
            item->breakEndlessLoop = false;
        }
        generation = ++playGeneration_;
    }

    AudioStreamDescription format;
    {
        std::lock_guard lock(chainMutex_);
        format = soundQueue_.firstItem->sound->description().dataFormat;
    }
    std::unique_ptr<AudioOutputQueue> queue;
    if (audioPlayerCheck(AudioOutputQueue::create(format,
                             [this](AudioOutputQueue& q, AudioQueueBuffer* buffer) { refill(q, buffer); }, queue),
            "AudioQueueNewOutput failed"))
        return;
    // Called for a start as well as an end, hence the isRunning test. The generation test drops
    // the notice of a replaced playback. The lock is released before posting because the observer
    // takes chainMutex_ itself.
    audioPlayerCheck(queue->setRunningListener([this, generation](AudioOutputQueue& q) {
        if (q.isRunning())
            return;
        {
            std::lock_guard lock(chainMutex_);
            if (playGeneration_ != generation)
                return;
        }
        soundQueue_.isPlaying.store(false);
        NotificationCenter::defaultCenter().post(apeventQueueDone, this);
    }),
        "AudioQueueAddPropertyListener failed");

    std::uint32_t bufferBytes;
    {
        std::lock_guard lock(chainMutex_);
        handMagicCookie(*queue, soundQueue_.currentItem->sound->description());
        bufferBytes = soundQueue_.currentItem->sound->description().bufferByteSize;
    }
    // Stops early when the chain is used up. With 16384-byte buffers, a lone PCM sound of 20000
    // bytes fills the first, puts 3616 bytes in the second, and the third refill finds the end and
    // leaves currentItem null.
    for (int i = 0; i < 3; ++i) {
        AudioQueueBuffer* buffer = nullptr;
        if (audioPlayerCheck(queue->allocateBuffer(bufferBytes, buffer), "AudioQueueAllocateBuffer failed"))
            break;
        refill(*queue, buffer);
        std::lock_guard lock(chainMutex_);
        if (!soundQueue_.currentItem || soundQueue_.currentItem->sound->description().isDone)
            break;
    }
    queue->setVolume(mMasterVolume_ * volume_);
    queue_ = std::move(queue);
    soundQueue_.isPlaying.store(true);
    audioPlayerCheck(queue_->start(), "AudioQueueStart failed");
    // A chain that ended while priming asked a queue that was not running yet
    // to stop: it stops once what was primed has played.
    bool endedWhilePriming;
    {
        std::lock_guard lock(chainMutex_);
        endedWhilePriming = !soundQueue_.currentItem;
    }
    if (endedWhilePriming)
        audioPlayerCheck(queue_->stop(false), "AudioQueueStop failed");
}

void AudioPlayer::handMagicCookie(AudioOutputQueue& queue, const SoundDescription& sound)
{
    if (!sound.playbackFile || sound.playbackFile->magicCookie().empty())
        return;
    audioPlayerCheck(queue.setMagicCookie(sound.playbackFile->magicCookie()), "Set cookie on queue failed");
}

void AudioPlayer::refill(AudioOutputQueue& queue, AudioQueueBuffer* buffer)
{
    int movedOn = 0;
    {
        std::lock_guard lock(chainMutex_);
        for (;;) {
            auto item = soundQueue_.currentItem;
            if (!item)
                break;
            SoundDescription& sound = item->sound->description();
            if (sound.isDone || !sound.playbackFile)
                break;
            // Buffers are sized for the first sound, so the count is also capped by what fits:
            // 16384 bytes at 4 bytes a packet hold 4096. A bytesPerPacket of 0 counts as 1, to
            // avoid dividing by zero.
            std::uint32_t packets = std::min(sound.numPacketsToRead,
                buffer->audioDataBytesCapacity / std::max<std::uint32_t>(1, sound.dataFormat.bytesPerPacket));
            std::uint32_t bytes = 0;
            // A failed read is handled like the end of the file. If the read after a rewind fails
            // too, the position is 0 and the item ends instead of looping forever.
            if (audioPlayerCheck(sound.playbackFile->readPackets(sound.packetPosition, packets, buffer->audioData.data(), bytes),
                    "AudioFileReadPackets failed"))
                packets = 0;
            if (packets > 0) {
                buffer->audioDataByteSize = bytes;
                audioPlayerCheck(queue.enqueueBuffer(buffer, sound.packetDescs.empty() ? nullptr : &sound.packetDescs),
                    "AudioQueueEnqueueBuffer failed");
                sound.packetPosition += packets;
                break;
            }
            // At the end of the file. A file with no sound at all ends its
            // item whatever the loop says: looping it would never fill the
            // buffer.
            bool empty = sound.packetPosition == 0;
            // loop counts the extra plays. With 2, the first end rewinds and leaves 1, the second
            // leaves 0, and the third ends the item: three plays. -1 is not counted down and
            // rewinds until breakLoop sets the flag.
            if ((item->loop < 1 && item->loop != -1) || item->breakEndlessLoop || empty) {
                sound.isDone = true;
                soundQueue_.currentItem = item->nextItem;
                if (soundQueue_.currentItem) {
                    handMagicCookie(queue, soundQueue_.currentItem->sound->description());
                    ++soundQueue_.currentItemNumber;
                    ++movedOn;
                    continue;
                }
                audioPlayerCheck(queue.stop(false), "AudioQueueStop failed");
                break;
            }
            sound.packetPosition = 0;
            if (item->loop > 0)
                --item->loop;
        }
    }
    // Posted after the lock is released, since an observer asking for currentItemNumber would
    // otherwise block on chainMutex_. One refill can pass several empty sounds, and each move gets
    // its own notice.
    for (int i = 0; i < movedOn; ++i)
        NotificationCenter::defaultCenter().post(apeventMovingToNextSound, this);
}

void AudioPlayer::stop()
{
    std::unique_lock guard(stopMutex_, std::try_to_lock);
    if (!guard.owns_lock())
        return;
    if (!queue_)
        return;
    // The listener goes first, so that stopping here posts no apeventQueueDone. After a playback
    // that ended by itself, the listener has already cleared isPlaying, and only the release of
    // the queue is left.
    audioPlayerCheck(queue_->removeRunningListener(), "AudioQueueRemovePropertyListener failed");
    if (soundQueue_.isPlaying.load()) {
        soundQueue_.isPlaying.store(false);
        audioPlayerCheck(queue_->flush(), "AudioQueueFlush failed");
        audioPlayerCheck(queue_->stop(true), "AudioQueueStop failed");
    }
    stopFadeTimer();
    queue_.reset();
}

void AudioPlayer::stopEndedPlayback(std::uint64_t generation)
{
    {
        std::lock_guard lock(chainMutex_);
        if (generation != playGeneration_)
            return;
    }
    stop();
}

void AudioPlayer::pause()
{
    if (!queue_)
        return;
    isPaused_ = true;
    audioPlayerCheck(queue_->pause(), "AudioQueuePause failed");
}

void AudioPlayer::resume()
{
    if (!queue_)
        return;
    isPaused_ = false;
    audioPlayerCheck(queue_->start(), "AudioQueueStart (resume) failed");
}

// Marks the item without cutting it off: refill tests the flag at the end of the file. It ends a
// counted loop as well as an endless one, and playQueue clears it.
void AudioPlayer::breakLoop()
{
    std::lock_guard lock(chainMutex_);
    if (soundQueue_.currentItem)
        soundQueue_.currentItem->breakEndlessLoop = true;
}

void AudioPlayer::setVolume(float volume)
{
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    applyVolume();
}

void AudioPlayer::setMasterVolume(float volume)
{
    mMasterVolume_ = volume;
    setVolume(volume_);
}

void AudioPlayer::applyVolume()
{
    if (soundQueue_.isPlaying.load() && queue_)
        audioPlayerCheck(queue_->setVolume(mMasterVolume_ * volume_), "AudioQueueSetParameter failed");
}

void AudioPlayer::fadeTo(float volume, float seconds)
{
    fadeFrom(volume_, volume, seconds);
}

// Replaces a running fade. The start volume is not applied here; the first change comes with the
// first tick, about 0.1 s later.
void AudioPlayer::fadeFrom(float start, float end, float seconds)
{
    mFadeSVol_ = start;
    mFadeEVol_ = end;
    mFadeSeconds_ = seconds;
    stopFadeTimer();
    mFadeTimer_ = RunLoop::main().scheduleRepeating(0.1, [weak = weak_from_this()] {
        if (auto player = weak.lock())
            player->onFadeTimer();
    });
    mTimestamp_ = RunLoop::main().now();
}

void AudioPlayer::onFadeTimer()
{
    double elapsed = RunLoop::main().now() - mTimestamp_;
    // The first tick past the end cancels the timer and cuts elapsed to the full length. From 1 to
    // 0 over 2 s, a tick at 0.5 s sets 0.75 and one at 2.05 s sets exactly 0.
    if (elapsed > mFadeSeconds_) {
        stopFadeTimer();
        elapsed = mFadeSeconds_;
    }
    // A fade of no length lands on its end at the first tick rather than on
    // 0 / 0.
    double fraction = mFadeSeconds_ > 0 ? elapsed / mFadeSeconds_ : 1;
    setVolume(static_cast<float>(mFadeSVol_ + (mFadeEVol_ - mFadeSVol_) * fraction));
}

void AudioPlayer::stopFadeTimer()
{
    if (mFadeTimer_) {
        RunLoop::main().cancel(mFadeTimer_);
        mFadeTimer_ = 0;
    }
}
