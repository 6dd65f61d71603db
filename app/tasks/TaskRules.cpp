/*
 * Answers questions about one task from its own fields and a user id or clock value passed in,
 * keeping no state. Editing and the offered status action rest on two tests, whether the user is
 * the creator and whether the user is among the principals; deletion also looks at ancestors and
 * the project's leaders. The property tests count pictures, files and sub-tasks through small
 * helpers that read a missing list as zero. The cc split at the end is pure too, and its setter is
 * what writes the result into the task.
 */
#include "tasks/TaskRules.h"

#include <charconv>

#include "tasks/KVDProject.h"
#include "tasks/KVDProjectMemberContainer.h"
#include "tasks/QRBTask.h"

namespace {

// Two empty ids are equal as strings, so without the emptiness test a signed-out user would pass
// as the creator of a task that has none.
bool sameNonEmptyId(const std::string& a, const std::string& b)
{
    return !a.empty() && a == b;
}

} // namespace

bool isTaskCreator(const QRBTask& task, const std::string& userId)
{
    return sameNonEmptyId(task.createdById(), userId);
}

bool isPricipal(const QRBTask& task, const std::string& userId)
{
    return Contact::contactsContainsId(task.principalUsers(), userId);
}

bool isOnlyPrincipal(const QRBTask& task, const std::string& userId)
{
    return isPricipal(task, userId) && !isTaskCreator(task, userId);
}

bool isOnlyCreater(const QRBTask& task, const std::string& userId)
{
    return isTaskCreator(task, userId) && !isPricipal(task, userId);
}

bool isPrincipalAndCreater(const QRBTask& task, const std::string& userId)
{
    return isTaskCreator(task, userId) && isPricipal(task, userId);
}

bool haveComplete(const QRBTask& task, const std::string& userId)
{
    return Contact::contactsContainsId(task.completedPrincipalUsers(), userId);
}

bool canDelete(const QRBTask& task, const std::string& userId)
{
    // The creator of any ancestor in the root path may delete this task too. Being a principal is
    // not enough here, unlike in canEdit.
    for (const auto& ancestor : task.rootPath())
        if (ancestor && isTaskCreator(*ancestor, userId))
            return true;
    if (task.project() && task.project()->isMyLeader(userId))
        return true;
    return isTaskCreator(task, userId);
}

bool canEdit(const QRBTask& task, const std::string& userId)
{
    return isTaskCreator(task, userId) || isPricipal(task, userId);
}

bool canOpenOrCloseTask(const QRBTask& task, const std::string& userId)
{
    return canEdit(task, userId);
}

bool canChangeCustomer(const QRBTask& task, const std::string& userId)
{
    return canEdit(task, userId);
}

TaskStatusAction statusAction(const QRBTask& task, const std::string& userId)
{
    // A user who is both creator and principal skips this branch and gets the creator's actions
    // below. A mere principal who has finished may withdraw until the task itself is completed;
    // after that nothing is offered.
    if (isOnlyPrincipal(task, userId)) {
        if (!haveComplete(task, userId))
            return TaskStatusAction::CompleteMyPart;
        return task.status() != QRBTask::kStatusCompleted ? TaskStatusAction::WithdrawMyPart : TaskStatusAction::Nothing;
    }
    // Any status other than open, an unset one included, offers the creator Reopen.
    if (isTaskCreator(task, userId))
        return task.status() == QRBTask::kStatusOpen ? TaskStatusAction::ConfirmCompletion : TaskStatusAction::Reopen;
    return TaskStatusAction::Nothing;
}

bool likedByCurrentUser(const QRBTask& task, const std::string& userId)
{
    return Contact::contactsContainsId(task.likeListUsers(), userId);
}

bool isProjectTask(const QRBTask& task)
{
    // The id alone is enough, so a task whose project object has not been filled in still counts.
    if (!task.projectId().empty())
        return true;
    return task.project() && task.project()->isValid();
}

namespace {

std::size_t pictureCount(const QRBTask& task)
{
    return task.images().is_array() ? task.images().size() : 0;
}
std::size_t fileCount(const QRBTask& task)
{
    return task.accessorys() ? task.accessorys()->size() : 0;
}
std::size_t subTaskCount(const QRBTask& task)
{
    return task.subTasks() ? task.subTasks()->size() : 0;
}

} // namespace

bool isPropertyAllHaveValue(const QRBTask& task)
{
    // An unset priority is the largest signed 64-bit value, so the upper bound rejects it.
    // Pictures and files are added together, so one of either is enough, and a project task needs
    // no cc scope.
    return !task.principalUsers().empty() && task.priority() <= QRBTask::kPriorityVeryUrgent && !task.dueDate().empty()
        && pictureCount(task) + fileCount(task) > 0 && subTaskCount(task) > 0 && task.customer()
        && (!task.scopeInfo().empty() || isProjectTask(task));
}

bool isPropertyEmpty(const QRBTask& task)
{
    return task.principalUsers().empty() && task.dueDate().empty() && fileCount(task) == 0 && pictureCount(task) == 0
        && subTaskCount(task) == 0 && !task.customer() && task.scopeInfo().empty();
}

std::uint64_t nextStatusToToggle(const QRBTask& task)
{
    if (task.status() == QRBTask::kStatusOpen)
        return QRBTask::kStatusCompleted;
    if (task.status() == QRBTask::kStatusCompleted)
        return QRBTask::kStatusOpen;
    return kUnsetInteger;
}

bool overDue(const QRBTask& task, std::int64_t nowMilliseconds)
{
    std::int64_t due = 0;
    const auto& text = task.dueDate();
    // from_chars leaves due at 0 when it can read no number, which is how an empty text becomes
    // overdue. The comparison below is strict: a due date of 1000 is not overdue at 1000 but is at
    // 1001.
    std::from_chars(text.data(), text.data() + text.size(), due);
    return due < nowMilliseconds;
}

std::string descriptionForStatus(std::uint64_t status)
{
    if (status == QRBTask::kStatusCompleted)
        return "已完成";
    if (status == QRBTask::kStatusOpen)
        return "未完成";
    return "";
}

std::string descriptionForPriority(std::uint64_t priority)
{
    switch (priority) {
    case QRBTask::kPriorityNormal: return "普通";
    case QRBTask::kPriorityUrgent: return "紧急";
    case QRBTask::kPriorityVeryUrgent: return "非常紧急";
    default: return "";
    }
}

bool isPrincipalUserComplete(const QRBTask& task, const Contact& principal)
{
    // Compares contacts by their own equality, whereas haveComplete looks for a user id.
    for (const auto& c : task.completedPrincipalUsers())
        if (c && *c == principal)
            return true;
    return false;
}

bool isAllDone(const QRBTask& task)
{
    // Without the first test a task with no principals would pass as done, 0 against 0. Beyond
    // that the list sizes alone decide.
    return !task.principalUsers().empty() && task.completedPrincipalUsers().size() == task.principalUsers().size();
}

std::size_t likeListCount(const QRBTask& task)
{
    return task.likeListUsers().size();
}

std::pair<Contact::List, Contact::List> getScopeAndAtScopeFromNewSelectedUserContacts(
    const Contact::List& users, const Contact::List& departments, const Contact::List& groups, const QRBTask& task)
{
    Contact::List joined = users;
    joined.insert(joined.end(), departments.begin(), departments.end());
    joined.insert(joined.end(), groups.begin(), groups.end());
    const ContactIndex selected(joined);
    Contact::List mentioned;
    ContactIndex kept;
    // The mentioned part comes from the task's old list and keeps its order and contact objects;
    // the plain part follows the order of the new selection. With A and B mentioned before and B
    // and C selected now, B stays mentioned, C is plain and A is gone.
    for (const auto& contact : task.atScopeInfo())
        if (contact && selected.containsEqual(*contact)) {
            mentioned.push_back(contact);
            kept.add(contact);
        }
    Contact::List plain;
    for (const auto& contact : joined)
        if (contact && !kept.containsEqual(*contact))
            plain.push_back(contact);
    return { std::move(plain), std::move(mentioned) };
}

void setScopeAndAtScopeFromNewSelectedUserContacts(
    QRBTask& task, const Contact::List& users, const Contact::List& departments, const Contact::List& groups)
{
    // The split reads the task's present mentions, so it must be finished before setAtScopeInfo
    // replaces them. Setting both lists together keeps a recipient from standing in the two at
    // once.
    auto [plain, mentioned] = getScopeAndAtScopeFromNewSelectedUserContacts(users, departments, groups, task);
    task.setScopeInfo(std::move(plain));
    task.setAtScopeInfo(std::move(mentioned));
}
