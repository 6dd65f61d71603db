#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "baseViewController/QZViewController.h"
#include "projects/KVDKanbanBoard.h"
#include "projects/KVDKanbanView.h"

class KVDKanbanViewUIModel;
class KVDProject;
class KVDProjectFilterModel;

// The screen of one project: its task lists as columns that members drag
// tasks between and leaders drag around, lists made, renamed and deleted in
// place, and the task search in the title. Opened only through the factories,
// which put it in the centre of the project drawer.
//
// Two copies of the project: `project` is what the server last confirmed
// (requests and rights use it), the data source's is what the board shows
// and changes at once. A refused change puts `project` back on the board
// before anything else happens, so the next drag's positions are taken from
// what the server has. Every request that brings lists back is numbered, and
// an answer older than the last one shown is dropped.
class KVDKanbanViewController : public QZViewController,
                                public KVDKanbanViewActionDelegate,
                                public KVDKanbanBoardActionDelegate,
                                public KVDKanbanBoardDataSource {
public:
    static constexpr const char* kClassName = "KVDKanbanViewController";
    static constexpr const char* kProjectDetailDidLoadNotification = "KVDProjectDetailDidLoadNotification";
    static constexpr const char* kCloseSearchBarNotification = "KVDProjectCloseSearchBar";
    static constexpr const char* kBoardTitle = "任务板";
    static constexpr const char* kSearchingRefusal = "搜索的时候不能拖动";
    static constexpr const char* kBusyRefusal = "同步中 请稍等";
    static constexpr const char* kTaskRefusal = "只有项目成员可以挪动任务";
    static constexpr const char* kBoardRefusal = "只有项目管理员可以挪动任务板";
    static constexpr const char* kCreated = "新建成功";
    static constexpr const char* kRenamed = "修改成功";
    static constexpr const char* kDeleted = "删除成功";
    static constexpr double kBusyIndicatorDelay = 0.1;
    static constexpr double kMessageSeconds = 1;
    static constexpr double kCloseAfterFailure = 1;
    static constexpr std::size_t kListNameLimit = 50;

    // The project drawer with this screen in the centre; nil without an id.
    static std::shared_ptr<platform::ViewController> instanceWithModel(const std::shared_ptr<KVDProject>& project);
    static std::shared_ptr<platform::ViewController> instanceWithModelId(const std::string& projectId);
    static void registerScreen();

    KVDKanbanViewController();
    ~KVDKanbanViewController() override;

    // Stores a copy and shows another copy.
    void setProject(const std::shared_ptr<KVDProject>& project) override;
    std::shared_ptr<KVDProject> project() override { return project_; }
    const std::shared_ptr<KVDKanbanViewUIModel>& uiModel() const { return uiModel_; }
    const std::shared_ptr<KVDKanbanView>& kanbanView() const { return kanbanView_; }
    const std::shared_ptr<KVDProjectFilterModel>& filterViewModel();
    bool networkBusy() const { return networkBusy_; }
    bool isSearching() const;

    void reloadTaskListIgnoreCache(bool ignoreCache);
    void refreshIfPossible();
    void showBusyIndicator();
    void cancelBusyIndicator();
    void closeSearchBar();
    void showMoreInfoButtonClicked();
    void dismissButtonClicked();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // --- The board view ---
    bool kanbanViewCanMoveAnything(KVDKanbanView&) override;
    bool kanbanViewCanMoveBoard(KVDKanbanView&) override;
    bool kanbanViewCanMoveTask(KVDKanbanView&) override;
    void kanbanViewMoveCellFromIndexPath(KVDKanbanView& view, const KVDKanbanIndexPath& from, const KVDKanbanIndexPath& to) override;
    void kanbanViewMoveBoardFromWhichBoard(KVDKanbanView& view, std::size_t from, std::size_t to) override;
    void kanbanViewDidSelectRowAtIndexPath(KVDKanbanView& view, const KVDKanbanIndexPath& path) override;
    void kanbanViewDidEndDragging(KVDKanbanView& view) override;

    // --- The columns ---
    bool kanbanBoardCanComposeNewTask(KVDKanbanBoard& board) override;
    void kanbanBoardWillPresentTaskComposer(KVDKanbanBoard& board, KVDComposeTaskViewController& composer) override;
    void kanbanBoardDidComposeNewTask(KVDKanbanBoard& board, const std::shared_ptr<QRBTask>& task) override;
    void kanbanBoardDidCancelComposeTask(KVDKanbanBoard& board) override;
    void kanbanBoardDeleteButtonClickedForProjectBoard(KVDKanbanBoard& board, const std::shared_ptr<KVDProjectBoard>& list) override;
    void kanbanBoardRenamedForProjectBoard(KVDKanbanBoard& board, const std::shared_ptr<KVDProjectBoard>& list,
                                           const std::string& name) override;
    void kanbanBoardDidAddNewBoardWithName(KVDKanbanBoard& board, const std::string& name) override;

private:
    using Message = std::optional<std::string>;

    std::shared_ptr<KVDKanbanViewController> self();
    void networking() { networkBusy_ = true; }
    void networkDone() { networkBusy_ = false; }
    // One request over: the flag clears when none is left in flight.
    void requestDone();
    // The answer of a move, create or delete.
    void takeChangeAnswer(std::uint64_t number, const std::shared_ptr<KVDProject>& answered, const Message& message,
                          const char* successText);
    // A number for a request that brings the lists back.
    std::uint64_t nextAnswerNumber() { return ++sentAnswers_; }
    // False (and the answer is to be dropped) when a later one was shown.
    bool takeAnswerNumber(std::uint64_t number);
    // Back to what the server confirmed, the lists read again, then the
    // message: a refused change must not stay on the board.
    void undoDisplayedChange(const Message& message);
    void showProjectOnBoard();
    void projectDetailDidLoad(const std::shared_ptr<KVDProject>& project);
    bool refuseWhileBusy();
    // The board's bottom stands on the keyboard (with the filter panel on
    // it while searching), so no column hides under it.
    void keyboardWillShow(const platform::Rect& keyboard, double duration);
    void keyboardWillHide(double duration);

    std::shared_ptr<KVDProject> project_;
    std::shared_ptr<KVDKanbanViewUIModel> uiModel_;
    std::shared_ptr<KVDKanbanView> kanbanView_;
    std::shared_ptr<KVDProjectFilterModel> filterViewModel_;
    std::shared_ptr<platform::View> emptyIndicator_;
    bool networkBusy_ = false;
    bool observingKeyboard_ = false;
    int inFlight_ = 0;
    std::uint64_t sentAnswers_ = 0;
    std::uint64_t shownAnswer_ = 0;
    std::string busyKey_;
};
