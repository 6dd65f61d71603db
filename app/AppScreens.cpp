#include "AppScreens.h"

#include <nlohmann/json.hpp>

#include "account/AccountScreens.h"
#include "account/AccountSetupScreens.h"
#include "approvals/ApprovalScreens.h"
#include "calls/CallsScreens.h"
#include "chat/ChatScreens.h"
#include "contacts/ContactsScreens.h"
#include "crm/customers/CrmContactController.h"
#include "crm/customers/CrmContactScreens.h"
#include "crm/customers/CrmCustomerCallListController.h"
#include "crm/customers/CrmCustomerCheckViewController.h"
#include "crm/customers/CrmCustomerContactsController.h"
#include "crm/customers/CrmCustomerDetailController.h"
#include "crm/customers/CrmCustomerInfoController.h"
#include "crm/customers/CrmCustomerViewController.h"
#include "crm/customers/CrmJointPeopleCreateViewController.h"
#include "crm/customers/CrmOpenseaListController.h"
#include "crm/customers/CrmSalesLeadsListController.h"
#include "crm/foundation/views/CrmFoundationScreens.h"
#include "crm/foundation/views/CrmMainPageViewController.h"
#include "crm/sales/CrmContractScreens.h"
#include "crm/sales/CrmSalesScreens.h"
#include "crm/statistics/charts/CrmChartSamplerController.h"
#include "files/FilesScreens.h"
#include "projects/ProjectScreens.h"
#include "search/SearchScreens.h"
#include "tasks/TaskScreens.h"
#include "work/WorkFeedScreens.h"
#include "work/attendances/AttendanceScreens.h"
#include "work/calendar/CalendarScreens.h"
#include "work/detailPage/WorkDetailScreens.h"
#include "work/treasure/TreasureScreens.h"
#include "workbench/WorkbenchScreens.h"

void registerAppScreens()
{
    registerChatScreens();
    registerCallsScreens();
    registerContactsScreens();
    registerAccountScreens();
    registerAccountSetupScreens();
    registerApprovalScreens();
    registerFilesScreens();
    registerAttendanceScreens();
    registerCalendarScreens();
    registerProjectScreens();
    registerTaskScreens();
    registerWorkDetailScreens();
    registerWorkFeedScreens();
    registerWorkbenchScreens();
    registerTreasureScreens();
    registerSearchScreens();
    registerCrmFoundationScreens();
    registerCrmCustomerCallList();
    registerCrmSalesScreens();
    registerCrmContractScreens();
    registerCrmStatisticsScreens();
    registerCrmCustomerScreens();
    registerCrmHomeScreens();
    registerCrmContactScreens();
    CrmCustomerDetailController::registerScreen();
    CrmContactController::registerScreen();
    CrmJointPeopleCreateViewController::registerScreen();
    CrmCustomerContactsController::registerScreen();
    CrmCustomerCheckViewController::registerScreen();
    CrmCustomerInfoController::registerScreen();
    CrmOpenseaListController::registerScreen();
    CrmSalesLeadsListController::registerRowSample();
}
