/*
 * Lists the user's projects in a table and, for a project given to openProject, shows a board and
 * sends its changes to the server. Tapping a row opens a KVDKanbanViewController instead.
 * openProject loads the project and ends in showProject, which builds the views and model_ once
 * and hands the model each later project. Change requests go to KVDProjectManager with project_,
 * the last project shown, and takeServerProject shows the project that comes back or returns to
 * project_ after a failure. The request callbacks hold the screen weakly, so a late answer to a
 * closed screen does nothing.
 */
#include "projects/KVDKanbanStandInViewController.h"

#include "SDK/NetClient/QRBStatusCode.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationItem.h"
#include "projects/KVDKanbanViewController.h"
#include "projects/KVDKanbanViewUIModel.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectBoard.h"
#include "tasks/KVDProjectManager.h"
#include "tasks/KVDProjectTaskSubListViewController.h"
#include "tasks/QRBTask.h"
#include "tasks/TaskScreenRequests.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "shell/QZPlaceholderViewController.h"

namespace {

// The same identifier serves for dequeuing and for making a cell; if the two differed, no cell
// would be reused.
constexpr const char* kProjectCellId = "KVDKanbanStandInProject";
const platform::Color kBoardBackground = platform::Color::rgb(0x2F, 0x4F, 0x4F);

// An answer of the cached kind counts as success too, so its data is shown like any other and no
// alert appears.
bool succeeded(StatusKind kind)
{
    return kind == 0 || kind == KVDProjectManager::kStatusKindCached;
}

} // namespace

KVDKanbanStandInViewController::KVDKanbanStandInViewController() : QZViewController(kClassName)
{
    setTitle(kTitle);
}

void KVDKanbanStandInViewController::registerScreen()
{
    // The screen needs no request data, so std::monostate fills the request type and the class
    // name alone is enough to open it.
    ScreenFactoryRegistry::registerFactory<std::monostate>(kClassName,
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            return std::make_shared<KVDKanbanStandInViewController>();
        });
}

std::shared_ptr<KVDKanbanStandInViewController> KVDKanbanStandInViewController::self()
{
    // Gives an owning pointer of this class, from which the callers make delegate pointers and the
    // weak pointers for callbacks.
    return std::dynamic_pointer_cast<KVDKanbanStandInViewController>(sharedFromThis());
}

void KVDKanbanStandInViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    auto me = self();
    projectsTable_ = std::make_shared<platform::TableView>(view()->bounds());
    projectsTable_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    projectsTable_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(me));
    projectsTable_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(me));
    view()->addSubview(projectsTable_);
    // A strong pointer in the callback would keep a closed screen alive until the answer arrives.
    std::weak_ptr<KVDKanbanStandInViewController> weak = me;
    KVDProjectManager::sharedManager().queryProjectsForCurrentUserThenDo(
        [weak](const KVDProjectManager::Projects& projects, const KVDProjectManager::Message& message, StatusKind kind) {
            auto screen = weak.lock();
            if (!screen)
                return;
            if (!succeeded(kind)) {
                AlertBox::showMessage(message.value_or(""), 1);
                return;
            }
            // The projects are stored before the reload because numberOfRows and cellForRow read
            // them. Until this point the table has no rows.
            screen->projects_ = projects;
            screen->projectsTable_->reloadData();
        });
}

int KVDKanbanStandInViewController::numberOfRows(platform::TableView&, int)
{
    return int(projects_.size());
}

std::shared_ptr<platform::TableViewCell> KVDKanbanStandInViewController::cellForRow(platform::TableView& tableView,
                                                                                   const platform::IndexPath& path)
{
    auto cell = tableView.dequeueReusableCell(kProjectCellId);
    if (!cell)
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, kProjectCellId);
    // A negative row becomes a huge number in the cast, so this one comparison covers both ends of
    // the range.
    if (std::size_t(path.row) < projects_.size())
        cell->textLabel()->setText(projects_[std::size_t(path.row)]->projectName());
    return cell;
}

void KVDKanbanStandInViewController::didSelectRow(platform::TableView& tableView, const platform::IndexPath& path)
{
    tableView.deselectRow(path, true);
    if (std::size_t(path.row) >= projects_.size())
        return;
    // No screen is opened when instanceWithModel gives null.
    if (auto board = KVDKanbanViewController::instanceWithModel(projects_[std::size_t(path.row)]))
        openViewController(board);
}

void KVDKanbanStandInViewController::openProject(const std::shared_ptr<KVDProject>& project)
{
    if (!project)
        return;
    std::weak_ptr<KVDKanbanStandInViewController> weak = self();
    KVDProjectManager::sharedManager().queryProjectInfoAndTaskBoardsForPreloadedProject(project,
        [weak](const std::shared_ptr<KVDProject>& loaded, const KVDProjectManager::Message& message, StatusKind kind) {
            auto screen = weak.lock();
            if (!screen)
                return;
            // A successful status without a project is treated as a failure too, since showProject
            // uses the pointer without checking it.
            if (!succeeded(kind) || !loaded) {
                AlertBox::showMessage(message.value_or(""), 1);
                return;
            }
            screen->showProject(loaded);
        });
}

void KVDKanbanStandInViewController::showProject(const std::shared_ptr<KVDProject>& project)
{
    // Kept for two uses: the change requests are made against it, and takeServerProject goes back
    // to it when a change fails.
    project_ = project;
    setTitle(project->projectName());
    // Built on the first call only. Every later project, such as the server's answer to a move,
    // reuses the same views and model, so nothing is stacked on the screen twice.
    if (!kanbanView_) {
        auto me = self();
        const platform::Rect bounds = view()->bounds();
        auto background = std::make_shared<platform::View>(bounds);
        background->setBackgroundColor(kBoardBackground);
        background->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
        view()->addSubview(background);
        // A page is a column and a gap; the neighbours show at both sides.
        kanbanView_ = KVDKanbanView::create({ kBoardSideMargin, 0, bounds.width() - 2 * kBoardSideMargin, bounds.height() });
        // The board view is narrower than the screen, and without clipping the neighbouring
        // columns are drawn into the margins over the full-width background. With a margin of 20,
        // a screen 360 wide would give a page of 320 starting at 20.
        kanbanView_->setClipsToBounds(false);
        kanbanView_->setAutoresizingMask(platform::Autoresizing::FlexibleHeight);
        kanbanView_->setActionDelegate(std::static_pointer_cast<KVDKanbanViewActionDelegate>(me));
        background->addSubview(kanbanView_);
        // The model gets its delegates, data source and user id before the view is attached and
        // before any project, so the first reload finds them all in place.
        model_ = std::make_shared<KVDKanbanViewUIModel>();
        model_->setViewActionDelegate(std::static_pointer_cast<KVDKanbanViewActionDelegate>(me));
        model_->setBoardActionDelegate(std::static_pointer_cast<KVDKanbanBoardActionDelegate>(me));
        model_->setBoardDataSource(std::static_pointer_cast<KVDKanbanBoardDataSource>(me));
        model_->setCurrentUserId(currentUserId());
        model_->attachKanbanView(kanbanView_);
    }
    // The project has to be set before the reload, which would otherwise show the previous one.
    model_->setUiProject(project);
    model_->reloadData();
}

void KVDKanbanStandInViewController::takeServerProject(const std::shared_ptr<KVDProject>& project,
                                                       const std::optional<std::string>& message, StatusKind kind)
{
    // Both conditions are needed: a failure, or a success that brings no project, goes on to the
    // alert below.
    if (succeeded(kind) && project) {
        showProject(project);
        return;
    }
    AlertBox::showMessage(message.value_or(""), 1);
    // The board may already show the change that failed. Showing project_ again replaces it, so a
    // card that was moved returns to its old list. Before the first showProject there is nothing
    // to go back to.
    if (project_)
        showProject(project_);
}

// --- Changes: shown at once by the board's data source, then sent ---

void KVDKanbanStandInViewController::kanbanViewMoveCellFromIndexPath(KVDKanbanView&, const KVDKanbanIndexPath& from,
                                                                     const KVDKanbanIndexPath& to)
{
    std::weak_ptr<KVDKanbanStandInViewController> weak = self();
    // The request gets project_ and not the model's project, so it starts from the last project
    // passed to showProject.
    KVDProjectManager::sharedManager().moveTaskFromWhichBoard(from.whichBoard(), from.section(), to.whichBoard(), to.section(),
        project_, [weak](const std::shared_ptr<KVDProject>& p, const KVDProjectManager::Message& m, StatusKind kind) {
            if (auto screen = weak.lock())
                screen->takeServerProject(p, m, kind);
        });
}

void KVDKanbanStandInViewController::kanbanViewMoveBoardFromWhichBoard(KVDKanbanView&, std::size_t from, std::size_t to)
{
    std::weak_ptr<KVDKanbanStandInViewController> weak = self();
    // The answer brings a whole project, so the columns end up in the order the server reports,
    // whatever the board showed in the meantime.
    KVDProjectManager::sharedManager().moveBoardFromIndex(from, to, project_,
        [weak](const std::shared_ptr<KVDProject>& p, const KVDProjectManager::Message& m, StatusKind kind) {
            if (auto screen = weak.lock())
                screen->takeServerProject(p, m, kind);
        });
}

void KVDKanbanStandInViewController::kanbanViewDidSelectRowAtIndexPath(KVDKanbanView&, const KVDKanbanIndexPath& path)
{
    // Looked up in the model's data, not in project_, so that a tap finds the card on screen even
    // while a change waits for its answer. A path without a card, or a tap before the model
    // exists, opens nothing.
    auto shown = model_ ? model_->data().task(path) : nullptr;
    if (!shown)
        return;
    // The project is set on a copy, which leaves the board's own task as it was.
    auto task = shown->copy();
    task->setProject(project_);
    // The detail screen is opened by name when a factory is registered for it; otherwise the
    // sub-list screen takes the task directly.
    if (ScreenFactoryRegistry::hasFactory(KVDProjectTaskSubListViewController::kTaskDetail)) {
        TaskDetailRequest request;
        request.task = task;
        request.pageId = task->objectId();
        openViewController(QZPlaceholderViewController::screenOrPlaceholder(KVDProjectTaskSubListViewController::kTaskDetail, request,
                                                                            task->taskName()));
        return;
    }
    auto list = std::make_shared<KVDProjectTaskSubListViewController>();
    list->setTask(task);
    openViewController(list);
}

void KVDKanbanStandInViewController::kanbanBoardDidComposeNewTask(KVDKanbanBoard& board, const std::shared_ptr<QRBTask>& task)
{
    // The new task is passed on to the model; unlike a deletion or a rename, this method sends no
    // request itself.
    if (model_)
        model_->kanbanBoardDidComposeNewTask(board, task);
}

void KVDKanbanStandInViewController::kanbanBoardDeleteButtonClickedForProjectBoard(KVDKanbanBoard& board,
                                                                                   const std::shared_ptr<KVDProjectBoard>& list)
{
    if (!list)
        return;
    // The model hears of the deletion before the request goes out, so the board need not wait for
    // the answer. If the request fails, takeServerProject shows project_ again.
    if (model_)
        model_->kanbanBoardDeleteButtonClickedForProjectBoard(board, list);
    std::weak_ptr<KVDKanbanStandInViewController> weak = self();
    KVDProjectManager::sharedManager().deleteBoardOfId(list->objectId(), project_,
        [weak](const std::shared_ptr<KVDProject>& p, const KVDProjectManager::Message& m, StatusKind kind) {
            if (auto screen = weak.lock())
                screen->takeServerProject(p, m, kind);
        });
}

void KVDKanbanStandInViewController::kanbanBoardRenamedForProjectBoard(KVDKanbanBoard& board, const std::shared_ptr<KVDProjectBoard>& list,
                                                                       const std::string& name)
{
    if (!list)
        return;
    if (model_)
        model_->kanbanBoardRenamedForProjectBoard(board, list, name);
    std::weak_ptr<KVDKanbanStandInViewController> weak = self();
    // This answer carries no project, only a message and a status. On success there is nothing
    // more to show, as the model already has the new name. On failure the null project leads
    // takeServerProject to the alert and back to project_.
    KVDProjectManager::sharedManager().updateBoard(list, name, project_, [weak](const KVDProjectManager::Message& m, StatusKind kind) {
        auto screen = weak.lock();
        if (screen && !succeeded(kind))
            screen->takeServerProject(nullptr, m, kind);
    });
}

void KVDKanbanStandInViewController::kanbanBoardDidAddNewBoardWithName(KVDKanbanBoard& board, const std::string& name)
{
    std::weak_ptr<KVDKanbanStandInViewController> weak = self();
    // The column may be gone before the answer comes, so it is held weakly too. weak_from_this
    // gives the base type, and the static cast back is valid because the pointer came from a
    // KVDKanbanBoard.
    std::weak_ptr<platform::Responder> column = board.weak_from_this();
    // The model is not told of the new name here, so the list appears only with the server's
    // project.
    KVDProjectManager::sharedManager().createBoardOfName(name, project_,
        [weak, column](const std::shared_ptr<KVDProject>& p, const KVDProjectManager::Message& m, StatusKind kind) {
            auto screen = weak.lock();
            if (!screen)
                return;
            // The column offers a new list again once the list exists.
            if (auto c = std::static_pointer_cast<KVDKanbanBoard>(column.lock()); c && succeeded(kind))
                c->setStateAnimated(KVDKanbanBoardStateCreateEntry, false);
            // Comes after the state change because a column that is naming a list counts as busy,
            // and the board is not reloaded under a busy column. After a failure the column keeps
            // its state.
            screen->takeServerProject(p, m, kind);
        });
}

void KVDKanbanStandInViewController::kanbanBoardWillPresentTaskComposer(KVDKanbanBoard& board, KVDComposeTaskViewController& composer)
{
    // The opening and the cancelling of the composer are only passed on; this screen keeps no
    // state about it.
    if (model_)
        model_->kanbanBoardWillPresentTaskComposer(board, composer);
}

void KVDKanbanStandInViewController::kanbanBoardDidCancelComposeTask(KVDKanbanBoard& board)
{
    if (model_)
        model_->kanbanBoardDidCancelComposeTask(board);
}
