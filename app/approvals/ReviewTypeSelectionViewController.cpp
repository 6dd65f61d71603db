/*
 * Lets the user pick what kind of request to write: two fixed tiles in the table's header, and
 * below them the server's groups of forms as sections that fold. Loading the view builds the table
 * and starts the request; the reply is filtered and sorted, stored as the group list, and the
 * folding state is reset before the table reloads. A group's position in that list is also its
 * section number and its key in the folding state, so the list and the state must change together.
 * A choice puts the next screen in this one's place on the navigation stack.
 */
#include "approvals/ReviewTypeSelectionViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/OASeparatorView.h"
#include "approvals/NormalReviewCreateViewController.h"
#include "approvals/ReviewFieldRules.h"
#include "approvals/ReviewRequests.h"
#include "approvals/ReviewTypeSelectionCollectionView.h"
#include "baseViewController/NavigationAddition.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"
#include "shell/QZPlaceholderViewController.h"

namespace {

constexpr double kTileHeaderHeight = 110;
constexpr int kArrowTag = 71;

platform::Color typeGroupGrey() { return platform::Color::rgb(156, 156, 156); }

} // namespace

ReviewTypeSelectionViewController::ReviewTypeSelectionViewController()
    : cellDataInSection_(std::make_unique<Json>(Json::array()))
{
}

ReviewTypeSelectionViewController::~ReviewTypeSelectionViewController()
{
    // The table is shared and could outlive this screen, so it is cut off from its callbacks. It
    // is null when the view never loaded.
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

// Anything but an array empties the list, and entries that are no objects are dropped, so the code
// for headers and rows can look up keys in each group.
void ReviewTypeSelectionViewController::setCellDataInSection(const Json& groups)
{
    *cellDataInSection_ = Json::array();
    if (groups.is_array())
        for (const auto& group : groups)
            if (group.is_object())
                cellDataInSection_->push_back(group);
    UpdateUIIntableView();
}

bool ReviewTypeSelectionViewController::isExpanded(int section) const
{
    // A section without an entry counts as folded.
    auto it = dicSectionStatus_.find(std::to_string(section));
    return it != dicSectionStatus_.end() && it->second == "1";
}

void ReviewTypeSelectionViewController::loadDefaultSettings()
{
    *cellDataInSection_ = Json::array();
}

void ReviewTypeSelectionViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    attachBackButtonTitle(*this, kCancelTitle);
    // Clears groups that were set before the view loaded; the table stays empty until a list
    // arrives.
    loadDefaultSettings();
    setTitle(kTitle);
    view()->setBackgroundColor(platform::Color::rgb(244, 246, 248));

    // Needs the screen to be owned by a shared pointer already, which is why the wiring happens
    // here and not in the constructor.
    auto me = std::static_pointer_cast<ReviewTypeSelectionViewController>(sharedFromThis());
    const auto bounds = view()->bounds();
    cellTitlesInHeaderView_ = std::make_shared<platform::View>(platform::Rect { { 0, 0 }, { bounds.width(), kTileHeaderHeight } });
    cellTitlesInHeaderView_->setBackgroundColor(platform::Color::clear());
    cellTitlesInHeaderView_->addSubview(makeTile("approval_leave_selection.png", kLeaveTitle, true));
    cellTitlesInHeaderView_->addSubview(makeTile("approval_reimbursement_selection.png", kReimburseTitle, false));
    separatorLine_ = std::make_shared<OASeparatorView>(
        platform::Rect { { 0, kTileHeaderHeight - 0.5 }, { bounds.width(), 0.5 } });
    cellTitlesInHeaderView_->addSubview(separatorLine_);
    cellTitlesInHeaderView_->bringSubviewToFront(separatorLine_.get());

    tableView_ = std::make_shared<platform::TableView>(bounds, platform::TableViewStyle::Plain);
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(me));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(me));
    tableView_->setTableHeaderView(cellTitlesInHeaderView_);
    tableView_->setTableFooterView(std::make_shared<platform::View>());
    view()->addSubview(tableView_);

    // Comes last, so that the table and the view for the progress indicator exist before any reply
    // is handled.
    loadReimItemsForcely(true);
}

// The flag chooses the half of the header, the identifier and the action together. With a width of
// 375 each tile is 187.5 wide and its icon starts at 187.5 / 2 - 24 = 69.75.
std::shared_ptr<platform::View> ReviewTypeSelectionViewController::makeTile(const char* image, const char* title, bool leave)
{
    const double half = view()->bounds().width() / 2;
    auto tile = std::make_shared<platform::View>(platform::Rect { { leave ? 0 : half, 0 }, { half, kTileHeaderHeight } });
    tile->setBackgroundColor(platform::Color::clear());
    auto icon = std::make_shared<platform::ImageView>(platform::Rect { { half / 2 - 24, 16 }, { 48, 48 } });
    icon->setImage(bundleImage(image));
    tile->addSubview(icon);
    auto label = std::make_shared<platform::Label>(platform::Rect { { 0, 70 }, { half, 24 } });
    label->setText(title);
    label->setFont(platform::Font::systemFont(14));
    label->setTextColor(platform::Color::white(0.4));
    label->setTextAlignment(platform::TextAlignment::Center);
    tile->addSubview(label);
    auto button = std::make_shared<platform::Button>(tile->bounds());
    button->setAccessibilityIdentifier(leave ? "leaveTile" : "reimburseTile");
    // The button sits in this screen's own view, so a strong pointer in its action would form a
    // cycle.
    std::weak_ptr<ReviewTypeSelectionViewController> weak
        = std::static_pointer_cast<ReviewTypeSelectionViewController>(sharedFromThis());
    button->addTarget(platform::ControlEvent::TouchUpInside, [weak, leave](platform::Control&) {
        // The locked pointer keeps the screen alive during the click, which may take it off the
        // navigation stack.
        if (auto screen = weak.lock())
            leave ? screen->iconLeaveApprovalClick() : screen->iconReimburseApprovalClick();
    });
    // Added after the icon and the label, so it lies on top and the whole tile takes the tap.
    tile->addSubview(button);
    return tile;
}

void ReviewTypeSelectionViewController::loadReimItemsForcely(bool showIndicator)
{
    // One request at a time: a call during a running load is dropped, together with its wish for
    // an indicator.
    if (loading_)
        return;
    loading_ = true;
    if (showIndicator)
        showHudInView(view());
    std::weak_ptr<ReviewTypeSelectionViewController> weak
        = std::static_pointer_cast<ReviewTypeSelectionViewController>(sharedFromThis());
    reviewrequests::loadFormGroups(
        [weak, showIndicator](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto screen = weak.lock();
            if (!screen)
                return;
            // Cleared before the outcome is looked at, so a failed load can be started again. A
            // failure leaves the groups already on show in place.
            screen->loading_ = false;
            if (showIndicator)
                hideHudInView(screen->view());
            if (message) {
                // The server's own words are not shown here.
                AlertBox::showMessage(kLoadFailed, 5);
                return;
            }
            screen->handleWithJson(data);
        });
}

void ReviewTypeSelectionViewController::handleWithJson(const Json& data)
{
    std::vector<Json> groups;
    for (const auto& group : jsonArrayAtPath(data, "children"))
        if (group.is_object())
            groups.push_back(group);
    // Lower weights come first, and equal ones keep the order of the reply: weights 3, 1, 1 give
    // the two ones as they came, then the 3.
    std::stable_sort(groups.begin(), groups.end(), [](const Json& a, const Json& b) {
        return reviewIntegerValue(jsonObjectAtPath(a, "weight")) < reviewIntegerValue(jsonObjectAtPath(b, "weight"));
    });
    setCellDataInSection(Json(groups));
}

// Opens the first group and folds the rest. The state is keyed by position, so after a new list
// the old entries would describe other groups; what the user had unfolded is therefore lost on
// each load.
void ReviewTypeSelectionViewController::UpdateUIIntableView()
{
    dicSectionStatus_.clear();
    for (std::size_t i = 0; i < cellDataInSection_->size(); ++i)
        dicSectionStatus_[std::to_string(i)] = i == 0 ? "1" : "0";
    // The list can be set before the view has loaded, when there is no table yet.
    if (tableView_)
        tableView_->reloadData();
}

std::size_t ReviewTypeSelectionViewController::formCount(int section) const
{
    if (section < 0 || static_cast<std::size_t>(section) >= cellDataInSection_->size())
        return 0;
    return jsonArrayAtPath((*cellDataInSection_)[static_cast<std::size_t>(section)], "children").size();
}

int ReviewTypeSelectionViewController::numberOfSections(platform::TableView&)
{
    return static_cast<int>(cellDataInSection_->size());
}

// A folded group's row shrinks to nothing instead of being removed. Five forms take 3 * 80 = 240
// points; an open group without forms gets one tile's height for its notice.
std::optional<double> ReviewTypeSelectionViewController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    if (!isExpanded(path.section))
        return 0.0;
    auto count = formCount(path.section);
    return count == 0 ? ReviewTypeSelectionCollectionView::kRowHeight : ReviewTypeSelectionCollectionView::heightForCount(count);
}

// Builds a fresh cell each time, so no grid from an earlier state can remain under the new one. A
// folded group skips building its grid.
std::shared_ptr<platform::TableViewCell> ReviewTypeSelectionViewController::cellForRow(platform::TableView& table,
    const platform::IndexPath& path)
{
    auto cell = std::make_shared<platform::TableViewCell>();
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    cell->setClipsToBounds(true);
    if (!isExpanded(path.section))
        return cell;
    auto forms = jsonArrayAtPath((*cellDataInSection_)[static_cast<std::size_t>(path.section)], "children");
    if (forms.empty()) {
        cell->textLabel()->setText(kEmptyGroup);
        cell->textLabel()->setTextAlignment(platform::TextAlignment::Center);
        cell->textLabel()->setFont(platform::Font::systemFont(14));
        cell->textLabel()->setTextColor(typeGroupGrey());
        return cell;
    }
    // The height comes from the same function as the row height, so the grid, which does not
    // scroll, fits its row exactly.
    auto grid = ReviewTypeSelectionCollectionView::initWithFrame(
        platform::Rect { { 0, 0 }, { table.bounds().width(), ReviewTypeSelectionCollectionView::heightForCount(forms.size()) } },
        forms);
    // Without the master the tiles would show but open nothing.
    grid->setMasterView(sharedFromThis());
    cell->contentView()->addSubview(grid);
    return cell;
}

std::shared_ptr<platform::View> ReviewTypeSelectionViewController::viewForHeader(platform::TableView& table, int section)
{
    const double width = table.bounds().width();
    auto header = std::make_shared<platform::View>(platform::Rect { { 0, 0 }, { width, kHeaderHeight } });
    header->setBackgroundColor(platform::Color::rgb(249, 251, 252));
    for (double y : { 0.0, kHeaderHeight - 0.5 }) {
        auto line = std::make_shared<platform::View>(platform::Rect { { 0, y }, { width, 0.5 } });
        line->setBackgroundColor(platform::Color::rgb(237, 237, 237));
        header->addSubview(line);
    }
    auto name = std::make_shared<platform::Label>(platform::Rect { { (width - 200) / 2, 0 }, { 200, kHeaderHeight } });
    // The section is used unchecked and has to lie within the count that numberOfSections reports.
    name->setText(jsonStringAtPath((*cellDataInSection_)[static_cast<std::size_t>(section)], "name"));
    name->setFont(platform::Font::systemFont(14));
    name->setTextColor(typeGroupGrey());
    name->setTextAlignment(platform::TextAlignment::Center);
    header->addSubview(name);
    auto arrow = std::make_shared<platform::ImageView>(platform::Rect { { width - 34 - 20, 10 }, { 20, 20 } });
    arrow->setImage(bundleImage(isExpanded(section) ? "approval_section_up" : "approval_section_down"));
    arrow->setTag(kArrowTag);
    header->addSubview(arrow);
    auto button = std::make_shared<platform::Button>(header->bounds());
    button->setTag(section);
    std::weak_ptr<ReviewTypeSelectionViewController> weak
        = std::static_pointer_cast<ReviewTypeSelectionViewController>(sharedFromThis());
    // The captured number is a position in the present list; the bounds check in
    // onClickSectionHeader covers a tap that comes after the list has shrunk.
    button->addTarget(platform::ControlEvent::TouchUpInside, [weak, section](platform::Control&) {
        if (auto screen = weak.lock())
            screen->onClickSectionHeader(section);
    });
    header->addSubview(button);
    return header;
}

// Switches only the tapped group, so several can be open at once.
void ReviewTypeSelectionViewController::onClickSectionHeader(int section)
{
    if (section < 0 || static_cast<std::size_t>(section) >= cellDataInSection_->size())
        return;
    const bool expanding = !isExpanded(section);
    dicSectionStatus_[std::to_string(section)] = expanding ? "1" : "0";
    // Has to come before the scrolling, which measures the header and needs the layout with the
    // new row height.
    tableView_->reloadData();
    if (expanding)
        scrollGroupIntoView(section);
}

// Scrolls no more than needed to show an opened group. For a group that fits, the offset brings
// its lower edge to the screen's bottom: with a screen of 667, a table starting at 64, a header
// ending at 640 and 240 points of forms, it is 240 + 640 - 603 = 277, and 880 - 277 = 603 is the
// table's visible height.
void ReviewTypeSelectionViewController::scrollGroupIntoView(int section)
{
    const double content = ReviewTypeSelectionCollectionView::heightForCount(formCount(section));
    const double screenHeight = platform::Screen::main().height();
    auto header = tableView_->rectForHeader(section);
    const double headerTop = tableView_->convertPointToWindow(header.origin).y;
    // The frame is given in the superview's coordinates, so the superview has to convert it; this
    // also leaves the scroll offset out of the result.
    const double tableTop = tableView_->superview()
        ? tableView_->superview()->convertPointToWindow(tableView_->frame().origin).y
        : 0;
    // The group already ends above the screen's bottom, so the table stays where it is.
    if (content + headerTop + kHeaderHeight < screenHeight)
        return;
    // A group taller than the visible part of the table cannot be shown whole, so its header goes
    // to the top edge.
    if (content + kHeaderHeight > screenHeight - tableTop)
        tableView_->setContentOffset(header.origin, false);
    else
        tableView_->setContentOffset({ 0, content + header.maxY() - (screenHeight - tableTop) }, false);
}

void ReviewTypeSelectionViewController::iconLeaveApprovalClick()
{
    // Shaped like a form from the server, so the fixed tile takes the same path as the tiles of
    // the grid.
    openForm(Json { { "id", kLeaveFormId }, { "name", kLeaveTitle } });
}

void ReviewTypeSelectionViewController::iconReimburseApprovalClick()
{
    replaceWith(QZPlaceholderViewController::screenOrPlaceholder(kClaimComposer, std::string(), kReimburseTitle));
}

void ReviewTypeSelectionViewController::openForm(const Json& form)
{
    auto id = jsonStringAtPath(form, "id");
    // The composer is created from the id, so a form without one is ignored.
    if (id.empty())
        return;
    auto composer = NormalReviewCreateViewController::initWithReviewAPI(id);
    setLongNavigationTitle(*composer, jsonStringAtPath(form, "name"));
    replaceWith(composer);
}

// Swaps the top of the stack instead of pushing: from a list and this screen it makes the list and
// the new screen, so going back skips the selection. It relies on this screen being the top one.
void ReviewTypeSelectionViewController::replaceWith(const std::shared_ptr<platform::ViewController>& screen)
{
    auto navigation = navigationController();
    // An empty stack has no last element to replace, so the screen is opened directly, as it is
    // without a navigation controller.
    if (!navigation || navigation->viewControllers().empty()) {
        openViewController(screen);
        return;
    }
    auto stack = navigation->viewControllers();
    stack.back() = screen;
    navigation->setViewControllers(stack, true);
}
