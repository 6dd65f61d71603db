/*
 * Shows a small voice bar with a toggle button, a progress line and a time label, and runs it
 * through a state machine. Buttons, downloader, player and delay timer report events to the
 * machine; it answers through stateMachineDidChangeToState, where sound, repeating timer and icon
 * are changed. These parts are made in viewDidLoad, so the button methods need the view to be
 * loaded first. The run loop callbacks hold the controller weakly and do nothing once it is gone.
 */
#include "work/treasure/detail/controller/QZAudioPlayerController.h"

#include <cmath>
#include <cstdio>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/AlertBox.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace {

constexpr double kPlayerHeight = 44;
constexpr double kPlayerButtonSize = 32;
constexpr double kPlayerMessageSeconds = 2;

} // namespace

QZAudioPlayerController::QZAudioPlayerController()
    : QZViewController("QZAudioPlayerController")
{
}

QZAudioPlayerController::QZAudioPlayerController(std::string urlString, std::int64_t length)
    : QZViewController("QZAudioPlayerController"), urlString_(std::move(urlString)), length_(length)
{
}

QZAudioPlayerController::~QZAudioPlayerController()
{
    // The run loop holds the repeating timer, so it would tick on after the controller is gone.
    stopTimer();
}

std::string QZAudioPlayerController::stringWithTimeInterval(double seconds)
{
    // NaN, infinity and negative values count as 0, and the cast drops the fraction: 75.9 gives
    // "1:15". Minutes are not split into hours, so 3600 gives "60:00".
    const long whole = std::isfinite(seconds) && seconds > 0 ? long(seconds) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

void QZAudioPlayerController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    auto root = view();
    const double width = root->bounds().size.width;
    root->setFrame({ 0, 0, width, kPlayerHeight });
    root->setBackgroundColor(platform::Color::rgb(243, 246, 248));
    root->setCornerRadius(4);
    // The button belongs to the controller, so a strong reference in its action would keep both
    // alive for good.
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    toggleButton_ = std::make_shared<platform::Button>(platform::Rect(8, (kPlayerHeight - kPlayerButtonSize) / 2, kPlayerButtonSize, kPlayerButtonSize));
    toggleButton_->setAccessibilityIdentifier("QZAudioPlayerController.toggle");
    toggleButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = std::static_pointer_cast<QZAudioPlayerController>(weak.lock()))
            self->toggleButtonPressed();
    });
    root->addSubview(toggleButton_);
    currentTimeLabel_ = std::make_shared<platform::Label>(platform::Rect(width - 58, 0, 50, kPlayerHeight));
    currentTimeLabel_->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin);
    currentTimeLabel_->setFont(platform::Font::systemFont(13));
    currentTimeLabel_->setTextColor(platform::Color::rgb(102, 102, 102));
    currentTimeLabel_->setTextAlignment(platform::TextAlignment::Right);
    root->addSubview(currentTimeLabel_);
    // The track leaves a gap of 8 to the button and to the label: at width 320 it is 320 - 48 - 66
    // = 206 wide and ends at 254, where the label starts at 262. The flexible masks keep these
    // gaps when the bar is resized.
    progressTrack_ = std::make_shared<platform::View>(platform::Rect(48, kPlayerHeight / 2 - 1.5, width - 48 - 66, 3));
    progressTrack_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    progressTrack_->setBackgroundColor(platform::Color::rgb(216, 220, 226));
    progressTrack_->setCornerRadius(1.5);
    root->addSubview(progressTrack_);
    progressIndicator_ = std::make_shared<platform::View>(platform::Rect(0, 0, 0, 3));
    progressIndicator_->setBackgroundColor(platform::Color::rgb(40, 136, 229));
    progressIndicator_->setCornerRadius(1.5);
    progressTrack_->addSubview(progressIndicator_);

    auto me = std::static_pointer_cast<QZAudioPlayerController>(sharedFromThis());
    downloader_ = QZAudioDownloader::create();
    downloader_->delegate = std::static_pointer_cast<QZAudioDownloaderDelegate>(me);
    player_ = QZAudioPlayer::create();
    player_->delegate = std::static_pointer_cast<QZAudioPlayerDelegate>(me);
    stateMachine_ = std::make_shared<QZAudioPlayerStateMachine>();
    stateMachine_->delegate = std::static_pointer_cast<QZAudioPlayerStateMachineDelegate>(me);
    stateMachine_->additionalInputs = std::static_pointer_cast<QZAudioPlayerStateMachineAdditionalInputs>(me);
    // Comes last because it uses the player, both progress views, the label and the button.
    runIdleActions();
}

void QZAudioPlayerController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    // Leaving stops the sound: the machine goes back to Idle from Playing
    // or Pausing, and the Idle actions run whatever state it is in.
    if (stateMachine_)
        stateMachine_->stopped();
    // The Idle actions may run twice in one call; the second time stopTimer() finds timer_ at 0
    // and cancels nothing.
    if (player_)
        runIdleActions();
}

void QZAudioPlayerController::toggleButtonPressed() { stateMachine_->toggled(); }
void QZAudioPlayerController::startButtonPressed() { stateMachine_->started(); }
void QZAudioPlayerController::pauseButtonPressed() { stateMachine_->paused(); }
void QZAudioPlayerController::stopButtonPressed() { stateMachine_->stopped(); }

bool QZAudioPlayerController::stateMachineAudioIsBuffered(QZAudioPlayerStateMachine&)
{
    // A file the player has accepted stays in place after stop(), so a replay needs no new
    // download.
    return player_ && player_->fileURL().has_value();
}

void QZAudioPlayerController::showToggleImage(const char* name)
{
    toggleButton_->setBackgroundImage(bundleImage(name));
}

void QZAudioPlayerController::runIdleActions()
{
    player_->stop();
    stopTimer();
    currentTimeLabel_->setText(stringWithTimeInterval(duration()));
    updateProgress();
    showToggleImage(kPlayImage);
}

void QZAudioPlayerController::stateMachineDidChangeToState(QZAudioPlayerStateMachine&, unsigned state)
{
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    switch (state) {
    case QZAudioPlayerControllerStateMachineStateIdle:
        runIdleActions();
        break;
    case QZAudioPlayerControllerStateMachineStateDelaying:
        player_->prepareProximitySensor();
        platform::RunLoop::main().schedule(kDelaySeconds, [weak] {
            if (auto self = std::static_pointer_cast<QZAudioPlayerController>(weak.lock()))
                self->stateMachine_->delayFinished();
        });
        break;
    case QZAudioPlayerControllerStateMachineStatePlaying:
        // A voice that became ready after its page was left stays silent.
        if (!view()->window()) {
            // The machine is called from inside its own callback, so this method may run nested
            // here; the break keeps the player and timer from starting afterwards.
            stateMachine_->stopped();
            break;
        }
        player_->start();
        startTimer();
        showToggleImage(kPauseImage);
        break;
    case QZAudioPlayerControllerStateMachineStatePausing:
        player_->pause();
        stopTimer();
        showToggleImage(kPlayImage);
        break;
    case QZAudioPlayerControllerStateMachineStateBuffering:
        // With no address there is nothing to fetch; the failure method shows the same message as
        // a failed download and tells the machine.
        if (urlString_.empty())
            audioDownloaderDownloadFailed();
        else
            downloader_->downloadWithUrl(urlString_, length_);
        break;
    case QZAudioPlayerControllerStateMachineStateBufferFinished:
        currentTimeLabel_->setText(stringWithTimeInterval(duration()));
        break;
    default:
        break;
    }
}

void QZAudioPlayerController::startTimer()
{
    // Starting twice would overwrite the only handle to the first timer, which could then no
    // longer be cancelled.
    stopTimer();
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    timer_ = platform::RunLoop::main().scheduleRepeating(kTickSeconds, [weak] {
        if (auto self = std::static_pointer_cast<QZAudioPlayerController>(weak.lock())) {
            self->currentTimeLabel_->setText(stringWithTimeInterval(self->currentTime()));
            self->updateProgress();
        }
    });
}

void QZAudioPlayerController::stopTimer()
{
    if (timer_)
        platform::RunLoop::main().cancel(timer_);
    timer_ = 0;
}

void QZAudioPlayerController::updateProgress()
{
    auto frame = progressIndicator_->frame();
    // The width is read from the track each time, so a resized bar is right at the next tick: on a
    // track 206 wide a share of 0.5 gives 103.
    frame.size.width = progressTrack_->bounds().size.width * currentPercentage();
    progressIndicator_->setFrame(frame);
}

void QZAudioPlayerController::audioDownloaderDownloadFinishedWithLocalPath(const std::string& localPath)
{
    // A finished download is not enough: the player has to open the file before the machine is
    // told that the voice is ready.
    if (player_->setFileURLIfValid(localPath))
        stateMachine_->bufferFinished();
    else
        stateMachine_->bufferFailed();
}

void QZAudioPlayerController::audioDownloaderDownloadFailed()
{
    AlertBox::showMessage(kFailedText, kPlayerMessageSeconds);
    stateMachine_->bufferFailed();
}

void QZAudioPlayerController::audioPlayerFinished(QZAudioPlayer&)
{
    // Goes through the machine instead of resetting the bar here, so that icon and timer keep
    // changing in one place.
    stateMachine_->playFinished();
}
