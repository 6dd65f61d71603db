/*
 * Runs the project client against a fake REST service and checks three things: the request that
 * leaves, the callbacks that come back, and what is left in the models and in the stored copies. A
 * test usually sets a reply on the routes, calls the client with a callback made by an Outcome,
 * waits until enough calls are recorded, and then compares. Replies arrive while the test waits,
 * so a call that is already recorded when the client returns was made inside the call. Routes that
 * can be held let a test look at the state between the request and its answer. Request counts are
 * taken before an operation and compared afterwards, because the service keeps counting through a
 * test.
 */
#include "app/tasks/ProjectClientFixture.h"

#include "SDK/NetClient/StoredValues.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "tasks/KVDProjectActivity.h"

namespace projectclienttest {

using testsupport::ProjectRoutes;

namespace {

// A container that is neither a project nor a team.
class OtherContainer : public KVDProjectMemberContainer { };

// What one operation must do. The members are filled by position, so a case that needs another
// checkText has to spell out the path and the fields before it, even when they stay empty.
struct Expected {
    const char* method;     // nullptr: the check fails, nothing is sent
    std::string rawPath = {};
    // For a GET the values must be strings, since they are read with get<std::string>() and
    // compared with the query. For other methods any JSON value will do, so a number and its text
    // are different here: visible is 1, but destinationPositionLast is "2".
    Json fields = Json::object();  // body keys (query keys for GET) that must hold these values
    const char* checkText = KVDProjectManager::kLocalCheckFailed;
};

} // namespace

// Walks a table of operations through one client. A case with a method must send that request
// first and end in success; a case without one must report its check text inside the call and send
// nothing. A new operation needs a row for its request and, if it has a precondition, a row that
// breaks it.
TEST_F(ProjectClientTest, EachOperationSendsItsRequestOrFailsItsCheck)
{
    using Run = std::function<void(KVDProjectManager&, Outcome&)>;
    // The run function receives the Outcome by reference and its callback keeps that reference, so
    // the Outcome has to stay alive until the answer has come. The waiting in the loop below sees
    // to that.
    struct Case {
        const char* label;
        Run run;
        Expected expected;
    };
    // These helpers are called when a case runs, not when the table is built, so the rows capture
    // the helper and not a model.
    auto project = [] { return boardProject(); };
    auto team = [] { return QRBModel::objectWithDictionary<KVDProjectTeam>({ { "id", "tm" } }); };
    // An empty id is useful in two ways: it makes the status, edit and like checks fail, while
    // createTask accepts it, as a task about to be created has no id yet.
    auto task = [](const char* id) {
        auto t = std::make_shared<QRBTask>();
        t->setObjectId(id);
        return t;
    };
    using P = std::shared_ptr<KVDProject>;
    // The moves read as list and row indexes. The project has lists b1 (t1, t2) and b2 (t3).
    // Moving (0, 0) to (1, 1) puts t1 behind t3, so no task follows and the next position is "-1";
    // moving (0, 1) to (1, 0) puts t2 before t3, so it is "t3". A list moved to index 0 has none
    // before it, again "-1". With two lists, index 2 is already out of range for a move. Removing
    // oneself through the general call goes to the quit route, without a memberId.
    const Case cases[] = {
        { "all projects", [](auto& c, auto& o) { c.queryAllProjectsThenDo([&o](auto&, auto&, auto&, auto& m, auto k) { o.calls.push_back({ m, k }); }); },
          { "GET", "/api/projects/query", { { "meta", "1" } } } },
        { "my projects", [](auto& c, auto& o) { c.queryProjectsForCurrentUserThenDo(o.template result<KVDProjectManager::Projects>()); },
          { "GET", "/api/projects/query/self", { { "meta", "1" } } } },
        { "my counts", [](auto& c, auto& o) { c.queryCurrentUserInfoForProjectThenDo([&o](auto&, auto, auto, auto& m, auto k) { o.calls.push_back({ m, k }); }); },
          { "GET", "/api/projects/self", Json::object() } },
        { "project by an id needing encoding", [](auto& c, auto& o) { c.queryProjectInfoForProjectWithId("p 1/x", o.template result<P>()); },
          { "GET", "/api/projects/p%201%2Fx", Json::object() } },
        { "project without id", [](auto& c, auto& o) { c.queryProjectInfoForProjectWithId("", o.template result<P>()); }, { nullptr } },
        { "members", [](auto& c, auto& o) { c.queryProjectMembersForProjectOfId("p1", o.template result<Json>()); },
          { "GET", "/api/projects/p1/members", Json::object() } },
        { "members without id", [](auto& c, auto& o) { c.queryProjectMembersForProjectOfId("", o.template result<Json>()); }, { nullptr } },
        { "create personal project", [](auto& c, auto& o) {
              // Just the name is set, so the other values expected in the body are what the client
              // sends for an untouched project: owner "0", visible 0, and an empty description and
              // number.
              auto p = std::make_shared<KVDProject>();
              p->setProjectName("新");
              c.createProject(p, o.action()); },
          { "POST", "/api/projects/create", { { "title", "新" }, { "ownerId", "0" }, { "visible", 0 }, { "description", "" }, { "number", "" } } } },
        { "update without id", [](auto& c, auto& o) { c.updateProjectInfo(std::make_shared<KVDProject>(), o.action()); },
          { nullptr, "", {}, KVDProjectManager::kCheckFailed } },
        { "privacy", [project](auto& c, auto& o) { c.changeProjectPrivacy(project(), 1, o.action()); },
          { "PUT", "/api/projects/update", { { "id", "p1" }, { "visible", 1 }, { "title", "官网改版" } } } },
        { "star", [project](auto& c, auto& o) { c.toggleStarProject(project(), o.action()); },
          { "PUT", "/api/projects/focus", { { "id", "p1" } } } },
        { "delete project", [project](auto& c, auto& o) { c.deleteProject(project(), o.action()); },
          { "PUT", "/api/projects/delete", { { "id", "p1" } } } },
        { "teams", [](auto& c, auto& o) { c.queryAllTeamsThendo(o.template result<KVDProjectManager::Teams>()); },
          { "GET", "/api/projects/team/list", Json::object() } },
        { "team", [](auto& c, auto& o) { c.queryTeamDetailWithId("t/1", o.template result<std::shared_ptr<KVDProjectTeam>>()); },
          { "GET", "/api/projects/team/t%2F1", Json::object() } },
        { "kick from project", [project](auto& c, auto& o) { c.kickMemberFromProject(person(kColleague), project(), o.action()); },
          { "PUT", "/api/projects/member/delete", { { "id", "p1" }, { "memberId", kColleague } } } },
        { "kick nobody from team", [team](auto& c, auto& o) { c.kickMemberFromTeam(person(""), team(), o.action()); }, { nullptr } },
        { "no members", [project](auto& c, auto& o) { c.updateMembersFromProject({}, project(), o.action()); },
          { "PUT", "/api/projects/member/update", { { "id", "p1" }, { "memberIds", Json::array() }, { "type", 2 } } } },
        { "a member without id", [project](auto& c, auto& o) { c.updateMembersFromProject({ person("") }, project(), o.action()); }, { nullptr } },
        { "identity 3", [project](auto& c, auto& o) { c.changeMemberInProject(person(kColleague), project(), 3, o.action()); }, { nullptr } },
        { "team identity", [team](auto& c, auto& o) { c.changeMemberInTeam(person(kColleague), team(), 1, o.action()); },
          { "PUT", "/api/projects/team/identify/update", { { "id", "tm" }, { "memberId", kColleague }, { "type", 1 } } } },
        { "quit team", [team](auto& c, auto& o) { c.quitInStuff(team(), o.action()); },
          { "PUT", "/api/projects/team/member/quit", { { "id", "tm" } } } },
        { "kick oneself", [project](auto& c, auto& o) { c.kickMemberFromStuff(person(kMe), project(), o.action()); },
          { "PUT", "/api/projects/member/quit", { { "id", "p1" } } } },
        { "kick from another kind", [](auto& c, auto& o) { c.kickMemberFromStuff(person(kColleague), std::make_shared<OtherContainer>(), o.action()); }, { nullptr } },
        { "update another kind", [](auto& c, auto& o) { c.updateMembersFromStuff({}, std::make_shared<OtherContainer>(), o.action()); }, { nullptr } },
        { "identity in another kind", [](auto& c, auto& o) { c.changeMemberInStuff(person(kColleague), std::make_shared<OtherContainer>(), 1, o.action()); }, { nullptr } },
        { "lists", [](auto& c, auto& o) { c.queryTaskBoardsForProjectOfId("p1", o.template result<std::optional<KVDProjectManager::Boards>>()); },
          { "GET", "/api/projects/p1/tasks/0", Json::object() } },
        { "lists without id", [](auto& c, auto& o) { c.queryTaskBoardsForProjectOfId("", o.template result<std::optional<KVDProjectManager::Boards>>()); },
          { nullptr, "", {}, KVDProjectManager::kCheckFailed } },
        { "rename list", [project](auto& c, auto& o) { auto p = project(); c.updateBoard(p->taskBoards()[1], "新名", p, o.action()); },
          { "PUT", "/api/projects/board/rename", { { "id", "p1" }, { "taskBoardId", "b2" }, { "title", "新名" } } } },
        { "rename to nothing", [project](auto& c, auto& o) { auto p = project(); c.updateBoard(p->taskBoards()[1], "", p, o.action()); },
          { nullptr, "", {}, KVDProjectManager::kCheckFailed } },
        { "create list", [project](auto& c, auto& o) { c.createBoardOfName("新", project(), o.template result<P>()); },
          { "POST", "/api/projects/board/create", { { "id", "p1" }, { "destinationPositionLast", "2" }, { "title", "新" } } } },
        { "create list without name", [project](auto& c, auto& o) { c.createBoardOfName("", project(), o.template result<P>()); }, { nullptr } },
        { "move list first", [project](auto& c, auto& o) { c.moveBoardFromIndex(1, 0, project(), o.template result<P>()); },
          { "PUT", "/api/projects/board/move", { { "id", "p1" }, { "taskBoardId", "b2" }, { "destinationPositionLast", "-1" } } } },
        { "move list past the end", [project](auto& c, auto& o) { c.moveBoardFromIndex(0, 2, project(), o.template result<P>()); }, { nullptr } },
        { "move task last", [project](auto& c, auto& o) { c.moveTaskFromWhichBoard(0, 0, 1, 1, project(), o.template result<P>()); },
          { "PUT", "/api/projects/tasks/move", { { "id", "p1" }, { "taskBoardId", "b1" }, { "taskId", "t1" },
                                                 { "destinationBoardId", "b2" }, { "destinationPositionNext", "-1" } } } },
        { "move task first", [project](auto& c, auto& o) { c.moveTaskFromWhichBoard(0, 1, 1, 0, project(), o.template result<P>()); },
          { "PUT", "/api/projects/tasks/move", { { "taskId", "t2" }, { "destinationPositionNext", "t3" } } } },
        { "move a task that is not there", [project](auto& c, auto& o) { c.moveTaskFromWhichBoard(1, 1, 0, 0, project(), o.template result<P>()); }, { nullptr } },
        { "delete list", [project](auto& c, auto& o) { c.deleteBoardOfId("b2", project(), o.template result<P>()); },
          { "PUT", "/api/projects/board/delete", { { "id", "p1" }, { "taskBoardId", "b2" } } } },
        { "delete list without id", [project](auto& c, auto& o) { c.deleteBoardOfId("", project(), o.template result<P>()); }, { nullptr } },
        { "my open tasks", [](auto& c, auto& o) { c.queryUndoTasksForCurrentUserThenDo([&o](auto&, auto&, auto&, auto& m, auto k) { o.calls.push_back({ m, k }); }); },
          { "GET", "/api/projects/app/user/tasks", Json::object() } },
        { "task", [](auto& c, auto& o) { c.queryTaskWithTaskId("t1", o.template result<std::shared_ptr<QRBTask>>()); },
          { "GET", "/api/projects/tasks/t1", Json::object() } },
        { "task without id", [](auto& c, auto& o) { c.queryTaskWithTaskId("", o.template result<std::shared_ptr<QRBTask>>()); }, { nullptr } },
        { "task by an id needing encoding", [](auto& c, auto& o) { c.queryTaskWithTaskId("t 1/x?y", o.template result<std::shared_ptr<QRBTask>>()); },
          { "GET", "/api/projects/tasks/t%201%2Fx%3Fy", Json::object() } },
        { "status without id", [task](auto& c, auto& o) { c.changeTaskToSatus(task(""), 2, o.template result<std::shared_ptr<QRBTask>>()); }, { nullptr } },
        { "status of an id needing encoding", [task](auto& c, auto& o) { c.changeTaskToSatus(task("t/1&a=b"), 0, o.template result<std::shared_ptr<QRBTask>>()); },
          { "PUT", "/api/projects/tasks/status", { { "taskId", "t/1&a=b" }, { "action", 0 } } } },
        { "edit without id", [task](auto& c, auto& o) { c.editTask(task(""), o.template result<std::shared_ptr<QRBTask>>()); }, { nullptr } },
        { "status", [task](auto& c, auto& o) { c.changeTaskToSatus(task("t1"), 2, o.template result<std::shared_ptr<QRBTask>>()); },
          { "PUT", "/api/projects/tasks/status", { { "taskId", "t1" }, { "action", 2 } } } },
        { "delete task", [](auto& c, auto& o) { c.deleteTaskOfId("t1", o.action()); },
          { "PUT", "/api/projects/tasks/delete", { { "taskId", "t1" } } } },
        { "delete task without id", [](auto& c, auto& o) { c.deleteTaskOfId("", o.action()); }, { nullptr } },
        { "plain sub-task", [task](auto& c, auto& o) { c.createTask(task(""), "t0", "b1", "", o.action()); },
          { "POST", "/api/tasks", { { "parent", { { "id", "t0" } } } } } },
        { "project task", [task](auto& c, auto& o) { c.createTask(task(""), "", "b1", "p1", o.action()); },
          { "POST", "/api/projects/tasks/create", { { "id", "p1" }, { "taskBoardId", "b1" } } } },
        { "no task", [](auto& c, auto& o) { c.createTask(nullptr, "", "", "p1", o.action()); }, { nullptr } },
        { "activity", [](auto& c, auto& o) { c.postRawActivity({ { "content", "进展" } }, "p1", o.action()); },
          { "POST", "/api/projects/posts/create", { { "id", "p1" }, { "post", { { "content", "进展" } } } } } },
        { "activity that is no dictionary", [](auto& c, auto& o) { c.postRawActivity("进展", "p1", o.action()); }, { nullptr } },
        { "next activities", [](auto& c, auto& o) {
              // The client is handed the activities already on screen and works out from them
              // where the next page starts.
              KVDProjectManager::Activities held;
              // Twenty-five entries with the ids "0" to "24" are held, so the request must ask for
              // offset "25", the first one not held yet.
              for (int i = 0; i < 25; ++i)
                  held.push_back(QRBModel::objectWithDictionary<KVDProjectActivity>({ { "id", std::to_string(i) } }));
              c.queryMoreActivitiesForProjectOfId("p1", held, o.template result<KVDProjectManager::Activities>()); },
          { "GET", "/api/projects/p1/posts", { { "offset", "25" }, { "limit", "25" } } } },
        { "like", [task](auto& c, auto& o) { c.switchLike(task("t1"), o.action()); },
          { "POST", "/api/likes", { { "objectType", "103" }, { "objectId", "t1" } } } },
        { "like without id", [task](auto& c, auto& o) { c.switchLike(task(""), o.action()); },
          { nullptr, "", {}, KVDProjectManager::kCheckFailed } },
    };
    // The client, the service and the stored copies are shared by the whole table, so a row can
    // see what earlier rows left behind. Keep that in mind when adding or reordering rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Taken before the run, as the service has already counted the requests of the earlier
        // rows.
        const std::size_t before = service.requestCount();
        Outcome outcome;
        c.run(client, outcome);
        // The failing branch does not wait before it looks at the calls: a check has to answer
        // before the client returns, so a late answer is an error here too.
        if (!c.expected.method) {
            // Inside the call, once, and nothing sent.
            ASSERT_EQ(outcome.calls.size(), 1u);
            EXPECT_EQ(outcome.calls[0].message, std::optional<std::string>(c.expected.checkText));
            EXPECT_EQ(outcome.calls[0].kind, KVDProjectManager::kStatusKindCheckFailed);
            // The condition is never true, so this keeps the loop turning for the full 0.05. A
            // request sent by mistake gets the time to reach the service before the count is
            // compared.
            testsupport::runUntil([] { return false; }, 0.05);
            EXPECT_EQ(service.requestCount(), before);
            continue;
        }
        // An assertion that fails here ends the whole test, not just this row, so the rows after
        // it are not run.
        ASSERT_TRUE(waitForCalls(outcome, 1));
        // Success carries no message at all, which is different from an empty one.
        EXPECT_EQ(outcome.calls.back().message, std::nullopt);
        EXPECT_EQ(outcome.calls.back().kind, kStatusKindSuccess);
        // One operation may send more than one request: a change to the lists is followed by a
        // read of them. The first one is the operation itself, and it is the one compared.
        const auto sent = requestsSince(before);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent[0].method, c.expected.method);
        // The raw path is compared before any decoding. With the id "p 1/x" it must read
        // p%201%2Fx; an unencoded slash would split the id into two path segments and address
        // something else.
        EXPECT_EQ(sent[0].rawPath, c.expected.rawPath);
        // A request without a JSON body counts as an empty object, so an expected key is reported
        // as missing by the comparison below.
        const Json body = sent[0].json().value_or(Json::object());
        // Just the keys named in the row are compared, and further keys in the request pass
        // unnoticed. An empty object therefore checks the method and the path alone.
        for (const auto& [key, value] : c.expected.fields.items()) {
            // A query holds text, so the expected value is read as a string, while a body value is
            // compared as JSON. A key missing from the body gives null, which equals none of the
            // expected values.
            if (sent[0].method == "GET")
                EXPECT_EQ(sent[0].queryValue(key), value.get<std::string>()) << key;
            else
                EXPECT_EQ(body.value(key, Json()), value) << key;
        }
    }
}

// Sends three changes to one project, once with replies that accept and once with replies that
// refuse. The model must take over the new state on acceptance and keep the old one on refusal, so
// a screen showing the project does not display something the server never agreed to.
TEST_F(ProjectClientTest, ModelsChangeOnlyWhenTheServerAgrees)
{
    struct Case {
        const char* label;
        testsupport::FakeRestReply reply;
        // Decides both the kind expected in the callbacks and the state expected in the model.
        bool changed;
    };
    const Case cases[] = { { "accepted", ProjectRoutes::success(Json::object()), true },
                           { "refused", ProjectRoutes::failure(), false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // All three routes get the same reply. They are set again in the second round, which
        // replaces the accepting replies with refusing ones.
        routes.reply("PUT", "/api/projects/defocus", c.reply);
        routes.reply("PUT", "/api/projects/update", c.reply);
        routes.reply("PUT", "/api/projects/member/delete", c.reply);
        auto project = boardProject();
        // Starting from a starred project makes the toggle use the defocus route. The table above
        // covers the other direction, where an unstarred project goes to focus.
        project->setStarred(true);
        Outcome outcome;
        // The three calls go out without waiting for each other and share one Outcome. Their
        // answers are counted to three, and nothing is assumed about which comes first.
        client.toggleStarProject(project, outcome.action());
        client.changeProjectPrivacy(project, 1, outcome.action());
        client.kickMemberFromProject(person(kColleague), project, outcome.action());
        ASSERT_TRUE(waitForCalls(outcome, 3));
        for (const auto& call : outcome.calls)
            EXPECT_EQ(call.kind, c.changed ? kStatusKindSuccess : StatusKind(5));
        // Accepted, the star is gone, privacy goes from 0 to 1 and the member list is empty, as
        // the removed colleague was its sole entry. Refused, the project is still starred, privacy
        // is 0 and the colleague is still there.
        EXPECT_EQ(project->starred(), !c.changed);
        EXPECT_EQ(project->privacy(), c.changed ? 1 : 0);
        EXPECT_EQ(project->participatorsInfo().empty(), c.changed);
    }
}

// Follows a two-step read: the stored copy is delivered inside the call with its own kind, and the
// server's answer comes later as a second call and replaces the copy. A caller must therefore
// expect its callback to run twice.
TEST_F(ProjectClientTest, TwoStepReadShowsTheCopyInsideTheCallThenTheServersAnswer)
{
    // Has to be stored before the query, which reads the copy at once.
    setCachedProjectValue("projects/query/self", R"([{"id": "old"}])");
    // The reply is held back until release(), which keeps the read between its two steps for as
    // long as the checks need.
    auto gate = routes.hold("GET", "/api/projects/query/self", ProjectRoutes::success(Json::array({ { { "id", "new" } } })));
    Outcome outcome;
    std::vector<KVDProjectManager::Projects> results;
    client.queryProjectsForCurrentUserThenDo(outcome.result(&results));
    // Checked without waiting, which proves that the copy came inside the call. It is an assertion
    // because the lines below index into the results.
    ASSERT_EQ(outcome.calls.size(), 1u);
    EXPECT_EQ(outcome.calls[0].kind, KVDProjectManager::kStatusKindCached);
    ASSERT_EQ(results[0].size(), 1u);
    EXPECT_EQ(results[0][0]->objectId(), "old");

    // Having a copy does not save the request. It reaches the service while the reply is still
    // held, and the callback has still run just once.
    ASSERT_TRUE(testsupport::runUntil([&] { return service.requestCount() == 1; }));
    EXPECT_EQ(outcome.calls.size(), 1u);
    gate->release();
    ASSERT_TRUE(waitForCalls(outcome, 2));
    EXPECT_EQ(outcome.calls[1].kind, kStatusKindSuccess);
    EXPECT_EQ(results[1][0]->objectId(), "new");
    // The answer has replaced the copy, so the next read would start from "new".
    EXPECT_EQ(cachedProjectValue("projects/query/self"), R"([{"id":"new"}])");

    // A copy that is no object or array is not delivered.
    for (const char* stored : { "", "not json", "12" }) {
        // The three texts fail in different ways: the first is empty, the second cannot be parsed,
        // and the third is valid JSON but a plain number.
        setCachedProjectValue("projects/query/self", std::string(stored));
        Outcome fresh;
        client.queryProjectsForCurrentUserThenDo(fresh.result<KVDProjectManager::Projects>());
        EXPECT_TRUE(fresh.calls.empty()) << stored;
        // Dropping a bad copy must not stop the read: the server's answer still arrives, now as
        // the first call.
        ASSERT_TRUE(waitForCalls(fresh, 1));
    }
}

// Reads the lists of a project with and without the stored copy. Leaving the copy out removes the
// first callback, but the answer is stored in both cases, so later reads that do use the copy find
// the new lists.
TEST_F(ProjectClientTest, ListsAskedWithoutTheCopyGetOnlyTheServersAnswer)
{
    using Boards = std::optional<KVDProjectManager::Boards>;
    struct Case {
        const char* name;
        bool withCached;
        // The id of the first list in each result. Its length is also the number of callbacks
        // expected: two with the copy, one without.
        std::vector<std::string> firstLists;  // of each call, in order
    };
    const Case cases[] = {
        { "with the copy", true, { "old", "new" } },
        { "without the copy", false, { "new" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again in every round, since the round before has replaced it with the server's
        // "new" lists.
        setCachedProjectValue("projects/p1/tasks/0", Json::array({ boardJson("old", 1, {}) }).dump());
        auto gate = routes.hold("GET", "/api/projects/p1/tasks/0", ProjectRoutes::success(Json::array({ boardJson("new", 1, {}) })));
        Outcome outcome;
        std::vector<Boards> results;
        client.queryTaskBoardsForProjectOfId("p1", outcome.result(&results), c.withCached);
        // With the reply held, a call counted here can only be the copy.
        EXPECT_EQ(outcome.calls.size(), c.withCached ? 1u : 0u) << "inside the call";
        gate->release();
        ASSERT_TRUE(waitForCalls(outcome, c.firstLists.size()));
        ASSERT_EQ(results.size(), c.firstLists.size());
        for (std::size_t i = 0; i < results.size(); ++i) {
            // The result is optional and may also be empty, so both are checked before front() is
            // used.
            ASSERT_TRUE(results[i] && !results[i]->empty());
            EXPECT_EQ(results[i]->front()->objectId(), c.firstLists[i]);
        }
        EXPECT_EQ(outcome.calls.back().kind, kStatusKindSuccess);
        EXPECT_EQ(cachedProjectValue("projects/p1/tasks/0"), Json::array({ boardJson("new", 1, {}) }).dump()) << "the answer is kept";
    }
}

// Separates two kinds of failure by what they do to the stored copy. Without a network the copy is
// the best there is and stays; when the server itself answers with a failure, the copy is no
// longer valid and is emptied.
TEST_F(ProjectClientTest, OfflineKeepsTheCopyAndANamedFailureEmptiesIt)
{
    // Stored copies are keyed by the path without its "/api/" prefix, while the routes of the fake
    // service use the full path.
    const std::string path = "projects/team/list";
    const std::string copy = R"([{"id":"tm"}])";
    setCachedProjectValue(path, copy);
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    Outcome offline;
    client.queryAllTeamsThendo(offline.result<KVDProjectManager::Teams>());
    // Two calls even without a network: first the copy, then a call that tells the caller the read
    // is over.
    ASSERT_TRUE(waitForCalls(offline, 2));
    EXPECT_EQ(offline.calls[0].kind, KVDProjectManager::kStatusKindCached);
    EXPECT_EQ(offline.calls[1].kind, kStatusKindNothing);
    EXPECT_EQ(cachedProjectValue(path), copy);

    // The override is shared by the whole process, so it has to be turned round before the second
    // half can reach the service.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    routes.reply("GET", "/api/projects/team/list", ProjectRoutes::failure());
    Outcome refused;
    client.queryAllTeamsThendo(refused.result<KVDProjectManager::Teams>());
    // The first of the two calls is again the copy, which the offline read has left in place.
    ASSERT_TRUE(waitForCalls(refused, 2));
    EXPECT_EQ(refused.calls[1].kind, StatusKind(5));
    // Emptied means an empty text, which a later read does not deliver, as the two-step test above
    // shows.
    EXPECT_EQ(cachedProjectValue(path), "");
}

// A refused read of the members must still call back, with the server's own text as the message. A
// caller that waits for the callback to hide a progress sign would otherwise wait for good.
TEST_F(ProjectClientTest, MembersFailureStillCompletes)
{
    routes.reply("GET", "/api/projects/p1/members", ProjectRoutes::failure("40012", "项目不存在"));
    Outcome outcome;
    client.queryProjectMembersForProjectOfId("p1", outcome.result<Json>());
    ASSERT_TRUE(waitForCalls(outcome, 1));
    EXPECT_EQ(outcome.calls[0].message, "项目不存在");
    EXPECT_EQ(outcome.calls[0].kind, StatusKind(5));
}

// Creating a list takes two requests, the change and then a read of the lists, but the caller
// hears of it once, when the project already holds the new lists. If the change is refused, there
// is no read.
TEST_F(ProjectClientTest, BoardChangeCompletesOnceAfterItsReload)
{
    // An old copy is there on purpose: if the read after the change delivered it, the caller would
    // get an additional call or the old lists.
    setCachedProjectValue("projects/p1/tasks/0", Json::array({ boardJson("old", 1, {}) }).dump());
    // The lists come out of order, with sequences 2, 1 and 9, so that the sorting can be seen
    // below.
    routes.reply("GET", "/api/projects/p1/tasks/0",
                 ProjectRoutes::success(Json::array({ boardJson("b2", 2, { "t3" }), boardJson("b1", 1, {}), boardJson("b9", 9, {}) })));
    auto project = boardProject();
    Outcome outcome;
    std::vector<std::shared_ptr<KVDProject>> results;
    const std::size_t before = service.requestCount();
    client.createBoardOfName("新", project, outcome.result(&results));
    ASSERT_TRUE(waitForCalls(outcome, 1));
    // Waits on after the first call, since a second one would come late and slip past a check made
    // at once.
    testsupport::runUntil([] { return false; }, 0.1);
    ASSERT_EQ(outcome.calls.size(), 1u);
    EXPECT_EQ(outcome.calls[0].kind, kStatusKindSuccess);
    // Compares pointers: the caller gets back the very project it passed in, updated in place.
    EXPECT_EQ(results[0], project);
    ASSERT_EQ(project->taskBoards().size(), 3u);
    // The reply begins with b2, but b1 has the lower sequence and must come first in the project.
    EXPECT_EQ(project->taskBoards()[0]->objectId(), "b1");
    const auto sent = requestsSince(before);
    // The order matters: lists read before the change was accepted would lack the new one.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].path, "/api/projects/board/create");
    EXPECT_EQ(sent[1].path, "/api/projects/p1/tasks/0");

    // A refused change completes at once, with no project for a creation.
    routes.reply("POST", "/api/projects/board/create", ProjectRoutes::failure());
    Outcome refused;
    // Without this, results[0] would still be the project from the first half.
    results.clear();
    client.createBoardOfName("新", project, refused.result(&results));
    ASSERT_TRUE(waitForCalls(refused, 1));
    EXPECT_EQ(results[0], nullptr);
    EXPECT_EQ(refused.calls[0].kind, StatusKind(5));
}

// Starts two moves and lets the second be answered first. Each must report to its own callback as
// soon as its own reply is there; a client that queued them or kept one shared callback would fail
// here.
TEST_F(ProjectClientTest, TwoMovesCompleteInReplyOrder)
{
    // Just the list move is held, so the task move started after it can overtake it.
    auto gate = routes.hold("PUT", "/api/projects/board/move", ProjectRoutes::success(Json::object()));
    auto project = boardProject();
    std::vector<std::string> order;
    client.moveBoardFromIndex(1, 0, project, [&](const auto&, const auto&, StatusKind) { order.push_back("list"); });
    client.moveTaskFromWhichBoard(0, 0, 1, 0, project, [&](const auto&, const auto&, StatusKind) { order.push_back("task"); });
    // One entry while the gate is closed shows that the task move did not wait for the list move.
    ASSERT_TRUE(testsupport::runUntil([&] { return order.size() == 1; }));
    gate->release();
    ASSERT_TRUE(testsupport::runUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, std::vector<std::string>({ "task", "list" }));
}

// Checks how the position sent for a list is found: go back from the insertion index to the
// nearest list that has a sequence and use that number, or "-1" if there is none.
TEST_F(ProjectClientTest, PositionsComeFromTheNearestListWithASequence)
{
    const std::int64_t unset = std::int64_t(kUnsetInteger);
    struct Case {
        std::vector<std::int64_t> sequences;
        // The place where the list is to go, so it may equal the number of lists, meaning behind
        // the last one.
        std::size_t index;
        std::string position;
    };
    // For { 4, unset } and index 2, the list at 1 has no sequence and is passed over, and the list
    // at 0 gives "4". With both unset the search runs out and gives "-1". For { 3, 5 } and index 0
    // nothing stands before, so the 3 and 5 are not looked at.
    const Case cases[] = { { {}, 0, "-1" }, { { 4 }, 1, "4" }, { { 4, unset }, 2, "4" }, { { unset, unset }, 2, "-1" },
                           { { 3, 5 }, 0, "-1" } };
    for (const auto& c : cases) {
        KVDProjectManager::Boards boards;
        for (auto s : c.sequences) {
            boards.push_back(std::make_shared<KVDProjectBoard>());
            boards.back()->setSequence(s);
        }
        EXPECT_EQ(KVDProjectManager::positionBefore(boards, c.index), c.position) << c.index;
    }
}

// Tests the filter in two parts: first the text built from the filter items, then a whole request
// with its result. Items that do not have the expected form give no query at all, which is
// different from the empty query of an empty filter.
TEST_F(ProjectClientTest, BoardFilterEncodesEveryKeyAndValue)
{
    auto project = boardProject();
    routes.reply("GET", "/api/projects/app/p1/tasks",
                 ProjectRoutes::success(Json::array({ boardJson("b1", 1, { "t1" }), boardJson("b2", 2, {}) })));
    struct Case {
        Json items;
        std::optional<std::string> query;  // nothing: the check fails
    };
    // Each key holds an array of plain values. A number or its text is accepted for the numeric
    // keys, but "1a", 1.5, nested values and a value without its array are refused. In the third
    // row priority comes before principalId, though sorting by name would put it second, so the
    // order of the keys is fixed by the function.
    const Case cases[] = {
        { { { "done", { 0 } }, { "title", { "a b" } } }, "done=0&title=a%20b" },
        { { { "title", { "x&done=2" } } }, "title=x%26done%3D2" },
        { { { "principalId", { "1+2#3%4?5/6" } }, { "priority", { "2" } } }, "priority=2&principalId=1%2B2%233%254%3F5%2F6" },
        { Json::object(), "" },
        { { { "done", { "1a" } } }, std::nullopt },
        { { { "done", { 1.5 } } }, std::nullopt },
        { { { "title", { Json::array({ "a" }) } } }, std::nullopt },
        { { { "title", { Json::object() } } }, std::nullopt },
        { { { "priority", "1" } }, std::nullopt },
        { "done=1", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items.dump());
        EXPECT_EQ(KVDProjectManager::filterQuery(c.items), c.query);
    }

    const std::size_t before = service.requestCount();
    Outcome outcome;
    std::vector<std::shared_ptr<KVDProject>> results;
    // The title contains text that looks like another filter. Left unencoded, "x&done=2" would end
    // the title at x and add a second done to the query.
    client.filterInProject(project, { { "done", { 0 } }, { "title", { "x&done=2" } } }, outcome.result(&results));
    ASSERT_TRUE(waitForCalls(outcome, 1));
    const auto sent = requestsSince(before);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rawPath, "/api/projects/app/p1/tasks");
    EXPECT_EQ(sent[0].queryValue("title"), "x&done=2");
    std::size_t doneValues = 0;
    // Counted over the pairs, as a lookup by key gives a single value and would not show that
    // there are two. Each comparison adds 0 or 1.
    for (const auto& [key, value] : sent[0].queryPairs)
        doneValues += key == "done";
    EXPECT_EQ(doneValues, 1u);
    // Only the lists holding tasks, in a copy; the project keeps its own.
    ASSERT_EQ(results[0]->taskBoards().size(), 1u);
    // The filtered lists must not end up in the project the caller holds, or the board would lose
    // its other lists once the filter is closed.
    EXPECT_NE(results[0], project);
    EXPECT_EQ(project->taskBoards().size(), 2u);
    // Each task found keeps the whole dictionary the server sent: its
    // favourite action sends it back.
    ASSERT_EQ(results[0]->taskBoards()[0]->count(), 1u);
    EXPECT_EQ(results[0]->taskBoards()[0]->tasks()[0]->debugRequestData(), Json({ { "id", "t1" }, { "title", "任务t1" } }));
    EXPECT_EQ(results[0]->taskBoards()[0]->tasks()[0]->taskName(), "任务t1");
}

// Edits a task with a picture. The request carries the picture's id in place of its full address,
// and the task itself changes when the save succeeds and not before. A successful save also posts
// one notification, a refused one none.
TEST_F(ProjectClientTest, EditSendsPictureIdsFromACopy)
{
    struct Case {
        const char* label;
        testsupport::FakeRestReply reply;
        bool saved;
    };
    const Case cases[] = { { "refused", ProjectRoutes::failure(), false },
                           { "saved", ProjectRoutes::success({ { "id", "t1" }, { "title", "已保存" } }), true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        routes.reply("PUT", "/api/projects/tasks/edit", c.reply);
        auto task = std::make_shared<QRBTask>();
        // The id to be sent is the last part of the picture's address, here ab34.
        task->setSerializedDictionary({ { "id", "t1" }, { "title", "原" }, { "attachments", { "https://files.example/pic/ab34" } } });
        int notes = 0;
        // Counts the notifications of this round, so that a missing one and a doubled one both
        // show up.
        platform::NotificationCenter::defaultCenter().addObserver(this, KVDProjectManager::kTaskSavedNotification,
                                                                  [&](const auto&) { ++notes; });
        const std::size_t before = service.requestCount();
        Outcome outcome;
        client.editTask(task, outcome.result<std::shared_ptr<QRBTask>>());
        ASSERT_TRUE(waitForCalls(outcome, 1));
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        const Json body = requestsSince(before).at(0).json().value_or(Json());
        EXPECT_EQ(body["taskId"], "t1");
        // Goes with the check of the images below: the request holds "ab34", while the refused
        // task still holds the full address. The ids were therefore put into a copy and not into
        // the task.
        EXPECT_EQ(body["task"]["attachments"], Json::array({ "ab34" }));
        EXPECT_EQ(task->taskName(), c.saved ? "已保存" : "原");
        // The saved reply names no attachments and the task takes over the reply, so its pictures
        // are gone afterwards.
        EXPECT_EQ(task->images(), c.saved ? Json::array() : Json::array({ "https://files.example/pic/ab34" }));
        EXPECT_EQ(notes, c.saved ? 1 : 0);
    }
}

} // namespace projectclienttest
