#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/NavigationController.h"

namespace platform {
class Button;
class View;
}

// The picker's navigation stack with a bottom toolbar that both of its
// screens share: the preview button "预览" at the left edge and the done
// button at the right, black text in every state.
class PVToolbarNavigationController : public platform::NavigationController {
public:
    static constexpr double kToolbarHeight = 44;
    static constexpr const char* kPreviewTitle = "预览";

    static std::shared_ptr<PVToolbarNavigationController> create();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void pushViewController(const std::shared_ptr<platform::ViewController>& controller, bool animated) override;

    bool isToolbarHidden() const { return toolbarHidden_; }
    void setToolbarHidden(bool hidden, bool animated);
    // The screen on top sets what the two buttons do.
    void setToolbarActions(std::function<void()> preview, std::function<void()> done);
    void setDoneTitle(const std::string& title);
    std::string doneTitle() const;
    std::shared_ptr<platform::View> toolbar() const { return toolbar_; }

private:
    void layoutToolbar();

    std::shared_ptr<platform::View> toolbar_;
    std::shared_ptr<platform::Button> previewButton_;
    std::shared_ptr<platform::Button> doneButton_;
    std::function<void()> preview_;
    std::function<void()> done_;
    bool toolbarHidden_ = false;
};
