/*
 * Checks how task, project, board, team and activity records are read from JSON dictionaries,
 * written back and copied. Records are built from dictionary literals, either by taskFrom or by
 * the models' own factories, and then compared through their getters, through serializedDictionary
 * (what is sent out) and through debugRequestData (what was read in). Reading by copy and reading
 * by taking the dictionary over must give the same result, so one test runs both side by side.
 * Tables drive many of the tests, and their labels go into the failure output because one body
 * serves several rows.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "app/AppTest.h"
#include "files/OAFileCenterFile.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectActivity.h"
#include "tasks/KVDProjectTeam.h"
#include "tasks/QRBTask.h"

namespace {

class TaskRecordsTest : public apptest::AppTest { };

// Calls the setter on a fresh task instead of going through a factory, so the result is never
// null. EachKeyFillsItsOwnPropertyOnly depends on this, as its dictionaries may lack an id.
std::shared_ptr<QRBTask> taskFrom(const Json& dict)
{
    auto task = std::make_shared<QRBTask>();
    task->setSerializedDictionary(dict);
    return task;
}

} // namespace

TEST_F(TaskRecordsTest, ReadsIntegerKeysAsNumbersOrDigitTextsElseUnset)
{
    struct Case {
        const char* label;
        Json value;  // absent: the key is missing
        std::uint64_t expected;
    };
    // Empty text counts as a set value of 0 and is written back, while null, a signed text and a
    // boolean all read as unset. That makes "" and null different inputs here.
    const Case cases[] = {
        { "missing", jsonAbsent(), kUnsetInteger },
        { "null", nullptr, kUnsetInteger },
        { "empty text", "", 0 },
        { "signed text", "-1", kUnsetInteger },
        { "digit text", "12", 12 },
        { "number", 12, 12 },
        { "boolean", true, kUnsetInteger },
    };
    for (const char* key : { "priority", "status", "commentCount", "unread", "completedChildTask" })
        for (const auto& c : cases) {
            Json dict { { "id", "7" } };
            // A discarded value marks the missing key. Assigning it would create the key, and the
            // row would no longer test absence.
            if (!c.value.is_discarded())
                dict[key] = c.value;
            const auto task = taskFrom(dict);
            // The last branch takes whatever key is left, which is completedChildTask today. A key
            // added to the loop needs a branch of its own above it, or it would be checked against
            // the wrong getter.
            const std::uint64_t read = std::string(key) == "priority" ? task->priority()
                : std::string(key) == "status"                      ? task->status()
                : std::string(key) == "commentCount"                ? task->commentCount()
                : std::string(key) == "unread"                      ? task->unread()
                                                                    : task->completedSubtasksCount();
            EXPECT_EQ(read, c.expected) << key << ": " << c.label;
            // An unset number never leaves the task.
            EXPECT_EQ(task->serializedDictionary().contains(key), c.expected != kUnsetInteger) << key << ": " << c.label;
        }
}

TEST_F(TaskRecordsTest, ReadsTextsContactsAndKeepsWhatARefreshLeavesOut)
{
    // The id is a number, content is null and a text sits between two contacts, so one read covers
    // several odd forms at once.
    auto task = taskFrom({ { "id", 42 }, { "title", "周报" }, { "content", nullptr },
        { "principalIdsInfo", Json::array({ { { "id", "1" }, { "fullname", "甲" } }, "junk", { { "id", "2" } } }) },
        { "likeList", Json::array({ { { "createdByIdInfo", { { "id", "9" } } } }, { { "createdById", "8" } } }) },
        { "children", Json::array({ { { "id", "43" } } }) }, { "parent", { { "id", "40" } } },
        { "associateCustomer", { { "id", 5 }, { "name", "客户" } } }, { "project", { { "id", "p1" }, { "title", "P" } } } });
    EXPECT_EQ(task->objectId(), "42");
    // The hash is the numeric value of the id, which is held as the text "42".
    EXPECT_EQ(task->hash(), 42);
    EXPECT_EQ(task->taskDesc(), "");
    // "junk" is skipped without ending the list, and the ids on both sides of it keep their order.
    EXPECT_EQ(task->principalIds(), Json::array({ "1", "2" }));
    // A task takes a like's user from createdByIdInfo. The second like has only createdById "8"
    // and gives no id.
    EXPECT_EQ(task->likeListIds(), Json::array({ "9" }));
    // The dictionary has no receiptRequired, so this is the default; only the explicit 0 in the
    // next read turns it off.
    EXPECT_TRUE(task->receiptRequired());
    EXPECT_EQ(task->createdById(), "");

    // Without "children", "associateCustomer" or a valid "project" the old
    // values stay; without "parent" the parent goes.
    task->setSerializedDictionary({ { "id", "42" }, { "receiptRequired", 0 }, { "project", { { "id", "" } } } });
    // This second read goes into the same task object, so what is found here can only come from
    // the first read.
    ASSERT_TRUE(task->subTasks());
    EXPECT_EQ(task->subTasks()->size(), 1u);
    ASSERT_TRUE(task->customer());
    ASSERT_TRUE(task->project());
    EXPECT_EQ(task->project()->objectId(), "p1");
    EXPECT_FALSE(task->parentTask());
    EXPECT_FALSE(task->receiptRequired());
    // An empty list is an answer, unlike a missing key: it clears the old subtasks, and subTasks()
    // then holds no list at all.
    task->setSerializedDictionary({ { "id", "42" }, { "children", Json::array() } });
    EXPECT_FALSE(task->subTasks());
}

TEST_F(TaskRecordsTest, WritesIdListsAndLeavesOutWhatIsNotThere)
{
    // People go in as whole contacts and 7 goes in as the receipt flag, to show that writing
    // reduces contacts to ids and the flag to 0 or 1.
    auto task = taskFrom({ { "id", "42" }, { "createdByIdInfo", { { "id", "1" }, { "fullname", "甲" } } },
        { "scopeInfo", Json::array({ { { "id", "3" } } }) }, { "priority", 1 }, { "receiptRequired", 7 } });
    Json out = task->serializedDictionary();
    EXPECT_EQ(out["createdById"], "1");
    EXPECT_EQ(out["scope"], Json::array({ "3" }));
    // principalIds and attachments are written as empty lists even though nothing set them, while
    // the keys in the loop below are left out when they have no value.
    EXPECT_EQ(out["principalIds"], Json::array());
    EXPECT_EQ(out["attachments"], Json::array());
    EXPECT_EQ(out["receiptRequired"], 1);
    EXPECT_EQ(out["priority"], 1);
    for (const char* key : { "newAttachments", "status", "parent", "customerId", "likeList", "children", "project",
                             "scopeInfo", "createdByIdInfo" })
        EXPECT_FALSE(out.contains(key)) << key;

    struct ParentCase {
        const char* parentId;
        bool written;
    };
    // A parent counts only if it has an id. The empty id leaves the key out, and "40" is written
    // as an object holding nothing but that id.
    for (const auto& c : { ParentCase { "", false }, ParentCase { "40", true } }) {
        auto parent = std::make_shared<QRBTask>();
        parent->setObjectId(c.parentId);
        task->setParentTask(parent);
        out = task->serializedDictionary();
        EXPECT_EQ(out.contains("parent"), c.written) << c.parentId;
        if (c.written) {
            EXPECT_EQ(out["parent"], Json({ { "id", "40" } }));
        }
    }
    // Setting an empty file list differs from never setting one: newAttachments was absent above
    // and now appears as an empty list.
    task->setAccessorys(QRBTask::Files {});
    EXPECT_EQ(task->serializedDictionary()["newAttachments"], Json::array());
    // False is written as 0 and not left out, so a receipt that was switched off is stated in the
    // output.
    task->setReceiptRequired(false);
    EXPECT_EQ(task->serializedDictionary()["receiptRequired"], 0);
}

TEST_F(TaskRecordsTest, EditBodyCarriesNoReadOnlyKey)
{
    // Counters, creator and times are given values so that the loop over readOnlyKeys() does not
    // pass merely because nothing was set.
    auto task = taskFrom({ { "id", "42" }, { "commentCount", 3 }, { "unread", 1 }, { "completedChildTask", 2 },
        { "createdByIdInfo", { { "id", "1" } } }, { "createdAt", "1" }, { "updatedAt", "2" } });
    const Json body = task->cleanTaskDictionaryForEditAPI();
    for (const auto& key : QRBTask::readOnlyKeys())
        EXPECT_FALSE(body.contains(key)) << key;
    // Only the id comes from the input. The other keys must be in the body even when they are
    // empty.
    for (const char* key : { "id", "title", "principalIds", "scope", "atScope", "rootPath", "attachments", "receiptRequired" })
        EXPECT_TRUE(body.contains(key)) << key;
}

TEST_F(TaskRecordsTest, CopiesAreIndependent)
{
    auto task = taskFrom({ { "id", "42" }, { "title", "原" }, { "createdByIdInfo", { { "id", "1" }, { "fullname", "甲" } } },
        { "principalIdsInfo", Json::array({ { { "id", "2" } } }) }, { "parent", { { "id", "40" } } },
        { "project", { { "id", "p1" } } } });
    // The edits below reach into the copied creator, parent and project as well as the copy
    // itself. If any of these objects were shared, the change would show through the original
    // task.
    auto copy = task->copy();
    copy->setTaskName("改");
    copy->createdByUser()->setFullname("乙");
    copy->parentTask()->setTaskName("父");
    copy->setPrincipalUsers({});
    copy->project()->createBoardWithName("新");
    EXPECT_EQ(task->taskName(), "原");
    EXPECT_EQ(task->createdByUser()->fullname(), "甲");
    EXPECT_EQ(task->parentTask()->taskName(), "");
    EXPECT_EQ(task->principalIds(), Json::array({ "2" }));
    EXPECT_TRUE(task->project()->taskBoards().empty());
    // The source dictionary is not carried over, so a copy has none even though its original was
    // read from one.
    EXPECT_TRUE(copy->debugRequestData().is_null());

    // A project's copy moves tasks in lists of its own.
    auto project = std::make_shared<KVDProject>();
    auto board = std::make_shared<KVDProjectBoard>();
    board->setObjectId("b1");
    board->setTasks({ task, copy });
    project->setTaskBoards({ board });
    auto moved = project->copy();
    // Moves the first task of the only board to index 1 of the same board, which turns task, copy
    // into copy, task.
    ASSERT_TRUE(moved->moveTaskFromWhichBoard(0, 0, 0, 1));
    // These compare pointers. The original still has the task at index 0 and the moved project has
    // the very same object at index 1, so a project's copy shares its tasks but not its boards'
    // lists.
    EXPECT_EQ(project->taskBoards()[0]->tasks()[0], task);
    EXPECT_EQ(moved->taskBoards()[0]->tasks()[1], task);
}

TEST_F(TaskRecordsTest, LikeToggleAddsAndRemovesTheUser)
{
    // toggleLike() without an argument acts for the current user, so the id must be set before the
    // first call.
    QZUser::currentUser().setUserId(std::string("1001"));
    auto task = taskFrom({ { "id", "42" }, { "likeList", Json::array({ { { "createdByIdInfo", { { "id", "9" } } } } }) } });
    task->toggleLike();
    EXPECT_EQ(task->likeListIds(), Json::array({ "9", "1001" }));
    task->toggleLike();
    EXPECT_EQ(task->likeListIds(), Json::array({ "9" }));
    // An empty user id neither adds nor removes a like; the list stays as the second toggle left
    // it.
    task->toggleLike("");
    EXPECT_EQ(task->likeListIds(), Json::array({ "9" }));
}

TEST_F(TaskRecordsTest, ProjectBoardTeamAndActivityReadTheirForms)
{
    // An owner of "0" means no owner and reads as empty text, and attention 1 reads as starred.
    // With no more than these keys given, the project is private.
    auto project = QRBModel::objectWithDictionary<KVDProject>({ { "id", "p1" }, { "ownerId", "0" }, { "attention", 1 } });
    EXPECT_EQ(project->ownerId(), "");
    EXPECT_EQ(project->privacy(), KVDProject::kPrivacyPrivate);
    EXPECT_TRUE(project->starred());
    EXPECT_TRUE(project->leadersInfo().empty());

    // Lists sort by sequence: 3, 1 and unset give 1, 3, unset; a negative
    // sequence is a sequence like any other.
    auto boards = QRBModel::objectsWithArrayOfDictionaries<KVDProjectBoard>(Json::array({
        { { "id", "a" }, { "sequence", 3 } }, { { "id", "b" } }, { { "id", "c" }, { "sequence", "1" },
        { "tasks", Json::array({ { { "id", "t" } } }) } }, { { "id", "d" }, { "sequence", -1 } } }));
    // The text "1" sorts as the number 1, so the order is d (-1), c (1), a (3) and last b, which
    // has no sequence.
    auto sorted = KVDProjectBoard::sortTaskBoardsForBoards(boards);
    ASSERT_EQ(sorted.size(), 4u);
    EXPECT_EQ(sorted[0]->objectId(), "d");
    EXPECT_EQ(sorted[1]->objectId(), "c");
    EXPECT_EQ(sorted[2]->objectId(), "a");
    EXPECT_EQ(sorted[3]->objectId(), "b");
    EXPECT_EQ(sorted[1]->count(), 1u);
    EXPECT_EQ(sorted[3]->count(), 0u);
    // One null entry empties the whole result instead of being skipped, so a caller cannot take an
    // empty result to mean there were no boards.
    boards.push_back(nullptr);
    EXPECT_TRUE(KVDProjectBoard::sortTaskBoardsForBoards(boards).empty());

    // With no id in the dictionary, the team takes its id from ownerId, and the number 77 becomes
    // text.
    auto team = QRBModel::objectWithDictionary<KVDProjectTeam>({ { "ownerId", 77 }, { "title", "研发" } });
    EXPECT_EQ(team->objectId(), "77");

    struct UnreadCase {
        Json value;
        bool unread;
    };
    // Unread is an exact match with one, not a test for non-zero: 2 reads as false. True counts
    // here, whereas a task's unread number treats a boolean as unset.
    for (const auto& c : { UnreadCase { 1, true }, UnreadCase { "1", true }, UnreadCase { true, true },
                           UnreadCase { 0, false }, UnreadCase { 2, false }, UnreadCase { jsonAbsent(), false } }) {
        Json dict { { "id", "a1" } };
        if (!c.value.is_discarded())
            dict["unread"] = c.value;
        EXPECT_EQ(QRBModel::objectWithDictionary<KVDProjectActivity>(dict)->unread(), c.unread) << dict.dump();
    }
    // Empty content with an attachment gives the fixed picture text. An activity's like takes its
    // user from createdById, and the like with no creator is skipped.
    auto activity = QRBModel::objectWithDictionary<KVDProjectActivity>({ { "id", "a1" }, { "content", "" },
        { "attachments", Json::array({ "x" }) }, { "likeList", Json::array({ { { "createdById", "5" } }, Json::object() }) } });
    EXPECT_EQ(activity->contentExplained(), "分享了图片");
    EXPECT_EQ(activity->likeListIds(), std::vector<std::string>({ "5" }));
}

// A team and a project read their nested lists (projects, people) into
// models of their own and keep, as the dictionary they came from, only their
// own members: a large organisation's list is not held twice.
TEST_F(TaskRecordsTest, TeamsAndProjectsKeepTheirOwnMembersAndModelTheirLists)
{
    const Json people = Json::array({ { { "id", "1001" }, { "fullname", "王小明" } } });
    const Json project = { { "id", "p1" }, { "title", "官网" }, { "visible", 1 }, { "leadersInfo", people },
                           { "participatorsInfo", people } };
    struct Case {
        const char* name;
        Json dict;
        // The input without projects, leadersInfo and participatorsInfo. A nested object such as
        // extra stays, because it is not one of the modelled lists.
        Json kept;
        std::size_t projects;
        std::size_t leaders;
    } cases[] = {
        { "team", { { "id", "t1" }, { "title", "研发" }, { "extra", { { "a", 1 } } }, { "leadersInfo", people },
                    { "participatorsInfo", people }, { "projects", Json::array({ project, project }) } },
          { { "id", "t1" }, { "title", "研发" }, { "extra", { { "a", 1 } } } }, 2, 1 },
        { "team with a broken list", { { "id", "t2" }, { "projects", "p1" }, { "leadersInfo", 3 } }, { { "id", "t2" } }, 0, 0 },
        { "project", project, { { "id", "p1" }, { "title", "官网" }, { "visible", 1 } }, 0, 1 },
    };
    // Taken by position from the project row, since projects nested in a team must keep the same
    // members. A row inserted before that one would shift the index.
    const Json projectKept = cases[2].kept;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<QRBModel> model;
        // Points into the record's own list. Assigning the record to model in either branch keeps
        // it alive after the branch ends, so the pointer stays valid for the size check.
        const Contact::List* leaders = nullptr;
        std::size_t projects = 0;
        // True when the name starts with "team", so the row's name also selects the type to read.
        // A new team row must begin with that word.
        if (std::string(c.name).rfind("team", 0) == 0) {
            auto team = QRBModel::objectWithDictionary<KVDProjectTeam>(c.dict);
            ASSERT_TRUE(team);
            projects = team->projects().size();
            for (const auto& each : team->projects()) {
                EXPECT_EQ(each->projectName(), "官网");
                EXPECT_EQ(each->participatorsInfo().size(), 1u);
                EXPECT_EQ(each->debugRequestData(), projectKept);
            }
            leaders = &team->leadersInfo();
            model = team;
        } else {
            auto read = QRBModel::objectWithDictionary<KVDProject>(c.dict);
            ASSERT_TRUE(read);
            leaders = &read->leadersInfo();
            model = read;
        }
        // List keys are dropped even when their values are no lists: the broken team keeps its id
        // alone.
        EXPECT_EQ(model->debugRequestData(), c.kept);
        EXPECT_EQ(projects, c.projects);
        EXPECT_EQ(leaders->size(), c.leaders);
    }
}

// A large reply gives its dictionaries up to the tasks built from it: each
// task reads as one built from a copy and keeps the whole dictionary it came
// from (the favourite action sends it back); what is no task gives none.
TEST_F(TaskRecordsTest, TasksTakingTheirDictionariesOverReadAsCopiesDo)
{
    // The "junk" entry among the principals must still be in the kept dictionary, which shows that
    // reading a task does not filter what it came from.
    const Json full { { "id", 42 }, { "title", "周报" }, { "content", "本周" }, { "priority", "2" }, { "status", 2 },
        { "createdByIdInfo", { { "id", "1" }, { "fullname", "甲" } } },
        { "principalIdsInfo", Json::array({ { { "id", "1" } }, "junk", { { "id", "2" } } }) },
        { "likeList", Json::array({ { { "createdByIdInfo", { { "id", "9" } } } } }) },
        { "children", Json::array({ { { "id", "43" }, { "title", "子" } } }) }, { "parent", { { "id", "40" } } },
        { "rootPath", Json::array({ { { "id", "40" } } }) }, { "attachments", Json::array({ "a/b/f1" }) },
        { "project", { { "id", "p1" }, { "title", "P" } } } };
    struct Case {
        const char* label;
        Json dict;
        bool made;
    };
    const Case cases[] = {
        { "every kind of member", full, true },
        { "an id alone", { { "id", "7" } }, true },
        { "a number id", { { "id", 8 }, { "title", "x" } }, true },
        { "empty object", Json::object(), false },
        { "array", Json::array({ { { "id", "1" } } }), false },
        { "text", "t1", false },
        { "null", nullptr, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto copied = QRBModel::objectWithDictionary<QRBTask>(c.dict);
        // The factory takes its argument over, so it is given a temporary copy; c.dict is still
        // needed for the comparisons below.
        const auto taken = QRBTask::taskWithDictionary(Json(c.dict));
        ASSERT_EQ(bool(taken), c.made);
        ASSERT_EQ(bool(copied), c.made);
        if (!c.made)
            continue;
        EXPECT_EQ(taken->debugRequestData(), c.dict);
        EXPECT_EQ(taken->objectId(), copied->objectId());
        EXPECT_EQ(taken->serializedDictionary(), copied->serializedDictionary());
        EXPECT_EQ(taken->subTasks().has_value(), copied->subTasks().has_value());
        // The two tasks own separate project objects, so their presence is compared and not their
        // pointers.
        EXPECT_EQ(bool(taken->project()), bool(copied->project()));
        EXPECT_EQ(taken->images(), copied->images());
    }

    // A list of them skips what is no dictionary, in order; so do the task
    // lists of a board, which keep their own keys only.
    Json array = Json::array({ full, "junk", Json::object(), { { "id", "7" } } });
    const auto tasks = QRBTask::tasksWithArrayOfDictionaries(Json(array));
    // Of the four entries, "junk" and the empty object give no task, which leaves full and id 7.
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0]->debugRequestData(), full);
    EXPECT_EQ(tasks[1]->objectId(), "7");
    // A single dictionary is not treated as a list of one.
    EXPECT_TRUE(QRBTask::tasksWithArrayOfDictionaries(Json(full)).empty());

    // b2 has a text where its task list should be and still becomes a board, with no tasks. "junk"
    // and the empty object become nothing, so two boards remain.
    const Json boards = Json::array({ { { "id", "b1" }, { "title", "列表" }, { "sequence", 3 }, { "tasks", array } },
        "junk", { { "id", "b2" }, { "tasks", "none" } }, Json::object() });
    const auto taken = KVDProjectBoard::boardsWithArrayOfDictionaries(Json(boards));
    const auto copied = QRBModel::objectsWithArrayOfDictionaries<KVDProjectBoard>(boards);
    ASSERT_EQ(taken.size(), copied.size());
    for (std::size_t i = 0; i < taken.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(taken[i]->objectId(), copied[i]->objectId());
        EXPECT_EQ(taken[i]->boardName(), copied[i]->boardName());
        EXPECT_EQ(taken[i]->sequence(), copied[i]->sequence());
        EXPECT_EQ(taken[i]->debugRequestData(), copied[i]->debugRequestData());
        EXPECT_FALSE(taken[i]->debugRequestData().contains("tasks"));
        ASSERT_EQ(taken[i]->count(), copied[i]->count());
        for (std::size_t t = 0; t < taken[i]->count(); ++t)
            EXPECT_EQ(taken[i]->tasks()[t]->debugRequestData(), copied[i]->tasks()[t]->debugRequestData());
    }
    // The loop only shows that both ways agree, which would also hold if both had read nothing.
    // These fixed counts rule that out.
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0]->count(), 2u);
}

// Each key a task reads lands in its own property and in no other one.
TEST_F(TaskRecordsTest, EachKeyFillsItsOwnPropertyOnly)
{
    using ContactsOf = const Contact::List& (QRBTask::*)() const;
    struct ContactCase {
        const char* key;
        ContactsOf read;
    };
    const ContactCase contactCases[] = {
        { "principalIdsInfo", &QRBTask::principalUsers }, { "completedPrincipalIdsInfo", &QRBTask::completedPrincipalUsers },
        { "uncompletedPrincipalIdsInfo", &QRBTask::uncompletedPrincipalUsers }, { "scopeInfo", &QRBTask::scopeInfo },
        { "atScopeInfo", &QRBTask::atScopeInfo }, { "atGroupInfo", &QRBTask::atGroupInfo }, { "atUserInfo", &QRBTask::atUserInfo },
        { "userScopeInfo", &QRBTask::userScopeInfo }, { "groupScopeInfo", &QRBTask::groupScopeInfo },
        { "commentAtScopeInfo", &QRBTask::commentAtScopeInfo },
    };
    // Each key is given alone and every getter in the table is read: the matching one must hold
    // one contact and the others none. A key wired to two properties, or to the wrong one, fails
    // here.
    for (const auto& given : contactCases) {
        SCOPED_TRACE(given.key);
        const auto task = taskFrom({ { "id", "1" }, { given.key, Json::array({ { { "id", "9" } } }) } });
        // The keys are compared as pointers, not as text. This works because both loops run over
        // the same array, so a row is equal to itself only.
        for (const auto& other : contactCases)
            EXPECT_EQ(((*task).*other.read)().size(), other.key == given.key ? 1u : 0u) << other.key;
    }

    using TextOf = const std::string& (QRBTask::*)() const;
    struct TextCase {
        const char* key;
        TextOf read;
    };
    const TextCase textCases[] = {
        { "createdAt", &QRBTask::createdAt }, { "updatedAt", &QRBTask::updatedAt }, { "title", &QRBTask::taskName },
        { "content", &QRBTask::taskDesc }, { "dueDate", &QRBTask::dueDate }, { "projectId", &QRBTask::projectId },
        { "id", &QRBTask::objectId },
    };
    // The same cross-check for texts. Apart from the "id" row, these tasks have no id, so objectId
    // must stay empty as well.
    for (const auto& given : textCases) {
        SCOPED_TRACE(given.key);
        // Numbers read as their text, as everywhere else.
        const auto task = taskFrom({ { given.key, 17 } });
        for (const auto& other : textCases)
            EXPECT_EQ(((*task).*other.read)(), other.key == given.key ? "17" : "") << other.key;
    }
}
