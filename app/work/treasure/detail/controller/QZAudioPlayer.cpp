/*
 * Wraps one platform file player and ties the proximity sensor to it. A path has to be accepted by
 * setFileURLIfValid before start, pause or stop act on any sound; without a player these calls
 * still switch the sensor and tell the delegate. The end of the voice is passed on to the
 * delegate.
 */
#include "work/treasure/detail/controller/QZAudioPlayer.h"

#include "platform/devices/AudioSession.h"
#include "platform/devices/ProximitySensor.h"

QZAudioPlayer::~QZAudioPlayer()
{
    // The delegate is cleared first so that stopping cannot call back into an object being
    // destroyed.
    if (mp3Player_) {
        mp3Player_->setDelegate({});
        mp3Player_->stop();
    }
}

bool QZAudioPlayer::setFileURLIfValid(const std::optional<std::string>& path)
{
    if (!path)
        return false;
    if (mp3Player_ && mp3Player_->path() == *path)
        return true;
    if (mp3Player_) {
        mp3Player_->setDelegate({});
        mp3Player_->stop();
    }
    // The old player is let go here, so a file that cannot be opened leaves none and fileURL()
    // gives nothing; a missing path returned earlier and kept the old one.
    mp3Player_ = platform::AudioFilePlayer::createWithContentsOfFile(*path);
    if (!mp3Player_)
        return false;
    mp3Player_->setDelegate(std::static_pointer_cast<platform::AudioFilePlayerDelegate>(shared_from_this()));
    return true;
}

std::optional<std::string> QZAudioPlayer::fileURL() const
{
    return mp3Player_ ? std::optional<std::string>(mp3Player_->path()) : std::nullopt;
}

void QZAudioPlayer::setProximity(bool enabled)
{
    platform::ProximitySensor::shared().setProximityMonitoringEnabled(enabled);
    if (auto listener = delegate.lock())
        listener->audioPlayerUpdateSpeakerModeToYesForSpeaker(*this, enabled);
}

void QZAudioPlayer::prepareProximitySensor() { setProximity(true); }

void QZAudioPlayer::start()
{
    setProximity(true);
    if (mp3Player_) {
        mp3Player_->prepareToPlay();
        mp3Player_->play();
    }
}

void QZAudioPlayer::pause()
{
    setProximity(false);
    if (mp3Player_)
        mp3Player_->pause();
}

void QZAudioPlayer::stop()
{
    setProximity(false);
    if (mp3Player_)
        mp3Player_->stop();
}

double QZAudioPlayer::currentTime() const
{
    return mp3Player_ ? mp3Player_->currentTime() : 0;
}

double QZAudioPlayer::duration() const { return mp3Player_ ? mp3Player_->duration() : 0; }

void QZAudioPlayer::updateSpeakerModeToYesForSpeaker(bool speaker)
{
    platform::AudioSession::shared().setCategory(speaker ? platform::AudioSession::Category::MediaPlayback
                                                         : platform::AudioSession::Category::PlayAndRecord);
}

// The sensor is left as it is here; it goes off with pause() or stop().
void QZAudioPlayer::audioPlayerDidFinishPlaying(platform::AudioFilePlayer&, bool)
{
    if (auto listener = delegate.lock())
        listener->audioPlayerFinished(*this);
}
