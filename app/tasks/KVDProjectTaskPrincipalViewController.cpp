/*
 * Lists a task's principals in two sections, unfinished and finished, and lets permitted users add
 * or remove them. Every edit takes one path: a picker or a confirmed deletion copies the current
 * task, changes the copy's lists and hands it to save, whose answer replaces task_ and refreshes
 * the table. The rows are read from task_ through section(), so there is no second list to keep in
 * step. The add button is decided once, in viewDidLoad, so the task has to be set before the view
 * loads.
 */
#include "tasks/KVDProjectTaskPrincipalViewController.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/ArrayAdditions.h"
#include "SDK/categories/views/TableViewAdditions.h"
#include "contacts/QZContactBookViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDSelectMemberManager.h"
#include "tasks/QRBTask.h"
#include "tasks/TaskContactCell.h"
#include "tasks/TaskEditing.h"
#include "tasks/TaskRules.h"

namespace {

constexpr const char* kNoPrincipalTitle = "暂无负责人";
constexpr const char* kNoPrincipalContent = "点击右上角添加负责人";
constexpr const char* kNoPrincipalImage = "project_task_no_principal.png";

} // namespace

KVDProjectTaskPrincipalViewController::KVDProjectTaskPrincipalViewController()
    : KVDShareColorViewController("KVDProjectTaskPrincipalViewController")
{
}

// All three conditions must hold: the user may edit the task, it is not completed, and
// isOnlyPrincipal is false for that user. The answer is worked out afresh on each call, so the
// delete buttons and the empty state's hint follow a newly saved task.
bool KVDProjectTaskPrincipalViewController::canManage() const
{
    if (!task_)
        return false;
    const auto me = QZUser::currentUser().userId();
    return canEdit(*task_, me) && task_->status() != QRBTask::kStatusCompleted && !isOnlyPrincipal(*task_, me);
}

void KVDProjectTaskPrincipalViewController::viewDidLoad()
{
    KVDShareColorViewController::viewDidLoad();
    setTitle(kTitle);
    auto root = view();
    root->setBackgroundColor(taskscreens::kListBackground);
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    if (canManage())
        taskscreens::setAddButton(*this, [weak] {
            if (auto self = std::dynamic_pointer_cast<KVDProjectTaskPrincipalViewController>(weak.lock()))
                self->addMore();
        });
    // Both the empty state and the table are built whatever the task holds, since a later save can
    // turn one case into the other; updateHidden picks which one shows.
    empty_ = taskscreens::makeEmptyState(*root, kNoPrincipalImage, kNoPrincipalTitle, kNoPrincipalContent);
    tableView_ = taskscreens::makeTable(*root, taskscreens::kListBackground);
    tableView_->registerCell(KVDProjectTaskPrincipalCell::kReuseIdentifier,
        [] { return std::make_shared<KVDProjectTaskPrincipalCell>(); });
    auto self = std::static_pointer_cast<KVDProjectTaskPrincipalViewController>(sharedFromThis());
    // The table gets weak pointers because the screen owns it; strong ones would keep both alive.
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    updateHidden();
}

// Index 0 gives the unfinished principals and any other index the finished ones. The static empty
// list gives the returned reference something lasting to refer to when there is no task.
const Contact::List& KVDProjectTaskPrincipalViewController::section(int index) const
{
    static const Contact::List none;
    if (!task_)
        return none;
    return index == 0 ? task_->uncompletedPrincipalUsers() : task_->completedPrincipalUsers();
}

int KVDProjectTaskPrincipalViewController::numberOfRows(platform::TableView&, int index)
{
    return int(section(index).size());
}

std::shared_ptr<platform::TableViewCell> KVDProjectTaskPrincipalViewController::cellForRow(platform::TableView& table,
                                                                                         const platform::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<KVDProjectTaskPrincipalCell>(
        table.dequeueReusableCell(KVDProjectTaskPrincipalCell::kReuseIdentifier, path));
    const auto& list = section(path.section);
    // A row outside the list gets its cell back without a contact being set, instead of reading
    // past the end.
    if (!cell || path.row < 0 || std::size_t(path.row) >= list.size())
        return cell;
    auto contact = list[std::size_t(path.row)];
    cell->setContact(contact);
    cell->setChecked(path.section == 1);
    cell->setCanDelete(canManage());
    qrb_showSeparatorAtIndexPath(table, path, *cell, 0, 0);
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    const int sectionIndex = path.section;
    // The handler keeps the contact and not its row, because row numbers shift once someone is
    // removed. It is set anew each time, since a reused cell would otherwise still act on its
    // former contact.
    cell->block = [weak, contact, sectionIndex] {
        if (auto self = std::dynamic_pointer_cast<KVDProjectTaskPrincipalViewController>(weak.lock()))
            self->removePrincipal(contact, sectionIndex);
    };
    return cell;
}

std::optional<double> KVDProjectTaskPrincipalViewController::heightForRow(platform::TableView&, const platform::IndexPath&)
{
    return TaskContactCell::kHeight;
}

// Uses the same emptiness test as viewForHeader, and the two must agree. With three unfinished
// principals and no finished ones, the first header is 20 high and the second takes no room.
std::optional<double> KVDProjectTaskPrincipalViewController::heightForHeader(platform::TableView&, int index)
{
    return section(index).empty() ? 0.0 : 20.0;
}

std::shared_ptr<platform::View> KVDProjectTaskPrincipalViewController::viewForHeader(platform::TableView& table, int index)
{
    if (section(index).empty())
        return nullptr;
    return taskscreens::sectionHeader(table.bounds().width(), index == 0 ? "未完成" : "已完成", taskscreens::kScreenBackground);
}

void KVDProjectTaskPrincipalViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    const auto& list = section(path.section);
    // Checks the entry as well as the range, so a null contact opens no profile.
    if (path.row >= 0 && std::size_t(path.row) < list.size() && list[std::size_t(path.row)])
        openProfileForId(list[std::size_t(path.row)]->cid());
}

// Shows either the table or the empty state, judged by the joint principal list and not by the two
// sections. It must run again after each change of task_, as save does.
void KVDProjectTaskPrincipalViewController::updateHidden()
{
    const bool none = !task_ || task_->principalUsers().empty();
    if (tableView_)
        tableView_->setHidden(none);
    empty_.setHidden(!none);
    // This text tells the user to add someone, so it shows only to those who can. It is set after
    // the empty state as a whole, so that this narrower rule has the last word.
    if (empty_.content)
        empty_.content->setHidden(!(none && canManage()));
}

void KVDProjectTaskPrincipalViewController::removePrincipal(const std::shared_ptr<Contact>& contact, int sectionIndex)
{
    if (!contact || !task_)
        return;
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    taskscreens::confirm(kDeleteQuestion, {}, [weak, contact, sectionIndex] {
        auto self = std::dynamic_pointer_cast<KVDProjectTaskPrincipalViewController>(weak.lock());
        if (!self || !self->task_)
            return;
        // The copy is taken after the answer, not when the question opens, so it starts from the
        // task as it is then, including a save that came back in between.
        auto copy = self->task_->copy();
        if (sectionIndex == 0)
            copy->setUncompletedPrincipalUsers(qrb_arrayByRemovingObject(copy->uncompletedPrincipalUsers(), contact));
        else
            copy->setCompletedPrincipalUsers(qrb_arrayByRemovingObject(copy->completedPrincipalUsers(), contact));
        // The contact is listed here as well as in its section's list. Left in, it would still
        // count in updateHidden and be preselected in the pickers.
        copy->setPrincipalUsers(qrb_arrayByRemovingObject(copy->principalUsers(), contact));
        self->save(copy);
    });
}

// Offers one of two pickers: a project task goes through the member manager with its project, any
// other through the contact book. Both start from the current principals, because the picked list
// replaces the old one instead of being added to it.
void KVDProjectTaskPrincipalViewController::addMore()
{
    if (!task_)
        return;
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    auto screen = [weak] { return std::dynamic_pointer_cast<KVDProjectTaskPrincipalViewController>(weak.lock()); };
    if (isProjectTask(*task_)) {
        // A task without a parent passes an empty parent id, which also avoids following a null
        // pointer.
        KVDSelectMemberManager::selectMemberForTaskWithProject(task_->project(),
            task_->parentTask() ? task_->parentTask()->objectId() : std::string(), task_->principalUsers(),
            [screen](const Contact::List& picked) {
                auto self = screen();
                if (!self || !self->task_)
                    return;
                auto copy = self->task_->copy();
                copy->setPrincipalUsers(picked);
                self->save(copy);
            });
        return;
    }
    auto book = QZContactBookViewController::createWithSelectedContacts(task_->principalUsers());
    book->setSelectMode(QZContactBookViewController::kSelectModePicking);
    book->setScreenTitle(kTitle);
    book->setNeedFavorite(true);
    book->setSelectContactMetaBlock([screen](const Contact::List& users, const Contact::List& departments,
                                             const Contact::List& groups) {
        auto self = screen();
        if (!self || !self->task_)
            return;
        // The three kinds are joined into one list in a fixed order: two users, one department and
        // one group give four entries, with the group last.
        Contact::List picked = users;
        picked.insert(picked.end(), departments.begin(), departments.end());
        picked.insert(picked.end(), groups.begin(), groups.end());
        auto copy = self->task_->copy();
        copy->setPrincipalUsers(std::move(picked));
        self->save(copy);
        // Back at once: a failure is then shown over this screen.
        if (auto navigation = self->navigationController())
            navigation->popToViewController(self.get(), true);
    });
    if (auto navigation = navigationController())
        navigation->pushViewController(book, true);
}

void KVDProjectTaskPrincipalViewController::save(const std::shared_ptr<QRBTask>& copy)
{
    // Only a weak pointer goes along, so the user can leave while the save is running; its answer
    // then finds no screen and is dropped.
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    taskediting::saveEditedTask(copy, nullptr, [weak](const std::shared_ptr<QRBTask>& saved) {
        auto self = std::dynamic_pointer_cast<KVDProjectTaskPrincipalViewController>(weak.lock());
        if (!self)
            return;
        // Comes first, because updateHidden and the reload both read task_.
        self->setTask(saved);
        self->updateHidden();
        if (self->tableView_)
            self->tableView_->reloadData();
    });
}
