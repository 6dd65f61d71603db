/*
 * Simulates playback with one timer on the main run loop. Opening the file yields only its
 * duration; the AudioFile is closed again before the player is returned. play() sets the timer for
 * the sound's end, finished() either starts the next loop or tells the delegate, and pause() and
 * stop() cancel the timer. The position is not stored while playing but derived from `startedAt_`
 * and the loop's clock.
 */
#include "platform/devices/AudioFilePlayer.h"

#include <algorithm>
#include <atomic>

#include "platform/devices/AudioFile.h"

namespace platform {

namespace {
// Counts playbacks from the beginning; resuming after a pause and repeating a loop leave it alone.
std::atomic<int> gAudioFilePlayerStarts { 0 };
}

std::shared_ptr<AudioFilePlayer> AudioFilePlayer::createWithContentsOfFile(const std::string& path)
{
    if (path.empty())
        return nullptr;
    std::unique_ptr<AudioFile> file;
    if (AudioFile::open(path, file) != kAudioNoError || !file)
        return nullptr;
    const double duration = file->estimatedDuration();
    // Written as a negation so that a NaN duration is refused as well as a negative one.
    if (!(duration >= 0))
        return nullptr;
    return std::shared_ptr<AudioFilePlayer>(new AudioFilePlayer(path, duration));
}

AudioFilePlayer::AudioFilePlayer(std::string path, double duration)
    : path_(std::move(path))
    , duration_(duration)
{
}

AudioFilePlayer::~AudioFilePlayer()
{
    if (endTimer_)
        RunLoop::main().cancel(endTimer_);
}

bool AudioFilePlayer::prepareToPlay()
{
    prepared_ = true;
    return true;
}

bool AudioFilePlayer::play()
{
    if (playing_)
        return true;
    prepared_ = true;
    playing_ = true;
    if (paused_) {
        // Goes on where it was held: the same loop, the rest of its length.
        paused_ = false;
        scheduleEnd(pausedPosition_);
        return true;
    }
    loopsPlayed_ = 0;
    ++gAudioFilePlayerStarts;
    scheduleEnd();
    return true;
}

void AudioFilePlayer::pause()
{
    if (!playing_)
        return;
    // The clock may have passed the sound's end before the timer fires, so the held position is
    // kept between 0 and the duration.
    pausedPosition_ = std::min(duration_, std::max(0.0, RunLoop::main().now() - startedAt_));
    if (endTimer_)
        RunLoop::main().cancel(endTimer_);
    endTimer_ = 0;
    playing_ = false;
    paused_ = true;
}

void AudioFilePlayer::scheduleEnd(double position)
{
    // The start is moved back by the part already heard. Resuming a 10-second sound at position 3
    // when the clock reads 100 gives a start of 97 and a timer of 7 seconds, and currentTime()
    // goes on from 3.
    startedAt_ = RunLoop::main().now() - position;
    // A weak pointer keeps a pending timer from holding the player alive. It requires the player
    // to be owned by a shared_ptr, as the factory method ensures.
    std::weak_ptr<AudioFilePlayer> weak = weak_from_this();
    endTimer_ = RunLoop::main().schedule(std::max(0.0, duration_ - position), [weak] {
        if (auto player = weak.lock())
            player->finished();
    });
}

void AudioFilePlayer::stop()
{
    if (endTimer_)
        RunLoop::main().cancel(endTimer_);
    endTimer_ = 0;
    playing_ = false;
    paused_ = false;
    pausedPosition_ = 0;
}

double AudioFilePlayer::currentTime() const
{
    if (playing_)
        return RunLoop::main().now() - startedAt_;
    return paused_ ? pausedPosition_ : 0;
}

void AudioFilePlayer::finished()
{
    // The timer has fired, so there is nothing left for stop() or the destructor to cancel.
    endTimer_ = 0;
    if (!playing_)
        return;
    // With `numberOfLoops_` 2 the first two ends start the sound again and the third goes on to
    // the delegate: three playings in all.
    if (numberOfLoops_ < 0 || loopsPlayed_ < numberOfLoops_) {
        ++loopsPlayed_;
        // A sound of no length loops without end on no clock: it just plays.
        if (duration_ > 0)
            scheduleEnd();
        return;
    }
    // Cleared before the delegate is called, so that it sees a stopped player and can call play()
    // again from there.
    playing_ = false;
    // The delegate may drop the player; keep it until the call returns.
    auto keep = shared_from_this();
    if (auto delegate = delegate_.lock())
        delegate->audioPlayerDidFinishPlaying(*this, true);
}

int AudioFilePlayer::startedCount()
{
    return gAudioFilePlayerStarts.load();
}

} // namespace platform
