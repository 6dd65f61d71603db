// The project client's task lists, tasks, activities and likes.
#include <algorithm>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/categories/StringBase64.h"
#include "platform/foundation/NotificationCenter.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectActivity.h"
#include "tasks/KVDProjectManager.h"
#include "tasks/ProjectRequests.h"
#include "tasks/QRBTask.h"

using namespace projectrequests;

namespace {

using ProjectCompletion = KVDProjectManager::ResultCompletion<std::shared_ptr<KVDProject>>;
// The sorted lists of a reply, or nothing when the data is no array.
std::optional<KVDProjectManager::Boards> boardsOf(const Json& data)
{
    // Data that is no array gives nothing, while an empty array gives an empty set of lists, so a
    // caller of queryTaskBoardsForProjectOfId can tell a reply without lists from a project that
    // has none.
    if (!data.is_array())
        return std::nullopt;
    return KVDProjectBoard::sortTaskBoardsForBoards(QRBModel::objectsWithArrayOfDictionaries<KVDProjectBoard>(data));
}
// The same from a reply given up: its tasks take their dictionaries over.
std::optional<KVDProjectManager::Boards> boardsOf(Json&& data)
{
    if (!data.is_array())
        return std::nullopt;
    // The data is moved from here, so the caller must not read it afterwards. This overload is
    // chosen only for a Json given up with std::move.
    return KVDProjectBoard::sortTaskBoardsForBoards(KVDProjectBoard::boardsWithArrayOfDictionaries(std::move(data)));
}

// The filter's numeric criteria: numbers and digit texts only.
bool isDigitText(const std::string& text)
{
    // The empty text is refused explicitly because all_of is true for an empty range. "12" passes;
    // "-1", "1.5" and " 3" do not.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The picture's id: what follows the last "/" of its address.
Json imageIdOf(const Json& image)
{
    // An entry that is no text has no address to cut and goes through unchanged.
    if (!image.is_string())
        return image;
    const auto& text = image.get_ref<const std::string&>();
    const auto slash = text.rfind('/');
    // "a/b/42" becomes "42". A text without a slash is returned whole, so an entry already reduced
    // to its id stays the same when it is reduced again.
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

} // namespace

KVDProjectManager::Boards KVDProjectManager::filterOutEmptyBoards(const Boards& boards)
{
    Boards kept;
    for (const auto& board : boards) {
        // One null or invalid list empties the whole result instead of being skipped, so the lists
        // returned come from a set in which each one passed the check.
        if (!board || !board->isValid())
            return {};
        if (!board->empty())
            kept.push_back(board);
    }
    return kept;
}

// The search runs backwards from the list just before index. With sequences 10, none, 30 and index
// 2, it looks at place 1, finds no sequence, and answers "10" from place 0. An index past the end
// counts as the end. The loop tests i before lowering it, so the unsigned value does not wrap
// inside the body.
std::string KVDProjectManager::positionBefore(const Boards& boards, std::size_t index)
{
    // A list without sequence gives no position of its own: the list goes
    // after the nearest one that has one.
    for (std::size_t i = std::min(index, boards.size()); i-- > 0;)
        if (boards[i] && boards[i]->hasSequence())
            return std::to_string(boards[i]->sequence());
    // Reached for index 0, for no lists at all, and when no earlier list has a sequence.
    return "-1";
}

// An empty text and nothing are different answers: the first means that no criterion was given,
// the second that an item was refused. {"priority": ["2", "3"], "done": ["1"]} gives
// "done=1&priority=2&priority=3": the order is that of the table below, not that of the items, and
// a key is repeated for each of its values. Names outside the table are ignored.
std::optional<std::string> KVDProjectManager::filterQuery(const Json& items)
{
    if (!items.is_object())
        return std::nullopt;
    struct Key {
        const char* name;
        bool numeric;
    };
    static constexpr Key keys[] = { { "done", true }, { "priority", true }, { "principalId", false },
                                    { "dueDateType", true }, { "title", false } };
    std::string query;
    for (const auto& key : keys) {
        const auto found = items.find(key.name);
        // A missing or null criterion sets no condition, and neither does an empty array, whose
        // loop below adds nothing.
        if (found == items.end() || found->is_null())
            continue;
        // A single value outside an array refuses the whole filter, as does one unsuitable value
        // below; a query is not sent with some of its criteria silently dropped.
        if (!found->is_array())
            return std::nullopt;
        for (const auto& value : *found) {
            std::string text;
            // Integers are taken for the text criteria too, and without the digit check, so the
            // number -1 passes where the text "-1" is refused for a numeric key. Fractions,
            // booleans and nested values end in the refusal.
            if (value.is_number_integer())
                text = jsonDescription(value);
            else if (value.is_string() && (!key.numeric || isDigitText(value.get<std::string>())))
                text = value.get<std::string>();
            else
                return std::nullopt;
            if (!query.empty())
                query += "&";
            query += encodeAsURIComponent(key.name) + "=" + encodeAsURIComponent(text);
        }
    }
    return query;
}

// --- Task lists ---

void KVDProjectManager::queryTaskBoardsForProjectOfId(const std::string& projectId,
                                                      ResultCompletion<std::optional<Boards>> completion, bool withCached)
{
    if (projectId.empty())
        return failResult(completion, kCheckFailed);
    // The block can run twice, for the kept copy and then for the server's answer, so the
    // completion is called from the capture and not moved out of it.
    twoStepLoadingForApi(projectPath({ projectId, "tasks", "0" }), Json(),
        [completion = std::move(completion)](const Json& data, const Message& message, StatusKind kind) {
            if (completion)
                completion(boardsOf(data), message, kind);
        },
        withCached);
}

void KVDProjectManager::queryProjectInfoAndTaskBoardsForPreloadedProject(const std::shared_ptr<KVDProject>& project,
                                                                         ResultCompletion<std::shared_ptr<KVDProject>> completion)
{
    if (!project || !project->isValid())
        return failResult(completion, kCheckFailed);
    queryTaskBoardsForProjectOfId(project->objectId(),
        [this, project, completion = std::move(completion)](const std::optional<Boards>& boards, const Message& message,
                                                           StatusKind boardsKind) {
            project->setTaskBoards(!message && boards ? *boards : Boards());
            // The kept lists are already set on the project here, but the completion is not called
            // for them. Going on would also start a second project query when the server's lists
            // arrive.
            if (boardsKind == kStatusKindCached)
                return;
            // The details arrive later as a record of their own, without these lists. They are
            // copied out now so that a change to the project's lists in the meantime does not
            // alter what is put on that record.
            const Boards lists = project->taskBoards();
            queryProjectInfoForProjectWithId(project->objectId(),
                [project, lists, boardsKind, completion](const std::shared_ptr<KVDProject>& details,
                                                         const Message& detailsMessage, StatusKind detailsKind) {
                    if (!completion)
                        return;
                    // With details, the completion gets the new record, the message of the details
                    // query and the kind of the lists' reply. Without them it gets the preloaded
                    // project back, with both message and kind from the details query.
                    if (details) {
                        details->setTaskBoards(lists);
                        completion(details, detailsMessage, boardsKind);
                    } else {
                        completion(project, detailsMessage, detailsKind);
                    }
                });
        });
}

void KVDProjectManager::filterInProject(const std::shared_ptr<KVDProject>& project, const Json& items,
                                        ResultCompletion<std::shared_ptr<KVDProject>> completion)
{
    // A filter without criteria yields an empty query, which still counts as present: the request
    // is then sent with nothing after the "?". Only a refused item stops it here.
    const auto query = filterQuery(items);
    if (!isValidProject(project) || !query)
        return failResult(completion);
    // The owned form of the request hands its reply over as an rvalue, so the tasks can take their
    // dictionaries from it instead of copying them.
    sendOwnedProjectRequest(projectPath({ "app", project->objectId(), "tasks" }) + "?" + *query, ApiRequestMethod::GET,
                            Json(), [project, completion = std::move(completion)](Json&& data, const Message& message,
                                                                                  StatusKind kind) {
        // The result goes on a copy, so the project handed in keeps its full lists and the screen
        // can return to them when the filter is cleared. The copy is completed with on failure
        // too, then with no lists.
        auto filtered = project->copy();
        filtered->setTaskBoards(message ? Boards() : filterOutEmptyBoards(boardsOf(std::move(data)).value_or(Boards())));
        if (completion)
            completion(filtered, message, kind);
    });
}

void KVDProjectManager::reloadBoardsAfterChange(const std::shared_ptr<KVDProject>& project, bool passProjectOnFailure,
                                                ResultCompletion<std::shared_ptr<KVDProject>> completion)
{
    // The last argument turns the kept copy off: it was stored before the change and would show
    // the old order or a deleted list. The kind test inside also holds the promise of a single
    // completion.
    queryTaskBoardsForProjectOfId(project->objectId(),
        [project, passProjectOnFailure, completion = std::move(completion)](
            const std::optional<Boards>& boards, const Message& message, StatusKind kind) {
            if (kind == kStatusKindCached)
                return;
            // After a failed read the project keeps the lists it had, although the server has
            // already made the change. A success whose data is no array leaves it with none.
            if (!message)
                project->setTaskBoards(boards.value_or(Boards()));
            // On failure the flag decides between the project and null. The moves pass true and
            // get their project back; creating and deleting a list pass false.
            if (completion)
                completion(!message || passProjectOnFailure ? project : nullptr, message, kind);
        },
        false);
}

namespace {

// A change of the board, then its lists read again; one completion.
void changeBoard(const std::string& path, ApiRequestMethod method, const Json& params,
                 const std::shared_ptr<KVDProject>& project, bool passProjectOnFailure, ProjectCompletion completion,
                 std::function<void(const std::shared_ptr<KVDProject>&, bool, ProjectCompletion)> reload)
{
    // The reload comes in as a function because reloadBoardsAfterChange is private to the class
    // and out of reach for this free function. The data of the first reply is not used; the new
    // state comes from the lists read afterwards.
    sendProjectRequest(path, method, params,
        [project, passProjectOnFailure, completion = std::move(completion), reload = std::move(reload)](
            const Json&, const Message& message, StatusKind kind) {
            // A refused change ends here without reading the lists. Either this branch completes
            // or the reload does, not both, which keeps it to one completion.
            if (message) {
                if (completion)
                    completion(passProjectOnFailure ? project : nullptr, message, kind);
                return;
            }
            reload(project, passProjectOnFailure, completion);
        });
}

} // namespace

void KVDProjectManager::createBoardOfName(const std::string& name, const std::shared_ptr<KVDProject>& project,
                                          ResultCompletion<std::shared_ptr<KVDProject>> completion)
{
    if (name.empty() || !isValidProject(project))
        return failResult(completion);
    // The position sent below is computed from these lists, so one null or invalid entry stops the
    // request before anything is sent.
    for (const auto& board : project->taskBoards())
        if (!board || !board->isValid())
            return failResult(completion);
    // The index is the number of lists, which puts the new one at the end: with sequences 10 and
    // 20 the position is "20", and in a project without lists it is "-1".
    Json params { { "id", project->objectId() },
                  { "destinationPositionLast", positionBefore(project->taskBoards(), project->taskBoards().size()) },
                  { "title", name } };
    changeBoard("projects/board/create", ApiRequestMethod::POST, params, project, false, std::move(completion),
                [this](const auto& p, bool pass, ProjectCompletion c) { reloadBoardsAfterChange(p, pass, std::move(c)); });
}

void KVDProjectManager::updateBoard(const std::shared_ptr<KVDProjectBoard>& board, const std::string& newName,
                                    const std::shared_ptr<KVDProject>& project, ActionCompletion completion)
{
    if (!board || board->objectId().empty() || !project || project->objectId().empty() || newName.empty())
        return fail(completion, kCheckFailed);
    Json params { { "id", project->objectId() }, { "taskBoardId", board->objectId() }, { "title", newName } };
    // Neither the board nor the project is changed on success, and the lists are not read again. A
    // caller that shows the new title has to take it over itself.
    sendProjectRequest("projects/board/rename", ApiRequestMethod::PUT, params,
        [completion = std::move(completion)](const Json&, const Message& message, StatusKind kind) {
            if (completion)
                completion(message, kind);
        });
}

void KVDProjectManager::moveBoardFromIndex(std::size_t from, std::size_t to, const std::shared_ptr<KVDProject>& project,
                                           ResultCompletion<std::shared_ptr<KVDProject>> completion)
{
    if (!project || project->objectId().empty())
        return failResult(completion);
    // The list is looked up in the project before the move, because from refers to the present
    // order. The move is then tried on a copy, so an impossible one is refused without a request
    // and the order on screen waits for the reload.
    const auto board = project->getBoardSafelyForWhichBoard(from);
    auto moved = project->copy();
    if (!board || !moved->moveWhichBoard(from, to))
        return failResult(completion);
    // The position is read from the moved copy. If 10, 20, 30 becomes 20, 30, 10 by moving the
    // first list to place 2, the list before it is 30, and "30" is sent; the unmoved order would
    // give 20 at the same index.
    Json params { { "id", project->objectId() }, { "taskBoardId", board->objectId() },
                  { "destinationPositionLast", positionBefore(moved->taskBoards(), to) } };
    changeBoard("projects/board/move", ApiRequestMethod::PUT, params, project, true, std::move(completion),
                [this](const auto& p, bool pass, ProjectCompletion c) { reloadBoardsAfterChange(p, pass, std::move(c)); });
}

void KVDProjectManager::moveTaskFromWhichBoard(std::size_t fromBoard, std::size_t fromIndex, std::size_t toBoard,
                                               std::size_t toIndex, const std::shared_ptr<KVDProject>& project,
                                               ResultCompletion<std::shared_ptr<KVDProject>> completion)
{
    if (!isValidProject(project))
        return failResult(completion);
    // All three lookups use the project as it is before the move, since the from indices would
    // point at other tasks once the copy has been rearranged.
    const auto source = project->getBoardSafelyForWhichBoard(fromBoard);
    const auto destination = project->getBoardSafelyForWhichBoard(toBoard);
    const auto task = project->getTaskSafelyForWhichBoard(fromBoard, fromIndex);
    if (!source || !destination || !task || !task->isValid())
        return failResult(completion);
    auto moved = project->copy();
    if (!moved->moveTaskFromWhichBoard(fromBoard, fromIndex, toBoard, toIndex))
        return failResult(completion);
    // A task is placed by what follows it, unlike a list, which is placed by what precedes it.
    // "-1" stands when no valid task follows.
    std::string next = "-1";
    // The index needs no check here: the destination was found at toBoard above and the copy has
    // accepted the move.
    const auto& tasks = moved->taskBoards()[toBoard]->tasks();
    // The task is found again by pointer, so this relies on the project's copy sharing its task
    // records with the original. A copy that duplicated the tasks would match nothing and leave
    // "-1" for each move.
    for (std::size_t i = 0; i < tasks.size(); ++i)
        if (tasks[i] == task) {
            // If T lands between A and B, the id of B is sent; if it lands after B, "-1" is.
            if (i + 1 < tasks.size() && tasks[i + 1] && tasks[i + 1]->isValid())
                next = tasks[i + 1]->objectId();
            break;
        }
    // The source and destination ids are the same when a task moves within one list.
    Json params { { "id", project->objectId() }, { "taskBoardId", source->objectId() }, { "taskId", task->objectId() },
                  { "destinationBoardId", destination->objectId() }, { "destinationPositionNext", next } };
    changeBoard("projects/tasks/move", ApiRequestMethod::PUT, params, project, true, std::move(completion),
                [this](const auto& p, bool pass, ProjectCompletion c) { reloadBoardsAfterChange(p, pass, std::move(c)); });
}

void KVDProjectManager::deleteBoardOfId(const std::string& boardId, const std::shared_ptr<KVDProject>& project,
                                        ResultCompletion<std::shared_ptr<KVDProject>> completion)
{
    if (boardId.empty() || !isValidProject(project))
        return failResult(completion);
    Json params { { "id", project->objectId() }, { "taskBoardId", boardId } };
    // With false, a failure completes with null in place of the project, so the caller must test
    // the result or the message before using it.
    changeBoard("projects/board/delete", ApiRequestMethod::PUT, params, project, false, std::move(completion),
                [this](const auto& p, bool pass, ProjectCompletion c) { reloadBoardsAfterChange(p, pass, std::move(c)); });
}

// --- Tasks ---

void KVDProjectManager::queryUndoTasksForCurrentUserThenDo(UndoTasksCompletion completion)
{
    // The three lists are made from one reply, so they belong together. They are built anew at
    // each step, and the server's set is meant to replace the kept one, not to be added to it.
    twoStepLoadingForApi("projects/app/user/tasks", Json(),
        [completion = std::move(completion)](const Json& data, const Message& message, StatusKind kind) {
            if (completion)
                completion(QRBModel::objectsWithArrayOfDictionaries<QRBTask>(jsonArrayAtPath(data, "today")),
                           QRBModel::objectsWithArrayOfDictionaries<QRBTask>(jsonArrayAtPath(data, "overdue")),
                           QRBModel::objectsWithArrayOfDictionaries<QRBTask>(jsonArrayAtPath(data, "later")),
                           message, kind);
        });
}

void KVDProjectManager::queryTaskWithTaskId(const std::string& taskId, ResultCompletion<std::shared_ptr<QRBTask>> completion)
{
    if (taskId.empty())
        return failResult(completion);
    twoStepLoadingForApi(projectPath({ "tasks", taskId }), Json(),
        [completion = std::move(completion)](const Json& data, const Message& message, StatusKind kind) {
            if (completion)
                completion(QRBModel::objectWithDictionary<QRBTask>(data), message, kind);
        });
}

void KVDProjectManager::editTask(const std::shared_ptr<QRBTask>& task, ResultCompletion<std::shared_ptr<QRBTask>> completion)
{
    if (!task || !task->isValid())
        return failResult(completion);
    // The caller keeps its picture addresses whatever the answer: the
    // server is sent their ids from a copy.
    auto sent = task->copy();
    Json ids = Json::array();
    for (const auto& image : task->images())
        ids.push_back(imageIdOf(image));
    // Only the copy gets the ids. Setting them on the task itself would lose the addresses its
    // pictures are shown from, even if the edit then failed.
    sent->setImages(std::move(ids));
    Json params { { "taskId", task->objectId() }, { "task", sent->cleanTaskDictionaryForEditAPI() } };
    sendProjectRequest("projects/tasks/edit", ApiRequestMethod::PUT, params,
        [task, completion = std::move(completion)](const Json& data, const Message& message, StatusKind kind) {
            if (!message) {
                // The reply is taken over before the notification and the completion, so whoever
                // reads the task in either finds the saved state. Data that is no object is
                // replaced by an empty object, so the task is not handed null or an array.
                task->setSerializedDictionary(data.is_object() ? data : Json::object());
                // Observers get a raw pointer. The captured shared_ptr holds the record while this
                // block runs; an observer that needs it longer has to take its own reference or
                // use the id.
                platform::NotificationCenter::defaultCenter().post(kTaskSavedNotification, task.get(),
                                                                   Json { { "taskId", task->objectId() } });
            }
            // The same task is passed on failure as well, unchanged, so the message and not the
            // result tells whether the edit was saved.
            if (completion)
                completion(task, message, kind);
        });
}

void KVDProjectManager::changeTaskToSatus(const std::shared_ptr<QRBTask>& task, std::int64_t action,
                                          ResultCompletion<std::shared_ptr<QRBTask>> completion)
{
    if (!task || !task->isValid())
        return failResult(completion);
    // The action goes out without a range check, and the task's new state is taken from the reply,
    // not worked out from the action. Unlike editTask this posts no notification, so other screens
    // are not told from here.
    sendProjectRequest("projects/tasks/status", ApiRequestMethod::PUT, Json { { "taskId", task->objectId() }, { "action", action } },
        [task, completion = std::move(completion)](const Json& data, const Message& message, StatusKind kind) {
            if (!message)
                task->setSerializedDictionary(data.is_object() ? data : Json::object());
            if (completion)
                completion(task, message, kind);
        });
}

void KVDProjectManager::deleteTaskOfId(const std::string& taskId, ActionCompletion completion)
{
    if (taskId.empty())
        return fail(completion);
    // Only an id is known here, so no task record or list is touched. The caller removes the task
    // from what it shows once the message is empty.
    sendProjectRequest("projects/tasks/delete", ApiRequestMethod::PUT, Json { { "taskId", taskId } },
        [completion = std::move(completion)](const Json&, const Message& message, StatusKind kind) {
            if (completion)
                completion(message, kind);
        });
}

namespace {

void sendNewTask(const std::string& path, const Json& params, const std::shared_ptr<QRBTask>& task,
                 KVDProjectManager::ActionCompletion completion)
{
    sendProjectRequest(path, ApiRequestMethod::POST, params,
        [task, completion = std::move(completion)](const Json& data, const Message& message, StatusKind kind) {
            // Only the id is taken from the reply; the other fields stay as the caller filled
            // them. The capture keeps the task alive until the answer comes, even if the caller
            // lets go of it.
            if (!message)
                task->setObjectId(jsonStringAtPath(data, "id"));
            if (completion)
                completion(message, kind);
        });
}

Json newTaskBody(const QRBTask& task, const std::string& parentTaskId)
{
    // The body is a copy, so adding the parent does not alter the task. An empty parent id adds
    // nothing, but it does not remove a "parent" the dictionary already holds.
    Json body = task.serializedDictionary();
    if (!parentTaskId.empty())
        body["parent"] = Json { { "id", parentTaskId } };
    return body;
}

} // namespace

void KVDProjectManager::createTask(const std::shared_ptr<QRBTask>& task, const std::string& parentTaskId,
                                   const std::string& boardId, const std::string& projectId, ActionCompletion completion)
{
    if (!task)
        return fail(completion);
    // The order of the ids differs: this method takes the board before the project,
    // createProjectTask the project before the board. Both are strings, so a swap would compile
    // unnoticed.
    if (!projectId.empty())
        return createProjectTask(task, parentTaskId, projectId, boardId, std::move(completion));
    // Without a project the board id has no meaning and is dropped.
    createNormalTask(task, parentTaskId, std::move(completion));
}

void KVDProjectManager::createProjectTask(const std::shared_ptr<QRBTask>& task, const std::string& parentTaskId,
                                          const std::string& projectId, const std::string& boardId,
                                          ActionCompletion completion)
{
    if (!task || projectId.empty())
        return fail(completion);
    Json params { { "id", projectId }, { "task", newTaskBody(*task, parentTaskId) } };
    // The key is left out, not sent empty, when no list was chosen.
    if (!boardId.empty())
        params["taskBoardId"] = boardId;
    sendNewTask("projects/tasks/create", params, task, std::move(completion));
}

void KVDProjectManager::createNormalTask(const std::shared_ptr<QRBTask>& task, const std::string& parentTaskId,
                                         ActionCompletion completion)
{
    if (!task)
        return fail(completion);
    // Here the task's dictionary is the whole body, while createProjectTask nests it under "task"
    // beside the project's id.
    sendNewTask("tasks", newTaskBody(*task, parentTaskId), task, std::move(completion));
}

// --- Activities and likes ---

void KVDProjectManager::postRawActivity(const Json& activity, const std::string& projectId, ActionCompletion completion)
{
    if (projectId.empty() || !activity.is_object())
        return fail(completion);
    sendProjectRequest("projects/posts/create", ApiRequestMethod::POST, Json { { "id", projectId }, { "post", activity } },
        [completion = std::move(completion)](const Json&, const Message& message, StatusKind kind) {
            if (completion)
                completion(message, kind);
        });
}

void KVDProjectManager::queryMoreActivitiesForProjectOfId(const std::string& projectId, const Activities& held,
                                                          ResultCompletion<Activities> completion)
{
    if (projectId.empty())
        return failResult(completion);
    // The held activities are checked because they become the start of the result and their number
    // becomes the offset.
    for (const auto& activity : held)
        if (!activity || !activity->isValid())
            return failResult(completion);
    // The offset is the number held: with 25 held the request asks for the 25 that follow them.
    // This fits only if the caller hands back the whole list from its first entry, without having
    // filtered or cut it.
    const Json params { { "offset", held.size() }, { "limit", kActivitiesPageSize } };
    // The held list is copied into the block, so the caller may change its own while the request
    // runs.
    auto deliver = [held, completion = std::move(completion)](const Json& data, const Message& message, StatusKind kind) {
        if (!completion)
            return;
        // A failure gives the held list back, so a screen that shows the result loses nothing.
        if (message)
            return completion(held, message, kind);
        // The result is the held list with the new page behind it, so the caller replaces its list
        // with it. Adding it to the old one would show the held entries twice.
        Activities all = held;
        auto page = QRBModel::objectsWithArrayOfDictionaries<KVDProjectActivity>(jsonArrayAtPath(data, "items"));
        all.insert(all.end(), page.begin(), page.end());
        completion(all, message, kind);
    };
    const std::string path = projectPath({ projectId, "posts" });
    // Only the first page is loaded in two steps. The cache key is the path, which is the same for
    // each page since the offset is in the parameters; a later page would be given the kept first
    // one and then stored over it.
    if (held.empty())
        twoStepLoadingForApi(path, params, std::move(deliver));
    else
        sendProjectRequest(path, ApiRequestMethod::GET, params, std::move(deliver));
}

void KVDProjectManager::switchLike(const std::shared_ptr<QRBTask>& task, ActionCompletion completion)
{
    if (!task || task->objectId().empty())
        return fail(completion, kCheckFailed);
    // The request does not say whether to like or unlike: the body is the same in both directions.
    sendProjectRequest("likes", ApiRequestMethod::POST,
                       Json { { "objectType", task->objectType() }, { "objectId", task->objectId() } },
        [task, completion = std::move(completion)](const Json&, const Message& message, StatusKind kind) {
            // The flip waits for success, so a failed request leaves the mark as it was. Since it
            // is relative, the result matches the server only if the task's mark did before the
            // call.
            if (!message)
                task->toggleLike();
            if (completion)
                completion(message, kind);
        });
}
