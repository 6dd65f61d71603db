#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DemoWorld.h"
#include "platform/foundation/Json.h"

// The workbench's world: the notification-centre subjects of each user with
// their versions (synchronised by "subject/chats/sync", read and deleted by
// PUT "subject/chats/…"), the likes of their posts, the public
// announcements, their open tasks and their
// draft count, and the app grid's layout (kept per user once changed). Now and then a colleague's action changes a subject, which is
// pushed to its user. It keeps its own lock.
class DemoWorkbench {
public:
    static std::unique_ptr<DemoWorkbench> fromSeed(const Json& seed, std::int64_t startMs, std::string& error);

    // The subjects of the user changed after `version` (all for "0" or none).
    Json sync(const std::string& userId, const std::string& version);
    // Status 4 marks read, 3 deletes; false for an unknown subject.
    bool change(const std::string& userId, const std::string& subjectId, const Json& body);
    // Marks every subject of the user read.
    void markAllRead(const std::string& userId);
    Json likes(const std::string& userId, std::int64_t offset, std::int64_t limit) const;
    const Json& announcements() const { return announcements_; }
    // Per user: {"<user id>": [...]} in the seed.
    Json openTasks(const std::string& userId, std::int64_t offset, std::int64_t limit) const;
    int draftBoxUnread() const { return draftBoxUnread_; }
    // The organisation's app layout as "workbench" answers it: the user's own
    // after a "workbench/update", else the seeded one.
    Json appLayout(const std::string& userId) const;
    // Keeps a layout the app sends ({"mainComponentIdList", ...}) for the user.
    void updateAppLayout(const std::string& userId, const Json& layout);

    // One subject of some user gets a new unread message (step n picks
    // which), at most once a minute: the user hears "subject/chats/update".
    std::optional<DemoWorld::Push> colleagueChange(std::size_t step);

private:
    struct Subject {
        std::string userId;
        Json json;  // as the server sends it, "version" and "status" kept current
    };
    std::int64_t nextVersion();

    mutable std::mutex lock_;
    std::vector<Subject> subjects_;  // under lock_
    std::int64_t lastVersion_ = 0;   // under lock_
    std::int64_t lastPushMs_ = 0;    // under lock_
    Json likes_ = Json::array();
    Json announcements_ = Json::array();
    Json tasks_ = Json::object();
    int draftBoxUnread_ = 0;
    Json apps_ = Json::object();                // the seeded reply's data
    std::map<std::string, Json> userLayouts_;  // under lock_
};

struct DemoWorkbenchState {
    // Null when the world has no "workbench".
    std::shared_ptr<DemoWorkbench> workbench;
};

// Its place in the subsystem table (DemoSubsystems.cpp).
class DemoRouteTable;
struct DemoServiceHooks;
namespace demoworld {
struct Seed;
}
void readWorkbenchSeed(demoworld::Seed& seed, DemoWorld::State& state);
void addWorkbenchRoutes(DemoRouteTable& routes, const DemoServiceHooks& service);
