#pragma once
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"

namespace platform {

class AudioFilePlayer;

class AudioFilePlayerDelegate {
public:
    virtual ~AudioFilePlayerDelegate() = default;
    // The file played to its end (successfully) or its sound broke off.
    virtual void audioPlayerDidFinishPlaying(AudioFilePlayer& /*player*/, bool /*successfully*/) { }
};

// Plays one sound file from its start. There is no sound hardware: the
// player reads the file when it opens (so a file that is not sound fails
// there), and a started playback ends after the file's duration on the main
// run loop's clock, when the delegate hears of it. stop() ends it without a
// word to the delegate; pause() holds it where it is and play() goes on from
// there. Main thread.
class AudioFilePlayer : public std::enable_shared_from_this<AudioFilePlayer> {
public:
    // Nothing when the file cannot be read as sound.
    static std::shared_ptr<AudioFilePlayer> createWithContentsOfFile(const std::string& path);
    ~AudioFilePlayer();
    AudioFilePlayer(const AudioFilePlayer&) = delete;
    AudioFilePlayer& operator=(const AudioFilePlayer&) = delete;

    bool prepareToPlay();
    // Starts from the beginning, or goes on from where pause() held it.
    bool play();
    // Holds the sound where it is, loops played included; nothing while it
    // does not play.
    void pause();
    void stop();
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    double duration() const { return duration_; }
    const std::string& path() const { return path_; }
    // Seconds into the sound (the current loop) while playing or paused,
    // else 0.
    double currentTime() const;
    void setDelegate(std::weak_ptr<AudioFilePlayerDelegate> delegate) { delegate_ = std::move(delegate); }
    // How often the sound starts again after its end: 0 plays it once, a
    // negative number until stop(). The delegate hears only of the last end.
    int numberOfLoops() const { return numberOfLoops_; }
    void setNumberOfLoops(int loops) { numberOfLoops_ = loops; }

    // --- Test hooks ---
    // How many playbacks were started in this process.
    static int startedCount();

private:
    AudioFilePlayer(std::string path, double duration);
    void finished();
    void scheduleEnd(double position = 0);

    std::string path_;
    double duration_ = 0;
    bool prepared_ = false;
    bool playing_ = false;
    bool paused_ = false;
    double pausedPosition_ = 0;
    int numberOfLoops_ = 0;
    int loopsPlayed_ = 0;
    double startedAt_ = 0;
    RunLoop::TimerId endTimer_ = 0;
    std::weak_ptr<AudioFilePlayerDelegate> delegate_;
};

} // namespace platform
