#include "DemoAccount.h"
#include "DemoCalendar.h"
#include "DemoCalls.h"
#include "DemoApprovals.h"
#include "DemoAttendance.h"
#include "DemoAttendanceOutdoor.h"
#include "DemoChat.h"
#include "DemoCrmCustomers.h"
#include "DemoDirectory.h"
#include "DemoFeed.h"
#include "DemoFiles.h"
#include "DemoProjects.h"
#include "DemoRemind.h"
#include "DemoRoutes.h"
#include "DemoTasks.h"
#include "DemoWebApps.h"
#include "DemoWebPages.h"
#include "DemoWebVotesMail.h"
#include "DemoWorkbench.h"

// Favourites and search keep their state in their own files (DemoFavorites.cpp, DemoSearch.cpp).
void readFavoritesSeed(demoworld::Seed& seed, DemoWorld::State& state);
void addFavoritesRoutes(DemoRouteTable& routes, const DemoServiceHooks& service);
void readSearchSeed(demoworld::Seed& seed, DemoWorld::State& state);
void addSearchRoutes(DemoRouteTable& routes, const DemoServiceHooks& service);
// The CRM statistics keep theirs in DemoCrmStatistics.cpp.
void readCrmStatisticsSeed(demoworld::Seed& seed, DemoWorld::State& state);
void addCrmStatisticsRoutes(DemoRouteTable& routes, const DemoServiceHooks& service);
void readCrmSalesSeed(demoworld::Seed& seed, DemoWorld::State& state); void addCrmSalesRoutes(DemoRouteTable& routes, const DemoServiceHooks& service);

// The one table of the demo service's subsystems. A new subsystem is a
// DemoX.cpp/.h pair holding its state, its seed reader and its routes, its
// world file under world/ (every *.json there is read), one line here and
// its state among the bases of DemoWorld::State (DemoWorldState.h). The
// directory's seed comes first: the others name its users. Routes are
// matched in this order too: the web pages' before all others.
const std::vector<DemoSubsystem>& demoSubsystems()
{
    static const std::vector<DemoSubsystem> all = {
        { "web pages", readWebPagesSeed, addWebPageRoutes },
        { "web apps", readWebAppsSeed, addWebAppsRoutes },
        { "directory", readDirectorySeed, addDirectoryRoutes },
        { "workbench", readWorkbenchSeed, addWorkbenchRoutes },
        { "account", readAccountSeed, addAccountRoutes },
        { "chat", readChatSeed, addChatRoutes },
        { "feed", readFeedSeed, addFeedRoutes },
        { "projects", readProjectsSeed, addProjectsRoutes },
        { "my tasks", readTasksSeed, addTasksRoutes },
        { "remind", readRemindSeed, addRemindRoutes },
        { "crm sales", readCrmSalesSeed, addCrmSalesRoutes },
        { "crm customers", readCrmCustomersSeed, addCrmCustomersRoutes },
        { "calendar", readCalendarSeed, addCalendarRoutes },
        { "approvals", readApprovalsSeed, addApprovalsRoutes },
        { "files", readFilesSeed, addFilesRoutes },
        { "attendance", readAttendanceSeed, addAttendanceRoutes },
        { "field work", readAttendanceOutdoorSeed, addAttendanceOutdoorRoutes },
        { "votes and mail pages", readWebVotesMailSeed, addWebVotesMailRoutes },
        { "calls", readCallsSeed, addCallsRoutes },
        { "favorites", readFavoritesSeed, addFavoritesRoutes },
        { "search", readSearchSeed, addSearchRoutes },
        { "CRM statistics", readCrmStatisticsSeed, addCrmStatisticsRoutes },
    };
    return all;
}
