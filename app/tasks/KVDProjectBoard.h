#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SDK/NetClient/QRBModel.h"
#include "tasks/TaskValues.h"

class QRBTask;

// One task list (a column) of a project's board, its tasks in display order.
// Where callers want the list of tasks, the board answers for it through
// count() and taskAt().
class KVDProjectBoard : public QRBModel {
public:
    using Tasks = std::vector<std::shared_ptr<QRBTask>>;
    using List = std::vector<std::shared_ptr<KVDProjectBoard>>;

    void setSerializedDictionary(const Json& dict) override;
    // The same list, its tasks taking their dictionaries over from `dict`.
    void setSerializedDictionary(Json&& dict);
    // objectsWithArrayOfDictionaries for a reply given up to its models.
    static List boardsWithArrayOfDictionaries(Json&& array);

    // Sorted by sequence, unset ones last; stable for equal sequences.
    static List sortTaskBoardsForBoards(const List& boards);

    // A new board of the same id, name and sequence with a new list of the
    // same task records.
    std::shared_ptr<KVDProjectBoard> copy() const { return std::make_shared<KVDProjectBoard>(*this); }

    // --- The board as its task list ---
    std::size_t count() const { return tasks_.size(); }
    bool empty() const { return tasks_.empty(); }
    // The task at the index, or nothing.
    std::shared_ptr<QRBTask> getTaskSafelyForWhichTask(std::size_t index) const;
    // Removes and returns the task at the index; nothing (and no change) past the end.
    std::shared_ptr<QRBTask> popTaskAt(std::size_t index);
    // False (and no change) for an index above the count; the count appends.
    bool insertTask(std::shared_ptr<QRBTask> task, std::size_t index);
    bool createTask(std::shared_ptr<QRBTask> task);

    bool isValid() const { return !objectId().empty(); }
    bool isEqual(const KVDProjectBoard* other) const { return other && other->isValid() && other->objectId() == objectId(); }
    std::string description() const { return "KVDProjectBoard " + boardName_ + " - " + objectId(); }

    const std::string& boardName() const { return boardName_; }
    void setBoardName(std::string v) { boardName_ = std::move(v); }
    const Tasks& tasks() const { return tasks_; }
    void setTasks(Tasks v) { tasks_ = std::move(v); }
    std::int64_t sequence() const { return sequence_; }
    void setSequence(std::int64_t v) { sequence_ = v; }
    // A negative sequence is a sequence; only the unset mark is none.
    bool hasSequence() const { return sequence_ != std::int64_t(kUnsetInteger); }

private:
    std::string boardName_;
    Tasks tasks_;
    std::int64_t sequence_ = std::int64_t(kUnsetInteger);
};
