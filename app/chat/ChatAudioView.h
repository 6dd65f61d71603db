#pragma once
#include <memory>

#include "platform/ui/TableViewCell.h"

class Status;
namespace platform {
class ActivityIndicatorView;
class ImageView;
class Label;
class View;
}

// The content of a voice bubble: a body that grows with the duration, the
// seconds, the unplayed dot and the speaker icon that animates while the
// message plays. Loaded from "ChatAudioView" (others) or "ChatAudioView_me"
// (own); the body itself is not drawn, the row's bubble shows through.
class ChatAudioView : public platform::TableViewCell {
public:
    static constexpr const char* kNibOther = "ChatAudioView";
    static constexpr const char* kNibMe = "ChatAudioView_me";
    // The interface files' size.
    static constexpr double kWidth = 240;
    static constexpr double kHeight = 44;
    // Widest extra width of the body, at sixty seconds.
    static constexpr double kMaxExtraWidth = 115;
    // Own voice: the view's right edge lies this far past the body's, so the
    // speaker, which starts 10 points inside the body's edge, stays in the
    // main rect and clear of the seconds.
    static constexpr double kOwnSpeakerRoom = 18;

    explicit ChatAudioView(bool own);
    static void registerInterfaces();

    // Whole seconds shown for a duration: rounded, 1 to 60.
    static int shownSeconds(double duration);
    // The body's width for a duration and side.
    static double bodyWidth(double duration, bool own);

    void setAudioMsg(const std::shared_ptr<Status>& msg);
    const std::shared_ptr<Status>& audioMsg() const { return audioMsg_; }
    // The body's frame; stretched to the view's right edge for own messages.
    platform::Rect getMainRect() const;
    void startPlayAnimation();
    void stopPlayAnimation();
    void startLoadingAnimation();
    void stopLoadingAnimation();
    bool isPlayAnimating() const { return playing_; }

    std::shared_ptr<platform::View> whiteBgView;
    std::shared_ptr<platform::Label> durationLabel;
    std::shared_ptr<platform::View> unreadView;
    std::shared_ptr<platform::ImageView> speakIcon;
    std::shared_ptr<platform::ActivityIndicatorView> loadingView;

private:
    void showSpeakFrame(int frame);

    std::shared_ptr<Status> audioMsg_;
    bool own_ = false;
    bool playing_ = false;
    // Bumped to stop the running cycle of speaker pictures.
    unsigned cycle_ = 0;
};
