/*
 * Runs the board screen of one project: it shows the lists as columns, sends the user's changes to
 * KVDProjectManager and puts the answers back on screen. project_ holds the project as last loaded
 * or answered, while the ui model gets a copy of it, or a search result, to display. A change
 * appears in the ui model first and is then requested; success replaces project_, and failure
 * draws project_ again and reloads. Requests are counted in inFlight_, which keeps the screen busy
 * until the count is back at zero, and numbered answers keep a late one from overwriting a newer
 * one. Network callbacks hold the screen weakly, so an answer may arrive after it is gone.
 */
#include "projects/KVDKanbanViewController.h"
#include "projects/KVDProjectInfoViewController.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/QRBStatusCode.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/views/ProgressHUDOkHud.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/KVDUI.h"
#include "baseViewController/NavigationAddition.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "projects/KVDKanbanBoardRules.h"
#include "projects/KVDKanbanViewUIModel.h"
#include "projects/KVDProjectFilterModel.h"
#include "projects/KVDProjectFilterSearchView.h"
#include "projects/KVDSimpleDrawerController.h"
#include "projects/UITextFieldEx.h"
#include "projects/ZTTagsControl.h"
#include "shell/QZPlaceholderViewController.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectBoard.h"
#include "tasks/KVDProjectManager.h"
#include "tasks/KVDProjectTaskSubListViewController.h"
#include "tasks/ProjectRules.h"
#include "tasks/QRBTask.h"
#include "tasks/TaskScreenRequests.h"

namespace {

// Taken off both sides of the board view: in a screen 375 wide the view starts at 15 and is 345
// wide.
constexpr double kKanbanSideMargin = 15;
// Room under the columns: for the cards' shadows at rest, little above
// the keyboard.
constexpr double kBoardBottomInset = 50;
constexpr double kKeyboardBoardBottomInset = 10;
const platform::Color kKanbanBackground = platform::Color::rgb(0x2F, 0x4F, 0x4F);

using ProjectPtr = std::shared_ptr<KVDProject>;

} // namespace

// Builds the board with the information screen as its right drawer and no left one. Returns null
// for a missing or invalid project, so callers must check. Both projects are set before any view
// exists: the board only stores its copy now, and viewDidLoad draws it.
std::shared_ptr<platform::ViewController> KVDKanbanViewController::instanceWithModel(const ProjectPtr& project)
{
    if (!project || !project->isValid())
        return nullptr;
    auto board = std::make_shared<KVDKanbanViewController>();
    board->setProject(project);
    auto info = std::make_shared<KVDProjectInfoViewController>();
    info->setProject(project);
    return KVDSimpleDrawerController::instanceWithLeftViewController(nullptr, board, info);
}

// Starts from a project that knows nothing but its id. Its lists arrive with the first reload, and
// its name and owner through projectDetailDidLoad.
std::shared_ptr<platform::ViewController> KVDKanbanViewController::instanceWithModelId(const std::string& projectId)
{
    if (projectId.empty())
        return nullptr;
    return instanceWithModel(QRBModel::objectWithDictionary<KVDProject>({ { "id", projectId } }));
}

// Makes the screen available by class name with a project id as its argument. This has to run
// before the registry is asked for that name.
void KVDKanbanViewController::registerScreen()
{
    ScreenFactoryRegistry::registerFactory<std::string>(kClassName,
        [](const std::string& projectId) { return instanceWithModelId(projectId); });
}

KVDKanbanViewController::KVDKanbanViewController() : QZViewController(kClassName)
{
    // The address in the key keeps the delayed indicators of two live board screens apart, so
    // cancelling one leaves the other running. snprintf keeps the text within the buffer.
    char key[64];
    std::snprintf(key, sizeof key, "KVDKanbanBusy%p", static_cast<const void*>(this));
    busyKey_ = key;
}

// The observers were registered under this pointer and the timer under busyKey_, so both have to
// be withdrawn before the address can be used again by another object.
KVDKanbanViewController::~KVDKanbanViewController()
{
    platform::RunLoop::main().cancel(busyKey_);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Gives callbacks something to hold weakly. The screen must already be owned by a shared_ptr, so
// this can't be used from the constructor.
std::shared_ptr<KVDKanbanViewController> KVDKanbanViewController::self()
{
    return std::dynamic_pointer_cast<KVDKanbanViewController>(sharedFromThis());
}

// Keeps its own copy, so replacing or editing the caller's project object later doesn't swap the
// one held here. A null project clears project_ but leaves the board as drawn, because
// showProjectOnBoard returns early without one.
void KVDKanbanViewController::setProject(const ProjectPtr& project)
{
    project_ = project ? project->copy() : nullptr;
    showProjectOnBoard();
}

// Draws project_ again, dropping whatever the ui model was showing, be it a search result or a
// change not yet confirmed. The ui model gets a copy because it applies changes ahead of the
// server's answer, and project_ is what a refused change falls back to. Before viewDidLoad there
// is no ui model and nothing happens.
void KVDKanbanViewController::showProjectOnBoard()
{
    if (!uiModel_ || !project_)
        return;
    uiModel_->setUiProject(project_->copy());
    uiModel_->reloadData();
}

// Created on first use and kept from then on, so the callbacks and the close notification are set
// up once. The screen owns the model and the model owns these callbacks; a strong reference in
// them would keep both alive for good.
const std::shared_ptr<KVDProjectFilterModel>& KVDKanbanViewController::filterViewModel()
{
    if (filterViewModel_)
        return filterViewModel_;
    filterViewModel_ = KVDProjectFilterModel::create();
    std::weak_ptr<KVDKanbanViewController> weak = self();
    // A search starts from project_, the full project, rather than from the result on screen, so a
    // second search isn't narrowed by the first.
    filterViewModel_->setGetMeAProjectToSearch([weak]() -> ProjectPtr {
        auto screen = weak.lock();
        return screen ? screen->project_ : nullptr;
    });
    // The result goes to the ui model alone. project_ keeps the full lists, which is how
    // searchWillEnd can bring them back without a request. A message means failure and leaves the
    // board as it was.
    filterViewModel_->setSearchDidSuccess([weak](const ProjectPtr& filtered, const Message& message, StatusKind) {
        auto screen = weak.lock();
        if (!screen)
            return;
        if (message) {
            AlertBox::showMessage(*message, kMessageSeconds);
            return;
        }
        if (screen->uiModel_ && filtered) {
            screen->uiModel_->setUiProject(filtered);
            screen->uiModel_->reloadData();
        }
    });
    filterViewModel_->setSearchWillEnd([weak] {
        if (auto screen = weak.lock())
            screen->showProjectOnBoard();
    });
    filterViewModel_->setMoreButtonClickedBlock([weak] {
        if (auto screen = weak.lock())
            screen->showMoreInfoButtonClicked();
    });
    platform::NotificationCenter::defaultCenter().addObserver(this, kCloseSearchBarNotification,
        [weak](const platform::Notification&) {
            if (auto screen = weak.lock())
                screen->closeSearchBar();
        });
    return filterViewModel_;
}

// Asks the field directly instead of filterViewModel(), so that a mere question doesn't create the
// filter model.
bool KVDKanbanViewController::isSearching() const
{
    return filterViewModel_ && filterViewModel_->searching();
}

void KVDKanbanViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    auto me = self();
    // Only schedules the indicator; the first answer of the reload started in viewDidAppear
    // cancels it, so a quick load shows none.
    showBusyIndicator();
    networkBusy_ = false;
    const platform::Rect bounds = view()->bounds();
    auto background = std::make_shared<platform::View>(bounds);
    background->setBackgroundColor(kKanbanBackground);
    background->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    view()->addSubview(background);
    // A page is a column and a gap; the neighbours show at both sides.
    kanbanView_ = KVDKanbanView::create({ kKanbanSideMargin, 0, bounds.width() - 2 * kKanbanSideMargin, bounds.height() });
    kanbanView_->setClipsToBounds(false);
    kanbanView_->setAutoresizingMask(platform::Autoresizing::FlexibleHeight);
    // The view holds its delegate weakly, so the screen owning the view makes no cycle.
    kanbanView_->setActionDelegate(std::static_pointer_cast<KVDKanbanViewActionDelegate>(me));
    background->addSubview(kanbanView_);
    uiModel_ = std::make_shared<KVDKanbanViewUIModel>();
    uiModel_->setViewActionDelegate(std::static_pointer_cast<KVDKanbanViewActionDelegate>(me));
    uiModel_->setBoardActionDelegate(std::static_pointer_cast<KVDKanbanBoardActionDelegate>(me));
    uiModel_->setBoardDataSource(std::static_pointer_cast<KVDKanbanBoardDataSource>(me));
    uiModel_->setCurrentUserId(currentUserId());
    uiModel_->attachKanbanView(kanbanView_);
    // Must follow the creation of uiModel_, as it does nothing without one. This is where a
    // project set before the view was loaded first reaches the columns.
    showProjectOnBoard();

    navigationItem().setHidesBackButton(true);
    auto bar = filterViewModel()->filterSearchView();
    // A general title stands in until projectDetailDidLoad brings the project's name and team.
    bar->projectName()->setText(kBoardTitle);
    bar->teamName()->setText("");
    bar->updateTitleFonts();
    navigationItem().setTitleView(bar);

    std::weak_ptr<KVDKanbanViewController> weak = me;
    platform::NotificationCenter::defaultCenter().addObserver(this, kProjectDetailDidLoadNotification,
        [weak](const platform::Notification& note) {
            auto screen = weak.lock();
            // The key is tested first because reading a missing key from a const json object is
            // undefined.
            if (!screen || !note.userInfo.is_object() || !note.userInfo.contains("KVDProject"))
                return;
            screen->projectDetailDidLoad(QRBModel::objectWithDictionary<KVDProject>(note.userInfo["KVDProject"]));
        });
}

// Takes over the details from the information screen and refreshes the title bar. The columns
// aren't redrawn, since the lists stay the same.
void KVDKanbanViewController::projectDetailDidLoad(const ProjectPtr& project)
{
    // Another project's information (a second drawer further down the
    // stack) says nothing about this one.
    if (!project || !project->isValid() || !project_ || project->objectId() != project_->objectId())
        return;
    auto copy = project->copy();
    // The details replace the whole project, so the lists already loaded are carried over first;
    // otherwise project_ would lose them and the next redraw would show whatever the details came
    // with.
    copy->setTaskBoards(project_->taskBoards());
    project_ = copy;
    auto bar = filterViewModel()->filterSearchView();
    bar->projectName()->setText(project_->projectName());
    // An owner id that is empty or "0" means there is no team: the line under the name is then
    // cleared, not left with an earlier title.
    const bool teamProject = !project_->ownerId().empty() && project_->ownerId() != "0";
    bar->teamName()->setText(teamProject ? project_->ownerTitle() : std::string());
    bar->updateTitleFonts();
    bar->setNeedsLayout();
}

void KVDKanbanViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    // The project module's bar is green, the drawer's own stack included.
    KVDUI::greenIt(*this);
    // The drawer's stack has a plain bar, whose background is its bar tint
    // (the tint above only colours its buttons).
    if (auto navigation = navigationController()) {
        if (navigation->navigationBar()->gradientColors().empty())
            navigation->navigationBar()->setBarTintColor(KVDGreen());
        navigation->view()->setTintColor(KVDGreen());
    }
}

// Reloads on each appearance, so changes made on a screen opened from here show up on return. The
// keyboard observers must be added just once, which the flag ensures; they stay until the
// destructor.
void KVDKanbanViewController::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    refreshIfPossible();
    if (observingKeyboard_)
        return;
    observingKeyboard_ = true;
    std::weak_ptr<KVDKanbanViewController> weak = self();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, platform::kKeyboardWillShowNotification, [weak](const platform::Notification& note) {
        if (auto screen = weak.lock())
            screen->keyboardWillShow(platform::Keyboard::endFrame(note), platform::Keyboard::animationDuration(note));
    });
    center.addObserver(this, platform::kKeyboardWillHideNotification, [weak](const platform::Notification& note) {
        if (auto screen = weak.lock())
            screen->keyboardWillHide(platform::Keyboard::animationDuration(note));
    });
}

// Shrinks the board so that it ends at the keyboard's top edge. A screen that isn't in a window
// ignores the keyboard, as it belongs to another screen.
void KVDKanbanViewController::keyboardWillShow(const platform::Rect& keyboard, double duration)
{
    if (!kanbanView_ || !isViewLoaded() || !view()->window())
        return;
    // The navigation bar makes way only for a column composing a task; typing in the search field,
    // which sits in that bar, must leave it in place.
    bool composing = false;
    for (const auto& column : kanbanView_->visibleBoards())
        composing = composing || (column && column->state() == KVDKanbanBoardStateComposingTask);
    if (composing)
        if (auto navigation = navigationController())
            navigation->setNavigationBarHidden(true, true);
    auto container = kanbanView_->superview();
    if (!container)
        return;
    // The keyboard's frame is in window coordinates, the board's in its container's. With a
    // container starting at 64 and 600 high, a keyboard at 400 gives a top of 336, which becomes
    // the height. The limits cover a keyboard below the container (600) or above its top (0).
    const double keyboardTop = container->convertPointFromWindow({ 0, keyboard.y() }).y;
    const double height = std::max(0.0, std::min(container->bounds().height(), keyboardTop));
    platform::EdgeInsets inset = kanbanView_->boardInset();
    inset.bottom = kKeyboardBoardBottomInset;
    platform::View::animate(duration, [this, height, inset] {
        platform::Rect frame = kanbanView_->frame();
        frame.size.height = height;
        kanbanView_->setFrame(frame);
        kanbanView_->setBoardInset(inset);
        // Keeps the page the user is on and drops any vertical offset, which the shorter view
        // could otherwise leave pointing past the columns.
        kanbanView_->setContentOffset({ kanbanView_->contentOffset().x, 0 });
    });
}

// Undoes keyboardWillShow: bar, full container height and resting inset. It doesn't ask for a
// window, so a board covered while the keyboard was up still gets its height back.
void KVDKanbanViewController::keyboardWillHide(double duration)
{
    if (!kanbanView_ || !isViewLoaded())
        return;
    if (auto navigation = navigationController(); navigation && navigation->isNavigationBarHidden())
        navigation->setNavigationBarHidden(false, true);
    auto container = kanbanView_->superview();
    if (!container)
        return;
    const double height = container->bounds().height();
    platform::EdgeInsets inset = kanbanView_->boardInset();
    inset.bottom = kBoardBottomInset;
    platform::View::animate(duration, [this, height, inset] {
        platform::Rect frame = kanbanView_->frame();
        frame.size.height = height;
        kanbanView_->setFrame(frame);
        kanbanView_->setBoardInset(inset);
    });
}

void KVDKanbanViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    if (auto field = filterViewModel_ ? filterViewModel_->filterSearchView()->searchTC()->tagInputField() : nullptr)
        field->resignFirstResponder();
    // The bar keeps its look; coming back reloads the full lists.
    if (filterViewModel_)
        filterViewModel_->setSearching(false);
}

// Reloads unless that would disturb the user: not over a search result, and not while a shown
// column is in some other state than listing its cards or offering a new list, such as composing a
// task.
void KVDKanbanViewController::refreshIfPossible()
{
    if (isSearching() || !kanbanView_)
        return;
    for (const auto& column : kanbanView_->visibleBoards())
        if (column->state() != KVDKanbanBoardStateList && column->state() != KVDKanbanBoardStateCreateEntry)
            return;
    reloadTaskListIgnoreCache(true);
}

// Lets an answer through only if its number is higher than the last one accepted. If 7 has been
// shown and 6 then arrives late, 6 is refused and the board keeps 7. Accepting also records the
// number, so call it just when the answer is about to be used.
bool KVDKanbanViewController::takeAnswerNumber(std::uint64_t number)
{
    if (number <= shownAnswer_)
        return false;
    shownAnswer_ = number;
    return true;
}

// Loads the lists into project_ and redraws. With ignoreCache set, a cached answer is dropped
// before any bookkeeping, since the server's answer to the same request is still to come and will
// end it. Without a project nothing is asked or counted.
void KVDKanbanViewController::reloadTaskListIgnoreCache(bool ignoreCache)
{
    if (!project_)
        return;
    networking();
    ++inFlight_;
    const std::uint64_t number = nextAnswerNumber();
    std::weak_ptr<KVDKanbanViewController> weak = self();
    KVDProjectManager::sharedManager().queryTaskBoardsForProjectOfId(project_->objectId(),
        [weak, number, ignoreCache](const std::optional<KVDProjectManager::Boards>& boards, const Message& message, StatusKind kind) {
            auto screen = weak.lock();
            if (!screen)
                return;
            if (kind == KVDProjectManager::kStatusKindCached && ignoreCache)
                return;
            // Every answer ends its request, failed or not: a flag left set
            // would refuse every drag until some later load.
            if (kind != KVDProjectManager::kStatusKindCached)
                screen->requestDone();
            // Comes before the number check, so even an outdated answer takes the indicator away.
            screen->cancelBusyIndicator();
            if (!screen->takeAnswerNumber(number))
                return;
            if (message) {
                AlertBox::showMessage(*message, kMessageSeconds);
                // After a server failure the screen closes by itself, with a delay that leaves the
                // message time to be read. The drawer is what was presented, so it is closed if
                // there is one; the board alone otherwise.
                if (isServerFailureKind(kind)) {
                    std::weak_ptr<KVDKanbanViewController> later = screen;
                    platform::RunLoop::main().schedule(kCloseAfterFailure, [later] {
                        auto s = later.lock();
                        if (!s)
                            return;
                        auto drawer = kvd_drawerController(*s);
                        if (drawer)
                            qrb_dismissSafely(*drawer, true);
                        else
                            qrb_dismissSafely(*s, true);
                    });
                }
            } else {
                // An answer without lists counts as an empty board.
                screen->project_->setTaskBoards(KVDProjectBoard::sortTaskBoardsForBoards(boards.value_or(KVDProjectManager::Boards())));
                // During a search the new lists are stored but not shown; they appear when the
                // search ends.
                if (!screen->isSearching() && screen->uiModel_)
                    screen->uiModel_->setUiProject(screen->project_->copy());
            }
            // Runs after a failure too, so the columns are drawn again from what the ui model
            // still holds.
            if (screen->uiModel_)
                screen->uiModel_->reloadData();
        },
        // A copy the answer would drop is not read at all.
        !ignoreCache);
}

// Shows the indicator only if cancelBusyIndicator hasn't run within the delay. Each call therefore
// needs an answer path that cancels it.
void KVDKanbanViewController::showBusyIndicator()
{
    std::weak_ptr<KVDKanbanViewController> weak = self();
    platform::RunLoop::main().schedule(busyKey_, kBusyIndicatorDelay, [weak] {
        auto screen = weak.lock();
        if (!screen)
            return;
        showHudInView(screen->view());
        if (screen->emptyIndicator_)
            screen->emptyIndicator_->setHidden(true);
    });
}

// Covers both cases: the timer still waiting and the indicator already on screen. Hiding needs a
// loaded view, hence the check.
void KVDKanbanViewController::cancelBusyIndicator()
{
    platform::RunLoop::main().cancel(busyKey_);
    if (isViewLoaded())
        hideHudInView(view());
}

void KVDKanbanViewController::closeSearchBar()
{
    if (!filterViewModel_)
        return;
    auto bar = filterViewModel_->filterSearchView();
    bar->setSearching(false);
    bar->updateSearchUI();
}

void KVDKanbanViewController::showMoreInfoButtonClicked()
{
    if (auto drawer = kvd_drawerController(*this))
        drawer->showRightDrawer();
}

void KVDKanbanViewController::dismissButtonClicked()
{
    popOrDismissTop(true);
}

// Puts the last known project back at once, then asks the server, because the failed request
// leaves it unclear what the lists are there now. The message comes last.
void KVDKanbanViewController::undoDisplayedChange(const Message& message)
{
    showProjectOnBoard();
    reloadTaskListIgnoreCache(true);
    AlertBox::showMessage(message.value_or(""), kMessageSeconds);
}

// A guard for column edits: on true the caller must return before it counts a request or touches
// the ui model.
bool KVDKanbanViewController::refuseWhileBusy()
{
    if (!networkBusy())
        return false;
    AlertBox::showMessage(kBusyRefusal, kMessageSeconds);
    // What the column already shows goes back to what the data holds.
    showProjectOnBoard();
    return true;
}

// --- The board view ---

bool KVDKanbanViewController::kanbanViewCanMoveAnything(KVDKanbanView&)
{
    if (isSearching()) {
        AlertBox::showMessage(kSearchingRefusal, kMessageSeconds);
        return false;
    }
    if (networkBusy()) {
        AlertBox::showMessage(kBusyRefusal, kMessageSeconds);
        return false;
    }
    return true;
}

bool KVDKanbanViewController::kanbanViewCanMoveBoard(KVDKanbanView&)
{
    if (project_ && canMoveBoard(*project_, currentUserId()))
        return true;
    AlertBox::showMessage(kBoardRefusal, kMessageSeconds);
    return false;
}

bool KVDKanbanViewController::kanbanViewCanMoveTask(KVDKanbanView&)
{
    if (project_ && canMoveTask(*project_, currentUserId()))
        return true;
    AlertBox::showMessage(kTaskRefusal, kMessageSeconds);
    return false;
}

// The view has already moved the card; this only sends the move. The paths are positions before
// and after the drop, read against project_. No success text is given, as the card in its new
// place says enough.
void KVDKanbanViewController::kanbanViewMoveCellFromIndexPath(KVDKanbanView&, const KVDKanbanIndexPath& from,
                                                              const KVDKanbanIndexPath& to)
{
    ++inFlight_;
    networking();
    const std::uint64_t number = nextAnswerNumber();
    std::weak_ptr<KVDKanbanViewController> weak = self();
    KVDProjectManager::sharedManager().moveTaskFromWhichBoard(from.whichBoard(), from.section(), to.whichBoard(), to.section(),
        project_, [weak, number](const ProjectPtr& moved, const Message& message, StatusKind) {
            if (auto screen = weak.lock())
                screen->takeChangeAnswer(number, moved, message, nullptr);
        });
}

// Works like the card move, with column indexes. The target is the index after the column has been
// taken out and put back in.
void KVDKanbanViewController::kanbanViewMoveBoardFromWhichBoard(KVDKanbanView&, std::size_t from, std::size_t to)
{
    ++inFlight_;
    networking();
    const std::uint64_t number = nextAnswerNumber();
    std::weak_ptr<KVDKanbanViewController> weak = self();
    KVDProjectManager::sharedManager().moveBoardFromIndex(from, to, project_,
        [weak, number](const ProjectPtr& moved, const Message& message, StatusKind) {
            if (auto screen = weak.lock())
                screen->takeChangeAnswer(number, moved, message, nullptr);
        });
}

// Common end of the changes that answer with a whole project: moves, creation and deletion. The
// request is ended first, so the count is right before a refusal starts its own reload. On success
// the answer becomes project_, unless a newer one is already shown; the success text appears
// either way, since the change itself went through.
void KVDKanbanViewController::takeChangeAnswer(std::uint64_t number, const ProjectPtr& answered, const Message& message,
                                               const char* successText)
{
    requestDone();
    if (message) {
        // Refused: the board must not keep the change, whatever came since.
        undoDisplayedChange(message);
        return;
    }
    if (successText)
        showOkHud(successText);
    if (!takeAnswerNumber(number) || !answered)
        return;
    setProject(answered);
}

// Every request raises the count once and must come here once. With two running, the first answer
// takes 2 to 1 and the screen stays busy; the second reaches 0 and frees it. The test for zero
// keeps the counter from wrapping round.
void KVDKanbanViewController::requestDone()
{
    if (inFlight_ > 0)
        --inFlight_;
    if (inFlight_ == 0)
        networkDone();
}

void KVDKanbanViewController::kanbanViewDidSelectRowAtIndexPath(KVDKanbanView&, const KVDKanbanIndexPath& path)
{
    if (networkBusy()) {
        AlertBox::showMessage(kBusyRefusal, kMessageSeconds);
        return;
    }
    // Looked up in the ui model, since the path refers to what is on screen, which may be a search
    // result. A path without a card opens nothing.
    auto shown = uiModel_ ? uiModel_->data().task(path) : nullptr;
    if (!shown)
        return;
    // The detail screen gets its own copy, tied to the full project_ and not to the filtered one
    // it may have been found in.
    auto task = shown->copy();
    task->setProject(project_);
    TaskDetailRequest request;
    request.task = task;
    request.pageId = task->objectId();
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(KVDProjectTaskSubListViewController::kTaskDetail, request,
                                                                        task->taskName()));
}

void KVDKanbanViewController::kanbanViewDidEndDragging(KVDKanbanView& view)
{
    if (uiModel_)
        uiModel_->kanbanViewDidEndDragging(view);
}

// --- The columns ---

bool KVDKanbanViewController::kanbanBoardCanComposeNewTask(KVDKanbanBoard&)
{
    if (isSearching())
        return false;
    if (networkBusy()) {
        AlertBox::showMessage(kBusyRefusal, kMessageSeconds);
        return false;
    }
    return project_ && canAddTask(*project_, currentUserId());
}

void KVDKanbanViewController::kanbanBoardWillPresentTaskComposer(KVDKanbanBoard& board, KVDComposeTaskViewController& composer)
{
    if (uiModel_)
        uiModel_->kanbanBoardWillPresentTaskComposer(board, composer);
}

// The ui model shows the new card straight away, and the reload then replaces it with the server's
// list.
void KVDKanbanViewController::kanbanBoardDidComposeNewTask(KVDKanbanBoard& board, const std::shared_ptr<QRBTask>& task)
{
    if (uiModel_)
        uiModel_->kanbanBoardDidComposeNewTask(board, task);
    reloadTaskListIgnoreCache(true);
}

void KVDKanbanViewController::kanbanBoardDidCancelComposeTask(KVDKanbanBoard& board)
{
    if (uiModel_)
        uiModel_->kanbanBoardDidCancelComposeTask(board);
}

// Shows the new list at once and asks for it afterwards. The busy check comes first so that a
// refused name never reaches the ui model.
void KVDKanbanViewController::kanbanBoardDidAddNewBoardWithName(KVDKanbanBoard& board, const std::string& name)
{
    if (refuseWhileBusy())
        return;
    ++inFlight_;
    networking();
    if (uiModel_)
        uiModel_->kanbanBoardDidAddNewBoardWithName(board, name);
    showBusyIndicator();
    const std::uint64_t number = nextAnswerNumber();
    std::weak_ptr<KVDKanbanViewController> weak = self();
    // The column may be dropped before the answer comes, so it is held weakly as well.
    std::weak_ptr<platform::Responder> column = board.weak_from_this();
    KVDProjectManager::sharedManager().createBoardOfName(name, project_,
        [weak, column, number](const ProjectPtr& created, const Message& message, StatusKind) {
            auto screen = weak.lock();
            if (!screen)
                return;
            screen->cancelBusyIndicator();
            // On success the column returns to offering a new list, before takeChangeAnswer
            // redraws the board. After a failure its state isn't set here; the undo redraws
            // instead.
            if (!message)
                if (auto c = std::static_pointer_cast<KVDKanbanBoard>(column.lock()))
                    c->setStateAnimated(KVDKanbanBoardStateCreateEntry, false);
            screen->takeChangeAnswer(number, created, message, kCreated);
        });
}

// This answer carries no project, so it takes no answer number and ends its request by itself
// instead of through takeChangeAnswer. A refusal still restores the old name by the same undo.
void KVDKanbanViewController::kanbanBoardRenamedForProjectBoard(KVDKanbanBoard& board, const std::shared_ptr<KVDProjectBoard>& list,
                                                                const std::string& name)
{
    if (!list || refuseWhileBusy())
        return;
    ++inFlight_;
    networking();
    if (uiModel_)
        uiModel_->kanbanBoardRenamedForProjectBoard(board, list, name);
    std::weak_ptr<KVDKanbanViewController> weak = self();
    KVDProjectManager::sharedManager().updateBoard(list, name, project_, [weak](const Message& message, StatusKind) {
        auto screen = weak.lock();
        if (!screen)
            return;
        screen->requestDone();
        if (message)
            screen->undoDisplayedChange(message);
        else
            showOkHud(kRenamed);
    });
}

// The column disappears from the ui model at once and comes back through the undo if the server
// refuses. A null list is ignored silently, ahead of the busy check and its message.
void KVDKanbanViewController::kanbanBoardDeleteButtonClickedForProjectBoard(KVDKanbanBoard& board,
                                                                            const std::shared_ptr<KVDProjectBoard>& list)
{
    if (!list || refuseWhileBusy())
        return;
    ++inFlight_;
    networking();
    if (uiModel_)
        uiModel_->kanbanBoardDeleteButtonClickedForProjectBoard(board, list);
    const std::uint64_t number = nextAnswerNumber();
    std::weak_ptr<KVDKanbanViewController> weak = self();
    KVDProjectManager::sharedManager().deleteBoardOfId(list->objectId(), project_,
        [weak, number](const ProjectPtr& left, const Message& message, StatusKind) {
            if (auto screen = weak.lock())
                screen->takeChangeAnswer(number, left, message, kDeleted);
        });
}
