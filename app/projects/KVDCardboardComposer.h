#pragma once
#include <functional>
#include <memory>
#include <string>

#include "baseViewController/QZViewController.h"

namespace platform {
class Button;
struct Notification;
class View;
}
class KVDComposeTaskViewController;
class KVDProject;
struct CardboardComposerRequest;

// Writes a sub-task over another screen: a column card in its composing look
// slides up over a dimmed screen, holds the quick composer with its OK and
// cancel bar, follows the keyboard, and slides away when the task was sent
// or the user cancelled. The owner learns only that it went away.
//
// The task screens present it over their own screen; it dismisses itself.
class KVDCardboardComposer : public QZViewController {
public:
    static constexpr const char* kClassName = "KVDCardboardComposer";
    static constexpr const char* kOkTitle = "确定";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr double kSlideSeconds = 0.5;
    static constexpr double kMargin = 20;
    static constexpr double kBottomMargin = 10;
    static constexpr double kBarHeight = 50;

    KVDCardboardComposer();
    ~KVDCardboardComposer() override;

    static std::shared_ptr<KVDCardboardComposer> create(const CardboardComposerRequest& request);
    static void registerScreen();

    void setProject(const std::shared_ptr<KVDProject>& project);
    void setParentTaskId(std::string id) { parentTaskId_ = std::move(id); }
    void setBlock(std::function<void()> block) { block_ = std::move(block); }

    const std::shared_ptr<KVDComposeTaskViewController>& taskComposer() const { return taskComposer_; }
    const std::shared_ptr<platform::View>& board() const { return board_; }
    const std::shared_ptr<platform::View>& shadowView() const { return shadowView_; }
    const std::shared_ptr<platform::Button>& okButton() const { return okButton_; }
    // The board's distance from the screen's bottom.
    double bottomInset() const { return bottomInset_; }

    void okButtonClicked();
    void cancelButtonClicked();
    void dismiss();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);
    void placeBoard();

    std::shared_ptr<KVDProject> project_;
    std::string parentTaskId_;
    std::function<void()> block_;
    std::shared_ptr<KVDComposeTaskViewController> taskComposer_;
    std::shared_ptr<platform::View> shadowView_;
    std::shared_ptr<platform::View> board_;
    std::shared_ptr<platform::View> bottomBar_;
    std::shared_ptr<platform::Button> okButton_;
    double bottomInset_ = kBottomMargin;
    bool shown_ = false;
    bool dismissing_ = false;
};
