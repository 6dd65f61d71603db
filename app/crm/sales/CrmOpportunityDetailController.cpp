/*
 * Shows one opportunity as a stretching header over a paged list of follow-ups, and handles
 * writing a follow-up and opening related pages. On load the locally stored rows appear first,
 * then the record and the follow-ups are requested separately, and each reply refreshes its own
 * half through setupHeader or afterLoadComments. Rows, paging offset, floating button and HUD live
 * in CrmDetailParts, while the page keeps the opportunity and its busy flags. A successful send
 * posts notifications, and the page's own observer answers one of them by restarting the list.
 * Reply blocks hold the page weakly, so a late reply does not touch a closed page.
 */
#include "crm/sales/CrmOpportunityDetailController.h"

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/CRGradientNavigationBar.h"
#include "SDK/customViews/InfiniteScrollingView.h"
#include "baseViewController/QZGetTextViewController.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/customers/CrmScreenRequests.h"
#include "crm/foundation/CrmOperationCodes.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmColors.h"
#include "crm/sales/CrmComment.h"
#include "crm/sales/CrmCommentCell.h"
#include "crm/sales/CrmCommentDetailController.h"
#include "crm/sales/CrmOpportunity.h"
#include "crm/sales/CrmOpportunityDic.h"
#include "crm/sales/CrmOpportunityInfoController.h"
#include "crm/sales/CrmSalesScreens.h"
#include "crm/sales/CrmSendCommentController.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "shell/QZPlaceholderViewController.h"

// Named, not anonymous: the unity build joins this file with others.
namespace crmoppdetail {

// Takes seconds and gives the formatter milliseconds as text: 1700000000.9 loses its fraction
// first and goes in as "1700000000000". A missing date becomes kNone.
std::string dayText(const std::optional<double>& seconds)
{
    if (!seconds)
        return CrmOpportunityDetailController::kNone;
    const std::string full = formatedDateStringStyle0(std::to_string(static_cast<std::int64_t>(*seconds) * 1000));
    // Keeps the first 10 characters, the day part; the length test leaves a shorter result whole.
    return full.size() >= 10 ? full.substr(0, 10) : full;
}

std::shared_ptr<platform::Label> headerLabel(double size, bool bold, const char* identifier)
{
    auto label = std::make_shared<platform::Label>();
    label->setFont(bold ? platform::Font::boldSystemFont(size) : platform::Font::systemFont(size));
    label->setTextColor(platform::Color::whiteColor());
    label->setAccessibilityIdentifier(identifier);
    return label;
}

// Decides in setupUI whether the page gets an add button. An opportunity without a customer counts
// as not in an open sea, so it does get one.
bool opportunityInOpenSea(const CrmOpportunity& opportunity)
{
    const auto& customer = opportunity.customer();
    if (!customer)
        return false;
    const Json& sea = customer->openseaId();
    // Null, discarded and empty-string ids all mean "no open sea"; a value of any other kind,
    // numbers included, counts as being in one.
    return !(sea.is_null() || sea.is_discarded() || (sea.is_string() && sea.get_ref<const std::string&>().empty()));
}

// A count handed back as a whole number or as its decimal text; nothing
// for any other value.
std::optional<std::int64_t> countIn(const Json& counts, const char* key)
{
    const auto found = counts.find(key);
    if (found == counts.end())
        return std::nullopt;
    if (found->is_number_integer())
        return found->get<std::int64_t>();
    if (!found->is_string())
        return std::nullopt;
    const std::string& text = found->get_ref<const std::string&>();
    std::int64_t value = 0;
    // from_chars skips no blanks and accepts no plus sign, and the end check refuses leftovers:
    // "12" gives 12, while "12a", " 12", "+12" and a number too large for 64 bits give nothing.
    // The caller then leaves the old count alone.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

} // namespace crmoppdetail

using namespace crmoppdetail;

std::shared_ptr<CrmOpportunityDetailController> CrmOpportunityDetailController::controllerWithOpportunity(
    const std::shared_ptr<CrmOpportunity>& opportunity, bool /*needReloadOpportunity*/)
{
    // The flag is kept for the openers; the detail reads the record on load
    // in every case.
    auto screen = std::make_shared<CrmOpportunityDetailController>();
    // The record is shared with the opener, not copied, until reloadOpportunity puts the freshly
    // read one in its place.
    screen->opportunity_ = opportunity;
    return screen;
}

void CrmOpportunityDetailController::registerScreen()
{
    // Two factories share the one name and are told apart by the argument type, so openers may
    // pass either the request struct or the bare record. Both answer a null opportunity with a
    // null screen, which keeps opportunity_ set on pages made this way.
    ScreenFactoryRegistry::registerFactory<CrmOpportunityDetailRequest>(kClassName,
        [](const CrmOpportunityDetailRequest& request) -> std::shared_ptr<platform::ViewController> {
            return request.opportunity ? controllerWithOpportunity(request.opportunity, request.needReloadOpportunity) : nullptr;
        });
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<CrmOpportunity>>(kClassName,
        [](const std::shared_ptr<CrmOpportunity>& opportunity) -> std::shared_ptr<platform::ViewController> {
            return opportunity ? controllerWithOpportunity(opportunity) : nullptr;
        });
}

// The layout callback captures the raw pointer because shared_from_this, and so weakSelf, cannot
// be used before a shared_ptr owns the object.
CrmOpportunityDetailController::CrmOpportunityDetailController()
    : QZViewController(kClassName)
    // The parts live and die with this page.
    , parts_(std::make_shared<CrmDetailParts>([this] { layoutParts(); }))
{
}

CrmOpportunityDetailController::~CrmOpportunityDetailController()
{
    // Observers are keyed by this address, so they must be gone before the object is.
    // viewWillDisappear may have removed them already.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (parts_->hudShown() && view())
        parts_->hideHud(view());
}

// For blocks that outlive the call that makes them, such as gestures, observers and replies. They
// lock it on entry and do nothing if the page is gone. It needs a shared_ptr owner, so it must not
// be called from the constructor or destructor.
std::weak_ptr<CrmOpportunityDetailController> CrmOpportunityDetailController::weakSelf()
{
    return std::static_pointer_cast<CrmOpportunityDetailController>(shared_from_this());
}

// --- Screen ---

void CrmOpportunityDetailController::loadView()
{
    // Makes the table and the header that the labels below are added to, so it has to come first.
    auto root = parts_->makeRootView("crmOpportunityDetailTable", "crmOpportunityDetailHeader", kHeaderHeight);
    const auto& header = parts_->headerView();
    oppName_ = headerLabel(20, true, "crmOpportunityDetailName");
    oppName_->setTextAlignment(platform::TextAlignment::Center);
    header->addSubview(oppName_);
    customerBox_ = std::make_shared<platform::View>();
    customerBox_->setBackgroundColor(platform::Color::whiteColor());
    customerBox_->setCornerRadius(3);
    customerBox_->setAccessibilityIdentifier("crmOpportunityDetailCustomerBox");
    customerName_ = headerLabel(14, false, "crmOpportunityDetailCustomer");
    customerName_->setTextColor(platform::Color::rgb(51, 51, 51));
    customerName_->setTextAlignment(platform::TextAlignment::Center);
    customerBox_->addSubview(customerName_);
    header->addSubview(customerBox_);
    expectedAmount_ = headerLabel(13, false, "crmOpportunityDetailAmount");
    expectedTime_ = headerLabel(13, false, "crmOpportunityDetailTime");
    progress_ = headerLabel(13, false, "crmOpportunityDetailProgress");
    level_ = headerLabel(13, false, "crmOpportunityDetailLevel");
    for (const auto& label : { expectedAmount_, expectedTime_, progress_, level_ }) {
        label->setTextAlignment(platform::TextAlignment::Center);
        header->addSubview(label);
    }
    // Comes last because layoutParts does nothing until the view is loaded and from then on uses
    // every label without a null check.
    setView(root);
}

void CrmOpportunityDetailController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    // initParam: the stored page shows at once.
    if (opportunity_ && opportunity_->opportunityId())
        parts_->setComments(CrmOpportunityDic::commentsForOpportunityIdFormLocal(*opportunity_->opportunityId(), 0, kPageSize));
    // Runs after the stored comments are in place, since it chooses between list and blank page
    // and fills the table from the rows held at that moment.
    setupUI();
    initNotification();
    reload();
}

// The order matters: the cell class is registered before the table reloads, the add button is made
// before the blank page that looks for it, and the header height is taken from the list's offset
// once startListBelowHeader has run.
void CrmOpportunityDetailController::setupUI()
{
    setEdgesForExtendedLayout(platform::RectEdge::All);
    setAutomaticallyAdjustsScrollViewInsets(false);
    parts_->startListBelowHeader(kContentInsetTop);
    const auto& table = parts_->tableView();
    table->registerCell(CrmCommentCell::kClassName, [] { return makeCrmCommentCell(CrmCommentCell::kClassName); });
    auto self = std::static_pointer_cast<CrmOpportunityDetailController>(shared_from_this());
    table->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    CrmUtil::addShadowToView(*customerBox_);
    auto weak = weakSelf();
    oppName_->setUserInteractionEnabled(true);
    oppName_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto s = weak.lock())
            s->tapOppName();
    }));
    customerBox_->setUserInteractionEnabled(true);
    customerBox_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto s = weak.lock())
            s->tapCustomerName();
    }));
    // The decision is made once, with the record the opener handed in; the later read of the
    // record does not come back here.
    if (opportunity_ && !opportunityInOpenSea(*opportunity_))
        addCommentButton();
    // Called for its side effect of tagging the label for accessibility before its container goes
    // into the bar.
    titleLabel();
    navigationItem().setTitleView(parts_->titleContainer());
    setupHeader();
    infiniteScrolling_ = InfiniteScrollingView::addToTable(table, [weak] {
        if (auto s = weak.lock())
            s->loadComments();
    });
    setupBlankPage();
    // Laid out explicitly with the height that fits the starting offset, as scrollViewDidScroll
    // recomputes it only when the list moves.
    headerHeight_ = headerHeightForOffset(table->contentOffset().y);
    layoutParts();
    table->reloadData();
}

// Both observers are registered under this page, so one removeObserver(this) drops the pair. A
// change to the follow-ups restarts only the list, and a change to the opportunity rereads only
// the record.
void CrmOpportunityDetailController::initNotification()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    auto weak = weakSelf();
    center.addObserver(this, kOppCommentChanged, [weak](const platform::Notification&) {
        if (auto s = weak.lock())
            s->reloadComments();
    });
    center.addObserver(this, kOppChanged, [weak](const platform::Notification&) {
        if (auto s = weak.lock())
            s->reloadOpportunity();
    });
}

// Does nothing outside a navigation controller. A bar that is not a CRGradientNavigationBar only
// has its translucency switched.
void CrmOpportunityDetailController::setBarSeeThrough(bool seeThrough)
{
    auto navigation = navigationController();
    auto bar = navigation ? navigation->navigationBar() : nullptr;
    if (!bar)
        return;
    if (auto gradient = std::dynamic_pointer_cast<CRGradientNavigationBar>(bar))
        gradient->setGradientOpacity(seeThrough ? 0 : 1);
    bar->setTranslucent(seeThrough);
    // The screen moves under the bar (or back below it) at once.
    navigation->view()->setNeedsLayout();
    navigation->view()->layoutIfNeeded();
}

void CrmOpportunityDetailController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    setBarSeeThrough(true);
}

void CrmOpportunityDetailController::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    auto navigation = navigationController();
    if (!navigation)
        return;
    const auto stack = navigation->viewControllers();
    // Tells a page that was popped from one that is merely covered. A covered page is still in the
    // stack and keeps its observers, so its list and header stay current behind the page on top.
    if (std::find(stack.begin(), stack.end(), shared_from_this()) == stack.end())
        platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The bar is shared by the whole stack, so it is made solid again for another page. Under a
    // presented screen such as the composer this page is still the top one, and the bar stays
    // see-through.
    if (navigation->topViewController().get() != this)
        setBarSeeThrough(false);
}

void CrmOpportunityDetailController::viewDidLayoutSubviews()
{
    QZViewController::viewDidLayoutSubviews();
    layoutParts();
}

// Places everything from headerHeight_ and the current bounds, so it can be run again at any time:
// on a layout pass, on a height change while scrolling, or when the parts ask for it.
void CrmOpportunityDetailController::layoutParts()
{
    if (!isViewLoaded())
        return;
    const auto bounds = view()->bounds();
    const double w = bounds.width();
    // The header keeps its contents at its bottom as it stretches.
    parts_->headerView()->setFrame({ 0, 0, w, headerHeight_ });
    // The extra height over the resting 148, added to each row's y so the contents move down with
    // the header's lower edge. At 148 it is 0 and the name sits at 30; stretched to 200 it is 52
    // and the name sits at 82.
    const double base = headerHeight_ - kHeaderHeight;
    // Collapsed, the name lies under the bar (faded out) and its copy in
    // the bar's title has slid in.
    oppName_->setFrame({ 20, base + 30, w - 40, 26 });
    customerBox_->setFrame({ w / 2 - 90, base + 94, 180, 22 });
    customerName_->setFrame({ 6, 0, 168, 22 });
    // Four equal columns: with a width of 360 each is 90 wide, starting at 0, 90, 180 and 270.
    // They end at base + 142, 6 points above the header's lower edge.
    const double quarter = w / 4;
    double x = 0;
    for (const auto& label : { expectedAmount_, expectedTime_, progress_, level_ }) {
        label->setFrame({ x, base + 122, quarter, 20 });
        x += quarter;
    }
    parts_->layoutButtonAndArrow(bounds, 449);
}

double CrmOpportunityDetailController::headerHeightForOffset(double offsetY)
{
    return CrmDetailParts::stretchedHeaderHeight(offsetY, kHeaderHeight);
}

// Fades over 15 points: 79 gives 1, 71.5 gives 0.5 and 64 gives 0. Below 64 the result is
// negative, so the caller has to clamp it, as scrollViewDidScroll does.
double CrmOpportunityDetailController::nameAlphaForTop(double top)
{
    if (top > 79)
        return 1;
    return (top - 64) / 15;
}

// --- Parts ---

std::shared_ptr<platform::Label> CrmOpportunityDetailController::titleLabel()
{
    const auto& label = parts_->titleLabel();
    label->setAccessibilityIdentifier("crmOpportunityDetailTitle");
    return label;
}

std::shared_ptr<platform::Button> CrmOpportunityDetailController::addCommentButton()
{
    // Makes the button once; later calls return the same one, so setupUI and outside callers
    // cannot end up with two.
    if (parts_->button())
        return parts_->button();
    auto weak = weakSelf();
    parts_->makeButton("crmOpportunityDetailAddComment", [weak] {
        if (auto s = weak.lock())
            s->tapAddCommentBtn();
    }, isViewLoaded() ? view().get() : nullptr);
    // A new button has no place yet, so the layout is run at once instead of waiting for the next
    // pass.
    layoutParts();
    return parts_->button();
}

std::shared_ptr<platform::View> CrmOpportunityDetailController::blankView()
{
    // The page is kept after it is first built, so whether it has an arrow is settled by whether
    // the button existed at that moment.
    if (parts_->blankView())
        return parts_->blankView();
    // The arrow points at the add button; an opportunity whose customer is
    // in an open sea has none, and no arrow either.
    const auto& blank = parts_->makeBlankView(276, parts_->button() ? "crmOpportunityDetailArrow" : nullptr);
    blank->setAccessibilityIdentifier("crmOpportunityDetailBlank");
    layoutParts();
    return blank;
}

// Fills the header only when the record has its customer. With an incomplete record the labels
// stay as they are until reloadOpportunity brings a full one.
void CrmOpportunityDetailController::setupHeader()
{
    if (!opportunity_ || !opportunity_->customer() || !isViewLoaded())
        return;
    oppName_->setText(opportunity_->name());
    customerName_->setText(opportunity_->customerName());
    // The bar's title repeats the name, so both must be set together or the text would change as
    // one gives way to the other on scrolling.
    titleLabel()->setText(opportunity_->name());
    expectedAmount_->setText(CrmUtil::formatStrForBigMoney(opportunity_->expectedAmount()));
    expectedTime_->setText(dayText(opportunity_->expectedTime()));
    // The test is on the stored value and the text comes from its name, so an unset stage or level
    // reads kNone.
    progress_->setText(opportunity_->progress() ? opportunity_->progressName() : std::string(kNone));
    level_->setText(opportunity_->level() ? opportunity_->levelName() : std::string(kNone));
}

// Has to follow every change to the rows, because a background view left in place would still show
// behind a filled list.
void CrmOpportunityDetailController::setupBlankPage()
{
    const auto& table = parts_->tableView();
    if (!table)
        return;
    if (!parts_->comments().empty()) {
        table->setBackgroundView(nullptr);
        table->setBackgroundColor(kCrmBackgroundColor);
        return;
    }
    table->setBackgroundView(blankView());
}

// --- Loading ---

void CrmOpportunityDetailController::showHud()
{
    if (isViewLoaded())
        parts_->showHud(view());
}

void CrmOpportunityDetailController::hideHud()
{
    parts_->hideHud(view());
}

void CrmOpportunityDetailController::reload()
{
    showHud();
    // Read again whatever the opener had: a record handed in from a
    // follow-up's link or a notice may lack its customer, and the header
    // (name, customer, amount, date, stage, level) comes from this read.
    reloadOpportunity();
    // The HUD shown above is taken down by afterLoadComments, not by the reply with the record.
    reloadComments();
}

// Reads the record from the server and swaps it in whole. What must survive from the old record is
// copied into the new one before the swap, as nothing refers to the old one here afterwards.
void CrmOpportunityDetailController::reloadOpportunity()
{
    if (!opportunity_)
        return;
    auto weak = weakSelf();
    CrmOpportunityDic::opportunityForOpportunityIdFromRemote(opportunity_->opportunityIdValue(),
        [weak](const std::shared_ptr<CrmOpportunity>& loaded) {
            auto self = weak.lock();
            if (!self || !loaded)
                return;
            // A customer name the page already has wins over the one in the reply; an empty one
            // lets the reply's stand.
            const std::string name = self->opportunity_->customerName();
            if (!name.empty() && loaded->customer())
                loaded->customer()->setName(name);
            // What the opener knew of the customer's open sea stays.
            if (self->opportunity_->customer() && loaded->customer() && (loaded->customer()->openseaId().is_null() || loaded->customer()->openseaId().is_discarded()))
                loaded->customer()->setOpenseaId(self->opportunity_->customer()->openseaId());
            // Replaces the pointer, not the contents: a screen opened earlier with the old record
            // goes on holding that one.
            self->opportunity_ = loaded;
            self->setupHeader();
        },
        [](const std::string& message, const std::string&) {
            // A failed read leaves the old record and header in place, and an empty message is not
            // shown.
            if (!message.empty())
                AlertBox::showMessage(message, 2);
        });
}

void CrmOpportunityDetailController::reloadComments()
{
    // The restart comes before the load so that a page still on its way is recognised as belonging
    // to the old list and is not mixed into the new one.
    parts_->restart();
    loadComments();
}

void CrmOpportunityDetailController::loadComments()
{
    // The load-more handler may start here from another thread: the
    // request, the list and the offset belong to the main thread.
    if (!platform::RunLoop::isMainThread()) {
        // Only a weak pointer crosses to the main queue, so a page closed in between is not loaded
        // for.
        std::weak_ptr<CrmOpportunityDetailController> weak = weakSelf();
        platform::DispatchQueue::main().async([weak] {
            if (auto self = weak.lock())
                self->loadComments();
        });
        return;
    }
    if (!opportunity_)
        return;
    // The id is copied into the request block, which therefore needs neither the page nor the
    // record, even if opportunity_ is replaced meanwhile.
    const Json id = opportunity_->opportunityIdValue();
    auto weak = weakSelf();
    // The parts decide when to ask and with which offset; the three blocks supply the request, the
    // refresh after a page, and the repeat after a restart.
    parts_->loadPage(
        [id](std::int64_t offset, CrmDetailParts::PageBlock page, CrmDetailParts::FailureBlock failed) {
            CrmOpportunityDic::commentsForOpportunityIdFormRemote(id, offset, kPageSize, std::move(page), std::move(failed));
        },
        [weak](bool) {
            if (auto self = weak.lock())
                self->afterLoadComments();
        },
        // The list restarted while this page was on its way: ask again.
        [weak] {
            if (auto self = weak.lock())
                self->loadComments();
        });
}

// The common end of a page load. The offset and blank page are settled before the table reloads,
// then both busy signs stop, the load-more one and the HUD, since either may have started this
// load.
void CrmOpportunityDetailController::afterLoadComments()
{
    parts_->offsetToRows();
    setupBlankPage();
    if (auto table = parts_->tableView())
        table->reloadData();
    if (infiniteScrolling_)
        infiniteScrolling_->stopAnimating();
    hideHud();
}

// --- Rows ---

std::shared_ptr<platform::TableViewCell> CrmOpportunityDetailController::cellForRow(platform::TableView& table,
    const platform::IndexPath& path)
{
    // Returns the cell without content; willDisplayCell puts the comment into it just before it is
    // shown.
    return table.dequeueReusableCell(CrmCommentCell::kClassName, path);
}

std::optional<double> CrmOpportunityDetailController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    return parts_->rowHeight(path, CrmCommentCell::kClassName);
}

std::shared_ptr<platform::View> CrmOpportunityDetailController::viewForHeader(platform::TableView&, int)
{
    return CrmDetailParts::sectionGap();
}

void CrmOpportunityDetailController::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
    const platform::IndexPath& path)
{
    parts_->showInCell(cell, path);
}

void CrmOpportunityDetailController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    // Without the right to enter follow-ups the tap is ignored without a message.
    if (!opportunity_ || !opportunity_->hasAuthorization(crmop::kCommentEnter))
        return;
    table.deselectRow(path, true);
    // May be null when the path matches no row, which the next test catches before a detail is
    // made.
    auto comment = parts_->commentAt(path);
    if (path.section != 0 || !comment)
        return;
    auto detail = std::make_shared<CrmCommentDetailController>();
    detail->setComment(comment);
    detail->setCustomer(opportunity_->customer());
    // The return block holds the comment weakly, so it does not keep a follow-up alive by itself
    // once the list has dropped it.
    std::weak_ptr<CrmComment> weakComment = comment;
    auto weak = weakSelf();
    detail->OnReturn = [weak, weakComment](const Json& counts) {
        auto self = weak.lock();
        auto shown = weakComment.lock();
        // The counts are written into the comment object handed to the detail, and the reload
        // redraws its row from it with no new request. With {"likeCount":"12"} the likes become 12
        // and the reply count keeps its old value.
        if (!self || !shown || !counts.is_object())
            return;
        // The detail hands the counts back as texts.
        if (const auto likes = countIn(counts, "likeCount"))
            shown->setLikeCount(*likes);
        if (const auto replies = countIn(counts, "commentCount"))
            shown->setReplyCount(*replies);
        if (auto table = self->parts_->tableView())
            table->reloadData();
    };
    openViewController(detail);
}

// --- Scrolling ---

void CrmOpportunityDetailController::scrollViewDidScroll(platform::ScrollView& scroll)
{
    // The page is the delegate of the follow-up table alone, and the header must not react to
    // another scroll view.
    if (&scroll != parts_->tableView().get())
        return;
    parts_->listDidScroll();
    // The header and then the button are raised over the list, so the button also ends up above
    // the header.
    view()->bringSubviewToFront(parts_->headerView().get());
    if (auto button = parts_->button())
        view()->bringSubviewToFront(button.get());
    const double height = headerHeightForOffset(scroll.contentOffset().y);
    // Most of the layout depends on the header height, so it is redone only when that changes.
    if (height != headerHeight_) {
        headerHeight_ = height;
        layoutParts();
    }
    // Read after the layout above, which may just have moved the name. The null target gives
    // window coordinates, the ones the limits 64 and 79 are meant for.
    const double top = oppName_->convertPoint({ 0, 0 }, nullptr).y;
    oppName_->setAlpha(std::max(0.0, nameAlphaForTop(top)));
    const auto& title = parts_->titleLabel();
    auto frame = title->frame();
    // The title follows the name upward once the name's top has reached 64: a top of 64 puts it at
    // 34, a top of 50 at 20, and from 30 on it rests at 0.
    if (top > 64) {
        frame.origin.y = CrmDetailParts::kTitleDrop;
        title->setHidden(false);
    } else {
        frame.origin.y = std::max(0.0, top - 30);
    }
    title->setFrame(frame);
}

// --- Actions ---

void CrmOpportunityDetailController::tapAddCommentBtn()
{
    // Tests the right to create; sendCommentForOpportunity then tests the separate access right,
    // so a composer opens only when both are granted.
    if (!opportunity_ || !opportunity_->hasAuthorization(crmop::kCommentCreate)) {
        AlertBox::showMessage(kNoCreateRight, 2);
        return;
    }
    sendCommentForOpportunity();
}

// Expects opportunity_ to be set, which tapAddCommentBtn has checked; a new caller must do the
// same. The network is tested first, so being offline is reported before a missing right.
void CrmOpportunityDetailController::sendCommentForOpportunity()
{
    if (!isNetworkReachable()) {
        AlertBox::showMessage(CrmDetailParts::kNoNetwork, 1);
        return;
    }
    if (!opportunity_->hasAuthorization(crmop::kCommentAccess)) {
        AlertBox::showMessage(kNoAccessRight, 1);
        return;
    }
    auto composer = std::make_shared<CrmSendCommentController>();
    composer->setOpportunity(opportunity_);
    composer->setBackTitle("取消");
    composer->setNavTitle("新建跟进");
    composer->setSendTitle("发送");
    // The composer owns the success block, so a strong pointer in it would be a cycle and the
    // composer would never be freed.
    std::weak_ptr<CrmSendCommentController> weakComposer = composer;
    auto weak = weakSelf();
    composer->setSuccessBlock([weak, weakComposer] {
        auto self = weak.lock();
        auto editor = weakComposer.lock();
        if (!self || !editor)
            return;
        // Names the composer that sendComment is to close, in case composer_ has come to point
        // elsewhere since this one was presented.
        self->composer_ = weakComposer;
        // An empty body has already been refused by the composer.
        const Json body = editor->followUpBody();
        if (body.is_null())
            return;
        self->sendComment(body);
    });
    composer_ = weakComposer;
    presentOnTop(composer);
}

void CrmOpportunityDetailController::sendComment(const Json& body)
{
    // One follow-up on its way at a time.
    if (sending_ || !opportunity_)
        return;
    // Set before the request and cleared in both replies, so a second tap meanwhile sends nothing
    // and a failure allows another try.
    sending_ = true;
    showGlobalLoading();
    auto weak = weakSelf();
    // The reply gets its own copy, so it closes the composer this text came from even if composer_
    // has changed by then.
    auto composer = composer_;
    CrmOpportunityDic::sendCommentForOpportunityIdToRemote(opportunity_->opportunityIdValue(), body,
        [weak, composer](const Json&) {
            // Done before the page is locked and without depending on it: the loading sign is
            // global and would stay up if the page had closed first.
            hideGlobalLoading();
            if (auto self = weak.lock())
                self->sending_ = false;
            AlertBox::showMessage(kSent, 1);
            // Only the composer closes, and only while it is still on top.
            CrmDetailParts::closeIfOnTop(composer);
            auto& center = platform::NotificationCenter::defaultCenter();
            // The page's own observer picks this one up and restarts the timeline, which is how
            // the new follow-up gets into the list; it is not inserted by hand.
            center.post(kOppCommentChanged);
            center.post(kCommentChanged);
            center.post(kSetQZGetTextViewControllerEnabledNotification);
        },
        [weak](const std::string&, const std::string&) {
            hideGlobalLoading();
            if (auto self = weak.lock())
                self->sending_ = false;
            // The composer is left open here, unlike on success. The last notification is posted
            // on both outcomes.
            AlertBox::showMessage(CrmDetailParts::kSendFailed, 1);
            platform::NotificationCenter::defaultCenter().post(kSetQZGetTextViewControllerEnabledNotification);
        });
}

// The editor gets the record held at this moment. No right is tested here, unlike for the customer
// and the rows.
void CrmOpportunityDetailController::tapOppName()
{
    if (!opportunity_)
        return;
    auto editor = std::make_shared<CrmOpportunityInfoController>();
    editor->setOpportunity(opportunity_);
    openViewController(editor);
    trackEvent(kEditorCode);
}

void CrmOpportunityDetailController::tapCustomerName()
{
    // customerOpening_ lets only one customer request run, so quick repeated taps do not open the
    // detail several times.
    if (!opportunity_ || !opportunity_->hasAuthorization(crmop::kCustomerEnter) || customerOpening_)
        return;
    const auto customerId = opportunity_->customerId();
    // A missing, zero or negative id names no customer, so nothing is requested and neither the
    // flag nor the HUD is touched.
    if (!customerId || *customerId <= 0)
        return;
    customerOpening_ = true;
    showHud();
    auto weak = weakSelf();
    const bool sent = CrmCustomerDic::customerForDetailViewWithCustomerIdFromRemote(std::to_string(*customerId),
        [weak](const CrmCustomer& customer) {
            auto self = weak.lock();
            if (!self)
                return;
            self->customerOpening_ = false;
            self->hideHud();
            // The block only receives a reference to the customer, so the detail is given a copy
            // it can own.
            auto copy = std::dynamic_pointer_cast<CrmCustomer>(customer.copyWithZone());
            openViewController(QZPlaceholderViewController::screenOrPlaceholder("CrmCustomerDetailController",
                CrmCustomerDetailRequest { copy, true }, "客户详情"));
        },
        [weak](const std::string& message) {
            // The page's state is restored only if it still exists, but the message is shown
            // either way.
            if (auto self = weak.lock()) {
                self->customerOpening_ = false;
                self->hideHud();
            }
            if (!message.empty())
                AlertBox::showMessage(message, 2);
        });
    // When the call reports that nothing was sent, the flag and HUD are undone here; otherwise the
    // customer could not be tapped again.
    if (!sent) {
        customerOpening_ = false;
        hideHud();
    }
}
