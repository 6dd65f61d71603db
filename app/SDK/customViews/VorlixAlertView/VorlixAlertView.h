#pragma once
#include "SDK/customViews/VorlixAlertView/VorlixAlertViewDelegate.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Control;
class GestureRecognizer;
struct Notification;
}

// A modal dialog around a body view of the caller's, with a row of
// equal-width buttons and an optional checkbox at its foot. It darkens the
// whole screen, pops in with a zoom and keeps above the keyboard while a
// field inside it is edited. By default it is its own delegate and closes on
// any button. Create it with create(); main thread only.
class VorlixAlertView : public platform::View, public VorlixAlertViewDelegate {
public:
    static constexpr double kFooterHeight = 50;
    static constexpr double kCornerRadius = 7;
    static constexpr double kZoomSeconds = static_cast<float>(0.2);
    static constexpr int kCheckboxTag = -1;

    // The main screen's bounds, button titles "Close", itself as delegate.
    static std::shared_ptr<VorlixAlertView> create();
    // Shown inside the parent view instead of the first window.
    static std::shared_ptr<VorlixAlertView> initWithParentView(const std::shared_ptr<platform::View>& parentView);

    VorlixAlertView();
    ~VorlixAlertView() override;

    // --- Before show ---
    std::shared_ptr<platform::View> containerView() const { return containerView_; }
    void setContainerView(std::shared_ptr<platform::View> view) { containerView_ = std::move(view); }
    void setSubView(std::shared_ptr<platform::View> view) { setContainerView(std::move(view)); }
    const std::vector<std::string>& buttonTitles() const { return buttonTitles_; }
    void setButtonTitles(std::vector<std::string> titles) { buttonTitles_ = std::move(titles); }
    const std::vector<std::string>& checkboxTitles() const { return checkboxTitles_; }
    void setCheckboxTitles(std::vector<std::string> titles) { checkboxTitles_ = std::move(titles); }
    bool checkSelected() const { return checkSelected_; }
    void setCheckSelected(bool selected) { checkSelected_ = selected; }
    // The platform has no device tilt; the flag is kept for callers.
    bool useMotionEffects() const { return useMotionEffects_; }
    void setUseMotionEffects(bool on) { useMotionEffects_ = on; }
    std::shared_ptr<platform::View> parentView() const { return parentView_.lock(); }
    void setParentView(const std::shared_ptr<platform::View>& view) { parentView_ = view; }
    std::shared_ptr<VorlixAlertViewDelegate> delegate() const;
    // Nothing makes the dialog hear no one: an empty pointer is no delegate.
    void setDelegate(std::weak_ptr<VorlixAlertViewDelegate> delegate);

    // Every tap on a button (its index) or on the checkbox (tag -1).
    std::function<void(VorlixAlertView&, int buttonIndex)> onButtonTouchUpInside;
    // Every tap on a button or the checkbox, with the control; the caller
    // flips the checkbox's selected state itself.
    std::function<void(VorlixAlertView&, platform::Control&)> onCheckBoxTouchUpInside;

    // --- Showing ---
    void show();
    void close();
    std::shared_ptr<platform::View> dialogView() const { return dialogView_; }
    std::shared_ptr<platform::View> checkbox() const { return checkbox_; }

    void vorlixdialogButtonTouchUpInside(platform::Control& control);
    void viewDialogButtonTouchUpInside(platform::GestureRecognizer& recognizer);
    // The dialog's own answer as its delegate: it closes.
    void vorlixdialogButtonTouchUpInside(VorlixAlertView& alertView, int buttonIndex) override;

    // Shared by all dialogs and set by each size computation: 50 and 1 with
    // a button or a checkbox, else 0.
    static double footerHeight();
    static double separatorThickness();

private:
    platform::Size countScreenSize() const;
    platform::Size countDialogSize() const;
    void createContainerView();
    void addButtonsToView(const std::shared_ptr<platform::View>& view);
    void addCheckBoxToView(const std::shared_ptr<platform::View>& view);
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide();
    std::shared_ptr<VorlixAlertView> self();

    bool useMotionEffects_ = false;
    bool checkSelected_ = false;
    std::weak_ptr<platform::View> parentView_;
    std::shared_ptr<platform::View> containerView_;
    std::shared_ptr<platform::View> dialogView_;
    std::shared_ptr<platform::View> checkbox_;
    std::weak_ptr<VorlixAlertViewDelegate> delegate_;
    bool delegateIsSelf_ = true;
    std::vector<std::string> buttonTitles_ { "Close" };
    std::vector<std::string> checkboxTitles_;
};
