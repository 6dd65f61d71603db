#pragma once
// The demo world's web pages, as a browser shows them: the organisation
// sign-up (a form that creates the account), the help and FAQ pages and the
// introduction. Served without a session.
#include <functional>
#include <string>
#include <vector>

#include "support/FakeRestService.h"

class DemoWorld;

struct DemoWebPage {
    const char* method;
    const char* pattern;
    std::function<testsupport::FakeRestReply(const testsupport::FakeRestRequest&)> answer;
};

std::vector<DemoWebPage> demoWebPages(DemoWorld& world, std::function<void(const std::string& line)> tellConsole);

// Their place in the subsystem table (DemoSubsystems.cpp): no seed; served
// before every other route, so a browser's page wins over a route's text.
#include "DemoWorld.h"

class DemoRouteTable;
struct DemoServiceHooks;
namespace demoworld {
struct Seed;
}
void readWebPagesSeed(demoworld::Seed& seed, DemoWorld::State& state);
void addWebPageRoutes(DemoRouteTable& routes, const DemoServiceHooks& service);
