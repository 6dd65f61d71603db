#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "platform/ui/TableView.h"
#include "projects/KVDKanbanBoard.h"
#include "projects/KVDKanbanView.h"

class KVDKanbanViewUIModel;
class KVDProject;

// Until the project module's frame and list arrive, the developer page's
// 更多测试 (项目看板) opens this: the user's projects; a tapped one opens the
// project's board screen. openProject shows a board in place, where every
// change shows at once and goes to the server through the project client;
// the server's lists then replace the shown ones (a refusal is shown for
// 1 s and the board goes back to the last confirmed lists).
class KVDKanbanStandInViewController : public QZViewController,
                                       public platform::TableViewDataSource,
                                       public platform::TableViewDelegate,
                                       public KVDKanbanViewActionDelegate,
                                       public KVDKanbanBoardActionDelegate,
                                       public KVDKanbanBoardDataSource {
public:
    static constexpr const char* kClassName = "KVDKanbanStandInViewController";
    static constexpr const char* kTitle = "项目";
    static constexpr double kBoardSideMargin = 15;

    KVDKanbanStandInViewController();
    static void registerScreen();

    void viewDidLoad() override;
    // Shows the project's board (the list stays behind it).
    void openProject(const std::shared_ptr<KVDProject>& project);
    const std::shared_ptr<KVDKanbanView>& kanbanView() const { return kanbanView_; }
    const std::shared_ptr<KVDKanbanViewUIModel>& model() const { return model_; }

    // --- The project list ---
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& tableView, const platform::IndexPath& path) override;

    // --- The board ---
    void kanbanViewMoveCellFromIndexPath(KVDKanbanView& view, const KVDKanbanIndexPath& from, const KVDKanbanIndexPath& to) override;
    void kanbanViewMoveBoardFromWhichBoard(KVDKanbanView& view, std::size_t from, std::size_t to) override;
    // The task's detail; until the detail lands, its sub-task list.
    void kanbanViewDidSelectRowAtIndexPath(KVDKanbanView& view, const KVDKanbanIndexPath& path) override;
    void kanbanBoardDidComposeNewTask(KVDKanbanBoard& board, const std::shared_ptr<QRBTask>& task) override;
    void kanbanBoardDeleteButtonClickedForProjectBoard(KVDKanbanBoard& board, const std::shared_ptr<KVDProjectBoard>& list) override;
    void kanbanBoardRenamedForProjectBoard(KVDKanbanBoard& board, const std::shared_ptr<KVDProjectBoard>& list,
                                           const std::string& name) override;
    void kanbanBoardDidAddNewBoardWithName(KVDKanbanBoard& board, const std::string& name) override;
    void kanbanBoardWillPresentTaskComposer(KVDKanbanBoard& board, KVDComposeTaskViewController& composer) override;
    void kanbanBoardDidCancelComposeTask(KVDKanbanBoard& board) override;
    std::shared_ptr<KVDProject> project() override { return project_; }
    void setProject(const std::shared_ptr<KVDProject>& project) override { project_ = project; }

private:
    std::shared_ptr<KVDKanbanStandInViewController> self();
    // The server's lists, or back to the confirmed ones with its message.
    void takeServerProject(const std::shared_ptr<KVDProject>& project, const std::optional<std::string>& message, std::uint64_t kind);
    void showProject(const std::shared_ptr<KVDProject>& project);

    std::shared_ptr<platform::TableView> projectsTable_;
    std::vector<std::shared_ptr<KVDProject>> projects_;
    std::shared_ptr<KVDProject> project_;
    std::shared_ptr<KVDKanbanView> kanbanView_;
    std::shared_ptr<KVDKanbanViewUIModel> model_;
};
