#pragma once
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Button;
class Label;
class LayoutConstraint;
struct Notification;
}

// A banner that slides down from the top edge of a screen's view, stays a
// while and slides back up. One queue serves the whole app, so only one toast
// shows at a time; the others wait their turn in the order they were handed
// over, and a waiting toast whose screen has closed is dropped unseen.
//
//   auto toast = QZToastView::create();
//   toast->setMessage("...");
//   toast->setOnTap([](QZToastView&) { ... });
//   toast->toastInView(screen->view());
//
// Views and timers are main-thread work; a toast may be handed over from any
// thread (its first showing then runs on the main thread).
class QZToastView : public platform::View {
public:
    using Block = std::function<void(QZToastView&)>;

    static constexpr const char* kDidDismissNotification = "QZToastViewDidDismissNotification";
    static constexpr const char* kInterfaceName = "QZToastView";
    static constexpr double kSlideSeconds = 1.5;
    static constexpr double kDefaultDuration = 8.0;
    // Pause between one toast leaving and the next coming in.
    static constexpr double kQueueGapSeconds = 0.2;

    // The first object of the interface "QZToastView".
    static std::shared_ptr<QZToastView> create();

    QZToastView();
    ~QZToastView() override;

    // --- Showing ---
    // Nothing without a view. Otherwise the view becomes the target and the
    // toast joins the queue.
    void toastInView(const std::shared_ptr<platform::View>& view);
    void display();
    // Slides out; a second call, or one after a tap, does nothing.
    void dismiss();

    // --- The class-level queue ---
    static void enqueueToast(const std::shared_ptr<QZToastView>& toast);
    // Drops the front toasts whose target view has gone and gives the first
    // whose view remains (it stays at the head); nullptr when none is left.
    static std::shared_ptr<QZToastView> dequeueToast();
    static void toastViewDidDismiss(const platform::Notification& notification);
    // The queue as it stands: the head is the toast on screen.
    static std::vector<std::shared_ptr<QZToastView>> queuedToasts();

    // --- Actions of the interface ---
    void tapOnToast();
    void didPressDismissButton();
    void didPressGo2AccessoryButton();

    // --- Placement ---
    void adjustPositions();
    std::vector<std::shared_ptr<platform::LayoutConstraint>> defaultConstraints2SuperView();

    // --- Properties ---
    const std::string& message() const { return message_; }
    void setMessage(std::string message);
    std::shared_ptr<platform::View> targetView() const { return targetView_.lock(); }
    void setTargetView(const std::shared_ptr<platform::View>& view) { targetView_ = view; }
    platform::EdgeInsets insets() const { return insets_; }
    void setInsets(platform::EdgeInsets insets) { insets_ = insets; }
    double duration() const { return duration_; }
    void setDuration(double seconds) { duration_ = seconds; }
    const Block& onTap() const { return onTap_; }
    void setOnTap(Block block) { onTap_ = std::move(block); }
    const Block& onDismiss() const { return onDismiss_; }
    void setOnDismiss(Block block) { onDismiss_ = std::move(block); }
    const Block& onOpenAccessory() const { return onOpenAccessory_; }
    // The accessory button shows while there is something for it to open.
    void setOnOpenAccessory(Block block);
    bool isDismissed() const { return isDismissed_; }
    void setIsDismissed(bool dismissed) { isDismissed_ = dismissed; }
    const std::vector<std::shared_ptr<platform::LayoutConstraint>>& constraints2SuperView();
    void setConstraints2SuperView(std::vector<std::shared_ptr<platform::LayoutConstraint>> constraints)
    {
        constraints2SuperView_ = std::move(constraints);
    }

    // --- Outlets ---
    std::shared_ptr<platform::View> containerView() const { return containerView_.lock(); }
    std::shared_ptr<platform::Button> closeButton() const { return closeButton_.lock(); }
    std::shared_ptr<platform::Button> openAccessoryBtton() const { return openAccessoryBtton_.lock(); }
    std::shared_ptr<platform::Label> messageLabel() const { return messageLabel_.lock(); }
    std::shared_ptr<platform::LayoutConstraint> containerViewTopConstraint() const
    {
        return containerViewTopConstraint_.lock();
    }
    void setContainerView(const std::shared_ptr<platform::View>& view) { containerView_ = view; }
    void setCloseButton(const std::shared_ptr<platform::Button>& button) { closeButton_ = button; }
    void setOpenAccessoryBtton(const std::shared_ptr<platform::Button>& button) { openAccessoryBtton_ = button; }
    void setMessageLabel(const std::shared_ptr<platform::Label>& label) { messageLabel_ = label; }
    void setContainerViewTopConstraint(const std::shared_ptr<platform::LayoutConstraint>& constraint)
    {
        containerViewTopConstraint_ = constraint;
    }

    // Called once the interface has been built and its outlets set.
    void awakeFromNib();

private:
    std::shared_ptr<QZToastView> self();
    // The container's top constraint at `constant`, laid out at once.
    void placeContainer(double constant);

    bool isDismissed_ = false;
    std::string message_;
    std::weak_ptr<platform::View> targetView_;
    double duration_ = kDefaultDuration;
    Block onTap_;
    Block onDismiss_;
    Block onOpenAccessory_;
    std::weak_ptr<platform::View> containerView_;
    std::weak_ptr<platform::Button> closeButton_;
    std::weak_ptr<platform::Button> openAccessoryBtton_;
    std::weak_ptr<platform::Label> messageLabel_;
    std::weak_ptr<platform::LayoutConstraint> containerViewTopConstraint_;
    std::vector<std::shared_ptr<platform::LayoutConstraint>> constraints2SuperView_;
    platform::EdgeInsets insets_ {};
};
