/*
 * Sends the project and team requests and, once one succeeds, applies its effect to the models the
 * caller passed in. Most queries go through twoStepLoadingSharedForApi, which may answer twice:
 * first from the stored copy, then from the service. Changes go through sendAction, which updates
 * the model before the caller's completion runs and leaves it alone when the reply carries a
 * message. Arguments are checked before anything is sent, and a failed check is reported through
 * fail or failResult. The methods ending in Stuff pick the project or team version from the
 * container's actual type.
 */
#include "tasks/KVDProjectManager.h"

#include <memory>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/categories/StringBase64.h"
#include "SDK/customViews/AlertBox.h"
#include "contacts/Contact.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectTeam.h"
#include "tasks/ProjectRequests.h"
#include "tasks/TaskValues.h"

// Wraps apiRequest so that callers receive a StatusKind in place of the raw status text. The kind
// is worked out from the status and the data together, and a null reply is allowed.
void sendProjectRequest(const std::string& path, ApiRequestMethod method, const Json& params, ProjectReply reply)
{
    apiRequest(path, method, params,
        [reply = std::move(reply)](const Json& data, const std::optional<std::string>& message,
                                   const std::optional<std::string>& status) {
            const StatusKind kind = statusKindFor(status ? std::optional<std::string_view>(*status) : std::nullopt, data);
            if (reply)
                reply(data, message, kind);
        });
}

void sendOwnedProjectRequest(const std::string& path, ApiRequestMethod method, const Json& params, OwnedProjectReply reply)
{
    // The owned reply exists only for a request sent from the main thread;
    // offline answers and other threads go the common way, with a copy.
    if (isNetworkReachable() && !path.empty() && platform::RunLoop::isMainThread()) {
        QZClient::instance().requestOwnedWithAPI(path, method, params,
            [reply = std::move(reply)](Json&& data, const std::optional<std::string>& message,
                                       const std::optional<std::string>& status) {
                // Must come before the reply: statusKindFor reads data, which the next call moves
                // away.
                const StatusKind kind = statusKindFor(status ? std::optional<std::string_view>(*status) : std::nullopt, data);
                if (reply)
                    reply(std::move(data), message, kind);
            });
        return;
    }
    sendProjectRequest(path, method, params,
        [reply = std::move(reply)](const Json& data, const std::optional<std::string>& message, StatusKind kind) {
            // This data is const and belongs to the sender, so the copy gives the reply a value it
            // may take over.
            if (reply)
                reply(Json(data), message, kind);
        });
}

using namespace projectrequests;

namespace {

// Sends and hands the message and kind on, running `onSuccess` first when
// the reply carried no message.
void sendAction(const std::string& path, ApiRequestMethod method, const Json& params,
                KVDProjectManager::ActionCompletion completion, std::function<void(const Json& data)> onSuccess = nullptr)
{
    sendProjectRequest(path, method, params,
        [completion = std::move(completion), onSuccess = std::move(onSuccess)](
            const Json& data, const Message& message, StatusKind kind) {
            // Success means that no message came back. The model change runs before the
            // completion, so a caller that redraws in its completion already sees the new state.
            if (!message && onSuccess)
                onSuccess(data);
            if (completion)
                completion(message, kind);
        });
}

bool isValidTeam(const std::shared_ptr<KVDProjectTeam>& team)
{
    return team && team->isValid();
}
bool isValidMember(const std::shared_ptr<Contact>& member)
{
    return Contact::qrb_isValid(member);
}
// An empty list passes, so a member update with nobody in it is still sent.
bool areValidMembers(const KVDProjectManager::Contacts& members)
{
    for (const auto& member : members)
        if (!isValidMember(member))
            return false;
    return true;
}

// A contact with nothing but the id of the signed-in user, made for quitInStuff, which has no
// contact of its own to remove.
std::shared_ptr<Contact> signedInContact()
{
    auto me = std::make_shared<Contact>();
    me->setCid(QZUser::currentUser().userId());
    return me;
}

// A cached answer at least this long is let go of off the main thread.
constexpr std::size_t kCachedReleaseOffMainBytes = 64 * 1024;

// The body shared by create and update. It carries the whole set of fields rather than just the
// changed ones, so the project passed to an update must hold current values for all of them. The
// id goes along for updates alone, as a new project has none yet.
Json projectParams(const KVDProject& project, bool withId)
{
    Json params = Json::object();
    if (withId)
        params["id"] = project.objectId();
    params["title"] = project.projectName();
    // A project without an owner is sent with "0", the value that KVDProject::ownerType also
    // counts as no team.
    params["ownerId"] = project.ownerId().empty() ? std::string("0") : project.ownerId();
    params["visible"] = project.privacy();
    params["description"] = project.projectDescription();
    params["number"] = project.contractNumber();
    return params;
}

} // namespace

KVDProjectManager& KVDProjectManager::sharedManager()
{
    // Made on the first call and never deleted, so no destructor runs at exit and the reference
    // stays usable until the process ends.
    static KVDProjectManager* manager = new KVDProjectManager();
    return *manager;
}

// Encodes each segment by itself and then joins them, so a slash inside an id cannot split the
// path while the separators stay plain. The segments "42" and "members" give
// "projects/42/members".
std::string KVDProjectManager::projectPath(std::initializer_list<std::string> segments)
{
    std::string path = "projects";
    for (const auto& segment : segments)
        path += "/" + encodeAsURIComponent(segment);
    return path;
}

// The same loading for callers that just read the data during the call. The block gets a plain
// reference and no share of the data, so it must copy whatever it wants to keep. Since this
// wrapper keeps no share either, a large stored copy can be released off the main thread
// afterwards.
void KVDProjectManager::twoStepLoadingForApi(const std::string& path, const Json& params, DataBlock block, bool withCached)
{
    twoStepLoadingSharedForApi(path, params,
        [block = std::move(block)](const SharedData& data, const Message& message, StatusKind kind) {
            if (block)
                block(*data, message, kind);
        },
        withCached);
}

// Answers from the stored copy first, when there is a usable one, and then sends the request in
// any case. The block can therefore run twice, and the first run happens before this function
// returns. The kind tells the runs apart: the first carries kStatusKindCached. Copies are stored
// under the path alone; params play no part in finding them.
void KVDProjectManager::twoStepLoadingSharedForApi(const std::string& path, const Json& params, SharedDataBlock block,
                                                   bool withCached)
{
    const auto cached = withCached ? cachedProjectValue(path) : std::nullopt;
    // An empty text counts as no copy. That is how the failure branch below discards one: it
    // stores an empty string.
    if (cached && !cached->empty()) {
        SharedData value = std::make_shared<const Json>(dictionaryWithJsonString(*cached));
        // A stored text that does not give an object or an array is passed over, and the block
        // waits for the service's answer.
        const bool usable = value->is_object() || value->is_array();
        if (usable && block)
            block(value, std::nullopt, kStatusKindCached);
        // The models are made; a large organisation's copy is let go of off
        // the main thread, so its frees do not hold the first frame. A
        // caller that kept it lets go of it itself.
        if (cached->size() >= kCachedReleaseOffMainBytes && usable && value.use_count() == 1)
            platform::releaseOnGlobalQueue(std::move(value));
    }
    // The block is moved into the reply handler here, after the cached step has finished using it.
    sendOwnedProjectRequest(path, ApiRequestMethod::GET, params,
        [path, block = std::move(block)](Json&& answer, const Message& message, StatusKind kind) {
            // Moves the answer into shared ownership, so the block and the later cache write use
            // one value without copying it.
            const SharedData data = std::make_shared<const Json>(std::move(answer));
            // Nothing came back (offline): the copy still is the last answer
            // we know. Any other failure leaves no copy to show next time.
            // The text of a large reply is made behind the main thread.
            if (!message)
                setCachedProjectJsonLater(path, data);
            else if (kind != kStatusKindNothing)
                setCachedProjectValue(path, std::string());
            // Runs on failure too, with the message set, so a caller that already showed the
            // stored copy learns that the refresh failed.
            if (block)
                block(data, message, kind);
        });
}

// --- Projects ---

void KVDProjectManager::queryAllProjectsThenDo(AllProjectsCompletion completion)
{
    twoStepLoadingForApi("projects/query", Json { { "meta", true } },
        [completion = std::move(completion)](const Json& data, const Message& message, StatusKind kind) {
            // Read in place: the reply of a large organisation is not
            // copied once more before its models are made.
            if (completion)
                completion(QRBModel::objectsWithArrayOfDictionaries<KVDProject>(memberOf(data, "stars")),
                           QRBModel::objectsWithArrayOfDictionaries<KVDProject>(memberOf(data, "personal")),
                           QRBModel::objectsWithArrayOfDictionaries<KVDProjectTeam>(memberOf(data, "team")),
                           message, kind);
        });
}

// Hands over the reply itself instead of finished models, and the caller may keep the pointer. The
// completion can run twice, as with the other cached queries. Keeping the stored copy raises its
// use count, and its release is then left to the caller.
void KVDProjectManager::queryAllProjectsReplyThenDo(ResultCompletion<SharedData> completion)
{
    twoStepLoadingSharedForApi("projects/query", Json { { "meta", true } },
        [completion = std::move(completion)](const SharedData& data, const Message& message, StatusKind kind) {
            if (completion)
                completion(data, message, kind);
        });
}

// Here the reply itself is the array of projects, unlike the query for all projects, which reads
// them from under separate keys.
void KVDProjectManager::queryProjectsForCurrentUserThenDo(ResultCompletion<Projects> completion)
{
    twoStepLoadingForApi("projects/query/self", Json { { "meta", true } },
        [completion = std::move(completion)](const Json& data, const Message& message, StatusKind kind) {
            if (completion)
                completion(QRBModel::objectsWithArrayOfDictionaries<KVDProject>(data), message, kind);
        });
}

void KVDProjectManager::queryCurrentUserInfoForProjectThenDo(UserInfoCompletion completion)
{
    twoStepLoadingForApi("projects/self", Json(),
        [completion = std::move(completion)](const Json& data, const Message& message, StatusKind kind) {
            // A size missing from the reply is reported as 0.
            if (completion)
                completion(QRBModel::objectsWithArrayOfDictionaries<KVDProjectTeam>(jsonArrayAtPath(data, "teams")),
                           jsonIntegerAtPath(data, "projectSize", 0), jsonIntegerAtPath(data, "taskSize", 0),
                           message, kind);
        });
}

void KVDProjectManager::queryProjectInfoForProjectWithId(const std::string& projectId,
                                                         ResultCompletion<std::shared_ptr<KVDProject>> completion)
{
    // An empty id would give the path "projects/", which names no project, so it fails before the
    // cache or the network is touched.
    if (projectId.empty())
        return failResult(completion);
    twoStepLoadingForApi(projectPath({ projectId }), Json(),
        [completion = std::move(completion)](const Json& data, const Message& message, StatusKind kind) {
            if (completion)
                completion(QRBModel::objectWithDictionary<KVDProject>(data), message, kind);
        });
}

// Does not use the stored copies, so the completion runs once per request. A good answer is an
// array of exactly two arrays, leaders first and participators second, and callers must read them
// by that position. A failed one is a null Json with the message.
void KVDProjectManager::queryProjectMembersForProjectOfId(const std::string& projectId, ResultCompletion<Json> completion)
{
    if (projectId.empty())
        return failResult(completion);
    sendProjectRequest(projectPath({ projectId, "members" }), ApiRequestMethod::GET, Json(),
        [completion = std::move(completion)](const Json& data, const Message& message, StatusKind kind) {
            if (message) {
                // Shown here as the screens expect, and still reported, so
                // that a caller waiting for the members is not left waiting.
                AlertBox::showMessage(*message, 1);
                if (completion)
                    completion(Json(), message, kind);
                return;
            }
            if (completion)
                completion(Json::array({ jsonArrayAtPath(data, "leaders"), jsonArrayAtPath(data, "participators") }),
                           std::nullopt, kind);
        });
}

void KVDProjectManager::createProject(const std::shared_ptr<KVDProject>& project, ActionCompletion completion)
{
    // Checks just for null: a project about to be created has no id, so the validity test used for
    // updates would refuse it.
    if (!project)
        return fail(completion);
    sendAction("projects/create", ApiRequestMethod::POST, projectParams(*project, false), std::move(completion));
}

void KVDProjectManager::updateProjectInfo(const std::shared_ptr<KVDProject>& project, ActionCompletion completion)
{
    // An update is addressed by the id in its body, so a project that fails the check is refused
    // with kCheckFailed and nothing is sent.
    if (!isValidProject(project))
        return fail(completion, kCheckFailed);
    sendAction("projects/update", ApiRequestMethod::PUT, projectParams(*project, true), std::move(completion));
}

void KVDProjectManager::changeProjectPrivacy(const std::shared_ptr<KVDProject>& project, std::int64_t privacy,
                                             ActionCompletion completion)
{
    if (!isValidProject(project))
        return fail(completion, kCheckFailed);
    // The new privacy is set on a copy, which supplies the request body. The caller's project
    // keeps its old value while the request runs and takes the new one on success, so a failure
    // needs no undoing.
    auto changed = project->copy();
    changed->setPrivacy(privacy);
    updateProjectInfo(changed, [project, privacy, completion = std::move(completion)](const Message& message, StatusKind kind) {
        if (!message)
            project->setPrivacy(privacy);
        if (completion)
            completion(message, kind);
    });
}

void KVDProjectManager::toggleStarProject(const std::shared_ptr<KVDProject>& project, ActionCompletion completion)
{
    if (!isValidProject(project))
        return fail(completion);
    // The state is read once, before sending, and decides both the path and the final value. Two
    // quick calls on an unstarred project both send "projects/focus" and both end with it starred;
    // flipping the current value in each reply would have cancelled the first.
    const bool starred = project->starred();
    sendAction(starred ? "projects/defocus" : "projects/focus", ApiRequestMethod::PUT, Json { { "id", project->objectId() } },
               std::move(completion), [project, starred](const Json&) { project->setStarred(!starred); });
}

void KVDProjectManager::deleteProject(const std::shared_ptr<KVDProject>& project, ActionCompletion completion)
{
    if (!isValidProject(project))
        return fail(completion);
    // The project object is not changed on success, so taking it out of any list on screen is up
    // to the completion.
    sendAction("projects/delete", ApiRequestMethod::PUT, Json { { "id", project->objectId() } }, std::move(completion));
}

// --- Teams ---

void KVDProjectManager::queryAllTeamsThendo(ResultCompletion<Teams> completion)
{
    twoStepLoadingForApi("projects/team/list", Json(),
        [completion = std::move(completion)](const Json& data, const Message& message, StatusKind kind) {
            if (completion)
                completion(QRBModel::objectsWithArrayOfDictionaries<KVDProjectTeam>(data), message, kind);
        });
}

void KVDProjectManager::queryTeamDetailWithId(const std::string& teamId,
                                              ResultCompletion<std::shared_ptr<KVDProjectTeam>> completion)
{
    if (teamId.empty())
        return failResult(completion);
    // "team" comes before the id, which keeps a team's path, and with it its stored copy, apart
    // from those of a project with the same id.
    twoStepLoadingForApi(projectPath({ "team", teamId }), Json(),
        [completion = std::move(completion)](const Json& data, const Message& message, StatusKind kind) {
            if (completion)
                completion(QRBModel::objectWithDictionary<KVDProjectTeam>(data), message, kind);
        });
}

// --- Members ---

namespace {

// Works for projects and teams alike, since it needs just an object id and the member container's
// methods. The lambda holds shared pointers to both objects, so they outlive the caller's own
// until the reply arrives.
template <class C>
void kickFrom(const std::string& path, const std::shared_ptr<Contact>& member, const std::shared_ptr<C>& container,
              KVDProjectManager::ActionCompletion completion)
{
    sendAction(path, ApiRequestMethod::PUT, Json { { "id", container->objectId() }, { "memberId", member->cid() } },
               std::move(completion), [member, container](const Json&) {
                   // The member's role is not known here, so the contact is removed from both
                   // lists.
                   container->kickMember(member);
                   container->kickLeader(member);
               });
}

// Sends the ids under the participator role, then replaces both lists with those in the reply
// instead of working out the result locally. The leaders are replaced as well, so the container
// ends up with the division of roles that the service returned.
template <class C>
void updateMembersOf(const std::string& path, const KVDProjectManager::Contacts& members,
                     const std::shared_ptr<C>& container, KVDProjectManager::ActionCompletion completion)
{
    Json params { { "id", container->objectId() }, { "memberIds", Contact::toIds(members) },
                  { "type", KVDProjectMemberContainer::kRoleParticipator } };
    sendAction(path, ApiRequestMethod::PUT, params, std::move(completion), [container](const Json& data) {
        container->setParticipatorsInfo(Contact::fromDicts(jsonArrayAtPath(data, "participatorsInfo")));
        container->setLeadersInfo(Contact::fromDicts(jsonArrayAtPath(data, "leadersInfo")));
    });
}

// Unlike updateMembersOf, this uses nothing from the reply: on success the same role that was sent
// is applied to the container through changeMember.
template <class C>
void changeMemberIn(const std::string& path, const std::shared_ptr<Contact>& member, const std::shared_ptr<C>& container,
                    std::int64_t identity, KVDProjectManager::ActionCompletion completion)
{
    Json params { { "id", container->objectId() }, { "memberId", member->cid() }, { "type", identity } };
    sendAction(path, ApiRequestMethod::PUT, params, std::move(completion),
               [member, container, identity](const Json&) { container->changeMember(member, identity); });
}

// The two roles a member can be given. Any other number is refused before a request is made.
bool isIdentity(std::int64_t identity)
{
    return identity == KVDProjectMemberContainer::kRoleLeader || identity == KVDProjectMemberContainer::kRoleParticipator;
}

} // namespace

void KVDProjectManager::kickMemberFromProject(const std::shared_ptr<Contact>& member,
                                              const std::shared_ptr<KVDProject>& project, ActionCompletion completion)
{
    // Both checks must come before kickFrom, which dereferences the member and the container
    // without testing them.
    if (!isValidMember(member) || !isValidProject(project))
        return fail(completion);
    kickFrom("projects/member/delete", member, project, std::move(completion));
}

void KVDProjectManager::kickMemberFromTeam(const std::shared_ptr<Contact>& member,
                                           const std::shared_ptr<KVDProjectTeam>& team, ActionCompletion completion)
{
    if (!isValidMember(member) || !isValidTeam(team))
        return fail(completion);
    kickFrom("projects/team/member/remove", member, team, std::move(completion));
}

void KVDProjectManager::updateMembersFromProject(const Contacts& members, const std::shared_ptr<KVDProject>& project,
                                                 ActionCompletion completion)
{
    // One invalid contact refuses the whole update; the remaining members are not sent on their
    // own.
    if (!isValidProject(project) || !areValidMembers(members))
        return fail(completion);
    updateMembersOf("projects/member/update", members, project, std::move(completion));
}

void KVDProjectManager::updateMembersFromTeam(const Contacts& members, const std::shared_ptr<KVDProjectTeam>& team,
                                              ActionCompletion completion)
{
    if (!isValidTeam(team) || !areValidMembers(members))
        return fail(completion);
    updateMembersOf("projects/team/member/update", members, team, std::move(completion));
}

void KVDProjectManager::changeMemberInProject(const std::shared_ptr<Contact>& member,
                                              const std::shared_ptr<KVDProject>& project, std::int64_t identity,
                                              ActionCompletion completion)
{
    if (!isValidProject(project) || !isValidMember(member) || !isIdentity(identity))
        return fail(completion);
    changeMemberIn("projects/identify/update", member, project, identity, std::move(completion));
}

void KVDProjectManager::changeMemberInTeam(const std::shared_ptr<Contact>& member,
                                           const std::shared_ptr<KVDProjectTeam>& team, std::int64_t identity,
                                           ActionCompletion completion)
{
    if (!isValidTeam(team) || !isValidMember(member) || !isIdentity(identity))
        return fail(completion);
    changeMemberIn("projects/team/identify/update", member, team, identity, std::move(completion));
}

// Takes the signed-in user out of a project or a team. The request names just the container, with
// no member id.
void KVDProjectManager::quitInStuff(const Container& container, ActionCompletion completion)
{
    // At most one of these casts is expected to give a pointer; a null container leaves both null
    // and fails the check below.
    const auto project = std::dynamic_pointer_cast<KVDProject>(container);
    const auto team = std::dynamic_pointer_cast<KVDProjectTeam>(container);
    if (!isValidProject(project) && !isValidTeam(team))
        return fail(completion);
    // When project is null here, the team has passed the check above, so reading its id is valid.
    const std::string id = project ? project->objectId() : team->objectId();
    sendAction(project ? "projects/member/quit" : "projects/team/member/quit", ApiRequestMethod::PUT,
               Json { { "id", id } }, std::move(completion), [container](const Json&) {
                   // Removed from both lists, because the user may have been a leader or a
                   // participator.
                   const auto me = signedInContact();
                   container->kickMember(me);
                   container->kickLeader(me);
               });
}

void KVDProjectManager::kickMemberFromStuff(const std::shared_ptr<Contact>& member, const Container& container,
                                            ActionCompletion completion)
{
    // Checked first because the member's id is read below, before any of the methods that check it
    // again.
    if (!isValidMember(member))
        return fail(completion);
    const std::string me = QZUser::currentUser().userId();
    // Removing oneself becomes quitting, which has its own path. The empty test keeps a missing
    // sign-in from being taken for a match.
    if (!me.empty() && member->cid() == me)
        return quitInStuff(container, std::move(completion));
    if (auto project = std::dynamic_pointer_cast<KVDProject>(container))
        return kickMemberFromProject(member, project, std::move(completion));
    if (auto team = std::dynamic_pointer_cast<KVDProjectTeam>(container))
        return kickMemberFromTeam(member, team, std::move(completion));
    // Reached for a null container or one that is neither a project nor a team; the completion is
    // still told.
    fail(completion);
}

// Chooses by the container's actual type and checks nothing else itself; the members and the
// container's id are checked by the method it calls.
void KVDProjectManager::updateMembersFromStuff(const Contacts& members, const Container& container,
                                               ActionCompletion completion)
{
    if (auto project = std::dynamic_pointer_cast<KVDProject>(container))
        return updateMembersFromProject(members, project, std::move(completion));
    if (auto team = std::dynamic_pointer_cast<KVDProjectTeam>(container))
        return updateMembersFromTeam(members, team, std::move(completion));
    fail(completion);
}

// The role is passed through unchecked, as both target methods test it with isIdentity before
// sending.
void KVDProjectManager::changeMemberInStuff(const std::shared_ptr<Contact>& member, const Container& container,
                                            std::int64_t identity, ActionCompletion completion)
{
    if (auto project = std::dynamic_pointer_cast<KVDProject>(container))
        return changeMemberInProject(member, project, identity, std::move(completion));
    if (auto team = std::dynamic_pointer_cast<KVDProjectTeam>(container))
        return changeMemberInTeam(member, team, identity, std::move(completion));
    fail(completion);
}
