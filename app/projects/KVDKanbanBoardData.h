#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "projects/KVDKanbanIndexPath.h"
#include "projects/KVDTaskCardHeightCache.h"

class KVDProject;
class KVDProjectBoard;
class QRBTask;

// The board as it is shown: a copy of the project that every drop, new
// task, rename, deletion or new list changes at once, before the server
// answers (the board screen keeps the confirmed project and replaces this
// copy with the server's). The board data source answers the board view
// from it. Every place it is asked about is checked: a list or card that is
// not there is no card, never an index past the end.
class KVDKanbanBoardData {
public:
    // A copy, whose lists are copies too.
    void setUiProject(const std::shared_ptr<KVDProject>& project);
    const std::shared_ptr<KVDProject>& uiProject() const { return project_; }
    // The signed-in user, whose rights decide the create-list column.
    void setCurrentUserId(std::string userId) { userId_ = std::move(userId); }

    // The lists, and one more for the create-list column when the user may
    // add lists.
    std::size_t numberOfBoards() const;
    std::size_t numberOfLists() const;
    // Cards of a list; 0 for the create-list column and past it.
    std::size_t numberOfSections(std::size_t whichBoard) const;
    bool isCreateListColumn(std::size_t whichBoard) const;
    std::shared_ptr<KVDProjectBoard> list(std::size_t whichBoard) const;
    std::shared_ptr<QRBTask> task(const KVDKanbanIndexPath& path) const;
    bool canAddTask() const;
    bool canDeleteBoard() const;
    bool canRenameBoard() const;

    // A card's height: kept per task until its title, mark or width changes;
    // 0.1 where there is no card.
    static constexpr double kNoCardHeight = 0.1;
    double heightForCard(const KVDKanbanIndexPath& path, double width, const KVDTaskCardHeightCache::Measure& measure);
    // A reload begins: heights of cards that left are let go later.
    void beginReload() { heights_.beginReload(); }
    void cleanupOnLowMemory() { heights_.removeAll(); }
    const KVDTaskCardHeightCache& heights() const { return heights_; }

    // --- Changes shown at once (false and no change when they do not fit) ---
    bool moveCell(const KVDKanbanIndexPath& from, const KVDKanbanIndexPath& to);
    bool moveBoard(std::size_t from, std::size_t to);
    // At the end of the list with that id.
    bool addTask(const std::shared_ptr<QRBTask>& task, const KVDProjectBoard& list);
    bool removeBoard(const KVDProjectBoard& list);
    bool renameBoard(const KVDProjectBoard& list, const std::string& name);
    bool addBoardWithName(const std::string& name);
    // A list made where no column asked for it: the server numbers it.
    bool addBoardWithoutSequence(const std::string& name);

private:
    std::shared_ptr<KVDProject> project_;
    std::string userId_;
    KVDTaskCardHeightCache heights_;
};
