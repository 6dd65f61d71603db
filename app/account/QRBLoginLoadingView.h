#pragma once
#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform {
class ImageView;
class Label;
class LayoutConstraint;
class ProgressView;
}

// Covers the screen while the first synchronisations of a user in an
// organisation run (directory, chat list, notification centre): a blurred
// picture of the app, a progress bar and a percentage. It goes once the four
// first-sync signals have arrived, or after 300 s, and then lets the device
// registration go out; when it is not needed, the registration goes at once.
// Held by the screen mask as its content. Main thread only.
class QRBLoginLoadingView : public platform::View {
public:
    // The signals it waits for.
    static constexpr const char* kDidSynchronizeContact = "kDidSynchronizeContact";
    static constexpr const char* kDidLoadNotifyCenterItems = "kDidLoadNotifyCenterItems";
    static constexpr const char* kDidPullChatsAndMsgs = "kDidPullChatsAndMsgs";
    static constexpr const char* kDidUpdateMsglistWithContact = "kDidUpdateMsglistWithContact";

    static constexpr const char* kLoadingFormat = "正在加载数据%d%%";
    static constexpr const char* kLoadedText = "数据加载成功";
    static constexpr const char* kTimedOutText = "数据加载超时";
    static constexpr const char* kWaitHint = "首次登录需要同步数据，请稍候";
    static constexpr double kTickSeconds = 0.5;
    static constexpr double kTimeoutSeconds = 300;
    static constexpr double kDismissDelay = 0.8;
    static constexpr double kBlurDelay = 0.1;
    static constexpr double kBlurRadius = 15;

    // Shows the overlay when shouldShow() says so and answers true; `whenGone`
    // runs once it has gone. Otherwise answers false and runs nothing. With
    // no `whenGone` the application delegate's device registration is asked
    // for, at once when there is no overlay.
    static bool show(std::function<void()> whenGone = nullptr);
    // Reachable, no overlay showing yet, and nothing synchronised for this
    // user and organisation (directory, chat list and notification centre
    // versions all "0").
    static bool shouldShow();

    QRBLoginLoadingView();
    ~QRBLoginLoadingView() override;

    // A first-sync signal arrived.
    void didCompleteAction(const std::string& name);
    // Recomputes the bar and the texts on the main queue.
    void updateProgressWithAnimation(bool animated);
    // Ends the overlay 0.8 s later.
    void dismissCurrentView();
    // One tick of the 0.5 s timer.
    void timerAction();
    // Renews the blurred picture of the app behind.
    void updateBlurEffect();
    void layoutSubviews() override;

    std::int64_t timerCount() const { return timerCount_; }
    // done / total of the progress items so far.
    std::pair<int, int> progressItems();

    // --- Outlets ---
    std::shared_ptr<platform::ProgressView> progressView() const { return progressView_.lock(); }
    std::shared_ptr<platform::Label> hintLabel1() const { return hintLabel1_.lock(); }
    std::shared_ptr<platform::Label> hintLabel2() const { return hintLabel2_.lock(); }
    std::shared_ptr<platform::Label> hintLabel3() const { return hintLabel3_.lock(); }
    std::shared_ptr<platform::ImageView> backgroundImageView() const { return backgroundImageView_.lock(); }
    std::shared_ptr<platform::LayoutConstraint> containerWidthConstraint() const { return containerWidthConstraint_.lock(); }
    std::shared_ptr<platform::LayoutConstraint> containerHeightConstraint() const { return containerHeightConstraint_.lock(); }
    void setOutlets(const std::shared_ptr<platform::ProgressView>& progress, const std::shared_ptr<platform::Label>& hint1,
        const std::shared_ptr<platform::Label>& hint2, const std::shared_ptr<platform::Label>& hint3,
        const std::shared_ptr<platform::ImageView>& background, const std::shared_ptr<platform::LayoutConstraint>& width,
        const std::shared_ptr<platform::LayoutConstraint>& height);

    static constexpr const char* kNibName = "QRBLoginLoadingView";
    static void registerInterface();

private:
    void start(std::function<void()> whenGone);
    void stopTimer();
    std::map<std::string, bool>& notificationKeys();

    std::weak_ptr<platform::ProgressView> progressView_;
    std::weak_ptr<platform::Label> hintLabel1_;
    std::weak_ptr<platform::Label> hintLabel2_;
    std::weak_ptr<platform::Label> hintLabel3_;
    std::weak_ptr<platform::LayoutConstraint> containerWidthConstraint_;
    std::weak_ptr<platform::LayoutConstraint> containerHeightConstraint_;
    std::weak_ptr<platform::ImageView> backgroundImageView_;
    platform::RunLoop::TimerId timer_ = 0;
    double startedTime_ = 0;
    std::int64_t timerCount_ = 0;
    // Taken by didCompleteAction; the progress reads it from the main queue.
    std::recursive_mutex keysLock_;
    std::map<std::string, bool> notificationKeys_;
    bool keysMade_ = false;
    // Ending has begun: later signals or the time-out end nothing twice.
    bool ending_ = false;
    std::function<void()> whenGone_;
};
