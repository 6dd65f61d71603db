#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SDK/NetClient/QRBStatusCode.h"
#include "platform/foundation/Json.h"

class Contact;
class KVDProject;
class KVDProjectActivity;
class KVDProjectBoard;
class KVDProjectMemberContainer;
class KVDProjectTeam;
class QRBTask;

// The one client of the project and task requests. It keeps nothing: each
// operation checks its arguments (a failed check completes inside the call
// with kind 3 and sends nothing), sends one request, turns the reply into
// records, changes the record it was handed only on success, and completes
// on the main thread. Reads that screens show at once are two-step: the copy
// kept from the last reply of the same path first (kind 1), then the
// server's. Ids are percent-encoded in paths, which are also the cache keys.
class KVDProjectManager {
public:
    using Message = std::optional<std::string>;
    using Contacts = std::vector<std::shared_ptr<Contact>>;
    using Projects = std::vector<std::shared_ptr<KVDProject>>;
    using Teams = std::vector<std::shared_ptr<KVDProjectTeam>>;
    using Boards = std::vector<std::shared_ptr<KVDProjectBoard>>;
    using Tasks = std::vector<std::shared_ptr<QRBTask>>;
    using Activities = std::vector<std::shared_ptr<KVDProjectActivity>>;
    using Container = std::shared_ptr<KVDProjectMemberContainer>;

    using ActionCompletion = std::function<void(const Message& message, StatusKind kind)>;
    template <class T>
    using ResultCompletion = std::function<void(const T& result, const Message& message, StatusKind kind)>;
    using DataBlock = ResultCompletion<Json>;
    // A reply kept as it came, never changed once handed out: a screen may
    // hold it and make its models as they are shown.
    using SharedData = std::shared_ptr<const Json>;
    using SharedDataBlock = std::function<void(const SharedData& data, const Message& message, StatusKind kind)>;
    using AllProjectsCompletion = std::function<void(const Projects& starred, const Projects& personal,
                                                     const Teams& teams, const Message& message, StatusKind kind)>;
    using UserInfoCompletion = std::function<void(const Teams& teams, std::int64_t projectCount,
                                                  std::int64_t taskCount, const Message& message, StatusKind kind)>;
    using UndoTasksCompletion = std::function<void(const Tasks& today, const Tasks& overdue, const Tasks& later,
                                                   const Message& message, StatusKind kind)>;

    static constexpr StatusKind kStatusKindCached = 1;
    static constexpr StatusKind kStatusKindCheckFailed = 3;
    static constexpr const char* kLocalCheckFailed = "本地参数检查失败";
    static constexpr const char* kCheckFailed = "参数检查失败";
    static constexpr const char* kTaskSavedNotification = "timetoupdatetaskdetailmainview";
    static constexpr std::int64_t kActivitiesPageSize = 25;

    static KVDProjectManager& sharedManager();
    KVDProjectManager(const KVDProjectManager&) = delete;
    KVDProjectManager& operator=(const KVDProjectManager&) = delete;

    // The cached copy of the path (when it holds an object or array) inside
    // the call with kind 1, then GET's answer. A success stores its data, a
    // failure the server named empties the entry, and no answer at all
    // (offline) leaves the copy for the next time.
    // A caller that ignores the cached copy passes withCached false: the
    // copy is then neither read nor parsed.
    static void twoStepLoadingForApi(const std::string& path, const Json& params, DataBlock block, bool withCached = true);
    // The same handing on the data itself (never null). The server's answer
    // is stored behind the caller, its text made on the store's queue.
    static void twoStepLoadingSharedForApi(const std::string& path, const Json& params, SharedDataBlock block,
                                           bool withCached = true);
    // The lists holding at least one task, in order.
    static Boards filterOutEmptyBoards(const Boards& boards);
    // "projects/…" with each id a percent-encoded segment.
    static std::string projectPath(std::initializer_list<std::string> segments);

    // --- Projects ---
    void queryAllProjectsThenDo(AllProjectsCompletion completion);
    // The same reply as it came ({"stars", "personal", "team"}), for a list
    // that makes a row's project when the row first shows.
    void queryAllProjectsReplyThenDo(ResultCompletion<SharedData> completion);
    void queryProjectsForCurrentUserThenDo(ResultCompletion<Projects> completion);
    void queryCurrentUserInfoForProjectThenDo(UserInfoCompletion completion);
    void queryProjectInfoForProjectWithId(const std::string& projectId, ResultCompletion<std::shared_ptr<KVDProject>> completion);
    // [[leaders], [participators]] as the server sends them. A failure shows
    // its message for a second and completes with it.
    void queryProjectMembersForProjectOfId(const std::string& projectId, ResultCompletion<Json> completion);
    void createProject(const std::shared_ptr<KVDProject>& project, ActionCompletion completion);
    void updateProjectInfo(const std::shared_ptr<KVDProject>& project, ActionCompletion completion);
    void changeProjectPrivacy(const std::shared_ptr<KVDProject>& project, std::int64_t privacy, ActionCompletion completion);
    void toggleStarProject(const std::shared_ptr<KVDProject>& project, ActionCompletion completion);
    void deleteProject(const std::shared_ptr<KVDProject>& project, ActionCompletion completion);

    // --- Teams ---
    void queryAllTeamsThendo(ResultCompletion<Teams> completion);
    void queryTeamDetailWithId(const std::string& teamId, ResultCompletion<std::shared_ptr<KVDProjectTeam>> completion);

    // --- Members ---
    void kickMemberFromProject(const std::shared_ptr<Contact>& member, const std::shared_ptr<KVDProject>& project, ActionCompletion completion);
    void kickMemberFromTeam(const std::shared_ptr<Contact>& member, const std::shared_ptr<KVDProjectTeam>& team, ActionCompletion completion);
    void updateMembersFromProject(const Contacts& members, const std::shared_ptr<KVDProject>& project, ActionCompletion completion);
    void updateMembersFromTeam(const Contacts& members, const std::shared_ptr<KVDProjectTeam>& team, ActionCompletion completion);
    void changeMemberInProject(const std::shared_ptr<Contact>& member, const std::shared_ptr<KVDProject>& project,
                               std::int64_t identity, ActionCompletion completion);
    void changeMemberInTeam(const std::shared_ptr<Contact>& member, const std::shared_ptr<KVDProjectTeam>& team,
                            std::int64_t identity, ActionCompletion completion);
    void quitInStuff(const Container& container, ActionCompletion completion);
    // By the container's kind; a container that is neither a project nor a
    // team fails the check.
    void kickMemberFromStuff(const std::shared_ptr<Contact>& member, const Container& container, ActionCompletion completion);
    void updateMembersFromStuff(const Contacts& members, const Container& container, ActionCompletion completion);
    void changeMemberInStuff(const std::shared_ptr<Contact>& member, const Container& container, std::int64_t identity,
                             ActionCompletion completion);

    // --- Task lists and the board filter ---
    // withCached false: only the server's answer (the board screen's own
    // loads never show the cached lists, and 5,000 tasks cost to build).
    void queryTaskBoardsForProjectOfId(const std::string& projectId, ResultCompletion<std::optional<Boards>> completion,
                                       bool withCached = true);
    void queryProjectInfoAndTaskBoardsForPreloadedProject(const std::shared_ptr<KVDProject>& project,
                                                          ResultCompletion<std::shared_ptr<KVDProject>> completion);
    // items: up to five lists of values under "done", "priority",
    // "principalId", "dueDateType" and "title".
    void filterInProject(const std::shared_ptr<KVDProject>& project, const Json& items,
                         ResultCompletion<std::shared_ptr<KVDProject>> completion);
    // A board change completes once, after the lists were read again.
    void createBoardOfName(const std::string& name, const std::shared_ptr<KVDProject>& project,
                           ResultCompletion<std::shared_ptr<KVDProject>> completion);
    void updateBoard(const std::shared_ptr<KVDProjectBoard>& board, const std::string& newName,
                     const std::shared_ptr<KVDProject>& project, ActionCompletion completion);
    void moveBoardFromIndex(std::size_t from, std::size_t to, const std::shared_ptr<KVDProject>& project,
                            ResultCompletion<std::shared_ptr<KVDProject>> completion);
    void moveTaskFromWhichBoard(std::size_t fromBoard, std::size_t fromIndex, std::size_t toBoard, std::size_t toIndex,
                                const std::shared_ptr<KVDProject>& project,
                                ResultCompletion<std::shared_ptr<KVDProject>> completion);
    void deleteBoardOfId(const std::string& boardId, const std::shared_ptr<KVDProject>& project,
                         ResultCompletion<std::shared_ptr<KVDProject>> completion);
    // The "destinationPositionLast" of a list put at `index` of the lists:
    // the sequence of the nearest list before it that has one, else "-1".
    static std::string positionBefore(const Boards& boards, std::size_t index);
    // The query of the board filter; nothing when an item does not fit.
    static std::optional<std::string> filterQuery(const Json& items);

    // --- Tasks ---
    void queryUndoTasksForCurrentUserThenDo(UndoTasksCompletion completion);
    void queryTaskWithTaskId(const std::string& taskId, ResultCompletion<std::shared_ptr<QRBTask>> completion);
    // Sends a copy whose pictures are reduced to their ids; the task handed
    // in changes only on success, from the reply.
    void editTask(const std::shared_ptr<QRBTask>& task, ResultCompletion<std::shared_ptr<QRBTask>> completion);
    void changeTaskToSatus(const std::shared_ptr<QRBTask>& task, std::int64_t action,
                           ResultCompletion<std::shared_ptr<QRBTask>> completion);
    void deleteTaskOfId(const std::string& taskId, ActionCompletion completion);
    void createTask(const std::shared_ptr<QRBTask>& task, const std::string& parentTaskId, const std::string& boardId,
                    const std::string& projectId, ActionCompletion completion);
    void createProjectTask(const std::shared_ptr<QRBTask>& task, const std::string& parentTaskId,
                           const std::string& projectId, const std::string& boardId, ActionCompletion completion);
    void createNormalTask(const std::shared_ptr<QRBTask>& task, const std::string& parentTaskId, ActionCompletion completion);

    // --- Activities and likes ---
    void postRawActivity(const Json& activity, const std::string& projectId, ActionCompletion completion);
    void queryMoreActivitiesForProjectOfId(const std::string& projectId, const Activities& held,
                                           ResultCompletion<Activities> completion);
    void switchLike(const std::shared_ptr<QRBTask>& task, ActionCompletion completion);

private:
    KVDProjectManager() = default;
    void reloadBoardsAfterChange(const std::shared_ptr<KVDProject>& project, bool passProjectOnFailure,
                                 ResultCompletion<std::shared_ptr<KVDProject>> completion);
};
