#pragma once
#include <cstdint>
#include <memory>

#include "platform/foundation/Json.h"

class KVDProject;

// Narrows a project's task lists in memory by one kind of criterion. With
// values, the answer is a new project holding one new list per list of the
// given one, each with the tasks (in order) that match at least one value;
// with none, the given project itself. Values are texts for keywords and
// user ids, numbers or digit texts for the rest.
class KVDProjectFilter {
public:
    enum class Kind {
        Keyword,   // "title": a substring of the title or description, case kept
        Status,    // "done": the status
        Scop,      // "principalId": among the principals
        Level,     // "priority": the priority
        DueTime,   // "dueDateType": see matchesDueTime
    };

    // nowMilliseconds: the clock the due-time windows are measured from.
    static std::shared_ptr<KVDProject> filterProject(Kind kind, const std::shared_ptr<KVDProject>& project,
                                                     const Json& values, std::int64_t nowMilliseconds);
    // The same on the main loop's clock.
    static std::shared_ptr<KVDProject> filterProject(Kind kind, const std::shared_ptr<KVDProject>& project,
                                                     const Json& values);

    // Due-time values: 1, 2, 3 due within the next day, week, month (from
    // now on); 0 overdue: a due date before now on a task not completed.
    static constexpr std::int64_t kDueOverdue = 0;
    static constexpr std::int64_t kDueTomorrow = 1;
    static constexpr std::int64_t kDueWeek = 2;
    static constexpr std::int64_t kDueMonth = 3;
};
