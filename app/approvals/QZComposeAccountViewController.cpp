/*
 * Edits an expense claim as a table: a total on top, then one section per big category with its
 * items, and buttons for adding items and choosing approvers below. A claim enters through
 * refreshWithSourceData, either handed in or fetched by id, and lives in accounts_; addItem and
 * deleteItem change it and refresh the total and the table. The category tree is loaded separately
 * and supplies reimRootId_, without which submitRequest does not save. Server replies and button
 * handlers hold the screen weakly, busy_ blocks a second action while a save or deletion runs, and
 * closed_ makes sure the screen leaves only once.
 */
#include "approvals/QZComposeAccountViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/QRBLowVersionView.h"
#include "approvals/NormalReviewCreateViewController.h"
#include "approvals/QZSingleReimItem.h"
#include "approvals/ReimClaimCells.h"
#include "approvals/ReimClaimRules.h"
#include "approvals/ReimMoney.h"
#include "approvals/ReviewDetailVC.h"
#include "approvals/ReviewRequests.h"
#include "baseViewController/NavigationAddition.h"
#include "contacts/QZContactBookViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableViewCell.h"

namespace {

// One text serves as the path of a new claim, the form to load, the review type of the item editor
// and the object type of the detail screen.
constexpr const char* kClaimType = "reimburse";
// Statuses of the form check in reimDataWithId that end the screen once the user confirms; any
// other failure there only shows its message.
constexpr const char* kFormGoneStatusesOfClaim[] = { "30510", "30511", "30512" };
constexpr double kFooterHeight = 120;

// Replaces the first "%d" only: "up to %d" with 5 gives "up to 5". A format without the marker
// comes back unchanged.
std::string withCount(std::string format, std::size_t count)
{
    auto at = format.find("%d");
    if (at != std::string::npos)
        format.replace(at, 2, std::to_string(count));
    return format;
}

} // namespace

// Screens must be created through a shared_ptr, because self() relies on sharedFromThis.
std::shared_ptr<QZComposeAccountViewController> QZComposeAccountViewController::create()
{
    return std::make_shared<QZComposeAccountViewController>();
}

// Only notes the id; the claim itself is requested in viewDidLoad, when there are views to show
// it.
std::shared_ptr<QZComposeAccountViewController> QZComposeAccountViewController::initWithReimId(const std::string& reimId)
{
    auto screen = create();
    screen->reimId_ = reimId;
    return screen;
}

// Fills the claim before any view exists. That is why updateSumText, updateApproversButton and
// reloadTable check their views for null.
std::shared_ptr<QZComposeAccountViewController> QZComposeAccountViewController::initWithDictionary(const Json& claim)
{
    auto screen = create();
    screen->refreshWithSourceData(claim);
    return screen;
}

// A new claim starts with the approvers stored for the current user by an earlier submitRequest.
// Reading an existing claim replaces them in refreshApprovers.
QZComposeAccountViewController::QZComposeAccountViewController()
    : initialClaim_(std::make_unique<Json>())
{
    principalIds_ = reimclaim::storedPrincipalIds(QZUser::currentUser().userId());
}

QZComposeAccountViewController::~QZComposeAccountViewController() = default;

// Must not be called from the constructor: no shared_ptr owns the object yet at that point.
std::shared_ptr<QZComposeAccountViewController> QZComposeAccountViewController::self()
{
    return std::static_pointer_cast<QZComposeAccountViewController>(sharedFromThis());
}

// Worked out from accounts_ on each call, so there is no stored total that could fall behind the
// items. The sum is an integer and becomes text only in sumText, which avoids the rounding of
// floating-point amounts.
std::int64_t QZComposeAccountViewController::sumFen() const
{
    return reimclaim::claimFen(accounts_);
}

std::string QZComposeAccountViewController::sumText() const
{
    return reimmoney::text(sumFen());
}

// --- Screen ---

void QZComposeAccountViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setEdgesForExtendedLayout(platform::RectEdge::None);
    // The screen owns its buttons and they own their handlers, so a strong pointer in a handler
    // would form a cycle and keep the screen alive for good.
    std::weak_ptr<QZComposeAccountViewController> weak = self();
    view()->setBackgroundColor(platform::Color::rgb(242, 242, 242));
    navigationItem().setLeftBarButtonItem(backBarButtonItem([weak](platform::BarButtonItem&) {
        if (auto screen = weak.lock())
            screen->backButtonPressed();
    }, kCancelTitle));
    setTitle(kTitle);
    // Kept as a member so that setBusy can disable it while a request runs.
    nextButton_ = barButtonWithTitle(kNextTitle, [weak](platform::BarButtonItem&) {
        if (auto screen = weak.lock())
            screen->go2Next();
    });
    nextButton_->setTintColor(platform::Color::rgb(255, 251, 240));
    navigationItem().setRightBarButtonItem(nextButton_);

    const double width = view()->bounds().width();
    tableview_ = std::make_shared<platform::TableView>(view()->bounds(), platform::TableViewStyle::Plain);
    tableview_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableview_->setBackgroundColor(platform::Color::rgb(242, 242, 242));
    tableview_->setSeparatorInset({});
    // The table may ask for rows once it has its data source, so the row methods have to cope with
    // an empty accounts_: they then report the total section alone.
    tableview_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self()));
    tableview_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self()));
    view()->addSubview(tableview_);

    // Held by the screen and returned as it is for section 0, outside the reuse queue. sumLabel_
    // therefore always belongs to the row on display, and updateSumText can write to it without a
    // table reload.
    totalCell_ = std::make_shared<platform::TableViewCell>();
    totalCell_->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    totalCell_->setFrame({ 0, 0, width, kTotalRowHeight });
    totalCell_->contentView()->setBackgroundColor(platform::Color::rgb(40, 136, 229));
    auto totalTitle = std::make_shared<platform::Label>(platform::Rect { 15, 12, width - 30, 18 });
    totalTitle->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    totalTitle->setFont(platform::Font::systemFont(13));
    totalTitle->setTextColor(platform::Color::rgb(214, 232, 250));
    totalTitle->setText(kTotalTitle);
    totalCell_->contentView()->addSubview(totalTitle);
    sumLabel_ = std::make_shared<platform::Label>(platform::Rect { 15, 32, width - 30, 36 });
    sumLabel_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    sumLabel_->setFont(platform::Font::boldSystemFont(28));
    sumLabel_->setTextColor(platform::Color::rgb(255, 255, 255));
    totalCell_->contentView()->addSubview(sumLabel_);

    // The height of 120 holds both buttons: the first covers 16 to 56, the second 68 to 108, which
    // leaves 12 below.
    footerView_ = std::make_shared<platform::View>(platform::Rect { 0, 0, width, kFooterHeight });
    addAcountButton_ = std::make_shared<platform::Button>(platform::Rect { 15, 16, width - 30, 40 });
    addAcountButton_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    addAcountButton_->setTitle(std::string("+ ") + kAddItemTitle);
    // The identifier leaves out the "+ " of the visible title.
    addAcountButton_->setAccessibilityIdentifier(kAddItemTitle);
    addAcountButton_->setTitleColor(platform::Color::rgb(255, 255, 255));
    addAcountButton_->setBackgroundColor(platform::Color::rgb(40, 136, 229));
    addAcountButton_->setCornerRadius(4);
    addAcountButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto screen = weak.lock())
            screen->addAccount();
    });
    footerView_->addSubview(addAcountButton_);
    approversButton_ = std::make_shared<platform::Button>(platform::Rect { 15, 68, width - 30, 40 });
    approversButton_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    approversButton_->setAccessibilityIdentifier(kApproversTitle);
    approversButton_->setTitleColor(platform::Color::rgb(40, 136, 229));
    approversButton_->setBackgroundColor(platform::Color::rgb(255, 255, 255));
    approversButton_->setBorderColor(platform::Color::rgb(220, 220, 220));
    approversButton_->setBorderWidth(1);
    approversButton_->setCornerRadius(4);
    approversButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto screen = weak.lock())
            screen->addReviewer();
    });
    footerView_->addSubview(approversButton_);
    tableview_->setTableFooterView(footerView_);
    // Sets the first title too, so approvers already known from the constructor or a handed-in
    // claim are counted from the start.
    updateApproversButton();

    auto blank = std::make_shared<platform::Label>(view()->bounds());
    blank->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    blank->setText(kNoCategoriesText);
    blank->setTextAlignment(platform::TextAlignment::Center);
    blank->setTextColor(platform::Color::rgb(153, 153, 153));
    // Stays hidden until handleItemsWithJson finds no usable category; it then takes the place of
    // the table.
    blank->setHidden(true);
    blankView_ = blank;
    view()->addSubview(blankView_);

    // Has to come after sumLabel_ is created, or the total of a claim handed in earlier would not
    // appear.
    updateSumText();
    if (!isCreateMode())
        reimDataWithId(reimId_);
    loadReimItems();
    // Filling the screen is no edit. Without this reset, going back could ask about changes the
    // user never made.
    dataHasBeenChanged_ = false;
}

void QZComposeAccountViewController::updateApproversButton()
{
    // There is no button yet when a claim is handed in before the view loads; viewDidLoad calls
    // this again.
    if (!approversButton_)
        return;
    // Three approvers give "审批人(3)"; with none the plain title stands without a count.
    approversButton_->setTitle(principalIds_.empty()
            ? std::string(kApproversTitle)
            : std::string("审批人(") + std::to_string(principalIds_.size()) + ")");
}

// --- Loading ---

void QZComposeAccountViewController::reimDataWithId(const std::string& reimId)
{
    if (reimId.empty())
        return;
    // An id that yields no path ends the load quietly, before anything is requested.
    auto path = reviewpaths::updatePath(kClaimType, reimId);
    if (!path)
        return;
    std::weak_ptr<QZComposeAccountViewController> weak = self();
    // Two requests in sequence: the first reads the claim, and its reply starts the second, which
    // checks that the claim's category form still exists.
    apiRequest(*path, ApiRequestMethod::GET, Json::object(),
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto screen = weak.lock();
            // The reply may arrive after the user has left; a closed screen must neither show
            // messages nor be filled.
            if (!screen || screen->closed_)
                return;
            if (message) {
                AlertBox::showMessage(*message, 2);
            } else {
                // refreshWithSourceData changes accounts_ but does not touch the table, so the
                // reload has to follow at once: the row methods index accounts_ by the table's
                // paths.
                screen->refreshWithSourceData(data);
                screen->reloadTable();
            }
            // The claim's categories must still exist to be saved again.
            std::string rootId = message ? std::string() : jsonStringAtPath(data, "categories/0/id");
            reviewrequests::loadForm(rootId, 1,
                [weak](const Json&, const std::optional<std::string>& message, const std::optional<std::string>& status) {
                    auto screen = weak.lock();
                    // Only a failure matters here. A form that loads proves the category exists,
                    // and its data is not used.
                    if (!screen || screen->closed_ || !message)
                        return;
                    // Both a status and a match in the list are needed; a failure without a status
                    // counts as an ordinary one and keeps the screen open.
                    bool gone = status
                        && std::find(std::begin(kFormGoneStatusesOfClaim), std::end(kFormGoneStatusesOfClaim), *status)
                            != std::end(kFormGoneStatusesOfClaim);
                    if (!gone) {
                        AlertBox::showMessage(*message, 2);
                        return;
                    }
                    auto alert = platform::AlertController::create({}, *message, platform::AlertControllerStyle::Alert);
                    alert->addAction(platform::AlertAction::create(kConfirmTitle, platform::AlertActionStyle::Default,
                        [weak](platform::AlertAction&) {
                            if (auto shown = weak.lock()) {
                                // Set before leaving so that replies still under way, and a
                                // closeLater already scheduled, find the screen closed and do
                                // nothing. This exit does not go through dismissViewController and
                                // posts no kTwoCardListUpdate.
                                shown->closed_ = true;
                                dismissOrPopTop(true);
                            }
                        }));
                    screen->presentViewController(alert, true);
                });
        });
}

namespace {

// The claim's big category entries ("categories/0/children"), in place: a
// claim of a thousand items is not copied to be read.
const Json* claimBigEntries(const Json& claim)
{
    // The result points into the caller's claim and is valid only as long as that claim is alive
    // and unchanged. Each level is checked for its kind first, so an odd claim gives null and
    // reads as one without items.
    if (!claim.is_object())
        return nullptr;
    auto categories = claim.find("categories");
    if (categories == claim.end() || !categories->is_array() || categories->empty())
        return nullptr;
    // Only the first category is read; the array was found not to be empty just above.
    const Json& root = (*categories)[0];
    if (!root.is_object())
        return nullptr;
    auto children = root.find("children");
    if (children == root.end() || !children->is_array())
        return nullptr;
    return &*children;
}

} // namespace

void QZComposeAccountViewController::refreshWithSourceData(const Json& claim)
{
    // Replaces approvers and items together. It is used both before the view exists and after a
    // fetch, and leaves reloading the table to the caller.
    refreshApprovers(claim);
    accounts_.clear();
    // The heights are keyed by item address. Once the old items are freed, a new one may get the
    // same address and would inherit a wrong height if the map were kept.
    itemHeights_.clear();
    // Categories without items are left out, so each group stored here has a first item, which
    // cellForRow needs for the section's name.
    if (const Json* bigs = claimBigEntries(claim))
        for (const auto& big : *bigs)
            if (auto items = QZSingleReimItem::instancesFromMultiItemsDictionary(big); !items.empty())
                accounts_.push_back(std::move(items));
    // This screen is there to save the claim: find what a save sends now,
    // while the items just read are fresh in memory, so the save itself
    // reads no JSON text and walks no field dictionaries.
    for (const auto& group : accounts_)
        for (const auto& item : group)
            item->fieldParts();
    // The total and the button are derived from the lists, so they are updated only after both
    // have been replaced.
    updateApproversButton();
    updateSumText();
}

void QZComposeAccountViewController::refreshApprovers(const Json& claim)
{
    // The claim's own list replaces the user's stored approvers, even when it is empty.
    principalIds_.clear();
    for (const auto& id : jsonArrayAtPath(claim, "process"))
        if (id.is_string())
            principalIds_.push_back(id.get<std::string>());
    // Cuts the list to the same limit as pickApprovers, but without a message, as the user chose
    // nothing here.
    reimclaim::keepFirstApprovers(principalIds_);
}

// Runs when the view loads and again from submitRequest while the root id is missing, so a failed
// load can be repeated from the save button.
void QZComposeAccountViewController::loadReimItems()
{
    // One load at a time, and none after the server has called the app too old.
    if (bLoadingReim_ || treeStopped_)
        return;
    bLoadingReim_ = true;
    if (isViewLoaded())
        showHudInView(view());
    std::weak_ptr<QZComposeAccountViewController> weak = self();
    reviewrequests::loadForm(kClaimType, 3,
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            auto screen = weak.lock();
            if (!screen)
                return;
            // Comes before the outcome is examined, so that no branch below can leave the progress
            // display standing.
            hideHudInView(screen->view());
            // Tested before the general message, since this outcome is final: treeStopped_ refuses
            // later loads and the save button goes away.
            if (status && *status == kReviewStatusTooOld) {
                // No further load for this screen: the app must be updated.
                screen->treeStopped_ = true;
                QRBLowVersionView::showInView(screen->view());
                screen->navigationItem().setRightBarButtonItems({});
                return;
            }
            // Released on failure as well as success; otherwise the retry from submitRequest would
            // be refused.
            screen->bLoadingReim_ = false;
            if (message) {
                // New items need the category tree, so adding stays off until a later load
                // succeeds.
                screen->addAcountButton_->setEnabled(false);
                AlertBox::showMessage(*message, 2);
                return;
            }
            screen->addAcountButton_->setEnabled(true);
            screen->handleItemsWithJson(data);
        });
}

// Runs only from the reply in loadReimItems and uses the table, the button and the blank view
// directly, so viewDidLoad must have built them.
void QZComposeAccountViewController::handleItemsWithJson(const Json& tree)
{
    // The unfiltered tree is stored; filterSourceData serves here only to tell whether anything
    // usable is in it.
    reimclaim::storeCategoryTree(tree);
    // submitRequest needs this id and refuses to save while it is empty.
    reimRootId_ = jsonStringAtPath(tree, "id");
    if (!isAbsent(reimclaim::filterSourceData(tree)))
        return;
    // No category can be chosen, so adding and saving are withdrawn and the blank text replaces
    // the table.
    addAcountButton_->setEnabled(false);
    addAcountButton_->setBackgroundColor(platform::Color::rgb(185, 193, 204));
    navigationItem().setRightBarButtonItems({});
    tableview_->setHidden(true);
    blankView_->setHidden(false);
}

// --- Items ---

void QZComposeAccountViewController::updateSumText()
{
    // The label is missing until viewDidLoad, but the refresh callback runs either way, so a
    // listener hears of each change that passes through here.
    if (sumLabel_)
        sumLabel_->setText(sumText());
    if (refresh)
        refresh();
}

void QZComposeAccountViewController::reloadTable()
{
    if (tableview_)
        tableview_->reloadData();
}

// Does not mark the claim as changed; callers set dataHasBeenChanged_ themselves. deleteItem, in
// contrast, does it on its own.
void QZComposeAccountViewController::addItem(std::shared_ptr<QZSingleReimItem> item)
{
    reimclaim::addItem(accounts_, std::move(item));
    updateSumText();
    reloadTable();
}

// Takes a table path, not a position in accounts_. Section 0 is the total and row 0 a category
// heading, so both numbers are one higher: section 2, row 1 is accounts_[1][0].
void QZComposeAccountViewController::deleteItem(const platform::IndexPath& path)
{
    if (path.section < 1 || path.row < 1)
        return;
    auto group = static_cast<std::size_t>(path.section - 1);
    auto index = static_cast<std::size_t>(path.row - 1);
    // The height must go before the item does: the key is the item's address, which can no longer
    // be looked up after the removal and may be given to a later item.
    if (group < accounts_.size() && index < accounts_[group].size())
        itemHeights_.erase(accounts_[group][index].get());
    // When nothing was removed, the claim is not marked as changed and the table is not reloaded.
    if (!reimclaim::removeItem(accounts_, group, index))
        return;
    // A removal is a change to save like any other: leaving must not drop it.
    dataHasBeenChanged_ = true;
    updateSumText();
    reloadTable();
}

void QZComposeAccountViewController::addAccount()
{
    // While a request runs, the claim should stay as it was sent.
    if (busy_)
        return;
    auto composer = NormalReviewCreateViewController::initWithReviewAPI(kClaimType);
    std::weak_ptr<QZComposeAccountViewController> weak = self();
    // The editor answers with a dictionary, from which a new item is built; if this screen is gone
    // by then, the answer is dropped.
    composer->saveItem = [weak](const Json& dict) {
        auto screen = weak.lock();
        if (!screen)
            return;
        screen->addItem(std::make_shared<QZSingleReimItem>(dict));
        // addItem leaves the flag alone, and without it backButtonPressed would close without
        // offering to save.
        screen->dataHasBeenChanged_ = true;
    };
    presentOnTop(composer);
}

void QZComposeAccountViewController::openItem(const platform::IndexPath& path)
{
    // The total and the category headings are no items and open nothing.
    if (path.section < 1 || path.row < 1)
        return;
    auto group = static_cast<std::size_t>(path.section - 1);
    auto index = static_cast<std::size_t>(path.row - 1);
    if (group >= accounts_.size() || index >= accounts_[group].size())
        return;
    // A shared copy keeps the item alive while its editor is open, even if it leaves accounts_
    // meanwhile.
    auto item = accounts_[group][index];
    auto viewer = NormalReviewCreateViewController::initViewModeWithReimItem(item, true);
    setLongNavigationTitle(*viewer, item->category0Name());
    std::weak_ptr<QZComposeAccountViewController> weak = self();
    // The item is found again when the editor answers: the rows may have
    // moved meanwhile.
    auto rowOf = [weak, item]() -> std::optional<platform::IndexPath> {
        auto screen = weak.lock();
        if (!screen)
            return std::nullopt;
        // Compares pointers, not contents, so two items with equal fields stay distinct. The found
        // position is turned back into a table path by adding one to each index: accounts_[1][0]
        // gives section 2, row 1, the form deleteItem expects.
        for (std::size_t g = 0; g < screen->accounts_.size(); ++g)
            for (std::size_t i = 0; i < screen->accounts_[g].size(); ++i)
                if (screen->accounts_[g][i] == item)
                    return platform::IndexPath { static_cast<int>(g + 1), static_cast<int>(i + 1) };
        // The item was removed or the whole claim was read anew while the editor was open.
        return std::nullopt;
    };
    // The position is looked up at the moment of deletion; an item already gone leaves the claim
    // as it is.
    viewer->deleteItem = [weak, rowOf] {
        auto screen = weak.lock();
        if (auto at = rowOf(); screen && at)
            screen->deleteItem(*at);
    };
    viewer->saveItem = [weak, rowOf](const Json& dict) {
        auto screen = weak.lock();
        if (!screen)
            return;
        // An edit removes the old item and adds a new one instead of changing it in place. The
        // group is thus chosen afresh, and the new object has no stored height, so its row is
        // measured again. If the old item is gone, the edited one is still added.
        if (auto at = rowOf())
            screen->deleteItem(*at);
        screen->addItem(std::make_shared<QZSingleReimItem>(dict));
        // Needed for the case where no old row was found; otherwise deleteItem has already set it.
        screen->dataHasBeenChanged_ = true;
    };
    openViewController(viewer);
}

// --- Table ---

int QZComposeAccountViewController::numberOfSections(platform::TableView&)
{
    // The extra section is the total, so an empty claim still shows one.
    return static_cast<int>(accounts_.size()) + 1;
}

int QZComposeAccountViewController::numberOfRows(platform::TableView&, int section)
{
    if (section == 0)
        return 1;
    // A group of three items has four rows, the first being its heading. A section past the groups
    // gets none.
    auto group = static_cast<std::size_t>(section - 1);
    return group < accounts_.size() ? static_cast<int>(accounts_[group].size()) + 1 : 0;
}

std::shared_ptr<platform::TableViewCell> QZComposeAccountViewController::cellForRow(platform::TableView& table,
    const platform::IndexPath& path)
{
    if (path.section == 0)
        return totalCell_;
    // at() throws for a section that no longer exists, which is why each change to accounts_ must
    // be followed by reloadTable.
    const auto& group = accounts_.at(static_cast<std::size_t>(path.section - 1));
    if (path.row == 0) {
        // The cast gives null both for an empty reuse queue and for a cell of another type; a new
        // cell is made in either case.
        auto cell = std::dynamic_pointer_cast<reimBigItemTableViewCell>(
            table.dequeueReusableCell("reimBigItemTableViewCell"));
        if (!cell)
            cell = std::make_shared<reimBigItemTableViewCell>();
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        // The heading takes its name from the first item, so a group must never be empty.
        cell->bigClassNameLabel()->setText(group.front()->category0Name());
        cell->sumLabel()->setText(reimmoney::text(reimclaim::groupFen(group)));
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<ReimSmallItemCell>(table.dequeueReusableCell("ReimSmallItemCell"));
    if (!cell) {
        cell = std::make_shared<ReimSmallItemCell>();
        // The row opens its item: its arrow says so, and the amounts line up
        // left of it.
        cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    }
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    // The table's width is set before the item, in the same order as in itemHeight, so the row is
    // laid out for the width it was measured with.
    cell->setFrame({ { 0, 0 }, { table.bounds().width(), cell->frame().height() } });
    cell->setSingleItem(group.at(static_cast<std::size_t>(path.row - 1)));
    return cell;
}

// Measures an item once and keeps the result under its address; refreshWithSourceData and
// deleteItem drop the entries of items that go away.
double QZComposeAccountViewController::itemHeight(const std::shared_ptr<QZSingleReimItem>& item)
{
    if (auto known = itemHeights_.find(item.get()); known != itemHeights_.end())
        return known->second;
    // A single cell outside the table does all the measuring, so no cell has to be built for each
    // item.
    if (!measureCell_)
        measureCell_ = std::make_shared<ReimSmallItemCell>();
    // Before the table exists, the cell's standard width stands in.
    double width = tableview_ ? tableview_->bounds().width() : ReimSmallItemCell::kWidth;
    measureCell_->setFrame({ { 0, 0 }, { width, measureCell_->frame().height() } });
    measureCell_->setSingleItem(item);
    double height = measureCell_->contentHeight();
    // Empties the shared cell so that it does not stay bound to an item that may be removed later.
    measureCell_->setSingleItem(nullptr);
    itemHeights_[item.get()] = height;
    return height;
}

std::optional<double> QZComposeAccountViewController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    if (path.section == 0)
        return kTotalRowHeight;
    if (path.row == 0)
        return reimBigItemTableViewCell::kHeight;
    // Asking for the exact height measures the item on first use; estimatedHeightForRow is there
    // to put that off.
    return itemHeight(accounts_.at(static_cast<std::size_t>(path.section - 1)).at(static_cast<std::size_t>(path.row - 1)));
}

std::optional<double> QZComposeAccountViewController::estimatedHeightForRow(platform::TableView&,
    const platform::IndexPath& path)
{
    // A long claim lays out without measuring the items out of sight.
    if (path.section == 0 || path.row == 0)
        return std::nullopt;
    const auto& group = accounts_.at(static_cast<std::size_t>(path.section - 1));
    const auto& item = group.at(static_cast<std::size_t>(path.row - 1));
    // A measured height is better than an estimate and costs nothing here, so rows seen before
    // keep their true size.
    if (auto known = itemHeights_.find(item.get()); known != itemHeights_.end())
        return known->second;
    // Calculated once per screen, for a row with empty text and the amount "0.00", then used for
    // each item not measured yet.
    if (!itemRowEstimate_)
        itemRowEstimate_ = ReimSmallItemCell::calcHeight({}, "0.00");
    return *itemRowEstimate_;
}

void QZComposeAccountViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    // The highlight is removed for any row, the total and the headings included, before it is
    // decided whether something opens.
    table.deselectRow(path, true);
    if (path.section >= 1 && path.row >= 1)
        openItem(path);
}

// --- Saving and leaving ---

void QZComposeAccountViewController::setBusy(bool busy)
{
    // Adding an item, going back, saving and deleting all test this flag. The disabled button only
    // shows it, and may not exist yet.
    busy_ = busy;
    if (nextButton_)
        nextButton_->setEnabled(!busy);
}

void QZComposeAccountViewController::backButtonPressed()
{
    if (busy_)
        return;
    if (accounts_.empty() || !dataHasBeenChanged_) {
        dismissViewController();
        return;
    }
    // The sheet offers deleting, saving or staying. The cancel action has no handler, so the
    // screen remains as it was.
    std::weak_ptr<QZComposeAccountViewController> weak = self();
    auto sheet = platform::AlertController::create({}, {}, platform::AlertControllerStyle::ActionSheet);
    sheet->addAction(platform::AlertAction::create(kDeleteClaimTitle, platform::AlertActionStyle::Destructive,
        [weak](platform::AlertAction&) {
            auto screen = weak.lock();
            // Tested again because a request may have started since the sheet was shown.
            if (!screen || screen->busy_)
                return;
            // A claim being created only has to be closed, whereas an existing one must first be
            // deleted on the server.
            if (screen->isCreateMode())
                screen->closeLater();
            else
                screen->deleteClaim();
        }));
    sheet->addAction(platform::AlertAction::create(kSaveClaimTitle, platform::AlertActionStyle::Default,
        [weak](platform::AlertAction&) {
            // Saves without submitting for review and closes the screen once the server has
            // accepted it.
            if (auto screen = weak.lock())
                screen->submitRequest(false, true);
        }));
    sheet->addAction(platform::AlertAction::create(kCancelTitle, platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

void QZComposeAccountViewController::closeLater()
{
    // The timer does not keep the screen alive, and it checks closed_ when it fires. If the user
    // leaves during the delay, or two closings are scheduled, the screen is still dismissed only
    // once.
    std::weak_ptr<QZComposeAccountViewController> weak = self();
    platform::RunLoop::main().schedule(kCloseDelay, [weak] {
        if (auto screen = weak.lock(); screen && !screen->closed_)
            screen->dismissViewController();
    });
}

void QZComposeAccountViewController::dismissViewController()
{
    // popOrDismissTop takes away whatever is on top, so a second run could remove a screen that
    // has nothing to do with this one.
    if (closed_)
        return;
    closed_ = true;
    // Posted on each exit through here, saved or not, so listeners may be notified without any
    // change.
    platform::NotificationCenter::defaultCenter().post(kTwoCardListUpdate);
    popOrDismissTop(true);
}

void QZComposeAccountViewController::deleteClaim()
{
    auto path = reviewpaths::updatePath(kClaimType, reimId_);
    // Both conditions are tested before setBusy, since a return after it would leave the screen
    // blocked with no reply to release it.
    if (busy_ || !path)
        return;
    setBusy(true);
    showHudInView(view());
    std::weak_ptr<QZComposeAccountViewController> weak = self();
    apiRequest(*path, ApiRequestMethod::DELETE, { { "id", reimId_ } },
        [weak](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto screen = weak.lock();
            if (!screen || screen->closed_)
                return;
            hideHudInView(screen->view());
            // Released before the outcome is examined, so that after a failure the user can stay
            // and try again.
            screen->setBusy(false);
            if (message) {
                screen->showFailure(*message, kDeleteFailedPrompt);
                return;
            }
            AlertBox::showMessage(kDeletedMessage, 2);
            screen->closeLater();
        });
}

// The title carries what went wrong and the prompt the question. Cancelling keeps the screen with
// its items, so nothing entered is lost; quitting closes it unsaved.
void QZComposeAccountViewController::showFailure(const std::string& title, const std::string& prompt)
{
    std::weak_ptr<QZComposeAccountViewController> weak = self();
    auto alert = platform::AlertController::create(title, prompt, platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create(kCancelTitle, platform::AlertActionStyle::Cancel));
    alert->addAction(platform::AlertAction::create(kQuitTitle, platform::AlertActionStyle::Default,
        [weak](platform::AlertAction&) {
            if (auto screen = weak.lock())
                screen->closeLater();
        }));
    presentViewController(alert, true);
}

// The first flag goes into the request body; the second decides whether a successful save closes
// the screen or opens the detail screen. The checks run from cheap to costly, and none of them
// leaves busy_ set.
void QZComposeAccountViewController::submitRequest(bool submit, bool dismissAfterSuccess)
{
    if (busy_ || closed_)
        return;
    if (accounts_.empty()) {
        AlertBox::showMessage(kNoItemsMessage, 2);
        return;
    }
    if (reimRootId_.empty()) {
        // Without the tree's root id the server cannot file the claim: ask
        // for the tree again instead of sending a body it refuses.
        AlertBox::showMessage(kTreeMissingMessage, 2);
        loadReimItems();
        return;
    }
    // Stored before the request is sent, so the next new claim starts with these approvers even if
    // this save fails.
    reimclaim::storePrincipalIds(QZUser::currentUser().userId(), principalIds_);
    Json body = reimclaim::saveBody(reimRootId_, accounts_, submit);
    // A new claim is posted to the type's own path, an existing one put to the path built from its
    // id.
    auto path = isCreateMode() ? std::optional<std::string>(kClaimType) : reviewpaths::updatePath(kClaimType, reimId_);
    if (!path)
        return;
    // From here on each path must end in the reply below, which is what releases the flag.
    setBusy(true);
    showHudInView(view());
    std::weak_ptr<QZComposeAccountViewController> weak = self();
    QZClient::instance().requestWithAPI(*path, isCreateMode() ? ApiRequestMethod::POST : ApiRequestMethod::PUT, body,
        [weak, dismissAfterSuccess](const Json& data, const std::optional<std::string>& message,
            const std::optional<std::string>& status) {
            auto screen = weak.lock();
            if (!screen || screen->closed_)
                return;
            hideHudInView(screen->view());
            screen->setBusy(false);
            // Success is judged by the status "0", not by a missing message as in the other
            // requests here. Another status with a text shows that text as the title; a reply
            // without a status counts as a network failure.
            if (status && *status == "0") {
                screen->handleSaved(data, dismissAfterSuccess);
                return;
            }
            // A refusal carries the server's reason; only a save that got no
            // answer is a network failure.
            if (status && message && !message->empty())
                screen->showFailure(*message, kSaveFailedPrompt);
            else
                screen->showFailure(kNetworkFailedTitle, kLeaveAfterFailure);
        });
}

void QZComposeAccountViewController::handleSaved(const Json& data, bool dismissAfterSuccess)
{
    if (!data.is_object())
        return;
    // The save chosen while leaving ends here, with a message and a delayed close.
    if (dismissAfterSuccess) {
        AlertBox::showMessage(kSavedMessage, 2);
        closeLater();
        return;
    }
    // The server now holds the same claim, so going back from here asks nothing.
    dataHasBeenChanged_ = false;
    // Later updates and deletions build their path from this id, so they reach the claim just
    // saved.
    reimId_ = jsonStringAtPath(data, "id");
    auto detail = std::make_shared<ReviewDetailVC>();
    detail->setObjType(kClaimType);
    detail->setDict(data);
    // The detail screen goes on top and this one stays beneath it, still open and able to receive
    // replies.
    if (auto navigation = navigationController())
        navigation->pushViewController(detail, true);
}

void QZComposeAccountViewController::addReviewer()
{
    // The present approvers are handed over as already selected, so the user changes the list
    // instead of starting again.
    auto picker = QZContactBookViewController::createWithSelectedIdsForGroupSelected(principalIds_, {}, {});
    picker->setSelectMode(0);
    picker->setSelGroup(false);
    picker->setTitle(kApproversTitle);
    std::weak_ptr<QZComposeAccountViewController> weak = self();
    // Only the first of the three lists, the users, is taken over.
    picker->setComplectoinBlock([weak](const std::vector<std::string>& users, const std::vector<std::string>&,
                                    const std::vector<std::string>&) {
        if (auto screen = weak.lock())
            screen->pickApprovers(users);
    });
    if (auto navigation = navigationController())
        navigation->pushViewController(picker, true);
}

void QZComposeAccountViewController::pickApprovers(std::vector<std::string> userIds)
{
    // Cuts the list in place and reports whether it had to, so the message with the limit appears
    // only when someone was left out.
    if (reimclaim::keepFirstApprovers(userIds))
        AlertBox::showMessage(withCount(kTooManyApproversFormat, reimclaim::kMaxApprovers), 2);
    principalIds_ = std::move(userIds);
    updateApproversButton();
    // Returns to this screen by name, which also removes anything the picker has pushed above
    // itself.
    if (auto navigation = navigationController())
        navigation->popToViewController(this, true);
    reloadTable();
}
