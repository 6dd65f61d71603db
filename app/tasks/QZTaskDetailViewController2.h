#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "baseViewController/QZGetTextViewController.h"
#include "baseViewController/TreasureDetailPageProtocol.h"
#include "tasks/KVDShareColorViewController.h"

class KVDProjectGetTextViewController;
class MZEmojiLabel;
class QRBTask;
class QRBTaskPropertyView;
class QZCommentTableViewController;
class QZWorkDetailLikeView;
class SimpleStackView;
class StackStuff;
namespace platform {
class BarButtonItem;
class Button;
class Label;
class View;
}
namespace taskdetail {
class TaskStatusSwitch;
}

// The one screen of a single task: its place (parent task or project), title,
// description, status switch with its undo window, creator line, likes and
// comments, and a More menu (favourite, status actions, delete). It loads
// the task through the project client, cached copy first; a task the server
// says is gone closes the screen a second later. Edits made on other screens
// for the same task redraw it without a request. Main thread.
class QZTaskDetailViewController2 : public KVDShareColorViewController,
                                    public QZGetTextViewControllerDelegate,
                                    public TreasureDetailPageProtocol {
public:
    static constexpr const char* kClassName = "QZTaskDetailViewController2";
    static constexpr const char* kTitle = "任务详情";
    static constexpr const char* kPageType = "103";
    static constexpr const char* kReloadWithNetNotification = "timetoupdatetaskdetailmainviewwithnet";
    static constexpr double kVanishedCloseSeconds = 1.0;
    static constexpr double kDeletedCloseSeconds = 0.5;

    static std::shared_ptr<QZTaskDetailViewController2> instanceWithTask(std::shared_ptr<QRBTask> task);
    static std::shared_ptr<QZTaskDetailViewController2> instanceWithTaskId(const std::string& taskId);
    // Under the object-type router's "103" (made with the task id).
    static void registerScreen();

    QZTaskDetailViewController2();
    ~QZTaskDetailViewController2() override;

    // --- What openers set ---
    void setPageId(const std::string& taskId);
    std::string pageId() const;
    std::string pageType() const { return kPageType; }
    void setTask(std::shared_ptr<QRBTask> task);
    std::shared_ptr<QRBTask> task() const override { return task_; }
    bool needTreasure = true;
    void setNeedTreasure(bool need) override { needTreasure = need; }
    bool fromFatherTask = false;
    std::function<void()> updateFatherBlock;
    std::function<void(const std::shared_ptr<QRBTask>&)> onReturn;
    std::function<void(const std::shared_ptr<QRBTask>&)> onDelete;
    std::function<void(const std::string& taskId, std::uint64_t status)> onStatusChange;

    // --- Loading and drawing ---
    void reloadDataAndRefreshUI();
    void refreshUI();
    void dismissCowardly();
    // The stack's entries for the task as it is (rebuilt on every redraw).
    std::vector<StackStuff> stackEntries() const;

    // --- Actions ---
    void beginEditTaskName();
    void onEditDescription();
    void pathButtonClick();
    void switchTaskStatus();
    bool canCancel() const;
    bool needMoreAction() const;
    void moreAction();
    void handleActionCmd(const std::string& command);
    void deleteTask();
    void handleDelete();
    void doTreasure();
    void getTextViewControllerDidEnterText(QZGetTextViewController& editor) override;

    // --- Views (read by tests) ---
    std::shared_ptr<SimpleStackView> stackView() const { return stackView_; }
    std::shared_ptr<platform::Label> taskNameLabel() const { return taskNameLabel_; }
    std::shared_ptr<MZEmojiLabel> descriptionLabel() const { return descriptionLabel_; }
    std::shared_ptr<QRBTaskPropertyView> taskPropertyView() const { return taskPropertyView_; }
    std::shared_ptr<platform::Button> pathButton() const { return pathButton_; }
    std::shared_ptr<platform::Button> statusSwitchButton() const { return statusButton_; }
    std::shared_ptr<platform::View> statusSwitchView() const { return statusView_; }
    std::shared_ptr<platform::Label> createInfoLabel() const { return createInfoLabel_; }
    std::shared_ptr<QZCommentTableViewController> commentList() const { return commentList_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    std::shared_ptr<QZTaskDetailViewController2> self();
    std::string currentUserId() const;
    void setupViews();
    void updateTaskStatusSwitchButton();
    void updateTitle();
    void updateDescription();
    void updateCreator();
    void updateRightButton();
    void reloadComments();
    void sendArmedStatusChange();
    std::shared_ptr<KVDProjectGetTextViewController> getTextVC();

    std::shared_ptr<QRBTask> task_;
    std::shared_ptr<taskdetail::TaskStatusSwitch> statusSwitch_;
    std::shared_ptr<SimpleStackView> stackView_;
    std::shared_ptr<platform::View> pathView_;
    std::shared_ptr<platform::Button> pathButton_;
    std::shared_ptr<platform::Label> taskNameLabel_;
    std::shared_ptr<MZEmojiLabel> descriptionLabel_;
    std::shared_ptr<QRBTaskPropertyView> taskPropertyView_;
    std::shared_ptr<platform::View> statusView_;
    std::shared_ptr<platform::Button> statusButton_;
    std::shared_ptr<platform::Label> statusCancelLabel_;
    std::shared_ptr<platform::Label> createInfoLabel_;
    std::shared_ptr<QZWorkDetailLikeView> likeView_;
    std::shared_ptr<QZCommentTableViewController> commentList_;
    std::shared_ptr<platform::BarButtonItem> moreItem_;
    std::shared_ptr<KVDProjectGetTextViewController> getTextVC_;
    bool observing_ = false;
};
