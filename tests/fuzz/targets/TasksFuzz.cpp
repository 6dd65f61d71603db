// Tasks, task lists, projects, teams and activities as the project replies
// bring them, read, written, copied, sorted and filtered the way the task
// screens and the project client do.
#include "FuzzTarget.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectActivity.h"
#include "tasks/KVDProjectFilter.h"
#include "tasks/KVDProjectManager.h"
#include "tasks/KVDProjectTeam.h"
#include "tasks/QRBTask.h"
#include "tasks/TaskEditing.h"
#include "tasks/TaskRules.h"

namespace {

// The parsed value feeds separate parts by path: "tasks" and "uploads", then "project" with
// "boards", "filter" and "members", then "team" and "activities". Calls whose result is dropped
// are run to see that they survive odd input; the rules a result must keep stand in fuzzCheck.
void fuzzTasks(std::string_view data)
{
    const Json value = dictionaryWithJsonString(data);

    for (const auto& task : QRBModel::objectsWithArrayOfDictionaries<QRBTask>(jsonArrayAtPath(value, "tasks"))) {
        const Json out = task->serializedDictionary();
        fuzzCheck(out.is_object() && out.value("id", "") == task->objectId(), "a task writes its id");
        const Json edit = task->cleanTaskDictionaryForEditAPI();
        for (const auto& key : QRBTask::readOnlyKeys())
            fuzzCheck(!edit.contains(key), "an edit body holds no read-only key");
        // The like is toggled on the copy, and the rule functions after it are given the task
        // itself.
        auto copy = task->copy();
        copy->toggleLike("1");
        statusAction(*task, "1");
        canDelete(*task, "1");
        isPropertyAllHaveValue(*task);
        overDue(*task, 0);
        // What the property screens read of a task and of upload answers.
        if (const auto moment = taskediting::momentOfDueDate(task->dueDate()))
            taskediting::dueDateValue(*moment);
        const auto summary = taskediting::summaryOfSubtasks(*task);
        // A task without sub-tasks is the edge case: a floating 0/0 would give NaN, which fails
        // both comparisons with progress and so breaks this check too.
        fuzzCheck(summary.completed <= summary.count && summary.progress >= 0 && summary.progress <= 1,
            "a sub-task summary counts no more done than there are");
        // The 1 passed in has to show up in failed again, even when "uploads" is empty; a result
        // of 0 would mean the count was started afresh. The pictures are compared with >=, so an
        // upload that adds nothing is fine but a lost picture is not.
        const auto uploads = taskediting::appendUploadedPictures(task->images(), jsonArrayAtPath(value, "uploads"), 1);
        fuzzCheck(uploads.images.size() >= task->images().size() && uploads.failed >= 1, "uploads only add pictures");
        taskediting::mentionsFirst(task->atScopeInfo(), task->scopeInfo());
    }

    // Input without a usable "project" gets an empty one, so the board, filter and member steps
    // below still run.
    auto project = QRBModel::objectWithDictionary<KVDProject>(jsonDictionaryAtPath(value, "project"));
    if (!project)
        project = std::make_shared<KVDProject>();
    auto boards = QRBModel::objectsWithArrayOfDictionaries<KVDProjectBoard>(jsonArrayAtPath(value, "boards"));
    project->setTaskBoards(KVDProjectBoard::sortTaskBoardsForBoards(boards));
    fuzzCheck(project->taskBoards().size() == boards.size(), "sorting keeps every list");
    const Json filter = jsonObjectAtPath(value, "filter");
    // The kinds run one after another on the same project object with the same filter.
    for (auto kind : { KVDProjectFilter::Kind::Keyword, KVDProjectFilter::Kind::Status, KVDProjectFilter::Kind::Scop,
                       KVDProjectFilter::Kind::Level, KVDProjectFilter::Kind::DueTime })
        KVDProjectFilter::filterProject(kind, project, filter, 0);
    KVDProjectManager::filterQuery(filter);
    // The indexes are fixed while the boards come from the input, so the move is also asked for
    // when there are fewer than two boards, or none.
    project->copy()->moveTaskFromWhichBoard(0, 0, 1, 0);
    project->createBoardWithName("x");
    project->updateMemberOfContacts(Contact::fromDicts(jsonArrayAtPath(value, "members")));

    if (auto team = QRBModel::objectWithDictionary<KVDProjectTeam>(jsonDictionaryAtPath(value, "team")))
        team->copy();
    for (const auto& activity :
         QRBModel::objectsWithArrayOfDictionaries<KVDProjectActivity>(jsonArrayAtPath(value, "activities"))) {
        activity->contentExplained();
        activity->fileObjects();
        activity->clickedPraise();
    }
}

[[maybe_unused]] const bool registeredTasks = registerFuzzTarget("tasks", fuzzTasks);

} // namespace
