/*
 * Sets up a board view, its model and a recording delegate for tests that act through the screen
 * driver. SetUp() makes the recorder the model's view delegate, column delegate and data source;
 * show() then builds a screen, attaches a new board view and loads a project. Column actions go
 * from the view to the recorder, which logs them and passes them on to the model, so a test can
 * compare the log, the data and the cards on screen. The board is null until show() has run, so
 * the helpers that read columns, cards or points need that call first.
 */
#pragma once
#include "app/tasks/ProjectClientFixture.h"

namespace projectclienttest {
using testsupport::ProjectRoutes;
}

#include "app/tasks/TaskScreenFixture.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/MainScreen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "projects/KVDAutoScrollController.h"
#include "projects/KVDKanbanBoard.h"
#include "projects/KVDKanbanView.h"
#include "projects/KVDKanbanViewUIModel.h"
#include "projects/KVDTaskCardCell.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectBoard.h"
#include "tasks/QRBTask.h"

namespace projectclienttest {

// A stand-in for the board screen: it records what the board view and its
// columns report, answers their questions as told, and passes the column
// actions on to the board data source as the screen does.
struct KanbanRecorder : KVDKanbanViewActionDelegate, KVDKanbanBoardActionDelegate, KVDKanbanBoardDataSource {
    struct Move {
        KVDKanbanIndexPath from, to;
    };
    // Weak, because the model is given this recorder as its delegate and data source. The
    // callbacks lock it before use, and once the model is gone they still log but pass nothing on.
    std::weak_ptr<KVDKanbanViewUIModel> model;
    std::vector<Move> cellMoves;
    std::vector<std::pair<std::size_t, std::size_t>> boardMoves;
    std::vector<KVDKanbanIndexPath> selected;
    std::vector<std::string> events;
    // What the tables showed when the finger lifted.
    std::vector<std::vector<std::string>> shownAtRelease;
    // Filled in by the fixture with a call to shownCards(). It may be left empty, in which case
    // the release is logged without a picture of the tables.
    std::function<std::vector<std::vector<std::string>>()> readShown;
    // Answers to the questions the board view asks; a test sets one to false to have that kind of
    // move refused.
    bool canMoveAnything = true, canMoveBoard = true, canMoveTask = true;

    // The logged data is still in the old order. If a1 is dragged from the first list of "a0 a1 |
    // b0" to the second, the entry reads "action move, data a0 a1 | b0".
    void kanbanViewMoveCellFromIndexPath(KVDKanbanView&, const KVDKanbanIndexPath& from, const KVDKanbanIndexPath& to) override
    {
        cellMoves.push_back({ from, to });
        // The data source hears it after this delegate.
        if (auto m = model.lock())
            events.push_back("action move, data " + shownIds(*m->uiProject()));
    }
    void kanbanViewMoveBoardFromWhichBoard(KVDKanbanView&, std::size_t from, std::size_t to) override { boardMoves.emplace_back(from, to); }
    bool kanbanViewCanMoveAnything(KVDKanbanView&) override { return canMoveAnything; }
    bool kanbanViewCanMoveBoard(KVDKanbanView&) override { return canMoveBoard; }
    bool kanbanViewCanMoveTask(KVDKanbanView&) override { return canMoveTask; }
    void kanbanViewDidSelectRowAtIndexPath(KVDKanbanView&, const KVDKanbanIndexPath& path) override { selected.push_back(path); }
    // Each release overwrites shownAtRelease, so after several drags it holds the last one.
    void kanbanViewDidEndDragging(KVDKanbanView&) override
    {
        events.push_back("end dragging");
        if (readShown)
            shownAtRelease = readShown();
    }

    // The entry is written before the call is passed on, so it stands ahead of anything the model
    // causes in turn. The other column actions below keep the same order.
    void kanbanBoardDidComposeNewTask(KVDKanbanBoard& b, const std::shared_ptr<QRBTask>& task) override
    {
        events.push_back("composed " + task->objectId());
        if (auto m = model.lock())
            m->kanbanBoardDidComposeNewTask(b, task);
    }
    void kanbanBoardDeleteButtonClickedForProjectBoard(KVDKanbanBoard& b, const std::shared_ptr<KVDProjectBoard>& list) override
    {
        events.push_back("delete " + list->objectId());
        if (auto m = model.lock())
            m->kanbanBoardDeleteButtonClickedForProjectBoard(b, list);
    }
    void kanbanBoardRenamedForProjectBoard(KVDKanbanBoard& b, const std::shared_ptr<KVDProjectBoard>& list, const std::string& name) override
    {
        events.push_back("rename " + list->objectId() + " " + name);
        if (auto m = model.lock())
            m->kanbanBoardRenamedForProjectBoard(b, list, name);
    }
    void kanbanBoardDidAddNewBoardWithName(KVDKanbanBoard& b, const std::string& name) override
    {
        events.push_back("add list " + name);
        if (auto m = model.lock())
            m->kanbanBoardDidAddNewBoardWithName(b, name);
    }
    void kanbanBoardWillPresentTaskComposer(KVDKanbanBoard& b, KVDComposeTaskViewController& composer) override
    {
        events.push_back("will compose");
        if (auto m = model.lock())
            m->kanbanBoardWillPresentTaskComposer(b, composer);
    }
    void kanbanBoardDidCancelComposeTask(KVDKanbanBoard& b) override
    {
        events.push_back("cancelled compose");
        if (auto m = model.lock())
            m->kanbanBoardDidCancelComposeTask(b);
    }

    // Reads the project from the model, so recorder and model can't disagree about it; null once
    // the model is gone.
    std::shared_ptr<KVDProject> project() override
    {
        auto m = model.lock();
        return m ? m->uiProject() : nullptr;
    }
    // Nothing is stored, since project() takes its answer from the model.
    void setProject(const std::shared_ptr<KVDProject>&) override { }
    std::string currentUserId() const override { return userId; }
    // show() sets this together with the model's user id; the two have to agree, or the columns
    // could get different answers about the user's rights.
    std::string userId = kMe;

    // "a0 a1 | b0" for the lists of a project.
    static std::string shownIds(const KVDProject& project)
    {
        std::string out;
        for (const auto& list : project.taskBoards()) {
            // The separator goes in front of each list but the first, so an empty list keeps its
            // place: { a0 } and { } give "a0 | ". One empty list gives the same empty text as no
            // lists.
            if (list != project.taskBoards().front())
                out += " | ";
            // The ids are gathered for one list at a time, so a blank goes only between cards of
            // the same list and never after a separator.
            std::string ids;
            for (std::size_t i = 0; i < list->count(); ++i)
                ids += (ids.empty() ? "" : " ") + list->getTaskSafelyForWhichTask(i)->objectId();
            out += ids;
        }
        return out;
    }
};

// The board view with its data source in a window, below the navigation
// bar, driven through the screen driver.
class KanbanBoardScreenTest : public TaskScreenFixture {
public:
    void SetUp() override
    {
        TaskScreenFixture::SetUp();
        recorder = std::make_shared<KanbanRecorder>();
        model = std::make_shared<KVDKanbanViewUIModel>();
        recorder->model = model;
        // Runs when a drag ends, and shownCards() reads the board, so it relies on show() having
        // been called.
        recorder->readShown = [this] { return shownCards(); };
        model->setViewActionDelegate(recorder);
        model->setBoardActionDelegate(recorder);
        model->setBoardDataSource(recorder);
        model->setCurrentUserId(kMe);
    }
    // The views go first, then the model they show, then the recorder it reports to, and the base
    // fixture last. Tests may have cleared some of these already; resetting an empty pointer does
    // nothing.
    void TearDown() override
    {
        board.reset();
        screen.reset();
        model.reset();
        recorder.reset();
        TaskScreenFixture::TearDown();
    }

    // Lists l0, l1, … of the given task ids; leader 1001 (who may add lists
    // and tasks), participator 2002.
    static std::shared_ptr<KVDProject> projectWith(const std::vector<std::vector<std::string>>& lists)
    {
        auto project = QRBModel::objectWithDictionary<KVDProject>({ { "id", "p1" }, { "title", "官网改版" },
            { "leadersInfo", Json::array({ { { "id", kMe } } }) },
            { "participatorsInfo", Json::array({ { { "id", kColleague } } }) } });
        Json boards = Json::array();
        for (std::size_t i = 0; i < lists.size(); ++i) {
            // { { a0 }, { } } becomes l0 with sequence 1 and one task, and l1 with sequence 2 and
            // an empty task array.
            Json list { { "id", "l" + std::to_string(i) }, { "title", "列表" + std::to_string(i) }, { "sequence", i + 1 },
                { "tasks", Json::array() } };
            for (const auto& id : lists[i])
                list["tasks"].push_back({ { "id", id }, { "title", "任务" + id }, { "priority", 0 } });
            boards.push_back(list);
        }
        project->setTaskBoards(QRBModel::objectsWithArrayOfDictionaries<KVDProjectBoard>(boards));
        return project;
    }

    // The user id is set before the project, because the columns depend on the user's rights, and
    // the view is attached before the data is loaded into it. A test may call this again: a new
    // screen is pushed and board is replaced, while the model, the recorder and its log carry on.
    void show(const std::shared_ptr<KVDProject>& project, const std::string& userId = kMe)
    {
        recorder->userId = userId;
        model->setCurrentUserId(userId);
        screen = std::make_shared<platform::ViewController>();
        push(screen);
        const platform::Rect bounds = screen->view()->bounds();
        const double top = platform::MainScreen::kStatusBarHeight + platform::MainScreen::kNavigationBarHeight;
        // A page is a column and a gap; the neighbours show at both sides.
        board = KVDKanbanView::create({ kSideMargin, top, bounds.width() - 2 * kSideMargin, bounds.height() - top });
        // The board is narrower than the screen by the margin on each side, for example 345 on a
        // width of 375. Clipping would cut off the neighbouring columns that reach into those
        // margins.
        board->setClipsToBounds(false);
        board->setActionDelegate(recorder);
        model->attachKanbanView(board);
        screen->view()->addSubview(board);
        model->setUiProject(project);
        model->reloadData();
        driver->settle();
    }
    static constexpr double kSideMargin = 15;
    void showColumn(std::size_t i)
    {
        // A page holds one column, so the column's index serves as the page number.
        KVDKanbanViewUIModel::makeScrollViewSnapToPage(*board, long(i), false);
        driver->settle();
    }
    // Both first columns in sight: the board zoomed out by its double tap.
    void zoomOut()
    {
        // Calls the handler directly, without sending touches. The layout is then forced so that
        // points taken from cards and columns fit the new zoom.
        model->kanbanViewDoubleTapped();
        driver->settle();
        board->layoutIfNeeded();
    }

    // at() throws for a column that isn't there, so a wrong index ends the test with an error and
    // not with an undefined read.
    std::shared_ptr<KVDKanbanBoard> column(std::size_t i) const { return board->visibleBoards().at(i); }
    // The window point at the middle of a card, or at a fraction of a
    // column's height.
    platform::Point cardPoint(std::size_t list, std::size_t card, double dy = 0) const
    {
        // dy is added to the middle of the card in points: on a card 80 high, a dy of 20 gives y =
        // 60.
        auto cell = board->cellForIndexPath(KVDKanbanIndexPath::forCard(card, list));
        // ASSERT_TRUE can't be used in a function that returns a value, so the failure is noted
        // here and the zero point returned.
        EXPECT_TRUE(cell) << "no card " << card << " in list " << list;
        if (!cell)
            return {};
        const platform::Rect b = cell->bounds();
        return cell->convertPointToWindow({ b.width() / 2, b.height() / 2 + dy });
    }
    // x and y are points in the column's own coordinates, measured from its top left corner.
    platform::Point columnPoint(std::size_t i, double x, double y) const { return column(i)->convertPointToWindow({ x, y }); }

    // The cards every column's table shows, "_" for the dragged card's gap
    // (the placeholder, or the card itself made transparent).
    std::vector<std::vector<std::string>> shownCards() const
    {
        std::vector<std::vector<std::string>> out;
        for (const auto& table : board->visibleTables()) {
            out.emplace_back();
            for (int s = 0; s < table->numberOfSections(); ++s) {
                // Each card has a section of its own, so row 0 of section s is the card at place
                // s.
                auto cell = table->cellForRow(platform::IndexPath::forRow(0, s));
                auto card = std::dynamic_pointer_cast<KVDTaskCardCell>(cell);
                // The gap is tested before the id is read, since a dragged card made transparent
                // still has its task and would otherwise be listed as if it were in place. A "?"
                // stands for a cell that is no task card or has no task.
                if (cell == board->emptyCell() || (cell && cell->alpha() == 0))
                    out.back().push_back("_");
                else
                    out.back().push_back(card && card->task() ? card->task()->objectId() : "?");
            }
        }
        return out;
    }
    // Reads the model and not the tables; set beside shownCards(), it tells whether the data or
    // the display is behind.
    std::string dataIds() const { return KanbanRecorder::shownIds(*model->uiProject()); }

    std::shared_ptr<KanbanRecorder> recorder;
    std::shared_ptr<KVDKanbanViewUIModel> model;
    std::shared_ptr<KVDKanbanView> board;
    std::shared_ptr<platform::ViewController> screen;
};

} // namespace projectclienttest
