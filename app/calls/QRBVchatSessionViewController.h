/*
 * Declares the call screen, which shows one session and reports what the user does to a delegate
 * it does not own. Control runs in two directions: the coordinator pushes a session, a state,
 * settings and member changes in through the public methods, and taps go out through the delegate
 * calls. QRBVchatStore is the coordinator here: it sets the session first, then the state or
 * layout, then refreshes what the screen shows. Around a join it calls willJoinSession before and
 * didJoinSession after, and it calls didHangUpSession when a call has ended. The screen is also
 * data source and delegate for its collection views and their layouts.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calls/QRBVchatSessionCollectionViewBaseLayout.h"
#include "calls/QRBVchatSettings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ViewController.h"

class QRBVchatSession;
class QRBVchatSessionStatusLabelController;
// Declared ahead because the delegate's methods take the screen by reference before the class
// itself is defined.
class QRBVchatSessionViewController;
class QRBVchatCanvasCell;
namespace platform {
class Button;
class Control;
class ImageView;
class Label;
}

// What the call screen tells its coordinator; every message carries the
// screen.
class QRBVchatSessionViewControllerDelegate {
public:
    // Virtual, so that a delegate destroyed through a pointer to this base runs its own
    // destructor.
    virtual ~QRBVchatSessionViewControllerDelegate() = default;
    // Each message has an empty body, so a delegate overrides just the ones it acts on. A changed
    // signature in an override without the override keyword would silently leave the empty one in
    // use.
    virtual void sessionViewControllerWillAppear(QRBVchatSessionViewController&) { }
    virtual void sessionViewControllerWillDisappear(QRBVchatSessionViewController&) { }
    virtual void sessionViewControllerDidAppear(QRBVchatSessionViewController&) { }
    virtual void sessionViewControllerDidDisappear(QRBVchatSessionViewController&) { }
    virtual void sessionViewControllerPickUpButtonClicked(QRBVchatSessionViewController&) { }
    virtual void sessionViewControllerHangUpButtonClicked(QRBVchatSessionViewController&) { }
    virtual void sessionViewControllerDismissButtonClicked(QRBVchatSessionViewController&) { }
    virtual void sessionViewControllerSwitchCameraButtonClicked(QRBVchatSessionViewController&) { }
    virtual void sessionViewControllerDidInviteNewMembersOfIds(QRBVchatSessionViewController&, const std::vector<std::string>&) { }
    virtual void sessionViewControllerSettingsDidChangeTo(QRBVchatSessionViewController&, const QRBVchatSettings&) { }
};

// The one full-screen call screen: the ringing scene (the inviter's avatar,
// the invitation, pick-up and hang-up) and the call scene (the grid of
// participant tiles, the live status line, the speaker, video and mute
// switches, hang-up, add-members and leaving the screen while the call goes
// on). The coordinator feeds it; it never talks to the engine or the server.
// Main thread.
class QRBVchatSessionViewController : public platform::ViewController,
                                      public platform::CollectionViewDataSource,
                                      public platform::CollectionViewDelegate,
                                      public QRBVchatSessionCollectionViewLayoutDataSource {
public:
    static constexpr const char* kRefreshedText = "refreshed";
    static constexpr const char* kBadMemberListText = "本地参数验证失败";
    static constexpr const char* kJoiningText = "正在加入";
    static constexpr const char* kJoinedText = "加入成功";
    static constexpr const char* kEmptyText = "没人了";
    static constexpr const char* kGoodbyeText = "再见";
    static constexpr const char* kDroppedText = "网络不好掉线了";
    static constexpr const char* kHangingUpText = "正在挂断";
    static constexpr const char* kWaitingText = "等待别人加入";
    // The %@ is a placeholder, so this is a pattern to be filled in and not a text to show as it
    // stands.
    static constexpr const char* kChattingFormat = "在和%@个人通话";
    static constexpr const char* kInvitationFormat = "%@邀请你加入聊天";
    static constexpr const char* kAddMembersTitle = "选择谁要加进来";
    static constexpr double kSceneAnimationDuration = 0.5;
    static constexpr double kBlinkInterval = 0.5;
    static constexpr double kCloseAfterHangUp = 1;

    static std::shared_ptr<QRBVchatSessionViewController> create();
    ~QRBVchatSessionViewController() override;

    // --- Fed by the coordinator ---
    std::shared_ptr<QRBVchatSession> session() const { return session_; }
    // Stores the pointer and nothing more: no view is redrawn. A caller that swaps the session has
    // to follow up with setStateAnimated or applyLayoutForState and the refresh methods, as
    // QRBVchatStore does when it puts a screen back on the running call.
    void setSession(std::shared_ptr<QRBVchatSession> session) { session_ = std::move(session); }
    // Gives null when no delegate was set or when it is gone, so the result has to be tested
    // before use.
    std::shared_ptr<QRBVchatSessionViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QRBVchatSessionViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    unsigned state() const { return state_; }
    void setStateAnimated(unsigned state, bool animated);
    // Shorthand for the animated form. Use applyLayoutForStateAnimated with false where the change
    // must not be seen, for example before the screen is presented.
    void applyLayoutForState(unsigned state) { applyLayoutForStateAnimated(state, true); }
    void applyLayoutForStateAnimated(unsigned state, bool animated);
    void refreshButtonsWithSettings(const QRBVchatSettings& settings);
    void refreshInvitation();
    void refreshCanvasDeep(bool deep);
    // Takes a batch, because the store gathers arrivals that come close together and hands them
    // over in one call.
    void insertUserOfIds(const std::vector<std::string>& userIds);
    void deleteUserOfIds(const std::vector<std::string>& userIds);
    // The store calls this before the session starts its join and didJoinSession once the join has
    // succeeded. A failed join gets neither didJoinSession nor didHangUpSession from joinFailed,
    // but a text through postStatus and then a dismissal.
    void willJoinSession();
    void didJoinSession();
    // Called just before the store hangs up because nobody else is online. didHangUpSession
    // follows when the hang-up is done, provided that this is still the current screen and still
    // shows that session.
    void prepareToLeaveForEmptySession();
    void didHangUpSession();
    // A text the coordinator shows in the status line (a failed join).
    void postStatus(const std::string& text);
    QRBVchatSettings currentSettings() const override;

    // --- The status line ---
    std::optional<std::string> statusAtThisMoment() const;
    std::string userStateAtThisMoment() const;

    // --- User actions (the views' targets) ---
    void pickUpButtonClicked();
    void hangUpButtonClicked();
    void dismissSessionButtonClicked();
    void addMoreMemberButtonClicked();
    void toggleStuff(platform::Control& sender);

    // --- Tiles ---
    std::optional<platform::IndexPath> indexPathForUserIdInCollectionView(const std::string& userId);
    std::vector<platform::IndexPath> indexOfUsersInCollectionView(const std::vector<std::string>& userIds);
    std::shared_ptr<QRBVchatCanvasCell> cellForUserIdInCollectionView(const std::string& userId);

    // --- Views ---
    std::shared_ptr<platform::ImageView> invitorIcon;
    std::shared_ptr<platform::Label> invitationLabel;
    std::shared_ptr<platform::CollectionView> invitationCollectionView;
    std::shared_ptr<platform::Button> pickUpButton, hangUpButton;
    std::shared_ptr<platform::CollectionView> canvasCollectionView;
    std::shared_ptr<platform::View> switchesContainer;
    std::shared_ptr<platform::View> speakerButtonContainer, videoButtonContainer, audioButtonContainer;
    std::shared_ptr<platform::Button> toggleSpeakerButton, toggleVideoButton, toggleMuteButton;
    std::shared_ptr<platform::Label> statusLabel;
    std::shared_ptr<platform::Button> dismissButton, addMemberButton;
    std::shared_ptr<QRBVchatSessionStatusLabelController> statusLabelController() const { return statusLabelController_; }
    std::shared_ptr<QRBVchatSessionCollectionViewChattingLayout> collectionViewChattingLayout();
    std::shared_ptr<QRBVchatSessionCollectionViewDialingLayout> collectionViewDialingLayout();

    // --- Platform ---
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    int numberOfItems(platform::CollectionView&, int section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView&, const platform::IndexPath&) override;
    void didSelectItem(platform::CollectionView&, const platform::IndexPath&) override;
    QRBVchatSessionUserInfo::Ptr currentUserInfo() const override;
    std::vector<QRBVchatSessionUserInfo::Ptr> userInfosForItems(int n) const override;
    QRBVchatSessionUserInfo::Ptr userInfoForCellAtIndexPath(const platform::IndexPath& indexPath) const override;

private:
    std::shared_ptr<QRBVchatSessionViewController> self();
    void placeSharedParts();
    void placeRingingScene();
    void placeChattingScene();
    std::shared_ptr<platform::CollectionViewLayout> layoutForState(unsigned state);
    void blinkHangUp();
    bool validIds(const std::vector<std::string>& ids) const;

    std::shared_ptr<QRBVchatSession> session_;
    // Weak, since the coordinator holds the screen as its current one: a strong pointer back could
    // keep both alive for ever.
    std::weak_ptr<QRBVchatSessionViewControllerDelegate> delegate_;
    // Starts at 0 until a state is set from outside; code that reads state() early sees this value
    // and not that of a real scene choice.
    unsigned state_ = 0;
    std::shared_ptr<QRBVchatSessionStatusLabelController> statusLabelController_;
    std::shared_ptr<QRBVchatSessionCollectionViewDialingLayout> dialingLayout_;
    std::shared_ptr<QRBVchatSessionCollectionViewChattingLayout> chattingLayout_;
    bool blinking_ = false;
};
