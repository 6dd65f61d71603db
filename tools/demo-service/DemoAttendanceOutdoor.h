#pragma once

#include "DemoWorld.h"

// Field work and sign-ins of the demo world: "outdoor/my" lists a user's
// outdoor check-ins by filter ("0" all of them, "1" sent, "2" reported to
// the user, "4" copied to the user), "outdoor/{id}" reads and (for its
// author) deletes one, POST "outdoor" records a new one that then appears
// in the lists, "attendances/{id}" reads a location sign-in, and
// "outdoorConfig/getConfig" tells whether the user's organisation takes
// photos from the camera only. The comments are the feed's.
class DemoRouteTable;
struct DemoServiceHooks;
namespace demoworld {
struct Seed;
}
void readAttendanceOutdoorSeed(demoworld::Seed& seed, DemoWorld::State& state);
void addAttendanceOutdoorRoutes(DemoRouteTable& routes, const DemoServiceHooks& service);
