#pragma once
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DemoWorld.h"

class DemoRouteTable;
struct DemoServiceHooks;
namespace demoworld {
struct Seed;
}

// The directory: the organisation, its departments and members, the
// administrators and what they changed (world/directory.json: "organization",
// "users", "departments", "administrators"). Also the member pages and the
// customer grants that follow from the departments.
struct DemoDirectoryState {
    struct User {
        std::string id;
        std::string fullname;
        std::string jobTitle;
        std::string mobile;
        std::string email;
    };
    struct Department {
        std::string id;
        std::string fullname;
        std::string parentId;
        std::string managerId;
        std::vector<std::string> userIds;
    };

    std::string organizationId;
    std::string organizationName;
    std::vector<User> users;
    std::vector<Department> departments;
    // Every start is a new directory version, so an app that synchronised
    // with an earlier run gets the whole directory again.
    std::int64_t directoryVersion = 0;

    // Contact book: the administrators (seed "administrators") and the
    // account status an administrator gave a member ("1" when none).
    std::set<std::string> administrators;
    std::map<std::string, std::string> memberStatus;

    // Member pages and administration: changed roles, statuses and fields of
    // members, and the join requests with their reviews.
    std::map<std::string, std::vector<std::string>> memberRoles;
    std::map<std::string, Json> memberFields;
    std::vector<Json> joinRequests = {
        { { "id", "j1" }, { "fullname", "林晓" }, { "mobile", "13900001111" }, { "jobTitle", "设计师" },
            { "joinedAt", "1765000000000" }, { "status", "0" } },
        { { "id", "j2" }, { "fullname", "郑凯" }, { "mobile", "13900002222" }, { "jobTitle", "" },
            { "joinedAt", "1765100000000" }, { "status", "0" } },
    };

    const User* user(const std::string& id) const
    {
        for (const auto& u : users)
            if (u.id == id)
                return &u;
        return nullptr;
    }
    std::string nameOf(const std::string& userId) const
    {
        const User* u = user(userId);
        return u ? u->fullname : std::string();
    }
    std::string statusOf(const std::string& id) const
    {
        auto it = memberStatus.find(id);
        return it == memberStatus.end() ? std::string("1") : it->second;
    }
    // The organisation's first member (who opened it) and the department
    // managers hold the administrator role until someone changes it.
    bool isManager(const std::string& userId) const
    {
        if (!users.empty() && users.front().id == userId)
            return true;
        for (const auto& d : departments)
            if (d.managerId == userId)
                return true;
        return false;
    }
    // An administrator by a role change, else by the seed's list or as the
    // organisation's first member or a department's manager.
    bool isAdmin(const std::string& userId) const
    {
        if (auto it = memberRoles.find(userId); it != memberRoles.end())
            return std::find(it->second.begin(), it->second.end(), "1") != it->second.end();
        return administrators.count(userId) || isManager(userId);
    }
};

void readDirectorySeed(demoworld::Seed& seed, DemoWorld::State& state);
void addDirectoryRoutes(DemoRouteTable& routes, const DemoServiceHooks& service);
