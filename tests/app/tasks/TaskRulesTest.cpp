/*
 * Checks the functions and model methods that decide what a user may do with a task or project,
 * and how a project is changed and filtered in memory. The tests build model objects directly and
 * hand the user's id, and for time rules the current time, to the call under test. Many of them
 * are tables whose rows hold an input and the expected answer. Contacts without an id are mixed
 * into several lists, so that an empty user id meets an empty contact id and must still get no
 * rights.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/AppTest.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectFilter.h"
#include "tasks/KVDProjectTeam.h"
#include "tasks/ProjectRules.h"
#include "tasks/QRBTask.h"
#include "tasks/TaskRules.h"

namespace taskrulestest {

// An empty id is accepted and gives a contact that names nobody; the tables use such contacts as
// creators, principals and leaders.
std::shared_ptr<Contact> person(const std::string& id)
{
    auto contact = std::make_shared<Contact>();
    contact->setCid(id);
    contact->setContactType(Contact::kTypeUser);
    return contact;
}

// Keeps order, repeats and empty ids. Every entry is a new object, so the rules under test can
// find a person only by id, not by pointer.
Contact::List people(std::initializer_list<const char*> ids)
{
    Contact::List list;
    for (const char* id : ids)
        list.push_back(person(id));
    return list;
}

// Lists task ids board by board, without the borders between boards: { t1, t2 } { t3 } and { t1 }
// { t2, t3 } both give t1, t2, t3.
std::vector<std::string> idsOf(const KVDProject& project)
{
    std::vector<std::string> ids;
    for (const auto& board : project.taskBoards())
        for (const auto& task : board->tasks())
            ids.push_back(task->objectId());
    return ids;
}


// Creator "c" (or "b", who is also a principal), principals "p", "d", "b" and
// one without id, "d" has completed, the parent was created by "a", "l" leads
// the project.
TEST(TaskRulesTest, RulesFollowTheUsersPlaceInTheTask)
{
    using A = TaskStatusAction;
    struct Case {
        const char* label;
        std::string user;
        std::string creator;
        std::uint64_t status;
        // The canEdit column also serves canOpenOrCloseTask and canChangeCustomer, which must give
        // the same answer as canEdit in every row.
        bool canDelete, canEdit, isPrincipal, onlyPrincipal, onlyCreator, both, completed;
        A action;
    };
    // Being the creator outranks being a principal: "b" on an open task gets ConfirmCompletion,
    // while the plain principal "p" gets CompleteMyPart. A leader or an ancestor's creator may
    // delete without being able to edit. A principal who has completed can withdraw while the
    // status is 0, but has no action at status 2.
    const Case cases[] = {
        { "creator, open", "c", "c", 0, true, true, false, false, true, false, false, A::ConfirmCompletion },
        { "creator, completed", "c", "c", 2, true, true, false, false, true, false, false, A::Reopen },
        { "principal", "p", "c", 0, false, true, true, true, false, false, false, A::CompleteMyPart },
        { "creator and principal, open", "b", "b", 0, true, true, true, false, false, true, false, A::ConfirmCompletion },
        { "creator and principal, other", "b", "b", 5, true, true, true, false, false, true, false, A::Reopen },
        { "completed principal, open", "d", "c", 0, false, true, true, true, false, false, true, A::WithdrawMyPart },
        { "completed principal, completed", "d", "c", 2, false, true, true, true, false, false, true, A::Nothing },
        { "project leader", "l", "c", 0, true, false, false, false, false, false, false, A::Nothing },
        { "ancestor's creator", "a", "c", 0, true, false, false, false, false, false, false, A::Nothing },
        { "outsider", "o", "c", 0, false, false, false, false, false, false, false, A::Nothing },
        { "nobody, no creator", "", "", 0, false, false, false, false, false, false, false, A::Nothing },
        { "nobody, a creator", "", "c", 2, false, false, false, false, false, false, false, A::Nothing },
    };
    for (const auto& c : cases) {
        QRBTask task;
        task.setCreatedByUser(person(c.creator));
        // The contact without id stands among the principals so that the two "nobody" rows would
        // fail if an empty user id were matched against it.
        task.setPrincipalUsers(people({ "p", "d", "b", "" }));
        // "d" is in both lists: completing a part does not end being a principal, so isPrincipal
        // and completed are both true for "d".
        task.setCompletedPrincipalUsers(people({ "d", "" }));
        task.setStatus(c.status);
        auto parent = std::make_shared<QRBTask>();
        parent->setObjectId("1");
        // In the "nobody" rows the parent has an empty creator too, so comparing "" with "" along
        // the root path would wrongly show up as canDelete.
        parent->setCreatedByUser(person(c.user.empty() ? "" : "a"));
        auto orphan = std::make_shared<QRBTask>();  // an ancestor nobody created
        orphan->setCreatedByUser(person(""));
        task.setRootPath({ orphan, parent });
        auto project = std::make_shared<KVDProject>();
        project->setObjectId("p1");
        // The leader list gets an empty id as well, which covers the third way to canDelete for
        // the user "".
        project->setLeadersInfo(people({ "l", "" }));
        task.setProject(project);

        EXPECT_EQ(canDelete(task, c.user), c.canDelete) << c.label;
        EXPECT_EQ(canEdit(task, c.user), c.canEdit) << c.label;
        EXPECT_EQ(canOpenOrCloseTask(task, c.user), c.canEdit) << c.label;
        EXPECT_EQ(canChangeCustomer(task, c.user), c.canEdit) << c.label;
        EXPECT_EQ(isPricipal(task, c.user), c.isPrincipal) << c.label;
        EXPECT_EQ(isOnlyPrincipal(task, c.user), c.onlyPrincipal) << c.label;
        EXPECT_EQ(isOnlyCreater(task, c.user), c.onlyCreator) << c.label;
        EXPECT_EQ(isPrincipalAndCreater(task, c.user), c.both) << c.label;
        EXPECT_EQ(haveComplete(task, c.user), c.completed) << c.label;
        EXPECT_EQ(statusAction(task, c.user), c.action) << c.label;
    }
}

TEST(TaskRulesTest, HelpersAnswerForTheTasksProperties)
{
    QRBTask task;
    // A priority alone does not make the task count as having properties: isPropertyEmpty stays
    // true with it set.
    task.setPriority(1);
    EXPECT_TRUE(isPropertyEmpty(task));
    EXPECT_FALSE(isPropertyAllHaveValue(task));
    // With no due date, overDue is true even at time 1, so a caller that wants to treat undated
    // tasks differently has to look at the due date itself.
    EXPECT_TRUE(overDue(task, 1));
    task.setDueDate("2000");
    // The limit itself is not overdue: a task due at 2000 is on time at 2000 and late at 2001. The
    // due date is stored as text but compared as a number.
    EXPECT_FALSE(overDue(task, 2000));
    EXPECT_TRUE(overDue(task, 2001));
    // A status without a description gives an empty string, and so does an unset priority below.
    EXPECT_EQ(descriptionForStatus(1), "");
    EXPECT_EQ(descriptionForStatus(2), "已完成");
    EXPECT_EQ(descriptionForPriority(kUnsetInteger), "");
    EXPECT_EQ(descriptionForPriority(2), "非常紧急");
    task.setStatus(0);
    EXPECT_EQ(nextStatusToToggle(task), 2u);

    // A cc pick: the still-selected mention stays mentioned, a repeat stays
    // plain, the dropped one goes.
    task.setAtScopeInfo(people({ "m", "gone" }));
    // The pick is u, m, u and the second list adds d. "m" is in the task's atScopeInfo, so it
    // moves to the mentioned list; both "u" entries stay plain, followed by "d". "gone" was
    // mentioned before but is not picked now, so it appears in neither result.
    auto [plain, mentioned] = getScopeAndAtScopeFromNewSelectedUserContacts(people({ "u", "m", "u" }), people({ "d" }), {}, task);
    std::vector<std::string> plainIds, mentionedIds;
    for (const auto& c : plain)
        plainIds.push_back(c->cid());
    for (const auto& c : mentioned)
        mentionedIds.push_back(c->cid());
    EXPECT_EQ(plainIds, std::vector<std::string>({ "u", "u", "d" }));
    EXPECT_EQ(mentionedIds, std::vector<std::string>({ "m" }));
}

TEST(ProjectRulesTest, RightsFollowTheUsersRole)
{
    KVDProject project;
    project.setObjectId("p1");
    // No user in the table is "9", so currentUserIsProjectOwner must be false for each of them,
    // the leader included: leading a project is not owning it.
    project.setOwnerId("9");
    project.setLeadersInfo(people({ "l", "" }));
    project.setParticipatorsInfo(people({ "m", "" }));
    KVDProjectTeam team;
    team.setLeadersInfo(people({ "l", "" }));
    team.setParticipatorsInfo(people({ "m" }));
    struct Case {
        const char* user;
        // Here member means leader or participator, while participator excludes leaders: "l" is a
        // member but no participator.
        bool leader, member, participator;
    };
    for (const auto& c : { Case { "l", true, true, false }, Case { "m", false, true, true },
                           Case { "o", false, false, false }, Case { "", false, false, false } }) {
        // The braced list holds function pointers, so a rule can join it only if its signature is
        // the same as that of the others.
        for (auto rule : { canMoveBoard, canAddBoard, canDeleteBoard, canRenameBoard, canChangePrivacy, canDeleteProject,
                           currentUserIsProjectLeader })
            EXPECT_EQ(rule(project, c.user), c.leader) << c.user;
        for (auto rule : { canMoveTask, canAddTask, canPostNewActivity, canPostComment, canPraiseActivity, canEnterNetDisk,
                           currentUserIsProjectMember })
            EXPECT_EQ(rule(project, c.user), c.member) << c.user;
        EXPECT_EQ(currentUserIsProjectParticipator(project, c.user), c.participator) << c.user;
        EXPECT_FALSE(currentUserIsProjectOwner(project, c.user)) << c.user;
        EXPECT_EQ(project.canChangeMembers(c.user), c.leader) << c.user;
        EXPECT_EQ(currentUserIsTeamLeader(team, c.user), c.leader) << c.user;
        EXPECT_EQ(team.canChangeMemberRow(c.user), c.leader) << c.user;
        // With an owner set, a leader may choose 2 or 1, in that order; someone who is not a
        // leader gets an empty list.
        EXPECT_EQ(availablePrivacies(project, c.user),
                  c.leader ? std::vector<std::int64_t>({ 2, 1 }) : std::vector<std::int64_t>()) << c.user;
    }
    // Without an owner id the leader's choices change from { 2, 1 } to { 0, 1 }.
    project.setOwnerId("");
    EXPECT_EQ(availablePrivacies(project, "l"), std::vector<std::int64_t>({ 0, 1 }));
    project.setOwnerTitle("研发");
    // The owner title alone gives no team name, because the owner id is still empty here.
    EXPECT_FALSE(project.teamName());
    EXPECT_EQ(KVDProject::privacyTitleForPrivacy(2), "团队");
    // A value without a title gives an empty result instead of some default text.
    EXPECT_FALSE(KVDProject::privacyTitleForPrivacy(3));
}

TEST(ProjectRulesTest, MemberChangesKeepLeadersApart)
{
    KVDProject project;
    project.setLeadersInfo(people({ "l" }));
    project.setParticipatorsInfo(people({ "m", "n" }));
    // Leaders are not listed again among the participators, and each
    // contact once.
    EXPECT_TRUE(project.updateMemberOfContacts(people({ "l", "x", "m", "x" })));
    std::vector<std::string> ids;
    for (const auto& c : project.participatorsInfo())
        ids.push_back(c->cid());
    // Existing participators keep their places and new ones follow: of l, x, m, x the leader "l"
    // is left out, "m" is already there, and "x" is added once.
    EXPECT_EQ(ids, std::vector<std::string>({ "m", "n", "x" }));

    // Promotion moves the contact: "m" goes to the end of the leaders, and n and x remain as
    // participators.
    EXPECT_TRUE(project.changeMember(project.participatorsInfo()[0], KVDProjectMemberContainer::kRoleLeader));
    EXPECT_EQ(project.leadersInfo().back()->cid(), "m");
    EXPECT_EQ(project.participatorsInfo().size(), 2u);
    // Promoting "m" again, through another contact object with the same id, succeeds but adds no
    // second entry.
    EXPECT_TRUE(project.changeMember(person("m"), KVDProjectMemberContainer::kRoleLeader));
    EXPECT_EQ(project.leadersInfo().size(), 2u);
    // A removed leader is not turned into a participator, so that list still has two entries.
    EXPECT_TRUE(project.kickLeader(person("l")));
    EXPECT_EQ(project.participatorsInfo().size(), 2u);
    // A contact without id cannot be kicked and the call reports it by returning false.
    EXPECT_FALSE(project.kickMember(person("")));
    EXPECT_EQ(project.titleForMember(*person("m")), "管理员");
    EXPECT_EQ(project.roleForMember(*person("n")), 2);
}

TEST(ProjectRulesTest, LocalMovesAcceptOnlyWhatFits)
{
    // Builds the same project anew for every case, since a successful move changes it: board b0
    // holds t1 and t2, board b1 holds t3.
    auto make = [] {
        auto project = std::make_shared<KVDProject>();
        KVDProjectBoard::List boards;
        for (const auto& [id, tasks] : std::vector<std::pair<std::string, std::vector<std::string>>> {
                 { "b0", { "t1", "t2" } }, { "b1", { "t3" } } }) {
            auto board = std::make_shared<KVDProjectBoard>();
            board->setObjectId(id);
            for (const auto& t : tasks) {
                auto task = std::make_shared<QRBTask>();
                task->setObjectId(t);
                board->createTask(task);
            }
            boards.push_back(board);
        }
        project->setTaskBoards(boards);
        return project;
    };
    struct Case {
        std::size_t fromBoard, fromIndex, toBoard, toIndex;
        std::vector<std::string> after;  // empty: refused, nothing changed
    };
    // The target index counts after the task has been taken out. Within b0 one task is left, so
    // index 1 is the end and 2 is refused; b1 also has one task, so 1 appends and 2 is refused.
    // The other refusals name a task or a board past the end.
    const Case cases[] = {
        { 0, 1, 1, 0, { "t1", "t2", "t3" } },
        { 0, 0, 1, 1, { "t2", "t3", "t1" } },
        { 0, 0, 0, 1, { "t2", "t1", "t3" } },
        { 0, 2, 1, 0, {} },
        { 0, 0, 0, 2, {} },
        { 0, 0, 1, 2, {} },
        { 2, 0, 0, 0, {} },
    };
    for (const auto& c : cases) {
        auto project = make();
        const bool moved = project->moveTaskFromWhichBoard(c.fromBoard, c.fromIndex, c.toBoard, c.toIndex);
        // The returned bool is checked beside the ids because the first case, moving t2 to the
        // front of b1, leaves the flat id list as it was.
        EXPECT_EQ(moved, !c.after.empty()) << c.fromBoard << c.fromIndex << c.toBoard << c.toIndex;
        EXPECT_EQ(idsOf(*project), c.after.empty() ? std::vector<std::string>({ "t1", "t2", "t3" }) : c.after);
    }

    auto project = make();
    // With two boards the valid positions are 0 and 1, so 2 is refused and the order stays b0, b1
    // for the next move.
    EXPECT_FALSE(project->moveWhichBoard(0, 2));
    EXPECT_TRUE(project->moveWhichBoard(1, 0));
    EXPECT_EQ(project->taskBoards()[0]->objectId(), "b1");
    EXPECT_EQ(project->getBoardSafelyForWhichBoard(2), nullptr);

    // A new list follows the last list's sequence; after a list without one
    // it has none either instead of running past the largest number.
    struct SequenceCase {
        std::vector<std::int64_t> sequences;
        std::int64_t expected;
    };
    const std::int64_t unset = std::int64_t(kUnsetInteger);
    // No boards gives 1, and a last sequence of 4 gives 5. In the third case the last board is
    // unset, so the new one is unset too, although an earlier board has 4.
    for (const auto& c : { SequenceCase { {}, 1 }, SequenceCase { { 2, 4 }, 5 }, SequenceCase { { 4, unset }, unset } }) {
        KVDProject p;
        KVDProjectBoard::List boards;
        for (auto s : c.sequences) {
            boards.push_back(std::make_shared<KVDProjectBoard>());
            boards.back()->setSequence(s);
        }
        p.setTaskBoards(boards);
        EXPECT_TRUE(p.createBoardWithName("新"));
        EXPECT_EQ(p.taskBoards().back()->sequence(), c.expected);
    }
}

TEST(ProjectFilterTest, FiltersKeepTasksMatchingAnyValue)
{
    // Times are in milliseconds, and the fixed moment is passed to the filter, so the due time
    // cases do not depend on when the test runs.
    constexpr std::int64_t now = 1'700'000'000'000;
    constexpr std::int64_t day = 86'400'000;
    auto task = [](const char* id, const char* title, const char* content, std::uint64_t status, std::uint64_t priority,
                   std::int64_t due, Contact::List principals) {
        auto t = std::make_shared<QRBTask>();
        t->setObjectId(id);
        t->setTaskName(title);
        t->setTaskDesc(content);
        t->setStatus(status);
        t->setPriority(priority);
        // A due value of 0 stands for no due date and is stored as an empty string.
        t->setDueDate(due ? std::to_string(due) : "");
        t->setPrincipalUsers(std::move(principals));
        return t;
    };
    auto project = std::make_shared<KVDProject>();
    project->setObjectId("p1");
    auto first = std::make_shared<KVDProjectBoard>();
    first->setTasks({ task("t1", "Alpha report", "", 0, 1, now + 3 * day, people({ "p" })),
                      task("t2", "beta", "alpha inside", 2, kUnsetInteger, now - day, {}) });
    auto second = std::make_shared<KVDProjectBoard>();
    second->setTasks({ task("t3", "gamma", "", kUnsetInteger, 0, 0, {}), task("t4", "delta", "", 0, 2, now - day, {}) });
    project->setTaskBoards({ first, second });

    using K = KVDProjectFilter::Kind;
    struct Case {
        K kind;
        Json values;
        std::vector<std::string> kept;
    };
    // Keyword looks in title and content and minds case: "Alpha" finds t1's title, "alpha" finds
    // t2's content. Several values are joined by or, and numbers may come as text. An unset status
    // does not match 0, so t3 is left out there. DueTime 0 keeps t4 but not t2, though both were
    // due a day ago: t2 is already completed.
    const Case cases[] = {
        { K::Keyword, { "Alpha" }, { "t1" } },
        { K::Keyword, { "alpha" }, { "t2" } },
        { K::Keyword, { "zzz", "ta" }, { "t2", "t4" } },
        { K::Status, { 0 }, { "t1", "t4" } },
        { K::Status, { "2" }, { "t2" } },
        { K::Status, { 1 }, {} },
        { K::Level, { 0, "2" }, { "t3", "t4" } },
        { K::Scop, { "p" }, { "t1" } },
        { K::DueTime, { 1 }, {} },
        { K::DueTime, { 2 }, { "t1" } },
        { K::DueTime, { "3" }, { "t1" } },
        { K::DueTime, { 0 }, { "t4" } },
        { K::DueTime, { 4 }, {} },
    };
    for (const auto& c : cases) {
        auto filtered = KVDProjectFilter::filterProject(c.kind, project, c.values, now);
        EXPECT_EQ(idsOf(*filtered), c.kept) << c.values.dump();
        // Boards left without tasks stay in the result, so board positions are the same as in the
        // source project.
        EXPECT_EQ(filtered->taskBoards().size(), 2u) << c.values.dump();
        EXPECT_TRUE(filtered->objectId().empty());
    }
    // With no values to filter by, the very same project object comes back, not a copy, so
    // changing the result would change the source.
    EXPECT_EQ(KVDProjectFilter::filterProject(K::Status, project, Json::array(), now), project);
}

} // namespace taskrulestest
