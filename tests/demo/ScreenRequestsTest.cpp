// Every screen the app opens by name, asked for as its caller asks: the
// registry of the program (registerAppScreens, as QuorbelApp makes it) keys
// its factories by name and argument type, so a caller that passes another
// type than the screen was registered with compiles, passes every test that
// does not open that screen, and shows "… 尚未提供" to the user.
//
// The list below names, for each place in app/ that asks the registry, the
// names it may ask for and an argument of the type it passes. A scan of the
// sources counts those places per file: a new request without its line
// here fails the test, and says where.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "AppScreens.h"
#include "OAAppDelegate.h"
#include "approvals/ApprovalScreens.h"
#include "approvals/ReviewDetailVC.h"
#include "baseViewController/ContactPickerRequest.h"
#include "baseViewController/NetDiskFolderRequest.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "chat/ChatMemberPickerRequest.h"
#include "chat/ChatRoomSearchEntry.h"
#include "chat/NetDiskFilePickerRequest.h"
#include "chat/Thread.h"
#include "contacts/Contact.h"
#include "contacts/QPAddressBookUser.h"
#include "crm/customers/CrmContact.h"
#include "crm/customers/CrmContactForCheck.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerInfoController.h"
#include "crm/customers/CrmScreenRequests.h"
#include "crm/sales/CrmContractSearchParam.h"
#include "crm/sales/CrmOpportunity.h"
#include "crm/sales/CrmOpportunitySearchParam.h"
#include "crm/sales/CrmSalesScreenRequests.h"
#include "crm/sales/CrmSalesScreens.h"
#include "files/FilePickingSearch.h"
#include "files/OAFileCenterFile.h"
#include "files/WorkFile.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/ViewController.h"
#include "shell/NavigatorController.h"
#include "shell/ObjectTypeRouter.h"
#include "shell/QZPlaceholderViewController.h"
#include "shell/TestVC.h"
#include "support/TestHome.h"
#include "tasks/TaskScreenRequests.h"
#include "work/WorkScreenRequests.h"
#include "work/calendar/OAEvent.h"
#include "work/draft/DraftScreenArgument.h"
#include "work/treasure/basicModel/TreasureItem.h"
#include "work/treasure/manager/TreasureStore.h"

namespace {

using Screen = std::shared_ptr<platform::ViewController>;
using Maker = std::function<Screen(const std::string& name)>;

// What a caller gets for the name with an argument of the type it passes:
// the registered screen, or the placeholder.
template<class Argument>
Maker asks(Argument sample)
{
    // The sample is captured by value, so the maker can outlive the expression that made it.
    // Argument is deduced from what the row passes, and that type takes part in the lookup:
    // asks(0) asks with an int, asks(true) with a bool, asks(std::string("1")) with a std::string,
    // where a bare "1" would ask with a character pointer. A shared_ptr sample copies the pointer
    // only, so each screen made from it is handed the same object.
    return [sample](const std::string& name) { return QZPlaceholderViewController::screenOrPlaceholder(name, sample); };
}

// A CRM interface file: its builder, else the screen made with a text.
Screen crmInterfaceFile(const std::string& name)
{
    // The builder has to be tried first: only a name without one goes on to the screen registry.
    // The function already has the signature of a Maker, so the CrmStoryboard.cpp row passes it
    // directly instead of an asks() call, and each of that row's six names may take either path.
    if (platform::InterfaceRegistry::hasBuilder(name))
        return platform::InterfaceRegistry::instantiateAs<platform::ViewController>(name);
    // The argument has to be a std::string and not a bare literal, because its type helps choose
    // the factory. With neither a builder nor a factory for a text, the placeholder comes back and
    // the second test reports the name.
    return QZPlaceholderViewController::screenOrPlaceholder(name, std::string());
}

// One row stands for one place in the sources, not for one screen. The first test counts rows per
// site and ignores the names; the second makes each name of each row. So the QZAppsView.cpp rows,
// six of them with thirteen names between them, account for six calls in that file and open
// thirteen screens.
struct Request {
    // Has to equal the path that requestsInSources() derives, forward slashes and letter case
    // included, or the row is counted under a file the scan never reports. The pointer is kept
    // without copying the text, which the string literals in the table allow.
    const char* site; // below app/
    // Several names belong in one row when a single call picks among them at run time. An empty
    // list is allowed: the row still counts for its site, but the second test opens nothing for
    // it.
    std::vector<std::string> names;
    // Called once for each name of the row, so it must work for all of them. Nothing is made until
    // then, which lets the first test build the table without opening any screen through it.
    Maker make;
};

// Copies a table of names that belongs to the app into the vector a row needs. It takes whatever
// std::begin and std::end accept, provided a std::string can be built from the elements, so a tab
// added to that table is opened here without an edit.
template<class Range>
std::vector<std::string> namesOf(const Range& range)
{
    return std::vector<std::string>(std::begin(range), std::end(range));
}

// The names come from the router's own table, so a route added there is covered at once. All of
// them go into one row, because the router's source is listed with a single request that serves
// every route.
std::vector<std::string> routedScreens()
{
    std::vector<std::string> names;
    // emplace_back builds the std::string explicitly from whatever text type the route holds. Two
    // routes to the same screen give its name twice, which does no more than open that screen
    // twice.
    for (const auto& route : kObjectTypeRoutes)
        names.emplace_back(route.screen);
    return names;
}

// The favourites' pages of the kinds that are no work item, by the type
// table.
std::vector<std::string> favouritePages()
{
    std::vector<std::string> names;
    // A code for which the type table gives no page is left out instead of adding an empty name.
    // Were none of the five to give a page, the row would still count for its site and the second
    // test would open nothing for it.
    for (const char* code : { "108", "109", "110", "111", "112" })
        if (auto name = TreasureStore::typeTo_detailPage(code))
            names.push_back(*name);
    return names;
}

// Only the page id is filled in; the other members keep their defaults. What matters to the lookup
// is that the result is a TaskDetailRequest: passing the id itself would ask with a std::string
// and so look for another factory.
TaskDetailRequest taskById(const std::string& id)
{
    TaskDetailRequest request;
    request.pageId = id;
    return request;
}

// A favourite of the kind whose page the name is, as the list hands it on.
Screen favouriteOfPage(const std::string& name)
{
    // Turns the page name back into its code, the reverse of the lookup in favouritePages(), since
    // a maker is handed the name only. A name the type table does not know becomes an empty code,
    // and the item is still built.
    const auto code = TreasureStore::typeFrom_detailPage(name).value_or("");
    // The code decides under which key the payload is stored: "112" gives linksObject, while "108"
    // to "111", and an empty code too, give msgObject.
    const char* key = code == "112" ? "linksObject" : "msgObject";
    // The same payload serves all the codes, so it carries the fields of the different kinds side
    // by side: a text, a file name with its length, a link with its title, a duration. The numbers
    // among them are written as strings, as createdAt is below.
    const Json payload { { "id", "m1" }, { "text", "一条消息" }, { "name", "计划.doc" }, { "length", "2048" },
        { "url", "https://example.com/a" }, { "title", "一个网页" }, { "duration", "3" } };
    // The item is built from a dictionary through treasureWithDictionary, so this path also runs
    // the parsing of a favourite and not just the opening of its page. The code goes in as
    // favoriteObjectType and must agree with the key chosen above.
    const auto item = TreasureItem::treasureWithDictionary(Json { { "id", "k1" }, { "createdAt", "1700000000123" },
        { "favoriteObjectType", code }, { key, payload } });
    return QZPlaceholderViewController::screenOrPlaceholder(name, item);
}

// Builds the table afresh on each call; each test calls it once. The order of the rows means
// nothing to the tests, and the groups only help a reader find a file. Some samples are real
// objects made while the table is built, a ReviewDetailVC among them, so call it from a fixture
// test, where the temporary home exists and registration has run.
std::vector<Request> requests()
{
    // These three objects are left as their constructors make them and are shared by all the rows
    // that name them. The makers hold copies of the pointers, which keeps the objects alive after
    // this function returns. A change one screen makes to such an object is seen by the screens
    // opened after it from the same table.
    const auto file = std::make_shared<WorkFile>();
    const auto customer = std::make_shared<CrmCustomer>();
    const auto contact = std::make_shared<CrmContact>();
    // A one-to-one conversation with a colleague.
    const auto thread = std::make_shared<Thread>();
    // The rows hold the pointer and not a copy of the thread, so the target set here is what every
    // chat room row, and the chat search row, hands to its screen.
    thread->setTargetType("2");
    thread->setTargetId("1002");
    // Json::object() gives an empty object, {}, whereas a default-constructed Json is null. Both
    // have the same C++ type and would find the same factory, but a screen reading its argument
    // would meet a different kind of value.
    const Json object = Json::object();
    // asks() takes its sample by value, which drops the const: asks(id) asks with a plain
    // std::string, the same type as asks(std::string("1")).
    const std::string id = "1";
    // The lists from here on hold names that several rows share. They fix the name alone; each row
    // still states its own argument, because callers of one screen may pass different types. Where
    // the app has a constant for the name, the constant is used, so a renamed screen is followed
    // here too.
    const std::vector<std::string> contactBook { OAAppDelegate::kContactBookViewController };
    const std::vector<std::string> filePreview { "FileDisplayViewController" };
    const std::vector<std::string> filePicker { "netDiskFilePicker" };
    const std::vector<std::string> folderPicker { OAAppDelegate::kNetDiskFolderPicker };
    const std::vector<std::string> browser { ScreenFactoryRegistry::kWebViewController };
    // Asked for with two types: an int from the approvals, file centre and attendance pages (7, 5
    // and 2), and a Json object such as {"type":3} from the task, announcement, work feed and
    // report pages. Each type needs its own factory under this one name, so a row must keep the
    // type its caller uses and not be made uniform with the others.
    const std::vector<std::string> subSearch { "SubSearchViewController" };
    // Most rows ask for this screen with a CrmCustomerDetailRequest, with or without its second
    // member. The CrmStoryboard.cpp row names it as well, but goes through crmInterfaceFile and so
    // passes no request.
    const std::vector<std::string> customerDetail { "CrmCustomerDetailController" };
    // The name is also in the CrmStoryboard.cpp row. There it is made from its interface file or
    // with a text, here with a CrmChooseCustomerRequest, so the two ways can fail separately.
    const std::vector<std::string> customerPicker { "CrmChooseCustomerController" };
    const std::vector<std::string> taskDetail { "QZTaskDetailViewController2" };
    // The rows pass the shared_ptr<Thread> itself. A thread id would be a std::string and would
    // look for another factory.
    const std::vector<std::string> chatRoom { "QZChatRoom" };
    // Rows that look like duplicates are meant. QZComposeBaseViewController.cpp has three equal
    // contactBook rows because three calls there are counted; dropping one would leave seven rows
    // against eight matches and fail the first test. When adding a call, add one row, with all the
    // names that call can ask for and a sample of the exact type it passes.
    return {
        // The shell and the application delegate.
        { "OAAppDelegateChatSend.cpp", contactBook, asks(ContactPickerRequest {}) },
        { "OAAppDelegateLinks.cpp", { OAAppDelegate::kWebVoteViewController }, asks(object) },
        { "OAAppDelegateLinks.cpp", { "QZInviteVC" }, asks(std::monostate {}) },
        { "OAAppDelegateLinks.cpp", { "QZInviteResultListVC" }, asks(Json({ { "inviteType", 0 } })) },
        { "OAAppDelegateLinks.cpp", browser, asks(std::string("https://example.com/")) },
        { "OAAppDelegateTabs.cpp", { "WorkMenuController" }, asks(std::monostate {}) },
        { "OAAppDelegateUrl.cpp", folderPicker, asks(OAAppDelegate::FolderPickerRequest {}) },
        { "OAAppDelegateUrl.cpp", contactBook, asks(ContactPickerRequest {}) },
        { "ShellScreens.cpp", { "FirstRunSplashVC" }, asks(std::monostate {}) },
        { "shell/NavigatorController.cpp", namesOf(NavigatorController::kTabScreens), asks(std::monostate {}) },
        { "shell/NavigatorController.cpp", { "QZMeViewController" }, asks(std::monostate {}) },
        { "shell/NavigatorController.cpp", { TestVC::kNetDiskRootVC }, asks(TestVC::NetDiskRootRequest {}) },
        { "shell/NavigatorController.cpp", { "QRBKaoqinViewController" }, asks(std::monostate {}) },
        { "shell/NavigatorController.cpp", { "OACalendarViewController" }, asks(std::monostate {}) },
        { "shell/NavigatorController.cpp", { "QZMyAttendanceViewController" }, asks(std::monostate {}) },
        { "shell/NavigatorController.cpp", { "QZMyAllReviewViewController" }, asks(true) },
        { "shell/ObjectTypeRouter.cpp", routedScreens(), asks(id) },
        // The developer page.
        { "shell/TestVC.cpp", { TestVC::kNetDiskRootVC }, asks(TestVC::NetDiskRootRequest {}) },
        { "shell/TestVC.cpp", { "NetDiskVC" }, asks(TestVC::NetDiskBrowserRequest {}) },
        { "shell/TestVC.cpp", { TestVC::kNetDiskRootVC }, asks(TestVC::NetDiskRootRequest {}) },
        { "shell/TestVC.cpp", { TestVC::kWebAppContainer, ScreenFactoryRegistry::kWebViewController }, asks(std::string("https://example.com/")) },
        { "shell/TestVC.cpp", { TestVC::kCrmViewsPreview, TestVC::kCrmCustomerDetailSample, TestVC::kCrmCustomerInfoSample,
                                  TestVC::kCrmCustomerPeopleSample, TestVC::kCrmContactSample },
            [](const std::string& name) {
                // Each sample made with one of the choices the page offers.
                static const std::map<std::string, std::string> choices { { TestVC::kCrmViewsPreview, "加载中" },
                    { TestVC::kCrmCustomerDetailSample, "客户详情" }, { TestVC::kCrmCustomerInfoSample, "新建客户" },
                    { TestVC::kCrmCustomerPeopleSample, "联合跟进人" }, { TestVC::kCrmContactSample, "选择联系人" } };
                // at() throws std::out_of_range for a name that has no entry, so a sample added to
                // this row's names needs its choice in the map as well. The mapped values are
                // std::string, which makes the argument a text like those of the other sample
                // pages.
                return QZPlaceholderViewController::screenOrPlaceholder(name, choices.at(name));
            } },
        { "shell/TestVC.cpp", { "CrmSettingViewController" }, asks(std::string()) },
        { "shell/TestVC.cpp", { "CrmSalesLeadsRowSample" }, asks(std::string()) },
        { "shell/TestVC.cpp", { "CrmCustomerViewController" }, asks(true) },
        { "shell/TestVC.cpp", { "CrmContactController" }, asks(std::string()) },
        { "shell/TestVC.cpp", { "CrmSendCommentSample" }, asks(std::string("新建跟进")) },
        { "shell/TestVC.cpp", { "CrmCustomerCallListController" }, asks(std::string()) },
        { "shell/TestVC.cpp", { "CrmChartSamplerController" }, asks(std::string("固定数据")) },
        { "shell/TestVC.cpp", { "CrmChooseCustomerSample" }, asks(std::string("选择客户（单选）")) },
        { "shell/TestVC.cpp", { "CrmRankingViewController" }, asks(std::string("1")) },
        { "shell/TestVC.cpp", { "CrmFormSampleController" }, asks(std::string()) },
        { "shell/TestVC.cpp", { "CrmToolbarSampleController" }, asks(std::string()) },
        { "shell/TestVC.cpp", { "CrmCustomerFormDemoController" }, asks(std::string("客户新建")) },
        { "shell/TestVC.cpp", { "NormalReviewCreateViewController" }, asks(id) },
        { "shell/TestVC.cpp", { "ReimItemDetailVC" }, asks(Json::parse(R"({"bigClass":"差旅","item":{"id":"taxi","name":"打车"}})")) },
        { "shell/TestVC.cpp", { "NetDiskCopyPromptVC" }, asks(0) },
        // The UI kit.
        { "SDK/NetClient/screen/ScreenFunctions.cpp", { ScreenFactoryRegistry::kChatRoomSettingViewController }, asks(id) },
        { "SDK/NetClient/screen/ScreenFunctions.cpp", { ScreenFactoryRegistry::kContactDetailsViewController },
            asks(std::make_shared<QPAddressBookUser>()) },
        { "SDK/customViews/QRBUserIconCollectionViewDelegator.cpp", contactBook, asks(ContactPickerRequest {}) },
        { "baseViewController/QZViewController.cpp", browser, asks(std::string("https://example.com/")) },
        // Account.
        { "account/QZMeViewController.cpp", { "QZDraftViewController" }, asks(std::monostate {}) },
        { "account/QZMeViewController.cpp", { "TreasureListViewController" }, asks(std::monostate {}) },
        { "account/QZMeViewController.cpp", { "QZSettingViewController" }, asks(std::monostate {}) },
        { "account/QZMeViewController.cpp", { "QZInviteVC" }, asks(std::monostate {}) },
        { "account/QZMeViewController.cpp", browser, asks(std::string("https://example.com/")) },
        { "account/QZSettingViewController.cpp", { "QZMsgNotifySettingVC" }, asks(std::monostate {}) },
        { "account/QZSettingViewController.cpp", { "QZLoginAccountAndPasswordViewController" }, asks(std::monostate {}) },
        // Approvals.
        { "approvals/NormalReviewCreateViewController.cpp", { "ReviewDetailVC" }, asks(object) },
        { "approvals/QZMyAllReviewViewController.cpp", { "ReviewTypeSelectionViewController" }, asks(std::string()) },
        { "approvals/QZMyAllReviewViewController.cpp", subSearch, asks(7) },
        { "approvals/ReviewDetailVC.cpp", { "QZComposeAccountViewController" }, asks(id) },
        { "approvals/ReviewDetailVC.cpp", { "ReviewHistoryViewController" }, asks(object) },
        { "approvals/ReviewDetailVC.cpp", { "ApprovalBPMTableView" }, asks(std::make_shared<ReviewDetailVC>()) },
        { "approvals/ReviewDetailVC.cpp", { "ReviewContactListVC" }, asks(Json::array()) },
        { "approvals/ReviewItemListCells.cpp", filePicker, asks(NetDiskFilePickerRequest {}) },
        { "approvals/ReviewItemListCells.cpp", filePreview, asks(file) },
        { "approvals/ReviewTypeSelectionViewController.cpp", { "QZComposeAccountViewController" }, asks(std::string()) },
        // Chat.
        { "chat/ChatMessageActions.cpp", contactBook, asks(ContactPickerRequest {}) },
        { "chat/ChatScreens.cpp", filePreview, asks(file) },
        { "chat/QZChatRoomInput.cpp", { "QZGroupContactBookViewController" }, asks(ChatMemberPickerRequest {}) },
        { "chat/QZChatRoomInput.cpp", filePicker, asks(NetDiskFilePickerRequest {}) },
        { "chat/QZChatRoomMenu.cpp", { ChatRoomSearchEntry::kScreenName }, asks(ChatRoomSearchEntry { std::nullopt, thread }) },
        { "chat/QZChatRoomSettingViewController.cpp", { "ThreadFileVC" }, asks(id) },
        { "chat/QZThreadViewController.cpp", contactBook, asks(ContactPickerRequest {}) },
        { "chat/QZThreadViewController.cpp", contactBook, asks(ContactPickerRequest {}) },
        // Contacts.
        { "contacts/QZContactBookViewController.cpp", chatRoom, asks(thread) },
        { "contacts/QZContactBookViewController.cpp", chatRoom, asks(thread) },
        { "contacts/QZContactBookViewController.cpp", { "QZInviteVC" }, asks(std::monostate {}) },
        { "contacts/QZContactBookViewController.cpp", { "QZDepartmentCreateViewController" }, asks(std::monostate {}) },
        { "contacts/QZContactBookViewController.cpp", { "QZDepartmentCreateViewController" }, asks(std::monostate {}) },
        { "contacts/QZContactDetails1ViewController.cpp", { "QZOtherDetailSetting" }, asks(id) },
        { "contacts/QZContactDetails1ViewController.cpp", { "QZProfileViewController" }, asks(std::monostate {}) },
        { "contacts/QZContactDetails1ViewController.cpp", chatRoom, asks(thread) },
        { "contacts/QZDepartmentSettingViewController.cpp", contactBook, asks(ContactPickerRequest {}) },
        { "contacts/QZDepartmentSettingViewController.cpp", contactBook, asks(ContactPickerRequest {}) },
        { "contacts/QZGroupContactBookViewController.cpp", chatRoom, asks(thread) },
        { "contacts/QZGroupContactBookViewControllerActions.cpp", chatRoom, asks(thread) },
        { "contacts/QZGroupContactBookViewControllerActions.cpp", { "QZDepartmentCreateViewController" }, asks(std::monostate {}) },
        { "contacts/QZGroupContactBookViewControllerActions.cpp", { "QZDepartmentSettingViewController" }, asks(std::make_shared<Contact>()) },
        { "contacts/QZInviteVC.cpp", { "QZInviteResultListVC" }, asks(Json({ { "inviteType", 0 } })) },
        { "contacts/QZOtherDetailSetting.cpp", { "QZEditOtherDetail" }, asks(id) },
        // The CRM.
        { "crm/customers/CrmContactController.cpp", { "CrmContactInfoController" }, asks(contact) },
        { "crm/customers/CrmContactController.cpp", { "CrmContactInfoController" }, asks(contact) },
        { "crm/customers/CrmContactController.cpp", { "CrmContactBookImport" }, asks(std::monostate {}) },
        { "crm/customers/CrmContactController.cpp", { "CrmContactCardCheckController" }, asks(std::make_shared<CrmContactForCheck>()) },
        { "crm/customers/CrmContactFormCells.cpp", { "CrmCustomerInfoController" }, asks(CrmCustomerInfoRequest {}) },
        { "crm/customers/CrmContactInfoController.cpp", customerPicker, asks(CrmChooseCustomerRequest {}) },
        { "crm/customers/CrmCustomerContactsController.cpp", { "CrmContactInfoController" }, asks(contact) },
        { "crm/customers/CrmCustomerContactsController.cpp", { "CrmContactInfoController" }, asks(contact) },
        { "crm/customers/CrmCustomerDetailController.cpp", { "CrmCustomerInfoController", "CrmCustomerContactsController",
                                                               "CrmOpportunityController", "CrmContractViewController" }, asks(customer) },
        { "crm/customers/CrmCustomerDetailController.cpp", { "CrmJointPeopleCreateViewController" }, asks(CrmJointPeopleRequest {}) },
        { "crm/customers/CrmCustomerListViewController.cpp", { "CrmCustomerInfoController" }, asks(customer) },
        { "crm/customers/CrmCustomerSearchViewController.cpp", customerDetail, asks(CrmCustomerDetailRequest { customer }) },
        // A form names its row's screen by class; what it names comes from
        // the form, and the row makes it plainly.
        { "crm/foundation/forms/GNFormDefaultCell.cpp", {}, asks(std::monostate {}) },
        { "crm/foundation/forms/GNFormDefaultCell.cpp", {}, asks(std::monostate {}) },
        { "crm/foundation/forms/GNFormDefaultCell.cpp", {}, asks(std::monostate {}) },
        { "crm/foundation/forms/GnFormNoteCell.cpp", filePicker, asks(NetDiskFilePickerRequest {}) },
        { "crm/foundation/forms/GnFormNoteCell.cpp", filePreview, asks(file) },
        { "crm/foundation/views/CrmMainPageViewController.cpp", { "CrmContractViewController" }, asks(1) },
        { "crm/foundation/views/CrmStoryboard.cpp", { "CrmCustomerDetailController", "CrmCustomerSearchVIewController",
                                                      "CrmChooseCustomerController", "CrmCustomerListViewController",
                                                      "CrmRankingViewController", "CrmCommentChartViewController" }, crmInterfaceFile },
        { "crm/sales/CrmCommentDetailController.cpp", { "CrmOpportunityDetailController" },
            asks(CrmOpportunityDetailRequest { std::make_shared<CrmOpportunity>(), false }) },
        { "crm/sales/CrmContractInfoViewController.cpp", customerPicker, asks(CrmChooseCustomerRequest {}) },
        { "crm/sales/CrmContractInfoViewController.cpp", { "CrmChooseOpportunityController" }, asks(CrmChooseOpportunityRequest {}) },
        { "crm/sales/CrmContractViewController.cpp", { "CrmRankingViewController" }, asks(std::string("3")) },
        { "crm/sales/CrmOpportunityDetailController.cpp", customerDetail, asks(CrmCustomerDetailRequest { customer, true }) },
        { "crm/sales/CrmOpportunityInfoController.cpp", customerPicker, asks(CrmChooseCustomerRequest {}) },
        { "crm/sales/CrmSalesScreens.cpp", customerDetail, asks(CrmCustomerDetailRequest { customer, false }) },
        { "crm/sales/CrmSalesScreens.cpp", { "CrmOpportunityDetailController" },
            asks(CrmOpportunityDetailRequest { std::make_shared<CrmOpportunity>(), false }) },
        { "crm/statistics/dashboard/CrmContractChartViewController.cpp", { "CrmContractViewController" }, asks(CrmContractSearchParam {}) },
        { "crm/statistics/dashboard/CrmSalesFunnelChartViewController.cpp", { "CrmOpportunityListViewController" }, asks(CrmOpportunitySearchParam {}) },
        // Files.
        { "files/FileDisplayViewController.cpp", folderPicker, asks(OAAppDelegate::FolderPickerRequest {}) },
        { "files/NetDiskNewRootFolderVC.cpp", contactBook, asks(ContactPickerRequest {}) },
        { "files/OAMyFileCenterController.cpp", subSearch, asks(5) },
        { "files/OAMyFileCenterController.cpp", { "SelectSearchViewController" }, asks(FilePickingSearch {}) },
        { "files/OAMyFileCenterController.cpp", folderPicker, asks(OAAppDelegate::FolderPickerRequest {}) },
        { "files/SearchResultFileTableViewCell.cpp", folderPicker, asks(OAAppDelegate::FolderPickerRequest {}) },
        // Projects and tasks.
        { "projects/KVDKanbanViewController.cpp", taskDetail, asks(taskById(id)) },
        { "projects/KVDMeDataSource.cpp", taskDetail, asks(taskById(id)) },
        { "projects/KVDProjectInfoViewController.cpp", { "NetDiskVC" }, asks(NetDiskFolderRequest { id, "项目" }) },
        { "projects/KVDProjectTaskViewController.cpp", taskDetail, asks(taskById(id)) },
        { "tasks/KVDProjectTaskAccessoryViewController.cpp", filePreview, asks(std::make_shared<OAFileCenterFile>()) },
        { "tasks/KVDProjectTaskAccessoryViewController.cpp", filePicker, asks(NetDiskFilePickerRequest {}) },
        { "tasks/KVDProjectTaskAccessoryViewController.cpp", folderPicker, asks(OAAppDelegate::FolderPickerRequest {}) },
        { "tasks/KVDProjectTaskSubListViewController.cpp", taskDetail, asks(taskById(id)) },
        { "tasks/KVDProjectTaskSubListViewController.cpp", { "KVDCardboardComposer" }, asks(CardboardComposerRequest {}) },
        { "tasks/QRBTaskAssociateCustomerViewController.cpp", customerPicker, asks(CrmChooseCustomerRequest {}) },
        { "tasks/QRBTaskAssociateCustomerViewController.cpp", customerDetail, asks(CrmCustomerDetailRequest { customer, true }) },
        { "tasks/QRBTaskPropertyView.cpp", customerDetail, asks(CrmCustomerDetailRequest { customer, true }) },
        { "tasks/QZComposeTaskViewController.cpp", contactBook, asks(ContactPickerRequest {}) },
        { "tasks/QZMyTaskViewController.cpp", subSearch, asks(Json({ { "type", 3 } })) },
        { "tasks/QZTaskDetailViewController2.cpp", { "KVDKanbanViewController" }, asks(id) },
        // Search.
        { "search/SubSearchViewController.cpp", { "KVDKanbanViewController" }, asks(id) },
        { "search/SubSearchViewController.cpp", filePreview, asks(file) },
        { "search/SubSearchViewController.cpp", { "ReviewDetailVC" }, asks(ReviewRecordRef { "1", id }) },
        // The work feed, calendar, attendance, drafts and favourites.
        { "work/QZComposeAnnouncementViewController.cpp", subSearch, asks(Json({ { "type", 4 } })) },
        { "work/QZComposeBaseViewController.cpp", filePicker, asks(NetDiskFilePickerRequest {}) },
        { "work/QZComposeBaseViewController.cpp", contactBook, asks(ContactPickerRequest {}) },
        { "work/QZComposeBaseViewController.cpp", contactBook, asks(ContactPickerRequest {}) },
        { "work/QZComposeBaseViewController.cpp", contactBook, asks(ContactPickerRequest {}) },
        { "work/QZComposeBaseViewController.cpp", customerPicker, asks(CrmChooseCustomerRequest {}) },
        { "work/QZComposeBaseViewController.cpp", { OAAppDelegate::kWebVoteViewController }, asks(WebVoteRequest {}) },
        { "work/QZComposeBaseViewController.cpp", { OAAppDelegate::kWebVoteViewController }, asks(object) },
        { "work/QZComposeBaseViewController.cpp", filePreview, asks(file) },
        { "work/QZWorkViewController.cpp", subSearch, asks(Json({ { "type", 6 } })) },
        { "work/attendances/QZMyAttendanceViewController.cpp", { "OutDoorDetailVC" }, asks(id) },
        { "work/attendances/QZMyAttendanceViewController.cpp", subSearch, asks(2) },
        { "work/calendar/OACalendarViewController.cpp", { "OAEventViewController" }, asks(std::make_shared<OAEvent>()) },
        { "work/calendar/OAEventNoteCell.cpp", filePreview, asks(file) },
        { "work/calendar/OAEventNoteCell.cpp", customerDetail, asks(CrmCustomerDetailRequest { customer }) },
        { "work/calendar/OAEventNoteCell.cpp", filePicker, asks(NetDiskFilePickerRequest {}) },
        { "work/calendar/OAEventNoteCell.cpp", customerPicker, asks(CrmChooseCustomerRequest {}) },
        { "work/calendar/OAEventViewController.cpp", contactBook, asks(ContactPickerRequest {}) },
        { "work/calendar/OAEventViewControllerActions.cpp", filePreview, asks(file) },
        { "work/comment/QZCommentTableViewController.cpp", filePreview, asks(file) },
        { "work/comment/QZGetTextAndFileAndPhotoViewController.cpp", filePicker, asks(NetDiskFilePickerRequest {}) },
        { "work/comment/QZGetTextAndFileAndPhotoViewController.cpp", contactBook, asks(ContactPickerRequest {}) },
        { "work/comment/QZGetTextAndFileAndPhotoViewController.cpp", filePreview, asks(file) },
        { "work/detailPage/QZWorkStatusDetailViewController.cpp", { OAAppDelegate::kWebVoteViewController }, asks(object) },
        { "work/detailPage/QZWorkStatusDetailViewController.cpp", customerDetail, asks(CrmCustomerDetailRequest { customer }) },
        { "work/detailPage/QZWorkStatusDetailViewController.cpp", { "ViewGeoViewController", "ViewGaodeViewController", "ViewMKMapViewController" },
            asks(Json({ { "latitude", 39.9 }, { "longitude", 116.4 }, { "poiTitle", "国贸" }, { "poiAddress", "建国门外大街" } })) },
        { "work/detailPage/QZWorkStatusDetailViewController.cpp", browser, asks(std::string("https://example.com/")) },
        { "work/detailPage/QZWorkStatusDetailViewController.cpp", filePreview, asks(file) },
        { "work/draft/QZDraftViewController.cpp", { "QZComposeTaskViewController", "QZComposePostsViewController", "OAEventViewController" },
            asks(DraftScreenArgument { Json { { "id", "d1" }, { "content", "草稿" } }, nullptr }) },
        { "work/lists/QZAnnouncementCenterViewController.cpp", subSearch, asks(Json({ { "type", 4 } })) },
        // The compose menu, on the tab frame's centre button and in the
        // workbench's drawer.
        { "work/menu/WorkMenuController.cpp", { "LocationMapViewController", "QZComposeTaskViewController", "ReviewTypeSelectionViewController" },
            asks(std::monostate {}) },
        { "work/reports/QZMyReportViewController.cpp", subSearch, asks(Json({ { "type", 1 } })) },
        { "work/reports/QZReportSubordinateVC.cpp", contactBook, asks(ContactPickerRequest {}) },
        { "work/treasure/list/controller/TreasureListViewController.cpp", favouritePages(), favouriteOfPage },
        // The workbench.
        { "workbench/NotifyCenterOpener.cpp", { "ReviewDetailVC" }, asks(ReviewRecordRef { "1", id }) },
        { "workbench/NotifyCenterOpener.cpp", { "NotifyPraiseVC" }, asks(std::monostate {}) },
        { "workbench/NotifyCenterOpener.cpp", { "KVDKanbanViewController" }, asks(id) },
        { "workbench/NotifyCenterOpener.cpp", { "KVDGroupDetailViewController" }, asks(id) },
        { "workbench/QRBH5MailViewController.cpp", filePreview, asks(file) },
        { "workbench/QRBH5MailViewController.cpp", browser, asks(std::string("https://example.com/")) },
        { "workbench/QZAppsView.cpp", { "QZMyAttendanceViewController", "CrmMainPageViewController", "OACalendarViewController",
                                        "QZMyTaskViewController", "QZMyReportViewController", "QZAnnouncementCenterViewController",
                                        "QRBKaoqinViewController", "KVDNavigatorController" }, asks(std::monostate {}) },
        { "workbench/QZAppsView.cpp", { "QZMyAllReviewViewController" }, asks(false) },
        { "workbench/QZAppsView.cpp", { TestVC::kNetDiskRootVC }, asks(TestVC::NetDiskRootRequest {}) },
        { "workbench/QZAppsView.cpp", { "QRBH5MailViewController" }, asks(Json({ { "url", "https://example.com/mail" } })) },
        { "workbench/QZAppsView.cpp", { "QZWebVoteViewController" }, asks(Json({ { "url", "https://example.com/votes" }, { "title", "投票" } })) },
        { "workbench/QZAppsView.cpp", { "QZLoadAppsMoreViewController" }, asks(std::monostate {}) },
        { "workbench/QZWebVoteViewController.cpp", contactBook, asks(ContactPickerRequest {}) },
        { "workbench/QZWorkConsoleCell_announcement.cpp", { "PublishDetailVC" }, asks(id) },
        { "workbench/QZWorkConsoleCell_notifyCenter.cpp", { "QZMsgNotifySettingVC" }, asks(std::monostate {}) },
        { "workbench/QZWorkConsoleTodoCells.cpp", { "ReviewDetailVC" }, asks(ReviewRecordRef { "1", id }) },
        { "workbench/QZWorkConsoleTodoCells.cpp", { "QZMyAllReviewViewController" }, asks(true) },
        { "workbench/QZWorkConsoleTodoCells.cpp", { "QZMyTaskViewController" }, asks(std::monostate {}) },
        { "workbench/QZWorkConsoleTodoCells.cpp", { "OACalendarViewController" }, asks(std::monostate {}) },
        { "workbench/QZWorkConsoleViewController.cpp", { "QZProfileViewController" }, asks(std::monostate {}) },
        { "workbench/QZWorkConsoleViewController.cpp", { "SearchViewController" }, asks(std::monostate {}) },
        { "workbench/QZWorkConsoleViewController.cpp", { "QZMeViewController" }, asks(std::monostate {}) },
    };
}

// The places in app/ that ask the registry for a screen, per file.
std::map<std::string, int> requestsInSources()
{
    // The scan reads the source tree while the test runs, so QUORBEL_SOURCE_DIR must still point
    // at the checkout on the machine that runs it, and a source edited since the build is counted
    // as it is now.
    const std::filesystem::path app = std::filesystem::path(QUORBEL_SOURCE_DIR) / "app";
    // Matches screenOrPlaceholder( and ScreenFactoryRegistry::make followed by ( or by the < of a
    // template argument, with spaces or line breaks allowed before the bracket. A longer name such
    // as ScreenFactoryRegistry::makeOther( does not match. The match is on text alone, so a call
    // spelled out in a source comment counts like a real one.
    const std::regex asking(R"(screenOrPlaceholder\s*\(|ScreenFactoryRegistry::make\s*[<(])");
    // Where the two are defined, not asked.
    const std::vector<std::string> definitions { "shell/QZPlaceholderViewController.h", "baseViewController/ScreenFactoryRegistry.h" };
    // Holds only files with at least one match. The first test relies on that: it takes a missing
    // key to mean that the file asks for no screen.
    std::map<std::string, int> counts;
    // Walks all the folders below app/ and throws when that folder does not exist, which fails the
    // test. The order of the walk is unspecified, but the map sorts the files by path, so failures
    // come out in a stable order.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(app)) {
        const auto extension = entry.path().extension();
        // Headers are read along with the .cpp files, so a call written inline in a header needs
        // its row too, with the .h path as its site. Files with other extensions are ignored.
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
            continue;
        // The path relative to app/, with forward slashes on any platform: <source
        // dir>/app/shell/TestVC.cpp becomes shell/TestVC.cpp, the form the rows use for their
        // site.
        const std::string relative = std::filesystem::relative(entry.path(), app).generic_string();
        if (std::find(definitions.begin(), definitions.end(), relative) != definitions.end())
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        // Takes in the whole file at once, not line by line, so that a call whose bracket stands
        // on the next line is still matched.
        text << in.rdbuf();
        // The text needs a variable of its own: the regex iterators below point into it, and each
        // call of text.str() returns a new string, so begin and end taken from two calls would not
        // belong together.
        const std::string source = text.str();
        // A default-constructed sregex_iterator is the end mark, so the distance is the number of
        // matches that do not overlap. Two calls on one source line count as two.
        const int found = int(std::distance(std::sregex_iterator(source.begin(), source.end(), asking), std::sregex_iterator()));
        // A file without a match gets no entry at all, not a zero. Storing zeros would make the
        // check for outdated rows pass for a file that no longer asks for anything.
        if (found > 0)
            counts[relative] = found;
    }
    return counts;
}

// Googletest makes a new fixture for each test, so both tests start with a temporary home of their
// own, and registration runs again when they share a process.
class ScreenRequestsTest : public ::testing::Test {
protected:
    // Has to run before any maker is called: the registry has no app screens until then, and names
    // that are in fact registered would come back as the placeholder.
    void SetUp() override { registerAppScreens(); }

    // As a member it is constructed before SetUp() and destroyed after the test body, so it covers
    // registration as well as the making of the screens. The tests never read it.
    testsupport::TempHome home;
};

} // namespace

// Compares the table with the sources in both directions, by number of calls per file. Names and
// types are not compared, so when a call changes to another screen or argument while the count
// stays the same, its row has to be changed by hand.
TEST_F(ScreenRequestsTest, EveryPlaceThatAsksForAScreenIsListed)
{
    // Starts empty; ++ on a new key begins from zero, so three rows with the same site give 3.
    // Neither the names nor the makers are looked at here.
    std::map<std::string, int> listed;
    for (const auto& request : requests())
        ++listed[request.site];
    const auto found = requestsInSources();
    // Stops with one clear message when the scan found nothing, for example because of a wrong
    // source folder. Without it the loop over the found files would check nothing, and the one
    // after it would report each listed site as outdated.
    ASSERT_FALSE(found.empty()) << "no source read below " << QUORBEL_SOURCE_DIR;
    // listed[site] inserts a zero for a file that has no rows, so a new file with two calls fails
    // as 0 against 2 and the message shows both numbers. The keys added this way come from found,
    // so the loop below accepts them.
    for (const auto& [site, count] : found)
        EXPECT_EQ(listed[site], count) << "app/" << site << " asks for a screen " << count << " times; the list here has "
                                       << listed[site] << ": add each new request with the names it asks for and the type it passes";
    // Catches what the loop above cannot see, as that one visits only files with a match: rows
    // left behind after a file was removed, renamed or stopped asking. A file that merely asks
    // fewer times than listed has already failed above.
    for (const auto& [site, count] : listed)
        EXPECT_TRUE(found.count(site)) << "app/" << site << " asks for no screen any more: take its lines out";
}

// Runs each name through its row's maker, as the caller would, and fails on the placeholder. This
// is what finds an argument type that no factory of that name takes, a mismatch the compiler
// accepts.
TEST_F(ScreenRequestsTest, EveryScreenAskedForIsTheRegisteredScreenNotThePlaceholder)
{
    // The table is a temporary, but the range-for keeps it alive for the whole loop, and with it
    // the makers and the samples they share.
    for (const auto& request : requests()) {
        for (const auto& name : request.names) {
            // Adds the site and the name to every failure inside this block, including one raised
            // while the screen is being made. It is needed to tell rows apart, since many sites
            // ask for the same name.
            SCOPED_TRACE("app/" + std::string(request.site) + " asks for " + name);
            // The test's hold on the screen ends with each pass of the loop, so the screens do not
            // pile up while the table is worked through.
            const auto screen = request.make(name);
            // Must come before the cast: casting a null pointer gives null, which the next check
            // would take for a registered screen. Being an ASSERT, it ends the whole test at the
            // first null, and the later rows stay untried.
            ASSERT_NE(screen, nullptr);
            // The cast gives null for any screen that is not the placeholder or derived from it.
            // As an EXPECT it lets the loop go on, so one run lists all the names that open the
            // placeholder.
            EXPECT_EQ(std::dynamic_pointer_cast<QZPlaceholderViewController>(screen), nullptr)
                << name << " opens the placeholder \"" << name << QZPlaceholderViewController::kMissingSuffix
                << "\": no factory of the name takes what this caller passes";
        }
    }
}
