/*
 * Selects the tasks that match at least one of the given values and puts them into a new project.
 * The values are first read into criteria, as text and as a number where possible; then each task
 * is tried against them through matches until one fits. Tasks are shared with the source project,
 * so a change to a task shows in both, while the lists are separate. The new project gets nothing
 * but its lists, with no id or name.
 */
#include "tasks/KVDProjectFilter.h"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "SDK/NetClient/JsonAccess.h"
#include "platform/foundation/RunLoop.h"
#include "tasks/KVDProject.h"
#include "tasks/QRBTask.h"

namespace {

constexpr std::int64_t kDayMilliseconds = 86400 * 1000LL;

// A number's integer value, or a digit text's; nothing for anything else.
std::optional<std::int64_t> integerOf(const Json& value)
{
    if (value.is_number())
        return jsonNumberAsInt64(value);
    if (!value.is_string())
        return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be a number: "12" gives 12, while "12a" and an empty text give nothing.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return n;
}

std::int64_t dueMilliseconds(const QRBTask& task)
{
    std::int64_t due = 0;
    const auto& text = task.dueDate();
    // When the text does not start with a number, due keeps its 0, which the overdue test treats
    // as no due date.
    std::from_chars(text.data(), text.data() + text.size(), due);
    return due;
}

// One prepared value: compared many times, read once.
struct Criterion {
    std::string text;
    std::optional<std::int64_t> number;
};

bool matches(KVDProjectFilter::Kind kind, const QRBTask& task, const Criterion& c, std::int64_t now,
             const std::vector<std::string>& principals)
{
    using Kind = KVDProjectFilter::Kind;
    switch (kind) {
    case Kind::Keyword:
        // An empty keyword matches every task.
        return !c.text.empty() ? task.taskName().find(c.text) != std::string::npos
                || task.taskDesc().find(c.text) != std::string::npos
                               : true;
    case Kind::Status:
        // A task whose status is unset matches no status value; priority follows the same rule
        // below.
        return c.number && !isUnsetInteger(task.status()) && std::int64_t(task.status()) == *c.number;
    case Kind::Level:
        return c.number && !isUnsetInteger(task.priority()) && std::int64_t(task.priority()) == *c.number;
    case Kind::Scop:
        for (const auto& id : principals)
            if (id == c.text)
                return true;
        return false;
    case Kind::DueTime: {
        if (!c.number)
            return false;
        const std::int64_t due = dueMilliseconds(task);
        // The due > 0 test keeps tasks without a due date from counting as overdue.
        if (*c.number == KVDProjectFilter::kDueOverdue)
            return due > 0 && due < now && task.status() != QRBTask::kStatusCompleted;
        // Each window starts at now and leaves its end out. With now at 1000000000, value 2 ends
        // at 1000000000 + 7 * 86400000 = 1604800000, so a task due at exactly that moment is
        // outside. The windows overlap: a task due in an hour fits all three.
        std::int64_t days = 0;
        switch (*c.number) {
        case KVDProjectFilter::kDueTomorrow: days = 1; break;
        case KVDProjectFilter::kDueWeek: days = 7; break;
        case KVDProjectFilter::kDueMonth: days = 30; break;
        default: return false;
        }
        return task.status() != 1 && due >= now && due < now + days * kDayMilliseconds;
    }
    }
    return false;
}

} // namespace

std::shared_ptr<KVDProject> KVDProjectFilter::filterProject(Kind kind, const std::shared_ptr<KVDProject>& project,
                                                            const Json& values, std::int64_t now)
{
    if (!project || !values.is_array() || values.empty())
        return project;
    std::vector<Criterion> criteria;
    for (const auto& value : values)
        criteria.push_back({ value.is_string() ? value.get<std::string>() : jsonDescription(value), integerOf(value) });

    auto filtered = std::make_shared<KVDProject>();
    KVDProjectBoard::List boards;
    boards.reserve(project->taskBoards().size());
    std::vector<std::string> principals;
    for (const auto& board : project->taskBoards()) {
        // A null board still yields an empty list, so list indexes stay the same as in the source
        // project.
        auto list = std::make_shared<KVDProjectBoard>();
        KVDProjectBoard::Tasks kept;
        if (board)
            for (const auto& task : board->tasks()) {
                if (!task)
                    continue;
                principals.clear();
                // The ids are collected once per task and then reused for all criteria; other
                // kinds do not need them.
                if (kind == Kind::Scop)
                    for (const auto& p : task->principalUsers())
                        principals.push_back(p ? p->cid() : std::string());
                for (const auto& c : criteria)
                    if (matches(kind, *task, c, now, principals)) {
                        kept.push_back(task);
                        // Stops at the first match, so a task that fits several values is kept
                        // once.
                        break;
                    }
            }
        list->setTasks(std::move(kept));
        boards.push_back(std::move(list));
    }
    filtered->setTaskBoards(std::move(boards));
    return filtered;
}

std::shared_ptr<KVDProject> KVDProjectFilter::filterProject(Kind kind, const std::shared_ptr<KVDProject>& project,
                                                            const Json& values)
{
    // Multiplied by 1000 to reach milliseconds, the unit of the window arithmetic.
    const auto now = std::int64_t(platform::RunLoop::main().now() * 1000);
    return filterProject(kind, project, values, now);
}
