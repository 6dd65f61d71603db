/*
 * Runs a search-as-you-type screen over a table that loads page by page. A change of the text
 * reaches textChanged(), which waits before calling searchCustomers(); the reply fills customers_,
 * and loadSuccessful() moves the offset, reloads the table and picks the empty state. The infinite
 * scrolling view calls searchCustomers() directly, with the offset the last reply left. Two
 * counters guard this: textChanges_ drops waits overtaken by typing, and the global request number
 * drops overtaken replies. A dimming mask over the table follows both the keyboard and the text.
 */
#include "crm/customers/CrmCustomerCheckViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/InfiniteScrollingView.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerCheckCell.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmColors.h"
#include "crm/foundation/views/CrmSearchBar.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"

namespace {

// Raised at the start of every searchCustomers() call, also when the query is empty and no request
// goes out, so it numbers searches rather than requests.
std::uint64_t gCustomerCheckRequestNumber = 0;

constexpr double kCheckSearchBarHeight = 44;

} // namespace

CrmCustomerCheckViewController::CrmCustomerCheckViewController() = default;

CrmCustomerCheckViewController::~CrmCustomerCheckViewController()
{
    // The observers are registered under this raw pointer, so they are removed before the object
    // goes.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::uint64_t CrmCustomerCheckViewController::requestCount() { return gCustomerCheckRequestNumber; }

std::weak_ptr<CrmCustomerCheckViewController> CrmCustomerCheckViewController::weakSelf()
{
    // shared_from_this() needs a shared_ptr that already owns the screen, so this must not be
    // called from the constructor.
    return std::static_pointer_cast<CrmCustomerCheckViewController>(shared_from_this());
}

std::shared_ptr<platform::SearchBar> CrmCustomerCheckViewController::searchBar() const { return searchBar_; }

void CrmCustomerCheckViewController::loadView()
{
    auto view = std::make_shared<platform::View>(platform::Rect(0, 0, 320, 568));
    const auto b = view->bounds();
    searchBar_ = std::make_shared<CrmSearchBar>(platform::Rect(0, 0, b.width(), kCheckSearchBarHeight));
    searchBar_->setPlaceholder("客户名称/联系人电话/客户电话");
    searchBar_->setAccessibilityIdentifier("crmCustomerCheckSearchBar");
    searchBar_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    tableView_ = std::make_shared<platform::TableView>(
        platform::Rect(0, kCheckSearchBarHeight, b.width(), b.height() - kCheckSearchBarHeight), platform::TableViewStyle::Plain);
    tableView_->setAccessibilityIdentifier("crmCustomerCheckTable");
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    view->addSubview(tableView_);
    view->addSubview(searchBar_);
    setView(view);
}

void CrmCustomerCheckViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setTitle(kTitle);
    view()->setBackgroundColor(kCrmBackgroundColor);
    auto self = std::static_pointer_cast<CrmCustomerCheckViewController>(shared_from_this());
    tableView_->setBackgroundColor(kCrmBackgroundColor);
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    searchBar_->setDelegate(std::static_pointer_cast<platform::SearchBarDelegate>(self));

    auto weak = weakSelf();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, platform::kKeyboardWillShowNotification, [weak](const platform::Notification&) {
        if (auto screen = weak.lock())
            screen->showMask();
    });
    center.addObserver(this, platform::kKeyboardWillHideNotification, [weak](const platform::Notification&) {
        if (auto screen = weak.lock())
            screen->endEditing();
    });
    // The keyboard may announce itself here, before mask_ exists; showMask() returns on the null
    // mask, and updateMask() further down settles its state.
    searchBar_->becomeFirstResponder();

    mask_ = std::make_shared<platform::View>(tableView_->frame());
    mask_->setBackgroundColor(platform::Color::black());
    mask_->setAlpha(kMaskAlpha);
    mask_->setAutoresizingMask(tableView_->autoresizingMask());
    mask_->setAccessibilityIdentifier("crmCustomerCheckMask");
    // Holds the screen weakly: the screen owns the mask, the mask its recognizers and they this
    // block, so a strong pointer would close a cycle and keep the screen alive.
    const auto end = [weak](platform::GestureRecognizer&) {
        if (auto screen = weak.lock())
            screen->endEditing();
    };
    mask_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(end));
    mask_->addGestureRecognizer(std::make_shared<platform::PanGestureRecognizer>(end));
    view()->insertSubviewAbove(mask_, tableView_.get());
    view()->bringSubviewToFront(searchBar_.get());
    updateMask(searchBar_->text());

    setupBlankView();
    // Set last, so loadSuccessful() and the failure block test it for null. The block needs no
    // offset of its own: loadSuccessful() has already moved it past the rows held.
    infiniteScrolling_ = InfiniteScrollingView::addToTable(tableView_, [weak] {
        if (auto screen = weak.lock())
            screen->searchCustomers();
    });
}

void CrmCustomerCheckViewController::refreshData()
{
    // Before the view is loaded there is neither a bar nor a table to reset.
    if (!isViewLoaded())
        return;
    searchBar_->becomeFirstResponder();
    tableView_->setContentOffset(platform::Point { 0, 0 });
    // The bar reports the emptied text as a change, which empties the list.
    searchBar_->setText("");
    trackEvent(kPageCode);
}

// --- Searching ---

void CrmCustomerCheckViewController::searchBarTextDidChange(platform::SearchBar&, const std::string& text)
{
    textChanged(text);
}

void CrmCustomerCheckViewController::textChanged(const std::string& text)
{
    updateMask(text);
    searchParam_.searchString = text;
    searchTextChangeTime_ = platform::RunLoop::main().now();
    showHudInView(view());
    // With "a" typed at 0 s and "ab" at 0.3 s, the first wait ends at 0.5 s, finds change 1
    // against 2 and returns; the search for "ab" runs at 0.8 s. An emptied text has a delay of 0.
    const std::uint64_t change = ++textChanges_;
    const double delay = text.empty() ? 0 : kSearchDelay;
    auto weak = weakSelf();
    platform::RunLoop::main().schedule(delay, [weak, change] {
        auto screen = weak.lock();
        // A later change runs its own search.
        if (!screen || change != screen->textChanges_)
            return;
        // A new query starts at its first page; the offset still counts the rows of the former one
        // and would skip hits.
        screen->searchParam_.offset = 0;
        screen->searchCustomers();
    });
}

void CrmCustomerCheckViewController::searchCustomers()
{
    // Every search, the empty one too, outdates the replies still on their
    // way: a list cleared by an emptied field stays empty.
    const std::uint64_t number = ++gCustomerCheckRequestNumber;
    if (searchParam_.searchString.value_or("").empty()) {
        hideHudInView(view());
        customers_.clear();
        loadSuccessful();
        return;
    }
    auto weak = weakSelf();
    CrmCustomerDic::customerCheckForParam(searchParam_,
        [weak, number](const std::vector<std::shared_ptr<CrmCustomer>>& found) {
            auto screen = weak.lock();
            if (!screen || number != gCustomerCheckRequestNumber)
                return;
            // The offset is still the one this request went out with, since this class moves it
            // only for a newer search or after an accepted reply. At 0 the rows are replaced; at
            // 20 they are appended to the 20 held. Of two pulls at the same offset only the later
            // reply counts, so the page is added once.
            if (screen->searchParam_.offset != 0)
                screen->customers_.insert(screen->customers_.end(), found.begin(), found.end());
            else
                screen->customers_ = found;
            screen->loadSuccessful();
        },
        [weak, number](const std::string& message, const std::string&) {
            auto screen = weak.lock();
            // An overtaken search's failure is no news: the latest one
            // reports for itself.
            if (!screen || number != gCustomerCheckRequestNumber)
                return;
            // Rows and offset stay as they were, so the next pull asks for the same page again.
            hideHudInView(screen->view());
            AlertBox::showMessage(message.empty() ? kSearchFailed : message, 2);
            if (screen->infiniteScrolling_)
                screen->infiniteScrolling_->stopAnimating();
        });
}

void CrmCustomerCheckViewController::loadSuccessful()
{
    // Counts rows held, not pages: after 20 rows and 15 more the next request starts at 35. A
    // cleared list brings it back to 0.
    searchParam_.offset = static_cast<std::int64_t>(customers_.size());
    tableView_->reloadData();
    hideHudInView(view());
    setupBlankView();
    if (infiniteScrolling_)
        infiniteScrolling_->stopAnimating();
}

void CrmCustomerCheckViewController::setupBlankView()
{
    const std::string text = searchParam_.searchString.value_or("");
    // Rows win over the text: with one or more of them the empty state goes. Without rows, an
    // empty query shows the prompt and a typed one names the text that found nothing.
    if (!customers_.empty()) {
        blankText_.clear();
        tableView_->setBackgroundView(nullptr);
        tableView_->setBackgroundColor(kCrmBackgroundColor);
        return;
    }
    if (text.empty()) {
        blankText_ = kPrompt;
        CrmUtil::addBlankBackgroundView(*tableView_, "", blankText_, bundleImage("crm_customer_check_blank"), 120);
    } else {
        blankText_ = "未查找到“" + text + "”相关的客户";
        CrmUtil::addBlankBackgroundView(*tableView_, "", blankText_, bundleImage("crm_search_blank"), 100);
    }
}

// --- Rows ---

std::shared_ptr<platform::TableViewCell> CrmCustomerCheckViewController::cellForRow(
    platform::TableView& table, const platform::IndexPath& path)
{
    // The cast gives null both when there is no cell to reuse and when it is of another class, so
    // one test covers both.
    auto cell = std::dynamic_pointer_cast<CrmCustomerCheckCell>(table.dequeueReusableCell(CrmCustomerCheckCell::kIdentifier));
    if (!cell)
        cell = std::make_shared<CrmCustomerCheckCell>();
    // Filled here as well as on display, so that a row asked for before it
    // shows already reads right.
    willDisplayCell(table, *cell, path);
    return cell;
}

std::optional<double> CrmCustomerCheckViewController::heightForRow(platform::TableView&, const platform::IndexPath&)
{
    return CrmCustomerCheckCell::kHeight;
}

void CrmCustomerCheckViewController::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
    const platform::IndexPath& path)
{
    auto* row = dynamic_cast<CrmCustomerCheckCell*>(&cell);
    // The tests run in this order on purpose: the range is known to be good before the element is
    // read. A row beyond the list leaves the cell untouched.
    if (!row || path.row < 0 || static_cast<std::size_t>(path.row) >= customers_.size() || !customers_[path.row])
        return;
    row->setCustomer(*customers_[static_cast<std::size_t>(path.row)]);
}

void CrmCustomerCheckViewController::scrollViewWillBeginDragging(platform::ScrollView&)
{
    searchBar_->resignFirstResponder();
}

// --- Keyboard and mask ---

void CrmCustomerCheckViewController::updateMask(const std::string& text)
{
    if (!mask_)
        return;
    if (text.empty())
        showMask();
    else
        mask_->setHidden(true);
}

void CrmCustomerCheckViewController::showMask()
{
    // When the keyboard comes up again over the results of a typed text, the rows stay undimmed.
    if (!mask_ || !searchBar_->text().empty())
        return;
    mask_->setHidden(false);
    auto mask = mask_;
    platform::View::animate(kMaskDuration, [mask] { mask->setAlpha(kMaskAlpha); });
}

void CrmCustomerCheckViewController::hideMask()
{
    if (!mask_ || mask_->isHidden())
        return;
    auto mask = mask_;
    // The alpha tells whether the fade was overtaken: showMask() sets it back to 0.3 meanwhile, so
    // this end block finds a value other than 0 and leaves the mask visible.
    platform::View::animate(kMaskDuration, [mask] { mask->setAlpha(0); }, [mask](bool) {
        // Shown again meanwhile: it stays.
        if (mask->alpha() == 0)
            mask->setHidden(true);
    });
}

void CrmCustomerCheckViewController::endEditing()
{
    // Giving up the keyboard can bring the hide notification, which calls this method again;
    // hideMask() does nothing once the mask is hidden.
    searchBar_->resignFirstResponder();
    hideMask();
}

void CrmCustomerCheckViewController::registerScreen()
{
    ScreenFactoryRegistry::registerFactory<std::string>("CrmCustomerCheckViewController",
        [](const std::string&) { return std::make_shared<CrmCustomerCheckViewController>(); });
}
