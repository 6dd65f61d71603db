#pragma once
#include <string>
#include <vector>

#include "DemoWorld.h"

// Calls: the colleagues of the world who answer when they are called
// (world/calls.json, "callAnswerers"), through the call relay
// (DemoRtcRelay.h).
struct DemoCallsState {
    std::vector<std::string> callAnswerers;
};

class DemoRouteTable;
struct DemoServiceHooks;
namespace demoworld {
struct Seed;
}

// Its place in the subsystem table (DemoSubsystems.cpp).
void readCallsSeed(demoworld::Seed& seed, DemoWorld::State& state);
void addCallsRoutes(DemoRouteTable& routes, const DemoServiceHooks& service);
