/*
 * Takes up waiting background sessions and holds each in one shared map until its tasks end.
 * resumeWaiting fills the map; each session's idle callback removes its own entry and then reports
 * it.
 */
#include "platform/ui/BackgroundTransfers.h"

#include "platform/foundation/Log.h"
#include "platform/net/BackgroundUrlSession.h"

#include <map>
#include <memory>

namespace platform {

namespace {

// The sessions the service opened, kept until their tasks have ended.
std::map<std::string, std::shared_ptr<BackgroundUrlSession>>& running()
{
    // Allocated with new and not destroyed at exit, so a late callback still finds the map.
    static auto* sessions = new std::map<std::string, std::shared_ptr<BackgroundUrlSession>>;
    return *sessions;
}

} // namespace

int BackgroundTransfers::resumeWaiting(Tell tell)
{
    int taken = 0;
    for (const auto& configuration : BackgroundUrlSession::configurationsWithWaitingTasks()) {
        if (running().count(configuration.identifier))
            continue;
        auto session = BackgroundUrlSession::create(configuration);
        if (!session || session->tasksInFlight() == 0)
            continue;
        ++taken;
        running()[configuration.identifier] = session;
        session->whenIdle([identifier = configuration.identifier, tell] {
            // The session goes once the application has been told.
            auto kept = running()[identifier];
            // Erased before tell runs, so a resumeWaiting call made from inside it can take up the
            // same identifier. The completion handler's capture still holds the session.
            running().erase(identifier);
            if (tell)
                tell(identifier, [kept] { });
        });
    }
    return taken;
}

int BackgroundTransfers::sessionsRunning() { return static_cast<int>(running().size()); }

} // namespace platform
