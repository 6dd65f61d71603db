/*
 * Shows the approval records as a list, either pending or finished, with three filters for each
 * mode. The mode must be set before the view loads, because viewDidLoad picks the filter names,
 * request types and bar buttons from it. After that, notifications and the detail screen's
 * callback trigger reloads, while taps and buttons open the detail, history, compose and search
 * screens. Callbacks hold the screen weakly, so none of them keeps it alive after it is closed.
 */
#include "approvals/QZMyAllReviewViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/OncePrompts.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "approvals/QZAllReviewModel.h"
#include "approvals/QZMyAllReviewTableViewCell.h"
#include "approvals/ReviewActionRules.h"
#include "approvals/ReviewDetailVC.h"
#include "approvals/ReviewRequests.h"
#include "baseViewController/ApprovalReturnTarget.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "shell/QZPlaceholderViewController.h"

std::shared_ptr<QZMyAllReviewViewController> QZMyAllReviewViewController::create(bool history)
{
    auto screen = std::make_shared<QZMyAllReviewViewController>();
    // Has to come before the view loads, since viewDidLoad reads the mode once to choose the
    // filters.
    screen->setIsHistory(history);
    return screen;
}

QZMyAllReviewViewController::~QZMyAllReviewViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // A reload may still be waiting. Its key is built from this object's address, which a later
    // screen could get again.
    platform::RunLoop::main().cancel(reloadKey());
}

std::string QZMyAllReviewViewController::reloadKey() const
{
    // The address gives each screen its own key, so a pending list and the history list pushed
    // above it do not share one scheduled reload.
    return "QZMyAllReview.reload." + std::to_string(reinterpret_cast<std::uintptr_t>(this));
}

void QZMyAllReviewViewController::viewDidLoad()
{
    // The base starts with empty lists; the first load comes later.
    TwoCardTableViewController::viewDidLoad();
    if (isHistory()) {
        // Names and types are matched by index: entry 2 of one list belongs to entry 2 of the
        // other, so reorder them together.
        activityNames = { kAllHistory, kMine, kMyApprovals };
        activityTypes = { "approval/complete", "approval/outbox/complete", "approval/inbox/complete" };
    } else {
        activityNames = { kAllPending, kMine, kWaitingForMe };
        activityTypes = { "approval/uncomplete", "approval/outbox/uncomplete", "approval/inbox/uncomplete" };
    }
    // Index 2 is the list waiting for the user's approval. The history list ignores the flag and
    // starts at 0, with all records.
    std::size_t start = !isHistory() && showMyApprovePage_ ? 2 : 0;
    activityName = activityNames[start];
    activityType = activityTypes[start];
    navigationItem().setBackBarButtonItem(
        std::make_shared<platform::BarButtonItem>("返回", platform::BarButtonItemStyle::Plain));
    prepareTopCenterDropList();
    if (isHistory())
        navigationItem().setRightBarButtonItems({});
    if (historyButton)
        historyButton->setImage(bundleImage(kHistoryImage));
    if (auto blank = blankImage())
        blank->setImage(bundleImage(kBlankImage));
    if (auto table = firstTableView())
        table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);

    auto self = std::static_pointer_cast<QZMyAllReviewViewController>(sharedFromThis());
    markAsApprovalReturnTarget(self);
    std::weak_ptr<QZMyAllReviewViewController> weak = self;
    auto& centre = platform::NotificationCenter::defaultCenter();
    // This update can come twice for one action, so it goes through the delayed reload; the
    // approval list notification below refreshes at once.
    centre.addObserver(this, kTwoCardListUpdate, [weak](const platform::Notification&) {
        if (auto screen = weak.lock())
            screen->scheduleReload();
    });
    centre.addObserver(this, kApprovalListKey, [weak](const platform::Notification&) {
        if (auto screen = weak.lock())
            screen->refresh();
    });
}

void QZMyAllReviewViewController::scheduleReload()
{
    // An action posts the update on success and again as its screen leaves:
    // one reload answers both. The base keeps only its latest request's reply.
    std::weak_ptr<QZMyAllReviewViewController> weak
        = std::static_pointer_cast<QZMyAllReviewViewController>(sharedFromThis());
    // Both posts use the same key, which is what lets one reload stand for the two. The counter
    // goes up when a reload runs, not when it is asked for.
    platform::RunLoop::main().schedule(reloadKey(), kReloadCoalesceSeconds, [weak] {
        if (auto screen = weak.lock()) {
            ++screen->coalescedReloads_;
            screen->refreshNotFirst();
        }
    });
}

void QZMyAllReviewViewController::viewDidAppear(bool animated)
{
    TwoCardTableViewController::viewDidAppear(animated);
    showFeatureCard("审批", kFeatureCardKey, bundleImage("page_review"), "随时随地，移动审批", "我知道了", historyButton);
}

void QZMyAllReviewViewController::viewDidDisappear(bool animated)
{
    TwoCardTableViewController::viewDidDisappear(animated);
    auto navigation = navigationController();
    // A screen covered by a pushed detail is still on the stack and must keep listening, so that
    // an action taken there updates this list. Once popped, or without a navigation controller, it
    // stops listening.
    bool onStack = navigation
        && std::any_of(navigation->viewControllers().begin(), navigation->viewControllers().end(),
            [this](const auto& screen) { return screen.get() == this; });
    if (!onStack)
        platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<platform::TableViewCell> QZMyAllReviewViewController::cellForObject(const Json& item,
    platform::TableView& table)
{
    // Pending and history rows use separate identifiers, so a row is reused only within its own
    // mode.
    const char* identifier = isHistory() ? QZMyAllReviewTableViewSendCell::kHistoryIdentifier
                                         : QZMyAllReviewTableViewSendCell::kPendingIdentifier;
    auto cell = std::dynamic_pointer_cast<QZMyAllReviewTableViewSendCell>(table.dequeueReusableCell(identifier));
    // An empty queue or a cell of another type both give null from the cast, and a new row is
    // made.
    if (!cell)
        cell = std::make_shared<QZMyAllReviewTableViewSendCell>(identifier);
    cell->isHistory = isHistory();
    cell->setReviewObj(std::make_shared<QZAllReviewModel>(item));
    // Set after every fill because setReviewObj leaves the separator as it was.
    cell->setShouldHideBottomSeparator(true);
    return cell;
}

void QZMyAllReviewViewController::didTapCellForObject(const Json& item)
{
    QZAllReviewModel record(item);
    auto detail = std::make_shared<ReviewDetailVC>();
    // The detail screen gets the id and type, not the record itself, and calls back to refresh
    // this list.
    detail->setObjId(record.mId());
    detail->setObjType(record.type());
    std::weak_ptr<QZMyAllReviewViewController> weak
        = std::static_pointer_cast<QZMyAllReviewViewController>(sharedFromThis());
    detail->setRefresh([weak] {
        if (auto screen = weak.lock())
            screen->refresh();
    });
    if (auto navigation = navigationController())
        navigation->pushViewController(detail, true);
}

void QZMyAllReviewViewController::showHistory()
{
    // Pushes a second instance of this class in history mode, with its own filters, observers and
    // reload key.
    if (auto navigation = navigationController())
        navigation->pushViewController(create(true), true);
}

void QZMyAllReviewViewController::showCompose()
{
    auto selection = QZPlaceholderViewController::screenOrPlaceholder(kTypeSelection, std::string(), "选择审批类型");
    // Presented in a navigation controller of its own, so the compose steps do not go onto this
    // list's stack.
    presentOnTop(wrapInNavigationController(selection));
}

void QZMyAllReviewViewController::searchClick()
{
    // Document type 7: approvals.
    auto search = QZPlaceholderViewController::screenOrPlaceholder(kSearchScreen, 7, "搜索");
    // Pushed, unlike the compose screen, so this list stays on the stack below it and
    // viewDidDisappear keeps the observers.
    if (auto navigation = navigationController())
        navigation->pushViewController(search, true);
}
