#include "projects/KVDTaskComposition.h"

#include "tasks/KVDProjectManager.h"
#include "tasks/QRBTask.h"
#include "tasks/TaskEditing.h"

KVDTaskComposition::KVDTaskComposition() : task_(std::make_shared<QRBTask>())
{
    task_->setPriority(0);
}

std::optional<std::string> KVDTaskComposition::titleToSend(const std::string& fieldText)
{
    // Blanks of the phone's keyboards: space, tab, line breaks and the
    // ideographic space of Chinese input.
    static const std::string kIdeographicSpace = "\u3000";
    std::size_t begin = 0;
    std::size_t end = fieldText.size();
    auto blankAt = [&](std::size_t i) -> std::size_t {
        char c = fieldText[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            return 1;
        if (fieldText.compare(i, kIdeographicSpace.size(), kIdeographicSpace) == 0)
            return kIdeographicSpace.size();
        return 0;
    };
    while (begin < end) {
        std::size_t n = blankAt(begin);
        if (!n)
            break;
        begin += n;
    }
    while (end > begin) {
        if (end - begin >= kIdeographicSpace.size() && blankAt(end - kIdeographicSpace.size()) == kIdeographicSpace.size()) {
            end -= kIdeographicSpace.size();
            continue;
        }
        char c = fieldText[end - 1];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            --end;
            continue;
        }
        break;
    }
    if (begin >= end)
        return std::nullopt;
    return fieldText.substr(begin, end - begin);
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
    task_->setDueDate("");
}

bool KVDTaskComposition::hasDueDate() const
{
    return !task_->dueDate().empty();
}

void KVDTaskComposition::setPriority(std::uint64_t priority)
{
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
    auto task = task_;
    KVDProjectManager::sharedManager().createTask(task, parentTaskId, parentBoardId, projectId,
                                                  [task, completion](const std::optional<std::string>& message, auto) {
                                                      if (!completion)
                                                          return;
                                                      completion(message, message ? nullptr : task);
                                                  });
}
