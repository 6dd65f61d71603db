#pragma once
// The demo world's state behind its lock, and what the subsystem files share
// to read their seeds. Only the demo service's own sources include it.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoAccount.h"
#include "DemoCalendar.h"
#include "DemoCalls.h"
#include "DemoApprovals.h"
#include "DemoAttendance.h"
#include "DemoChat.h"
#include "DemoCrmCustomers.h"
#include "DemoDirectory.h"
#include "DemoFeed.h"
#include "DemoFiles.h"
#include "DemoProjects.h"
#include "DemoWebVotesMail.h"
#include "DemoWorkbench.h"
#include "DemoWorld.h"

// A picture (a small landscape) in one colour's shades (0xRRGGBB) as PNG
// bytes, for the seeded pictures.
std::string demoPicturePng(int width, int height, unsigned rgb);

namespace demoworld {

// The broker's topic the app publishes chat messages to, and each user's own.
constexpr const char* kMessageTopic = "messages/add";
constexpr const char* kUserTopicPrefix = "u/";

inline std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A version or id text as a number; 0 for anything else.
inline std::int64_t numberOf(const std::string& text)
{
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    return end && end != text.c_str() && *end == '\0' && value > 0 ? value : 0;
}

// A member as the app reads ids: a text, or a whole number as its digits.
inline std::string textOf(const Json& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    if (it == object.end())
        return {};
    if (it->is_string())
        return it->get<std::string>();
    if (it->is_number_integer())
        return it->dump();
    return {};
}

// The seed's faults, each naming where it lies ("users[2]: ...").
struct SeedError {
    std::string message;
};

[[noreturn]] inline void fail(const std::string& where, const std::string& what)
{
    throw SeedError { where + ": " + what };
}

std::string requiredText(const Json& object, const char* key, const std::string& where);
// The text safe inside an HTML page's text or a quoted attribute.
std::string htmlEscaped(std::string_view text);
std::string optionalText(const Json& object, const char* key, const std::string& where);
const Json& requiredArray(const Json& object, const char* key, const std::string& where);
std::vector<std::string> idList(const Json& object, const char* key, const std::string& where);

// The world's seed while it is read: the merged JSON of every world file,
// the time "minutesAgo" counts back from, and the ids claimed so far (users,
// departments and groups share one space).
struct Seed {
    const Json& json;
    std::int64_t startMs = 0;
    std::set<std::string> ids;

    void claim(const std::string& id, const std::string& where)
    {
        if (!ids.insert(id).second)
            fail(where, "the id \"" + id + "\" is used twice");
    }
};

} // namespace demoworld

// Every subsystem's part, and what reads across them. A new subsystem's
// state joins the list of bases.
struct DemoWorld::State : DemoDirectoryState, DemoAccountState, DemoChatState, DemoFeedState, DemoProjectsState,
                          DemoCalendarState, DemoApprovalsState, DemoFilesState, DemoAttendanceState, DemoWorkbenchState,
                          DemoWebVotesMailState, DemoCallsState, DemoCrmCustomersState {
    // The newest version given out: messages, conversations and the
    // directory share one sequence.
    std::int64_t lastVersion = 0;

    // The next version: above every earlier one, and (after the seed) a time
    // in milliseconds, so versions keep growing across runs of the service
    // and an app that synchronised with an earlier run misses nothing new.
    std::int64_t nextVersion()
    {
        lastVersion = std::max(lastVersion + 1, demoworld::nowMs());
        return lastVersion;
    }

    // Every name in `list` is a user of the world.
    void knownUsers(const std::vector<std::string>& list, const std::string& where) const
    {
        for (const auto& id : list)
            if (!user(id))
                demoworld::fail(where, "names the unknown user \"" + id + "\"");
    }

    const Account* accountForMobile(const std::string& mobile) const
    {
        for (const auto& a : accounts) {
            const User* u = user(a.userId);
            if (a.login == mobile || (u && u->mobile == mobile))
                return &a;
        }
        return nullptr;
    }
    // The organisation of a user or department: the seed's own unless listed.
    std::string organizationOf(const std::string& id) const
    {
        const auto it = organizationOfEntry.find(id);
        return it == organizationOfEntry.end() ? organizationId : it->second;
    }
    std::string organizationNameOf(const std::string& orgId) const
    {
        const Organization* o = otherOrganization(orgId);
        return o ? o->fullname : organizationName;
    }
    bool isPending(const std::string& userId) const
    {
        const Organization* o = otherOrganization(organizationOf(userId));
        return o && o->pending.count(userId) > 0;
    }

    Json messageJson(const Chat& chat, const Message& msg) const;
    Json threadJson(const Chat& chat, const std::string& userId) const;
};
