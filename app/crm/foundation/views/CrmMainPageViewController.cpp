/*
 * Runs the CRM's home: a blue header with three customer counts over a grid of area tiles the user
 * can reorder. The tiles live in items_, which is filled from the order saved on the server or
 * from the built-in table, and rewritten by a drag, after which the new order is sent back. A tap
 * turns the tile's type into a screen, kept in viewCache_ for the next tap; the card tile instead
 * starts a scan on a contact list that is not shown. Callbacks that reach back to the screen hold
 * it weakly, since answers and timers can outlast it.
 */
#include "crm/foundation/views/CrmMainPageViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/OncePrompts.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringToNumber.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/QRBLowVersionView.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/customers/CrmCustomerViewController.h"
#include "crm/customers/CrmSalesLeadsListController.h"
#include "crm/foundation/CrmIndexPageDic.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmCachedViewController.h"
#include "crm/foundation/views/CrmCardScanning.h"
#include "crm/foundation/views/CrmColors.h"
#include "crm/foundation/views/CrmMainPageCell.h"
#include "crm/foundation/views/CrmStoryboard.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "shell/QZPlaceholderViewController.h"

namespace {

// What each area opens and the usage code of its opening.
struct Area {
    const char* type;
    const char* title;
    const char* icon;
    const char* usageCode;
};

// The position here is the tile's id in the saved order: tileTable numbers the rows from 1, and
// applySavedOrder reads an id back as row id - 1. Moving or inserting a row would therefore change
// what already saved orders mean; "card" must stay the third row to keep id 3.
constexpr Area kAreas[] = {
    { "myCustomer", "我的客户", "crm_index_page_my_customer.png", "M10275" },
    { "myContact", "联系人", "crm_index_page_contact.png", "M10276" },
    { "card", "拍名片", "crm_index_page_card.png", "M10277" },
    { "customerCheck", "客户查重", "crm_index_page_customer_check", "M10278" },
    { "mySubCustomer", "我下属的客户", "crm_index_page_my_subcustomer.png", "M10279" },
    { "opportunity", "机会", "crm_index_page_opportunity.png", "M10280" },
    { "contract", "合同", "crm_index_page_contract", "M10281" },
    { "statistics", "数据分析", "crm_index_page_statistics.png", "M10282" },
    { "openSea", "公海", "crm_index_page_open_sea.png", "M10283" },
    { "salesleads", "线索库", "crm_index_page_salesleads.png", "M10284" },
};
constexpr const char* kSettingUsageCode = "M10285";
constexpr std::size_t kTileCount = 12;
constexpr const char* kContactList = "CrmContactController";

// The settings screen has a code but no tile, so it is checked apart from the table. An unknown
// type gives nullptr, and the caller then records nothing.
const char* usageCodeOf(const std::string& type)
{
    if (type == CrmMainPageViewController::kSettingType)
        return kSettingUsageCode;
    for (const auto& area : kAreas)
        if (type == area.type)
            return area.usageCode;
    return nullptr;
}

const char* titleOf(const std::string& type)
{
    for (const auto& area : kAreas)
        if (type == area.type)
            return area.title;
    return "";
}

// The first screen of a CRM interface file, or a stand-in naming it while
// its area is not in the app.
std::shared_ptr<platform::ViewController> storyboardScreen(const std::string& name, const std::string& title)
{
    if (auto storyboard = crmStoryboardNamed(name))
        if (auto screen = storyboard->instantiateInitialViewController())
            return screen;
    return std::make_shared<QZPlaceholderViewController>(title, name);
}

std::shared_ptr<platform::Label> countLabel(const char* identifier)
{
    auto label = std::make_shared<platform::Label>();
    label->setText("0");
    label->setFont(platform::Font::boldSystemFont(24));
    label->setTextColor(platform::Color::whiteColor());
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setAccessibilityIdentifier(identifier);
    return label;
}

} // namespace

const std::vector<Json>& CrmMainPageViewController::tileTable()
{
    static const std::vector<Json> table = [] {
        std::vector<Json> tiles;
        std::int64_t id = 1;
        for (const auto& area : kAreas)
            tiles.push_back({ { "id", id++ }, { "title", area.title }, { "icon", area.icon }, { "type", area.type } });
        tiles.push_back(blankTile());
        tiles.push_back(blankTile());
        return tiles;
    }();
    return table;
}

const Json& CrmMainPageViewController::blankTile()
{
    static const Json blank = { { "title", "" }, { "icon", "" }, { "type", kBlankType } };
    return blank;
}

// Compares the whole object, so a tile counts as blank only if it has exactly blankTile's three
// members and values; giving the table's blanks an id would make them movable and have them sent
// with the order.
bool CrmMainPageViewController::isBlank(const Json& tile)
{
    return tile == blankTile();
}

CrmMainPageViewController::CrmMainPageViewController()
{
    setTitle("客户管理");
}

// Cancels both timers if they are running; 0 stands for no timer in fallback_ and
// autoScrollTimer_. removeObserver without a name drops both notifications, also the customer one,
// which stays registered while the home is off screen.
CrmMainPageViewController::~CrmMainPageViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (fallback_)
        platform::RunLoop::main().cancel(fallback_);
    if (autoScrollTimer_)
        platform::RunLoop::main().cancel(autoScrollTimer_);
}

double CrmMainPageViewController::headerHeight() const
{
    return header_ ? header_->frame().height() : kHeaderHeight;
}

// --- The screen ---------------------------------------------------------------

void CrmMainPageViewController::loadView()
{
    const auto frame = platform::MainScreen::bounds();
    auto view = std::make_shared<platform::View>(frame);
    view->setBackgroundColor(kCrmBackgroundColor);

    header_ = std::make_shared<platform::View>(platform::Rect(0, 0, frame.width(), kHeaderHeight));
    header_->setBackgroundColor(kCrmBlueColor);
    header_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    header_->setAccessibilityIdentifier("crmHomeHeader");
    view->addSubview(header_);

    backButton_ = std::make_shared<platform::Button>(platform::Rect(0, 20, 44, 44));
    backButton_->setImage(bundleImage("crm_home_back"));
    backButton_->setAccessibilityIdentifier("back");
    header_->addSubview(backButton_);
    settingButton_ = std::make_shared<platform::Button>(platform::Rect(frame.width() - 44, 20, 44, 44));
    settingButton_->setImage(bundleImage("crm_home_setting"));
    settingButton_->setAccessibilityIdentifier("crmHomeSetting");
    header_->addSubview(settingButton_);
    auto title = std::make_shared<platform::Label>(platform::Rect(60, 20, frame.width() - 120, 44));
    title->setText("客户管理");
    title->setFont(platform::Font::boldSystemFont(18));
    title->setTextColor(platform::Color::whiteColor());
    title->setTextAlignment(platform::TextAlignment::Center);
    header_->addSubview(title);

    ownerCustomerLabel_ = countLabel("crmHomeOwnerCount");
    jointCustomerLabel_ = countLabel("crmHomeJointCount");
    subCusotmerLabel_ = countLabel("crmHomeSubCount");
    const std::pair<std::shared_ptr<platform::Label>, const char*> counts[] = {
        { ownerCustomerLabel_, "我负责的客户" }, { jointCustomerLabel_, "我参与的客户" }, { subCusotmerLabel_, "下属的客户" } };
    const double column = frame.width() / 3;
    for (std::size_t i = 0; i < 3; ++i) {
        const double x = column * static_cast<double>(i);
        counts[i].first->setFrame(platform::Rect(x, 76, column, 30));
        header_->addSubview(counts[i].first);
        auto caption = std::make_shared<platform::Label>(platform::Rect(x, 110, column, 18));
        caption->setText(counts[i].second);
        caption->setFont(platform::Font::systemFont(12));
        caption->setTextColor(platform::Color::rgb(214, 233, 250));
        caption->setTextAlignment(platform::TextAlignment::Center);
        header_->addSubview(caption);
    }

    auto layout = std::make_shared<platform::CollectionViewFlowLayout>();
    const double top = kHeaderHeight;
    collectionView_ = std::make_shared<platform::CollectionView>(
        platform::Rect(0, top, frame.width(), frame.height() - top), layout);
    collectionView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    collectionView_->setAccessibilityIdentifier("crmHomeGrid");
    collectionView_->registerCell(CrmMainPageCell::kReuseIdentifier, [] { return std::make_shared<CrmMainPageCell>(); });
    view->addSubview(collectionView_);
    setView(view);
}

void CrmMainPageViewController::viewDidLoad()
{
    CrmBaseViewController::viewDidLoad();
    // The CRM's base is no QZViewController, whose loading records its
    // screen's code by itself.
    trackEvent(kPageCode);
    // initUI connects the grid to this object before initParam asks for the tile order, so the
    // reloads that follow have a data source. The counts are fetched separately and do not hold up
    // the grid.
    initUI();
    initParam();
    addCustomerNumCount();
}

void CrmMainPageViewController::initUI()
{
    collectionView_->setBackgroundColor(platform::Color::clear());
    auto self = std::static_pointer_cast<CrmMainPageViewController>(shared_from_this());
    std::weak_ptr<CrmMainPageViewController> weak = self;
    collectionView_->setDataSource(std::static_pointer_cast<platform::CollectionViewDataSource>(self));
    collectionView_->setDelegate(std::static_pointer_cast<platform::CollectionViewDelegate>(self));
    auto press = std::make_shared<platform::LongPressGestureRecognizer>([weak](platform::GestureRecognizer& g) {
        if (auto home = weak.lock())
            home->handleLongPress(g);
    });
    collectionView_->addGestureRecognizer(press);
    backButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto home = weak.lock())
            home->back();
    });
    settingButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto home = weak.lock())
            home->settingButtonPressed();
    });
}

void CrmMainPageViewController::initParam()
{
    viewCache_.clear();
    loadItems();
}

void CrmMainPageViewController::viewWillAppear(bool animated)
{
    CrmBaseViewController::viewWillAppear(animated);
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
    initNatification();
}

// Runs at each appearance, so the two flags keep an observer from being registered twice. The card
// answer is watched only until the home disappears, while customer changes stay watched until
// destruction, so the counts also follow edits made on screens opened from here.
void CrmMainPageViewController::initNatification()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    std::weak_ptr<CrmMainPageViewController> weak = std::static_pointer_cast<CrmMainPageViewController>(shared_from_this());
    if (!observingCard_) {
        observingCard_ = true;
        center.addObserver(this, CrmCardScanning::kCamCardResponseNotification, [weak](const platform::Notification& notice) {
            if (auto home = weak.lock())
                home->didReceiveResponseFromCamCardOpenAPI(notice);
        });
    }
    if (!observingChanges_) {
        observingChanges_ = true;
        center.addObserver(this, kCustomerChanged, [weak](const platform::Notification&) {
            if (auto home = weak.lock())
                home->addCustomerNumCount();
        });
    }
}

void CrmMainPageViewController::viewDidAppear(bool animated)
{
    CrmBaseViewController::viewDidAppear(animated);
    showFeatureCard("客户管理", kFeatureCardKey, bundleImage("page_crm"),
        "客户资源不流失，跟进记录永存档\n销售周期细管理，数据运营稳提升", "我知道了", nullptr);
}

void CrmMainPageViewController::viewWillDisappear(bool animated)
{
    CrmBaseViewController::viewWillDisappear(animated);
    auto nav = navigationController();
    // The bar comes back only when another screen is now on top or the stack is empty. If the home
    // is still the top of its stack, for example under a presented screen, its own header stays in
    // use and the bar stays hidden.
    if (nav && (nav->viewControllers().empty() || nav->viewControllers().back().get() != this))
        nav->setNavigationBarHidden(false, animated);
    if (observingCard_) {
        observingCard_ = false;
        platform::NotificationCenter::defaultCenter().removeObserver(this, CrmCardScanning::kCamCardResponseNotification);
    }
}

// --- The tile order -------------------------------------------------------------

void CrmMainPageViewController::loadItems()
{
    std::weak_ptr<CrmMainPageViewController> weak = std::static_pointer_cast<CrmMainPageViewController>(shared_from_this());
    // Three things can come of this request: a saved order, which is checked before use; the
    // low-version status, which puts a notice over the screen; or another failure, which shows the
    // built-in order without sending it to the server.
    CrmIndexPageDic::pageOrderSuccess(
        [weak](const std::vector<Json>& saved) {
            if (auto home = weak.lock())
                home->applySavedOrder(saved);
        },
        [weak](const std::string&, const std::string& status) {
            auto home = weak.lock();
            if (!home)
                return;
            if (status == kLowVersionStatus) {
                home->showLowVersion();
                return;
            }
            home->items_ = tileTable();
            home->reloadGrid();
        });
    // The grid is not left empty while the server takes its time; its
    // answer still replaces this order when it comes.
    if (fallback_)
        platform::RunLoop::main().cancel(fallback_);
    fallback_ = platform::RunLoop::main().schedule(kFallbackSeconds,
        [weak] {
            auto home = weak.lock();
            if (!home)
                return;
            // The timer has fired, so its handle is cleared and the destructor will not cancel it.
            // An order that arrived earlier is left as it is, since only an empty items_ is
            // filled.
            home->fallback_ = 0;
            if (home->items_.empty())
                home->items_ = tileTable();
            home->reloadGrid();
        });
}

// Turns the server's list of ids into tiles from the built-in table, so titles, icons and types
// never come from the server. The result is used only if it makes exactly 12 tiles with no repeat;
// otherwise the default order is shown and also saved in its place.
void CrmMainPageViewController::applySavedOrder(const std::vector<Json>& saved)
{
    const auto& table = tileTable();
    std::vector<Json> tiles;
    std::vector<bool> taken(table.size(), false);
    bool repeated = false;
    for (const auto& item : saved) {
        const std::int64_t id = integerValue(jsonStringAtPath(item, "id"));
        // Checked before the subtraction and the cast, since id 0 would otherwise become a huge
        // index.
        if (id < 1 || id > static_cast<std::int64_t>(table.size()))
            continue;
        const auto index = static_cast<std::size_t>(id - 1);
        // The same tile twice would leave another tile out of the grid.
        repeated = repeated || taken[index];
        taken[index] = true;
        tiles.push_back(table[index]);
    }
    // Fills the last row with blanks. Ten saved ids become 12 tiles and pass the count below;
    // seven become 9 and fail it, and an empty list stays at 0 and fails too.
    while (tiles.size() % 3 != 0)
        tiles.push_back(blankTile());
    if (tiles.size() == kTileCount && !repeated) {
        items_ = std::move(tiles);
        reloadGrid();
        return;
    }
    showDefaultOrder();
    updateItemsOrder();
}

void CrmMainPageViewController::showDefaultOrder()
{
    items_ = tileTable();
    reloadGrid();
}

// Sends the ids in grid order and leaves the blanks out, so applySavedOrder puts them back at the
// end when it reads the list. A failed save only shows a message; the grid keeps the order the
// user sees.
void CrmMainPageViewController::updateItemsOrder()
{
    std::vector<std::int64_t> ids;
    for (const auto& tile : items_)
        if (!isBlank(tile))
            ids.push_back(jsonIntegerAtPath(tile, "id", 0));
    CrmIndexPageDic::updatePageOrder(ids, nullptr, [](const std::string&, const std::string&) {
        AlertBox::showMessage("保存位置失败", 2);
    });
}

void CrmMainPageViewController::reloadGrid()
{
    if (collectionView_)
        collectionView_->reloadData();
}

void CrmMainPageViewController::showLowVersion()
{
    navigationItem().setRightBarButtonItems({});
    // The home's own bar goes with its content: the standard bar takes its
    // place so the user can still leave.
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(false, false);
    QRBLowVersionView::showInView(view());
}

// --- Opening ------------------------------------------------------------------

const Json* CrmMainPageViewController::itemForIndexPath(const platform::IndexPath& path) const
{
    // Callers rely on nullptr for a row out of range. The pointer leads into items_, so it is good
    // only until the tiles are replaced or moved.
    if (path.row < 0 || static_cast<std::size_t>(path.row) >= items_.size())
        return nullptr;
    return &items_[static_cast<std::size_t>(path.row)];
}

void CrmMainPageViewController::openTile(const platform::IndexPath& path)
{
    if (auto screen = viewControllerForIndexPath(path))
        openViewController(screen);
}

// Records the opening, then gives the screen for a tile: a kept one from viewCache_ or a new one
// that is kept from then on. nullptr means there is nothing to push, because the path has no tile,
// the type has no screen, or a card scan was started instead.
std::shared_ptr<platform::ViewController> CrmMainPageViewController::viewControllerForIndexPath(const platform::IndexPath& path)
{
    const Json* tile = itemForIndexPath(path);
    if (!tile)
        return nullptr;
    const std::string type = jsonStringAtPath(*tile, "type");
    if (const char* code = usageCodeOf(type))
        trackEvent(code);
    if (type == "card") {
        startCardScan();
        return nullptr;
    }
    const std::string key = cacheKeyForType(type);
    if (auto kept = viewCache_.find(key); kept != viewCache_.end()) {
        // Only screens that also implement CrmCachedViewController can be told to refresh; others
        // are handed back with no call.
        if (auto* cached = dynamic_cast<CrmCachedViewController*>(kept->second.get()))
            cached->refreshData();
        return kept->second;
    }
    auto screen = viewControllerForTpye(type);
    if (screen)
        viewCache_[key] = screen;
    return screen;
}

// The type is part of the key, so "myCustomer" and "mySubCustomer" keep separate screens although
// both are built from one class.
std::string CrmMainPageViewController::cacheKeyForType(const std::string& type)
{
    return crmUserScopedKey("crm_main_page_" + type);
}

// Builds a screen for the type and keeps nothing; the cache is its caller's matter. The settings
// button uses it directly, so its presses do not go through viewCache_.
std::shared_ptr<platform::ViewController> CrmMainPageViewController::viewControllerForTpye(const std::string& type)
{
    if (type == "myCustomer" || type == "mySubCustomer") {
        auto screen = std::make_shared<CrmCustomerViewController>();
        screen->setIsMyCustomer(type == "myCustomer");
        return screen;
    }
    if (type == "myContact")
        return storyboardScreen(kContactList, titleOf(type));
    if (type == "customerCheck")
        return storyboardScreen("CrmCustomerCheckViewController", titleOf(type));
    if (type == "opportunity")
        return storyboardScreen("CrmOpportunityListViewController", titleOf(type));
    if (type == "contract")
        // The contract list opens in its first mode, handed over as the
        // screen's argument.
        return QZPlaceholderViewController::screenOrPlaceholder("CrmContractViewController", 1, titleOf(type));
    if (type == "statistics")
        return storyboardScreen("CrmDashboardViewController", titleOf(type));
    if (type == "openSea")
        return storyboardScreen("CrmOpenseaListController", titleOf(type));
    if (type == "salesleads")
        return std::make_shared<CrmSalesLeadsListController>();
    if (type == kSettingType)
        return storyboardScreen("CrmSettingViewController", "设置");
    return nullptr;
}

void CrmMainPageViewController::startCardScan()
{
    // A new list for each tap: nothing of an earlier scan carries over.
    viewCtrlContact_.reset();
    auto storyboard = crmStoryboardNamed(kContactList);
    auto list = storyboard ? storyboard->instantiateInitialViewController() : nullptr;
    auto* scanner = dynamic_cast<CrmCardScanning*>(list.get());
    // Covers both a missing interface file and a list that does not implement scanning, as the
    // cast of a null pointer is null.
    if (!scanner) {
        openViewController(std::make_shared<QZPlaceholderViewController>(titleOf("card"), kContactList));
        return;
    }
    // The list is stored before the scan starts: without this member the home would hold nothing
    // to pass the card app's answer to once the function ends. scanner is only another view of the
    // same object and owns nothing.
    viewCtrlContact_ = list;
    scanner->CamCardExec();
}

void CrmMainPageViewController::settingButtonPressed()
{
    trackEvent(kSettingUsageCode);
    if (auto screen = viewControllerForTpye(kSettingType))
        openViewController(screen);
}

void CrmMainPageViewController::back()
{
    popOrDismissTop(true);
}

// Without a scan started from here viewCtrlContact_ is null, the cast gives null and the
// notification is ignored.
void CrmMainPageViewController::didReceiveResponseFromCamCardOpenAPI(const platform::Notification& notice)
{
    if (auto* scanner = dynamic_cast<CrmCardScanning*>(viewCtrlContact_.get()))
        scanner->didReceiveResponseFromCamCardOpenAPI(notice);
}

void CrmMainPageViewController::addCustomerNumCount()
{
    std::weak_ptr<CrmMainPageViewController> weak = std::static_pointer_cast<CrmMainPageViewController>(shared_from_this());
    platform::RunLoop::main().post([weak] {
        if (!weak.lock())
            return;
        CrmCustomerDic::customerAmount(
            [weak](std::int64_t owned, std::int64_t joint, std::int64_t sub) {
                auto home = weak.lock();
                if (!home || !home->ownerCustomerLabel_)
                    return;
                home->ownerCustomerLabel_->setText(std::to_string(owned));
                home->jointCustomerLabel_->setText(std::to_string(joint));
                home->subCusotmerLabel_->setText(std::to_string(sub));
            },
            nullptr);
    });
}

// --- The grid -------------------------------------------------------------------

int CrmMainPageViewController::numberOfItems(platform::CollectionView&, int)
{
    return static_cast<int>(items_.size());
}

std::shared_ptr<platform::CollectionViewCell> CrmMainPageViewController::cellForItem(
    platform::CollectionView& view, const platform::IndexPath& path)
{
    auto cell = std::static_pointer_cast<CrmMainPageCell>(view.dequeueReusableCell(CrmMainPageCell::kReuseIdentifier, path));
    // A reused cell still holds its earlier tile, so each property is set again, to an empty value
    // when there is no tile or icon.
    const Json* tile = itemForIndexPath(path);
    const std::string icon = tile ? jsonStringAtPath(*tile, "icon") : std::string();
    cell->titleLabel()->setText(tile ? jsonStringAtPath(*tile, "title") : std::string());
    cell->icon()->setImage(icon.empty() ? nullptr : bundleImage(icon));
    cell->cornerIcon()->setHidden(true);
    cell->setAccessibilityIdentifier(tile && !isBlank(*tile) ? "crmHomeTile_" + jsonStringAtPath(*tile, "type") : "crmHomeBlank");
    return cell;
}

void CrmMainPageViewController::didSelectItem(platform::CollectionView& view, const platform::IndexPath& path)
{
    view.deselectItem(path, false);
    openTile(path);
}

// Three tiles to a row. On a screen 375 wide with a grid as wide, a tile is 125 wide and 125 - 24
// = 101 high.
std::optional<platform::Size> CrmMainPageViewController::sizeForItem(platform::CollectionView& view, const platform::IndexPath&)
{
    const double screen = platform::MainScreen::bounds().width();
    return platform::Size { screen / 3, view.bounds().width() / 3 - 0.064 * screen };
}

bool CrmMainPageViewController::canMoveItem(platform::CollectionView&, const platform::IndexPath& path)
{
    const Json* tile = itemForIndexPath(path);
    return tile && !isBlank(*tile);
}

platform::IndexPath CrmMainPageViewController::targetIndexPathForMove(platform::CollectionView&,
    const platform::IndexPath& original, const platform::IndexPath& proposed)
{
    // A tile never lands on a blank: it stays where it last could go.
    const Json* tile = itemForIndexPath(proposed);
    if (tile && !isBlank(*tile)) {
        // Remembers the last allowed place, which is handed back while the finger is over a blank
        // or outside the tiles. With tiles in rows 0 to 9, dragging from 8 over 9 and on to blank
        // 10 keeps 9 as the target.
        dragTarget_ = proposed;
        return proposed;
    }
    return dragTarget_.value_or(original);
}

void CrmMainPageViewController::moveItem(platform::CollectionView&, const platform::IndexPath& from, const platform::IndexPath& to)
{
    if (!itemForIndexPath(from) || !itemForIndexPath(to))
        return;
    // Taking the tile out first makes to.row its final index in both directions: in A B C D,
    // moving row 0 to row 2 gives B C D and then B C A D. The range check above has to come first,
    // as erase and insert do not check.
    Json tile = items_[static_cast<std::size_t>(from.row)];
    items_.erase(items_.begin() + from.row);
    items_.insert(items_.begin() + to.row, std::move(tile));
}

// dragTarget_ doubles as the sign that a tile is lifted: it is set at the start only if the grid
// agreed to begin the movement, and the later states leave the grid alone without it. So a press
// on empty space passes without a reload or a save.
void CrmMainPageViewController::handleLongPress(platform::GestureRecognizer& press)
{
    auto grid = collectionView_;
    if (!grid)
        return;
    const auto point = press.locationInView(grid.get());
    switch (press.state()) {
    case platform::GestureState::Began: {
        dragTarget_.reset();
        const auto path = grid->indexPathForItem(point);
        if (path && grid->beginInteractiveMovementForItem(*path))
            dragTarget_ = *path;
        break;
    }
    case platform::GestureState::Changed:
        if (!dragTarget_)
            break;
        grid->updateInteractiveMovementTargetPosition(point);
        // Kept relative to the visible part of the grid, not to its content, so it stays true
        // while the grid scrolls under a resting finger. A touch at content y 500 with the offset
        // at 100 is stored as 400.
        dragPoint_ = { point.x - grid->contentOffset().x, point.y - grid->contentOffset().y };
        updateAutoScroll();
        break;
    case platform::GestureState::Ended:
        // The timer stops before the movement ends, so no later step moves the target of a
        // finished drag. The save reads items_ and so comes after the movement has ended.
        stopAutoScroll();
        if (!dragTarget_)
            break;
        grid->endInteractiveMovement();
        dragTarget_.reset();
        reloadGrid();
        updateItemsOrder();
        break;
    case platform::GestureState::Cancelled:
    case platform::GestureState::Failed:
        stopAutoScroll();
        if (dragTarget_)
            grid->cancelInteractiveMovement();
        dragTarget_.reset();
        break;
    default:
        break;
    }
}

// The finger may rest at the edge: a timer, not the finger's moves, keeps
// the grid scrolling, and the lifted tile follows what comes under it.
void CrmMainPageViewController::updateAutoScroll()
{
    auto grid = collectionView_;
    if (!grid || !dragTarget_)
        return stopAutoScroll();
    const double height = grid->bounds().height();
    double direction = 0;
    if (dragPoint_.y < kAutoScrollTopMargin + kAutoScrollEdge)
        direction = -1;
    else if (dragPoint_.y > height - kAutoScrollEdge)
        direction = 1;
    if (direction == 0)
        return stopAutoScroll();
    // A running timer reads this at each step, so a finger that goes from one edge to the other
    // turns the scrolling round without a second timer.
    autoScrollDirection_ = direction;
    if (autoScrollTimer_)
        return;
    std::weak_ptr<CrmMainPageViewController> weak = std::static_pointer_cast<CrmMainPageViewController>(shared_from_this());
    autoScrollTimer_ = platform::RunLoop::main().scheduleRepeating(kAutoScrollInterval, [weak] {
        if (auto home = weak.lock())
            home->autoScrollStep();
    });
}

void CrmMainPageViewController::autoScrollStep()
{
    auto grid = collectionView_;
    if (!grid || !dragTarget_)
        return stopAutoScroll();
    // Never past either end: the top of the content (a pull is the
    // finger's, not the drag's) and its bottom.
    const auto inset = grid->contentInset();
    const double top = -inset.top;
    // max keeps the lower end from falling above the top when the content is shorter than the
    // grid; std::clamp needs its limits in order. Content of 404 in a grid of 500 with no insets
    // gives -96, so both limits are 0 and nothing scrolls.
    const double bottom = std::max(top, grid->contentSize().height + inset.bottom - grid->bounds().height());
    const auto offset = grid->contentOffset();
    const double y = std::clamp(offset.y + autoScrollDirection_ * kAutoScrollStep, top, bottom);
    if (y == offset.y)
        return stopAutoScroll();
    grid->setContentOffset({ offset.x, y });
    // The content moved under a finger that did not, so the finger's place in the content is
    // worked out anew: 400 in the visible part at offset 110 is 510.
    grid->updateInteractiveMovementTargetPosition({ dragPoint_.x + offset.x, dragPoint_.y + y });
}

// Can be called with no timer running, which the callers rely on; clearing the handle lets
// updateAutoScroll start a new one.
void CrmMainPageViewController::stopAutoScroll()
{
    autoScrollDirection_ = 0;
    if (autoScrollTimer_)
        platform::RunLoop::main().cancel(autoScrollTimer_);
    autoScrollTimer_ = 0;
}

void CrmMainPageViewController::scrollViewDidScroll(platform::ScrollView& scroll)
{
    const double y = scroll.contentOffset().y;
    if (y >= 0 || !header_)
        return;
    auto frame = header_->frame();
    // y is negative during a pull, so subtracting it stretches the header: at -30 it is
    // kHeaderHeight + 30 high, and its lower edge follows the grid's content down.
    frame.size.height = kHeaderHeight - y;
    header_->setFrame(frame);
}

void registerCrmHomeScreens()
{
    ScreenFactoryRegistry::registerFactory<std::monostate>(CrmMainPageViewController::kInterfaceName,
        [](const std::monostate&) { return std::make_shared<CrmMainPageViewController>(); });
}
