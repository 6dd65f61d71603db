/*
 * Shows a task's sub-tasks in a table beneath a summary of how many are finished, and sends taps
 * on to the detail screen or the composer. Everything drawn comes from the one held task: the two
 * labels, the bar, the rows and whether there is an add row. The detail and the composer each get
 * a callback that ends in reloadDataAndRefreshUI, which fetches the task, swaps the held one and
 * redraws summary and table together. The task has to be set before the view loads, because the
 * add button is decided and the first rows are drawn there.
 */
#include "tasks/KVDProjectTaskSubListViewController.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/views/TableViewAdditions.h"
#include "SDK/customViews/AlertBox.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ValueControls.h"
#include "shell/QZPlaceholderViewController.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectManager.h"
#include "tasks/KVDProjectSubtaskCell.h"
#include "tasks/QRBTask.h"
#include "tasks/QRBTaskCellStyle1.h"
#include "tasks/TaskEditing.h"
#include "tasks/TaskRules.h"
#include "tasks/TaskScreenRequests.h"
#include "tasks/TaskScreenViews.h"

namespace {

constexpr double kSummaryHeight = 50;

} // namespace

KVDProjectTaskSubListViewController::KVDProjectTaskSubListViewController()
    : KVDShareColorViewController("KVDProjectTaskSubListViewController")
{
}

KVDProjectTaskSubListViewController::~KVDProjectTaskSubListViewController()
{
    // There is no table until viewDidLoad has run. Since tableView() shares ownership, the table
    // may outlive this screen, so its links back are cut here.
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

bool KVDProjectTaskSubListViewController::canAdd() const
{
    // Without a task nothing can be added. numberOfSections asks again whenever the table does, so
    // the add row follows the task held at that moment.
    return task_ && canEdit(*task_, QZUser::currentUser().userId());
}

std::size_t KVDProjectTaskSubListViewController::subtaskCount() const
{
    // A missing task or a missing list counts as zero. An index below this count therefore proves
    // that both pointers are set, which cellForRow and openSubtask rely on before they dereference
    // them.
    return task_ && task_->subTasks() ? task_->subTasks()->size() : 0;
}

void KVDProjectTaskSubListViewController::viewDidLoad()
{
    KVDShareColorViewController::viewDidLoad();
    setTitle(kTitle);
    auto root = view();
    root->setBackgroundColor(taskscreens::kScreenBackground);
    const double width = root->bounds().width();
    // Weak, because a strong pointer in the button's handler could keep the screen alive through
    // its own button.
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    if (canAdd())
        taskscreens::setAddButton(*this, [weak] {
            if (auto self = std::dynamic_pointer_cast<KVDProjectTaskSubListViewController>(weak.lock()))
                self->addSubTask();
        });

    auto summary = std::make_shared<platform::View>(platform::Rect(0, 0, width, kSummaryHeight));
    summary->setBackgroundColor(platform::Color::whiteColor());
    summary->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    titleLabelLeft_ = std::make_shared<platform::Label>(platform::Rect(14, 8, width / 2, 20));
    titleLabelLeft_->setFont(platform::Font::systemFont(14));
    titleLabelLeft_->setTextColor(platform::Color::rgb(51, 51, 51));
    summary->addSubview(titleLabelLeft_);
    // At a width of 320 this runs from 160 to 306, which leaves the same margin of 14 on the right
    // as the other label has on the left. The flexible left margin holds it to that edge when the
    // width changes.
    titleLabelRight_ = std::make_shared<platform::Label>(platform::Rect(width / 2, 8, width / 2 - 14, 20));
    titleLabelRight_->setFont(platform::Font::systemFont(14));
    titleLabelRight_->setTextColor(platform::Color::rgb(102, 102, 102));
    titleLabelRight_->setTextAlignment(platform::TextAlignment::Right);
    titleLabelRight_->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin);
    summary->addSubview(titleLabelRight_);
    subTasksProgressView_ = std::make_shared<platform::ProgressView>(platform::Rect(14, 36, width - 28, 4));
    subTasksProgressView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    subTasksProgressView_->setTrackTintColor(platform::Color::rgb(230, 230, 230));
    subTasksProgressView_->setBackgroundColor(platform::Color::rgb(230, 230, 230));
    summary->addSubview(subTasksProgressView_);
    root->addSubview(summary);

    tableView_ = taskscreens::makeTable(*root, taskscreens::kScreenBackground);
    // Replaces the frame makeTable chose, so that the table starts under the summary: a root 600
    // high leaves it 550.
    tableView_->setFrame({ 0, kSummaryHeight, width, root->bounds().height() - kSummaryHeight });
    // Both identifiers must be registered before the table asks for rows, since cellForRow
    // dequeues by them.
    tableView_->registerCell(QRBTaskCellStyle1::kReuseIdentifier, [] { return std::make_shared<QRBTaskCellStyle1>(); });
    tableView_->registerCell(KVDProjectSubtaskCell::kReuseIdentifier, [] { return std::make_shared<KVDProjectSubtaskCell>(); });
    auto self = std::static_pointer_cast<KVDProjectTaskSubListViewController>(sharedFromThis());
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    // Only now do the labels and the bar exist; an earlier call would have skipped them and left
    // the summary blank.
    updateTitleView();
    tableView_->reloadData();
}

void KVDProjectTaskSubListViewController::viewWillDisappear(bool animated)
{
    // The base paints the bar blue on every disappearance. Unhiding it is kept for when this
    // screen is itself closed or popped, and is not done when another screen merely covers it.
    KVDShareColorViewController::viewWillDisappear(animated);
    // The inline composer hides the bar while the keyboard is up.
    if (isBeingDismissed() || isMovingFromParentViewController())
        if (auto navigation = navigationController())
            navigation->setNavigationBarHidden(false, true);
}

void KVDProjectTaskSubListViewController::updateTitleView()
{
    // May run before the view has loaded, hence the check on each control. Without a task a
    // default summary is drawn.
    const auto summary = task_ ? taskediting::summaryOfSubtasks(*task_) : taskediting::SubtaskSummary {};
    if (titleLabelLeft_)
        titleLabelLeft_->setText(std::to_string(summary.count) + "个子任务");
    if (titleLabelRight_)
        titleLabelRight_->setText(std::to_string(summary.completed) + "/" + std::to_string(summary.count));
    if (subTasksProgressView_)
        subTasksProgressView_->setProgress(float(summary.progress));
}

int KVDProjectTaskSubListViewController::numberOfRows(platform::TableView&, int section)
{
    // Section 1 exists only while canAdd holds, and its single row is the one that starts a new
    // sub-task.
    return section == 0 ? int(subtaskCount()) : 1;
}

std::shared_ptr<platform::TableViewCell> KVDProjectTaskSubListViewController::cellForRow(platform::TableView& table,
                                                                                       const platform::IndexPath& path)
{
    if (path.section == 1)
        return table.dequeueReusableCell(KVDProjectSubtaskCell::kReuseIdentifier, path);
    auto cell = std::dynamic_pointer_cast<QRBTaskCellStyle1>(table.dequeueReusableCell(QRBTaskCellStyle1::kReuseIdentifier, path));
    // setTask can change the list without a reload, so a row the table still remembers may lie
    // past the end; it then gets a cell with no task set.
    if (cell && std::size_t(path.row) < subtaskCount()) {
        cell->setTask((*task_->subTasks())[std::size_t(path.row)]);
        qrb_showSeparatorAtIndexPath(table, path, *cell, 35, 0);
    }
    return cell;
}

std::optional<double> KVDProjectTaskSubListViewController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    return path.section == 0 ? QRBTaskCellStyle1::heightForTask() : KVDProjectSubtaskCell::kHeight;
}

std::optional<double> KVDProjectTaskSubListViewController::heightForHeader(platform::TableView&, int section)
{
    // The gap of 20 parts the add row from the sub-tasks; section 0 has no header.
    return section == 1 ? 20.0 : 0.0;
}

std::shared_ptr<platform::View> KVDProjectTaskSubListViewController::viewForHeader(platform::TableView& table, int section)
{
    if (section != 1)
        return nullptr;
    auto header = std::make_shared<platform::View>(platform::Rect(0, 0, table.bounds().width(), 20));
    header->setBackgroundColor(taskscreens::kScreenBackground);
    return header;
}

void KVDProjectTaskSubListViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    if (path.section == 1)
        addSubTask();
    else
        openSubtask(std::size_t(path.row));
}

void KVDProjectTaskSubListViewController::openSubtask(std::size_t index)
{
    // Also covers a missing task or list, for which the count is 0.
    if (index >= subtaskCount())
        return;
    auto listed = (*task_->subTasks())[index];
    if (!listed)
        return;
    // The detail gets its own copy: a listed sub-task pointing back at the
    // task that lists it would keep both alive for ever.
    auto sub = listed->copy();
    sub->setParentTask(task_);
    TaskDetailRequest request;
    request.task = sub;
    request.pageId = sub->objectId();
    request.fromFatherTask = true;
    // The detail keeps this screen alive while it exists.
    auto self = std::static_pointer_cast<KVDProjectTaskSubListViewController>(sharedFromThis());
    // Owning this screen is acceptable here because no member of it holds the detail in return,
    // unlike the composer below.
    request.updateFatherBlock = [self] { self->reloadDataAndRefreshUI(true); };
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(kTaskDetail, request, sub->taskName()));
}

void KVDProjectTaskSubListViewController::addSubTask()
{
    // Only the presence of a task is checked. The right to edit is settled by the add button and
    // the add row, so any other caller must ask canAdd first.
    if (!task_)
        return;
    CardboardComposerRequest request;
    request.project = task_->project();
    request.parentTaskId = task_->objectId();
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    // Weak, unlike the detail's callback: cardboardComposer_ holds the composer, and a strong
    // pointer here could close a circle of screen, composer and block.
    request.block = [weak] {
        if (auto self = std::dynamic_pointer_cast<KVDProjectTaskSubListViewController>(weak.lock()))
            self->reloadDataAndRefreshUI();
    };
    cardboardComposer_ = QZPlaceholderViewController::screenOrPlaceholder(kCardboardComposer, request, "新建子任务");
    presentViewController(cardboardComposer_, true);
}

void KVDProjectTaskSubListViewController::reloadDataAndRefreshUI(bool announce)
{
    if (!task_)
        return;
    showGlobalLoading();
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    KVDProjectManager::sharedManager().queryTaskWithTaskId(task_->objectId(),
        [weak, announce](const std::shared_ptr<QRBTask>& answered, const KVDProjectManager::Message& message, StatusKind) {
            // Done before any early return, so that the global indicator goes away even if the
            // request failed or this screen has been closed meanwhile.
            hideGlobalLoading();
            // Tested before the screen is looked up, so a failure is reported even after the
            // screen has gone. The held task and its rows stay as they were.
            if (message) {
                taskediting::showSaveFailure(*message);
                return;
            }
            auto self = std::dynamic_pointer_cast<KVDProjectTaskSubListViewController>(weak.lock());
            if (!self || !answered)
                return;
            // The swap comes before the redraw because the summary and the data source methods all
            // read task_. It can happen more than once per call, as each answer runs this block.
            self->task_ = answered;
            self->updateTitleView();
            if (self->tableView_)
                self->tableView_->reloadData();
            // Posted after the swap, so an observer that asks this screen for its task gets the
            // answered one.
            if (announce)
                platform::NotificationCenter::defaultCenter().post(KVDProjectManager::kTaskSavedNotification, answered.get(),
                                                                   Json { { "taskId", answered->objectId() } });
        });
}
