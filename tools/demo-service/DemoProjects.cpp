/*
 * Keeps a demo world's teams, projects, tasks and activities as JSON in memory and answers the
 * project requests from them, changes included. fromWorld builds the State from the world's JSON
 * and fills in boards and feeds that are written as sizes; answer then picks the reading or the
 * change by method and path, works on the stored objects and renders them afresh through
 * projectJson, taskJson, boardsJson and activityJson. State's helpers take no lock, so the public
 * methods that use a finished object hold mutex_ for their whole run. Dates are mostly stored as
 * offsets in days or hours from State::now and turned into milliseconds when rendered. Pictures
 * leave here as relative "files/" paths, which wholePicturePaths completes for the routes and for
 * activityDetail.
 */
#include "DemoProjects.h"

#include "DemoRoutes.h"
#include "DemoWorldState.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

// Milliseconds in a day and an hour, for turning offsets into times: "dueInDays" 2 is rendered as
// now + 172'800'000.
constexpr std::int64_t kProjectDayMs = 86'400'000;
constexpr std::int64_t kProjectHourMs = 3'600'000;

// Cuts a path at its slashes: "projects/tasks/edit" gives three parts. A leading slash would give
// an empty first part and shift the positions that answer tests, so the path has to come without
// one.
std::vector<std::string> splitProjectPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::stringstream in(path);
    std::string part;
    while (std::getline(in, part, '/'))
        parts.push_back(part);
    return parts;
}

// Reads a field as text whether the JSON holds it as a string or an integer: "52001" and 52001
// both give "52001". A missing key, a value of another type or a non-object gives the empty text,
// which callers take as "not given".
std::string projectText(const Json& value, const char* key)
{
    if (!value.is_object())
        return {};
    const auto found = value.find(key);
    if (found == value.end())
        return {};
    const Json& v = *found;
    return v.is_string() ? v.get_ref<const std::string&>() : v.is_number_integer() ? v.dump() : std::string();
}

// Whether projectText(value, key) == want, without copying the text: the
// task lists compare every task's parent with every other task's id.
bool projectTextIs(const Json& value, const char* key, const std::string& want)
{
    // The absent counts as empty here too, so asking for "" finds the tasks that have no parent.
    if (!value.is_object())
        return want.empty();
    const auto found = value.find(key);
    if (found == value.end())
        return want.empty();
    const Json& v = *found;
    if (v.is_string())
        return v.get_ref<const std::string&>() == want;
    if (v.is_number_integer())
        return v.dump() == want;
    return want.empty();
}

// The ids of a list as text, in their order and with duplicates kept. Integers become their
// digits, entries of other types are dropped, and anything but an array gives an empty list.
std::vector<std::string> idsOf(const Json& value)
{
    std::vector<std::string> out;
    if (!value.is_array())
        return out;
    for (const auto& v : value) {
        if (v.is_string())
            out.push_back(v.get<std::string>());
        else if (v.is_number_integer())
            out.push_back(v.dump());
    }
    return out;
}

bool holds(const std::vector<std::string>& list, const std::string& id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

} // namespace

// What stands behind mutex_: the caller holds the lock, the methods here take none. project, task
// and activity hand out pointers into the JSON arrays, which go stale as soon as an element is
// added to or removed from the array they point into.
struct DemoProjects::State {
    // The moment the offsets are counted from, in milliseconds. It is set when the world is loaded
    // and stays put while the service runs.
    std::int64_t now = 0;
    // Full names by user id, in id order; addManyProjects relies on that order when it picks its
    // people.
    std::map<std::string, std::string> people;
    // The teams: the world's "team" first, then its "moreTeams".
    Json teams = Json::array();
    Json projects = Json::array();  // each with "lists", "tasks", "activities"
    // Tasks outside every project, held as a project without id or lists.
    Json loose = { { "id", "" }, { "title", "" }, { "lists", Json::array() }, { "tasks", Json::array() } };
    int nextId = 1;

    // One counter serves all prefixes, so no number is given out twice: after the project "59001"
    // the next task is "t9002".
    std::string newId(const char* prefix) { return prefix + std::to_string(9000 + nextId++); }

    // A person as the client expects one. An id that isn't among the people is shown with the id
    // as its name, so a stray id still gives a complete entry.
    Json contact(const std::string& id) const
    {
        auto found = people.find(id);
        return { { "id", id }, { "fullname", found == people.end() ? id : found->second }, { "type", "0" }, { "avatar", "" } };
    }
    Json contacts(const Json& list) const
    {
        Json out = Json::array();
        for (const auto& id : idsOf(list))
            out.push_back(contact(id));
        return out;
    }

    // The stored project itself, for reading or changing in place, or null for an unknown id. The
    // tasks outside every project aren't searched, since they live in loose.
    Json* project(const std::string& id)
    {
        for (auto& p : projects)
            if (p["id"] == id)
                return &p;
        return nullptr;
    }
    // The activity and its project.
    std::pair<Json*, Json*> activity(const std::string& id)
    {
        for (auto& p : projects)
            for (auto& a : p["activities"])
                if (a["id"] == id)
                    return { &a, &p };
        return { nullptr, nullptr };
    }
    // The task and its project.
    std::pair<Json*, Json*> task(const std::string& id)
    {
        for (auto& p : projects)
            for (auto& t : p["tasks"])
                if (t["id"] == id)
                    return { &t, &p };
        // Tasks without a project come back with loose as their project. Its id is empty, so
        // taskJson gives them an empty "projectId" while callers can still treat the pair like any
        // other.
        for (auto& t : loose["tasks"])
            if (t["id"] == id)
                return { &t, &loose };
        return { nullptr, nullptr };
    }
    // Reads "leaders" and "participators" from a const object, where a missing key isn't created;
    // fromWorld and the places that make projects see to it that both are there.
    bool isMember(const Json& p, const std::string& user) const
    {
        return holds(idsOf(p["leaders"]), user) || holds(idsOf(p["participators"]), user);
    }

    // The project as this user sees it: "attention" is 1 when the user is among "starredBy". No
    // creator or creation time is read from the project, so the first leader stands in as creator
    // (empty without leaders) and the date is 40 days before now.
    Json projectJson(const Json& p, const std::string& user) const
    {
        const std::string owner = projectText(p, "ownerId");
        return { { "id", p["id"] }, { "title", p["title"] }, { "description", p.value("description", "") },
                 { "visible", p.value("visible", 0) }, { "ownerId", owner },
                 { "ownerTitle", teamOf(owner) ? teamOf(owner)->value("title", "") : "" }, { "number", p.value("number", "") },
                 { "attention", holds(idsOf(p["starredBy"]), user) ? 1 : 0 }, { "folderId", p.value("folderId", "") },
                 { "createdById", idsOf(p["leaders"]).empty() ? "" : idsOf(p["leaders"])[0] },
                 { "createdAt", std::to_string(now - 40 * kProjectDayMs) },
                 { "leadersInfo", contacts(p["leaders"]) }, { "participatorsInfo", contacts(p["participators"]) } };
    }
    // An empty id finds nothing, so a project without an owner isn't matched to a team that has no
    // id of its own.
    const Json* teamOf(const std::string& id) const
    {
        for (const auto& team : teams)
            if (!id.empty() && projectText(team, "id") == id)
                return &team;
        return nullptr;
    }
    // Reuses the const search. Casting the const away is allowed because this overload runs on a
    // State that isn't const.
    Json* teamOf(const std::string& id)
    {
        return const_cast<Json*>(static_cast<const State*>(this)->teamOf(id));
    }
    // Every team, each with the projects it owns.
    Json teamsJson(const std::string& user) const
    {
        Json out = Json::array();
        for (const auto& team : teams)
            out.push_back(teamJson(team, user));
        return out;
    }
    // Gathers the projects whose "ownerId" is this team, whether or not the user belongs to them;
    // the user only decides what projectJson says about stars.
    Json teamJson(const Json& team, const std::string& user) const
    {
        Json owned = Json::array();
        for (const auto& p : projects)
            if (projectText(p, "ownerId") == projectText(team, "id"))
                owned.push_back(projectJson(p, user));
        return { { "id", team["id"] }, { "title", team["title"] }, { "description", team.value("description", "") },
                 { "leadersInfo", contacts(team["leaders"]) }, { "participatorsInfo", contacts(team["participators"]) },
                 { "projects", owned } };
    }

    // A project's tasks by their parent's id and by their own, so that a list
    // of every task finds each one's children without going through them all.
    struct TaskIndex {
        // Top-level tasks, having no parent, are found under the empty key.
        std::map<std::string, std::vector<const Json*>> byParent;
        // A list for each id, so that tasks sharing an id are all kept.
        std::map<std::string, std::vector<const Json*>> byId;
    };
    // Goes through the tasks once and stores pointers into p["tasks"]. The index is therefore good
    // only while that array stands unchanged, and has to be built again after a task is added,
    // moved or deleted.
    static TaskIndex indexTasks(const Json& p)
    {
        TaskIndex index;
        for (const auto& t : p["tasks"]) {
            index.byParent[projectText(t, "parent")].push_back(&t);
            index.byId[projectText(t, "id")].push_back(&t);
        }
        return index;
    }
    // Looks a key up without inserting it. The shared empty list lets a miss return a reference
    // too, so callers can loop over the result without a test or a copy.
    static const std::vector<const Json*>& indexed(const std::map<std::string, std::vector<const Json*>>& map,
                                                   const std::string& key)
    {
        static const std::vector<const Json*> none;
        const auto found = map.find(key);
        return found == map.end() ? none : found->second;
    }

    // Renders a task with its children, their children and no further: depth runs from 0 to 2, and
    // a task at depth 2 gets an empty "children". The limit also ends the recursion when tasks
    // name each other as parents. Callers that render many tasks of a project pass one index,
    // while a call without one builds its own.
    Json taskJson(const Json& t, const Json& p, int depth = 0, const TaskIndex* index = nullptr) const
    {
        // The index lives on this stack frame, which outlasts the inner call and all its
        // recursion.
        if (!index) {
            const TaskIndex own = indexTasks(p);
            return taskJson(t, p, depth, &own);
        }
        const auto principals = idsOf(t["principals"]);
        const auto completed = idsOf(t.value("completed", Json::array()));
        // Not stored but worked out: the principals who aren't in "completed". With principals
        // 1001 and 1002 and completed 1002, this leaves 1001.
        Json uncompleted = Json::array();
        for (const auto& id : principals)
            if (!holds(completed, id))
                uncompleted.push_back(id);
        // Times go out as text in milliseconds. Without "createdMs" the creation time is
        // "createdDaysAgo" days before now, one day by default, and the last change is put one
        // hour before now. A task without "dueInDays" gets an empty "dueDate", not a zero.
        Json out { { "id", t["id"] }, { "title", t["title"] }, { "content", t.value("content", "") },
                   { "createdByIdInfo", contact(projectText(t, "createdBy")) }, { "projectId", p["id"] },
                   // A task made while the service runs carries the moment it was made.
                   { "createdAt", std::to_string(t.contains("createdMs") ? t["createdMs"].get<std::int64_t>()
                                                                        : now - t.value("createdDaysAgo", 1) * kProjectDayMs) },
                   { "updatedAt", std::to_string(t.contains("createdMs") ? t["createdMs"].get<std::int64_t>() : now - kProjectHourMs) },
                   { "dueDate", t.contains("dueInDays") ? std::to_string(now + t["dueInDays"].get<std::int64_t>() * kProjectDayMs) : "" },
                   { "principalIdsInfo", contacts(t["principals"]) }, { "completedPrincipalIdsInfo", contacts(Json(completed)) },
                   { "uncompletedPrincipalIdsInfo", contacts(uncompleted) },
                   { "scopeInfo", contacts(t.value("cc", Json::array())) }, { "priority", t.value("priority", 0) },
                   { "status", t.value("status", 0) }, { "commentCount", 0 }, { "unread", 0 },
                   { "attachments", Json::array() }, { "newAttachments", t.value("files", Json::array()) },
                   { "likeList", Json::array() } };
        // Pictures are files of the world: the routes make the paths whole.
        for (const auto& picture : t.value("pictures", Json::array()))
            out["attachments"].push_back("files/" + picture.get<std::string>());
        out["atScopeInfo"] = contacts(t.value("mentioned", Json::array()));
        // The key is left out altogether for a task without a customer.
        if (t.contains("customer"))
            out["associateCustomer"] = t["customer"];
        for (const auto& liker : idsOf(t.value("likedBy", Json::array())))
            out["likeList"].push_back({ { "createdById", liker }, { "createdByIdInfo", contact(liker) } });
        Json children = Json::array();
        int done = 0;
        for (const Json* child : indexed(index->byParent, projectText(t, "id"))) {
            if (depth < 2)
                children.push_back(taskJson(*child, p, depth + 1, index));
            // Counts the direct children with status 2, the finished ones. This stands outside the
            // depth test, so a task at depth 2 still reports its number though it lists no
            // children.
            done += child->value("status", 0) == 2;
        }
        out["children"] = children;
        out["completedChildTask"] = done;
        // The parent is looked up among the tasks of the same project; if it isn't there, "parent"
        // and "rootPath" are left out. "rootPath" holds the direct parent alone, not the whole
        // chain, and with repeated ids the last one found stays.
        if (const std::string parent = projectText(t, "parent"); !parent.empty())
            for (const Json* candidate : indexed(index->byId, parent)) {
                out["parent"] = { { "id", parent }, { "title", (*candidate)["title"] } };
                out["rootPath"] = Json::array({ { { "id", parent }, { "title", (*candidate)["title"] },
                                                  { "createdByIdInfo", contact(projectText(*candidate, "createdBy")) } } });
            }
        return out;
    }

    // The lists with their top-level tasks that pass the filter.
    Json boardsJson(const Json& p, const std::function<bool(const Json&)>& keep) const
    {
        // The filter is asked about top-level tasks. Their children come along through taskJson
        // whether they pass or not, and a child that passes under a parent that fails isn't shown.
        // Lists left with no tasks still appear, so the board keeps its columns.
        Json boards = Json::array();
        const TaskIndex index = indexTasks(p);
        for (const auto& list : p["lists"]) {
            Json board { { "id", list["id"] }, { "title", list["title"] }, { "tasks", Json::array() } };
            if (list.contains("sequence"))
                board["sequence"] = list["sequence"];
            // Read once for each list, as every task of the project is compared with it below.
            const std::string listId = projectText(list, "id");
            for (const auto& t : p["tasks"])
                if (projectTextIs(t, "list", listId) && projectTextIs(t, "parent", "") && keep(t))
                    board["tasks"].push_back(taskJson(t, p, 0, &index));
            boards.push_back(board);
        }
        return boards;
    }

    // An activity takes its title from its project and its time from "hoursAgo", one hour by
    // default: 3 gives now - 10'800'000. Likers are named by id alone here, whereas taskJson adds
    // their contact.
    Json activityJson(const Json& a, const Json& p) const
    {
        Json out { { "id", a["id"] }, { "createdById", a["createdBy"] }, { "createdByIdInfo", contact(projectText(a, "createdBy")) },
                   { "createdAt", std::to_string(now - a.value("hoursAgo", 1) * kProjectHourMs) }, { "title", p["title"] },
                   { "content", a.value("content", "") }, { "attachments", Json::array() },
                   { "newAttachments", a.value("files", Json::array()) }, { "commentCount", 0 }, { "unread", 0 },
                   { "likeList", Json::array() } };
        for (const auto& picture : a.value("pictures", Json::array()))
            out["attachments"].push_back("files/" + picture.get<std::string>());
        for (const auto& liker : idsOf(a.value("likedBy", Json::array())))
            out["likeList"].push_back({ { "createdById", liker } });
        return out;
    }
};

namespace {

// A large board is written in the world as its size ("generate": {"lists",
// "tasksPerList"}) and made here: lists after the written ones, each full of
// tasks of the project's first leader in turning priorities and due dates.
bool generateBoard(Json& p, std::string& error)
{
    // Most projects have no size written, which reads as null and leaves the project as it is.
    const Json size = p.value("generate", Json());
    if (size.is_null())
        return true;
    // The size was copied above, so it can still be read once the key is gone. Erasing it keeps
    // the instruction out of the stored project.
    p.erase("generate");
    // Gives -1 for a missing or non-integer number, so that the range test below refuses those
    // together with negative ones.
    const auto number = [&](const char* key) -> long {
        const Json value = size.is_object() ? size.value(key, Json()) : Json();
        return value.is_number_integer() ? value.get<long>() : -1;
    };
    const long lists = number("lists");
    const long perList = number("tasksPerList");
    // Bounded, so a mistyped world cannot make the service run out of memory.
    if (lists < 0 || perList < 0 || lists > 1000 || perList > 1000) {
        error = "a project's \"generate\" needs \"lists\" and \"tasksPerList\" from 0 to 1000";
        return false;
    }
    const Json& leaders = p["leaders"];
    // A project without leaders, or whose first leader isn't written as text, has its tasks made
    // in the name of 1001.
    const std::string leader = !leaders.empty() && leaders[0].is_string() ? leaders[0].get<std::string>() : std::string("1001");
    // Numbers go on after the written lists: with two of them, the first made here gets sequence
    // 3.
    long sequence = static_cast<long>(p["lists"].size());
    for (long i = 0; i < lists; ++i) {
        // The project's id is part of the list's id, and the list's id part of the task's, so they
        // stay apart between projects: in project 52001 the second list is "g52001-2" and its
        // first task "g52001-2-1".
        const std::string listId = "g" + projectText(p, "id") + "-" + std::to_string(i + 1);
        p["lists"].push_back({ { "id", listId }, { "title", "列表 " + std::to_string(i + 1) }, { "sequence", ++sequence } });
        // The due offsets run from -3 to 6 and repeat every ten tasks: j = 0 gives -3 (overdue), j
        // = 3 gives 0 (today), j = 9 gives 6. A list of ten tasks thus has something for each
        // due-date filter. Priorities turn through 0, 1 and 2, shifted by one from list to list.
        for (long j = 0; j < perList; ++j)
            p["tasks"].push_back({ { "id", listId + "-" + std::to_string(j + 1) },
                                   { "title", "任务 " + std::to_string(i + 1) + "-" + std::to_string(j + 1) },
                                   { "list", listId }, { "createdBy", leader }, { "principals", Json::array({ leader }) },
                                   { "priority", (i + j) % 3 }, { "createdDaysAgo", 1 + j % 7 }, { "dueInDays", j % 10 - 3 } });
    }
    return true;
}

// A long feed is written as its size ("generateActivities": n) and made
// here after the written activities: members' posts an hour apart, every
// other one with pictures and a file, so that the feed pages.
bool generateActivities(Json& p, std::string& error)
{
    const Json size = p.value("generateActivities", Json());
    if (size.is_null())
        return true;
    // As with "generate", the copied size stays readable and the stored project doesn't keep the
    // key.
    p.erase("generateActivities");
    if (!size.is_number_integer() || size.get<long>() < 0 || size.get<long>() > 5000) {
        error = "a project's \"generateActivities\" is a number from 0 to 5000";
        return false;
    }
    static const char* const kPictures[] = { "demo-activity-home.jpg", "demo-activity-icons.jpg" };
    static const char* const kTexts[] = { "今天的站会纪要已经整理好。", "接口联调完成，明天开始测试。", "设计稿有更新，请查看附件。",
                                          "这周的进度比计划快一天。", "客户对首页的反馈很好。" };
    // The authors in turn, leaders first. Without members the posts go to 1001, which also keeps
    // the remainder below from dividing by zero.
    Json members = Json::array();
    for (const char* role : { "leaders", "participators" })
        for (const auto& id : p[role])
            members.push_back(id);
    if (members.empty())
        members.push_back("1001");
    // Taken before the loop, since the array grows with each post. It sets the age of the first
    // one: with two written activities that is 2 * 24 + 24 = 72 hours, the next is 73, and so on,
    // each older than the one before it.
    const std::size_t written = p["activities"].size();
    const long count = size.get<long>();
    for (long i = 0; i < count; ++i) {
        Json a { { "id", "g" + projectText(p, "id") + "-a" + std::to_string(i + 1) }, { "createdBy", members[std::size_t(i) % members.size()] },
                 { "hoursAgo", long(written) * 24 + 24 + i }, { "content", kTexts[i % 5] } };
        if (i % 2 == 0) {
            a["pictures"] = Json::array();
            // i is even here, so i % 4 is 0 or 2 and the loop, which includes its end, adds one
            // picture or three: i = 0 gives one, i = 2 three, i = 4 one again.
            for (long k = 0; k <= i % 4; ++k)
                a["pictures"].push_back(kPictures[k % 2]);
            a["files"] = Json::array({ { { "id", "gf" + std::to_string(i + 1) }, { "name", "周报" + std::to_string(i + 1) + ".docx" },
                                         { "length", 20480 + i } } });
        }
        p["activities"].push_back(std::move(a));
    }
    return true;
}

} // namespace

DemoProjects::DemoProjects(std::unique_ptr<State> state) : state_(std::move(state)) { }
// Defined here, where State is complete: the unique_ptr has to know the type to delete it, and the
// header can do with a declaration.
DemoProjects::~DemoProjects() = default;

// Builds the projects from the world's JSON, with nowMs as the moment its offsets count from. On a
// malformed world it returns null and puts the reason in error; a half-built state isn't handed
// out.
std::unique_ptr<DemoProjects> DemoProjects::fromWorld(const Json& world, std::int64_t nowMs, std::string& error)
{
    // A missing "projects" reads as null and is refused here, just like one of the wrong type.
    if (!world.is_object() || !world.value("projects", Json()).is_array()) {
        error = "the projects world is no object with a \"projects\" list";
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->now = nowMs;
    const Json people = world.value("people", Json::object());
    for (const auto& [id, name] : people.items())
        if (name.is_string())
            state->people[id] = name.get<std::string>();
    if (world.value("team", Json()).is_object())
        state->teams.push_back(world["team"]);
    for (const auto& team : world.value("moreTeams", Json::array()))
        if (team.is_object())
            state->teams.push_back(team);
    // Each project is copied on purpose: the defaults and the generated tasks and activities go
    // into the copy, and the caller's world stays as it was written.
    for (auto p : world["projects"]) {
        if (!p.is_object() || p.value("id", "").empty()) {
            error = "a project without id";
            return nullptr;
        }
        // Missing or mistyped lists become empty ones. The rest of the code indexes these keys on
        // const objects without testing for them, and the generators below append to them, so this
        // has to come first.
        for (const char* key : { "lists", "tasks", "activities", "leaders", "participators", "starredBy" })
            if (!p.value(key, Json()).is_array())
                p[key] = Json::array();
        if (!generateBoard(p, error) || !generateActivities(p, error))
            return nullptr;
        state->projects.push_back(std::move(p));
    }
    // world/tasks.json: the tasks that belong to no project.
    for (const auto& t : world.value("tasksOutsideProjects", Json::array()))
        if (t.is_object() && !t.value("id", "").empty())
            state->loose["tasks"].push_back(t);
    return std::unique_ptr<DemoProjects>(new DemoProjects(std::move(state)));
}

// Adds teams and projects in bulk behind those already there. Their ids are counted up from fixed
// bases instead of taken from newId, so a second call would give the same ids again.
void DemoProjects::addManyProjects(int teams, int projectsPerTeam)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto& s = *state_;
    // The demo's signed-in user, else the world's first person.
    const std::string me = s.people.empty() || s.people.count("1001") ? std::string("1001") : s.people.begin()->first;
    // The first other person in id order, or the same one again in a world with nobody else, so
    // that both roles below can be filled.
    std::string other = me;
    for (const auto& [id, name] : s.people)
        if (id != me) {
            other = id;
            break;
        }
    for (int t = 1; t <= teams; ++t) {
        const std::string teamId = std::to_string(61000 + t);
        s.teams.push_back({ { "id", teamId }, { "title", "团队 " + std::to_string(t) }, { "description", "" },
                            { "leaders", Json::array({ other }) }, { "participators", Json::array({ me }) } });
        for (int i = 1; i <= projectsPerTeam; ++i) {
            // Counts on across the teams: with 3 projects each, the first project of team 2 is (2
            // - 1) * 3 + 1 = 4, so its id is 52004.
            const int number = (t - 1) * projectsPerTeam + i;
            const bool leading = number % 10 == 1;
            Json p { { "id", std::to_string(52000 + number) }, { "title", "项目 " + std::to_string(number) },
                     { "description", "" }, { "visible", 2 }, { "ownerId", teamId },
                     { "leaders", Json::array({ leading ? me : other }) },
                     { "participators", Json::array({ leading ? other : me }) }, { "starredBy", Json::array() },
                     { "lists", Json::array() }, { "tasks", Json::array() }, { "activities", Json::array() },
                     { "generate", { { "lists", 2 }, { "tasksPerList", 3 } } } };
            // Goes unread: 2 lists of 3 tasks lie within generateBoard's bounds, so the call can't
            // fail. It has to run before the project is moved away.
            std::string error;
            generateBoard(p, error);
            s.projects.push_back(std::move(p));
        }
    }
}

// The method and pattern pairs that addProjectsRoutes registers. A path that answer handles needs
// an entry here to be reached through the routes, and an entry here needs a branch in answer, or
// it ends in a refusal.
const std::vector<std::pair<const char*, const char*>>& DemoProjects::routes()
{
    static const std::vector<std::pair<const char*, const char*>> list {
        { "GET", "projects/query" }, { "GET", "projects/query/self" }, { "GET", "projects/self" },
        { "GET", "projects/team/list" }, { "GET", "projects/app/user/tasks" }, { "GET", "projects/app/*/tasks" },
        { "GET", "projects/team/*" }, { "GET", "projects/tasks/*" }, { "GET", "projects/*/members" },
        { "GET", "projects/*/tasks/*" }, { "GET", "projects/*/posts" }, { "GET", "projects/*" },
        { "POST", "projects/create" }, { "PUT", "projects/update" }, { "PUT", "projects/delete" },
        { "PUT", "projects/focus" }, { "PUT", "projects/defocus" },
        { "PUT", "projects/member/delete" }, { "PUT", "projects/member/update" }, { "PUT", "projects/member/quit" },
        { "PUT", "projects/identify/update" }, { "PUT", "projects/team/member/remove" },
        { "PUT", "projects/team/member/update" }, { "PUT", "projects/team/member/quit" },
        { "PUT", "projects/team/identify/update" },
        { "POST", "projects/board/create" }, { "PUT", "projects/board/rename" }, { "PUT", "projects/board/move" },
        { "PUT", "projects/board/delete" }, { "PUT", "projects/tasks/move" },
        { "PUT", "projects/tasks/edit" }, { "PUT", "projects/tasks/status" }, { "PUT", "projects/tasks/delete" },
        { "POST", "projects/tasks/create" }, { "POST", "tasks" }, { "POST", "projects/posts/create" }, { "POST", "likes" },
    };
    return list;
}

namespace {

// Status "0" is what the routes take for success; any other status is turned into a refusal with
// the message.
DemoProjects::Answer answerOk(Json data = Json::object())
{
    return { "0", "", std::move(data) };
}
DemoProjects::Answer answerGone(const char* what)
{
    return { "40012", std::string(what) + "不存在", nullptr };
}

// Members of a project or the team: "leaders" and "participators" id lists.
// A task's or an activity's "likedBy": the user's like added or taken back.
void toggleLike(Json& liked, const std::string& userId)
{
    // The list is rebuilt without the user. If the user was in it, that takes the like back; if
    // not, the user is added at the end. Two calls therefore cancel out, and a repeated id is
    // cleaned up on the way.
    Json kept = Json::array();
    bool was = false;
    for (const auto& liker : idsOf(liked.value("likedBy", Json::array())))
        liker == userId ? void(was = true) : kept.push_back(liker);
    if (!was)
        kept.push_back(userId);
    liked["likedBy"] = kept;
}

// Takes the member out of both lists first, so that nobody ends up in two roles, and then adds
// them as leader (1) or participator (2). Any other type leaves them out, which is how removing
// and quitting use it, with 0. Works on projects and teams alike, as both keep the same two lists.
void setProjectIdentity(Json& holder, const std::string& member, int type)
{
    for (const char* key : { "leaders", "participators" }) {
        Json kept = Json::array();
        for (const auto& id : idsOf(holder[key]))
            if (id != member)
                kept.push_back(id);
        holder[key] = kept;
    }
    if (type == 1)
        holder["leaders"].push_back(member);
    else if (type == 2)
        holder["participators"].push_back(member);
}

} // namespace

// Answers one request, its path given without a leading slash. A GET reads and returns within its
// own block; whatever else arrives is treated as a change and told apart by path alone. The order
// of the tests matters: paths that need no project id come before the general project lookup,
// which would otherwise refuse them.
DemoProjects::Answer DemoProjects::answer(const std::string& method, const std::string& path, const QueryAll& query,
                                          const Json& body, const std::string& userId)
{
    // Held until the answer is returned. Answers are built as copies, so nothing in them points
    // into the state once the lock is gone.
    std::lock_guard lock(mutex_);
    State& s = *state_;
    const auto seg = splitProjectPath(path);
    const auto n = seg.size();
    // For the changes, the project or team they concern. The GET paths carry theirs in the path.
    const std::string id = projectText(body, "id");
    // The user's own projects and the public ones, those with "visible" 1.
    auto myProjects = [&] {
        Json list = Json::array();
        for (const auto& p : s.projects)
            if (s.isMember(p, userId) || p.value("visible", 0) == 1)
                list.push_back(s.projectJson(p, userId));
        return list;
    };

    if (method == "GET") {
        if (path == "projects/query") {
            // A project may appear in both groups, as being starred and being personal are tested
            // separately. Personal means without an owning team, written as no "ownerId" or "0".
            Json stars = Json::array(), personal = Json::array();
            for (const auto& p : s.projects) {
                if (!s.isMember(p, userId) && p.value("visible", 0) != 1)
                    continue;
                if (holds(idsOf(p["starredBy"]), userId))
                    stars.push_back(s.projectJson(p, userId));
                if (projectText(p, "ownerId").empty() || projectText(p, "ownerId") == "0")
                    personal.push_back(s.projectJson(p, userId));
            }
            return answerOk({ { "stars", stars }, { "personal", personal }, { "team", s.teamsJson(userId) } });
        }
        if (path == "projects/query/self")
            return answerOk(myProjects());
        if (path == "projects/self") {
            // Adds one for each task in a project that has the user as a principal and isn't
            // finished. Tasks outside every project aren't counted.
            int tasks = 0;
            for (const auto& p : s.projects)
                for (const auto& t : p["tasks"])
                    tasks += holds(idsOf(t["principals"]), userId) && t.value("status", 0) != 2;
            return answerOk({ { "teams", s.teamsJson(userId) }, { "projectSize", myProjects().size() }, { "taskSize", tasks } });
        }
        if (path == "projects/team/list")
            return answerOk(s.teamsJson(userId));
        // Has to follow "projects/team/list", which has the same shape and would otherwise be
        // looked up as a team with the id "list".
        if (n == 3 && seg[1] == "team")
            return s.teamOf(seg[2]) ? answerOk(s.teamJson(*s.teamOf(seg[2]), userId)) : answerGone("团队");
        if (path == "projects/app/user/tasks") {
            Json today = Json::array(), overdue = Json::array(), later = Json::array();
            for (const auto& p : s.projects)
                for (const auto& t : p["tasks"]) {
                    if (!holds(idsOf(t["principals"]), userId) || t.value("status", 0) == 2)
                        continue;
                    // A task without a due date counts as 100 days away and so lands in "later".
                    // Otherwise -1 is overdue, 0 is today and 1 is later.
                    const int days = t.value("dueInDays", 100);
                    (days < 0 ? overdue : days == 0 ? today : later).push_back(s.taskJson(t, p));
                }
            return answerOk({ { "today", today }, { "overdue", overdue }, { "later", later } });
        }
        // "projects/app/user/tasks" fits this shape as well and is answered above; tested here
        // first, "user" would be taken for a project id.
        if (n == 4 && seg[1] == "app" && seg[3] == "tasks") {
            const Json* p = s.project(seg[2]);
            if (!p)
                return answerGone("项目");
            const auto done = query("done"), priority = query("priority"), principal = query("principalId"),
                       due = query("dueDateType"), title = query("title");
            auto keep = [&](const Json& t) {
                // The values given for one key are alternatives, and a key not given lets
                // everything pass; between the keys all must hold. With done 0 and 2 and priority
                // 1, a task needs either status and that priority.
                auto any = [](const std::vector<std::string>& values, auto test) {
                    return values.empty() || std::any_of(values.begin(), values.end(), test);
                };
                // Without a due date the task counts as 1000 days away, outside the ranges below,
                // so it drops out once a due date is asked for.
                const int days = t.value("dueInDays", 1000);
                return any(done, [&](const std::string& v) { return v == std::to_string(t.value("status", 0)); })
                    && any(priority, [&](const std::string& v) { return v == std::to_string(t.value("priority", 0)); })
                    && any(principal, [&](const std::string& v) { return holds(idsOf(t["principals"]), v); })
                    && any(due, [&](const std::string& v) {
                           // The ranges overlap: a task due today (0) passes for "1", "2" and "3",
                           // one due in 5 days for "2" and "3", one due in 20 days for "3" alone.
                           return (v == "0" && days < 0) || (v == "1" && days >= 0 && days < 1)
                               || (v == "2" && days >= 0 && days < 7) || (v == "3" && days >= 0 && days < 30);
                       })
                    && any(title, [&](const std::string& v) {
                           // A plain match of bytes in the title or the content, so upper and
                           // lower case differ.
                           return t.value("title", "").find(v) != std::string::npos
                               || t.value("content", "").find(v) != std::string::npos;
                       });
            };
            return answerOk(s.boardsJson(*p, keep));
        }
        if (n == 3 && seg[1] == "tasks") {
            auto [t, p] = s.task(seg[2]);
            return t ? answerOk(s.taskJson(*t, *p)) : answerGone("任务");
        }
        // From here the second segment is taken as a project id, so the fixed paths have to be
        // dealt with above.
        const Json* p = n >= 2 ? s.project(seg[1]) : nullptr;
        if (!p)
            return answerGone("项目");
        if (n == 2)
            return answerOk(s.projectJson(*p, userId));
        if (n == 3 && seg[2] == "members")
            return answerOk({ { "leaders", s.contacts((*p)["leaders"]) }, { "participators", s.contacts((*p)["participators"]) } });
        if (n == 4 && seg[2] == "tasks")
            return answerOk(s.boardsJson(*p, [](const Json&) { return true; }));
        if (n == 3 && seg[2] == "posts") {
            const auto offsets = query("offset"), limits = query("limit");
            // The leading "0" keeps stoul from throwing on empty or non-numeric text: "" and "abc"
            // both read as 0, while "20" becomes "020" and is still read as decimal 20.
            const std::size_t offset = offsets.empty() ? 0 : std::stoul("0" + offsets[0]);
            const std::size_t limit = limits.empty() ? 25 : std::stoul("0" + limits[0]);
            Json items = Json::array();
            const auto& activities = (*p)["activities"];
            // The page follows the stored order. An offset past the end gives an empty page, which
            // tells the client that the feed is finished.
            for (std::size_t i = offset; i < activities.size() && items.size() < limit; ++i)
                items.push_back(s.activityJson(activities[i], *p));
            return answerOk({ { "items", items } });
        }
        return answerGone("路径");
    }

    // --- Changes ---
    if (path == "likes") {
        // Looks among the tasks, those outside projects included. Likes on activities go through
        // toggleActivityLike.
        auto [t, p] = s.task(projectText(body, "objectId"));
        if (!t)
            return answerGone("对象");
        toggleLike(*t, userId);
        return answerOk();
    }
    if (path == "projects/create") {
        // Whoever creates the project is its only leader at first. The empty lists are written out
        // because later readers expect those keys to be there.
        Json p { { "id", s.newId("5") }, { "title", projectText(body, "title") }, { "description", projectText(body, "description") },
                 { "visible", body.value("visible", 0) }, { "ownerId", projectText(body, "ownerId") },
                 { "number", projectText(body, "number") }, { "leaders", Json::array({ userId }) }, { "participators", Json::array() }, { "starredBy", Json::array() },
                 { "lists", Json::array() }, { "tasks", Json::array() }, { "activities", Json::array() } };
        s.projects.push_back(p);
        return answerOk({ { "id", p["id"] } });
    }
    if (path == "projects/team/member/update" || path == "projects/team/member/remove"
        || path == "projects/team/member/quit" || path == "projects/team/identify/update") {
        if (!s.teamOf(id))
            return answerGone("团队");
        Json& team = *s.teamOf(id);
        // The identity path ends in "update" as well, so both segments are needed to tell adding
        // members from changing a role.
        if (seg[3] == "update" && seg[2] == "member") {
            // Those already in the team are passed over, so adding a leader again doesn't make
            // them a participator too.
            for (const auto& member : idsOf(body.value("memberIds", Json::array())))
                if (!holds(idsOf(team["leaders"]), member) && !holds(idsOf(team["participators"]), member))
                    team["participators"].push_back(member);
        } else {
            // Quitting concerns the caller, whatever the body names. The type stays 0 except on
            // the identity path, so removing and quitting just take the member out.
            const std::string member = seg[3] == "quit" ? userId : projectText(body, "memberId");
            setProjectIdentity(team, member, seg[2] == "identify" ? body.value("type", 0) : 0);
        }
        return answerOk({ { "leadersInfo", s.contacts(team["leaders"]) }, { "participatorsInfo", s.contacts(team["participators"]) } });
    }
    if (path == "projects/tasks/edit" || path == "projects/tasks/status" || path == "projects/tasks/delete") {
        auto [t, p] = s.task(projectText(body, "taskId"));
        if (!t)
            return answerGone("任务");
        if (seg[2] == "delete") {
            auto& tasks = (*p)["tasks"];
            const std::string taskId = projectText(body, "taskId");
            // Keeps all but the task and its direct children, so the children don't stay behind
            // pointing to a parent that is gone.
            Json kept = Json::array();
            for (const auto& task : tasks)
                if (projectText(task, "id") != taskId && projectText(task, "parent") != taskId)
                    kept.push_back(task);
            // t pointed into the old array and mustn't be used after this.
            tasks = kept;
            return answerOk();
        }
        if (seg[2] == "status") {
            // The client's codes: 2 completes the user's part, 3 confirms
            // the whole task, 0 reopens it when the creator sends it and
            // withdraws the user's part otherwise.
            Json completed = t->value("completed", Json::array());
            const bool creator = projectText(*t, "createdBy") == userId;
            // Works on the local copy; the line after the switch writes it back to the task,
            // whichever case ran.
            const auto withdraw = [&] {
                Json kept = Json::array();
                for (const auto& c : idsOf(completed))
                    if (c != userId)
                        kept.push_back(c);
                completed = kept;
            };
            const Json action = body.contains("action") ? body["action"] : Json();
            // The code may come as a number or as text: 2 and "2" are the same. A missing action
            // or an empty text gives -1 and is refused as unknown.
            const int code = action.is_number_integer() ? action.get<int>()
                : action.is_string() && !action.get<std::string>().empty() ? std::atoi(action.get<std::string>().c_str())
                                                                         : -1;
            switch (code) {
            // Completing twice leaves one entry.
            case 2: if (!holds(idsOf(completed), userId)) completed.push_back(userId); break;
            // The action's code and the stored status are different scales: action 3 stores status
            // 2, the value the lists and counts take for finished.
            case 3: (*t)["status"] = 2; break;
            case 0:
                if (creator)
                    (*t)["status"] = 0;
                else
                    withdraw();
                break;
            // Returns before the write-back, so an unknown code leaves the task as it was.
            default: return { "40000", "未知的操作", nullptr };
            }
            (*t)["completed"] = completed;
            return answerOk(s.taskJson(*t, *p));
        }
        // A partial edit: apart from the customer, a field that isn't sent keeps its value.
        const Json edit = body.value("task", Json::object());
        for (const char* key : { "title", "content", "priority", "status" })
            if (edit.contains(key))
                (*t)[key] = edit[key];
        if (edit.contains("principalIds")) {
            (*t)["principals"] = idsOf(edit["principalIds"]);
            // Whoever is no longer a principal has no completed part either.
            Json completed = Json::array();
            for (const auto& c : idsOf(t->value("completed", Json::array())))
                if (holds(idsOf((*t)["principals"]), c))
                    completed.push_back(c);
            (*t)["completed"] = completed;
        }
        // Pictures arrive as file ids, files as net-disk entries, the
        // mentioned as ids; the customer is linked by id or, left out, unlinked.
        if (edit.contains("attachments"))
            (*t)["pictures"] = edit["attachments"].is_array() ? edit["attachments"] : Json::array();
        if (edit.contains("newAttachments"))
            (*t)["files"] = edit["newAttachments"].is_array() ? edit["newAttachments"] : Json::array();
        if (edit.contains("atScope"))
            (*t)["mentioned"] = idsOf(edit["atScope"]);
        if (const std::string customer = projectText(edit, "customerId"); !customer.empty()) {
            // The same customer keeps the name already stored. A new one gets a name made from the
            // id: 77 becomes "客户77".
            if (projectText(t->value("customer", Json::object()), "id") != customer)
                (*t)["customer"] = { { "id", std::stoll(customer) }, { "name", "客户" + customer } };
        } else {
            t->erase("customer");
        }
        if (edit.contains("scope"))
            (*t)["cc"] = idsOf(edit["scope"]);
        if (edit.contains("dueDate")) {
            // An empty date clears the due day; otherwise it is kept as whole days from now. The
            // division cuts towards zero: a day and a half ahead, 129'600'000 ms, becomes 1, and
            // twelve hours ago becomes 0, which still counts as today.
            const std::string due = projectText(edit, "dueDate");
            if (due.empty())
                t->erase("dueInDays");
            else
                (*t)["dueInDays"] = (std::stoll(due) - s.now) / kProjectDayMs;
        }
        return answerOk(s.taskJson(*t, *p));
    }
    if (path == "projects/tasks/create" || path == "tasks") {
        Json* p = path == "tasks" ? nullptr : s.project(id);
        // With a known project the task's fields sit under "task" in the body; otherwise the body
        // itself holds them.
        const Json form = p ? body.value("task", Json::object()) : body;
        if (!p) {
            // A plain task lives beside its parent, else outside every project.
            auto [parent, parentProject] = s.task(projectText(form.value("parent", Json::object()), "id"));
            p = parent ? parentProject : &s.loose;
        }
        if (!p)
            return answerGone("项目");
        // The list the task goes to: the one named, else the project's first. Where there are no
        // lists, as in loose, it stays empty.
        std::string list = projectText(body, "taskBoardId");
        if (list.empty() && !(*p)["lists"].empty())
            list = projectText((*p)["lists"][0], "id");
        Json t { { "id", s.newId("t") }, { "title", projectText(form, "title") }, { "content", projectText(form, "content") },
                 { "createdBy", userId }, { "principals", idsOf(form.value("principalIds", Json::array())) },
                 { "priority", form.value("priority", 0) }, { "list", list }, { "createdDaysAgo", 0 },
                 { "createdMs", demoworld::nowMs() } };
        // Set for child tasks alone: boardsJson takes a task without a parent for a top-level one.
        if (const std::string parent = projectText(form.value("parent", Json::object()), "id"); !parent.empty())
            t["parent"] = parent;
        if (form.contains("userScope"))
            t["cc"] = idsOf(form["userScope"]);
        const std::string due = projectText(form, "dueDate");
        std::int64_t dueMs = 0;
        // from_chars reports failure instead of throwing, so text that doesn't start with a number
        // leaves the task without a due date. Three days past now gives 3.
        if (!due.empty() && std::from_chars(due.data(), due.data() + due.size(), dueMs).ec == std::errc())
            t["dueInDays"] = (dueMs - s.now) / kProjectDayMs;
        (*p)["tasks"].push_back(t);
        return answerOk({ { "id", t["id"] } });
    }
    // The paths below all concern the project named by "id" in the body.
    Json* p = s.project(id);
    if (!p)
        return answerGone("项目");
    if (path == "projects/update") {
        // Just the fields present in the body are copied, as they came; the rest of the project
        // stays.
        for (const auto& [from, to] : { std::pair { "title", "title" }, { "description", "description" }, { "visible", "visible" },
                                        { "ownerId", "ownerId" }, { "number", "number" } })
            if (body.contains(from))
                (*p)[to] = body[from];
        return answerOk();
    }
    if (path == "projects/delete") {
        // p points into this array and is stale afterwards, so the branch returns at once.
        s.projects.erase(std::remove_if(s.projects.begin(), s.projects.end(), [&](const Json& q) { return q["id"] == id; }),
                         s.projects.end());
        return answerOk();
    }
    if (path == "projects/focus" || path == "projects/defocus") {
        // The user is taken out in either case and put back for "focus", so starring twice leaves
        // one entry.
        Json starred = Json::array();
        for (const auto& who : idsOf((*p)["starredBy"]))
            if (who != userId)
                starred.push_back(who);
        if (seg[1] == "focus")
            starred.push_back(userId);
        (*p)["starredBy"] = starred;
        return answerOk();
    }
    // The same two ways as for a team, with the segments one place further to the front: existing
    // members are passed over when adding, and a role change goes through setProjectIdentity.
    if (seg[1] == "member" || seg[1] == "identify") {
        if (seg[2] == "update" && seg[1] == "member") {
            for (const auto& member : idsOf(body.value("memberIds", Json::array())))
                if (!s.isMember(*p, member))
                    (*p)["participators"].push_back(member);
        } else {
            const std::string member = seg[2] == "quit" ? userId : projectText(body, "memberId");
            setProjectIdentity(*p, member, seg[1] == "identify" ? body.value("type", 0) : 0);
        }
        return answerOk({ { "leadersInfo", s.contacts((*p)["leaders"]) }, { "participatorsInfo", s.contacts((*p)["participators"]) } });
    }
    if (path == "projects/posts/create") {
        // The post goes to the front of the activities, ahead of the older ones, so it heads the
        // first page of the feed.
        Json post = body.value("post", Json::object());
        (*p)["activities"].insert((*p)["activities"].begin(),
            Json { { "id", s.newId("pa") }, { "createdBy", userId }, { "hoursAgo", 0 }, { "content", projectText(post, "content") } });
        return answerOk();
    }
    auto& lists = (*p)["lists"];
    // Signed, so that -1 can say the list isn't there.
    auto listIndex = [&](const std::string& listId) -> std::ptrdiff_t {
        for (std::size_t i = 0; i < lists.size(); ++i)
            if (projectText(lists[i], "id") == listId)
                return std::ptrdiff_t(i);
        return -1;
    };
    // "destinationPositionLast": the sequence of the list to stand before.
    auto positionAfter = [&](const std::string& last) -> std::size_t {
        // "-1" means the very front. Otherwise the place is right behind the list with that
        // sequence: among 1, 2 and 3, "2" gives index 2, between the second and the third. An
        // unknown sequence gives the end.
        if (last == "-1")
            return 0;
        for (std::size_t i = 0; i < lists.size(); ++i)
            if (projectText(lists[i], "sequence") == last)
                return i + 1;
        return lists.size();
    };
    // Puts the sequences back to 1, 2, 3 in array order after an insertion. positionAfter finds
    // lists by these numbers, so they have to be distinct and follow the order.
    auto renumber = [&] {
        for (std::size_t i = 0; i < lists.size(); ++i)
            lists[i]["sequence"] = std::int64_t(i + 1);
    };
    // Comes before the lookup of "taskBoardId", as a new list has no id to look up yet.
    if (path == "projects/board/create") {
        const std::size_t at = positionAfter(projectText(body, "destinationPositionLast"));
        lists.insert(lists.begin() + std::ptrdiff_t(std::min(at, lists.size())),
                     Json { { "id", s.newId("l") }, { "title", projectText(body, "title") } });
        renumber();
        return answerOk();
    }
    // Everything below works on an existing list, moving a task included: it has to name the list
    // it comes from as well as the one it goes to.
    const std::ptrdiff_t list = listIndex(projectText(body, "taskBoardId"));
    if (list < 0)
        return answerGone("任务列表");
    if (path == "projects/board/rename") {
        lists[std::size_t(list)]["title"] = projectText(body, "title");
        return answerOk();
    }
    // The list's tasks go with it. The others keep their sequences, gap and all; positionAfter
    // compares the numbers themselves, so a gap does no harm.
    if (path == "projects/board/delete") {
        const std::string listId = projectText(body, "taskBoardId");
        lists.erase(lists.begin() + list);
        Json kept = Json::array();
        for (const auto& t : (*p)["tasks"])
            if (projectText(t, "list") != listId)
                kept.push_back(t);
        (*p)["tasks"] = kept;
        return answerOk();
    }
    if (path == "projects/board/move") {
        // The lists' order is the leaders' to change, as on the server.
        if (!holds(idsOf((*p)["leaders"]), userId))
            return { "40301", "只有项目管理员可以挪动任务板", nullptr };
        Json moved = lists[std::size_t(list)];
        lists.erase(lists.begin() + list);
        // Looked up after the erase, so the index fits the shortened array: moving A behind "3" in
        // A1 B2 C3 leaves B2 C3, gives index 2 and ends as B, C, A, renumbered 1 to 3.
        const std::size_t at = positionAfter(projectText(body, "destinationPositionLast"));
        lists.insert(lists.begin() + std::ptrdiff_t(std::min(at, lists.size())), moved);
        renumber();
        return answerOk();
    }
    if (path == "projects/tasks/move") {
        auto& tasks = (*p)["tasks"];
        const std::string taskId = projectText(body, "taskId"), next = projectText(body, "destinationPositionNext");
        if (listIndex(projectText(body, "destinationBoardId")) < 0)
            return answerGone("任务列表");
        auto found = std::find_if(tasks.begin(), tasks.end(), [&](const Json& t) { return projectText(t, "id") == taskId; });
        if (found == tasks.end())
            return answerGone("任务");
        // Copied before the erase, which ends the life of the stored task and makes the iterators
        // unusable; that is also why the new neighbour is searched for afterwards.
        Json moved = *found;
        tasks.erase(found);
        moved["list"] = projectText(body, "destinationBoardId");
        // The task to stand before. Both "-1" and an id that isn't found put the moved task last.
        // Its children need no change, since taskJson finds them by parent and not by list.
        auto before = std::find_if(tasks.begin(), tasks.end(), [&](const Json& t) { return projectText(t, "id") == next; });
        tasks.insert(next == "-1" ? tasks.end() : before, moved);
        return answerOk();
    }
    return answerGone("路径");
}

// --- The subsystem ---

void readProjectsSeed(demoworld::Seed& seed, DemoWorld::State& state)
{
    // A world without projects is allowed: state.projects stays unset and the routes answer with a
    // refusal.
    if (!seed.json.contains("projects"))
        return;
    std::string error;
    state.projects = DemoProjects::fromWorld(seed.json, seed.startMs, error);
    if (!state.projects)
        demoworld::fail("projects", error);
    // The pictures and files of tasks and activities download from
    // "files/": a picture of its own colour each, a file a line of text.
    for (const auto& p : seed.json["projects"]) {
        for (const char* kind : { "tasks", "activities" }) {
            for (const auto& item : p.value(kind, Json::array())) {
                for (const auto& picture : item.value("pictures", Json::array())) {
                    const std::string name = picture.is_string() ? picture.get<std::string>() : std::string();
                    // The first entry under a name stays, so a picture used twice is made once and
                    // one already there isn't replaced. The colour comes from a hash of the name,
                    // so the same name gives the same picture throughout a run.
                    if (!name.empty() && !state.files.count(name))
                        state.files[name] = demoPicturePng(320, 240, 0x3a6ea5u ^ unsigned(std::hash<std::string>()(name) & 0x7f7f7fu));
                }
                for (const auto& file : item.value("files", Json::array())) {
                    // Files are kept by id, pictures by name; the made-up content carries the
                    // file's name so that a download can be recognised.
                    const std::string id = projectText(file, "id");
                    if (!id.empty() && !state.files.count(id))
                        state.files[id] = "演示文件：" + projectText(file, "name") + "\n";
                }
            }
        }
    }
}

namespace {

// "files/…" pictures of tasks and activities, anywhere in an answer, made
// into addresses the app can download.
void wholePicturePaths(Json& data, const std::string& apiBase)
{
    // Goes through the whole answer, so the pictures of nested child tasks are reached too. Only
    // texts in an "attachments" array that start with "files/" are changed. apiBase is put
    // straight in front with no separator added.
    if (data.is_object()) {
        for (auto& [key, value] : data.items()) {
            if (key == "attachments" && value.is_array()) {
                for (auto& picture : value)
                    if (picture.is_string() && picture.get<std::string>().rfind("files/", 0) == 0)
                        picture = apiBase + picture.get<std::string>();
            } else {
                wholePicturePaths(value, apiBase);
            }
        }
    } else if (data.is_array()) {
        for (auto& value : data)
            wholePicturePaths(value, apiBase);
    }
}

} // namespace

// Every task of every project and those outside, newest first. A child task has an entry of its
// own besides appearing under its parent. Picture paths stay relative here.
Json DemoProjects::allTasks()
{
    std::lock_guard guard(mutex_);
    Json all = Json::array();
    for (const auto& p : state_->projects) {
        // One index for each project: taskJson called without it would build one for every task.
        const auto index = State::indexTasks(p);
        for (const auto& t : p["tasks"])
            all.push_back(state_->taskJson(t, p, 0, &index));
    }
    const auto looseIndex = State::indexTasks(state_->loose);
    for (const auto& t : state_->loose["tasks"])
        all.push_back(state_->taskJson(t, state_->loose, 0, &looseIndex));
    // The times are compared as text, which gives the order of the numbers as long as they have
    // the same count of digits, as millisecond times of our day do. Tasks with equal times keep
    // the order they were gathered in.
    std::stable_sort(all.begin(), all.end(), [](const Json& a, const Json& b) {
        return projectText(a, "createdAt") > projectText(b, "createdAt");
    });
    return all;
}

// One activity in full, or nothing for an unknown id. Adds to activityJson what a single view
// needs, and completes the picture paths itself with the caller's apiBase.
std::optional<Json> DemoProjects::activityDetail(const std::string& id, const std::string& apiBase)
{
    std::lock_guard guard(mutex_);
    auto [a, p] = state_->activity(id);
    if (!a)
        return std::nullopt;
    Json detail = state_->activityJson(*a, *p);
    detail["projectId"] = (*p)["id"];
    detail["objectType"] = "105";
    detail["likeCount"] = std::to_string(detail["likeList"].size());
    wholePicturePaths(detail, apiBase);
    return detail;
}

// Adds the user's like or takes it back; false means there is no such activity and nothing was
// changed.
bool DemoProjects::toggleActivityLike(const std::string& id, const std::string& userId)
{
    std::lock_guard guard(mutex_);
    auto [a, p] = state_->activity(id);
    if (a)
        toggleLike(*a, userId);
    return a != nullptr;
}

void addProjectsRoutes(DemoRouteTable& routes, const DemoServiceHooks& service)
{
    // All routes share one handler, since answer tells them apart by path. The hooks are captured
    // by value, so each handler keeps its own copy after this function has returned.
    for (const auto& [method, pattern] : DemoProjects::routes())
        routes.add(method, pattern, [service](const DemoCall& c) {
            // Fetched anew for each call. The shared pointer keeps the projects alive until the
            // call is done.
            const auto projects = service.world.projects();
            if (!projects)
                return demoRefused("404", "演示服务没有项目");
            // The leading slash is cut off, as answer compares paths without it.
            const auto answer = projects->answer(c.request.method, c.request.path.substr(1),
                [&c](const char* key) {
                    // Collects every value of a repeated key in the order sent: "done=0&done=2"
                    // gives "0" and "2", which the task filter takes as alternatives.
                    std::vector<std::string> values;
                    for (const auto& [name, value] : c.request.queryPairs)
                        if (name == key)
                            values.push_back(value);
                    return values;
                },
                c.body, c.userId);
            if (answer.status != "0")
                return demoRefused(answer.status, answer.message);
            // A copy, because the answer is const and the paths are completed in place.
            Json data = answer.data;
            wholePicturePaths(data, service.endpoints().apiBase);
            return demoOk(data);
        });
}

std::shared_ptr<DemoProjects> DemoWorld::projects() const
{
    // Just the pointer is copied inside withLock; work on the projects happens afterwards under
    // their own mutex_.
    return state_->withLock([](const State& s) { return s.projects; });
}
