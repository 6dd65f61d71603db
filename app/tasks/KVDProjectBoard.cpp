/*
 * Builds board lists from reply dictionaries, orders them, and edits the tasks inside one list. A
 * reply that can be given up goes through boardsWithArrayOfDictionaries, which moves each board's
 * tasks into their models instead of copying them. Edits check the index against the current count
 * and then replace tasks_ as a whole.
 */
#include "tasks/KVDProjectBoard.h"

#include <algorithm>

#include "SDK/NetClient/JsonAccess.h"
#include "tasks/QRBTask.h"

namespace {

// The list's own keys: its tasks keep their dictionaries themselves, and
// a board of thousands of tasks is not held twice.
Json boardOwnKeys(const Json& dict)
{
    Json own = Json::object();
    if (dict.is_object())
        for (auto it = dict.begin(); it != dict.end(); ++it)
            if (it.key() != "tasks")
                own[it.key()] = it.value();
    return own;
}

} // namespace

void KVDProjectBoard::setSerializedDictionary(const Json& dict)
{
    // Stores the reduced dictionary directly rather than calling the base method with the full
    // one, which still contains the tasks.
    setDebugRequestData(boardOwnKeys(dict));
    setObjectId(jsonStringAtPath(dict, "id"));
    boardName_ = jsonStringAtPath(dict, "title");
    sequence_ = std::int64_t(taskIntegerAt(dict, "sequence"));
    tasks_ = objectsWithArrayOfDictionaries<QRBTask>(memberOf(dict, "tasks"));
}

void KVDProjectBoard::setSerializedDictionary(Json&& dict)
{
    // Copies the board's own keys before the tasks are moved out of dict below.
    setDebugRequestData(boardOwnKeys(dict));
    setObjectId(jsonStringAtPath(dict, "id"));
    boardName_ = jsonStringAtPath(dict, "title");
    sequence_ = std::int64_t(taskIntegerAt(dict, "sequence"));
    // Emptied first, so a dictionary without "tasks" does not leave the previous tasks in place.
    tasks_.clear();
    if (dict.is_object())
        if (auto found = dict.find("tasks"); found != dict.end())
            tasks_ = QRBTask::tasksWithArrayOfDictionaries(std::move(*found));
}

KVDProjectBoard::List KVDProjectBoard::boardsWithArrayOfDictionaries(Json&& array)
{
    List boards;
    if (!array.is_array())
        return boards;
    for (auto& element : array) {
        // Skips elements that are not objects or have no keys, so the result can be shorter than
        // the array.
        if (!element.is_object() || element.empty())
            continue;
        auto board = std::make_shared<KVDProjectBoard>();
        board->setSerializedDictionary(std::move(element));
        boards.push_back(std::move(board));
    }
    return boards;
}

KVDProjectBoard::List KVDProjectBoard::sortTaskBoardsForBoards(const List& boards)
{
    // The comparison below dereferences both sides, so a single null entry makes the whole answer
    // empty.
    if (std::any_of(boards.begin(), boards.end(), [](const auto& b) { return !b; }))
        return {};
    List sorted = boards;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        // Sequences 3, unset, -1 come out as -1, 3, unset. Two unset boards compare as equal and
        // keep their order.
        if (a->hasSequence() != b->hasSequence())
            return a->hasSequence();
        return a->hasSequence() && a->sequence() < b->sequence();
    });
    return sorted;
}

std::shared_ptr<QRBTask> KVDProjectBoard::getTaskSafelyForWhichTask(std::size_t index) const
{
    return index < tasks_.size() ? tasks_[index] : nullptr;
}

std::shared_ptr<QRBTask> KVDProjectBoard::popTaskAt(std::size_t index)
{
    if (index >= tasks_.size())
        return nullptr;
    // Changes a copy and moves it in when done, so a failed allocation leaves the list as it was.
    Tasks tasks = tasks_;
    auto task = tasks[index];
    tasks.erase(tasks.begin() + std::ptrdiff_t(index));
    tasks_ = std::move(tasks);
    return task;
}

bool KVDProjectBoard::insertTask(std::shared_ptr<QRBTask> task, std::size_t index)
{
    // With three tasks, index 3 appends and index 4 is refused.
    if (index > tasks_.size())
        return false;
    Tasks tasks = tasks_;
    tasks.insert(tasks.begin() + std::ptrdiff_t(index), std::move(task));
    tasks_ = std::move(tasks);
    return true;
}

bool KVDProjectBoard::createTask(std::shared_ptr<QRBTask> task)
{
    Tasks tasks = tasks_;
    tasks.push_back(std::move(task));
    tasks_ = std::move(tasks);
    return true;
}
