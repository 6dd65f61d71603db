#pragma once
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace testsupport {
struct FakeRestReply;
}

// The profile's "remind to complete" button: the first reminder about a
// user in a run is taken, a second one about the same user is refused with
// the server's own kind of message, so both answers can be tried by hand.
class DemoRemind {
public:
    // GET "assistant/remind/complete/<id>" from `askerId`.
    testsupport::FakeRestReply complete(const std::string& askerId, const std::string& remindedId);

private:
    std::mutex lock_;
    std::set<std::string> reminded_;  // under lock_
};

// Its place in the subsystem table (DemoSubsystems.cpp): no seed, one route.
#include "DemoWorld.h"

class DemoRouteTable;
struct DemoServiceHooks;
namespace demoworld {
struct Seed;
}
void readRemindSeed(demoworld::Seed& seed, DemoWorld::State& state);
void addRemindRoutes(DemoRouteTable& routes, const DemoServiceHooks& service);
