/*
 * Lists the contacts of a task's superScopeInfo and lets those who may edit the task remove them
 * or pick others. The table works from entries_, which numberOfRows fills from the task, so that
 * cells and taps index the same list that was counted. Edits are made on a copy and sent by save,
 * whose answer replaces task_, reloads the table and chooses between table and empty state. The
 * task has to be set before the view loads, because the add button is decided there.
 */
#include "tasks/KVDProjectTaskScopeViewController.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/ArrayAdditions.h"
#include "SDK/categories/views/TableViewAdditions.h"
#include "contacts/QZContactBookViewController.h"
#include "platform/ui/NavigationController.h"
#include "tasks/QRBTask.h"
#include "tasks/TaskContactCell.h"
#include "tasks/TaskEditing.h"
#include "tasks/TaskRules.h"

namespace {

constexpr const char* kNoScopeTitle = "暂无抄送人";
constexpr const char* kNoScopeContent = "抄送的同事可以查看任务";
constexpr const char* kNoScopeImage = "project_task_no_scope.png";

} // namespace

KVDProjectTaskScopeViewController::KVDProjectTaskScopeViewController()
    : KVDShareColorViewController("KVDProjectTaskScopeViewController")
{
}

// Only the right to edit counts; the task's status is not looked at here.
bool KVDProjectTaskScopeViewController::canChange() const
{
    return task_ && canEdit(*task_, QZUser::currentUser().userId());
}

void KVDProjectTaskScopeViewController::viewDidLoad()
{
    KVDShareColorViewController::viewDidLoad();
    setTitle(kTitle);
    auto root = view();
    root->setBackgroundColor(taskscreens::kListBackground);
    empty_ = taskscreens::makeEmptyState(*root, kNoScopeImage, kNoScopeTitle, kNoScopeContent);
    tableView_ = taskscreens::makeTable(*root, taskscreens::kListBackground);
    tableView_->registerCell(KVDProjectTaskScopeCell::kReuseIdentifier, [] { return std::make_shared<KVDProjectTaskScopeCell>(); });
    auto self = std::static_pointer_cast<KVDProjectTaskScopeViewController>(sharedFromThis());
    // Weak pointers again keep the table, which the screen owns, from owning the screen in turn.
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    // The project test comes first, so a project task has no add button even for a user who may
    // edit it.
    if (task_ && isProjectTask(*task_))
        taskscreens::removeAddButton(*this);
    else if (canChange())
        taskscreens::setAddButton(*this, [weak] {
            if (auto screen = std::dynamic_pointer_cast<KVDProjectTaskScopeViewController>(weak.lock()))
                screen->addScope();
        });
    updateHidden();
}

int KVDProjectTaskScopeViewController::numberOfRows(platform::TableView&, int)
{
    // This count also takes the snapshot that cellForRow and didSelectRow index, so it has to stay
    // in step with the number returned. Each reload passes through here and picks up the current
    // task.
    entries_ = task_ ? task_->superScopeInfo() : Contact::List();
    return int(entries_.size());
}

std::shared_ptr<platform::TableViewCell> KVDProjectTaskScopeViewController::cellForRow(platform::TableView& table,
                                                                                     const platform::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<KVDProjectTaskScopeCell>(
        table.dequeueReusableCell(KVDProjectTaskScopeCell::kReuseIdentifier, path));
    // The row is checked against the snapshot, not the task, whose list may have changed since the
    // count.
    if (!cell || path.row < 0 || std::size_t(path.row) >= entries_.size())
        return cell;
    auto contact = entries_[std::size_t(path.row)];
    cell->setContact(contact);
    cell->setCanDelete(canChange());
    qrb_showSeparatorAtIndexPath(table, path, *cell);
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    // Holds the contact itself, as its row number may no longer fit by the time the button is
    // tapped.
    cell->block = [weak, contact] {
        if (auto self = std::dynamic_pointer_cast<KVDProjectTaskScopeViewController>(weak.lock()))
            self->removeEntry(contact);
    };
    return cell;
}

std::optional<double> KVDProjectTaskScopeViewController::heightForRow(platform::TableView&, const platform::IndexPath&)
{
    return TaskContactCell::kHeight;
}

void KVDProjectTaskScopeViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    if (path.row >= 0 && std::size_t(path.row) < entries_.size() && entries_[std::size_t(path.row)])
        openProfileForId(entries_[std::size_t(path.row)]->cid());
}

void KVDProjectTaskScopeViewController::updateHidden()
{
    // Asks the task and not entries_, which stays empty until the table first counts its rows;
    // viewDidLoad needs the answer before it can rely on that.
    const bool none = !task_ || task_->superScopeInfo().empty();
    if (tableView_)
        tableView_->setHidden(none);
    empty_.setHidden(!none);
}

void KVDProjectTaskScopeViewController::removeEntry(const std::shared_ptr<Contact>& contact)
{
    if (!contact || !task_)
        return;
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    taskscreens::confirm(kDeleteQuestion, {}, [weak, contact] {
        auto self = std::dynamic_pointer_cast<KVDProjectTaskScopeViewController>(weak.lock());
        if (!self || !self->task_)
            return;
        // Starts from the task as it is when the user confirms, which may be newer than the one
        // shown when the question opened.
        auto copy = self->task_->copy();
        // The row does not tell which of the two lists its contact came from, so it is taken out
        // of both. A contact held in both would otherwise remain in the task.
        copy->setScopeInfo(qrb_arrayByRemovingObject(copy->scopeInfo(), contact));
        copy->setAtScopeInfo(qrb_arrayByRemovingObject(copy->atScopeInfo(), contact));
        self->save(copy);
    });
}

void KVDProjectTaskScopeViewController::addScope()
{
    if (!task_)
        return;
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    // Starts from the contacts already listed, so that they appear as selected and the user edits
    // the present choice.
    auto book = QZContactBookViewController::createWithSelectedContacts(task_->superScopeInfo());
    book->setSelectMode(QZContactBookViewController::kSelectModePicking);
    book->setScreenTitle(kPickerTitle);
    book->setNeedFavorite(true);
    book->setSelectContactMetaBlock([weak](const Contact::List& users, const Contact::List& departments,
                                           const Contact::List& groups) {
        auto self = std::dynamic_pointer_cast<KVDProjectTaskScopeViewController>(weak.lock());
        if (!self || !self->task_)
            return;
        auto copy = self->task_->copy();
        // Unlike a single joined list, users, departments and groups are passed on separately, and
        // the function writes the choice into the copy's scope lists.
        setScopeAndAtScopeFromNewSelectedUserContacts(*copy, users, departments, groups);
        self->save(copy);
        // Returns to this screen without waiting for the save; the list changes once the answer
        // arrives.
        if (auto navigation = self->navigationController())
            navigation->popToViewController(self.get(), true);
    });
    if (auto navigation = navigationController())
        navigation->pushViewController(book, true);
}

void KVDProjectTaskScopeViewController::save(const std::shared_ptr<QRBTask>& copy)
{
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    taskediting::saveEditedTask(copy, nullptr, [weak](const std::shared_ptr<QRBTask>& saved) {
        auto self = std::dynamic_pointer_cast<KVDProjectTaskScopeViewController>(weak.lock());
        if (!self)
            return;
        // Must come before the reload, which fills entries_ from task_; the other way round the
        // old contacts would be shown again.
        self->setTask(saved);
        if (self->tableView_)
            self->tableView_->reloadData();
        self->updateHidden();
    });
}
