/*
 * Fills a project from server JSON and edits its boards, tasks and members in memory. Positions
 * are checked before anything changes, so a refused edit leaves the project as it was. Edits that
 * take a board find it through indexOfBoard, which lets callers pass a separate object with the
 * same id. Adding, removing or reordering boards builds a new list and assigns it whole, while
 * renaming a board or adding a task changes the shared board object in place.
 */
#include "tasks/KVDProject.h"

#include <charconv>

#include "SDK/NetClient/JsonAccess.h"
#include "tasks/KVDProjectActivity.h"
#include "tasks/QRBTask.h"
#include "tasks/TaskValues.h"

KVDProject::KVDProject()
{
    setChineseDescription("项目");
}

// Reads only the project's own fields and people; no line here assigns taskBoards_ or activities_.
void KVDProject::setSerializedDictionary(const Json& dict)
{
    // The people become models of their own and are read in place.
    setSerializedDictionaryWithout(dict, { "participatorsInfo", "leadersInfo" });
    setObjectId(jsonStringAtPath(dict, "id"));
    projectDescription_ = jsonStringAtPath(dict, "description");
    projectName_ = jsonStringAtPath(dict, "title");
    beginDate_ = jsonStringAtPath(dict, "beginDate");
    dueDate_ = jsonStringAtPath(dict, "dueDate");
    contractNumber_ = jsonStringAtPath(dict, "number");
    contractAmount_ = jsonStringAtPath(dict, "contractAmount");
    createdAt_ = jsonStringAtPath(dict, "createdAt");
    createdById_ = jsonStringAtPath(dict, "createdById");
    folderId_ = jsonStringAtPath(dict, "folderId");
    ownerId_ = jsonStringAtPath(dict, "ownerId");
    ownerTitle_ = jsonStringAtPath(dict, "ownerTitle");
    starred_ = jsonIntegerAtPath(dict, "attention", 0) != 0;
    privacy_ = jsonIntegerAtPath(dict, "visible", 0);
    participatorsInfo_ = Contact::fromDicts(memberOf(dict, "participatorsInfo"));
    leadersInfo_ = Contact::fromDicts(memberOf(dict, "leadersInfo"));
    // An owner id of "0" means no owner, so it is stored as empty.
    if (ownerId_ == "0")
        ownerId_.clear();
}

// The copy constructor copies only the pointers in the lists, so boards and activities are then
// replaced with copies of their own. Contacts remain shared between the two projects.
std::shared_ptr<KVDProject> KVDProject::copy() const
{
    auto project = std::make_shared<KVDProject>(*this);
    project->setDebugRequestData(Json());
    KVDProjectBoard::List boards;
    boards.reserve(taskBoards_.size());
    // Null entries are kept, so a board has the same index in the copy.
    for (const auto& board : taskBoards_)
        boards.push_back(board ? board->copy() : nullptr);
    project->taskBoards_ = std::move(boards);
    std::vector<std::shared_ptr<KVDProjectActivity>> activities;
    for (const auto& activity : activities_)
        activities.push_back(activity ? std::make_shared<KVDProjectActivity>(*activity) : nullptr);
    project->activities_ = std::move(activities);
    return project;
}

// Returns null for an index past the end, an empty slot or a board that is not valid.
std::shared_ptr<KVDProjectBoard> KVDProject::getBoardSafelyForWhichBoard(std::size_t index) const
{
    if (index >= taskBoards_.size() || !taskBoards_[index] || !taskBoards_[index]->isValid())
        return nullptr;
    return taskBoards_[index];
}

std::shared_ptr<QRBTask> KVDProject::getTaskSafelyForWhichBoard(std::size_t board, std::size_t task) const
{
    auto list = getBoardSafelyForWhichBoard(board);
    return list ? list->getTaskSafelyForWhichTask(task) : nullptr;
}

// toIndex is the position after the task has been taken out. In one board of three tasks, moving 0
// to 2 puts the task last and 3 is refused; in another board of three, 3 appends.
bool KVDProject::moveTaskFromWhichBoard(std::size_t fromBoard, std::size_t fromIndex, std::size_t toBoard,
                                        std::size_t toIndex)
{
    if (fromBoard >= taskBoards_.size() || toBoard >= taskBoards_.size())
        return false;
    auto& source = taskBoards_[fromBoard];
    auto& target = taskBoards_[toBoard];
    if (!source || !target || fromIndex >= source->count())
        return false;
    // The subtraction cannot wrap, because fromIndex < count() has shown there is at least one
    // task. Checking before the pop also means a refused move never loses the task.
    const std::size_t room = fromBoard == toBoard ? source->count() - 1 : target->count();
    if (toIndex > room)
        return false;
    auto task = source->popTaskAt(fromIndex);
    target->insertTask(std::move(task), toIndex);
    // source and target refer into the old list, so they must not be used after this assignment.
    // The new list holds the same board objects.
    taskBoards_ = KVDProjectBoard::List(taskBoards_);
    return true;
}

bool KVDProject::moveWhichBoard(std::size_t from, std::size_t to)
{
    if (from >= taskBoards_.size() || to >= taskBoards_.size())
        return false;
    KVDProjectBoard::List boards = taskBoards_;
    auto board = boards[from];
    boards.erase(boards.begin() + std::ptrdiff_t(from));
    // Counted after the erase, which makes to the board's final index: moving 0 to 2 in A, B, C
    // gives B, C, A. The largest allowed value is then the end of the shortened list.
    boards.insert(boards.begin() + std::ptrdiff_t(to), std::move(board));
    taskBoards_ = std::move(boards);
    return true;
}

// The very same object wins over an equal id, even one found earlier; otherwise the first board
// with that id is taken. Null entries are skipped, so callers may dereference the board at the
// returned index.
std::optional<std::size_t> KVDProject::indexOfBoard(const KVDProjectBoard& board) const
{
    std::optional<std::size_t> sameId;
    for (std::size_t i = 0; i < taskBoards_.size(); ++i) {
        const auto& list = taskBoards_[i];
        if (!list)
            continue;
        if (list.get() == &board)
            return i;
        if (!sameId && list->objectId() == board.objectId())
            sameId = i;
    }
    return sameId;
}

bool KVDProject::createTaskInBoard(std::shared_ptr<QRBTask> task, const KVDProjectBoard& board)
{
    const auto index = indexOfBoard(board);
    // False both when the project does not have the board and when the board itself turns the task
    // down.
    return index && taskBoards_[*index]->createTask(std::move(task));
}

bool KVDProject::createBoardWithName(const std::string& name)
{
    auto board = std::make_shared<KVDProjectBoard>();
    board->setBoardName(name);
    // The new board follows the last one: after sequence 7 it gets 8, and in an empty list 1. If
    // the last board has no sequence, none is set here either.
    if (taskBoards_.empty() || !taskBoards_.back())
        board->setSequence(1);
    else if (taskBoards_.back()->hasSequence())
        board->setSequence(taskBoards_.back()->sequence() + 1);
    KVDProjectBoard::List boards = taskBoards_;
    boards.push_back(std::move(board));
    taskBoards_ = std::move(boards);
    return true;
}

bool KVDProject::removeBoard(const KVDProjectBoard& board)
{
    // Validity is asked of the board passed in, not of the one found in the list.
    if (!board.isValid())
        return false;
    const auto index = indexOfBoard(board);
    if (!index)
        return false;
    KVDProjectBoard::List boards = taskBoards_;
    boards.erase(boards.begin() + std::ptrdiff_t(*index));
    taskBoards_ = std::move(boards);
    return true;
}

bool KVDProject::renameBoard(const KVDProjectBoard& board, const std::string& name)
{
    if (!board.isValid())
        return false;
    const auto index = indexOfBoard(board);
    if (!index)
        return false;
    // Renames the project's own board, so everyone holding that object sees the new name; the
    // argument changes only if it is that object.
    taskBoards_[*index]->setBoardName(name);
    return true;
}

// Merges the contacts into the participators, leaving out nulls, leaders and repeats. With leader
// A, participators A and B, and contacts B and C, the result is B, C.
bool KVDProject::updateMemberOfContacts(const Contact::List& contacts)
{
    const ContactIndex leaders(leadersInfo_);
    ContactIndex seen;
    Contact::List participators;
    auto take = [&](const std::shared_ptr<Contact>& contact) {
        if (!contact || leaders.containsEqual(*contact) || seen.containsEqual(*contact))
            return;
        seen.add(contact);
        participators.push_back(contact);
    };
    // Present participators go first, so they keep their order and their objects win over equal
    // ones passed in.
    for (const auto& contact : participatorsInfo_)
        take(contact);
    for (const auto& contact : contacts)
        take(contact);
    participatorsInfo_ = std::move(participators);
    return true;
}

// Empty unless the owner type is 1; for that type the title is returned even if it is an empty
// string.
std::optional<std::string> KVDProject::teamName() const
{
    return ownerType() == 1 ? std::optional<std::string>(ownerTitle_) : std::nullopt;
}

std::vector<std::int64_t> KVDProject::availablePrivacyForTeamId(const std::string& teamId)
{
    std::int64_t value = 0;
    // value stays 0 when the text does not begin with a number, so "", "0" and "abc" all get the
    // private and public choices, while "12" gets team and public.
    if (!teamId.empty())
        std::from_chars(teamId.data(), teamId.data() + teamId.size(), value);
    if (value != 0)
        return { kPrivacyTeam, kPrivacyPublic };
    return { kPrivacyPrivate, kPrivacyPublic };
}

std::optional<std::string> KVDProject::privacyTitleForPrivacy(std::int64_t privacy)
{
    switch (privacy) {
    case kPrivacyPrivate: return "私有";
    case kPrivacyPublic: return "公开";
    case kPrivacyTeam: return "团队";
    // The privacy is stored from the server without a range check, so an unknown value can arrive
    // here and gets no title.
    default: return std::nullopt;
    }
}

std::optional<std::string> KVDProject::privacyDescriptionForPrivacy(std::int64_t privacy)
{
    switch (privacy) {
    case kPrivacyPrivate: return "仅项目成员可见并编辑项目";
    case kPrivacyPublic: return "全公司可见该项目，仅项目成员可编辑项目";
    case kPrivacyTeam: return "团队成员可见该项目，仅项目成员可以编辑项目";
    default: return std::nullopt;
    }
}
