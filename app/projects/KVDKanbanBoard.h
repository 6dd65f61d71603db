#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"
#include "projects/KVDKanbanBoardRules.h"

namespace platform {
class Button;
class Label;
class ScrollView;
class TableView;
class TextField;
}
class KVDComposeTaskViewController;
class KVDGradientView;
class KVDKanbanBoard;
class KVDLabelLikeTextField;
class KVDProject;
class KVDProjectBoard;
class QRBTask;

// Where a column reads the project its rights come from (the board screen).
class KVDKanbanBoardDataSource {
public:
    virtual ~KVDKanbanBoardDataSource() = default;
    virtual std::shared_ptr<KVDProject> project() = 0;
    virtual void setProject(const std::shared_ptr<KVDProject>& project) = 0;
    // The user whose rights count: the signed-in user unless told otherwise.
    virtual std::string currentUserId() const;
};

// What a column hands on; it decides nothing about the server itself.
class KVDKanbanBoardActionDelegate {
public:
    virtual ~KVDKanbanBoardActionDelegate() = default;
    virtual void kanbanBoardDidComposeNewTask(KVDKanbanBoard& board, const std::shared_ptr<QRBTask>& task) = 0;
    virtual void kanbanBoardDeleteButtonClickedForProjectBoard(KVDKanbanBoard& board,
                                                               const std::shared_ptr<KVDProjectBoard>& list) = 0;
    // The name trimmed.
    virtual void kanbanBoardRenamedForProjectBoard(KVDKanbanBoard& board, const std::shared_ptr<KVDProjectBoard>& list,
                                                   const std::string& name) = 0;
    // The name as typed.
    virtual void kanbanBoardDidAddNewBoardWithName(KVDKanbanBoard& board, const std::string& name) = 0;
    virtual bool kanbanBoardCanComposeNewTask(KVDKanbanBoard&) { return true; }
    virtual void kanbanBoardWillPresentTaskComposer(KVDKanbanBoard&, KVDComposeTaskViewController&) { }
    virtual void kanbanBoardDidCancelComposeTask(KVDKanbanBoard&) { }
};

// One column of the board: a task list with its title bar, its table of
// cards and the add-task bar, or the last column that offers a new list.
// It handles what happens inside it (options, renaming, the quick composer,
// a new list's name) and hands every accepted action to its delegate.
//
// Its height follows its state and, for a list, its table's content; the
// board asks for it with the room it has (preferredHeight).
class KVDKanbanBoard : public platform::View {
public:
    static constexpr double kTopBarHeight = 44;
    static constexpr double kBottomBarHeight = 50;
    static constexpr double kNamingBottomBarHeight = 44;
    static constexpr double kCreateBoardHeight = 50;
    static constexpr double kCreateFieldHeight = 54;
    static constexpr double kEmptyLabelHeight = 80;
    static constexpr double kShadowHeight = 10;
    // Cards are measured as they come into sight; until then they count as
    // this tall.
    static constexpr double kEstimatedCardHeight = 80;
    static constexpr double kAnimationSeconds = 0.25;
    static constexpr const char* kAddTaskTitle = "添加任务";
    static constexpr const char* kOkTitle = "确定";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kCreateBoardTitle = "新建任务列表";
    static constexpr const char* kCreateBoardPlaceholder = "任务列表名称";
    static constexpr const char* kEmptyBoardText = "暂无任务";

    // Built as its interface file lays it out: state 1, label-look title.
    static std::shared_ptr<KVDKanbanBoard> viewFromNib();
    KVDKanbanBoard();
    ~KVDKanbanBoard() override;

    unsigned state() const { return state_; }
    void setState(unsigned state) { setStateAnimated(state, true); }
    void setStateAnimated(unsigned state, bool animated);

    const std::shared_ptr<KVDProjectBoard>& projectBoard() const { return projectBoard_; }
    void setProjectBoard(const std::shared_ptr<KVDProjectBoard>& list);
    bool needComposeTaskButton() const { return needComposeTaskButton_; }
    void setNeedComposeTaskButton(bool on);
    bool needEmptyBoardIndicator() const { return needEmptyBoardIndicator_; }
    void setNeedEmptyBoardIndicator(bool on);
    void setDataSource(std::weak_ptr<KVDKanbanBoardDataSource> s) { dataSource_ = std::move(s); }
    void setActionDelegate(std::weak_ptr<KVDKanbanBoardActionDelegate> d) { actionDelegate_ = std::move(d); }
    // The width the data source gives every column.
    double boardWidth() const { return boardWidth_; }
    void setBoardWidth(double width);

    // The column's height in its state with `room` points at most.
    double preferredHeight(double room) const;
    // A column far from sight keeps its table empty of cards (none made,
    // none measured) until the board brings it near.
    bool isContentShown() const { return contentShown_; }
    void setContentShown(bool shown);

    // --- Actions ---
    void composeTaskButtonClicked();
    void okButtonClicked();
    void cancelButtonClicked();
    void composeBoardButtonClicked();
    void optionButtonClicked();
    void startComposingTaskAnimated(bool animated);
    void dismissComposeTaskViewController();
    void startRename();
    void finishRenameIfPossible();
    void deleteIfCertain();
    void showOptionsActionSheet();

    // --- The shadow above the bottom bar ---
    void updateScrollViewShadow(platform::ScrollView& scrollView);
    // Whether content is left below: height + offset < content height - inset.
    static bool shouldShowBottomShadow(const platform::ScrollView& scrollView, double shadowBottomInset);

    // --- Parts ---
    const std::shared_ptr<platform::View>& contentView() const { return contentView_; }
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::View>& topBar() const { return topBar_; }
    const std::shared_ptr<KVDLabelLikeTextField>& topBarTitleField() const { return topBarTitleField_; }
    const std::shared_ptr<platform::Button>& topBarButton() const { return topBarButton_; }
    const std::shared_ptr<platform::View>& bottomBar() const { return bottomBar_; }
    const std::shared_ptr<platform::Button>& addTaskButton() const { return addTaskButton_; }
    const std::shared_ptr<platform::Button>& okButton() const { return okButton_; }
    const std::shared_ptr<platform::Button>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<platform::Label>& emptyBoardWarningLabel() const { return emptyBoardWarningLabel_; }
    const std::shared_ptr<platform::Button>& createBoardView() const { return createBoardView_; }
    const std::shared_ptr<platform::View>& createBoardTextFieldContainer() const { return createBoardTextFieldContainer_; }
    const std::shared_ptr<platform::TextField>& createBoardTextField() const { return createBoardTextField_; }
    const std::shared_ptr<KVDComposeTaskViewController>& taskComposer() const { return taskComposer_; }
    const std::shared_ptr<KVDGradientView>& scrollViewBottomShadowLayer() const { return shadow_; }

    // Marks the column's look for an update at the next layout.
    void setNeedsUpdateConstraints();
    void layoutSubviews() override;

private:
    void awakeFromNib();
    void updateAppearance();
    void layoutSuperAnimated(bool animated);
    std::size_t shownTaskCount() const;
    bool canDeleteBoard() const;
    bool canRenameBoard() const;
    void setOptionsButtonAsSave(bool save);

    unsigned state_ = 0;
    std::shared_ptr<KVDProjectBoard> projectBoard_;
    bool needComposeTaskButton_ = true;
    bool needEmptyBoardIndicator_ = false;
    double boardWidth_ = 0;
    bool contentShown_ = true;
    std::weak_ptr<KVDKanbanBoardDataSource> dataSource_;
    std::weak_ptr<KVDKanbanBoardActionDelegate> actionDelegate_;
    KVDKanbanBoardRules::Appearance appearance_;

    std::shared_ptr<platform::View> contentView_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::View> topBar_;
    std::shared_ptr<KVDLabelLikeTextField> topBarTitleField_;
    std::shared_ptr<platform::Button> topBarButton_;
    std::shared_ptr<platform::View> bottomBar_;
    std::shared_ptr<platform::Button> addTaskButton_;
    std::shared_ptr<platform::Button> okButton_;
    std::shared_ptr<platform::Button> cancelButton_;
    std::shared_ptr<platform::Label> emptyBoardWarningLabel_;
    std::shared_ptr<platform::Button> createBoardView_;
    std::shared_ptr<platform::View> createBoardTextFieldContainer_;
    std::shared_ptr<platform::TextField> createBoardTextField_;
    std::shared_ptr<KVDComposeTaskViewController> taskComposer_;
    std::shared_ptr<KVDGradientView> shadow_;
    // The composer slides in from below and out again.
    double composerTop_ = 0;
};
