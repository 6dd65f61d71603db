/*
 * Shows contracts in a table and keeps them in step with the server. Entry points change the query
 * in param_ or the mode, then go through reloadFromFirstPage() or straight to loadData(), which
 * picks the request by mode; loaded() and loadFailed() take the replies. latestLoad_ ties a reply
 * to its request, and param_'s offset doubles as the paging position, so contracts_ and the offset
 * have to change together. The mode, customer and query must be set before viewDidLoad(), which
 * builds a different set of views for each case.
 */
#include "crm/sales/CrmContractViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/OncePrompts.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/InfiniteScrollingView.h"
#include "baseViewController/PullToRefreshClosing.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/Contact.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/foundation/CrmCustomField.h"
#include "crm/foundation/CrmToolbar.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmColors.h"
#include "crm/foundation/views/CrmImageButtons.h"
#include "crm/foundation/views/CrmSearchBar.h"
#include "crm/sales/CrmContract.h"
#include "crm/sales/CrmContractCell.h"
#include "crm/sales/CrmContractDetailViewController.h"
#include "crm/sales/CrmContractDic.h"
#include "crm/sales/CrmContractInfoViewController.h"
#include "crm/sales/CrmContractScreens.h"
#include "crm/statistics/CrmStatisticsSearchParam.h"
#include "crm/statistics/ranking/CrmRankingViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Font.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverActionSheet.h"
#include "platform/ui/ValueControls.h"

namespace crmcontractlist {

constexpr double kSearchHeight = 44;
constexpr double kToolbarHeight = 44;
constexpr double kPullOpenSeconds = 0.2;

// The swipe's picture, made once for the process.
std::shared_ptr<platform::Image> deleteImage()
{
    // The picture is as wide as the measured title plus 30 and as tall as a row, 85. A title
    // measured at 36 gives 66 by 85. Every caller shares this one image, so it must not be changed
    // for a single row.
    static const auto image = [] {
        platform::Label measure;
        measure.setFont(platform::Font::systemFont(18));
        measure.setText(CrmContractViewController::kSwipeTitle);
        const double width = measure.sizeThatFits({ 200, 85 }).width + 30;
        return CrmUtil::cellDeleteImageForSize({ width, 85 });
    }();
    return image;
}

} // namespace crmcontractlist

// The toolbar of the month mode keeps its year, month and people in the
// list's query.
class CrmContractViewController::ToolbarOwner : public CrmToolbarDelegate {
public:
    // Weak because the screen owns this object through toolbarOwner_; a shared pointer back would
    // keep both alive for good.
    std::weak_ptr<CrmContractViewController> screen;

    void toolbarValueDidChanged(CrmToolbar&) override
    {
        // The new values are already in param_ by way of setToolbarValueForKey(), so all that is
        // left is to fetch the first page for them.
        if (auto s = screen.lock()) {
            showHudInView(s->view(), "");
            s->reloadFromFirstPage();
        }
    }
    GNValue toolbarValueForKey(const std::string& key) const override
    {
        auto s = screen.lock();
        if (!s)
            return {};
        if (key == "year")
            return GNValue::integer(s->param_.year());
        if (key == "month")
            return GNValue::integer(s->param_.month());
        // The people travel as a list of objects; setToolbarValueForKey() unpacks the same form.
        if (key == "users") {
            GNValue::List users;
            for (const auto& contact : s->param_.users())
                users.push_back(GNValue::object(contact));
            return GNValue::list(std::move(users));
        }
        // An unknown key gives an empty value, as does a screen that is gone.
        return {};
    }
    // Stores the value without loading; the request waits for toolbarValueDidChanged(). False
    // means that nothing was stored, because the key is unknown or the screen has gone.
    bool setToolbarValueForKey(const std::string& key, const GNValue& value) override
    {
        auto s = screen.lock();
        if (!s)
            return false;
        if (key == "year")
            s->param_.setYear(value.asInt64());
        else if (key == "month")
            s->param_.setMonth(value.asInt64());
        else if (key == "users") {
            // The list replaces the former people as a whole. Entries that are not a Contact are
            // dropped, so a list with none of them leaves the query without people.
            CrmContractSearchParam::Users users;
            for (const auto& entry : value.asList())
                if (auto contact = entry.objectAs<Contact>())
                    users.push_back(contact);
            s->param_.setUsers(std::move(users));
        } else
            return false;
        return true;
    }
};

// The three factories share one name and differ by the type of the argument, so a caller must pass
// exactly an int, a shared customer or a query to reach the one it wants.
void CrmContractViewController::registerScreen()
{
    ScreenFactoryRegistry::registerFactory<int>(kClassName, [](const int& mode) {
        auto screen = std::make_shared<CrmContractViewController>();
        screen->setMode(mode);
        return screen;
    });
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<CrmCustomer>>(kClassName,
        [](const std::shared_ptr<CrmCustomer>& customer) {
            auto screen = std::make_shared<CrmContractViewController>();
            screen->setCustomer(customer);
            // Needed because mode_ starts at 1, and viewDidLoad() leaves the mode alone when there
            // is a customer: the list would otherwise ask for the user's own contracts.
            screen->setMode(0);
            return screen;
        });
    ScreenFactoryRegistry::registerFactory<CrmContractSearchParam>(kClassName, [](const CrmContractSearchParam& param) {
        auto screen = std::make_shared<CrmContractViewController>();
        screen->setTitle("合同");
        screen->setParam(param);
        screen->setMode(3);
        return screen;
    });
}

CrmContractViewController::CrmContractViewController() = default;

// The observer was registered under the raw this pointer and has to go before the object does. The
// timer and the menu hold weak pointers, so ending them here stops pointless work and takes the
// menu off the screen.
CrmContractViewController::~CrmContractViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (pendingSearch_)
        platform::RunLoop::main().cancel(pendingSearch_);
    if (topActionSheet_)
        topActionSheet_->dismiss();
}

// Works only while a shared_ptr owns the screen, so not from the constructor or the destructor.
// Callbacks that may outlive the screen capture this and lock it when they run.
std::weak_ptr<CrmContractViewController> CrmContractViewController::weakSelf()
{
    return std::static_pointer_cast<CrmContractViewController>(shared_from_this());
}

void CrmContractViewController::setCustomer(const std::shared_ptr<CrmCustomer>& customer)
{
    // The screen works on a copy of the customer, because loaded() later overwrites its operations
    // with those of the reply.
    customer_ = customer ? std::static_pointer_cast<CrmCustomer>(customer->copyWithZone()) : nullptr;
}

// An empty code means that there is no page to report; refreshData() then skips the tracking. That
// holds for the month mode and for a customer without an id.
std::string CrmContractViewController::getPageCode() const
{
    if (mode_ == 0)
        return customer_ && customer_->customerId() ? "M00054" : "";
    return mode_ == 1 || mode_ == 2 ? "M00059" : "";
}

bool CrmContractViewController::hasMore() const
{
    // Customer lists have no infinite scrolling view, so they report false. For the others this is
    // what the last applied reply left: true if it brought at least one contract.
    return infiniteScrolling_ && infiniteScrolling_->showsInfiniteScrolling();
}

// --- The screen ---

void CrmContractViewController::loadView()
{
    const auto bounds = platform::MainScreen::bounds();
    auto view = std::make_shared<platform::View>(bounds);
    view->setBackgroundColor(kCrmBackgroundColor);
    tableView_ = std::make_shared<platform::TableView>(bounds, platform::TableViewStyle::Plain);
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setRowHeight(CrmContractCell::kRowHeight);
    // Every row is one height: a reload of thousands measures only the rows
    // shown.
    tableView_->setEstimatedRowHeight(CrmContractCell::kRowHeight);
    tableView_->setAccessibilityIdentifier("crmContractTable");
    view->addSubview(tableView_);
    setView(view);
}

void CrmContractViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setEdgesForExtendedLayout(0);
    // Makes the shared swipe picture now, before the first row asks for it.
    crmcontractlist::deleteImage();
    // Without a customer only mode 3 is kept. A screen created with mode 2 therefore starts as
    // mode 1 and reaches mode 2 through the title menu.
    if (!customer_ && mode_ != 3)
        mode_ = 1;
    if (mode_ == 0 && !customer_)
        mode_ = 1;
    auto self = std::static_pointer_cast<CrmContractViewController>(shared_from_this());
    auto weak = weakSelf();
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    tableView_->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    const double w = view()->bounds().width();
    if (!customer_ && mode_ != 3) {
        searchBar_ = std::make_shared<CrmSearchBar>(platform::Rect(0, 0, w, crmcontractlist::kSearchHeight));
        searchBar_->setPlaceholder("搜索合同");
        searchBar_->setAccessibilityIdentifier("crmContractSearchBar");
        searchBar_->setDelegate(std::static_pointer_cast<platform::SearchBarDelegate>(self));
        // As the table's header the search bar scrolls away with the rows, unlike the month mode's
        // toolbar, which sits above the table.
        tableView_->setTableHeaderView(searchBar_);
    }
    if (mode_ == 3) {
        auto rank = std::make_shared<platform::BarButtonItem>(bundleImage("crm_rank_icon"), platform::BarButtonItemStyle::Plain,
            [weak](platform::BarButtonItem&) {
                if (auto screen = weak.lock())
                    screen->openRanking();
            });
        rank->setAccessibilityLabel("crmContractRanking");
        navigationItem().setRightBarButtonItem(rank);
        toolbar_ = CrmToolbar::create(platform::Rect(0, 0, w, crmcontractlist::kToolbarHeight));
        toolbar_->setBackgroundColor(platform::Color::whiteColor());
        toolbar_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
        view()->addSubview(toolbar_);
        // The table starts below the toolbar and gives up its height: in a view 600 high it runs
        // from 44 and is 556 high.
        tableView_->setFrame(platform::Rect(0, crmcontractlist::kToolbarHeight, w,
            view()->bounds().height() - crmcontractlist::kToolbarHeight));
        toolbarOwner_ = std::make_shared<ToolbarOwner>();
        toolbarOwner_->screen = self;
        toolbar_->setDelegate(toolbarOwner_);
        auto field = [](GNValue key, const char* type) {
            return GNFieldDict { { "key", std::move(key) }, { "type", GNValue::text(type) } };
        };
        // The names here must match the keys that ToolbarOwner compares. The date field carries
        // two of them in one dictionary, "year" and "month"; the people field carries "users".
        toolbar_->setFields({ { field(GNValue::dictionary({ { "year", GNValue::text("year") }, { "month", GNValue::text("month") } }),
                                  "dateYearAndMonth"), {} },
            { field(GNValue::text("users"), "users"), {} } });
    } else {
        // The add button; none for a customer in an open sea.
        const bool openSea = customer_ && !isAbsent(customer_->openseaId()) && !customer_->openseaId().is_null()
            && !(customer_->openseaId().is_string() && customer_->openseaId().get<std::string>().empty());
        // An opensea id that is absent, null or an empty string counts as none, so such customers
        // keep the button, as do lists without a customer.
        if (!openSea) {
            auto add = std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::Add,
                [weak](platform::BarButtonItem&) {
                    if (auto screen = weak.lock())
                        screen->addContract();
                });
            add->setAccessibilityLabel("crmContractAdd");
            navigationItem().setRightBarButtonItem(add);
        }
        // The month mode does not load here: its requests come from the toolbar's change,
        // refreshData(), a pull or a change notice.
        showHudInView(view(), "");
        loadData();
    }
    if (mode_ == 1) {
        topButton_ = std::make_shared<CrmImageRightButton>(platform::Rect(0, 0, 140, 44));
        topButton_->titleLabel()->setFont(platform::Font::boldSystemFont(17));
        topButton_->setImage(bundleImage("title_icon_arrow_down"));
        topButton_->setTitle(kMineTitle);
        topButton_->setAccessibilityIdentifier("crmContractTitle");
        topButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto screen = weak.lock())
                screen->showTitleMenu();
        });
        navigationItem().setTitleView(topButton_);
    } else if (mode_ == 0) {
        setTitle("合同");
    }
    // A customer's contracts arrive in one request, so that list gets neither pull to refresh nor
    // paging. Code that uses pullIndicator_ or infiniteScrolling_ has to expect null there.
    if (!customer_) {
        // The view lies directly above the first row, from -60 to 0, out of sight until the list
        // is pulled down or startPullRefresh() opens an inset of the same height.
        pullView_ = std::make_shared<platform::View>(platform::Rect(0, -kPullOpenHeight, w, kPullOpenHeight));
        pullView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
        pullIndicator_ = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::Gray);
        pullIndicator_->setHidesWhenStopped(false);
        pullIndicator_->setFrame(platform::Rect({}, pullIndicator_->sizeThatFits({})));
        pullIndicator_->setCenter({ w / 2, kPullOpenHeight / 2 });
        pullIndicator_->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin | platform::Autoresizing::FlexibleRightMargin);
        pullView_->addSubview(pullIndicator_);
        tableView_->addSubview(pullView_);
        // Calls loadData() and not reloadFromFirstPage(): the offset still stands at the number of
        // rows held, which makes this the request for the next page.
        infiniteScrolling_ = InfiniteScrollingView::addToTable(tableView_, [weak] {
            if (auto screen = weak.lock())
                screen->loadData();
        });
        // Off until loaded() has seen a page with contracts; an empty table would otherwise offer
        // a next page.
        infiniteScrolling_->setShowsInfiniteScrolling(false);
    }
    // The editor's changes and this screen's own deletes both arrive under this name, and either
    // one starts the list again from its first page.
    platform::NotificationCenter::defaultCenter().addObserver(this, CrmContractInfoViewController::kContractListChanged,
        [weak](const platform::Notification&) {
            if (auto screen = weak.lock()) {
                showHudInView(screen->view(), "");
                screen->reloadFromFirstPage();
            }
        });
}

void CrmContractViewController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    // Closes a row that is still swiped open, so that it is not found open on return.
    tableView_->setEditing(false);
}

void CrmContractViewController::refreshData()
{
    showHudInView(view(), "");
    reloadFromFirstPage();
    const auto code = getPageCode();
    if (!code.empty())
        trackEvent(code);
}

// --- Loading ---

void CrmContractViewController::reloadFromFirstPage()
{
    // Only the offset goes back. The rows on show stay until loaded() replaces them, so a failed
    // reload leaves the old list visible.
    param_.setOffset(0);
    loadData();
}

void CrmContractViewController::loadData()
{
    // Takes the blank view away while the request runs; setupBlankView() puts it back if the list
    // is still empty after the reply.
    tableView_->setBackgroundView(nullptr);
    // Mode 0 counts as a first page whatever the offset, since loaded() sets the offset to the row
    // count there too. Without this a second load of a customer with 5 contracts would append them
    // and show 10.
    const bool firstPage = param_.offset() == 0 || mode_ == 0;
    // Each call takes a new number, and the callbacks carry it. If load 4 searches for "a" and
    // load 5 for "ab", a late reply to 4 no longer matches latestLoad_ and is dropped.
    const std::uint64_t load = ++latestLoad_;
    auto weak = weakSelf();
    auto failure = [weak, load](const std::string& message, const std::string&) {
        if (auto self = weak.lock())
            self->loadFailed(load, message);
    };
    auto success = [weak, load, firstPage](const std::vector<std::shared_ptr<CrmContract>>& contracts) {
        if (auto self = weak.lock())
            self->loaded(load, firstPage, contracts, nullptr);
    };
    switch (mode_) {
    case 0:
        // Nothing is sent without a customer id, so no reply will come to take the progress
        // display away; it has to be hidden here.
        if (!customer_ || !customer_->customerId()) {
            hideHudInView(view());
            return;
        }
        // This reply also brings the user's operation codes for the customer. They are passed on
        // by address, which is enough because loaded() reads them before it returns and keeps no
        // pointer.
        CrmContractDic::contractsForCustomerId(customer_->customerId(),
            [weak, load](const std::vector<std::shared_ptr<CrmContract>>& contracts, const Json& operations) {
                if (auto self = weak.lock())
                    self->loaded(load, true, contracts, &operations);
            },
            failure);
        break;
    case 2: CrmContractDic::mySubContractForParam(param_, success, failure); break;
    case 3: CrmContractDic::contractForOwnerMonth(param_, success, failure); break;
    // Mode 1 lands here, as does any other number without a case of its own.
    default: CrmContractDic::myContractForParam(param_, success, failure); break;
    }
}

void CrmContractViewController::loaded(std::uint64_t load, bool firstPage,
    const std::vector<std::shared_ptr<CrmContract>>& contracts, const Json* operations)
{
    // A reply overtaken by a later load belongs to another text, mode or
    // page.
    if (load != latestLoad_)
        return;
    // The codes replace the customer's former ones; entries that are not strings are skipped. This
    // has to come before deriveRights(), which reads them.
    if (operations && customer_) {
        std::vector<std::string> codes;
        for (const auto& code : *operations)
            if (code.is_string())
                codes.push_back(code.get<std::string>());
        customer_->setOperations(codes);
    }
    if (firstPage)
        contracts_.clear();
    contracts_.insert(contracts_.end(), contracts.begin(), contracts.end());
    if (infiniteScrolling_) {
        // Paging ends at the first empty page, not at a short one: with 25 contracts in pages of
        // 20, the replies bring 20, 5 and then 0, and only the last turns it off.
        infiniteScrolling_->setShowsInfiniteScrolling(!contracts.empty());
        infiniteScrolling_->stopAnimating();
    }
    // The next page starts after the rows held: 20 after a full first page, 40 after the second.
    // An empty first page leaves 0, so the next load counts as a first page again.
    param_.setOffset(static_cast<std::int64_t>(contracts_.size()));
    // Runs before setupBlankView(), whose text depends on canAccess_ and customerReadOnly_.
    deriveRights();
    setupBlankView();
    tableView_->reloadData();
    // A new first page starts at the top, while a further page keeps the reader's place. During a
    // pull the closing animation moves the list instead, so this test must come before
    // stopPullRefresh() clears the flag.
    if (firstPage && !pullRefreshing_)
        tableView_->setContentOffset(tableView_->minimumContentOffset());
    hideHudInView(view());
    stopPullRefresh();
}

void CrmContractViewController::loadFailed(std::uint64_t load, const std::string& message)
{
    // The progress display and the spinner now belong to the later load, so a failure that was
    // overtaken leaves them running.
    if (load != latestLoad_)
        return;
    hideHudInView(view());
    if (infiniteScrolling_)
        infiniteScrolling_->stopAnimating();
    stopPullRefresh();
    // The offset was not touched, so the next scroll to the end asks for the same page again. An
    // empty message fails silently here, whereas deleting and adding fall back to a text of their
    // own.
    if (!message.empty())
        AlertBox::showMessage(message, 2);
}

// Without a customer this gives read-only and no access; those lists do not use the two flags to
// refuse adding or to choose their blank text.
void CrmContractViewController::deriveRights()
{
    customerReadOnly_ = !(customer_ && customer_->hasAuthorization(CrmContract::kCreateCode));
    canAccess_ = customer_ && customer_->hasAuthorization(CrmContract::kAccessCode);
}

void CrmContractViewController::setupBlankView()
{
    if (!contracts_.empty()) {
        tableView_->setBackgroundView(nullptr);
        showOnceTip(kTip, "crmContractList", view());
        return;
    }
    // Built at the first empty list and kept; later calls change only the texts and the height of
    // the lower label.
    if (!blankView_) {
        const auto size = tableView_->bounds().size;
        blankView_ = std::make_shared<platform::View>(platform::Rect(0, 0, size.width, size.height));
        blankView_->setBackgroundColor(platform::Color::rgb(244, 246, 248));
        const double cx = size.width / 2;
        auto image = std::make_shared<platform::ImageView>(bundleImage("crm_contract_blank"));
        image->setFrame(platform::Rect(cx - 97.0 / 2, 94, 97, 97));
        blankView_->addSubview(image);
        blankTitleLabel_ = std::make_shared<platform::Label>(platform::Rect(cx - 100, 94 + 97 + 18, 200, 17));
        blankTitleLabel_->setFont(platform::Font::boldSystemFont(17));
        blankTitleLabel_->setTextColor(platform::Color::rgb(113, 128, 151));
        blankTitleLabel_->setTextAlignment(platform::TextAlignment::Center);
        blankTitleLabel_->setAccessibilityIdentifier("crmContractBlankTitle");
        blankView_->addSubview(blankTitleLabel_);
        // Stacked from the top: the image at 94 is 97 high, the title follows after 18 at 209, and
        // this label 8 below the title's 17, at 234.
        blankLabel_ = std::make_shared<platform::Label>(platform::Rect(cx - 150 + 5, 94 + 97 + 18 + 17 + 8, 300, 15));
        blankLabel_->setFont(platform::Font::systemFont(15));
        blankLabel_->setTextColor(platform::Color::rgb(139, 144, 151));
        blankLabel_->setTextAlignment(platform::TextAlignment::Center);
        blankLabel_->setNumberOfLines(0);
        blankLabel_->setAccessibilityIdentifier("crmContractBlankText");
        blankView_->addSubview(blankLabel_);
    }
    std::string title = "暂无合同";
    std::string text;
    // The order of the tests matters. A search without hits comes first, whatever the mode. For a
    // customer, access with the create right invites adding, access alone shows just the title,
    // and no access says so.
    if (!param_.term().empty())
        title = "没有相关搜索结果";
    else if (mode_ == 1 || (mode_ == 0 && canAccess_ && !customerReadOnly_))
        text = "暂时还没有合同哦，点击右上角录入吧~";
    else if (mode_ == 2 || mode_ == 3 || (mode_ == 0 && canAccess_))
        text.clear();
    else {
        title = "无权限";
        text = "无权查看合同信息";
    }
    blankTitleLabel_->setText(title);
    blankLabel_->setText(text);
    blankLabel_->setHidden(text.empty());
    if (!text.empty()) {
        auto frame = blankLabel_->frame();
        // The label grows with wrapped text but is at least one line of 15 high; x, y and the
        // width of 300 stay as they were built.
        const double height = std::max(15.0, blankLabel_->sizeThatFits({ 300, 200 }).height);
        blankLabel_->setFrame(platform::Rect(frame.x(), frame.y(), 300, height));
    }
    tableView_->setBackgroundView(blankView_);
}

// --- Title menu ---

void CrmContractViewController::showTitleMenu()
{
    if (topActionSheet_)
        topActionSheet_->dismiss();
    topActionSheet_ = platform::PopoverActionSheet::create("");
    topActionSheet_->setBaseColor(platform::Color::rgb(40, 62, 84));
    topActionSheet_->setCornerRadius(5);
    topActionSheet_->setSize({ 150, 300 });
    auto weak = weakSelf();
    // The tags follow the order of the titles: 1 for kMineTitle, 2 for kSubTitle. chooseMode()
    // relies on these numbers, so a reordered menu needs a change there as well.
    int tag = 1;
    for (const char* title : { kMineTitle, kSubTitle }) {
        topActionSheet_->addEntry(title, [weak, tag](platform::PopoverActionSheet&) {
            if (auto self = weak.lock())
                self->chooseMode(tag);
        });
        ++tag;
    }
    const auto b = topButton_->bounds();
    // The menu points at the middle of the button's lower edge: (70, 44) in a button of 140 by 44,
    // converted to window coordinates.
    topActionSheet_->showAtPoint(topButton_->convertPointToWindow({ b.width() / 2, b.height() }), view());
}

void CrmContractViewController::chooseMode(int tag)
{
    if (topActionSheet_) {
        // The member is emptied first and the local pointer keeps the sheet alive through
        // dismiss(), although this call may come from one of the sheet's own entries.
        auto sheet = std::move(topActionSheet_);
        sheet->dismiss();
    }
    if (tag == 2) {
        mode_ = 2;
        trackEvent("M10263");
    } else {
        mode_ = 1;
    }
    if (topButton_)
        topButton_->setTitle(mode_ == 2 ? kSubTitle : kMineTitle);
    showHudInView(view(), "");
    // The search term stays in param_, so a search typed under one title carries on under the
    // other.
    reloadFromFirstPage();
}

// --- Search ---

void CrmContractViewController::searchBarTextDidChange(platform::SearchBar&, const std::string& text)
{
    searchTextChanged(text);
}

void CrmContractViewController::searchTextChanged(const std::string& text)
{
    // The term is stored at once but the request waits. With "a" typed at 0 s and "ab" at 0.3 s,
    // the first timer is cancelled and a single load for "ab" starts at 0.8 s.
    param_.setTerm(text);
    showHudInView(view(), "");
    if (pendingSearch_)
        platform::RunLoop::main().cancel(pendingSearch_);
    auto weak = weakSelf();
    pendingSearch_ = platform::RunLoop::main().schedule(kSearchDelay, [weak, text] {
        auto self = weak.lock();
        if (!self)
            return;
        // Zero stands for no timer. It is reset before the reload so that neither a later
        // keystroke nor the destructor cancels a timer that has already fired.
        self->pendingSearch_ = 0;
        if (self->param_.term() == text)
            self->reloadFromFirstPage();
    });
}

// --- Pull to refresh ---

void CrmContractViewController::scrollViewDidEndDragging(platform::ScrollView& scroll, bool)
{
    // Let go far enough past the top: one reload, however often the list is
    // pulled while it runs.
    if (customer_ || !pullIndicator_ || pullRefreshing_)
        return;
    // Measured from the list's resting top, not from zero. With a resting top of 0, letting go at
    // -65 starts a reload and at -64 does not.
    if (scroll.contentOffset().y - scroll.minimumContentOffset().y <= -kPullThreshold)
        startPullRefresh();
}

void CrmContractViewController::startPullRefresh()
{
    // Set before the reload, because loaded() and scrollViewDidEndDragging() both read it.
    // Whichever reply is the latest clears it through stopPullRefresh(), also when another load
    // has overtaken the pull's own.
    pullRefreshing_ = true;
    pullIndicator_->startAnimating();
    std::weak_ptr<platform::TableView> weakTable = tableView_;
    platform::View::animate(crmcontractlist::kPullOpenSeconds, [weakTable] {
        if (auto table = weakTable.lock())
            table->setContentInset({ kPullOpenHeight, 0, 0, 0 });
    });
    reloadFromFirstPage();
}

void CrmContractViewController::stopPullRefresh()
{
    // Every applied reply passes through here, so loads that no pull started have to leave the
    // inset and the spinner alone.
    if (!pullRefreshing_)
        return;
    pullRefreshing_ = false;
    closePullToRefresh(pullIndicator_.get(), tableView_);
}

// --- Rows ---

std::shared_ptr<platform::TableViewCell> CrmContractViewController::cellForRow(platform::TableView& table,
    const platform::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<CrmContractCell>(table.dequeueReusableCell(CrmContractCell::kIdentifier));
    if (!cell)
        cell = std::make_shared<CrmContractCell>();
    const auto row = static_cast<std::size_t>(path.row);
    // A row past the end gets no contract instead of reading outside the vector. A reused cell is
    // given its contract and icon anew each time, so nothing is left from its former row.
    cell->setContract(row < contracts_.size() ? contracts_[row] : nullptr);
    cell->setSwipeIcon(crmcontractlist::deleteImage());
    cell->setup();
    return cell;
}

void CrmContractViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    const auto row = static_cast<std::size_t>(path.row);
    if (row < contracts_.size())
        openViewController(CrmContractDetailViewController::controllerForContract(contracts_[row]));
}

std::vector<std::shared_ptr<platform::TableViewRowAction>> CrmContractViewController::editActionsForRow(
    platform::TableView&, const platform::IndexPath& path)
{
    const auto row = static_cast<std::size_t>(path.row);
    if (row >= contracts_.size())
        return {};
    auto weak = weakSelf();
    // The contract of the row swiped, not whatever lies at its index once
    // the list has reloaded underneath the alert.
    std::weak_ptr<CrmContract> swiped = contracts_[row];
    auto action = platform::TableViewRowAction::create(platform::TableViewRowActionStyle::Normal, kSwipeTitle,
        [weak, swiped](platform::TableViewRowAction&, const platform::IndexPath&) {
            auto self = weak.lock();
            auto contract = swiped.lock();
            if (!self || !contract)
                return;
            // The index is looked up when the button is tapped: a contract swiped at row 3 may
            // stand at row 1 by then. If a reload has replaced the records it is not found, and
            // the tap does nothing.
            const auto it = std::find(self->contracts_.begin(), self->contracts_.end(), contract);
            if (it != self->contracts_.end())
                self->deleteContractAtRow(static_cast<int>(it - self->contracts_.begin()));
        });
    // The title is blank and merely sets the width; what the user sees is this picture.
    action->setBackgroundPattern(crmcontractlist::deleteImage());
    return { action };
}

void CrmContractViewController::deleteContractAtRow(int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= contracts_.size())
        return;
    auto contract = contracts_[static_cast<std::size_t>(row)];
    // The right is the contract's own, not the customer's, so it can differ from row to row. It is
    // checked before asking, so no confirmation appears for a delete that would be refused.
    if (!contract->hasAuthorization(CrmContract::kDeleteCode)) {
        AlertBox::showMessage(kNoDeleteRight, 2);
        return;
    }
    auto alert = platform::AlertController::create(kDeleteTitle, kDeleteMessage, platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel, nullptr));
    auto weak = weakSelf();
    // The alert holds the contract itself, not the row, so a reload behind it cannot change what
    // is deleted.
    alert->addAction(platform::AlertAction::create("确认", platform::AlertActionStyle::Default,
        [weak, contract](platform::AlertAction&) {
            if (auto self = weak.lock())
                self->confirmDelete(contract);
        }));
    presentViewController(alert, true);
    trackEvent("M10262");
}

void CrmContractViewController::confirmDelete(const std::shared_ptr<CrmContract>& contract)
{
    // A second confirmation is ignored until the first delete has its reply. The set holds plain
    // pointers; they stay valid because both callbacks own the contract and take it out of the
    // set.
    if (!contract || deleting_.count(contract.get()))
        return;
    deleting_.insert(contract.get());
    showHudInView(view(), "");
    // A shared pointer, unlike the weak ones elsewhere: the screen lives until the reply, so the
    // result is still shown and the change notice still goes out after the user has left.
    auto self = std::static_pointer_cast<CrmContractViewController>(shared_from_this());
    CrmContractDic::deleteContract(contract->contractId(),
        [self, contract](const Json&) {
            self->deleting_.erase(contract.get());
            hideHudInView(self->view());
            AlertBox::showMessage("删除成功", 2);
            const auto it = std::find(self->contracts_.begin(), self->contracts_.end(), contract);
            if (it != self->contracts_.end()) {
                const int row = static_cast<int>(it - self->contracts_.begin());
                // The contract leaves contracts_ before the table removes its row, because
                // numberOfRows() must already give the new count when the table asks.
                self->contracts_.erase(it);
                // The offset shrinks with the list. With 20 rows and one deleted, the next page
                // must start at 19; asking from 20 would skip a contract.
                self->param_.setOffset(static_cast<std::int64_t>(self->contracts_.size()));
                self->tableView_->deleteRows({ platform::IndexPath::forRow(row, 0) }, platform::TableViewRowAnimation::Automatic);
            }
            // Shows the blank view at once if that was the last row.
            self->setupBlankView();
            // This list observes the same name, so it also reloads itself. That covers a contract
            // whose record a reload had replaced, which the search above does not find.
            crmcontract::postNames({ CrmContractInfoViewController::kContractListChanged });
        },
        [self, contract](const std::string& message, const std::string&) {
            self->deleting_.erase(contract.get());
            hideHudInView(self->view());
            AlertBox::showMessage(message.empty() ? "删除失败" : message, 2);
        });
}

// --- Adding ---

void CrmContractViewController::addContract()
{
    // customerReadOnly_ starts as true and changes only in deriveRights(), so for a customer
    // adding is refused until a list reply has brought the create right.
    if (customer_ && customerReadOnly_) {
        std::string text = kNoAddRightFormat;
        // kNoAddRightFormat has to keep its "%@": if find() gave npos, replace() would throw
        // std::out_of_range.
        text.replace(text.find("%@"), 2, customer_->ownerName());
        AlertBox::showMessage(text, 2);
        return;
    }
    // One create check at a time: a second tap would open two editors.
    if (checkingCreate_)
        return;
    checkingCreate_ = true;
    showGlobalLoading();
    auto weak = weakSelf();
    CrmContractDic::preCreateContract(
        [weak](bool mayCreate, const std::vector<std::shared_ptr<CrmCustomField>>& fields) {
            // Global, not tied to this view, so it is hidden before the test whether the screen
            // still exists; otherwise it would stay up after the user had left.
            hideGlobalLoading();
            auto self = weak.lock();
            if (!self)
                return;
            // Cleared before the answer is looked at, so that after a refusal the button works
            // again.
            self->checkingCreate_ = false;
            if (!mayCreate)
                return;
            auto editor = std::make_shared<CrmContractInfoViewController>();
            // The new contract is built from the custom fields that came with this reply, and a
            // customer's list also hands its customer to the editor.
            editor->setContract(CrmBaseModel::initWithCustomFields<CrmContract>(fields));
            if (self->customer_)
                editor->setSelectedCustomer(self->customer_);
            openViewController(editor);
        },
        [weak](const std::string& message, const std::string&) {
            hideGlobalLoading();
            if (auto self = weak.lock())
                self->checkingCreate_ = false;
            AlertBox::showMessage(message.empty() ? kRequestFailed : message, 3);
        });
}

// --- Ranking ---

void CrmContractViewController::openRanking()
{
    // The ranking is made by name through the registry; without a matching screen the cast gives
    // null and the button does nothing.
    auto screen = std::dynamic_pointer_cast<CrmRankingViewController>(
        ScreenFactoryRegistry::make(CrmRankingViewController::kInterfaceName, std::string("3")));
    if (!screen)
        return;
    // The ranking keeps the title of the chart that opened this list.
    std::string title;
    if (auto nav = navigationController()) {
        const auto stack = nav->viewControllers();
        const auto it = std::find(stack.begin(), stack.end(), shared_from_this());
        // The screen below this one is the entry before it, so it must not be the first. When this
        // screen is at the bottom or not in the stack, the title stays empty.
        if (it != stack.end() && it != stack.begin())
            title = (*(it - 1))->title();
    }
    screen->setTitle(title);
    screen->setParam(CrmStatisticsSearchParam::searchParamFrom(param_));
    screen->setMode(rankingMode_);
    openViewController(screen);
}
