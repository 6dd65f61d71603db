#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform {
class Control;
}

class DVNavBarDrawerDelegate {
public:
    virtual ~DVNavBarDrawerDelegate() = default;
    virtual void theBtnPressed(platform::View& /*sender*/) { }
    virtual void theBGMaskTapped() { }
};

// The compose drawer: a 250-point panel that slides down under the
// workbench's navigation bar over a dimming mask, holding the compose
// entries. Opening and closing take 0.4 s; closing, whatever started it,
// tells the delegate. Main thread.
class DVNavBarDrawer : public platform::View {
public:
    static constexpr double kHeight = 250;
    static constexpr double kIconSide = 44;
    static constexpr double kAnimationSeconds = 0.4;
    static constexpr double kMaskAlpha = 0.3;

    // One compose entry: its caption, the usage code its tap records and
    // what it opens.
    struct Entry {
        std::string title;
        std::string image; // the "+" menu's picture of the same action
        std::string usageCode;
        std::function<void()> open;
    };
    // The compose menu's entries, opened through the screen registry.
    static std::vector<Entry> composeEntries();

    static std::shared_ptr<DVNavBarDrawer> initWithView(const std::shared_ptr<platform::View>& host);
    DVNavBarDrawer();

    void openNavBarDrawer();
    void closeNavBarDrawer();
    void setMaskFrame(platform::Rect frame);
    bool isOpen() const { return isOpen_; }
    void maskTapped();
    // The compose menu's tap: closes, then tells the delegate.
    void dismiss();

    void setDelegate(std::weak_ptr<DVNavBarDrawerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<platform::Control> mask() const { return mask_; }

    void layoutSubviews() override;

private:
    void build(const std::shared_ptr<platform::View>& host);

    bool isOpen_ = false;
    std::shared_ptr<platform::Control> mask_;
    std::shared_ptr<platform::View> menu_;
    std::weak_ptr<DVNavBarDrawerDelegate> delegate_;
};
