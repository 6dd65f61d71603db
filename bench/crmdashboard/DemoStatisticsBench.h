#pragma once
// (c) of the dashboard's benchmark: the demo service's statistics routes
// over 10,000 customers, 20,000 contacts, 10,000 follow-ups and 2,000
// contracts, each answer against one plain pass over those records: at most
// 3 times.
void measureDemoStatisticsRoutes();
