/*
 * Lets the user edit an ordered list of approver ids in a table and send it as a new flow.
 * principalIds_ is the one source for the rows, so a change to it is followed by a reload of the
 * table. Tapping a row opens a contact picker whose answer comes back through pickPrincipal, while
 * a cell's delete callback leads to removePrincipal. save() hands the ids to createFlow with
 * type_, which the owner sets beforehand, and on success calls refresh_ and unwinds the screens.
 */
#include "approvals/addReviewsTableView.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "approvals/QZAddPrincipalsTableViewCell.h"
#include "approvals/ReviewActionRules.h"
#include "approvals/ReviewDetailVC.h"
#include "approvals/ReviewRequests.h"
#include "baseViewController/NavigationAddition.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactBookViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableViewCell.h"

namespace {

constexpr const char* kAddRowTitle = "+ 添加经办人";

} // namespace

addReviewsTableView::addReviewsTableView() = default;

addReviewsTableView::~addReviewsTableView()
{
    // tableView() shares ownership, so the table can outlive this screen and must not keep
    // pointing at it. The check covers a screen whose view was never loaded.
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

void addReviewsTableView::setPrincipalIds(std::vector<std::string> ids)
{
    principalIds_ = std::move(ids);
    // Before viewDidLoad there is no table; the ids are kept and appear once it is built.
    if (tableView_)
        tableView_->reloadData();
}

void addReviewsTableView::viewDidLoad()
{
    QZViewController::viewDidLoad();
    auto me = std::static_pointer_cast<addReviewsTableView>(sharedFromThis());
    // The screen owns saveButton_ and the button owns its action, so a strong capture would form a
    // cycle and the screen would never be freed.
    std::weak_ptr<addReviewsTableView> weak = me;
    // This adds the button only when the screen is alone in its navigation stack.
    attachBackButtonTitle(*this, kCancelTitle);
    setTitle(kTitle);
    saveButton_ = barButtonWithTitle(kSaveTitle, [weak](platform::BarButtonItem&) {
        if (auto screen = weak.lock())
            screen->save();
    });
    saveButton_->setTintColor(platform::Color::rgb(255, 251, 240));
    navigationItem().setRightBarButtonItem(saveButton_);
    view()->setBackgroundColor(platform::Color::rgb(244, 246, 248));

    auto bounds = view()->bounds();
    tableView_ = std::make_shared<platform::TableView>(
        platform::Rect { { 10, 10 }, { bounds.width() - 20, bounds.height() - 20 } }, platform::TableViewStyle::Plain);
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setCornerRadius(8);
    tableView_->setClipsToBounds(true);
    tableView_->setSeparatorInset({});
    tableView_->setTableFooterView(std::make_shared<platform::View>());
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(me));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(me));
    view()->addSubview(tableView_);

    // The add row has one cell of its own, built once and kept outside the reuse queue.
    addPrincipalsCell_ = std::make_shared<platform::TableViewCell>();
    addPrincipalsCell_->textLabel()->setText(kAddRowTitle);
    addPrincipalsCell_->textLabel()->setTextColor(platform::Color::rgb(40, 136, 229));
    addPrincipalsCell_->textLabel()->setFont(platform::Font::systemFont(15));
    // The line starts at 43.5 and is 0.5 high, so it ends flush with the 44-high row.
    auto hairline = std::make_shared<platform::View>(
        platform::Rect { { 0, kRowHeight - 0.5 }, { bounds.width() - 20, 0.5 } });
    hairline->setBackgroundColor(platform::Color::white(2.0 / 3, 0.6));
    addPrincipalsCell_->contentView()->addSubview(hairline);
}

int addReviewsTableView::numberOfRows(platform::TableView&, int)
{
    // With 3 approvers there are 4 rows and with 99 there are 100; with 100 there are still 100,
    // because the add row goes at the limit.
    return static_cast<int>(principalIds_.size()) + (offersAddRow() ? 1 : 0);
}

std::shared_ptr<platform::TableViewCell> addReviewsTableView::cellForRow(platform::TableView& table,
    const platform::IndexPath& path)
{
    const auto row = static_cast<std::size_t>(path.row);
    // With 3 ids, rows 0 to 2 are approvers and row 3 is the add row.
    if (row >= principalIds_.size())
        return addPrincipalsCell_;
    auto cell = std::dynamic_pointer_cast<QZAddPrincipalsTableViewCell>(
        table.dequeueReusableCell(QZAddPrincipalsTableViewCell::kIdentifier));
    if (!cell)
        cell = std::make_shared<QZAddPrincipalsTableViewCell>();
    // Positions past the product's 52 labels are generated the same way.
    cell->namedLabel()->setText(principalTitle(path.row + 1));
    // An id the address book cannot resolve shows an empty name, but it stays in the list and is
    // sent on save.
    auto user = QPAddressBookUser::getUserWithId(principalIds_[row]);
    cell->nameLabel()->setText(user ? user->fullName() : std::string());
    std::weak_ptr<addReviewsTableView> weak = std::static_pointer_cast<addReviewsTableView>(sharedFromThis());
    // Set again each time, as a reused cell still carries its old callback. It passes the cell and
    // not a row number, because rows shift when an approver above is removed.
    cell->deletePrincipal = [weak](QZAddPrincipalsTableViewCell& tapped) {
        if (auto screen = weak.lock())
            screen->removePrincipal(tapped);
    };
    return cell;
}

void addReviewsTableView::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    openPicker(static_cast<std::size_t>(path.row));
}

void addReviewsTableView::openPicker(std::size_t row)
{
    // A row past the ids means a new approver; otherwise the picker opens with the row's current
    // approver preselected.
    const bool adding = row >= principalIds_.size();
    if (adding && !offersAddRow())
        return;
    std::vector<std::string> preselected;
    if (!adding)
        preselected.push_back(principalIds_[row]);
    auto picker = QZContactBookViewController::createWithSelectedIdsForGroupSelected(preselected, {}, {});
    picker->setSelectMode(0);
    picker->setSelGroup(false);
    picker->setSelMulti(false);
    picker->setTitle(adding ? kAddTitle : kChangeTitle);
    std::weak_ptr<addReviewsTableView> weak = std::static_pointer_cast<addReviewsTableView>(sharedFromThis());
    // The row is fixed when the picker opens, so pickPrincipal compares it with the list again
    // when the answer arrives.
    picker->setComplectoinBlock([weak, row](const std::vector<std::string>& users, const std::vector<std::string>&,
                                    const std::vector<std::string>&) {
        if (auto screen = weak.lock())
            screen->pickPrincipal(row, users);
    });
    if (auto navigation = navigationController())
        navigation->pushViewController(picker, true);
}

void addReviewsTableView::pickPrincipal(std::size_t row, const std::vector<std::string>& userIds)
{
    // Only the first id counts. An empty answer leaves the list as it was, yet the picker is still
    // closed below.
    if (!userIds.empty()) {
        if (row < principalIds_.size())
            principalIds_[row] = userIds.front();
        else if (offersAddRow())
            principalIds_.push_back(userIds.front());
    }
    if (auto navigation = navigationController())
        navigation->popToViewController(this, true);
    if (tableView_)
        tableView_->reloadData();
}

void addReviewsTableView::removePrincipal(QZAddPrincipalsTableViewCell& cell)
{
    if (!tableView_)
        return;
    // The row is looked up at the moment of the tap. Deleting row 1 from A, B, C leaves A, C, and
    // the reload gives C the title for position 2. A cell without a path, or one past the ids,
    // changes nothing.
    auto path = tableView_->indexPathForCell(cell);
    if (!path || path->row < 0 || static_cast<std::size_t>(path->row) >= principalIds_.size())
        return;
    principalIds_.erase(principalIds_.begin() + path->row);
    tableView_->reloadData();
}

void addReviewsTableView::save()
{
    // The flag goes up before the request and down in the reply, so a second call in between sends
    // nothing, even one that does not come from the button.
    if (saving_)
        return;
    if (principalIds_.empty()) {
        AlertBox::showMessage(kNoPrincipal, 2);
        return;
    }
    saving_ = true;
    // The button exists only after viewDidLoad, so a save with approvers has to come later than
    // that.
    saveButton_->setEnabled(false);
    std::weak_ptr<addReviewsTableView> weak = std::static_pointer_cast<addReviewsTableView>(sharedFromThis());
    reviewrequests::createFlow(type_, principalIds_,
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // Once the screen has gone the reply is dropped, and refresh_ is not called either.
            auto screen = weak.lock();
            if (!screen)
                return;
            // Unlocked before the message is looked at, so the same list can be sent again after a
            // failure.
            screen->saving_ = false;
            screen->saveButton_->setEnabled(true);
            if (message) {
                AlertBox::showMessage(*message, 2);
                return;
            }
            if (screen->refresh_)
                screen->refresh_(data);
            // Back to the approval detail under the chooser, when it is there.
            std::shared_ptr<platform::NavigationController> below;
            // Looked up before popOrDismissTop below, because a dismissed stack loses its link to
            // the presenter. The presenter may be a navigation controller itself or a screen
            // inside one.
            if (auto own = screen->navigationController()) {
                if (auto presenting = own->presentingViewController()) {
                    below = std::dynamic_pointer_cast<platform::NavigationController>(presenting);
                    if (!below)
                        below = presenting->navigationController();
                }
            }
            std::shared_ptr<ReviewDetailVC> detail;
            // The loop runs to the end, so with two details on the stack the upper one is chosen.
            if (below)
                for (const auto& candidate : below->viewControllers())
                    if (auto found = std::dynamic_pointer_cast<ReviewDetailVC>(candidate))
                        detail = found;
            popOrDismissTop(true);
            if (detail && below)
                below->popToViewController(detail.get(), true);
        });
}
