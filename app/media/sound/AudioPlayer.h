#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/sound/SoundDescription.h"
#include "media/sound/SoundQueue.h"
#include "platform/devices/AudioOutputQueue.h"
#include "platform/foundation/RunLoop.h"

class AudioSound;

// The output queue stopped running; posted with the player as object.
inline constexpr const char* apeventQueueDone = "apeventQueueDone";
// Playback went on to the next sound of the chain; posted with the player.
inline constexpr const char* apeventMovingToNextSound = "apeventMovingToNextSound";

// Plays a chain of sound files one after another through one output queue,
// each once, a number of extra times or endlessly, with volume, master
// volume, fades, pause and resume. Main thread; the refills and both
// notifications happen on the output queue's own thread.
class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
public:
    static AudioPlayer& defaultPlayer();
    static std::shared_ptr<AudioPlayer> create();
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // --- The chain ---
    bool addSoundFromFile(const std::string& path, std::int32_t loop = 0);
    void addSound(std::shared_ptr<AudioSound> sound, std::int32_t loop = 0);
    // Empties the chain; what plays runs dry but the queue is not stopped.
    void clearQueue();

    // --- Playback ---
    void playQueue();
    void stop();
    void pause();
    void resume();
    // The current sound ends when it next reaches the end of its file.
    void breakLoop();
    bool isPlaying() const { return soundQueue_.isPlaying.load(); }
    bool isPaused() const { return isPaused_; }
    // The chain's number while playing (0 for the first), -1 otherwise.
    std::int32_t currentItemNumber() const;
    bool hasOutputQueue() const { return queue_ != nullptr; }
    // The sounds added from files, which the player keeps.
    std::size_t soundCount() const;

    // --- Volume ---
    void setVolume(float volume);
    float volume() const { return volume_; }
    void setMasterVolume(float volume);
    float getMasterVolume() const { return mMasterVolume_; }
    void fadeTo(float volume, float seconds);
    void fadeFrom(float start, float end, float seconds);
    void onFadeTimer();

private:
    AudioPlayer() = default;
    void observeQueueDone();
    // Fills one buffer from the chain; on the queue's thread, or on main
    // while priming.
    void refill(platform::AudioOutputQueue& queue, platform::AudioQueueBuffer* buffer);
    void handMagicCookie(platform::AudioOutputQueue& queue, const SoundDescription& sound);
    void stopFadeTimer();
    void applyVolume();
    void stopEndedPlayback(std::uint64_t generation);

    mutable std::mutex chainMutex_;  // the chain and its records, between main and the queue's thread
    SoundQueue soundQueue_;
    std::vector<std::shared_ptr<AudioSound>> sounds_;
    std::unique_ptr<platform::AudioOutputQueue> queue_;
    std::mutex stopMutex_;
    // Which playback a queue belongs to, so that the stop an ended queue asks
    // for never reaches a later one.
    std::uint64_t playGeneration_ = 0;
    bool isPaused_ = false;
    float volume_ = 1;
    float mMasterVolume_ = 1;
    platform::RunLoop::TimerId mFadeTimer_ = 0;
    float mFadeSVol_ = 0;
    float mFadeEVol_ = 0;
    float mFadeSeconds_ = 0;
    double mTimestamp_ = 0;
};
