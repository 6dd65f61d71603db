/*
 * Fills a single task object step by step and hands it to the shared project manager to be
 * created. Due date and priority go straight into the task as they are picked, while the title is
 * read from the field's text only at sending, once the blank check has passed.
 */
#include "projects/KVDTaskComposition.h"

#include "projects/KVDKanbanBoardRules.h"

#include "tasks/KVDProjectManager.h"
#include "tasks/QRBTask.h"
#include "tasks/TaskEditing.h"

KVDTaskComposition::KVDTaskComposition() : task_(std::make_shared<QRBTask>())
{
    task_->setPriority(0);
}

std::optional<std::string> KVDTaskComposition::titleToSend(const std::string& fieldText)
{
    std::string title = kvd_trimmedText(fieldText);
    if (title.empty())
        return std::nullopt;
    return title;
}

std::string KVDTaskComposition::dueDateFieldText(double secondsSince1970)
{
    return taskediting::dueDateTitle(secondsSince1970);
}

void KVDTaskComposition::updateDueDateWithDate(double secondsSince1970)
{
    task_->setDueDate(taskediting::dueDateValue(secondsSince1970));
}

void KVDTaskComposition::discardDueDate()
{
    // The empty string stands for no due date, and hasDueDate tests for exactly that.
    task_->setDueDate("");
}

bool KVDTaskComposition::hasDueDate() const
{
    return !task_->dueDate().empty();
}

void KVDTaskComposition::setPriority(std::uint64_t priority)
{
    // Any code above 2 leaves the earlier priority in place. The type is unsigned, so a -1 passed
    // in arrives as a huge number and is ignored too.
    if (priority <= 2)
        task_->setPriority(priority);
}

void KVDTaskComposition::send(const std::string& fieldText, const std::string& projectId, const std::string& parentBoardId,
                              const std::string& parentTaskId, Sent completion)
{
    auto title = titleToSend(fieldText);
    if (!title) {
        if (completion)
            completion(std::string(kTitleRequired), nullptr);
        return;
    }
    task_->setTaskName(*title);
    // The callback holds its own reference, so the task outlives this object if the reply comes
    // later.
    auto task = task_;
    KVDProjectManager::sharedManager().createTask(task, parentTaskId, parentBoardId, projectId,
                                                  [task, completion](const std::optional<std::string>& message, auto) {
                                                      if (!completion)
                                                          return;
                                                      // Any message counts as a failure, so the task is
                                                      // passed on only without one.
                                                      completion(message, message ? nullptr : task);
                                                  });
}
