/*
 * Loads the current user's open tasks and shows them as a table of three titled groups. Loading
 * starts once the table exists; the reply is checked, stored as three groups and followed by a
 * reload, after which the table pulls counts, cells and headers from those groups. Cell filling
 * and taps share one bounds-checked lookup, so a path outside the groups yields no task. A tap on
 * a valid task opens its detail screen, or a placeholder for it.
 */
#include "projects/KVDProjectTaskViewController.h"

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "shell/QZPlaceholderViewController.h"
#include "tasks/KVDProjectManager.h"
#include "tasks/KVDProjectTaskSubListViewController.h"
#include "tasks/QRBTask.h"
#include "tasks/QRBTaskCellStyle1.h"
#include "tasks/TaskScreenRequests.h"

namespace {

// All or nothing for one group: a single null or invalid task makes the whole group come back
// empty, while the other groups are judged on their own. An empty input stays empty.
std::vector<std::shared_ptr<QRBTask>> undoTasksOrNone(const std::vector<std::shared_ptr<QRBTask>>& tasks)
{
    for (const auto& task : tasks)
        if (!task || !task->isValid())
            return {};
    return tasks;
}

} // namespace

KVDProjectTaskViewController::KVDProjectTaskViewController() = default;

KVDProjectTaskViewController::~KVDProjectTaskViewController()
{
    // The table is shared through tableView() and may outlive this controller, so both links back
    // are cut here. The table is null if the view was never loaded.
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

void KVDProjectTaskViewController::viewDidLoad()
{
    KVDViewController::viewDidLoad();
    setTitle(kTitle);
    // Must come before load(), whose reply reloads this table without a null check.
    tableView_ = addGroundTable(*this, view()->bounds(), platform::TableViewStyle::Plain, platform::TableViewCellSeparatorStyle::None);
    load();
}

void KVDProjectTaskViewController::load()
{
    showHudInView(view());
    // The query can outlast the screen. A weak pointer lets the screen go meanwhile, and the reply
    // then does nothing.
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    KVDProjectManager::sharedManager().queryUndoTasksForCurrentUserThenDo(
        [weak](const KVDProjectManager::Tasks& today, const KVDProjectManager::Tasks& overdue, const KVDProjectManager::Tasks& later,
               const std::optional<std::string>& message, StatusKind) {
            auto screen = std::static_pointer_cast<KVDProjectTaskViewController>(weak.lock());
            if (!screen)
                return;
            // Runs ahead of the message check, so the progress display goes away on success and on
            // failure alike.
            hideHudInView(screen->view());
            if (message) {
                AlertBox::showMessage(*message, kMessageSeconds);
                return;
            }
            // Always three groups, in the order of kGroupTitles; an empty group keeps its place so
            // that section numbers still match the titles.
            screen->tableViewProjectTasks_ = { undoTasksOrNone(today), undoTasksOrNone(overdue), undoTasksOrNone(later) };
            screen->tableView_->reloadData();
        });
}

// Signs are tested before the casts to size_t, since a negative index would turn into a huge one.
// With groups of 2, 0 and 3 tasks, section 2 row 2 gives the last task, and section 1 row 0 gives
// null.
std::shared_ptr<QRBTask> KVDProjectTaskViewController::taskAt(const platform::IndexPath& path) const
{
    if (path.section < 0 || std::size_t(path.section) >= tableViewProjectTasks_.size())
        return nullptr;
    const auto& group = tableViewProjectTasks_[std::size_t(path.section)];
    return path.row >= 0 && std::size_t(path.row) < group.size() ? group[std::size_t(path.row)] : nullptr;
}

int KVDProjectTaskViewController::numberOfRows(platform::TableView&, int section)
{
    return section >= 0 && std::size_t(section) < tableViewProjectTasks_.size() ? int(tableViewProjectTasks_[std::size_t(section)].size()) : 0;
}

std::shared_ptr<platform::TableViewCell> KVDProjectTaskViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    // The cast gives null both when there is nothing to reuse and when the cell is of another
    // type; either way a new cell is made.
    auto cell = std::dynamic_pointer_cast<QRBTaskCellStyle1>(table.dequeueReusableCell(QRBTaskCellStyle1::kReuseIdentifier));
    if (!cell)
        cell = std::make_shared<QRBTaskCellStyle1>();
    cell->setTask(taskAt(path));
    return cell;
}

std::optional<double> KVDProjectTaskViewController::heightForRow(platform::TableView&, const platform::IndexPath&)
{
    return QRBTaskCellStyle1::heightForTask();
}

std::optional<double> KVDProjectTaskViewController::heightForHeader(platform::TableView& table, int section)
{
    // An empty group gets a header of practically no height, which matches the missing view from
    // viewForHeader.
    return numberOfRows(table, section) > 0 ? kHeaderHeight : 0.00001;
}

std::shared_ptr<platform::View> KVDProjectTaskViewController::viewForHeader(platform::TableView& table, int section)
{
    // Also guards the title lookup below: a negative section counts zero rows, and anything above
    // 2 would read past the three titles.
    if (numberOfRows(table, section) == 0 || section > 2)
        return nullptr;
    auto header = std::make_shared<platform::View>(platform::Rect(0, 0, table.bounds().width(), kHeaderHeight));
    header->setClipsToBounds(true);
    auto label = std::make_shared<platform::Label>(platform::Rect(14, 0, table.bounds().width() - 14, kHeaderHeight));
    label->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    label->setFont(platform::Font::systemFont(12));
    label->setTextColor(platform::Color::white(0.4));
    label->setText(kGroupTitles[section]);
    header->addSubview(label);
    return header;
}

void KVDProjectTaskViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    // Comes before the checks, so the row loses its selection even when no screen opens.
    table.deselectRow(path, true);
    auto task = taskAt(path);
    if (!task || !task->isValid())
        return;
    TaskDetailRequest request;
    request.task = task;
    request.pageId = task->objectId();
    openViewController(QZPlaceholderViewController::screenOrPlaceholder(KVDProjectTaskSubListViewController::kTaskDetail, request, task->taskName()));
}
