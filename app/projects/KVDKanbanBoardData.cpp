/*
 * Answers the board's questions from a copy of the project and applies changes to that copy.
 * Queries and changes check project_ first, so before setUiProject, or after it was given null,
 * counts are 0, lookups give null and changes give false. Questions about rights pass the project
 * and userId_ to the free functions, and edits are handed to the project, whose success or failure
 * is returned.
 */
#include "projects/KVDKanbanBoardData.h"

#include "tasks/KVDProject.h"
#include "tasks/ProjectRules.h"
#include "tasks/QRBTask.h"

void KVDKanbanBoardData::setUiProject(const std::shared_ptr<KVDProject>& project)
{
    project_ = project ? project->copy() : nullptr;
}

std::size_t KVDKanbanBoardData::numberOfLists() const
{
    return project_ ? project_->taskBoards().size() : 0;
}

std::size_t KVDKanbanBoardData::numberOfBoards() const
{
    if (!project_)
        return 0;
    return numberOfLists() + (::canAddBoard(*project_, userId_) ? 1 : 0);
}

bool KVDKanbanBoardData::isCreateListColumn(std::size_t whichBoard) const
{
    // With 3 lists and the right to add one, numberOfBoards is 4 and column 3 passes both tests.
    // Without that right it is 3, so 3 + 1 == 3 fails and column 3 is simply past the end.
    return project_ && whichBoard == numberOfLists() && whichBoard + 1 == numberOfBoards();
}

std::shared_ptr<KVDProjectBoard> KVDKanbanBoardData::list(std::size_t whichBoard) const
{
    if (!project_ || whichBoard >= numberOfLists())
        return nullptr;
    return project_->taskBoards()[whichBoard];
}

std::size_t KVDKanbanBoardData::numberOfSections(std::size_t whichBoard) const
{
    auto board = list(whichBoard);
    return board ? board->count() : 0;
}

std::shared_ptr<QRBTask> KVDKanbanBoardData::task(const KVDKanbanIndexPath& path) const
{
    // hasBoard is asked as well because a table path can pass isCard, yet its whichBoard is
    // kNotFound.
    if (!project_ || !path.isCard() || !path.hasBoard())
        return nullptr;
    return project_->getTaskSafelyForWhichBoard(path.whichBoard(), path.section());
}

bool KVDKanbanBoardData::canAddTask() const
{
    // The leading :: is needed: inside the class the plain name finds this member, which takes no
    // arguments.
    return project_ && ::canAddTask(*project_, userId_);
}

bool KVDKanbanBoardData::canDeleteBoard() const
{
    return project_ && ::canDeleteBoard(*project_, userId_);
}

bool KVDKanbanBoardData::canRenameBoard() const
{
    return project_ && ::canRenameBoard(*project_, userId_);
}

double KVDKanbanBoardData::heightForCard(const KVDKanbanIndexPath& path, double width, const KVDTaskCardHeightCache::Measure& measure)
{
    auto card = task(path);
    if (!card)
        return kNoCardHeight;
    return heights_.heightForTask(*card, width, measure);
}

bool KVDKanbanBoardData::moveCell(const KVDKanbanIndexPath& from, const KVDKanbanIndexPath& to)
{
    if (!project_ || !from.isCard() || !to.isCard() || !from.hasBoard() || !to.hasBoard())
        return false;
    return project_->moveTaskFromWhichBoard(from.whichBoard(), from.section(), to.whichBoard(), to.section());
}

bool KVDKanbanBoardData::moveBoard(std::size_t from, std::size_t to)
{
    return project_ && project_->moveWhichBoard(from, to);
}

bool KVDKanbanBoardData::addTask(const std::shared_ptr<QRBTask>& task, const KVDProjectBoard& list)
{
    return project_ && task && project_->createTaskInBoard(task, list);
}

bool KVDKanbanBoardData::removeBoard(const KVDProjectBoard& list)
{
    return project_ && project_->removeBoard(list);
}

bool KVDKanbanBoardData::renameBoard(const KVDProjectBoard& list, const std::string& name)
{
    return project_ && project_->renameBoard(list, name);
}

bool KVDKanbanBoardData::addBoardWithName(const std::string& name)
{
    return project_ && project_->createBoardWithName(name);
}

bool KVDKanbanBoardData::addBoardWithoutSequence(const std::string& name)
{
    if (!project_)
        return false;
    // The vector is copied, so the push leaves the project's lists alone until setTaskBoards puts
    // the longer vector in. The list objects themselves are shared by both vectors.
    auto board = std::make_shared<KVDProjectBoard>();
    board->setBoardName(name);
    auto boards = project_->taskBoards();
    boards.push_back(std::move(board));
    project_->setTaskBoards(std::move(boards));
    return true;
}
