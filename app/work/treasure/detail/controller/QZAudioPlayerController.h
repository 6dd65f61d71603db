/*
 * Declares a view controller that plays one voice from a URL and listens to its state machine, its
 * downloader and its player at once. Button handlers and the callbacks of downloader and player
 * are the ways in; the machine answers through stateMachineDidChangeToState with the state just
 * entered. The state and time getters fall back to 0 while the machine or the player doesn't
 * exist.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "baseViewController/QZViewController.h"
#include "chat/QZAudioDownloader.h"
#include "platform/foundation/RunLoop.h"
#include "work/treasure/detail/controller/QZAudioPlayer.h"
#include "work/treasure/detail/controller/QZAudioPlayerStateMachine.h"

namespace platform {
class Button;
class Label;
class View;
}

// The small player of a saved voice: a play/pause button, the time and a
// progress bar, 44 points high. Every step goes through the state machine;
// entering a state runs that state's actions. Main thread.
class QZAudioPlayerController : public QZViewController,
                                public QZAudioPlayerStateMachineDelegate,
                                public QZAudioPlayerStateMachineAdditionalInputs,
                                public QZAudioDownloaderDelegate,
                                public QZAudioPlayerDelegate {
public:
    static constexpr const char* kFailedText = "语音获取失败";
    static constexpr const char* kPlayImage = "TreasureAudioPlayerPlayButton";
    static constexpr const char* kPauseImage = "TreasureAudioPlayerPauseButton";
    static constexpr double kDelaySeconds = 1;
    static constexpr double kTickSeconds = 0.1;

    QZAudioPlayerController();
    QZAudioPlayerController(std::string urlString, std::int64_t length);
    ~QZAudioPlayerController() override;

    // Only stores the address; nothing is fetched here. The audio detail page sets it, with the
    // length, before it asks for this controller's view.
    void setUrlString(std::string url) { urlString_ = std::move(url); }
    const std::string& urlString() const { return urlString_; }
    // The file's size in bytes, for the downloader's cache check.
    void setLength(std::int64_t length) { length_ = length; }
    std::int64_t length() const { return length_; }

    // Without a machine this is 0, the value of the Idle state.
    unsigned state() const { return stateMachine_ ? stateMachine_->state() : 0; }
    double currentTime() const { return player_ ? player_->currentTime() : 0; }
    double duration() const { return player_ ? player_->duration() : 0; }
    // A fraction, not a percentage: 3 seconds into a 12-second voice gives 0.25. The test keeps a
    // duration of 0, which a missing player also reports, from becoming the divisor.
    double currentPercentage() const { return duration() > 0 ? currentTime() / duration() : 0; }
    static std::string stringWithTimeInterval(double seconds);

    void toggleButtonPressed();
    void startButtonPressed();
    void pauseButtonPressed();
    void stopButtonPressed();

    const std::shared_ptr<platform::Button>& toggleButton() const { return toggleButton_; }
    const std::shared_ptr<platform::Label>& currentTimeLabel() const { return currentTimeLabel_; }
    const std::shared_ptr<QZAudioPlayerStateMachine>& stateMachine() const { return stateMachine_; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // Runs inside changeStateWithSignal, after the new state is stored, so a signal sent from here
    // re-enters the machine before the outer call ends.
    void stateMachineDidChangeToState(QZAudioPlayerStateMachine&, unsigned state) override;
    // Asked while the machine is still Idle: true leads to Delaying, false to Buffering.
    bool stateMachineAudioIsBuffered(QZAudioPlayerStateMachine&) override;
    void audioDownloaderDownloadFinishedWithLocalPath(const std::string& localPath) override;
    void audioDownloaderDownloadFailed() override;
    void audioPlayerFinished(QZAudioPlayer&) override;

private:
    void runIdleActions();
    void startTimer();
    void stopTimer();
    void updateProgress();
    void showToggleImage(const char* name);

    std::string urlString_;
    std::int64_t length_ = 0;
    std::shared_ptr<QZAudioPlayer> player_;
    std::shared_ptr<QZAudioDownloader> downloader_;
    // Owned here, while the machine's own pointers to its delegate and inputs are weak, so the two
    // can't keep each other alive.
    std::shared_ptr<QZAudioPlayerStateMachine> stateMachine_;
    platform::RunLoop::TimerId timer_ = 0;
    std::shared_ptr<platform::Button> toggleButton_;
    std::shared_ptr<platform::Label> currentTimeLabel_;
    std::shared_ptr<platform::View> progressTrack_;
    std::shared_ptr<platform::View> progressIndicator_;
};
