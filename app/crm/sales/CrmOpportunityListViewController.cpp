/*
 * Shows a list of opportunities in one of two forms. The full list has an add button and a title
 * menu whose entries change the search mode; a stage list has neither, offers no swipe to delete
 * and loads with the param it was given. Choosing a menu entry, a change notice and refreshData
 * all lead to refresh, which loads with the restart flag, while scrolling to the end calls the
 * same loader without it. loadSuccess finishes both kinds of load and settles the scroll position.
 */
#include "crm/sales/CrmOpportunityListViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/OncePrompts.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/InfiniteScrollingView.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmColors.h"
#include "crm/foundation/views/CrmImageButtons.h"
#include "crm/sales/CrmOpportunity.h"
#include "crm/sales/CrmOpportunityCell.h"
#include "crm/sales/CrmOpportunityDetailController.h"
#include "crm/sales/CrmOpportunityInfoController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverActionSheet.h"

std::shared_ptr<CrmOpportunityListViewController> CrmOpportunityListViewController::controllerWithParam(
    const CrmOpportunitySearchParam& param)
{
    auto list = std::make_shared<CrmOpportunityListViewController>();
    // The param is set before the view loads, since viewDidLoad already starts the first request
    // with it.
    list->setSearchParam(param);
    return list;
}

void CrmOpportunityListViewController::registerScreen()
{
    // Two factories share one name and are told apart by argument type. The string is ignored and
    // gives a list with the default param; a search param is handed on to the list.
    ScreenFactoryRegistry::registerFactory<std::string>(kInterfaceName,
        [](const std::string&) { return std::make_shared<CrmOpportunityListViewController>(); });
    ScreenFactoryRegistry::registerFactory<CrmOpportunitySearchParam>(kInterfaceName,
        [](const CrmOpportunitySearchParam& param) { return controllerWithParam(param); });
}

CrmOpportunityListViewController::CrmOpportunityListViewController() = default;

CrmOpportunityListViewController::~CrmOpportunityListViewController()
{
    // The open menu is a separate object, so it is closed here or it could stay on screen after
    // its list is gone.
    if (topActionSheet_)
        topActionSheet_->dismiss();
}

const std::shared_ptr<platform::Image>& CrmOpportunityListViewController::swipeImage()
{
    // Drawn once and shared by all lists. The width is the measured title plus 30, so a title 36
    // wide gives an image 66 wide.
    static const std::shared_ptr<platform::Image> image = [] {
        const double width = platform::measureText(kSwipeTitle, platform::Font::systemFont(18), 1000, 1).width + 30;
        return CrmUtil::cellDeleteImageForSize({ width, kListRowHeight });
    }();
    return image;
}

void CrmOpportunityListViewController::viewDidLoad()
{
    CrmOpportunityBaseController::viewDidLoad();
    if (title().empty())
        setTitle("机会");
    view()->setBackgroundColor(kCrmBackgroundColor);
    // The menu button must exist before chooseSheet(0), which writes the first entry's name on it.
    // That call also sets the search mode and starts the first load, so only the stage list needs
    // its own refresh.
    if (!isStageList()) {
        auto weak = weakAs<CrmOpportunityListViewController>();
        auto add = std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::Add, [weak](platform::BarButtonItem&) {
            if (auto self = weak.lock())
                self->addOpportunity();
        });
        add->setAccessibilityLabel("crmOpportunityAdd");
        navigationItem().setRightBarButtonItem(add);
        buildTitleMenu();
        chooseSheet(0);
    } else {
        navigationItem().setRightBarButtonItem(nullptr);
        refresh();
    }
    // Called for its effect only: the image is built now and not while the first cell is being
    // configured.
    swipeImage();
    auto weak = weakAs<CrmOpportunityListViewController>();
    // Attached after the first load has been started, which is why the code that uses loadMore_
    // tests it for null.
    loadMore_ = InfiniteScrollingView::addToTable(tableView_, [weak] {
        if (auto self = weak.lock())
            self->loadOpps();
    });
    platform::NotificationCenter::defaultCenter().addObserver(this, kOppChanged, [weak](const platform::Notification&) {
        if (auto self = weak.lock())
            self->refresh();
    });
}

void CrmOpportunityListViewController::buildTitleMenu()
{
    topButton_ = std::make_shared<CrmImageRightButton>(platform::Rect(0, 0, kMenuWidth, 44));
    topButton_->titleLabel()->setFont(platform::Font::boldSystemFont(17));
    topButton_->setImage(bundleImage("title_icon_arrow_down"));
    topButton_->setAccessibilityIdentifier("crmOpportunityTitleMenu");
    auto weak = weakAs<CrmOpportunityListViewController>();
    topButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->showTitleMenu();
    });
    navigationItem().setTitleView(topButton_);
}

void CrmOpportunityListViewController::showTitleMenu()
{
    // A stage list never builds the button, so there is nothing to hang the menu on.
    if (!topButton_)
        return;
    // A menu still open is closed first, so one at most is on screen and topActionSheet_ refers to
    // it.
    if (topActionSheet_)
        topActionSheet_->dismiss();
    topActionSheet_ = platform::PopoverActionSheet::create("");
    topActionSheet_->setSize({ kMenuWidth, kMenuHeight });
    topActionSheet_->setCornerRadius(0);
    topActionSheet_->setBaseColor(platform::Color::rgb(40, 62, 84));
    auto weak = weakAs<CrmOpportunityListViewController>();
    // The index is captured by value and is the link between menu and mode: entry 1 calls
    // chooseSheet(1), which reads position 1 of both sheetNames_ and sheetTypes_.
    for (std::size_t i = 0; i < sheetNames_.size(); ++i)
        topActionSheet_->addEntry(sheetNames_[i], [weak, i](platform::PopoverActionSheet&) {
            if (auto self = weak.lock())
                self->chooseSheet(static_cast<int>(i));
        });
    // Anchored at the middle of the button's lower edge: a button 120 wide and 44 high gives the
    // point (60, 44), converted to window coordinates.
    const auto b = topButton_->bounds();
    topActionSheet_->showAtPoint(topButton_->convertPointToWindow({ b.width() / 2, b.height() }), view());
}

void CrmOpportunityListViewController::chooseSheet(int index)
{
    if (topActionSheet_) {
        // Moved out before dismissing, so the member is already null during the call, and the
        // local pointer keeps the sheet alive although one of its own entries may be running this
        // method.
        auto sheet = std::move(topActionSheet_);
        sheet->dismiss();
    }
    // Only the length of sheetNames_ is tested, so sheetTypes_ must have at least as many entries,
    // in the same order. An index out of range closes the menu and leaves the mode as it was.
    if (index < 0 || static_cast<std::size_t>(index) >= sheetNames_.size())
        return;
    if (topButton_)
        topButton_->setTitle(sheetNames_[static_cast<std::size_t>(index)]);
    searchParam_.searchMode = sheetTypes_[static_cast<std::size_t>(index)];
    refresh();
}

void CrmOpportunityListViewController::refresh()
{
    showIndicator();
    loadOpps(true);
}

void CrmOpportunityListViewController::refreshData()
{
    refresh();
    trackEvent(kPageCode);
}

void CrmOpportunityListViewController::stopLoadMore()
{
    if (loadMore_)
        loadMore_->stopAnimating();
}

void CrmOpportunityListViewController::loadSuccess()
{
    hideIndicator();
    // A footer still loading means a further page arrived, so the scroll position is kept.
    // Otherwise the list was loaded afresh and goes back to its top, which lies at minus the
    // inset: an inset of 64 gives an offset of -64.
    if (loadMore_ && loadMore_->state() == InfiniteScrollingView::State::Loading)
        loadMore_->stopAnimating();
    else if (tableView_)
        tableView_->setContentOffset({ 0, -tableView_->contentInset().top }, false);
    auto navigation = navigationController();
    // The reply can come after another screen was pushed. The tip waits until this list is on top
    // and has a row, so it is not used up where the user cannot see it.
    if (!opps_.empty() && !isStageList() && navigation && navigation->topViewController().get() == this)
        showOnceTip(kTip, kTipKey, view());
    setupListBlankPage();
}

void CrmOpportunityListViewController::configCell(CrmOpportunityCell& cell, platform::TableView& table,
    const platform::IndexPath& path)
{
    // The base goes first, because the record is then read from the cell itself. A cell without a
    // record keeps its labels as they are.
    CrmOpportunityBaseController::configCell(cell, table, path);
    cell.setSwipeIcon(swipeImage());
    if (const auto& record = cell.opportunity()) {
        cell.customerName()->setText(record->customerName());
        cell.ownerName()->setText(record->ownerName());
    }
}

void CrmOpportunityListViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    // A path that matches no record opens nothing; the row is deselected all the same.
    if (auto record = opportunityForIndexPath(table, path))
        openViewController(CrmOpportunityDetailController::controllerWithOpportunity(record));
}

std::vector<std::shared_ptr<platform::TableViewRowAction>> CrmOpportunityListViewController::editActionsForRow(
    platform::TableView& table, const platform::IndexPath& path)
{
    // An empty list of actions leaves a stage list's rows without a delete button;
    // commitEditingStyle repeats the test for deletes that arrive by that route.
    if (isStageList())
        return {};
    auto action = deleteActionForRow(table, path, platform::TableViewRowActionStyle::Default, kSwipeTitle);
    action->setBackgroundPattern(swipeImage());
    return { action };
}

void CrmOpportunityListViewController::commitEditingStyle(platform::TableView& table, platform::TableViewCellEditingStyle style,
    const platform::IndexPath& path)
{
    if (style != platform::TableViewCellEditingStyle::Delete || isStageList())
        return;
    if (auto record = opportunityForIndexPath(table, path))
        swipedToDelete(record);
}

void CrmOpportunityListViewController::swipedToDelete(const std::shared_ptr<CrmOpportunity>& opportunity)
{
    // The right is looked up on the record before anything is sent, so a user without it gets a
    // message and no request is made.
    if (!opportunity->hasAuthorization(kDeleteCode)) {
        AlertBox::showMessage(kNoDeleteRight, kMessageSeconds);
        return;
    }
    deleteOpportunity(opportunity);
}

void CrmOpportunityListViewController::addOpportunity()
{
    // No right is asked here: the server answers the save.
    auto editor = std::make_shared<CrmOpportunityInfoController>();
    editor->setOpportunity(CrmOpportunity::createNew());
    openViewController(editor);
}
