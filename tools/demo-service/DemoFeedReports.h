#pragma once
#include "DemoWorld.h"

class DemoRouteTable;
struct DemoServiceHooks;

// The reports side of the work feed: the manager's report subordinates and
// the day's statistics over them (a report of each subordinate who
// submitted, in the manager's inbox), the report and share-post composers'
// sends, the draft box's list, and the reminders a manager sends
// (world/feed.json: "reportStatistics" with its "manager").
void seedFeedReports(DemoWorld::State& state);
void addFeedReportRoutes(DemoRouteTable& routes, const DemoServiceHooks& service);
