/*
 * Shows one approval record as a two-section table, with the buttons the current user may use on
 * it. A record either arrives through setDict, which makes this a confirmation before submitting,
 * or is fetched by type and id once the view loads. Both ways end in layoutRecord, which turns the
 * JSON in dict_ into rows, ids and buttons. Approve, reject, delete, submit and save share one
 * flag, acting_, taken by beginAction and given back by endAction when the reply comes. Replies
 * hold the screen weakly and look at isGone before navigating, so a late answer cannot move a user
 * who has already left.
 */
#include "approvals/ReviewDetailVC.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/OAActionButtonView.h"
#include "SDK/customViews/QRBLowVersionView.h"
#include "approvals/ApprovalScreens.h"
#include "approvals/ApproveWithCommentVC.h"
#include "approvals/NormalReviewCreateViewController.h"
#include "approvals/QZAllReviewModel.h"
#include "approvals/QZSingleReimItem.h"
#include "approvals/ReimClaimCells.h"
#include "approvals/ReimReviewSimpleCell.h"
#include "approvals/ReviewFieldRules.h"
#include "approvals/ReviewRequests.h"
#include "approvals/ReviewTableViewCell.h"
#include "baseViewController/ApprovalReturnTarget.h"
#include "baseViewController/NavigationAddition.h"
#include "contacts/Contact.h"
#include "contacts/ContactContactBook.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableViewCell.h"
#include "shell/QZPlaceholderViewController.h"

namespace {

constexpr const char* kRecordUnreadable = "审批单数据有误";
// Lets viewDidLayoutSubviews and actionBar find the bar inside the footer without knowing which of
// the kept bars is in use.
constexpr int kActionBarTag = 1000;
constexpr int kNumberLabelTag = 11;
constexpr double kSectionHeader = 26;
// Fallback for a form row that has a cell but no field to measure.
constexpr double kRowHeight = 44;
constexpr double kNumberRowHeight = 44;
constexpr double kFilerRowHeight = 72;
constexpr double kFlowRowHeight = 56;
constexpr double kScopeRowHeight = 56;

platform::Color detailBackground() { return platform::Color::rgb(242, 242, 242); }

std::shared_ptr<platform::TableViewCell> detailValueCell(const std::string& title)
{
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Value1);
    cell->textLabel()->setText(title);
    cell->textLabel()->setFont(platform::Font::systemFont(15));
    cell->detailTextLabel()->setFont(platform::Font::systemFont(15));
    return cell;
}

} // namespace

// One row of section 1, in one of three kinds: a form field (cell and field set), a claim's item
// (item set), or a claim's heading (bigCategory with its name and amount). An empty cell marks the
// two claim kinds, whose cells are recycled by claimCellFor.
struct ReviewDetailVC::FormRow {
    // A field's own cell; a claim's rows get theirs as they come into view.
    std::shared_ptr<platform::TableViewCell> cell;
    // The same object as cell, kept under its own type so its contentHeight can be read and a
    // changed field traced back to its row.
    std::shared_ptr<ReviewTableViewCell> field;
    // Null for headings and form fields; that null is what keeps those rows from opening an item
    // viewer.
    std::shared_ptr<QZSingleReimItem> item;
    bool bigCategory = false;
    std::string bigName;
    std::string bigAmount;
    // Measured once per row, kept with the row it measures: a claim of many
    // items lays out without measuring every row again on each reload, and a
    // rebuilt list starts with no heights of the rows it replaced.
    std::optional<double> height;
};

// All four JSON values start as empty objects, so they can be dereferenced and searched by path
// before any reply arrives, and an empty pickedFlow_ already means that nothing was picked.
ReviewDetailVC::ReviewDetailVC()
    : dict_(std::make_unique<Json>(Json::object()))
    , systemFlow_(std::make_unique<Json>(Json::object()))
    , approvalFlow_(std::make_unique<Json>(Json::object()))
    , pickedFlow_(std::make_unique<Json>(Json::object()))
{
}

// The table may be held elsewhere for longer than this screen, so its links back are cut here. It
// is null when the view never loaded.
ReviewDetailVC::~ReviewDetailVC()
{
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
}

// Callbacks keep a weak pointer made from this one, so a pending request or a stored block does
// not keep the screen alive.
std::shared_ptr<ReviewDetailVC> ReviewDetailVC::self()
{
    return std::static_pointer_cast<ReviewDetailVC>(sharedFromThis());
}

// Handing in a record is what switches the screen to confirmation. It has to happen before
// viewDidLoad, which reads the flag to pick the flow cell's title and to decide between laying out
// and fetching. Anything but a JSON object is stored as an empty object.
void ReviewDetailVC::setDict(const Json& record)
{
    confirmation_ = true;
    *dict_ = record.is_object() ? record : Json::object();
}

// Same rule as the copying overload, but an object's tree is moved, so the caller must not go on
// reading the record it passed.
void ReviewDetailVC::setDict(Json&& record)
{
    confirmation_ = true;
    *dict_ = record.is_object() ? std::move(record) : Json::object();
}

bool ReviewDetailVC::isReimburse() const
{
    // A saved record for confirmation comes without objType: its own "type" says.
    return isReimburseType(objType_.empty() ? jsonStringAtPath(*dict_, "type") : objType_);
}

// True once dismiss has run or viewDidDisappear found the screen off its stack; viewWillAppear
// clears it again.
bool ReviewDetailVC::isGone() const
{
    return left_;
}

// --- Screen ---

void ReviewDetailVC::viewDidLoad()
{
    ViewController::viewDidLoad();
    attachBackButton(*this);
    setEdgesForExtendedLayout(platform::RectEdge::None);
    view()->setBackgroundColor(detailBackground());
    auto me = self();
    auto bounds = view()->bounds();

    tableView_ = std::make_shared<platform::TableView>(bounds, platform::TableViewStyle::Grouped);
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setCornerRadius(8);
    tableView_->setClipsToBounds(true);
    // Hidden until layoutRecord has rows to show; numberOfRows answers 0 as long as it is hidden.
    tableView_->setHidden(true);
    // Empty space as high as the action bar, so the last rows can scroll clear of it.
    // chooseActions takes it away when the chosen bar asks for that.
    bottomSpacer_ = std::make_shared<platform::View>(platform::Rect { { 0, 0 }, { bounds.size.width, kFooterHeight } });
    tableView_->setTableFooterView(bottomSpacer_);
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(me));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(me));
    view()->addSubview(tableView_);

    footerView_ = std::make_shared<platform::View>(
        platform::Rect { { 0, bounds.size.height - kFooterHeight }, { bounds.size.width, kFooterHeight } });
    // The flexible top margin keeps the footer at the bottom edge when the view's height changes.
    footerView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleTopMargin);
    footerView_->setHidden(true);
    view()->addSubview(footerView_);

    // The section 0 cells are made once here and only refilled later. They must exist before
    // layoutRecord, which in a confirmation runs at the end of this same method.
    numberCell_ = std::make_shared<platform::TableViewCell>();
    auto number = std::make_shared<platform::Label>(platform::Rect { { 15, 0 }, { bounds.size.width - 100, kNumberRowHeight } });
    number->setTag(kNumberLabelTag);
    number->setFont(platform::Font::systemFont(14));
    number->setTextColor(platform::Color::rgb(139, 144, 151));
    numberCell_->contentView()->addSubview(number);
    paidMark_ = std::make_shared<platform::Label>(platform::Rect { { bounds.size.width - 80, 8 }, { 64, 28 } });
    paidMark_->setText(kReimburseStatusNames[static_cast<int>(ApprovalStatus::Paid)]);
    paidMark_->setTextAlignment(platform::TextAlignment::Center);
    paidMark_->setTextColor(platform::Color::rgb(128, 209, 105));
    paidMark_->setBorderColor(platform::Color::rgb(128, 209, 105));
    paidMark_->setBorderWidth(1);
    paidMark_->setCornerRadius(4);
    paidMark_->setHidden(true);
    numberCell_->contentView()->addSubview(paidMark_);

    filerCell_ = std::make_shared<ReimCreatorCell>();
    filerCell_->setVcController(me);
    flowCell_ = std::make_shared<ReimReviewSimpleCell>();
    flowCell_->textLabel()->setText(confirmation_ ? ReimReviewSimpleCell::kConfirmTitle : ReimReviewSimpleCell::kRecordTitle);
    scopeCell_ = detailValueCell(kScopeTitle);
    scopeCell_->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);

    // layoutRecord goes first because it reads typeValue_ and approvalId_ out of the record. With
    // the order reversed both would still be empty, and the two flow requests would return without
    // asking anything.
    if (confirmation_) {
        setLongNavigationTitle(*this, kConfirmTitle);
        layoutRecord();
        loadFlows();
        loadFlowPermission();
    } else {
        setLongNavigationTitle(*this, kRecordTitle);
        loadRecord();
    }
}

void ReviewDetailVC::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Being shown again undoes a departure noted earlier, so actions and replies work as before.
    // The reload also refills the flow row, through cellForRow.
    left_ = false;
    if (tableView_)
        tableView_->reloadData();
}

void ReviewDetailVC::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    if (!footerView_)
        return;
    // The bar is sized when it is added; this fits it again after the footer has changed size.
    if (auto bar = footerView_->viewWithTag(kActionBarTag))
        bar->setFrame(footerView_->bounds());
}

void ReviewDetailVC::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    auto navigation = navigationController();
    // Disappearing also happens when another screen is pushed on top. The screen counts as left
    // only if it is neither on the navigation stack nor presented: with the reason screen above
    // it, it is still on the stack, so the reply to a decision can still close it.
    bool onStack = navigation
        && std::any_of(navigation->viewControllers().begin(), navigation->viewControllers().end(),
            [this](const auto& screen) { return screen.get() == this; });
    if (!onStack && !presentingViewController())
        left_ = true;
}

// --- Loading ---

void ReviewDetailVC::loadRecord()
{
    // Without an id there is nothing to fetch, and the table stays hidden.
    if (objId_.empty())
        return;
    showHudInView(view());
    std::weak_ptr<ReviewDetailVC> weak = self();
    reviewrequests::loadRecord(objType_, objId_,
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            auto screen = weak.lock();
            if (!screen)
                return;
            hideHudInView(screen->view());
            // This status is checked before the message and the data: the low-version view takes
            // over, the right-hand buttons go, and dict_ keeps what it had.
            if (status && *status == kReviewStatusTooOld) {
                QRBLowVersionView::showInView(screen->view());
                screen->navigationItem().setRightBarButtonItems({});
                return;
            }
            // A reply without an error message can still carry something other than an object; it
            // then gets the fixed text.
            if (message || !data.is_object()) {
                AlertBox::showMessage(message ? *message : std::string(kRecordUnreadable), 2);
                // The message stays readable for a second before the screen closes. A user who
                // goes back within that second has already left, so the second check keeps the
                // timer from popping another screen.
                platform::RunLoop::main().schedule(1.0, [weak] {
                    if (auto later = weak.lock(); later && !later->isGone())
                        later->dismiss();
                });
                return;
            }
            *screen->dict_ = data;
            screen->layoutRecord();
        });
}

void ReviewDetailVC::loadFlows()
{
    // Either value is enough to ask with; only when both are empty is the request skipped.
    if (typeValue_.empty() && approvalId_.empty())
        return;
    showHudInView(view());
    std::weak_ptr<ReviewDetailVC> weak = self();
    reviewrequests::loadFlows(typeValue_, approvalId_,
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto screen = weak.lock();
            if (!screen)
                return;
            hideHudInView(screen->view());
            // A failure is not announced; the flows keep their earlier values, and submit still
            // checks for a process id.
            if (message)
                return;
            // No flow offered leaves none chosen: "请选择审批流" stays.
            auto first = jsonObjectAtPath(data, "items/0");
            // The first flow offered is stored twice: systemFlow_ stays as the one to fall back
            // on, while approvalFlow_ is the one in use and may be replaced.
            if (!first.is_object())
                return;
            *screen->systemFlow_ = first;
            *screen->approvalFlow_ = first;
            // Drawing the flow row runs configureFlowCell, which also takes processId_ from the
            // new flow.
            screen->tableView_->reloadData();
        });
}

void ReviewDetailVC::loadFlowPermission()
{
    if (typeValue_.empty())
        return;
    std::weak_ptr<ReviewDetailVC> weak = self();
    reviewrequests::loadCustomFlowEnabled(typeValue_,
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto screen = weak.lock();
            if (!screen)
                return;
            // A failed request leaves the permission and the flows untouched.
            if (!message) {
                // Only the text "1" grants a custom flow; a missing value refuses it like any
                // other.
                if (jsonStringAtPath(data, "enabled") == "1") {
                    screen->setCanDefineFlow(true);
                } else {
                    // Refusal puts the system flow back in use. The two requests may finish in
                    // either order: if this one is first, an empty flow is copied, and the reply
                    // of loadFlows then fills both values.
                    screen->setCanDefineFlow(false);
                    *screen->approvalFlow_ = *screen->systemFlow_;
                }
            }
            screen->tableView_->reloadData();
        });
}

// --- Laying the record out ---

void ReviewDetailVC::layoutRecord()
{
    // The table is null until viewDidLoad has built it, so a record cannot be laid out earlier.
    if (!dict_->is_object() || !tableView_)
        return;
    buildSection1();
    // These ids must be read before buildSection0, whose configureFlowCell may replace processId_
    // with the id of the shown flow. Read afterwards, the record's own process would overwrite
    // that choice.
    typeValue_ = jsonStringAtPath(*dict_, "type");
    processId_ = jsonStringAtPath(*dict_, "processId");
    approvalId_ = jsonStringAtPath(*dict_, "id");
    // Must come before the reload, since a hidden table reports no rows.
    tableView_->setHidden(false);
    buildSection0();
    tableView_->reloadData();
    chooseActions();
    setLongNavigationTitle(*this, jsonStringAtPath(*dict_, "categories/0/name"));
    showHolidayWarning();
}

void ReviewDetailVC::buildSection0()
{
    // Passes the current value back in to refresh the arrow on the flow row; the permission itself
    // does not change.
    setCanDefineFlow(canDefineFlow_);
    // The order of the pushes is the order on screen. Table methods look a row up here by its
    // index, so an optional row left out shifts the ones below it.
    rows_.clear();
    rows_.push_back(Row::Number);
    if (auto label = std::dynamic_pointer_cast<platform::Label>(numberCell_->contentView()->viewWithTag(kNumberLabelTag)))
        label->setText("No. " + jsonStringAtPath(*dict_, "number"));
    paidMark_->setHidden(jsonStringAtPath(*dict_, "status") != "9");

    rows_.push_back(Row::Filer);
    filerCell_->setData(*dict_);

    auto status = jsonObjectAtPath(*dict_, "status");
    // Only a non-empty string that reads as 0 counts. A missing or empty status could read as 0
    // too, and would show a flow row for a record that has no flow. So "0" gives the row even
    // without reviews, while "" gives it only if there are reviews.
    bool statusZero = status.is_string() && !status.get_ref<const std::string&>().empty()
        && reviewIntegerValue(status) == 0;
    if (statusZero || isNonEmptyArray(jsonObjectAtPath(*dict_, "reviews")))
        rows_.push_back(Row::Flow);

    auto scope = jsonArrayAtPath(*dict_, "scopeList");
    // The row appears for any non-empty list, even if no id in it can be resolved; its text is
    // then empty. Ids that are not strings, or that the contact book does not know, are skipped.
    if (!scope.empty()) {
        rows_.push_back(Row::Scope);
        std::string names;
        for (const auto& id : scope) {
            if (!id.is_string())
                continue;
            auto contact = ContactBook::fromId(id.get<std::string>());
            if (!contact)
                continue;
            // The company as a whole is listed under its fixed name, a person or other contact
            // under its full name. Two contacts A and B build "A、B、", which is cut to "A、B" below.
            names += (contact->contactType() == Contact::kTypeCompany ? std::string(Contact::kCompanyName)
                                                                       : contact->fullname())
                + "、";
        }
        // "、" is three bytes: the last separator goes.
        if (!names.empty())
            names.erase(names.size() - std::string("、").size());
        scopeCell_->detailTextLabel()->setText(names);
    }
    // Also settles processId_ in a confirmation, so it runs whether or not the flow row was added.
    configureFlowCell();
}

void ReviewDetailVC::buildSection1()
{
    // Rebuilds section 1 from the children of the first category. Old rows go first, with their
    // cells and measured heights. A missing or malformed category leaves the list empty.
    formCells_.clear();
    // Pointers into the record the screen holds: the categories are not
    // copied to be sorted.
    static const Json kNoChildren = Json::array();
    // Points at a static empty array by default, so the loops below need no null check.
    const Json* children = &kNoChildren;
    if (auto categories = dict_->find("categories"); categories != dict_->end() && categories->is_array()
        && !categories->empty() && (*categories)[0].is_object())
        if (auto found = (*categories)[0].find("children"); found != (*categories)[0].end() && found->is_array())
            children = &*found;
    std::vector<const Json*> sorted;
    sorted.reserve(children->size());
    for (const auto& child : *children)
        sorted.push_back(&child);
    // Stable, so children of equal weight keep the record's order: weights 2, 1, 2 give the 1
    // first and then both 2s as they came.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Json* a, const Json* b) {
        return reviewIntegerValue(jsonObjectAtPath(*a, "weight")) < reviewIntegerValue(jsonObjectAtPath(*b, "weight"));
    });
    std::weak_ptr<ReviewDetailVC> weak = self();
    const bool reimburse = isReimburse();
    for (const Json* entry : sorted) {
        const Json& child = *entry;
        if (!child.is_object())
            continue;
        // In a claim each child is a big category: one heading row followed by a row for each of
        // its items. Two categories with three and one items make six rows.
        if (reimburse) {
            auto big = std::make_shared<FormRow>();
            big->bigCategory = true;
            big->bigName = jsonStringAtPath(child, "name");
            big->bigAmount = "￥" + amountTextWithTwoDecimals(jsonStringAtPath(child, "amount"));
            // Set up front so that claimRowHeight returns it at once and never tries to measure a
            // heading, which has no item.
            big->height = reimBigItemTableViewCell::kHeight;
            formCells_.push_back(big);
            for (auto& item : QZSingleReimItem::instancesFromMultiItemsDictionary(child)) {
                auto row = std::make_shared<FormRow>();
                row->item = std::move(item);
                formCells_.push_back(row);
            }
            continue;
        }
        // A child gets a row if either check returns true and is dropped only when both return
        // false.
        if (!isEmptyValueCell(child) && !isReasonHiddenCell(child))
            continue;
        auto field = ReviewTableViewCell::cellWithDict(child, false);
        if (!field)
            continue;
        // The row owns the cell and the cell owns this block, so a strong pointer to the screen
        // would form a cycle.
        field->valueChangedBlock = [weak](ReviewTableViewCell& changed, const Json&) {
            auto screen = weak.lock();
            if (!screen)
                return;
            // Only the changed row loses its stored height. The empty update pair after the loop
            // then makes the table ask for heights again without replacing cells.
            for (auto& row : screen->formCells_)
                if (row->field.get() == &changed)
                    row->height.reset();
            screen->tableView_->beginUpdates();
            screen->tableView_->endUpdates();
        };
        auto row = std::make_shared<FormRow>();
        row->cell = field;
        row->field = field;
        formCells_.push_back(row);
    }
}

// Fills the flow row and, in a confirmation, also decides which process submit will send. Whatever
// changes a flow must therefore be followed by this call before processId_ is used.
void ReviewDetailVC::configureFlowCell()
{
    if (!flowCell_)
        return;
    if (confirmation_) {
        auto flow = shownFlow();
        auto id = jsonObjectAtPath(flow, "id");
        // A flow without a text id leaves processId_ as it was, for example the one read from the
        // record.
        if (id.is_string())
            processId_ = id.get<std::string>();
        // A confirmation has no reviews, process or people to show yet, so those are passed empty
        // and the cell gets the flow's title instead.
        flowCell_->setData(Json::array(), Json(), nullptr, nullptr, "", true, jsonStringAtPath(flow, "title"),
            jsonStringAtPath(flow, "type") != "1");
        return;
    }
    flowCell_->setData(jsonObjectAtPath(*dict_, "reviews"), jsonObjectAtPath(*dict_, "process"),
        Contact::fromDict(jsonObjectAtPath(*dict_, "approverInfo")), Contact::fromDict(jsonObjectAtPath(*dict_, "ownerInfo")),
        jsonStringAtPath(*dict_, "status"));
}

// A flow the user picked goes before the offered one; an empty object means no pick. The result is
// a copy.
Json ReviewDetailVC::shownFlow() const
{
    return pickedFlow_->empty() ? *approvalFlow_ : *pickedFlow_;
}

// Passing something other than an object, or an empty one, drops the pick and brings approvalFlow_
// back. The cell is configured directly, so processId_ follows even if the flow row is not drawn.
void ReviewDetailVC::pickFlow(const Json& flow)
{
    *pickedFlow_ = flow.is_object() ? flow : Json::object();
    configureFlowCell();
    if (tableView_)
        tableView_->reloadData();
}

// Drops the user's pick whichever process was deleted. Only when the deleted one is the process in
// use, and a system flow came along, does that flow replace approvalFlow_.
void ReviewDetailVC::delProcessID(const std::string& processId, const Json& systemFlow)
{
    *pickedFlow_ = Json::object();
    // Compared before configureFlowCell runs, because that call may change processId_.
    if (processId == processId_ && systemFlow.is_object())
        *approvalFlow_ = systemFlow;
    configureFlowCell();
    if (tableView_)
        tableView_->reloadData();
}

// The arrow tells whether tapping the flow row leads anywhere: a saved record shows it regardless
// of the permission, a confirmation only when a custom flow is allowed.
void ReviewDetailVC::setCanDefineFlow(bool can)
{
    canDefineFlow_ = can;
    if (!flowCell_)
        return;
    bool arrow = !confirmation_ || can;
    flowCell_->setAccessoryType(
        arrow ? platform::TableViewCellAccessoryType::DisclosureIndicator : platform::TableViewCellAccessoryType::None);
}

bool ReviewDetailVC::isFlowArrowShown() const
{
    return flowCell_ && flowCell_->accessoryType() == platform::TableViewCellAccessoryType::DisclosureIndicator;
}

void ReviewDetailVC::showHolidayWarning()
{
    auto message = festivalWarningMessage(jsonObjectAtPath(*dict_, "containFestivalPeriods"));
    // An empty text means no warning is due, so no alert appears.
    if (message.empty())
        return;
    auto alert = platform::AlertController::create(kHolidayTitle, message, platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create(kHolidayButton, platform::AlertActionStyle::Default));
    presentViewController(alert, true);
}

// --- Actions offered ---

void ReviewDetailVC::chooseActions()
{
    // The old bar is taken out first. Two bars with the same tag in the footer would leave
    // viewWithTag to choose between them.
    for (auto subview : footerView_->subviews())
        subview->removeFromSuperview();
    // The choice rests on who filed the record, its status, who is to approve it and who is signed
    // in.
    choice_ = chooseReviewActionBar(jsonStringAtPath(*dict_, "owner"), jsonStringAtPath(*dict_, "status"),
        jsonStringAtPath(*dict_, "approver"), QZUser::currentUser().userId());
    std::weak_ptr<ReviewDetailVC> weak = self();
    if (choice_.removeBottomSpacer)
        tableView_->setTableFooterView(nullptr);

    // Before submission there is nothing to approve or delete: a confirmation offers only the
    // submit button and returns before any bar is built.
    if (confirmation_) {
        rightButton_ = barButtonWithTitle(kSubmitTitle, [weak](platform::BarButtonItem&) {
            if (auto screen = weak.lock())
                screen->submit();
        });
        rightButton_->setTintColor(platform::Color::rgb(255, 251, 240));
        navigationItem().setRightBarButtonItem(rightButton_);
        footerView_->setHidden(true);
        return;
    }

    std::shared_ptr<OAActionButtonView> bar;
    switch (choice_.bar) {
    case ReviewActionBar::Reviewer:
        // This bar has the same two buttons whenever it appears, so it is made once. The two filer
        // cases share filerBar_ but differ in their buttons, so theirs is made anew each time.
        if (!reviewerBar_)
            reviewerBar_ = OAActionButtonView::viewWithAction1Block(
                [weak] {
                    if (auto screen = weak.lock())
                        screen->reject();
                },
                kRejectTitle,
                [weak] {
                    if (auto screen = weak.lock())
                        screen->approve();
                },
                kApproveTitle);
        bar = reviewerBar_;
        break;
    case ReviewActionBar::Filer:
        filerBar_ = OAActionButtonView::viewWithAction1Block(
            [weak] {
                if (auto screen = weak.lock())
                    screen->deleteRecord();
            },
            kDeleteTitle,
            [weak] {
                if (auto screen = weak.lock())
                    screen->edit();
            },
            kEditTitle);
        bar = filerBar_;
        break;
    case ReviewActionBar::FilerDeleteOnly:
        filerBar_ = OAActionButtonView::viewWithAction1Block(
            [weak] {
                if (auto screen = weak.lock())
                    screen->deleteRecord();
            },
            kDeleteTitle);
        bar = filerBar_;
        break;
    case ReviewActionBar::None:
        break;
    }

    // Only the reviewer may hand the record on. For others the stored button is cleared too, so
    // that setRightEnabled does not act on one no longer shown.
    if (choice_.bar == ReviewActionBar::Reviewer) {
        rightButton_ = barButtonWithTitle(kDeputeTitle, [weak](platform::BarButtonItem&) {
            if (auto screen = weak.lock())
                screen->depute();
        });
        navigationItem().setRightBarButtonItem(rightButton_);
    } else {
        rightButton_ = nullptr;
        navigationItem().setRightBarButtonItems({});
    }
    if (!bar) {
        footerView_->setHidden(true);
        return;
    }
    footerView_->setHidden(false);
    bar->setFrame(footerView_->bounds());
    bar->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    bar->setTag(kActionBarTag);
    footerView_->addSubview(bar);
}

// Null while the footer is hidden, as it is in a confirmation or when no action applies.
std::shared_ptr<OAActionButtonView> ReviewDetailVC::actionBar() const
{
    if (!footerView_ || footerView_->isHidden())
        return nullptr;
    return std::dynamic_pointer_cast<OAActionButtonView>(footerView_->viewWithTag(kActionBarTag));
}

std::shared_ptr<platform::TableViewCell> ReviewDetailVC::cellFor(Row row) const
{
    switch (row) {
    case Row::Number:
        return numberCell_;
    case Row::Filer:
        return filerCell_;
    case Row::Flow:
        return flowCell_;
    case Row::Scope:
        return scopeCell_;
    }
    return nullptr;
}

// Null for an index past the end, a form field or a claim's heading, so callers can use the result
// as the test for "is this an item".
std::shared_ptr<QZSingleReimItem> ReviewDetailVC::itemAt(std::size_t formRow) const
{
    return formRow < formCells_.size() ? formCells_[formRow]->item : nullptr;
}

// Takes the screen's single action slot. On true the caller owes an endAction; on false another
// action is running or the screen was left, and nothing has changed.
bool ReviewDetailVC::beginAction()
{
    if (acting_ || isGone())
        return false;
    acting_ = true;
    setRightEnabled(false);
    return true;
}

// Has to run on failure as well as success: if it is skipped, acting_ stays set and every later
// action is refused.
void ReviewDetailVC::endAction()
{
    acting_ = false;
    setRightEnabled(true);
}

void ReviewDetailVC::setRightEnabled(bool enabled)
{
    if (rightButton_)
        rightButton_->setEnabled(enabled);
}

// --- Approve and reject ---

void ReviewDetailVC::openReason(bool reject)
{
    // Only looks at the flag and does not take it. The slot is taken in sendDecision, so backing
    // out of the reason screen leaves nothing to release.
    if (acting_)
        return;
    auto reason = std::make_shared<ApproveWithCommentVC>();
    reason->isReject = reject;
    reason->isReim = false;
    // The category can demand a reason for approving, which then needs at least one character.
    // Rejecting keeps the reason screen's own minimum.
    if (!reject && reviewIntegerValue(jsonObjectAtPath(*dict_, "categories/0/properties/isCaseRequired")) == 1)
        reason->minLength = 1;
    std::weak_ptr<ReviewDetailVC> weak = self();
    std::weak_ptr<ApproveWithCommentVC> weakReason = reason;
    // The reason screen stores this block, so it is captured weakly to avoid holding itself alive.
    reason->commentBlock = [weak, weakReason, reject](const std::string& text) {
        if (auto screen = weak.lock())
            screen->sendDecision(reject, text, weakReason);
    };
    setLongNavigationTitle(*reason, longNavigationTitle(*this));
    openViewController(reason);
}

void ReviewDetailVC::sendDecision(bool reject, const std::string& reason, std::weak_ptr<ApproveWithCommentVC> reasonScreen)
{
    if (!beginAction()) {
        // Another action runs: the reason screen must not stay covered.
        if (auto screen = reasonScreen.lock())
            platform::NotificationCenter::defaultCenter().post(kSetApproveWithCommentVCEnabledNotification, screen.get());
        return;
    }
    std::weak_ptr<ReviewDetailVC> weak = self();
    // The request takes an approve flag, hence the negated reject.
    reviewrequests::approve(objType_, objId_, !reject, reason,
        [weak, reject, reasonScreen](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // Posted before the check on this screen, so the reason screen is released even if
            // this one no longer exists, and after a failure the user can try again.
            if (auto shown = reasonScreen.lock())
                platform::NotificationCenter::defaultCenter().post(kSetApproveWithCommentVCEnabledNotification, shown.get());
            auto screen = weak.lock();
            if (!screen)
                return;
            screen->endAction();
            if (message) {
                AlertBox::showMessage(*message, 2);
                return;
            }
            if (reject)
                AlertBox::showMessage(kReviewRejectSuccess, 2);
            // Comes before the isGone check so that the lists refresh even when the user has
            // already left and dismiss will not run.
            platform::NotificationCenter::defaultCenter().post(kTwoCardListUpdate);
            if (!reject)
                AlertBox::showMessage(kReviewApproveSuccess, 2);
            if (screen->isGone())
                return;
            // The reason screen may have been cancelled meanwhile: pop it only
            // while it is still there, never whatever else is on top.
            auto navigation = screen->navigationController();
            if (auto shown = reasonScreen.lock(); shown && navigation) {
                // The pop to this screen is not animated, because dismiss right after it makes an
                // animated move of its own.
                const auto& stack = navigation->viewControllers();
                if (std::find(stack.begin(), stack.end(), shown) != stack.end())
                    navigation->popToViewController(screen.get(), false);
            }
            screen->dismiss();
        });
}

// --- Delegate ---

void ReviewDetailVC::depute()
{
    if (acting_)
        return;
    std::weak_ptr<ReviewDetailVC> weak = self();
    auto sheet = platform::AlertController::create("", "", platform::AlertControllerStyle::ActionSheet);
    // The numbers match kModeDepute and kModeApproveAndDepute of ReviewDeputeVC.
    for (int mode : { 0, 1 }) {
        sheet->addAction(platform::AlertAction::create(mode == 0 ? kDeputeOther : kApproveAndAdd,
            platform::AlertActionStyle::Default, [weak, mode](platform::AlertAction&) {
                auto screen = weak.lock();
                // Checked again at the tap, since the state may have changed while the sheet was
                // open.
                if (!screen || screen->acting_)
                    return;
                // The filer is passed on as the person who may not be chosen as deputy.
                auto owner = jsonStringAtPath(*screen->dict_, "owner");
                auto depute = mode == 0
                    ? ReviewDeputeVC::initDeputeModeWithReviewType(screen->objType_, screen->objId_, owner)
                    : ReviewDeputeVC::initApproveAndDeputeModeWithReviewType(screen->objType_, screen->objId_, owner);
                // The deputy screen keeps its delegate weakly, so this link does not keep the
                // detail alive.
                depute->delegate = std::static_pointer_cast<ReviewDeputeVCDelegate>(screen);
                setLongNavigationTitle(*depute, longNavigationTitle(*screen));
                openViewController(depute);
            }));
    }
    sheet->addAction(platform::AlertAction::create(kCancelTitle, platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

// Called back by the deputy screen. Both modes are handled alike: the detail closes, and dismiss
// announces the change to the lists.
void ReviewDetailVC::deputeVC(ReviewDeputeVC&, unsigned)
{
    if (!isGone())
        dismiss();
}

// --- Delete and edit ---

void ReviewDetailVC::deleteRecord()
{
    if (acting_)
        return;
    std::weak_ptr<ReviewDetailVC> weak = self();
    auto alert = platform::AlertController::create("", kReviewDeleteConfirm, platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create(kNoTitle, platform::AlertActionStyle::Cancel));
    alert->addAction(platform::AlertAction::create(kDeleteTitle, platform::AlertActionStyle::Default,
        [weak](platform::AlertAction&) {
            auto screen = weak.lock();
            // The slot is taken only when the deletion is confirmed, so answering no leaves
            // nothing to give back.
            if (!screen || !screen->beginAction())
                return;
            showHudInView(screen->view());
            reviewrequests::deleteReview(jsonStringAtPath(*screen->dict_, "id"),
                [weak](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
                    auto later = weak.lock();
                    if (!later)
                        return;
                    hideHudInView(later->view());
                    // Released before the result is examined, so a failed deletion leaves the
                    // screen usable.
                    later->endAction();
                    if (message) {
                        AlertBox::showMessage(*message, 2);
                        return;
                    }
                    AlertBox::showMessage(kReviewDeleteSuccess, 2);
                    platform::NotificationCenter::defaultCenter().post(kTwoCardListUpdate);
                    if (!later->isGone())
                        backButtonPressed(*later);
                });
        }));
    presentViewController(alert, true);
}

void ReviewDetailVC::edit()
{
    if (acting_)
        return;
    auto navigation = navigationController();
    if (!navigation)
        return;
    std::shared_ptr<platform::ViewController> composer;
    auto id = jsonStringAtPath(*dict_, "id");
    // Claims and ordinary records are edited in different composers; the ordinary one is filled
    // from the first category and the scope list.
    if (isReimburse())
        composer = QZPlaceholderViewController::screenOrPlaceholder(kClaimComposer, id, "报销");
    else
        composer = NormalReviewCreateViewController::initWithReviewId(id,
            jsonDictionaryAtPath(*dict_, "categories/0"), jsonArrayAtPath(*dict_, "scopeList"), true);
    setLongNavigationTitle(*composer, longNavigationTitle(*this));
    // Holds the screen while it is taken off the stack. The composer replaces it: list, detail
    // becomes list, detail, composer and then list, composer, so going back from editing does not
    // land on the old detail.
    auto keep = self();
    navigation->pushViewController(composer, true);
    auto stack = navigation->viewControllers();
    std::erase_if(stack, [&](const auto& screen) { return screen == keep; });
    navigation->setViewControllers(stack, false);
}

// --- Submit and save ---

void ReviewDetailVC::submit()
{
    if (acting_)
        return;
    // Brings processId_ up to date with the flow in use, since the flow row may not have been
    // drawn after the last change. An id still empty after this means there is no flow to submit
    // to.
    configureFlowCell();
    if (processId_.empty()) {
        AlertBox::showMessage(kReviewChooseFlow, 2);
        return;
    }
    std::weak_ptr<ReviewDetailVC> weak = self();
    auto sheet = platform::AlertController::create(kReviewSubmitQuestion, "", platform::AlertControllerStyle::ActionSheet);
    // Submitting and saving go through the same request and differ only in this flag; submit is
    // listed first.
    for (bool save : { false, true })
        sheet->addAction(platform::AlertAction::create(save ? kSaveTitle : kSubmitTitle, platform::AlertActionStyle::Default,
            [weak, save](platform::AlertAction&) {
                if (auto screen = weak.lock())
                    screen->sendProcess(save);
            }));
    sheet->addAction(platform::AlertAction::create(kCancelTitle, platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

void ReviewDetailVC::sendProcess(bool save)
{
    // Tested here and not just in submit, because the user answers the sheet some time after it
    // opened.
    if (!beginAction())
        return;
    showHudInView(view());
    std::weak_ptr<ReviewDetailVC> weak = self();
    reviewrequests::submitProcess(typeValue_, jsonStringAtPath(*dict_, "id"), processId_, save,
        [weak, save](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto screen = weak.lock();
            if (!screen)
                return;
            hideHudInView(screen->view());
            screen->endAction();
            if (message) {
                AlertBox::showMessage(*message, 2);
                return;
            }
            AlertBox::showMessage(save ? kReviewSaveSuccess : kReviewSubmitSuccess, 2);
            platform::NotificationCenter::defaultCenter().post(kTwoCardListUpdate);
            // Success closes the screen; on an error the return above leaves it open with its
            // button enabled again.
            if (!screen->isGone())
                screen->dismiss();
        });
}

// --- Leaving ---

void ReviewDetailVC::dismiss()
{
    // Set before navigating, so a reply or timer arriving during the transition sees the screen as
    // gone and does not navigate a second time.
    left_ = true;
    platform::NotificationCenter::defaultCenter().post(kTwoCardListUpdate);
    if (auto navigation = navigationController()) {
        // A copy, because popping changes the controller's own list while the loop still refers to
        // a screen in it.
        const auto stack = navigation->viewControllers();
        // Searched from the top down, so the nearest return target wins. With tab bar, list,
        // detail on the stack and the list a return target, the detail is skipped and the list is
        // shown.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            const auto& screen = *it;
            if (screen.get() == this)
                continue;
            if (isApprovalReturnTarget(*screen) || std::dynamic_pointer_cast<platform::TabBarController>(screen)) {
                navigation->popToViewController(screen.get(), true);
                return;
            }
        }
    }
    // Reached without a navigation controller or when no screen on the stack qualifies.
    dismissOrPopTop(true);
}

// --- Table ---

int ReviewDetailVC::numberOfRows(platform::TableView&, int section)
{
    if (tableView_ && tableView_->isHidden())
        return 0;
    return section == 0 ? static_cast<int>(rows_.size()) : static_cast<int>(formCells_.size());
}

std::shared_ptr<platform::TableViewCell> ReviewDetailVC::cellForRow(platform::TableView&, const platform::IndexPath& path)
{
    if (path.section == 0) {
        // Refills the flow cell just before it is shown. Without a flow row the search yields the
        // size of rows_, which no valid row index equals; with number, filer, flow it yields 2.
        if (path.row == static_cast<int>(std::find(rows_.begin(), rows_.end(), Row::Flow) - rows_.begin()))
            configureFlowCell();
        return cellFor(rows_.at(static_cast<std::size_t>(path.row)));
    }
    auto& row = *formCells_.at(static_cast<std::size_t>(path.row));
    // A form field keeps its own cell, so what it holds survives scrolling; claim rows are filled
    // from their data each time they appear.
    return row.cell ? row.cell : claimCellFor(row);
}

// Expects a row without a cell of its own. Recycled cells still show their previous row, so the
// texts or the item are set on every call.
std::shared_ptr<platform::TableViewCell> ReviewDetailVC::claimCellFor(const FormRow& row)
{
    if (row.bigCategory) {
        auto cell = std::dynamic_pointer_cast<reimBigItemTableViewCell>(
            tableView_->dequeueReusableCell(kBigItemIdentifier));
        if (!cell)
            cell = std::make_shared<reimBigItemTableViewCell>();
        cell->bigClassNameLabel()->setText(row.bigName);
        cell->sumLabel()->setText(row.bigAmount);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<ReimSmallItemCell>(tableView_->dequeueReusableCell(kSmallItemIdentifier));
    if (!cell) {
        cell = std::make_shared<ReimSmallItemCell>();
        cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    }
    // The labels are placed across the row's width when the item is set.
    cell->setFrame({ { 0, 0 }, { view()->bounds().width(), cell->frame().height() } });
    cell->setSingleItem(row.item);
    return cell;
}

// Measures an item row on first need and keeps the result in the row. Headings arrive with their
// height already set and skip the measuring.
double ReviewDetailVC::claimRowHeight(FormRow& row)
{
    if (!row.height) {
        // One measuring cell for all the rows, the width of the rows shown.
        if (!measureCell_)
            measureCell_ = std::make_shared<ReimSmallItemCell>();
        measureCell_->setFrame({ { 0, 0 }, { view()->bounds().width(), measureCell_->frame().height() } });
        measureCell_->setSingleItem(row.item);
        row.height = measureCell_->contentHeight();
        // Empties the shared cell so it is not left filled with the last measured item.
        measureCell_->setSingleItem(nullptr);
    }
    return *row.height;
}

std::optional<double> ReviewDetailVC::estimatedHeightForRow(platform::TableView&, const platform::IndexPath& path)
{
    // Only a claim's rows are guessed until they show: a long claim lays out
    // without measuring the items out of sight.
    if (path.section != 1 || static_cast<std::size_t>(path.row) >= formCells_.size())
        return std::nullopt;
    // A height already measured is better than a guess and is returned as it is. Form fields get
    // no estimate and rely on heightForRow.
    auto& row = *formCells_[static_cast<std::size_t>(path.row)];
    if (row.cell)
        return std::nullopt;
    if (row.height)
        return *row.height;
    // Worked out once from a blank item with the amount "0.00" and then used for every item row
    // not yet measured.
    if (!itemRowEstimate_)
        itemRowEstimate_ = ReimSmallItemCell::calcHeight({}, "0.00");
    return *itemRowEstimate_;
}

std::optional<double> ReviewDetailVC::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    if (path.section == 0) {
        switch (rows_.at(static_cast<std::size_t>(path.row))) {
        case Row::Number:
            return kNumberRowHeight;
        case Row::Filer:
            return kFilerRowHeight;
        case Row::Flow:
            return kFlowRowHeight;
        case Row::Scope:
            return kScopeRowHeight;
        }
        return kRowHeight;
    }
    auto& row = *formCells_.at(static_cast<std::size_t>(path.row));
    if (!row.cell)
        return claimRowHeight(row);
    // Measured once and kept until the field reports a change, which resets it in
    // valueChangedBlock.
    if (!row.height)
        row.height = row.field ? row.field->contentHeight() : kRowHeight;
    return *row.height;
}

std::optional<double> ReviewDetailVC::heightForHeader(platform::TableView&, int section)
{
    // Section 0 gets a header too thin to notice and no view for it; the header of section 1 forms
    // the gap between the two blocks.
    return section == 0 ? 0.01 : kSectionHeader;
}

std::shared_ptr<platform::View> ReviewDetailVC::viewForHeader(platform::TableView&, int section)
{
    if (section == 0)
        return nullptr;
    auto header = std::make_shared<platform::View>(platform::Rect { { 0, 0 }, { view()->bounds().size.width, kSectionHeader } });
    header->setBackgroundColor(detailBackground());
    return header;
}

bool ReviewDetailVC::shouldHighlightRow(platform::TableView&, const platform::IndexPath& path)
{
    // A claim's headings open nothing, so they do not light up under a touch; its items do.
    if (path.section == 1 && isReimburse())
        return static_cast<bool>(itemAt(static_cast<std::size_t>(path.row)));
    return true;
}

void ReviewDetailVC::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    if (path.section == 0) {
        switch (rows_.at(static_cast<std::size_t>(path.row))) {
        case Row::Flow:
            if (!confirmation_) {
                // A status that reads as 0 has no history screen to open, so the tap does nothing.
                if (reviewIntegerValue(jsonObjectAtPath(*dict_, "status")) != 0)
                    openViewController(QZPlaceholderViewController::screenOrPlaceholder(kHistoryScreen, *dict_, "审批历史"));
            } else if (canDefineFlow_) {
                // The chooser receives the screen itself, not a copy of its data.
                openViewController(QZPlaceholderViewController::screenOrPlaceholder(kFlowChooser, self(), "审批流程"));
            } else {
                AlertBox::showMessage(kReviewCustomFlowOff, 2);
            }
            break;
        case Row::Scope:
            // Opens with the entries of scopeListInfo, whereas the names in the row come from the
            // ids in scopeList.
            openViewController(QZPlaceholderViewController::screenOrPlaceholder(kContactList,
                jsonArrayAtPath(*dict_, "scopeListInfo"), kScopeTitle));
            break;
        // The number and filer rows have no screen of their own here.
        default:
            break;
        }
        return;
    }
    auto item = itemAt(static_cast<std::size_t>(path.row));
    // Headings and ordinary form fields end here, having only been deselected.
    if (!item)
        return;
    // Titled with the item's own big category: the product's section index
    // named no category in this layout. Read-only: the detail changes no item.
    auto viewer = NormalReviewCreateViewController::initViewModeWithReimItem(item, false);
    setLongNavigationTitle(*viewer, item->category0Name());
    openViewController(viewer);
}
