#pragma once
#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace platform {
class LayoutConstraint;
class Window;
}

// The one full-screen mask of the application: half-transparent black over
// the whole key window, one content view in its middle, every touch outside
// it swallowed. It survives a change of the root screen and empties itself
// when the user logs out. Main thread only.
class QZScreenMaskView : public platform::View {
public:
    using Constraints = std::vector<std::shared_ptr<platform::LayoutConstraint>>;

    static std::shared_ptr<QZScreenMaskView> sharedInstance();

    QZScreenMaskView();
    ~QZScreenMaskView() override;

    // Replaces what the mask shows and puts the mask on top of the window.
    void setContentView(const std::shared_ptr<platform::View>& view);
    std::shared_ptr<platform::View> contentView() const { return contentView_; }
    void dismiss();
    void keepOnTop();
    static std::shared_ptr<platform::Window> containerView();

    // --- Layout steps ---
    void applyNewConstraints();
    Constraints buildConstraints2SuperView();
    Constraints buildConstraints2ContentView();
    const Constraints& constraints2SuperView() const { return constraints2SuperView_; }
    const Constraints& constraints2ContentView() const { return constraints2ContentView_; }

private:
    void commonInit();

    std::shared_ptr<platform::View> contentView_;
    Constraints constraints2SuperView_;
    Constraints constraints2ContentView_;
};
