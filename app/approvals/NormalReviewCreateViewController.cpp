/*
 * Shows a form as a table with one section per field, for a new approval, a stored one, a subform
 * or an expense item. viewDidLoad picks the source; updateUIWith keeps the sorted fields in
 * shownFields_ and cellAt makes the cell at the same index of cells_ when it is needed. send
 * validates, uploads cell by cell and passes the packed body to sendBody or to the subform's
 * block. Expense items build their cells in updateAllCells and end in reimSent, which hands the
 * item to saveItem. sending_ blocks a second request, and closed_ makes late answers return early.
 */
#include "approvals/NormalReviewCreateViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/OATextFiled.h"
#include "SDK/customViews/QRBLowVersionView.h"
#include "approvals/QZSingleReimItem.h"
#include "approvals/ReimClaimRules.h"
#include "approvals/ReimMoney.h"
#include "approvals/ReviewFieldRules.h"
#include "approvals/ReviewFormPacker.h"
#include "approvals/ReviewRangeCells.h"
#include "approvals/ReviewRequests.h"
#include "approvals/ReviewTableViewCell.h"
#include "baseViewController/NavigationAddition.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "shell/QZPlaceholderViewController.h"

namespace {

// For these statuses testApprovalExist closes the screen once its message is confirmed; for others
// it just shows the message.
constexpr const char* kFormGoneStatuses[] = { "30510", "30511", "30512" };

// A value counts as given when it is a non-empty text, array or object, or
// any number.
bool isPresentValue(const Json& value)
{
    // Json::empty() is false for any text, even "", so texts are asked a second time through
    // std::string. Null and booleans fall through to the last line and count as not given, while
    // the number 0 counts as given.
    if (value.is_string() || value.is_array() || value.is_object())
        return !value.empty() && !(value.is_string() && value.get_ref<const std::string&>().empty());
    return value.is_number();
}

std::shared_ptr<platform::TableViewCell> makeMessageCell(const std::string& text)
{
    auto cell = std::make_shared<platform::TableViewCell>();
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    auto label = std::make_shared<platform::Label>(cell->contentView()->bounds());
    // The label stretches with its cell, since heightForRow gives this lone row nearly the whole
    // table.
    label->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    cell->contentView()->addSubview(label);
    label->setText(text);
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setTextColor(platform::Color::rgb(153, 153, 153));
    return cell;
}

} // namespace

std::shared_ptr<NormalReviewCreateViewController> NormalReviewCreateViewController::initWithReviewAPI(
    const std::string& formId)
{
    auto screen = std::make_shared<NormalReviewCreateViewController>();
    screen->formId_ = formId;
    screen->canEdit_ = true;
    return screen;
}

// A form that is not an object and a scope that is not an array are replaced by empty ones, so the
// later code can read and iterate both without testing their type.
std::shared_ptr<NormalReviewCreateViewController> NormalReviewCreateViewController::initWithReviewId(
    const std::string& reviewId, const Json& form, const Json& scopeList, bool)
{
    auto screen = std::make_shared<NormalReviewCreateViewController>();
    *screen->data_ = form.is_object() ? form : Json::object();
    screen->reviewID_ = reviewId;
    *screen->scopeIDList_ = scopeList.is_array() ? scopeList : Json::array();
    screen->canEdit_ = true;
    return screen;
}

// Wraps the item as the single child of a small tree, so the item's id is found at
// "children/0/id", the same shape a category tree has. With a null item reimDict_ stays empty,
// which sends setUpReimMode to the stored category tree. Editing is not switched on here; editReim
// does that for the screen it makes.
std::shared_ptr<NormalReviewCreateViewController> NormalReviewCreateViewController::initWithReimItem(
    const std::shared_ptr<QZSingleReimItem>& item)
{
    auto screen = std::make_shared<NormalReviewCreateViewController>();
    screen->formId_ = "reimburse";
    if (item) {
        screen->reviewID_ = item->category0ID();
        *screen->reimDict_
            = { { "children", Json::array({ item->dict() }) }, { "type", "reimburse" }, { "id", "REIMBURSE_ID" } };
        screen->reimAmount_ = reimmoney::plainText(reimclaim::itemFen(*item));
    }
    // The same marker stands in when the item is null or brings no id, so reviewID_ is never empty
    // after this.
    if (screen->reviewID_.empty())
        screen->reviewID_ = "REIMBURSE_ID";
    return screen;
}

std::shared_ptr<NormalReviewCreateViewController> NormalReviewCreateViewController::initViewModeWithReimItem(
    const std::shared_ptr<QZSingleReimItem>& item, bool canEdit)
{
    auto screen = initWithReimItem(item);
    // This only permits the "more" button that setUpReimMode adds; the fields themselves stay
    // governed by canEdit_.
    screen->hasEditEntry_ = canEdit;
    return screen;
}

// The Json members are made here, each with the kind of value its readers expect, so the methods
// can dereference them without a null test.
NormalReviewCreateViewController::NormalReviewCreateViewController()
    : data_(std::make_unique<Json>(Json::object()))
    , dataForCells_(std::make_unique<Json>(Json::array()))
    , shownFields_(std::make_unique<Json>(Json::array()))
    , scopeIDList_(std::make_unique<Json>(Json::array()))
    , reimDict_(std::make_unique<Json>(Json::object()))
    , dataForReim_(std::make_unique<Json>(Json::object()))
{
}

NormalReviewCreateViewController::~NormalReviewCreateViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    auto& loop = platform::RunLoop::main();
    // Both delayed calls are found again by the keys made from this address, so they have to be
    // cancelled while the object still has it.
    loop.cancel(delayKey("heights"));
    loop.cancel(delayKey("scroll"));
}

std::string NormalReviewCreateViewController::delayKey(const char* what) const
{
    // The address sets the keys of two open forms apart; with a shared key the destructor of one
    // would cancel the pending calls of the other.
    return std::string("NormalReviewCreate.") + what + "." + std::to_string(reinterpret_cast<std::uintptr_t>(this));
}

std::string NormalReviewCreateViewController::reviewAPI() const
{
    // The form id "reimburse" gives "options/reimburse"; no form id gives an empty text instead of
    // a bare "options/".
    return formId_.empty() ? std::string() : "options/" + formId_;
}

bool NormalReviewCreateViewController::isGone() const
{
    return closed_;
}

void NormalReviewCreateViewController::setRightEnabled(bool enabled)
{
    // A form that cannot be edited has no right button, so callers need not test for it.
    if (rightButton_)
        rightButton_->setEnabled(enabled);
}

void NormalReviewCreateViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setEdgesForExtendedLayout(platform::RectEdge::None);
    auto self = std::static_pointer_cast<NormalReviewCreateViewController>(sharedFromThis());
    std::weak_ptr<NormalReviewCreateViewController> weak = self;
    view()->setBackgroundColor(platform::Color::rgb(242, 242, 242));

    tableView_ = std::make_shared<platform::TableView>(view()->bounds(), platform::TableViewStyle::Grouped);
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setCornerRadius(8);
    // Rows are measured as they come into view: a long form measures only
    // what shows.
    tableView_->setEstimatedRowHeight(ReviewTableViewCell::kCellHeight);
    tableView_->setClipsToBounds(true);
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    view()->addSubview(tableView_);
    accessFailCell_ = makeMessageCell(kAccessFailedText);
    noContentCell_ = makeMessageCell(isSubformMode() ? kSubformNoContentText : kNoContentText);
    // emptyCell_ is a weak pointer to one of the two cells above. A subform has nothing to load
    // and starts with the "no content" text; the others start with the failure text, which
    // loadDataFromCache replaces once a form has arrived.
    emptyCell_ = isSubformMode() ? noContentCell_ : accessFailCell_;

    if (canEdit_) {
        // The title is chosen once, here, so saveItem and whatever makes this a subform must be
        // set before the view loads.
        const char* title = isSubformMode() ? kDoneTitle : saveItem ? kSaveTitle : kNextTitle;
        rightButton_ = barButtonWithTitle(title, [weak](platform::BarButtonItem&) {
            if (auto screen = weak.lock())
                screen->go2Next();
        });
        // Stays disabled until updateUIWith or updateReimUIWith has fields to send.
        rightButton_->setEnabled(false);
        navigationItem().setRightBarButtonItem(rightButton_);
        // A subform gets no button of its own on the left, so leaving it does not pass through
        // backButtonPressed and its prompt.
        if (!isSubformMode()) {
            navigationItem().setLeftBarButtonItem(backBarButtonItem([weak](platform::BarButtonItem&) {
                if (auto screen = weak.lock())
                    screen->backButtonPressed();
            }, kCancelTitle));
        }
    }

    // Asked first, because an expense item has its own source and its own cells whether it is new
    // or stored.
    if (isReimBurse()) {
        setUpReimMode();
    } else if (isCreateMode()) {
        if (dataForCells_->empty() && !isReimBurse()) {
            // While this is set and there are no cells, numberOfSections gives 0, so the failure
            // text does not show behind the progress cover.
            isFirstTimeRunning_ = true;
            showHudInView(tableView_);
        }
        loadDataFromCache(false);
    } else {
        // A stored record is shown at once from the data handed over; the question whether its
        // form still exists runs beside it and speaks up only on an error.
        if (canEdit_ && !isSubformMode() && !jsonStringAtPath(*data_, "id").empty())
            testApprovalExist();
        updateUIWith(*data_);
    }

    firstResponderCell_.reset();
    auto tap = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto screen = weak.lock())
            screen->hideKeyboard();
    });
    // Without this the tap would swallow the touches meant for rows and text fields.
    tap->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(tap);
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, platform::kKeyboardWillShowNotification, [weak](const platform::Notification& note) {
        auto screen = weak.lock();
        if (!screen || !screen->tableView_)
            return;
        auto insets = screen->tableView_->contentInset();
        // A keyboard 300 high gives an inset of 320, which lets the last rows scroll clear of it.
        // The inset is set before the scroll is asked for, as the scroll needs that room.
        insets.bottom = platform::Keyboard::endFrame(note).size.height + 20;
        screen->tableView_->setContentInset(insets);
        screen->scrollToFirstResponderCellIfNeeded();
    });
    center.addObserver(this, platform::kKeyboardWillHideNotification, [weak](const platform::Notification&) {
        auto screen = weak.lock();
        if (!screen || !screen->tableView_)
            return;
        screen->tableView_->setContentInset({});
        screen->tableView_->setScrollIndicatorInsets({});
    });
}

void NormalReviewCreateViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
}

void NormalReviewCreateViewController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    // Gone for good when it left its stack or its presentation; a screen
    // pushed over it leaves it in place.
    auto navigation = navigationController();
    const bool inStack = navigation
        && std::find(navigation->viewControllers().begin(), navigation->viewControllers().end(), sharedFromThis())
            != navigation->viewControllers().end();
    if (!inStack || !view()->window()) {
        if (!inStack) {
            // Closures may keep the object alive for a while after it left its stack, so its
            // lifetime alone does not stop late answers; isGone() does.
            closed_ = true;
            platform::NotificationCenter::defaultCenter().removeObserver(this);
        }
    }
}

void NormalReviewCreateViewController::hideKeyboard()
{
    if (auto* window = view()->window())
        if (auto* responder = window->firstResponder())
            responder->resignFirstResponder();
}

// --- Loading and showing ---

void NormalReviewCreateViewController::loadDataFromCache(bool)
{
    std::weak_ptr<NormalReviewCreateViewController> weak
        = std::static_pointer_cast<NormalReviewCreateViewController>(sharedFromThis());
    reviewrequests::loadForm(formId_, 3,
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            auto screen = weak.lock();
            if (!screen || screen->isGone())
                return;
            hideHudInView(screen->tableView_);
            // Tested before the message, so this status wins even when an error text comes with
            // it. The form is not shown and the send button is taken away, leaving nothing to
            // send.
            if (status == kReviewStatusTooOld) {
                QRBLowVersionView::showInView(screen->view());
                screen->navigationItem().setRightBarButtonItems({});
                return;
            }
            // From here on a table without cells has one section again, which carries the message
            // cell chosen below.
            screen->isFirstTimeRunning_ = false;
            if (message) {
                screen->emptyCell_ = screen->accessFailCell_;
                AlertBox::showMessage(*message, 2);
            } else {
                screen->emptyCell_ = screen->noContentCell_;
                screen->updateUIWith(data);
            }
            // updateUIWith reloads the table itself, but a failure does not pass through it, and
            // the failure cell needs this reload to appear.
            screen->tableView_->reloadData();
        });
}

void NormalReviewCreateViewController::updateUIWith(const Json& form, bool)
{
    *data_ = form.is_object() ? Json(form) : Json::object();
    *dataForCells_ = jsonArrayAtPath(*data_, "children");
    // Both are needed again when sending: the id goes into the packed body and the type into the
    // create or update request.
    categoryID_ = jsonStringAtPath(*data_, "id");
    categoryType_ = jsonStringAtPath(*data_, "type");
    // Stable, so fields of equal weight keep the order they came in: weights 2, 1, 1 give the
    // second field, the third, then the first.
    std::stable_sort(dataForCells_->begin(), dataForCells_->end(), [](const Json& a, const Json& b) {
        return reviewIntegerValue(jsonObjectAtPath(a, "weight")) < reviewIntegerValue(jsonObjectAtPath(b, "weight"));
    });
    // The table may still show these cells. They leave it before cells_ drops them; slots whose
    // cell was never made are null.
    for (const auto& cell : cells_)
        if (cell)
            cell->removeFromSuperview();
    // The fields to show; their cells are made as the table first shows them
    // (or a send needs them all), so a long form opens at the cost of what
    // shows.
    Json shown = Json::array();
    bool hasScopeList = false;
    for (const auto& field : *dataForCells_) {
        // A subform that is only being read leaves out the fields that have no text to show.
        if (isSubformMode() && !canEdit_ && reviewValueText(field).empty())
            continue;
        hasScopeList = hasScopeList || stringToEnum(cellTypeValueFromDict(field, canEdit_)) == ReviewFieldType::ScopeList;
        shown.push_back(field);
    }
    scopeIndex_.reset();
    // The notified parties get a field of their own only when a list was handed over and the form
    // has no such field already. An empty form gets none, as a single extra cell would hide the
    // "no content" message.
    if (!shown.empty() && !isSubformMode() && !hasScopeList && !scopeIDList_->empty()) {
        // Taken before the push: with five fields shown the index is 5, the place the new field is
        // about to get.
        scopeIndex_ = shown.size();
        shown.push_back(scopeListCellDict());
    }
    *shownFields_ = std::move(shown);
    // One empty slot per shown field. Both lists must stay the same length and in the same order,
    // since cellAt reads them with one index.
    cells_.assign(shownFields_->size(), nullptr);
    scopeListCell_ = nullptr;
    // A caller that gave no title (the developers' test screen) gets the
    // form's own name.
    if (longNavigationTitle(*this).empty() && !jsonStringAtPath(*data_, "name").empty())
        setLongNavigationTitle(*this, jsonStringAtPath(*data_, "name"));
    if (tableView_)
        tableView_->reloadData();
    // Filling the form is not an edit by the user, so leaving now should not raise the save
    // prompt.
    dataHasBeenChanged_ = false;
    setRightEnabled(true);
}

// Makes the cell the first time its index is asked for and returns the same one afterwards, so
// typed values survive scrolling. An index past the end gives null. In the expense-item mode
// updateAllCells has filled the slots already, and nothing is made here.
std::shared_ptr<ReviewTableViewCell> NormalReviewCreateViewController::cellAt(std::size_t index)
{
    if (index >= cells_.size())
        return nullptr;
    if (!cells_[index]) {
        cells_[index] = cellWithDictionary((*shownFields_)[index]);
        // An empty scopeIndex_ equals no index, so a form without the extra field leaves
        // scopeListCell_ null.
        if (scopeIndex_ == index)
            scopeListCell_ = cells_[index];
    }
    return cells_[index];
}

// Makes the cells that have not been shown yet. Validating and sending go through here, because a
// required field the user never scrolled to must still be checked and sent; loops that should
// touch just the existing cells use cells_ and skip nulls.
const std::vector<std::shared_ptr<ReviewTableViewCell>>& NormalReviewCreateViewController::cells()
{
    for (std::size_t i = 0; i < cells_.size(); ++i)
        cellAt(i);
    return cells_;
}

std::shared_ptr<ReviewTableViewCell> NormalReviewCreateViewController::scopeListCell()
{
    return scopeIndex_ ? cellAt(*scopeIndex_) : nullptr;
}

Json NormalReviewCreateViewController::scopeListCellDict() const
{
    // Describes the extra field in the form the server's own fields have, so the usual cell code
    // can show it. It is appended after the sort, so its weight does not decide its place.
    return { { "id", "scopeList" }, { "type", "scopeList" }, { "name", "人员选择" }, { "children", Json::array() },
        { "version", "3" }, { "weight", "10000000" }, { "value", *scopeIDList_ },
        { "properties",
            { { "placeholder", "审批通过后通知以下人/部门" }, { "displayName", "通知对象 (被通知人可以看到全部详情)" },
                { "required", false }, { "selectType", "1" } } } };
}

std::shared_ptr<ReviewTableViewCell> NormalReviewCreateViewController::cellWithDictionary(const Json& field)
{
    auto cell = ReviewTableViewCell::cellWithDict(field, canEdit_);
    std::weak_ptr<NormalReviewCreateViewController> weak
        = std::static_pointer_cast<NormalReviewCreateViewController>(sharedFromThis());
    cell->becomeFirstResponderBlock = [weak](ReviewTableViewCell& focused) {
        if (auto screen = weak.lock())
            screen->focusChanged(focused);
    };
    cell->valueChangedBlock = [weak](ReviewTableViewCell&, const Json& value) {
        auto screen = weak.lock();
        if (!screen)
            return;
        // An absent value does not count as an edit, but the row may still have changed its
        // height, so the refresh below runs either way.
        if (!isAbsent(value))
            screen->dataHasBeenChanged_ = true;
        screen->reloadTableView();
    };
    return cell;
}

void NormalReviewCreateViewController::focusChanged(ReviewTableViewCell& focused)
{
    std::shared_ptr<ReviewTableViewCell> kept;
    // Goes through cells_ and not cells(): a cell that was never made cannot be expanded, and
    // making it here would defeat the lazy creation. The matching shared pointer is kept because
    // the caller gives a plain reference and firstResponderCell_ needs something to watch.
    for (const auto& cell : cells_) {
        if (!cell)
            continue;
        if (cell.get() == &focused)
            kept = cell;
        else if (cell->answersSetExpanded())
            cell->setExpanded(false);
    }
    firstResponderCell_ = kept;
    // A cell that expands in its row puts away the keyboard a text field may have left open.
    if (focused.answersSetExpanded())
        hideKeyboard();
    reloadTableView();
    if (!tableView_)
        return;
    // The row grows to its new height only with the coming height refresh:
    // what it will need counts, not what it has.
    auto rect = focused.convertRect(focused.visibleRect(), tableView_.get());
    const double top = focused.convertRect(focused.bounds(), tableView_.get()).origin.y;
    // With the row's top at 300, a height of 44 now and 260 needed, this gives max(344, 560) =
    // 560. A table 500 high at offset 0 then scrolls, which the present bottom of 344 would not
    // have caused.
    const double bottom = std::max(rect.origin.y + rect.size.height, top + focused.contentHeight());
    if (bottom > tableView_->contentOffset().y + tableView_->bounds().size.height)
        scrollToFirstResponderCellIfNeeded();
}

void NormalReviewCreateViewController::reloadTableView()
{
    std::weak_ptr<NormalReviewCreateViewController> weak
        = std::static_pointer_cast<NormalReviewCreateViewController>(sharedFromThis());
    platform::RunLoop::main().schedule(delayKey("heights"), 0.05, [weak] {
        auto screen = weak.lock();
        if (!screen || !screen->tableView_)
            return;
        // An empty pair of updates makes the table ask for the row heights again without
        // rebuilding its cells, so the field being typed in keeps its focus.
        screen->tableView_->beginUpdates();
        screen->tableView_->endUpdates();
    });
}

void NormalReviewCreateViewController::scrollToFirstResponderCellIfNeeded()
{
    std::weak_ptr<NormalReviewCreateViewController> weak
        = std::static_pointer_cast<NormalReviewCreateViewController>(sharedFromThis());
    // The wait of 0.1 s is longer than the 0.05 s of the height refresh, so when focusChanged asks
    // for both the row has its new height before the table scrolls to it.
    platform::RunLoop::main().schedule(delayKey("scroll"), 0.1, [weak] {
        auto screen = weak.lock();
        if (!screen || !screen->tableView_)
            return;
        // A form shown in the meantime may have dropped the cell; the weak pointer is then empty
        // and there is nothing to scroll to.
        auto cell = screen->firstResponderCell_.lock();
        if (!cell)
            return;
        // The cell's index is its section, and a section has a single row, so cell 3 is row 0 of
        // section 3.
        for (std::size_t i = 0; i < screen->cells_.size(); ++i)
            if (screen->cells_[i] == cell)
                screen->tableView_->scrollToRow(platform::IndexPath::forRow(0, static_cast<int>(i)),
                    platform::TableViewScrollPosition::Bottom, true);
    });
}

// --- Table ---

int NormalReviewCreateViewController::numberOfSections(platform::TableView&)
{
    // Without cells there is either nothing yet, during the first load, or one section for the
    // message cell.
    if (!cells_.empty())
        return static_cast<int>(cells_.size());
    return isFirstTimeRunning_ ? 0 : 1;
}

int NormalReviewCreateViewController::numberOfRows(platform::TableView&, int)
{
    return 1;
}

std::shared_ptr<platform::TableViewCell> NormalReviewCreateViewController::cellForRow(platform::TableView&,
    const platform::IndexPath& indexPath)
{
    if (cells_.empty()) {
        auto empty = emptyCell_.lock();
        return empty ? empty : noContentCell_;
    }
    return cellAt(static_cast<std::size_t>(indexPath.section));
}

std::optional<double> NormalReviewCreateViewController::heightForRow(platform::TableView& table,
    const platform::IndexPath& indexPath)
{
    // The message row nearly fills the table, so its centred text sits in the middle: a table 500
    // high gives 499. A very low table still gives 44.
    if (cells_.empty())
        return std::max(44.0, table.bounds().size.height - 1);
    // Measuring makes the cell. The estimated height set in viewDidLoad is what keeps this to the
    // rows coming into view.
    return cellAt(static_cast<std::size_t>(indexPath.section))->contentHeight();
}

bool NormalReviewCreateViewController::shouldHighlightRow(platform::TableView&, const platform::IndexPath& indexPath)
{
    if (cells_.empty())
        return false;
    return cellAt(static_cast<std::size_t>(indexPath.section))->answersSetExpanded();
}

// --- Leaving ---

bool NormalReviewCreateViewController::checkInputValueEmpty()
{
    // Stops at the first given value, but cells() has made the whole form by then.
    for (const auto& cell : cells())
        if (isPresentValue(cell->getCellInput()))
            return false;
    return true;
}

void NormalReviewCreateViewController::backButtonPressed()
{
    hideKeyboard();
    // An item is handed back only by "保存": leaving it asks nothing.
    if (isReimBurse()) {
        dismissViewController();
        return;
    }
    // Nothing to lose means no prompt: either no field holds a value, or the values are still
    // those the form was opened with.
    if (checkInputValueEmpty() || !dataHasBeenChanged_) {
        dismissViewController();
        return;
    }
    std::weak_ptr<NormalReviewCreateViewController> weak
        = std::static_pointer_cast<NormalReviewCreateViewController>(sharedFromThis());
    auto sheet = platform::AlertController::create({}, {}, platform::AlertControllerStyle::ActionSheet);
    sheet->addAction(platform::AlertAction::create(kDeletePromptTitle, platform::AlertActionStyle::Destructive,
        [weak](platform::AlertAction&) {
            auto screen = weak.lock();
            // Asked when the action is chosen, not when the sheet opens, as a request may be under
            // way by then.
            if (!screen || screen->sending_)
                return;
            // A new approval has no stored record yet, so closing the screen is enough; an
            // existing one has to be deleted on the server first.
            if (screen->isCreateMode())
                screen->dismissViewController();
            else
                screen->deleteReview();
        }));
    sheet->addAction(platform::AlertAction::create(kSavePromptTitle, platform::AlertActionStyle::Default,
        [weak](platform::AlertAction&) {
            if (auto screen = weak.lock())
                screen->saveReview();
        }));
    sheet->addAction(platform::AlertAction::create(kCancelTitle, platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

void NormalReviewCreateViewController::dismissViewController()
{
    // Set before any transition starts, so an answer arriving during the animation no longer
    // touches the screen.
    closed_ = true;
    auto navigation = navigationController();
    // Popping is right only when this screen is on top and another lies below it. As the sole
    // screen of its stack it is closed through whoever presented that stack, and failing that by
    // the general helper at the end.
    if (navigation && navigation->viewControllers().size() > 1 && navigation->viewControllers().back() == sharedFromThis()) {
        navigation->popViewController(true);
        return;
    }
    // A screen inside a navigation controller is presented as part of it, so the presenter is
    // asked of the controller and not of the screen.
    if (auto presenter = (navigation ? std::static_pointer_cast<platform::ViewController>(navigation) : sharedFromThis())
                             ->presentingViewController()) {
        presenter->dismissViewController(true);
        return;
    }
    popOrDismissTop(true);
}

void NormalReviewCreateViewController::testApprovalExist()
{
    std::weak_ptr<NormalReviewCreateViewController> weak
        = std::static_pointer_cast<NormalReviewCreateViewController>(sharedFromThis());
    reviewrequests::loadForm(jsonStringAtPath(*data_, "id"), 1,
        [weak](const Json&, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            auto screen = weak.lock();
            // No message means the form could be loaded, and the user is not disturbed.
            if (!screen || screen->isGone() || !message)
                return;
            // The status is optional and is tested before it is read. A status of "30511" with a
            // message leads to the alert that closes the screen; the same message without a status
            // is just shown.
            const bool formGone = status
                && std::find(std::begin(kFormGoneStatuses), std::end(kFormGoneStatuses), *status)
                    != std::end(kFormGoneStatuses);
            if (!formGone) {
                AlertBox::showMessage(*message, 2);
                return;
            }
            auto alert = platform::AlertController::create({}, *message, platform::AlertControllerStyle::Alert);
            alert->addAction(platform::AlertAction::create(kConfirmTitle, platform::AlertActionStyle::Default,
                [weak](platform::AlertAction&) {
                    if (auto shown = weak.lock())
                        shown->dismissViewController();
                }));
            screen->presentViewController(alert, true);
        });
}

// --- Sending ---

std::string NormalReviewCreateViewController::validateInput()
{
    // Stops at the first cell that objects, in the order shown, so the user gets one message at a
    // time. An empty result means the form may be sent.
    for (const auto& cell : cells()) {
        std::string message = cell->validateCell();
        if (!message.empty())
            return message;
    }
    return {};
}

void NormalReviewCreateViewController::send(bool save)
{
    // Keeps a second tap from starting a second request, and a closed screen from starting one at
    // all.
    if (sending_ || closed_)
        return;
    hideKeyboard();
    // Kept from the moment of the tap: the upload takes time, and the choice between create and
    // update must not change on the way.
    const bool wasCreate = isCreateMode();
    std::string message = validateInput();
    // Compared in fen as whole numbers, so an amount of 0 is refused without rounding questions.
    // It is asked only when the cells themselves raised no objection.
    if (message.empty() && isReimBurse() && reimMoneyCell_
        && reimmoney::fenFromJson(reimMoneyCell_->getCellInput()) <= 0)
        message = kAmountMustBePositive;
    if (!message.empty()) {
        AlertBox::showMessage(message, 2);
        return;
    }
    // Raised after validation, so that a refused form can be corrected and sent again. From here
    // each way to fail has to pass through sendFinished, or the form would stay locked.
    sending_ = true;
    setRightEnabled(false);
    showHudInView(view(), "");
    auto self = std::static_pointer_cast<NormalReviewCreateViewController>(sharedFromThis());
    // The closure holds the screen strongly, so it lives at least until the uploads begin; from
    // then on a weak pointer is enough, and closing the screen drops the rest.
    platform::DispatchQueue::main().asyncAfter(0.2, [self, save, wasCreate] {
        std::weak_ptr<NormalReviewCreateViewController> weak = self;
        if (self->isReimBurse()) {
            self->batchUploadCellsImagesForReim(self->otherCells_, std::make_shared<Json>(Json::array()),
                [weak](bool success, Json entries) {
                    if (auto screen = weak.lock(); screen && !screen->isGone())
                        screen->reimSent(success, entries);
                });
            return;
        }
        self->batchUploadCellsImages([weak, save, wasCreate](bool success, Json body) {
            auto screen = weak.lock();
            if (!screen || screen->isGone())
                return;
            if (!success) {
                screen->sendFinished();
                return;
            }
            // A subform sends nothing to the server: its body goes to the screen that opened it,
            // along with the form it was filled from.
            if (screen->isSubformMode()) {
                hideHudInView(screen->view());
                screen->sending_ = false;
                // The call goes through a copy, so the function stays valid even if the member is
                // replaced or cleared while it runs.
                auto block = screen->subformSucessBlock;
                block(screen->reviewAPI(), *screen->data_, body);
                screen->dismissViewController();
                return;
            }
            screen->sendBody(save, wasCreate, std::move(body));
        });
    });
}

// Takes back the three things send set: the flag, the disabled button and the cover.
void NormalReviewCreateViewController::sendFinished()
{
    sending_ = false;
    setRightEnabled(true);
    hideHudInView(view());
}

void NormalReviewCreateViewController::batchUploadCellsImages(std::function<void(bool, Json)> completion)
{
    std::vector<std::shared_ptr<ReviewTableViewCell>> list;
    const auto scope = scopeListCell();
    // The appended scope field stays out of the packer, because sendBody adds it to the finished
    // body itself. Without such a field scope is null, no made cell equals it, and the whole list
    // is taken.
    for (const auto& cell : cells())
        if (cell != scope)
            list.push_back(cell);
    // Made afresh for every attempt: a retry after a failure starts from
    // nothing.
    uploadCellImages(std::move(list), 0, std::make_shared<ReviewFormPacker>(), std::move(completion));
}

void NormalReviewCreateViewController::uploadCellImages(std::vector<std::shared_ptr<ReviewTableViewCell>> remaining,
    std::size_t next, std::shared_ptr<ReviewFormPacker> packer, std::function<void(bool, Json)> completion)
{
    // Cells with nothing to upload are packed at once, in order, up to the
    // next one that uploads.
    while (next < remaining.size() && remaining[next]->uploadDataSync())
        packCell(*remaining[next++], *packer);
    // This is also the end for an empty form, or for one where nothing needs uploading; completion
    // then runs before the first call returns.
    if (next >= remaining.size()) {
        completion(true, packer->takeBody(categoryID_));
        return;
    }
    auto cell = remaining[next];
    std::weak_ptr<NormalReviewCreateViewController> weak
        = std::static_pointer_cast<NormalReviewCreateViewController>(sharedFromThis());
    // Shared, since the flag has to be one and the same for all copies of the callback.
    auto called = std::make_shared<bool>(false);
    cell->uploadDataAsync([weak, remaining = std::move(remaining), next, packer, completion, cell, called](bool success) mutable {
        // A cell that reports twice is heard once.
        if (*called)
            return;
        *called = true;
        auto screen = weak.lock();
        if (!screen)
            return;
        if (!success) {
            completion(false, packer->body(screen->categoryID_));
            return;
        }
        // For a text, an image and another text, the loop packs the first and stops. The image is
        // packed here after its upload, and the call below starts at index 2, packs the last text
        // and completes. The fields so keep their order however long an upload takes.
        packCell(*cell, *packer);
        screen->uploadCellImages(std::move(remaining), next + 1, std::move(packer), std::move(completion));
    });
}

void NormalReviewCreateViewController::packCell(ReviewTableViewCell& cell, ReviewFormPacker& packer)
{
    const Json value = cell.getCellInput();
    // A period also needs its total and its hour mode, which the plain value does not carry. If
    // the cell has the type but not the class, the cast gives null and it is packed like the other
    // fields.
    auto* period = cell.cellType() == ReviewFieldType::Period ? dynamic_cast<ReviewTableViewCell_period*>(&cell) : nullptr;
    if (period)
        packer.packPeriod(cell.typeID(), value, period->totalCount(), period->hourMode());
    else
        packer.pack(cell.typeID(), cell.cellType(), value);
}

void NormalReviewCreateViewController::sendBody(bool save, bool wasCreate, Json body)
{
    // This call also makes the cell if the user never scrolled to it, and cellAt then sets
    // scopeListCell_, which the lines below rely on.
    if (scopeListCell()) {
        // Until the scope field's own cell is there, the scope handed over
        // is sent as it came.
        Json scope = scopeListCell_->cellType() == ReviewFieldType::ScopeList ? scopeListCell_->getCellInput() : *scopeIDList_;
        body[scopeListCell_->typeID().empty() ? "scopeList" : scopeListCell_->typeID()] = scope;
    }
    std::weak_ptr<NormalReviewCreateViewController> weak
        = std::static_pointer_cast<NormalReviewCreateViewController>(sharedFromThis());
    auto done = [weak, save](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
        auto screen = weak.lock();
        if (!screen || screen->isGone())
            return;
        // Unlocked on both outcomes and before anything else: after an error the user can correct
        // the form and try again.
        screen->sendFinished();
        if (message) {
            AlertBox::showMessage(*message, 2);
            return;
        }
        if (save) {
            AlertBox::showMessage(kSavedMessage, 2);
            platform::NotificationCenter::defaultCenter().post(kTwoCardListUpdate);
            screen->dismissViewController();
            return;
        }
        // The form stays in the stack below the detail. Its values are stored now, so going back
        // and leaving raises no prompt, and the id taken over here is the one later updates and
        // deletions are addressed to.
        screen->dataHasBeenChanged_ = false;
        screen->formId_.clear();
        screen->reviewID_ = jsonStringAtPath(data, "id");
        auto detail = QZPlaceholderViewController::screenOrPlaceholder(kReviewDetailVC, data, "审批详情");
        if (auto navigation = screen->navigationController())
            navigation->pushViewController(detail, true);
        platform::NotificationCenter::defaultCenter().post(kTwoCardListUpdate);
    };
    // Creating has no record id to name yet; updating names the record by reviewID_.
    if (wasCreate)
        reviewrequests::createReview(categoryType_, body, std::move(done));
    else
        reviewrequests::updateReview(categoryType_, reviewID_, body, std::move(done));
}

void NormalReviewCreateViewController::deleteReview()
{
    // Shares sending_ with send, so a deletion and a send cannot overlap. The right button stays
    // enabled meanwhile, but its tap ends at the same test in send.
    if (sending_ || closed_)
        return;
    sending_ = true;
    showHudInView(view());
    std::weak_ptr<NormalReviewCreateViewController> weak
        = std::static_pointer_cast<NormalReviewCreateViewController>(sharedFromThis());
    reviewrequests::deleteReview(reviewID_,
        [weak](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto screen = weak.lock();
            if (!screen || screen->isGone())
                return;
            screen->sending_ = false;
            hideHudInView(screen->view());
            // After a failed deletion the form stays open with its values.
            if (message) {
                AlertBox::showMessage(*message, 2);
                return;
            }
            platform::NotificationCenter::defaultCenter().post(kTwoCardListUpdate);
            AlertBox::showMessage(kDeletedMessage, 2);
            screen->dismissViewController();
        });
}

// --- The expense-item mode ---

Json NormalReviewCreateViewController::reimMoneyDict() const
{
    // The amount is not part of the category's fields, so its field is put together here: required
    // and with two decimals. A value is added only when the item brought an amount; otherwise the
    // field starts empty.
    Json field = { { "id", kReimMoneyId }, { "type", "number" }, { "name", kReimMoneyName }, { "weight", "1" },
        { "children", Json::array() }, { "DecimalsLimited", 2 },
        { "properties", { { "unit", "元" }, { "required", 1 } } } };
    if (!reimAmount_.empty())
        field["value"] = reimAmount_;
    return field;
}

void NormalReviewCreateViewController::setUpReimMode()
{
    std::weak_ptr<NormalReviewCreateViewController> weak
        = std::static_pointer_cast<NormalReviewCreateViewController>(sharedFromThis());
    // An item shown for reading gets the menu for deleting and editing only when its opener
    // allowed it.
    if (!canEdit_ && hasEditEntry_) {
        moreButton_ = barButtonWithImage(reviewBundleImage(kMoreImage), [weak](platform::BarButtonItem&) {
            if (auto screen = weak.lock())
                screen->edit();
        });
        moreButton_->setAccessibilityLabel(kMoreImage);
        navigationItem().setRightBarButtonItem(moreButton_);
    }
    // Without an item of its own the screen offers the stored categories. With one, the item
    // itself serves as the tree, so the one category it offers is its own.
    if (isCreateMode() || reviewID_.empty() || reimDict_->empty()) {
        if (longNavigationTitle(*this).empty())
            setLongNavigationTitle(*this, kAddItemTitle);
        updateReimUIWith(reimclaim::storedCategoryTree());
    } else {
        updateReimUIWith(*reimDict_);
    }
}

void NormalReviewCreateViewController::updateReimUIWith(const Json& tree)
{
    Json filtered = reimclaim::filterSourceData(tree);
    *dataForReim_ = isAbsent(filtered) ? Json::object() : filtered;
    if (categoryCell_)
        categoryCell_->removeFromSuperview();
    if (reimMoneyCell_)
        reimMoneyCell_->removeFromSuperview();
    Json categoryField = *dataForReim_;
    categoryField["type"] = "reimburse";
    categoryCell_ = ReviewTableViewCell::cellWithDict(categoryField, canEdit_);
    reimMoneyCell_ = ReviewTableViewCell::cellWithDict(reimMoneyDict(), canEdit_);
    reimMoneyCell_->textField()->setAccessibilityIdentifier(kReimMoneyId);
    // The pair is settled in three steps, a later one overriding an earlier: the first pair
    // received, the first pair the wheel offers, and the pair of an existing item.
    category0ID_.clear();
    category1ID_.clear();
    Json bigs = jsonArrayAtPath(tree, "children");
    if (!bigs.empty()) {
        category0ID_ = jsonStringAtPath(bigs[0], "id");
        Json smalls = jsonArrayAtPath(bigs[0], "children");
        if (!smalls.empty())
            category1ID_ = jsonStringAtPath(smalls[0], "id");
    }
    // The first pair as received may have been filtered out or sorted away:
    // the wheel shows the first pair of what it offers, so that is chosen.
    if (auto shown = categoryCell_->getCellInput(); shown.is_object()) {
        category0ID_ = jsonStringAtPath(shown, "category0_ID");
        category1ID_ = jsonStringAtPath(shown, "category1_ID");
    }
    // An existing item keeps its own pair.
    if (!isCreateMode() && !reimDict_->empty()) {
        category0ID_ = jsonStringAtPath(*reimDict_, "children/0/id");
        category1ID_ = jsonStringAtPath(*reimDict_, "children/0/children/0/id");
    }
    // Without categories there are no fields to fill, so the form cannot be sent.
    setRightEnabled(!bigs.empty());
    // Must come last, because it picks the fields by the two ids settled above.
    updateAllCells();
}

Json NormalReviewCreateViewController::dictOfCategory0() const
{
    if (category0ID_.empty())
        return jsonAbsent();
    // Searches the filtered tree, so an id that was filtered out gives an absent value although it
    // was set. dictOfCategory1 then finds nothing either, and the form shows no fields beyond
    // category and amount.
    for (const auto& big : jsonArrayAtPath(*dataForReim_, "children"))
        if (jsonStringAtPath(big, "id") == category0ID_)
            return big;
    return jsonAbsent();
}

Json NormalReviewCreateViewController::dictOfCategory1() const
{
    Json big = dictOfCategory0();
    if (category1ID_.empty() || !big.is_object())
        return jsonAbsent();
    for (const auto& small : jsonArrayAtPath(big, "children"))
        if (jsonStringAtPath(small, "id") == category1ID_)
            return small;
    return jsonAbsent();
}

void NormalReviewCreateViewController::updateAllCells()
{
    // Only the category's own fields are made anew. The category and amount cells stay, so
    // choosing another category does not lose the amount already typed.
    for (const auto& cell : otherCells_)
        cell->removeFromSuperview();
    otherCells_.clear();
    Json fields = jsonArrayAtPath(dictOfCategory1(), "children");
    if (!fields.empty()) {
        // Some trees hold the fields one level deeper, under the first child. When that child has
        // children of its own they are the fields; otherwise the list is used as it is.
        Json nested = jsonArrayAtPath(fields[0], "children");
        if (!nested.empty())
            fields = nested;
    }
    for (const auto& field : fields) {
        if (!field.is_object())
            continue;
        // Editing takes each field object; reading takes those that one of the two tests lets
        // through.
        if (canEdit_ || isEmptyValueCell(field) || isReasonHiddenCell(field))
            otherCells_.push_back(ReviewTableViewCell::cellWithDict(field, canEdit_));
    }
    std::weak_ptr<NormalReviewCreateViewController> weak
        = std::static_pointer_cast<NormalReviewCreateViewController>(sharedFromThis());
    // Unlike updateUIWith this fills cells_ with finished cells at once. shownFields_ gets their
    // dictionaries in the same order, so the shared table code works for both modes.
    cells_.clear();
    Json shown = Json::array();
    for (const auto& cell : { categoryCell_, reimMoneyCell_ }) {
        if (cell) {
            cells_.push_back(cell);
            shown.push_back(cell->dict());
        }
    }
    for (const auto& cell : otherCells_) {
        cells_.push_back(cell);
        shown.push_back(cell->dict());
    }
    *shownFields_ = std::move(shown);
    // This mode has no scope field; an index left from before would point at an ordinary cell.
    scopeIndex_.reset();
    scopeListCell_ = nullptr;
    for (const auto& cell : cells_) {
        cell->becomeFirstResponderBlock = [weak](ReviewTableViewCell& focused) {
            if (auto screen = weak.lock())
                screen->focusChanged(focused);
        };
        // Kept as a plain bool, so the handler stored in the cell does not hold the cell itself.
        const bool isCategory = cell == categoryCell_;
        cell->valueChangedBlock = [weak, isCategory](ReviewTableViewCell&, const Json& value) {
            auto screen = weak.lock();
            if (!screen)
                return;
            if (!isAbsent(value))
                screen->dataHasBeenChanged_ = true;
            screen->reloadTableView();
            // A new choice on the wheel stores its pair and swaps the fields below it. Values of
            // other types leave the fields as they are.
            if (isCategory && value.is_object()) {
                screen->category0ID_ = jsonStringAtPath(value, "category0_ID");
                screen->category1ID_ = jsonStringAtPath(value, "category1_ID");
                screen->updateAllCells();
            }
        };
    }
    if (tableView_)
        tableView_->reloadData();
}

// Handles the first cell, then calls itself with the rest, so entries come out in the order of the
// fields. It receives the category's fields alone; category and amount are read at the end by
// getReimDetailWithCellData. entries is shared, so the steps add to one array.
void NormalReviewCreateViewController::batchUploadCellsImagesForReim(
    std::vector<std::shared_ptr<ReviewTableViewCell>> remaining, std::shared_ptr<Json> entries,
    std::function<void(bool, Json)> completion)
{
    if (remaining.empty()) {
        completion(true, std::move(*entries));
        return;
    }
    auto cell = remaining.front();
    remaining.erase(remaining.begin());
    std::weak_ptr<NormalReviewCreateViewController> weak
        = std::static_pointer_cast<NormalReviewCreateViewController>(sharedFromThis());
    auto called = std::make_shared<bool>(false);
    cell->uploadDataAsync([weak, cell, remaining = std::move(remaining), entries, completion, called](bool success) mutable {
        if (*called)
            return;
        *called = true;
        auto screen = weak.lock();
        if (!screen)
            return;
        if (!success) {
            completion(false, Json::array());
            return;
        }
        // Stays empty for cells that are not periods, which tells a missing count from a count of
        // 0.
        std::optional<std::int64_t> halfCount;
        if (auto* period = dynamic_cast<ReviewTableViewCell_period*>(cell.get()))
            halfCount = period->totalCount();
        entries->push_back(reimclaim::collectedFieldEntry(cell->dict(), cell->getCellInput(), halfCount));
        screen->batchUploadCellsImagesForReim(std::move(remaining), std::move(entries), std::move(completion));
    });
}

Json NormalReviewCreateViewController::getReimDetailWithCellData(const Json& entries)
{
    Json big = dictOfCategory0();
    // Without a known category there is no item to build, and the absent result keeps reimSent
    // from calling saveItem.
    if (category0ID_.empty() || !big.is_object())
        return jsonAbsent();
    std::string amount = reimMoneyCell_ ? ReviewFormPacker::convertObj2String(reimMoneyCell_->getCellInput()) : "";
    return reimclaim::itemDictionary(big, dictOfCategory1(), entries, amount);
}

void NormalReviewCreateViewController::reimSent(bool success, const Json& entries)
{
    // Comes before the test, so a failed upload unlocks the form and leaves it open for another
    // try.
    sendFinished();
    if (!success)
        return;
    Json item = getReimDetailWithCellData(entries);
    if (!isAbsent(item) && saveItem) {
        // Called through a copy, as the receiver may drop or replace saveItem while it runs.
        auto block = saveItem;
        block(item);
    }
    dismissViewController();
}

void NormalReviewCreateViewController::edit()
{
    std::weak_ptr<NormalReviewCreateViewController> weak
        = std::static_pointer_cast<NormalReviewCreateViewController>(sharedFromThis());
    auto sheet = platform::AlertController::create({}, {}, platform::AlertControllerStyle::ActionSheet);
    sheet->addAction(platform::AlertAction::create(kDeleteItemTitle, platform::AlertActionStyle::Destructive,
        [weak](platform::AlertAction&) {
            auto screen = weak.lock();
            // The screen cannot delete the item itself; that is up to the block its opener gave.
            // Without one the choice does nothing and the screen stays.
            if (!screen || !screen->deleteItem)
                return;
            auto block = screen->deleteItem;
            block();
            screen->dismissViewController();
        }));
    sheet->addAction(platform::AlertAction::create(kEditItemTitle, platform::AlertActionStyle::Default,
        [weak](platform::AlertAction&) {
            if (auto screen = weak.lock())
                screen->editReim();
        }));
    sheet->addAction(platform::AlertAction::create(kCancelTitle, platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

void NormalReviewCreateViewController::editReim()
{
    // The tree of a shown item has the item as its first child. If the filter left none, there is
    // nothing to edit.
    Json first = jsonObjectAtPath(*dataForReim_, "children/0");
    if (!first.is_object())
        return;
    auto editor = initWithReimItem(std::make_shared<QZSingleReimItem>(first));
    // Set before the editor's view loads, because viewDidLoad reads it to decide on the buttons
    // and the cells. The two blocks are passed on so that the opener hears from the editor as it
    // would have from this screen.
    editor->canEdit_ = true;
    editor->saveItem = saveItem;
    editor->deleteItem = deleteItem;
    setLongNavigationTitle(*editor, longNavigationTitle(*this));
    auto navigation = navigationController();
    if (navigation && !navigation->viewControllers().empty()) {
        // The editor takes this screen's place in the stack, so going back leads past it to the
        // screen before, and answers still coming here are ignored.
        closed_ = true;
        replaceTopViewController(navigation, editor);
    } else {
        openViewController(editor);
    }
}
