#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Json.h"

// The demo world's projects: two projects of task lists and tasks, a team
// and their activities (world/projects.json), served on the "projects/…"
// paths of the project client, "likes" and "tasks". Reads answer from the
// state; changes change it for every later read. Any thread.
class DemoProjects {
public:
    // The reply: status "0" with data, or a failure status with a message.
    struct Answer {
        std::string status = "0";
        std::string message;
        Json data;
    };
    using Query = std::function<std::string(const char* key)>;
    using QueryAll = std::function<std::vector<std::string>(const char* key)>;

    // Due dates and times are counted from nowMs ("dueInDays", "hoursAgo").
    // From the world's merged seed: its "people", "team" and "projects".
    static std::unique_ptr<DemoProjects> fromWorld(const Json& world, std::int64_t nowMs, std::string& error);

    // Method and path pattern ("*" one segment) of every served path, the
    // more specific first.
    static const std::vector<std::pair<const char*, const char*>>& routes();

    // path: without the API base and query, e.g. "projects/5001/tasks/0".
    Answer answer(const std::string& method, const std::string& path, const QueryAll& query, const Json& body,
                  const std::string& userId);
    // A project's activity as the share detail reads it ("projects/posts/…"),
    // with its project's id; nullopt when no project holds that id, for the
    // work feed's posts are read on the same path.
    std::optional<Json> activityDetail(const std::string& id, const std::string& apiBase);
    // The user's like of a project activity added or taken back; false when
    // no project holds that id.
    bool toggleActivityLike(const std::string& id, const std::string& userId);
    // Every task of every project as the detail serves it, newest first.
    Json allTasks();
    // The big world behind the service's --many-projects: so many teams of
    // so many projects each (two short lists apiece), the world's first
    // person in every team and project, leading every tenth.
    static constexpr int kManyTeams = 50;
    static constexpr int kManyProjectsPerTeam = 10;
    void addManyProjects(int teams = kManyTeams, int projectsPerTeam = kManyProjectsPerTeam);

private:
    struct State;
    explicit DemoProjects(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
    std::mutex mutex_;

public:
    ~DemoProjects();
};

// The projects' part of the demo world (world/projects.json), and its place
// in the subsystem table (DemoSubsystems.cpp).
#include "DemoWorld.h"

class DemoRouteTable;
struct DemoServiceHooks;
namespace demoworld {
struct Seed;
}

struct DemoProjectsState {
    // Null when the world has no "projects"; it keeps its own lock.
    std::shared_ptr<DemoProjects> projects;
};

void readProjectsSeed(demoworld::Seed& seed, DemoWorld::State& state);
void addProjectsRoutes(DemoRouteTable& routes, const DemoServiceHooks& service);
