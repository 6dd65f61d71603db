/*
 * Shows a bar with search, filter and order buttons at the top of a host screen and turns the
 * user's choices into one search parameter object for the delegate. Search opens its own screen;
 * the other two each drive a drop-down toolbar, whose callbacks update the shared searchParam_ and
 * pass it on through applyParam. The buttons are made when the view loads, but the drop-downs wait
 * until it is about to appear, since they need its superview. The highlight follows the toolbars'
 * open state and, for the filter, the last choice made.
 */
#include "crm/customers/CrmCustomerFilterBarViewController.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "crm/customers/CrmCustomerSearchViewController.h"
#include "crm/foundation/views/CrmStoryboard.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"

// The active colour serves title, icon and arrow alike; the inactive state needs two greys,
// because its title is darker than its pictures.
const platform::Color CrmCustomerFilterBarViewController::kActiveColor = platform::Color::rgb(40, 136, 229);
const platform::Color CrmCustomerFilterBarViewController::kInactiveTint = platform::Color::rgb(209, 209, 209);
const platform::Color CrmCustomerFilterBarViewController::kInactiveTitle = platform::Color::rgb(29, 29, 29);

namespace {

const platform::Color kFilterBarLineGrey = platform::Color::rgb(228, 228, 228);

std::shared_ptr<platform::View> filterBarLine(platform::Rect frame)
{
    auto line = std::make_shared<platform::View>(frame);
    line->setBackgroundColor(kFilterBarLineGrey);
    return line;
}

} // namespace

std::shared_ptr<CrmCustomerFilterBarViewController> CrmCustomerFilterBarViewController::initWithViewController(
    const std::shared_ptr<platform::ViewController>& host)
{
    auto bar = std::make_shared<CrmCustomerFilterBarViewController>();
    auto hostView = host->view();
    auto view = bar->view();
    view->setFrame(platform::Rect(0, 0, hostView->bounds().width(), kHeight));
    view->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    // Containment goes in this order: the child is added to the host, its view enters the host's
    // view, and only then is the child told that the move is done.
    host->addChildViewController(bar);
    hostView->addSubview(view);
    bar->didMoveToParentViewController(host.get());
    // A host that does not implement the delegate interface still gets the bar, but then choices
    // change only the bar's own state and reach nobody.
    if (auto delegate = std::dynamic_pointer_cast<CrmCustomerFilterBarDelegate>(host))
        bar->setDelegate(delegate);
    return bar;
}

std::shared_ptr<platform::Button> CrmCustomerFilterBarViewController::barButton(
    const char* title, const char* image, const char* identifier)
{
    // The title alone in the button; its picture beside it as a view of its
    // own, so that the title always has its whole width.
    auto button = std::make_shared<platform::Button>();
    button->setTitle(title);
    button->titleLabel()->setFont(platform::Font::systemFont(14));
    button->setTitleColor(kInactiveTitle);
    button->setTintColor(kInactiveTint);
    button->setAccessibilityIdentifier(identifier);
    view()->addSubview(button);
    auto icon = std::make_shared<platform::ImageView>(platform::Rect(0, (kHeight - 16) / 2, 16, 16));
    icon->setImage(bundleImage(image));
    icon->setTintColor(kInactiveTint);
    icon->setUserInteractionEnabled(false);
    view()->addSubview(icon);
    // The icon is a sibling of the button, not part of it, so this map, keyed by the button's
    // address, is how placeIcon and styleButton find it again.
    icons_[button.get()] = icon;
    return button;
}

// Puts the icon 6 points left of the centred title, measured from the title's fitted width, so it
// has to run again after each change of title or frame. For a button centred at 187.5 with a title
// 28 wide, the 16-point icon starts at 187.5 - 14 - 6 - 16 = 151.5.
void CrmCustomerFilterBarViewController::placeIcon(platform::Button& button)
{
    auto it = icons_.find(&button);
    if (it == icons_.end())
        return;
    const auto frame = button.frame();
    const double titleWidth = button.titleLabel()->sizeThatFits({ frame.width(), kHeight }).width;
    auto iconFrame = it->second->frame();
    iconFrame.origin.x = frame.midX() - titleWidth / 2 - 6 - iconFrame.width();
    it->second->setFrame(iconFrame);
}

void CrmCustomerFilterBarViewController::loadView()
{
    const double width = platform::MainScreen::bounds().width();
    auto view = std::make_shared<platform::View>(platform::Rect(0, 0, width, kHeight));
    view->setBackgroundColor(platform::Color::whiteColor());
    setView(view);
}

void CrmCustomerFilterBarViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    const double width = view()->bounds().width();
    // Rounding down keeps the columns on whole points. At a width of 375 a third is 125: search
    // spans 16 to 125, filter 141 to 234 and order 266 to 359, with the dividing lines at 125 and
    // 250.
    const double third = std::floor(width / 3);
    searchButton_ = barButton("搜索", "crm_customer_search_icon", "crmCustomerBarSearch");
    filterButton_ = barButton("筛选", "crm_customer_filter_icon", "crmCustomerBarFilter");
    orderButton_ = barButton(orderNameForIndex(0).c_str(), "crm_customer_order_icon", "crmCustomerBarOrder");
    searchButton_->setFrame(platform::Rect(16, 0, third - 16, kHeight));
    filterButton_->setFrame(platform::Rect(third + 16, 0, third - 32, kHeight));
    orderButton_->setFrame(platform::Rect(2 * third + 16, 0, third - 32, kHeight));
    for (const auto& button : { searchButton_, filterButton_, orderButton_ })
        placeIcon(*button);
    const auto arrow = [this](double x) {
        auto image = std::make_shared<platform::ImageView>(platform::Rect(x, (kHeight - 12) / 2, 12, 12));
        image->setImage(bundleImage("crm_arrow_down"));
        image->setTintColor(kInactiveTint);
        view()->addSubview(image);
        return image;
    };
    filterArrow_ = arrow(2 * third - 22);
    orderArrow_ = arrow(3 * third - 22);
    view()->addSubview(filterBarLine(platform::Rect(third, 10, 1, kHeight - 20)));
    view()->addSubview(filterBarLine(platform::Rect(2 * third, 10, 1, kHeight - 20)));
    view()->addSubview(filterBarLine(platform::Rect(0, kHeight - 0.5, width, 0.5)));
    // The search icon keeps the bar's grey; the other two follow their state.
    searchButton_->setTintColor(kInactiveTint);
    // The button is held by this controller, so a strong pointer in its handler would form a cycle
    // and keep both alive. shared_from_this also requires that a shared_ptr already owns the
    // controller when the view loads.
    std::weak_ptr<CrmCustomerFilterBarViewController> weak
        = std::static_pointer_cast<CrmCustomerFilterBarViewController>(shared_from_this());
    searchButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->openSearch();
    });
}

void CrmCustomerFilterBarViewController::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    buildDropDowns();
}

// Runs on every appearance but creates each toolbar once; later calls only raise the bar and
// restyle the buttons. Without a superview it does nothing and the next appearance tries again.
// The panel takes filterStyle_ at its first build, so the style has to be set before that.
void CrmCustomerFilterBarViewController::buildDropDowns()
{
    auto host = view()->superview();
    if (!host)
        return;
    const bool own = filterStyle_ == 0;
    auto self = std::static_pointer_cast<CrmCustomerFilterBarViewController>(shared_from_this());
    if (!filterToolbar_) {
        filterPanel_ = std::make_shared<CrmCustomerFilterViewController>();
        filterPanel_->setDelegate(std::static_pointer_cast<CrmCustomerFilterDelegate>(self));
        filterPanel_->setHideOrg(own);
        filterPanel_->setCrmSearchMode(own ? 1 : 4);
        // The panel and the search parameters must carry the same mode, 1 for style 0 and 4 for
        // any other; openSearch later hands this value to the search screen.
        searchParam_.searchMode = own ? 1 : 4;
        filterToolbar_ = CrmSearchToolbar::createWithViewController(host, filterPanel_, filterButton_);
        filterToolbar_->setHeaderView(view());
        filterToolbar_->setDelegate(std::static_pointer_cast<CrmSearchToolbarDelegate>(self));
    }
    if (!orderToolbar_) {
        orderList_ = std::make_shared<CrmSearchToolbarOptionsViewController>();
        std::vector<std::string> options;
        for (const auto& order : kSortOrders)
            options.push_back(order.option);
        orderList_->setOptions(options);
        orderList_->setTitleFontSize(14);
        orderList_->setSelectedOptions({ "0" });
        orderList_->setDelegate(std::static_pointer_cast<CrmOptionSelectDelegate>(self));
        orderButton_->setTitle(orderNameForIndex(0));
        // List selection, button title and parameters all start at row 0, so they agree before the
        // user picks anything. Nothing is sent to the delegate here.
        setOrderParamForIndex(0);
        orderToolbar_ = CrmSearchToolbar::createWithViewController(host, orderList_, orderButton_);
        orderToolbar_->setHeaderView(view());
        orderToolbar_->setDelegate(std::static_pointer_cast<CrmSearchToolbarDelegate>(self));
    }
    host->bringSubviewToFront(view().get());
    // An earlier filter choice keeps its button highlighted when the screen comes back, while the
    // order button starts out plain.
    styleButton(*filterButton_, *filterArrow_, lastFilter_.hasChoice(), false);
    styleButton(*orderButton_, *orderArrow_, false, false);
}

std::string CrmCustomerFilterBarViewController::orderNameForIndex(int row)
{
    if (row < 0 || row >= kSortOrderCount)
        return {};
    return kSortOrders[row].buttonTitle;
}

void CrmCustomerFilterBarViewController::setOrderParamForIndex(int row)
{
    if (row < 0 || row >= kSortOrderCount)
        return;
    searchParam_.orderType = kSortOrders[row].orderType;
    searchParam_.orderDirection = kSortOrders[row].orderDirection;
}

void CrmCustomerFilterBarViewController::applyParam()
{
    // A changed filter or order gives a different result list, so paging starts again from the
    // first entry.
    searchParam_.offset = 0;
    if (auto delegate = this->delegate())
        delegate->filterCustomerByParam(searchParam_);
}

void CrmCustomerFilterBarViewController::optionSelectViewController(
    CrmOptionSelectViewController&, const std::vector<std::string>& values, const std::vector<std::string>&)
{
    if (values.empty())
        return;
    // The option values are row numbers as text. Text that is not a number reads as 0 and so picks
    // the first order; a row outside the table is ignored.
    const int row = std::atoi(values.front().c_str());
    if (row < 0 || row >= kSortOrderCount)
        return;
    orderButton_->setTitle(orderNameForIndex(row));
    placeIcon(*orderButton_);
    setOrderParamForIndex(row);
    applyParam();
    if (orderToolbar_)
        orderToolbar_->closeSearchToolbar();
}

// Remembers the filter even without a delegate, because the highlight depends on it; the
// parameters are updated and sent only when there is one. The order fields set earlier go out in
// the same request.
bool CrmCustomerFilterBarViewController::didFilter(const CrmCustomerFilterParam& filter)
{
    lastFilter_ = filter;
    if (delegate()) {
        searchParam_.setSearchParamByDictionary(filter.lists, filter.owner);
        applyParam();
    }
    // The toolbar is still missing when reset calls this before the first appearance;
    // buildDropDowns then does the styling from lastFilter_.
    if (filterToolbar_)
        styleButton(*filterButton_, *filterArrow_, filterToolbar_->isOpen() || lastFilter_.hasChoice(), filterToolbar_->isOpen());
    return true;
}

// Puts the order back to row 0 before touching the filter, so that whatever is sent next already
// carries the default order. With a panel, the rest is left to the panel's own reset.
void CrmCustomerFilterBarViewController::reset()
{
    if (orderList_)
        orderList_->setSelectedOptions({ "0" });
    orderButton_->setTitle(orderNameForIndex(0));
    placeIcon(*orderButton_);
    setOrderParamForIndex(0);
    if (filterPanel_) {
        filterPanel_->reset();
        return;
    }
    // No panel yet: nothing was filtered, the order alone goes to the list.
    didFilter(CrmCustomerFilterParam());
}

void CrmCustomerFilterBarViewController::toolbarOpened(CrmSearchToolbar& toolbar, bool open)
{
    const bool own = filterStyle_ == 0;
    const bool isFilter = &toolbar == filterToolbar_.get();
    if (open)
        trackEvent(isFilter ? (own ? "M10237" : "M10249") : (own ? "M10238" : "M10250"));
    // Both buttons are restyled from the toolbars' actual state, whichever one reported, so the
    // one not concerned is right too. A chosen filter stays highlighted after closing; a chosen
    // order does not.
    const bool filterOpen = filterToolbar_ && filterToolbar_->isOpen();
    const bool orderOpen = orderToolbar_ && orderToolbar_->isOpen();
    styleButton(*filterButton_, *filterArrow_, filterOpen || lastFilter_.hasChoice(), filterOpen);
    styleButton(*orderButton_, *orderArrow_, orderOpen, orderOpen);
}

// Colour and arrow are independent: a closed filter with a choice is active but not open, so it
// shows the active colour with the arrow down.
void CrmCustomerFilterBarViewController::styleButton(
    platform::Button& button, platform::ImageView& arrow, bool active, bool open)
{
    const auto tint = active ? kActiveColor : kInactiveTint;
    button.setTintColor(tint);
    arrow.setTintColor(tint);
    if (auto icon = icons_.find(&button); icon != icons_.end())
        icon->second->setTintColor(tint);
    button.setTitleColor(active ? kActiveColor : kInactiveTitle);
    arrow.setImage(bundleImage(open ? "crm_arrow_up" : "crm_arrow_down"));
}

void CrmCustomerFilterBarViewController::openSearch()
{
    auto storyboard = crmStoryboardNamed(CrmCustomerSearchViewController::kInterfaceName);
    auto screen = storyboard
        ? std::dynamic_pointer_cast<CrmCustomerSearchViewController>(storyboard->instantiateInitialViewController())
        : nullptr;
    // Covers a missing storyboard as well as one whose initial screen is of another class, since
    // the cast gives null in that case.
    if (!screen)
        screen = std::make_shared<CrmCustomerSearchViewController>();
    // Only the mode is carried over; the filter and order chosen in the bar are not copied to the
    // search screen.
    screen->searchParam().searchMode = searchParam_.searchMode;
    trackEvent(filterStyle_ == 0 ? "M10236" : "M10248");
    openViewController(screen);
}
