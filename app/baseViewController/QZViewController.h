#pragma once
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabelDelegate.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class View;
}

// The base of most screens: upright only, laid out below the bars without
// the system's automatic insets, and the one place where taps on links of
// rich labels are routed. It keeps two guard flags for its subclasses. Main
// thread.
class QZViewController : public platform::ViewController, public MZEmojiLabelDelegate {
public:
    // Only this orientation is supported.
    static constexpr unsigned kInterfaceOrientationMaskPortrait = 1u << 1;

    explicit QZViewController(std::string nibName = {});

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    virtual bool shouldAutorotate() const { return false; }
    virtual unsigned supportedInterfaceOrientations() const { return kInterfaceOrientationMaskPortrait; }
    virtual unsigned preferredInterfaceOrientationForPresentation() const { return kInterfaceOrientationMaskPortrait; }

    // Reloads the screen's content; the base has none.
    virtual void refresh() { }
    // The main tab frame tells a tab's first screen that its tab was chosen.
    virtual void tapOnMe() { }

    // The screen's own usage-analytics page code; none in the base.
    virtual std::string getPageCode() const { return {}; }
    // Usage analytics (above this layer) records every screen whose view
    // loads; empty until it is plugged in.
    static inline std::function<void(QZViewController&)> viewDidLoadRecorder;

    // A tapped link of a rich label on this screen: routeLink. Screens that
    // handle @mentions, topics or their own links override it.
    void mzEmojiLabelDidSelectLink(MZEmojiLabel& label, const std::string& link, EmojiLabelLinkKind kind) override;
    // A web address opens in the in-app browser on this screen's stack, a
    // phone number and an e-mail address go to the system as they were
    // tapped; other kinds open nothing.
    void routeLink(const std::string& link, EmojiLabelLinkKind kind);

    bool submited() const { return submited_; }
    void setSubmited(bool submited) { submited_ = submited; }
    const std::string& userid() const { return userid_; }
    void setUserid(std::string userid) { userid_ = std::move(userid); }
    std::shared_ptr<platform::View> focus() const { return focus_.lock(); }
    void setFocus(const std::shared_ptr<platform::View>& focus) { focus_ = focus; }

protected:
    // Set by a subclass when it starts pushing another screen, so that
    // further row taps are ignored; cleared each time the screen appears.
    bool bPushingVC_ = false;

private:
    // A submission succeeded: a second tap on send is refused.
    bool submited_ = false;
    std::string userid_;
    std::weak_ptr<platform::View> focus_;
};
