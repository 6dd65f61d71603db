#include "approvals/ApprovalScreens.h"

#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "approvals/NormalReviewCreateViewController.h"
#include "approvals/QZComposeAccountViewController.h"
#include "approvals/QZMyAllReviewViewController.h"
#include "approvals/ReimItem.h"
#include "approvals/ApprovalBPMTableView.h"
#include "approvals/ReviewContactListVC.h"
#include "approvals/ReviewDetailVC.h"
#include "approvals/ReviewHistoryViewController.h"
#include "approvals/ReviewTypeSelectionViewController.h"
#include "approvals/addReviewsTableView.h"
#include "contacts/Contact.h"
#include "SDK/NetClient/JsonAccess.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/ui/ViewController.h"

void registerApprovalScreens()
{
    ScreenFactoryRegistry::registerFactory<std::string>(kNormalReviewCreateViewController,
        [](const std::string& formId) -> std::shared_ptr<platform::ViewController> {
            return NormalReviewCreateViewController::initWithReviewAPI(formId);
        });
    // The claim composer: a new claim (no id), or the filer's stored claim
    // (the detail's "编辑").
    ScreenFactoryRegistry::registerFactory<std::string>(QZComposeAccountViewController::kClassName,
        [](const std::string& reimId) -> std::shared_ptr<platform::ViewController> {
            return reimId.empty() ? QZComposeAccountViewController::create()
                                  : QZComposeAccountViewController::initWithReimId(reimId);
        });
    // A flat expense item ({"item", "bigClass"}); only the developer page
    // opens one.
    ScreenFactoryRegistry::registerFactory<Json>(ReimItemDetailVC::kClassName,
        [](const Json& shown) -> std::shared_ptr<platform::ViewController> {
            auto detail = std::make_shared<ReimItemDetailVC>();
            detail->setItem(jsonObjectAtPath(shown, "item"));
            detail->setBigClass(jsonStringAtPath(shown, "bigClass"));
            return detail;
        });
    // The composer's "下一步" opens the saved record for confirmation.
    ScreenFactoryRegistry::registerFactory<Json>(ReviewDetailVC::kClassName,
        [](const Json& record) -> std::shared_ptr<platform::ViewController> {
            auto detail = std::make_shared<ReviewDetailVC>();
            detail->setDict(record);
            return detail;
        });
    // The notification centre and search open a record by kind and id.
    ScreenFactoryRegistry::registerFactory<ReviewRecordRef>(ReviewDetailVC::kClassName,
        [](const ReviewRecordRef& ref) -> std::shared_ptr<platform::ViewController> {
            auto detail = std::make_shared<ReviewDetailVC>();
            detail->setObjType(ref.type);
            detail->setObjId(ref.id);
            return detail;
        });
    // The pending list; true starts on "待我审批", as the workbench card asks.
    ScreenFactoryRegistry::registerFactory<bool>(QZMyAllReviewViewController::kClassName,
        [](const bool& showMyApprovePage) -> std::shared_ptr<platform::ViewController> {
            auto list = QZMyAllReviewViewController::create(false);
            list->setShowMyApprovePage(showMyApprovePage);
            return list;
        });
    // The detail's flow row opens the record's history.
    ScreenFactoryRegistry::registerFactory<Json>(ReviewHistoryViewController::kClassName,
        [](const Json& record) -> std::shared_ptr<platform::ViewController> {
            auto history = std::make_shared<ReviewHistoryViewController>();
            history->setData(jsonObjectAtPath(record, "reviews"), jsonObjectAtPath(record, "process"),
                jsonObjectAtPath(record, "approverInfo"));
            return history;
        });
    // The notified parties ("scopeListInfo"), titled "通知对象".
    ScreenFactoryRegistry::registerFactory<Json>(ReviewContactListVC::kClassName,
        [](const Json& scope) -> std::shared_ptr<platform::ViewController> {
            auto list = std::make_shared<ReviewContactListVC>();
            list->setContactList(Contact::fromDicts(scope));
            list->setTitle(ReviewDetailVC::kScopeTitle);
            return list;
        });
    // The confirmation's flow row opens the chooser for the detail's record.
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<ReviewDetailVC>>(ApprovalBPMTableView::kClassName,
        [](const std::shared_ptr<ReviewDetailVC>& detail) -> std::shared_ptr<platform::ViewController> {
            auto chooser = std::make_shared<ApprovalBPMTableView>();
            if (!detail)
                return chooser;
            chooser->setReviewVC(detail);
            chooser->setType(detail->typeValue());
            chooser->setProcessId(detail->processId());
            chooser->setApprovalId(detail->approvalId());
            std::weak_ptr<ReviewDetailVC> weak = detail;
            chooser->setRefreshTitle([weak](const Json& flow) {
                if (auto screen = weak.lock())
                    screen->pickFlow(flow);
            });
            return chooser;
        });
    // "发审批", opened by the lists (with a text) and plainly by the compose
    // menu and the workbench's drawer.
    ScreenFactoryRegistry::registerFactory<std::string>(ReviewTypeSelectionViewController::kClassName,
        [](const std::string&) -> std::shared_ptr<platform::ViewController> {
            return std::make_shared<ReviewTypeSelectionViewController>();
        });
    ScreenFactoryRegistry::registerFactory<std::monostate>(ReviewTypeSelectionViewController::kClassName,
        [](const std::monostate&) -> std::shared_ptr<platform::ViewController> {
            return std::make_shared<ReviewTypeSelectionViewController>();
        });
    // The flow editor for a record's type; the chooser opens it itself.
    ScreenFactoryRegistry::registerFactory<std::string>(addReviewsTableView::kClassName,
        [](const std::string& type) -> std::shared_ptr<platform::ViewController> {
            auto editor = std::make_shared<addReviewsTableView>();
            editor->setType(type);
            return editor;
        });
}
