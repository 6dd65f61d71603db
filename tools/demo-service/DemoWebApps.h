#pragma once
// The demo world's web app, as the app's web-app container shows it: a page
// of the service whose buttons call the app's script bridge and show its
// answers, and whose links ask the container to reload ("refreshweb") and to
// close ("exitweb"). Served without a session; built in code, no seed.
#include "DemoWorld.h"

class DemoRouteTable;
struct DemoServiceHooks;
namespace demoworld {
struct Seed;
}
void readWebAppsSeed(demoworld::Seed& seed, DemoWorld::State& state);
void addWebAppsRoutes(DemoRouteTable& routes, const DemoServiceHooks& service);
