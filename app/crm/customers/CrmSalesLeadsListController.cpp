/*
 * Shows the lead library as a table that is filtered by a toolbar and loaded page by page.
 * viewDidLoad asks for the first page and the menus; a choice in the toolbar starts again from
 * offset 0, and reaching the bottom of the list asks for the next page. Both go through
 * loadSalesLeads, which builds its parameters from offset_ and selectedIndex_ and numbers the
 * request, so that only the latest answer reaches pageArrived or pageFailed. The toolbar is built
 * separately, once menus exist, and again when they change. A sample screen for the row layout
 * closes the code.
 */
#include "crm/customers/CrmSalesLeadsListController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/LayoutAids/LoadMoreFooter.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmSalesLead.h"
#include "crm/customers/CrmSalesLeadsCell.h"
#include "crm/customers/CrmSalesLeadsDic.h"
#include "crm/foundation/views/CrmColors.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ValueControls.h"

namespace {

// The name of the first-level entry at the index, with the name of its
// second-level entry at the other index: the empty text for an index of 0
// or less (the "all" entries, an untouched item) or past the entries.
std::pair<std::string, std::string> chosenNames(const std::vector<CrmSearchToolbarItem>& items, std::size_t item,
    const CrmSearchToolbarSelection& selection)
{
    // Without a toolbar there are no items, so both filters go out as empty texts.
    if (item >= items.size() || item >= selection.size())
        return {};
    // The pair (2, 0) gives the name of the entry at index 2 alone, a whole province for instance;
    // (2, 1) adds the first city listed under it.
    const auto [first, second] = selection[item];
    const auto& menu = items[item].menuItems;
    if (first <= 0 || first >= static_cast<int>(menu.size()))
        return {};
    const auto& entry = menu[static_cast<std::size_t>(first)];
    std::string secondName;
    if (entry->subItems && second > 0 && second < static_cast<int>(entry->subItems->size()))
        secondName = (*entry->subItems)[static_cast<std::size_t>(second)]->itemName;
    return { entry->itemName, secondName };
}

} // namespace

CrmSalesLeadsListController::CrmSalesLeadsListController() = default;

CrmSalesLeadsListController::~CrmSalesLeadsListController()
{
    // The observer block holds the list only weakly and so does not keep it alive; its
    // registration still has to be taken out here.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// --- The screen -------------------------------------------------------------------

void CrmSalesLeadsListController::loadView()
{
    auto view = std::make_shared<platform::View>(platform::MainScreen::bounds());
    view->setBackgroundColor(kCrmBackgroundColor);
    // The table is a child of the view and not the view itself, which leaves layoutTable free to
    // move it down below the toolbar.
    tableView_ = std::make_shared<platform::TableView>(view->bounds(), platform::TableViewStyle::Plain);
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setBackgroundColor(kCrmBackgroundColor);
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setAccessibilityIdentifier("crmSalesLeadsTable");
    view->addSubview(tableView_);
    setView(view);
}

void CrmSalesLeadsListController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setTitle("线索库");
    setEdgesForExtendedLayout(0);
    offset_ = 0;
    salesLeads_.clear();
    // shared_from_this needs a shared_ptr that already owns the controller, so this wiring cannot
    // move into the constructor.
    auto self = std::static_pointer_cast<CrmSalesLeadsListController>(shared_from_this());
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    showHudInView(view(), "");
    loadSalesLeads();
    loadMenuData();
    loadMoreFooter_ = LoadMoreFooter::loadMoreFooter();
    makeEmptyState();
    makeInfoButton();
    std::weak_ptr<CrmSalesLeadsListController> weak = self;
    // A refresh that starts from stored menus can post this twice, once per reply; each post
    // rebuilds the toolbar.
    platform::NotificationCenter::defaultCenter().addObserver(this, CrmSalesLeadsDic::kMenusChanged, [weak](const platform::Notification&) {
        if (auto list = weak.lock())
            list->initSearchToolbar();
    });
}

void CrmSalesLeadsListController::makeEmptyState()
{
    const double width = platform::MainScreen::bounds().width();
    tableHeaderView_ = std::make_shared<platform::View>(platform::Rect(0, 0, 320, 300));
    tableHeaderView_->setBackgroundColor(platform::Color::rgb(234, 237, 244));
    tableHeaderView_->setAccessibilityIdentifier("crmSalesLeadsEmpty");
    // Centred both ways: on a screen 375 wide the picture starts at (375 - 211) / 2 = 82, and 88
    // above, 124 of picture and 88 below fill the 300 points.
    auto picture = std::make_shared<platform::ImageView>(platform::Rect((width - 211) / 2, 88, 211, 124));
    picture->setImage(bundleImage("crm_sales_blank.png"));
    tableHeaderView_->addSubview(picture);
}

void CrmSalesLeadsListController::makeInfoButton()
{
    auto button = std::make_shared<platform::Button>(platform::Rect(0, 0, 32, 32));
    button->setImage(bundleImage("crm_salesleads_info.png"));
    // Equal and opposite insets move the picture 10 points to the right without changing its size.
    button->setImageEdgeInsets({ 0, 10, 0, -10 });
    button->setAccessibilityIdentifier("crmSalesLeadsInfo");
    // Weak, because the controller holds the button through its navigation item; a strong
    // reference in the block would close a cycle and keep both alive.
    std::weak_ptr<CrmSalesLeadsListController> weak = std::static_pointer_cast<CrmSalesLeadsListController>(shared_from_this());
    button->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto list = weak.lock())
            list->showInfo();
    });
    navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(button));
}

void CrmSalesLeadsListController::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    // The notice opens by itself until it has been shown once to this user; after that only the
    // info button brings it up.
    if (!platform::UserDefaults::standard().boolForKey(infoReadKey()))
        showInfo();
}

void CrmSalesLeadsListController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    // A notice still open is taken down with the screen, and its pointer dropped with it.
    if (alertBox_) {
        alertBox_->hide();
        alertBox_.reset();
    }
}

// --- The source notice ----------------------------------------------------------------

std::string CrmSalesLeadsListController::infoReadKey()
{
    // With the user id in the key, another account on the same device gets the notice again.
    return std::string(kInfoReadKey) + "-" + currentUserId();
}

std::string CrmSalesLeadsListController::infoText()
{
    return std::string("线索库的信息全部来自于互联网上各大网站抓取，Quorbel不承诺保证信息的准确性和精确性，所有信息仅供参考")
        + "\t\n\t\n" + "您在Quorbel注册的信息，或者在Quorbel使用过程中产生的客户信息都不会在线索库中出现，请放心使用。";
}

void CrmSalesLeadsListController::showInfo()
{
    // The flag is set on showing, not on closing, so a notice cut short by leaving the screen
    // counts as read.
    platform::UserDefaults::standard().setBool(true, infoReadKey());
    makeInfoButton();
    alertBox_ = AlertBox::showMessageWithTitle(infoText(), std::string(kInfoTitle), kInfoSeconds);
    if (alertBox_)
        alertBox_->setHasMask(true);
}

// --- Pages ------------------------------------------------------------------------

Json CrmSalesLeadsListController::searchParamForOffset(std::int64_t offset, std::int64_t limit) const
{
    // Gives the reference below something lasting to bind to while there is no toolbar, as when
    // viewDidLoad asks for the first page.
    static const std::vector<CrmSearchToolbarItem> none;
    const auto& items = toolbar_ ? toolbar_->toolbarItems() : none;
    const auto [province, city] = chosenNames(items, 0, selectedIndex_);
    const auto [firstIndustry, secondIndustry] = chosenNames(items, 1, selectedIndex_);
    // Each inner pair starts with a text, which is what makes the JSON library build an object
    // here and not an array of arrays.
    return { { "province", province }, { "city", city }, { "firstIndustry", firstIndustry },
        { "secondIndustry", secondIndustry }, { "offset", offset }, { "limit", limit } };
}

void CrmSalesLeadsListController::loadSalesLeads()
{
    // With requests 4 and 5 both under way, latestRequest_ is 5: the answer to 4 is dropped
    // whether it succeeded or failed, and only the answer to 5 is taken.
    const std::uint64_t request = ++latestRequest_;
    std::weak_ptr<CrmSalesLeadsListController> weak = std::static_pointer_cast<CrmSalesLeadsListController>(shared_from_this());
    // An answer overtaken by a later request (another filter, another
    // page) belongs to a list no longer shown.
    const auto current = [weak, request]() -> std::shared_ptr<CrmSalesLeadsListController> {
        auto list = weak.lock();
        // A dropped answer touches neither the progress display nor loadingMore_; the answer to
        // the newer request clears both.
        return list && list->latestRequest_ == request ? list : nullptr;
    };
    CrmSalesLeadsDic::salesLeadsWithParam(searchParamForOffset(offset_, kPageSize),
        [current](const std::vector<std::shared_ptr<CrmSalesLead>>& page) {
            if (auto list = current())
                list->pageArrived(page);
        },
        [current](const std::string& message, const std::string&) {
            if (auto list = current())
                list->pageFailed(message);
        });
}

void CrmSalesLeadsListController::pageArrived(const std::vector<std::shared_ptr<CrmSalesLead>>& page)
{
    hideHudInView(view());
    // Offset 0 means a first page, which replaces the list; a later page is added to its end.
    // Until a first page arrives the old rows stay in the table.
    if (offset_ == 0)
        salesLeads_.clear();
    salesLeads_.insert(salesLeads_.end(), page.begin(), page.end());
    // The next offset is the number of leads held, not a count of pages: 20 held and 15 arrived
    // make 35. An empty page leaves it where it was.
    offset_ = static_cast<std::int64_t>(salesLeads_.size());
    // The offset is still 0 here only when a first page came back empty, and then the blank
    // picture stands in for the rows.
    tableView_->setTableHeaderView(offset_ == 0 ? tableHeaderView_ : nullptr);
    finishLoading();
}

void CrmSalesLeadsListController::pageFailed(const std::string& message)
{
    // Neither offset_ nor the leads change, so the next scroll to the bottom asks for the same
    // page again. After a failed filter change offset_ is still 0, and the page that then arrives
    // replaces the old leads.
    hideHudInView(view());
    AlertBox::showMessage(message, 2);
    finishLoading();
}

void CrmSalesLeadsListController::finishLoading()
{
    tableView_->reloadData();
    // Cleared after a failure as well as a success; left set, it would stop scrollViewDidScroll
    // from asking for any further page.
    loadingMore_ = false;
    tableView_->setTableFooterView(nullptr);
}

void CrmSalesLeadsListController::scrollViewDidScroll(platform::ScrollView& scroll)
{
    // An empty list is left alone: its first page is either still on its way or had no leads.
    if (&scroll != tableView_.get() || loadingMore_ || salesLeads_.empty())
        return;
    const double bottom = scroll.contentOffset().y + scroll.bounds().height();
    // One point of slack absorbs fractions: with content 2000 high in a table of 600, loading
    // starts at an offset of 1399. Content that fits the table whole starts nothing.
    if (bottom < scroll.contentSize().height - 1 || scroll.contentSize().height <= scroll.bounds().height())
        return;
    // Set before the footer and the request, because scroll callbacks keep coming while the page
    // is on its way and each would ask for it again.
    loadingMore_ = true;
    tableView_->setTableFooterView(loadMoreFooter_);
    loadSalesLeads();
}

// --- Filters ------------------------------------------------------------------------

void CrmSalesLeadsListController::loadMenuData()
{
    // Absent menus mean that no stored copy was found; the toolbar is then built by the observer
    // once a refresh has brought both.
    if (isAbsent(CrmSalesLeadsDic::menuData()))
        return;
    std::weak_ptr<CrmSalesLeadsListController> weak = std::static_pointer_cast<CrmSalesLeadsListController>(shared_from_this());
    // Put off to a later turn of the main loop, so the toolbar is built after viewDidLoad has
    // finished.
    platform::RunLoop::main().post([weak] {
        if (auto list = weak.lock())
            list->initSearchToolbar();
    });
}

CrmSearchToolbarItem CrmSalesLeadsListController::searchToolbarforKey(const Json& menus, const std::string& key,
    const std::string& name, const std::string& firstKey, const std::string& secondKey)
{
    CrmSearchToolbarItem item;
    item.key = key;
    item.title = name;
    const std::string all = "所有" + name;
    // Index 0 is the "all" entry on both levels, and chosenNames relies on that by treating 0 as
    // no filter. The entry at index n of the reply's array therefore sits at n + 1 in the menu.
    auto everything = CrmSearchToolbarMenuItem::make("", all);
    everything->subItems = std::vector { CrmSearchToolbarMenuItem::make("", all) };
    item.menuItems.push_back(everything);
    for (const auto& object : jsonArrayAtPath(menus, key)) {
        const std::string first = jsonStringAtPath(object, firstKey);
        auto entry = CrmSearchToolbarMenuItem::make(first, first);
        // A province "浙江" with the cities "杭州" and "宁波" becomes the entry "浙江" over "全浙江", "杭州"
        // and "宁波". Chosen first in the menu, its pair (1, 2) sends province "浙江" and city "宁波".
        entry->subItems = std::vector { CrmSearchToolbarMenuItem::make("", "全" + first) };
        for (const auto& second : jsonArrayAtPath(object, secondKey)) {
            // The second level is a plain list, so the element itself is turned into text and no
            // member is looked up.
            const std::string text = jsonDescription(second);
            entry->subItems->push_back(CrmSearchToolbarMenuItem::make(text, text));
        }
        item.menuItems.push_back(entry);
    }
    return item;
}

void CrmSalesLeadsListController::initSearchToolbar()
{
    if (!isViewLoaded())
        return;
    const Json menus = CrmSalesLeadsDic::menuData();
    if (isAbsent(menus))
        return;
    // The header view and the mask are taken out separately from the toolbar; any of them left
    // behind would pile up on the view with each rebuild.
    if (toolbar_) {
        if (auto header = toolbar_->headerView())
            header->removeFromSuperview();
        if (auto mask = toolbar_->mask())
            mask->removeFromSuperview();
        toolbar_->removeFromSuperview();
    }
    // The order is fixed: searchParamForOffset reads province and city from item 0 and the
    // industries from item 1, and selectedIndex_ uses the same positions.
    std::vector<CrmSearchToolbarItem> items = {
        searchToolbarforKey(menus, "city", "城市", "province", "cities"),
        searchToolbarforKey(menus, "industry", "行业", "first", "seconds"),
    };
    auto self = std::static_pointer_cast<CrmSalesLeadsListController>(shared_from_this());
    toolbar_ = CrmSearchToolbar::create(view(), std::move(items), std::static_pointer_cast<CrmSearchToolbarDelegate>(self));
    // The new menus show the choice the list is filtered by.
    if (selectedIndex_.size() == toolbar_->toolbarItems().size()) {
        toolbar_->setSelectedIndex(selectedIndex_);
        toolbar_->updateButton();
    }
    layoutTable();
}

void CrmSalesLeadsListController::layoutTable()
{
    // A header 44 high in a view of 600 puts the table at y 44 with a height of 556; without a
    // toolbar it fills the view.
    const double top = toolbar_ ? toolbar_->headerHeight() : 0;
    const auto bounds = view()->bounds();
    tableView_->setFrame(platform::Rect(0, top, bounds.width(), bounds.height() - top));
    if (toolbar_) {
        // The menus open over the list.
        if (auto header = toolbar_->headerView())
            view()->bringSubviewToFront(header.get());
    }
}

void CrmSalesLeadsListController::didSelectRow(const CrmSearchToolbarSelection& selection)
{
    showHudInView(view(), "");
    // Offset and selection must both be set before loadSalesLeads, which reads them for its
    // parameters. The new request also overtakes a next page still on its way, whose leads belong
    // to the old filter.
    offset_ = 0;
    selectedIndex_ = selection;
    // The old rows are still in place, so row 0 can be scrolled to; in an empty list there is no
    // such row.
    if (!salesLeads_.empty())
        tableView_->scrollToRow(platform::IndexPath::forRow(0, 0), platform::TableViewScrollPosition::Top, false);
    loadSalesLeads();
}

// --- Rows ---------------------------------------------------------------------------

std::shared_ptr<CrmSalesLead> CrmSalesLeadsListController::salesLeadForIndexPath(const platform::IndexPath& path) const
{
    if (path.row < 0 || static_cast<std::size_t>(path.row) >= salesLeads_.size())
        return nullptr;
    return salesLeads_[static_cast<std::size_t>(path.row)];
}

int CrmSalesLeadsListController::numberOfRows(platform::TableView&, int)
{
    return static_cast<int>(salesLeads_.size());
}

std::shared_ptr<platform::TableViewCell> CrmSalesLeadsListController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    // The cast gives null when the table has no row to reuse, and a new cell is made.
    auto cell = std::dynamic_pointer_cast<CrmSalesLeadsCell>(table.dequeueReusableCell(CrmSalesLeadsCell::kReuseIdentifier));
    if (!cell)
        cell = std::make_shared<CrmSalesLeadsCell>();
    cell->setSalesLead(salesLeadForIndexPath(path));
    return cell;
}

std::optional<double> CrmSalesLeadsListController::heightForRow(platform::TableView& table, const platform::IndexPath& path)
{
    // One row measures every lead: a measuring row per lead cost more than
    // the rows themselves.
    static const auto prototype = [&table] {
        auto cell = std::make_shared<CrmSalesLeadsCell>();
        // Only the width counts: height() lays the card out from it and does not read the 100.
        cell->setFrame(platform::Rect(0, 0, table.bounds().width(), 100));
        return cell;
    }();
    prototype->setSalesLead(salesLeadForIndexPath(path));
    return prototype->height();
}

void CrmSalesLeadsListController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
}

// --- The developer page's sample ------------------------------------------------------

// Named, not anonymous: the unity build joins this file with others.
namespace crmsalesleadsample {

// The sample rows in a plain table, measured as the library measures them.
class RowSample : public QZViewController, public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    void viewDidLoad() override
    {
        QZViewController::viewDidLoad();
        setTitle("线索行");
        // Filled before the table gets its data source, which counts and indexes this list.
        leads_ = CrmSalesLeadsListController::sampleLeads();
        auto table = std::make_shared<platform::TableView>(view()->bounds(), platform::TableViewStyle::Plain);
        table->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
        table->setBackgroundColor(kCrmBackgroundColor);
        table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
        auto self = std::static_pointer_cast<RowSample>(shared_from_this());
        table->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
        table->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
        view()->setBackgroundColor(kCrmBackgroundColor);
        view()->addSubview(table);
    }
    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(leads_.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath& path) override
    {
        auto cell = std::make_shared<CrmSalesLeadsCell>();
        cell->setSalesLead(leads_.at(static_cast<std::size_t>(path.row)));
        return cell;
    }
    std::optional<double> heightForRow(platform::TableView& table, const platform::IndexPath& path) override
    {
        // With four sample rows a new cell per measurement costs little, and it takes the width
        // the table has at that moment.
        CrmSalesLeadsCell cell;
        cell.setFrame(platform::Rect(0, 0, table.bounds().width(), 100));
        cell.setSalesLead(leads_.at(static_cast<std::size_t>(path.row)));
        return cell.height();
    }

private:
    std::vector<std::shared_ptr<CrmSalesLead>> leads_;
};

} // namespace crmsalesleadsample

std::vector<std::shared_ptr<CrmSalesLead>> CrmSalesLeadsListController::sampleLeads()
{
    const Json leads[] = {
        { { "name", "杭州恒通精密机械有限公司" }, { "industry", "机械制造" }, { "contact", "张建国" },
            { "mobile", "13600001234" }, { "phone", "0571-86001234" } },
        Json::object(),
        { { "name", "  " }, { "industry", "物流" }, { "contact", "" }, { "phone", "021-55501288" } },
        { { "name", "上海浦东新区张江高科技园区博达信息咨询服务与软件技术开发有限公司" }, { "industry", "软件" },
            { "contact", "李娜" }, { "mobile", "13900005678" } },
    };
    std::vector<std::shared_ptr<CrmSalesLead>> out;
    for (const auto& lead : leads)
        out.push_back(std::make_shared<CrmSalesLead>(lead));
    return out;
}

void CrmSalesLeadsListController::registerRowSample()
{
    // The factory takes a text because its registration is typed that way here; the sample makes
    // no use of it.
    ScreenFactoryRegistry::registerFactory<std::string>("CrmSalesLeadsRowSample",
        [](const std::string&) { return std::make_shared<crmsalesleadsample::RowSample>(); });
}
