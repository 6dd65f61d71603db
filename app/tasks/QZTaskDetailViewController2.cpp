/*
 * Shows one task as a header stacked above its comment list and lets the user rename it, change
 * its status, delete it or keep it as a favourite. Everything drawn comes from task_: a load, a
 * saved name, a status change or a save notification replaces it, and refreshUI then redraws the
 * header from it. viewDidLoad builds the views first, then wires notifications and the status
 * switch, then asks for the task by id. Status changes pass through statusSwitch_, which is armed
 * first and later calls back to send. A parent task's screen hears of changes through
 * updateFatherBlock, other openers through onReturn and onDelete.
 */
#include "tasks/QZTaskDetailViewController2.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QRBStatusCode.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/categories/views/QZAutoLayout.h"
#include "SDK/categories/views/TableHeaderAutolayout.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/KVDUI.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabelAtScope.h"
#include "SDK/customViews/MZEmojiLabel/QRBAttachImage.h"
#include "baseViewController/NavigationAddition.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "work/treasure/manager/TreasureStore.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectGetTextViewController.h"
#include "tasks/KVDProjectManager.h"
#include "tasks/KVDProjectTaskDescriptionViewController.h"
#include "tasks/QRBTask.h"
#include "tasks/QRBTaskPropertyView.h"
#include "tasks/QZWorkDetailLikeView.h"
#include "tasks/TaskDetailActions.h"
#include "tasks/TaskRules.h"
#include "tasks/TaskScreenRequests.h"
#include "work/comment/QZCommentTableViewController.h"
#include "work/detailPage/QZWorkStatusDetailViewController.h"
#include "work/detailPage/views/SimpleStackView/SimpleStackView.h"

namespace {

constexpr double kPathHeight = 36;
constexpr double kStatusHeight = 44;
constexpr double kCreatorHeight = 30;
constexpr const char* kMoreImage = "remind_iocn_more.png";
constexpr const char* kTitleDoneImage = "project_task_donetag";
constexpr const char* kTitleEditImage = "project_task_modifyicon";
constexpr const char* kTitleSaved = "保存成功";
// The project module registers its board under this name, made with the id.
constexpr const char* kProjectBoardScreen = "KVDKanbanViewController";
const platform::Color kDetailBackground = platform::Color::rgb(242, 244, 247);

// A task with nothing but its id, which is enough for pageId() and so for the request that brings
// the rest.
std::shared_ptr<QRBTask> taskWithId(const std::string& taskId)
{
    auto task = std::make_shared<QRBTask>();
    task->setObjectId(taskId);
    return task;
}

} // namespace

// The screen takes the caller's object itself, not a copy, so the two share it until a load or a
// save puts another in task_.
std::shared_ptr<QZTaskDetailViewController2> QZTaskDetailViewController2::instanceWithTask(std::shared_ptr<QRBTask> task)
{
    auto screen = std::make_shared<QZTaskDetailViewController2>();
    screen->setTask(std::move(task));
    return screen;
}

std::shared_ptr<QZTaskDetailViewController2> QZTaskDetailViewController2::instanceWithTaskId(const std::string& taskId)
{
    return instanceWithTask(taskWithId(taskId));
}

// The same name is registered twice, told apart by the argument type: a bare id, or a
// TaskDetailRequest.
void QZTaskDetailViewController2::registerScreen()
{
    ScreenFactoryRegistry::registerFactory<std::string>(kClassName,
        [](const std::string& taskId) -> std::shared_ptr<platform::ViewController> {
            auto screen = std::make_shared<QZTaskDetailViewController2>();
            screen->setPageId(taskId);
            return screen;
        });
    // The board and the sub-task list open a task they already show, with
    // what the detail hands back to them.
    ScreenFactoryRegistry::registerFactory<TaskDetailRequest>(kClassName,
        [](const TaskDetailRequest& request) -> std::shared_ptr<platform::ViewController> {
            auto screen = request.task ? instanceWithTask(request.task) : instanceWithTaskId(request.pageId);
            if (!request.pageId.empty())
                screen->setPageId(request.pageId);
            // These two work as a pair: the block is called after a save, a status change or a
            // delete, and only while fromFatherTask is set.
            screen->fromFatherTask = request.fromFatherTask;
            screen->updateFatherBlock = request.updateFatherBlock;
            return screen;
        });
}

// task_ starts as an empty task rather than null because the drawing and rights checks dereference
// it without asking.
QZTaskDetailViewController2::QZTaskDetailViewController2()
    : task_(std::make_shared<QRBTask>())
    , statusSwitch_(taskdetail::TaskStatusSwitch::create())
{
}

// The observer is registered under a raw this, so it has to be gone before the object is.
// observing_ is set only in viewDidLoad; a screen whose view never loaded has nothing to remove.
QZTaskDetailViewController2::~QZTaskDetailViewController2()
{
    if (observing_)
        platform::NotificationCenter::defaultCenter().removeObserver(this);
    statusSwitch_->onArmedChanged = nullptr;
}

// Works only once a shared_ptr owns the screen, so the constructor can't use it; that is why the
// callbacks are wired in viewDidLoad.
std::shared_ptr<QZTaskDetailViewController2> QZTaskDetailViewController2::self()
{
    return std::static_pointer_cast<QZTaskDetailViewController2>(sharedFromThis());
}

std::string QZTaskDetailViewController2::currentUserId() const
{
    return QZUser::currentUser().userId();
}

// Drops whatever task was held: name, status and the rest are empty until a load answers.
void QZTaskDetailViewController2::setPageId(const std::string& taskId)
{
    task_ = taskWithId(taskId);
}

std::string QZTaskDetailViewController2::pageId() const
{
    return task_ ? task_->objectId() : std::string();
}

// A null task becomes an empty one, which keeps the rule that task_ can be dereferenced.
void QZTaskDetailViewController2::setTask(std::shared_ptr<QRBTask> task)
{
    task_ = task ? std::move(task) : std::make_shared<QRBTask>();
}

// True while a status change waits to be sent. The button then shows its undo hint, and another
// tap takes the change back.
bool QZTaskDetailViewController2::canCancel() const
{
    return statusSwitch_->isArmed();
}

// --- Building ---

void QZTaskDetailViewController2::viewDidLoad()
{
    KVDShareColorViewController::viewDidLoad();
    // Has to come before the callbacks and the request below, whose answers draw into the views
    // made here.
    setupViews();
    toastIfNetworkUnavailable();
    std::weak_ptr<QZTaskDetailViewController2> weak = self();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, KVDProjectManager::kTaskSavedNotification, [weak](const platform::Notification& notice) {
        auto screen = weak.lock();
        // The cast is unchecked: whoever posts under this name must pass a QRBTask as the object.
        const auto* saved = static_cast<const QRBTask*>(notice.object);
        // Saves of other tasks are ignored. The test for an empty id matters because a screen
        // without an id would otherwise match a saved task without one, "" being equal to "".
        if (!screen || !saved || saved->objectId().empty() || saved->objectId() != screen->pageId())
            return;
        if (screen->fromFatherTask && screen->updateFatherBlock)
            screen->updateFatherBlock();
        // The poster keeps its own record: the screen takes a copy of it.
        screen->task_ = saved->copy();
        screen->refreshUI();
    });
    // Nothing is read from this notice and no id is compared, so it makes the screen fetch its
    // task again whichever task caused it.
    center.addObserver(this, kReloadWithNetNotification, [weak](const platform::Notification&) {
        if (auto screen = weak.lock())
            screen->reloadDataAndRefreshUI();
    });
    observing_ = true;
    // Both callbacks of the switch hold the screen weakly. The screen owns the switch, so a strong
    // hold would be a cycle that keeps both alive.
    statusSwitch_->onArmedChanged = [weak] {
        if (auto screen = weak.lock())
            screen->updateTaskStatusSwitchButton();
    };
    statusSwitch_->onSend = [weak] {
        if (auto screen = weak.lock())
            screen->sendArmedStatusChange();
    };
    reloadDataAndRefreshUI();
}

// Makes each view once. The stack stays empty here: refreshUI fills the views from the task and
// decides which of them are arranged. The comment list comes last because its table takes the
// finished stack as its header.
void QZTaskDetailViewController2::setupViews()
{
    auto root = view();
    root->setBackgroundColor(kDetailBackground);
    setTitle(kTitle);
    const double width = root->bounds().width();
    std::weak_ptr<QZTaskDetailViewController2> weak = self();

    stackView_ = std::make_shared<SimpleStackView>(platform::Rect(0, 0, width, 0));
    stackView_->setBackgroundColor(kDetailBackground);
    stackView_->setMarginLeft(0);
    stackView_->setMarginRight(0);

    pathView_ = std::make_shared<platform::View>(platform::Rect(0, 0, width, kPathHeight));
    pathView_->setBackgroundColor(platform::Color::whiteColor());
    // The button inside is placed by its frame and gives the row no height, so the constraint has
    // to.
    qzAddHeightConstraint(pathView_, kPathHeight);
    pathButton_ = std::make_shared<platform::Button>(platform::Rect(14, 0, width - 28, kPathHeight));
    pathButton_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    pathButton_->setTitleColor(platform::Color::rgb(40, 136, 229));
    pathButton_->setAccessibilityIdentifier("taskPath");
    pathButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto screen = weak.lock())
            screen->pathButtonClick();
    });
    pathView_->addSubview(pathButton_);

    // A plain label leaves out inline pictures: the title ends in one.
    taskNameLabel_ = std::make_shared<platform::AttributedLabel>(platform::Rect(0, 0, width - 28, 24));
    taskNameLabel_->setFont(platform::Font::boldSystemFont(18));
    taskNameLabel_->setNumberOfLines(0);
    taskNameLabel_->setAccessibilityIdentifier("taskName");
    // The tap is attached once for good; updateTitle turns it on or off through the label's user
    // interaction, according to the user's rights.
    taskNameLabel_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto screen = weak.lock())
            screen->beginEditTaskName();
    }));

    descriptionLabel_ = std::make_shared<MZEmojiLabel>(platform::Rect(0, 0, width - 28, 20));
    descriptionLabel_->setFont(platform::Font::systemFont(16));
    descriptionLabel_->setNumberOfLines(100);
    // Stays on for readers without edit rights too: with a text present the tap opens the
    // description screen.
    descriptionLabel_->setUserInteractionEnabled(true);
    descriptionLabel_->setAccessibilityIdentifier("taskDescription");
    // A description longer than its 100 lines ends in a blue " [查看全部]".
    platform::TextAttributes tokenText;
    tokenText.font = platform::Font::systemFont(16);
    tokenText.color = platform::Color::hex(0x666666);
    platform::TextAttributes tokenLink = tokenText;
    tokenLink.color = platform::Color::rgb(40, 136, 229);
    platform::AttributedString token(" ", tokenText);
    token.append("[查看全部]", tokenLink);
    descriptionLabel_->setAttributedTruncationToken(token);
    descriptionLabel_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto screen = weak.lock())
            screen->onEditDescription();
    }));

    taskPropertyView_ = QRBTaskPropertyView::viewFromNib();

    // The width leaves out the margins that stackEntries puts beside this row: 17 + 17 = 34. The
    // name and the description have 14 + 14 = 28 in the same way.
    statusView_ = std::make_shared<platform::View>(platform::Rect(0, 0, width - 34, kStatusHeight));
    qzAddHeightConstraint(statusView_, kStatusHeight);
    statusButton_ = std::make_shared<platform::Button>(platform::Rect(0, 0, width - 34, kStatusHeight));
    statusButton_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    statusButton_->setCornerRadius(3);
    statusButton_->setTitleColor(platform::Color::whiteColor());
    statusButton_->setAccessibilityIdentifier("taskStatusSwitch");
    statusButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto screen = weak.lock())
            screen->switchTaskStatus();
    });
    statusView_->addSubview(statusButton_);
    // The hint starts at 44 - 14 = 30 and is 12 high, so it ends at 42, two points above the foot
    // of the button. It is added after the button so that it lies over it.
    statusCancelLabel_ = std::make_shared<platform::Label>(platform::Rect(0, kStatusHeight - 14, width - 34, 12));
    statusCancelLabel_->setText("再次点击撤销");
    statusCancelLabel_->setFont(platform::Font::systemFont(10));
    statusCancelLabel_->setTextColor(platform::Color::whiteColor());
    statusCancelLabel_->setTextAlignment(platform::TextAlignment::Center);
    statusCancelLabel_->setHidden(true);
    statusView_->addSubview(statusCancelLabel_);

    createInfoLabel_ = std::make_shared<platform::Label>(platform::Rect(0, 0, width, kCreatorHeight));
    createInfoLabel_->setFont(platform::Font::systemFont(12));
    qzAddHeightConstraint(createInfoLabel_, kCreatorHeight);

    likeView_ = QZWorkDetailLikeView::viewFromNib();
    qzAddHeightConstraint(likeView_, QZWorkDetailLikeView::kHeight);

    commentList_ = std::make_shared<QZCommentTableViewController>();
    // The order of child screens: add the child, put its view in place, then tell it that it has
    // moved to its parent.
    addChildViewController(commentList_);
    auto listView = commentList_->view();
    root->addSubview(listView);
    qzStickViewToBorder(root, listView, true, true, true, true);
    commentList_->didMoveToParentViewController(this);
    // Nobody can comment at first; the right is added once a load has brought a valid task.
    commentList_->basicPermission = 0;
    commentList_->loadViewIfNeeded();
    // As the table's header the whole detail scrolls together with the comments. Its height
    // changes with the entries, hence the refreshHeader call in refreshUI.
    qrb_addViewAsHeaderOfTableView(commentList_->tableView(), stackView_, width);
    if (auto table = commentList_->tableView())
        table->setBackgroundColor(kDetailBackground);
    commentList_->refreshUI();
}

// Lists the header from top to bottom: a number is a gap, a view is a full-width row, and a triple
// is a view between its left and right margins. For a reader of a task with no path, no
// description and no switch of either kind the list is 0, 14, name, 14, panel, 0, creator, 20,
// likes, 1.
std::vector<StackStuff> QZTaskDetailViewController2::stackEntries() const
{
    const auto user = currentUserId();
    std::vector<StackStuff> entries;
    const bool hasPath = task_->parentTask() || (task_->project() && task_->project()->isValid());
    if (hasPath)
        entries.push_back(pathView_);
    else
        entries.push_back(0);
    entries.push_back(14);
    entries.push_back(StackStuff::triple(14, taskNameLabel_, 14));
    // An editor gets the row even when the description is empty, since it then holds the
    // invitation to add one. A reader gets it only when there is text.
    if (canEdit(*task_, user) || !task_->taskDesc().empty()) {
        entries.push_back(10);
        entries.push_back(StackStuff::triple(14, descriptionLabel_, 14));
    }
    entries.push_back(14);
    entries.push_back(StackStuff::triple(14, taskPropertyView_, 14));
    // Relies on the order of the enum: the actions up to Reopen have a button, the later ones
    // don't. updateTaskStatusSwitchButton makes the same test, so a new action must be placed with
    // both in mind.
    const bool showsSwitch = statusAction(*task_, user) <= TaskStatusAction::Reopen;
    if (showsSwitch) {
        entries.push_back(10);
        entries.push_back(StackStuff::triple(17, statusView_, 17));
        entries.push_back(20);
    } else {
        // The panel's switch button hangs below it.
        entries.push_back(taskPropertyView_->switchButtonShow() ? 10 : 0);
    }
    entries.push_back(createInfoLabel_);
    entries.push_back(20);
    entries.push_back(likeView_);
    entries.push_back(1);
    return entries;
}

// --- Loading and drawing ---

void QZTaskDetailViewController2::reloadDataAndRefreshUI()
{
    auto root = view();
    showHudInView(root);
    std::weak_ptr<QZTaskDetailViewController2> weak = self();
    // Needs only the id, so it serves a screen opened with a bare id as well as one opened with a
    // full task.
    KVDProjectManager::sharedManager().queryTaskWithTaskId(pageId(),
        [weak](const std::shared_ptr<QRBTask>& task, const KVDProjectManager::Message& message, StatusKind kind) {
            auto screen = weak.lock();
            if (!screen)
                return;
            hideHudInView(screen->view());
            // There is no return here: the screen is set to close, and the failure's message is
            // still shown below while it waits.
            if (isServerFailureKind(kind))
                screen->dismissCowardly();
            // On failure the task drawn before stays as it was, and the comments are not read
            // again.
            if (message) {
                taskdetail::showFailure(*message, 1.0);
                return;
            }
            // An answer with neither message nor task keeps the present task, which is simply
            // drawn again.
            if (task)
                screen->task_ = task;
            screen->refreshUI();
            if (screen->task_->isValid()) {
                // The flag is only ever added here, so a later load doesn't take the right to
                // comment away.
                screen->commentList_->basicPermission |= QZCommentTableViewController::kPermissionComment;
                screen->commentList_->refreshUI();
            }
            // Comes after task_ has been replaced, because the list's mode depends on whether the
            // loaded task is a project's.
            screen->reloadComments();
        });
}

// Closes the screen after a short wait that leaves time to read the message. Touches in the view
// are off meanwhile, so no further action starts on this task. If the user has already left, the
// weak pointer finds nothing to close.
void QZTaskDetailViewController2::dismissCowardly()
{
    view()->setUserInteractionEnabled(false);
    std::weak_ptr<QZTaskDetailViewController2> weak = self();
    platform::RunLoop::main().schedule(kVanishedCloseSeconds, [weak] {
        if (auto screen = weak.lock())
            qrb_dismissSafely(*screen);
    });
}

// Draws all of the header from task_ and fetches nothing. Before the view has loaded there is
// nothing to draw into, so it returns; viewDidLoad's own request draws later.
void QZTaskDetailViewController2::refreshUI()
{
    if (!isViewLoaded())
        return;
    updateRightButton();
    likeView_->setTask(task_);
    taskPropertyView_->setTask(task_);
    taskPropertyView_->updateProperty();
    updateTaskStatusSwitchButton();
    updateCreator();
    updateTitle();
    updateDescription();
    // The parent task comes before the project, as in pathButtonClick, so the title names what the
    // tap opens. With neither, the old title stays on the button, but stackEntries leaves the row
    // out.
    if (const auto& parent = task_->parentTask())
        pathButton_->setTitle("上级任务 : " + parent->taskName());
    else if (task_->project())
        pathButton_->setTitle("项目 : " + task_->project()->projectName());
    // Comes after the property panel has been updated, because stackEntries asks the panel whether
    // its switch button shows.
    stackView_->setArrangedStuffs(stackEntries());
    commentList_->pageId = pageId();
    commentList_->pageType = kPageType;
    commentList_->refreshHeader();
    // The task may have turned out to be a project's after the screen came in.
    if (navigationController() && navigationController()->topViewController().get() == this) {
        // Reached only when this is the top screen: a reload that answers while another screen
        // covers this one leaves the bar's colour to that screen.
        if (paintsGreen())
            KVDUI::greenIt(*this);
        else
            KVDUI::blueIt(*this);
    }
}

void QZTaskDetailViewController2::updateRightButton()
{
    // Asked again at every refresh, since the menu depends on the task's status and the user's
    // rights. The item itself is built once and kept for when it is needed again.
    if (!needMoreAction()) {
        navigationItem().setRightBarButtonItem(nullptr);
        return;
    }
    if (!moreItem_) {
        std::weak_ptr<QZTaskDetailViewController2> weak = self();
        // White on the blue and the green bar alike: the grey dots were
        // hard to see on both.
        auto dots = bundleImage(kMoreImage);
        auto button = std::make_shared<platform::Button>(platform::Rect(0, 0, 44, 44));
        button->setImage(dots ? dots->templateImage() : nullptr);
        button->setTintColor(platform::Color::whiteColor());
        button->setAccessibilityIdentifier("taskMore");
        button->setAccessibilityLabel("更多");
        button->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto screen = weak.lock())
                screen->moreAction();
        });
        moreItem_ = std::make_shared<platform::BarButtonItem>(button);
    }
    navigationItem().setRightBarButtonItem(moreItem_);
}

// Runs on every refresh and whenever the switch is armed or disarmed, so the button, its hint and
// its colour change together.
void QZTaskDetailViewController2::updateTaskStatusSwitchButton()
{
    if (!statusButton_)
        return;
    const auto action = statusAction(*task_, currentUserId());
    const bool armed = canCancel();
    statusCancelLabel_->setHidden(!armed);
    // The stack has no switch row for these actions; the title is cleared so that no text of an
    // earlier state stays on the button.
    if (action > TaskStatusAction::Reopen) {
        statusButton_->setTitle("");
        return;
    }
    const auto colors = taskdetail::statusSwitchColors(action, isProjectTask(*task_));
    statusButton_->setBackgroundColor(armed ? colors.armed : colors.normal);
    // The undo hint takes the foot of the button while armed.
    statusButton_->setContentEdgeInsets({ 0, 0, armed ? 12.0 : 0.0, 0 });
    // While armed the text speaks of the action as done, with a tick, although nothing has been
    // sent yet.
    statusButton_->setTitle(armed ? "✓" + taskdetail::statusArmedText(action) : taskdetail::statusSwitchText(action));
}

void QZTaskDetailViewController2::updateTitle()
{
    const bool editable = canEdit(*task_, currentUserId());
    // The name is struck when the task is completed or when haveComplete holds for this user. The
    // done picture below goes by the status alone, so a struck name can still end in the edit
    // picture.
    const bool struck = task_->status() == QRBTask::kStatusCompleted || haveComplete(*task_, currentUserId());
    platform::TextAttributes name;
    name.font = taskNameLabel_->font();
    name.color = struck ? platform::Color::hex(0x666666) : platform::Color::hex(0x333333);
    name.strikethrough = struck;
    platform::AttributedString title(task_->taskName(), name);
    // The space after the name stays unstruck so the line ends with the name.
    name.strikethrough = false;
    title.append(" ", name);
    if (task_->status() == QRBTask::kStatusCompleted)
        qrb_appendImage(title, bundleImage(kTitleDoneImage));
    else if (editable)
        qrb_appendImage(title, bundleImage(kTitleEditImage));
    taskNameLabel_->setAttributedText(std::move(title));
    // Without edit rights the label takes no taps; beginEditTaskName checks the rights once more
    // before it opens the editor.
    taskNameLabel_->setUserInteractionEnabled(editable);
}

void QZTaskDetailViewController2::updateDescription()
{
    const auto font = platform::Font::systemFont(16);
    // Only editors come to see this invitation, since stackEntries drops the empty row for others.
    // It looks like a link, green for a project's task and blue for the rest.
    if (task_->taskDesc().empty()) {
        platform::TextAttributes invitation;
        invitation.font = font;
        invitation.color = isProjectTask(*task_) ? platform::Color::rgb(26, 179, 148) : platform::Color::rgb(40, 136, 229);
        invitation.underline = true;
        descriptionLabel_->setText(platform::AttributedString("添加任务描述", invitation));
    } else {
        descriptionLabel_->setTextColor(platform::Color::hex(0x666666));
        descriptionLabel_->setLineSpacing(4);
        descriptionLabel_->setText(task_->taskDesc());
    }
    // Has to follow setText, as the scopes are applied to the text the label now holds.
    qrb_addAtScopeForContacts(*descriptionLabel_, task_->atScopeInfo());
}

void QZTaskDetailViewController2::onEditDescription()
{
    auto screen = std::make_shared<KVDProjectTaskDescriptionViewController>();
    screen->setTask(task_);
    // With a text the description screen opens for reading; only an empty description goes
    // straight to the editor.
    if (!task_->taskDesc().empty()) {
        openViewController(screen);
        return;
    }
    // Straight into the editor; the description screen under it leaves
    // together with the editor.
    auto navigation = navigationController();
    if (!navigation)
        return;
    navigation->pushViewController(screen, false);
    openViewController(screen->getTextVC());
}

void QZTaskDetailViewController2::updateCreator()
{
    const auto& creator = task_->createdByUser();
    // Without a creator the name is left blank and the line still shows the date, as happens with
    // a task that has only its id so far.
    createInfoLabel_->setText("  由 " + (creator ? creator->fullname() : std::string()) + " 创建于 "
                              + formatedDateStringStyle01(task_->createdAt()));
    createInfoLabel_->setTextColor(platform::Color::hex(0x999999));
}

void QZTaskDetailViewController2::reloadComments()
{
    commentList_->pageId = pageId();
    commentList_->pageType = kPageType;
    commentList_->customIAVmode = isProjectTask(*task_) ? 3 : 7;
    commentList_->reloadComments();
}

// The first appearance, pushed or presented, doesn't ask for the task because viewDidLoad has just
// done so. A task that isn't valid is not read again here either.
void QZTaskDetailViewController2::viewWillAppear(bool animated)
{
    KVDShareColorViewController::viewWillAppear(animated);
    // Back from a screen above (an editor, a property screen): read again.
    if (!isMovingToParentViewController() && !isBeingPresented() && task_->isValid())
        reloadDataAndRefreshUI();
}

void QZTaskDetailViewController2::viewWillDisappear(bool animated)
{
    // True only when the screen leaves its parent, not when another screen covers it. The caller
    // gets the task as last loaded or saved, which may be a different object from the one it
    // passed in.
    if (isMovingFromParentViewController() && onReturn)
        onReturn(task_);
    KVDShareColorViewController::viewWillDisappear(animated);
}

// --- Editing and the path ---

std::shared_ptr<KVDProjectGetTextViewController> QZTaskDetailViewController2::getTextVC()
{
    // The editor is made at the first use and kept; the settings in this block are applied once.
    if (!getTextVC_) {
        getTextVC_ = std::make_shared<KVDProjectGetTextViewController>();
        getTextVC_->setIsProject(isProjectTask(*task_));
        getTextVC_->setBackTitle("返回");
        getTextVC_->setNavTitle("任务名称");
        getTextVC_->setSendTitle("完成");
        getTextVC_->setHintText("请输入任务名称...");
        getTextVC_->setMaxLength(500);
        // Weak because the screen keeps the editor: a strong delegate would tie the two into a
        // cycle.
        getTextVC_->setDelegate(std::weak_ptr<QZGetTextViewControllerDelegate>(self()));
        getTextVC_->setCustomIAVmodes(0);
    }
    // Filled in at every opening, which drops text left from an abandoned edit and picks up a name
    // changed elsewhere.
    getTextVC_->setMyText(task_->taskName());
    getTextVC_->updateUIandContent();
    getTextVC_->setRightBarButtonItemEnabled();
    return getTextVC_;
}

void QZTaskDetailViewController2::beginEditTaskName()
{
    if (!canEdit(*task_, currentUserId()))
        return;
    openViewController(getTextVC());
}

void QZTaskDetailViewController2::getTextViewControllerDidEnterText(QZGetTextViewController& editor)
{
    // The new name goes into a copy, so a failed save leaves the shown task untouched.
    auto copy = task_->copy();
    copy->setTaskName(editor.myText());
    showGlobalLoading();
    std::weak_ptr<QZTaskDetailViewController2> weak = self();
    KVDProjectManager::sharedManager().editTask(copy,
        [weak](const std::shared_ptr<QRBTask>& saved, const KVDProjectManager::Message& message, StatusKind) {
            // Comes before the check of the screen: the loading sign is global and must go even if
            // the screen has gone.
            hideGlobalLoading();
            auto screen = weak.lock();
            if (!screen)
                return;
            // On failure the editor stays open with the typed name, so the user can send it again.
            if (message) {
                taskdetail::showFailure(*message, 1.0);
                return;
            }
            screen->task_ = saved;
            screen->refreshUI();
            AlertBox::showMessage(kTitleSaved, 1.0);
            if (screen->getTextVC_)
                qrb_dismissSafely(*screen->getTextVC_);
        });
}

void QZTaskDetailViewController2::pathButtonClick()
{
    if (const auto& parent = task_->parentTask()) {
        // Only the parent's id is passed on; the new screen loads the rest itself.
        openViewController(instanceWithTaskId(parent->objectId()));
        return;
    }
    if (task_->project() && task_->project()->isValid()) {
        // The board belongs to another module and is found by name; when the registry makes none,
        // the tap does nothing.
        if (auto board = ScreenFactoryRegistry::make(kProjectBoardScreen, task_->project()->objectId()))
            openViewController(board);
    }
}

// --- The status switch ---

void QZTaskDetailViewController2::switchTaskStatus()
{
    // The switch decides what the tap does: arm, undo or refuse. Nothing follows from the result
    // here, because redrawing and sending come back through onArmedChanged and onSend.
    const auto tap = statusSwitch_->tap(canOpenOrCloseTask(*task_, currentUserId()));
    if (tap == taskdetail::TaskStatusSwitch::Tap::Refused)
        return;
}

// Called by the switch once the armed change is due. The action is worked out now, from the task
// as it stands, not when the button was tapped. The success block holds the screen strongly so
// that the parent's screen is told even if the user has left; the other two only touch this
// screen, so a weak hold is enough.
void QZTaskDetailViewController2::sendArmedStatusChange()
{
    std::weak_ptr<QZTaskDetailViewController2> weak = self();
    auto screen = self();
    taskdetail::sendStatusChange(task_, statusAction(*task_, currentUserId()),
        { [screen](const std::shared_ptr<QRBTask>& changed) {
              if (screen->fromFatherTask && screen->updateFatherBlock)
                  screen->updateFatherBlock();
              screen->task_ = changed;
              screen->refreshUI();
          },
          [weak] {
              if (auto s = weak.lock())
                  s->reloadDataAndRefreshUI();
          },
          [weak] {
              if (auto s = weak.lock())
                  s->dismissCowardly();
          } });
}

// --- The More menu, delete and favourite ---

bool QZTaskDetailViewController2::needMoreAction() const
{
    const auto user = currentUserId();
    // Builds the same menu as moreAction, so the button is there exactly when the sheet would have
    // something to offer.
    return !taskdetail::moreMenu(needTreasure, statusAction(*task_, user), canDelete(*task_, user)).isEmpty();
}

void QZTaskDetailViewController2::moreAction()
{
    const auto user = currentUserId();
    const auto menu = taskdetail::moreMenu(needTreasure, statusAction(*task_, user), canDelete(*task_, user));
    if (menu.isEmpty())
        return;
    auto sheet = platform::AlertController::create("", "", platform::AlertControllerStyle::ActionSheet);
    std::weak_ptr<QZTaskDetailViewController2> weak = self();
    const auto titles = menu.sheetTitles();
    // Stops one short of the end because the last title is the cancel item, added after the loop
    // in its own style. With three titles i takes 0 and 1. Written as i + 1 < size so that an
    // empty list can't wrap the unsigned count.
    for (std::size_t i = 0; i + 1 < titles.size(); ++i) {
        // Delete, when offered, is the first entry, so index 0 is the one marked as destructive.
        const auto style = menu.hasDelete && i == 0 ? platform::AlertActionStyle::Destructive
                                                     : platform::AlertActionStyle::Default;
        // Each action keeps its own copy of the menu, so i still finds the command that was shown,
        // even if the task was replaced while the sheet was open.
        sheet->addAction(platform::AlertAction::create(titles[i], style, [weak, menu, i](platform::AlertAction&) {
            auto screen = weak.lock();
            const auto command = menu.commandAt(i);
            if (!screen || !command)
                return;
            if (*command == taskdetail::kDeleteItem)
                screen->deleteTask();
            else
                screen->handleActionCmd(*command);
        }));
    }
    sheet->addAction(platform::AlertAction::create(taskdetail::kCancelItem, platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

void QZTaskDetailViewController2::handleActionCmd(const std::string& command)
{
    if (taskdetail::isStatusCommand(command)) {
        // The menu arms the switch just as the button does, so the change can still be undone
        // there. If it is armed already, the choice changes nothing.
        if (!statusSwitch_->isArmed())
            statusSwitch_->arm();
    } else if (command == taskdetail::kTreasureItem) {
        doTreasure();
    }
}

void QZTaskDetailViewController2::deleteTask()
{
    auto alert = platform::AlertController::create("确认删除?", "任务删除后不可撤回\n其所有资料都将从项目中移除",
                                                   platform::AlertControllerStyle::Alert);
    std::weak_ptr<QZTaskDetailViewController2> weak = self();
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        if (auto screen = weak.lock())
            screen->handleDelete();
    }));
    presentViewController(alert, true);
}

void QZTaskDetailViewController2::handleDelete()
{
    // Checked again here because a load or a notification may have replaced the task while the
    // question was open.
    if (!canDelete(*task_, currentUserId())) {
        AlertBox::showMessage("你没有权限删除这个任务", 1.0);
        return;
    }
    showHudInView(view(), "删除中");
    // Held strongly until the answer, so that the parent's screen and onDelete hear of the
    // deletion even if the user leaves meanwhile.
    auto screen = self();
    KVDProjectManager::sharedManager().deleteTaskOfId(pageId(),
        [screen](const KVDProjectManager::Message& message, StatusKind) {
            hideHudInView(screen->view());
            if (message) {
                taskdetail::showFailure(*message, 1.0);
                return;
            }
            if (screen->fromFatherTask && screen->updateFatherBlock)
                screen->updateFatherBlock();
            AlertBox::showMessage("删除成功", 1.0);
            if (screen->onDelete)
                screen->onDelete(screen->task_);
            // For the delayed close a weak hold will do: a screen that is already gone needs no
            // closing.
            std::weak_ptr<QZTaskDetailViewController2> weak = screen;
            platform::RunLoop::main().schedule(kDeletedCloseSeconds, [weak] {
                if (auto s = weak.lock())
                    qrb_dismissSafely(*s);
            });
        });
}

// Hands the store the task's id, its creator's id, the page type and a dictionary cut down from
// the serialized task. The result is not looked at, and nothing on this screen is redrawn.
void QZTaskDetailViewController2::doTreasure()
{
    TreasureStore::currentStore().treasureWorkItemWithItemId(pageId(), task_->createdById(), kPageType,
        QZWorkStatusDetailViewController::slimWorkDetailDictionaryForTreasure(task_->serializedDictionary()));
}
