#pragma once
#include <cstddef>
#include <string>

#include "platform/foundation/Json.h"

// My tasks in the demo world: GET "v2/tasks/myTasks" pages the tasks of the
// projects' world by the signed-in user's part in them and their status.
namespace demotasks {

// type "1" principal, "2" creator, "3" copied to, "4" to-do (principal or
// creator); status "1" in progress, "2" finished.
Json myTasks(const Json& allTasks, const std::string& userId, const std::string& type, const std::string& status,
             int offset, int limit);

// The member's newest tasks (creator or principal) as rows of the recent
// work on the member page: at most `count`, each opening the task's detail.
Json memberRecentTasks(const Json& allTasks, const std::string& memberId, std::size_t count);

} // namespace demotasks

// Its place in the subsystem table (DemoSubsystems.cpp): it reads the
// projects' tasks, and its seed (world/tasks.json) adds the comments under
// task details.
#include "DemoWorld.h"

class DemoRouteTable;
struct DemoServiceHooks;
namespace demoworld {
struct Seed;
}

void readTasksSeed(demoworld::Seed& seed, DemoWorld::State& state);
void addTasksRoutes(DemoRouteTable& routes, const DemoServiceHooks& service);
