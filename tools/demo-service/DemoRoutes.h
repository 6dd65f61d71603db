#pragma once
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoWorld.h"
#include "support/FakeRestService.h"

// The demo service's route table: every subsystem file (DemoAccount.cpp,
// DemoChat.cpp, ...) adds its paths here through its add...Routes function,
// and DemoSubsystems.cpp lists those functions once. A subsystem reaches the
// world and the service only through DemoServiceHooks, so a new one needs no
// change to DemoService.

// One served path: the request, the path's "*" segments, the signed-in user
// (empty for a path answered without a session) and the body's JSON (null
// when there is none).
struct DemoCall {
    const testsupport::FakeRestRequest& request;
    std::vector<std::string> segments;
    std::string userId;
    Json body;

    // A query value as a whole number; `fallback` when absent or empty.
    int queryNumber(const char* key, int fallback) const;
};

using DemoAnswer = std::function<testsupport::FakeRestReply(const DemoCall&)>;

// What a subsystem's routes may ask of the service around them.
struct DemoServiceHooks {
    DemoWorld& world;
    std::function<DemoWorld::Endpoints()> endpoints;
    // One line on the console of whoever tries the app (SMS codes, sign-ups).
    std::function<void(const std::string&)> tellConsole;
    // Published through the broker; dropped when the service runs without one.
    std::function<void(const std::vector<DemoWorld::Push>&)> publish;
};

class DemoRouteTable {
public:
    struct Route {
        std::string method;
        std::string pattern;
        DemoAnswer answer;
    };

    // "a/*/c" serves "a/b/c": "*" stands for one path segment.
    void add(const char* method, const char* pattern, DemoAnswer answer);
    // A pattern answered without a session (the login, SMS codes, pages the
    // browser loads).
    void open(const char* pattern) { publicPatterns_.insert(pattern); }
    // What the app publishes on a topic of its own (besides its chat
    // messages), handed to the subsystem on the push client's thread.
    using Listener = std::function<void(const Json& payload)>;
    void listen(const char* topic, Listener listener) { listeners_.push_back({ topic, std::move(listener) }); }
    const std::vector<std::pair<std::string, Listener>>& listeners() const { return listeners_; }

    // The first route of the method whose pattern matches the path, with
    // its "*" segments; `pathKnown` tells whether any method serves it.
    const Route* find(const std::string& method, const std::string& path, std::vector<std::string>& segments,
                      bool& pathKnown) const;
    bool isOpen(const std::string& pattern) const { return publicPatterns_.count(pattern) > 0; }

private:
    std::vector<Route> routes_;
    std::set<std::string> publicPatterns_;
    std::vector<std::pair<std::string, Listener>> listeners_;
};

// The reply envelope the app reads.
testsupport::FakeRestReply demoOk(const Json& data);
testsupport::FakeRestReply demoRefused(const std::string& status, const std::string& message, int httpStatus = 200);
// A member of a JSON object as a text ("" when absent, whole numbers as digits).
std::string demoTextAt(const Json& object, const char* key);

namespace demoworld {
struct Seed;
}

// Every subsystem, in the order its seed is read and its routes are added.
// A subsystem's seed reader takes its own top-level keys of the world; the
// world files are merged first, so which file holds a key does not matter.
struct DemoSubsystem {
    const char* name;
    void (*readSeed)(demoworld::Seed&, DemoWorld::State&);
    void (*addRoutes)(DemoRouteTable&, const DemoServiceHooks&);
};
const std::vector<DemoSubsystem>& demoSubsystems();
