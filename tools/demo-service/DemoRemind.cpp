/*
 * Answers the reminder route and remembers each pair of asker and reminded user in memory, so a
 * repeat by the same asker is refused.
 */
#include "DemoRemind.h"

#include "DemoRoutes.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Json.h"
#include "support/FakeRestService.h"

testsupport::FakeRestReply DemoRemind::complete(const std::string& askerId, const std::string& remindedId)
{
    if (remindedId.empty())
        return testsupport::FakeRestReply::json({ { "status", "1" }, { "message", "提醒的用户不存在" } });
    std::lock_guard guard(lock_);
    // insert tells whether the pair is new, so check and record are one step; another asker may
    // still remind the same user.
    if (!reminded_.insert(askerId + "/" + remindedId).second)
        return testsupport::FakeRestReply::json({ { "status", "1" }, { "message", "今天已经提醒过了" } });
    return testsupport::FakeRestReply::json({ { "status", "0" }, { "data", Json::object() }, { "message", "" } });
}

void readRemindSeed(demoworld::Seed&, DemoWorld::State&) { }

void addRemindRoutes(DemoRouteTable& routes, const DemoServiceHooks&)
{
    // std::function needs a callable it can copy and a mutex cannot be copied, hence the shared
    // pointer; copies share one set.
    routes.add("GET", "assistant/remind/complete/*",
        [remind = std::make_shared<DemoRemind>()](const DemoCall& c) { return remind->complete(c.userId, c.segments[0]); });
}
