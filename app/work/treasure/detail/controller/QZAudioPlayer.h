#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/devices/AudioFilePlayer.h"

class QZAudioPlayer;

class QZAudioPlayerDelegate {
public:
    virtual ~QZAudioPlayerDelegate() = default;
    virtual void audioPlayerFinished(QZAudioPlayer& player) = 0;
    virtual void audioPlayerUpdateSpeakerModeToYesForSpeaker(QZAudioPlayer&, bool) { }
};

// One voice file played through the platform's file player, with the
// proximity sensor on while it plays. Main thread.
class QZAudioPlayer : public platform::AudioFilePlayerDelegate, public std::enable_shared_from_this<QZAudioPlayer> {
public:
    static std::shared_ptr<QZAudioPlayer> create() { return std::shared_ptr<QZAudioPlayer>(new QZAudioPlayer); }
    ~QZAudioPlayer() override;

    std::weak_ptr<QZAudioPlayerDelegate> delegate;
    const std::shared_ptr<platform::AudioFilePlayer>& mp3Player() const { return mp3Player_; }

    // Whether a playable file is in place; the same path keeps the current
    // player (and its position).
    bool setFileURLIfValid(const std::optional<std::string>& path);
    std::optional<std::string> fileURL() const;

    // Plays from the start, or goes on where pause() held the voice.
    void start();
    void pause();
    void stop();
    void prepareProximitySensor();
    double currentTime() const;
    double duration() const;
    static void updateSpeakerModeToYesForSpeaker(bool speaker);

    void audioPlayerDidFinishPlaying(platform::AudioFilePlayer&, bool) override;

private:
    QZAudioPlayer() = default;
    void setProximity(bool enabled);

    std::shared_ptr<platform::AudioFilePlayer> mp3Player_;
};
