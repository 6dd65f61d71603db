#pragma once
#include <memory>

#include "platform/ui/ViewController.h"

class MLSCircleRemoteImageButton;
class QRBVchatSession;
namespace platform {
class AudioFilePlayer;
class Button;
class CollectionView;
class Label;
}

// A stand-alone incoming-call screen: the inviter, the invitation, a ring
// that loops while it shows, pick-up and hang-up, and a time-out after
// which it closes when it is on top. Main thread.
class QRBVchatRingingViewController : public platform::ViewController {
public:
    static constexpr const char* kClassName = "QRBVchatRingingViewController";
    static constexpr const char* kInvitationFormat = "%@邀请你加入聊天";
    static constexpr const char* kReplaceTitleFormat = "确定要挂断当前对话 打开来自%@的对话吗";
    static constexpr const char* kReplaceMessageFormat = "你正在和%@等%@个人通话";
    static constexpr double kTimeOutSeconds = 30;

    static std::shared_ptr<QRBVchatRingingViewController> create();
    void setSession(std::shared_ptr<QRBVchatSession> session) { session_ = std::move(session); }
    std::shared_ptr<QRBVchatSession> session() const { return session_; }
    bool isRinging() const;

    void pickUpButtonClicked();
    void hangUpButtonClicked();

    std::shared_ptr<MLSCircleRemoteImageButton> invitorIconView;
    std::shared_ptr<platform::Label> invitorMessageLabel;
    std::shared_ptr<platform::CollectionView> membersCollectionView;
    std::shared_ptr<platform::Button> pickUpButton, hangUpButton;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void handOn();

    std::shared_ptr<QRBVchatSession> session_;
    std::shared_ptr<platform::AudioFilePlayer> ringPlayer_;
};
