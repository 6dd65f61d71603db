#include "crm/sales/CrmOpportunityDetailController.h"

#include <algorithm>
#include <set>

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
#include "crm/sales/CrmBaseCommentCell.h"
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
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "shell/QZPlaceholderViewController.h"

// Named, not anonymous: the unity build joins this file with others.
namespace crmoppdetail {

// When a detail's list last scrolled: one value for the process, so that
// the floating button comes back only once scrolling has stopped.
double gLastScrollTime = 0;

std::string dayText(const std::optional<double>& seconds)
{
    if (!seconds)
        return CrmOpportunityDetailController::kNone;
    const std::string full = formatedDateStringStyle0(std::to_string(static_cast<std::int64_t>(*seconds) * 1000));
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

bool opportunityInOpenSea(const CrmOpportunity& opportunity)
{
    const auto& customer = opportunity.customer();
    if (!customer)
        return false;
    const Json& sea = customer->openseaId();
    return !(sea.is_null() || sea.is_discarded() || (sea.is_string() && sea.get_ref<const std::string&>().empty()));
}

} // namespace crmoppdetail

using namespace crmoppdetail;

std::shared_ptr<CrmOpportunityDetailController> CrmOpportunityDetailController::controllerWithOpportunity(
    const std::shared_ptr<CrmOpportunity>& opportunity, bool needReloadOpportunity)
{
    auto screen = std::make_shared<CrmOpportunityDetailController>();
    screen->opportunity_ = opportunity;
    screen->needReloadOpportunity_ = needReloadOpportunity;
    return screen;
}

void CrmOpportunityDetailController::registerScreen()
{
    ScreenFactoryRegistry::registerFactory<CrmOpportunityDetailRequest>(kClassName,
        [](const CrmOpportunityDetailRequest& request) -> std::shared_ptr<platform::ViewController> {
            return request.opportunity ? controllerWithOpportunity(request.opportunity, request.needReloadOpportunity) : nullptr;
        });
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<CrmOpportunity>>(kClassName,
        [](const std::shared_ptr<CrmOpportunity>& opportunity) -> std::shared_ptr<platform::ViewController> {
            return opportunity ? controllerWithOpportunity(opportunity) : nullptr;
        });
}

CrmOpportunityDetailController::CrmOpportunityDetailController()
    : QZViewController(kClassName)
{
}

CrmOpportunityDetailController::~CrmOpportunityDetailController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (hudShown_ && view())
        hideHudInView(view());
}

std::weak_ptr<CrmOpportunityDetailController> CrmOpportunityDetailController::weakSelf()
{
    return std::static_pointer_cast<CrmOpportunityDetailController>(shared_from_this());
}

// --- Screen ---

void CrmOpportunityDetailController::loadView()
{
    auto root = std::make_shared<platform::View>(platform::MainScreen::bounds());
    root->setBackgroundColor(kCrmBackgroundColor);
    tableView_ = std::make_shared<platform::TableView>(root->bounds(), platform::TableViewStyle::Plain);
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setAccessibilityIdentifier("crmOpportunityDetailTable");
    root->addSubview(tableView_);

    const double w = root->bounds().width();
    headerView_ = std::make_shared<platform::View>(platform::Rect(0, 0, w, kHeaderHeight));
    headerView_->setBackgroundColor(platform::Color::rgb(41, 151, 236));
    headerView_->setClipsToBounds(true);
    headerView_->setAccessibilityIdentifier("crmOpportunityDetailHeader");
    oppName_ = headerLabel(20, true, "crmOpportunityDetailName");
    oppName_->setTextAlignment(platform::TextAlignment::Center);
    headerView_->addSubview(oppName_);
    customerBox_ = std::make_shared<platform::View>();
    customerBox_->setBackgroundColor(platform::Color::whiteColor());
    customerBox_->setCornerRadius(3);
    customerBox_->setAccessibilityIdentifier("crmOpportunityDetailCustomerBox");
    customerName_ = headerLabel(14, false, "crmOpportunityDetailCustomer");
    customerName_->setTextColor(platform::Color::rgb(51, 51, 51));
    customerName_->setTextAlignment(platform::TextAlignment::Center);
    customerBox_->addSubview(customerName_);
    headerView_->addSubview(customerBox_);
    expectedAmount_ = headerLabel(13, false, "crmOpportunityDetailAmount");
    expectedTime_ = headerLabel(13, false, "crmOpportunityDetailTime");
    progress_ = headerLabel(13, false, "crmOpportunityDetailProgress");
    level_ = headerLabel(13, false, "crmOpportunityDetailLevel");
    for (const auto& label : { expectedAmount_, expectedTime_, progress_, level_ }) {
        label->setTextAlignment(platform::TextAlignment::Center);
        headerView_->addSubview(label);
    }
    root->addSubview(headerView_);
    setView(root);
}

void CrmOpportunityDetailController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    // initParam: the stored page shows at once.
    offset_ = 0;
    if (opportunity_ && opportunity_->opportunityId())
        comments_ = CrmOpportunityDic::commentsForOpportunityIdFormLocal(*opportunity_->opportunityId(), 0, kPageSize);
    setupUI();
    initNotification();
    reload();
}

void CrmOpportunityDetailController::setupUI()
{
    setEdgesForExtendedLayout(platform::RectEdge::All);
    setAutomaticallyAdjustsScrollViewInsets(false);
    tableView_->setContentInset({ kContentInsetTop, 0, 0, 0 });
    tableView_->setContentOffset({ 0, -kContentInsetTop });
    tableView_->setBackgroundColor(kCrmBackgroundColor);
    tableView_->registerCell(CrmCommentCell::kClassName, [] { return makeCrmCommentCell(CrmCommentCell::kClassName); });
    auto self = std::static_pointer_cast<CrmOpportunityDetailController>(shared_from_this());
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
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
    if (opportunity_ && !opportunityInOpenSea(*opportunity_))
        addCommentButton();
    titleLabel();
    navigationItem().setTitleView(titleContainer_);
    setupHeader();
    infiniteScrolling_ = InfiniteScrollingView::addToTable(tableView_, [weak] {
        if (auto s = weak.lock())
            s->loadComments();
    });
    setupBlankPage();
    headerHeight_ = headerHeightForOffset(tableView_->contentOffset().y);
    layoutParts();
    tableView_->reloadData();
}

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
    if (std::find(stack.begin(), stack.end(), shared_from_this()) == stack.end())
        platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (navigation->topViewController().get() != this)
        setBarSeeThrough(false);
}

void CrmOpportunityDetailController::viewDidLayoutSubviews()
{
    QZViewController::viewDidLayoutSubviews();
    layoutParts();
}

void CrmOpportunityDetailController::layoutParts()
{
    if (!isViewLoaded())
        return;
    const auto bounds = view()->bounds();
    const double w = bounds.width();
    // The header keeps its contents at its bottom as it stretches.
    headerView_->setFrame({ 0, 0, w, headerHeight_ });
    const double base = headerHeight_ - kHeaderHeight;
    // Collapsed, the name lies under the bar (faded out) and its copy in
    // the bar's title has slid in.
    oppName_->setFrame({ 20, base + 30, w - 40, 26 });
    customerBox_->setFrame({ w / 2 - 90, base + 94, 180, 22 });
    customerName_->setFrame({ 6, 0, 168, 22 });
    const double quarter = w / 4;
    double x = 0;
    for (const auto& label : { expectedAmount_, expectedTime_, progress_, level_ }) {
        label->setFrame({ x, base + 122, quarter, 20 });
        x += quarter;
    }
    if (addCommentButton_)
        addCommentButton_->setFrame({ w - kAddButtonMargin - kAddButtonSide,
            bounds.height() - addCommentButtonToBottom_ - kAddButtonSide, kAddButtonSide, kAddButtonSide });
    if (blankArrow_) {
        // From y 449 down to 23 points above the button at rest.
        const double buttonTop = bounds.height() - kAddButtonMargin - kAddButtonSide;
        const double width = blankArrow_->image() ? blankArrow_->image()->size().width : 20;
        blankArrow_->setFrame({ w - 47 - width / 2, 449, width, std::max(0.0, buttonTop - 23 - 449) });
    }
}

double CrmOpportunityDetailController::headerHeightForOffset(double offsetY)
{
    return offsetY >= -kHeaderHeight ? kHeaderHeight : -offsetY;
}

double CrmOpportunityDetailController::nameAlphaForTop(double top)
{
    if (top > 79)
        return 1;
    return (top - 64) / 15;
}

// --- Parts ---

std::shared_ptr<platform::Label> CrmOpportunityDetailController::titleLabel()
{
    if (titleLabel_)
        return titleLabel_;
    titleContainer_ = std::make_shared<platform::View>(platform::Rect(0, 0, 160, 44));
    titleContainer_->setClipsToBounds(true);
    titleLabel_ = std::make_shared<platform::Label>(platform::Rect(0, 44, 160, 44));
    titleLabel_->setFont(platform::Font::boldSystemFont(17));
    titleLabel_->setTextAlignment(platform::TextAlignment::Center);
    titleLabel_->setTextColor(platform::Color::whiteColor());
    titleLabel_->setAccessibilityIdentifier("crmOpportunityDetailTitle");
    titleContainer_->addSubview(titleLabel_);
    return titleLabel_;
}

std::shared_ptr<platform::Button> CrmOpportunityDetailController::addCommentButton()
{
    if (addCommentButton_)
        return addCommentButton_;
    addCommentButton_ = std::make_shared<platform::Button>();
    addCommentButton_->setImage(bundleImage("crm_add_comment_icon"));
    addCommentButton_->setAccessibilityIdentifier("crmOpportunityDetailAddComment");
    auto weak = weakSelf();
    addCommentButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto s = weak.lock())
            s->tapAddCommentBtn();
    });
    if (isViewLoaded())
        view()->addSubview(addCommentButton_);
    layoutParts();
    return addCommentButton_;
}

std::shared_ptr<platform::View> CrmOpportunityDetailController::blankView()
{
    if (blankView_)
        return blankView_;
    const auto size = platform::MainScreen::bounds().size;
    blankView_ = CrmUtil::blankBackgroundViewWithTitle("", kBlankText, bundleImage("crm_comment_blank"), 276, size);
    blankView_->setBackgroundColor(kCrmBackgroundColor);
    blankView_->setAccessibilityIdentifier("crmOpportunityDetailBlank");
    // The arrow points at the add button; an opportunity whose customer is
    // in an open sea has none, and no arrow either.
    if (addCommentButton_) {
        auto arrow = bundleImage("crm_customer_detail_back_arrow");
        blankArrow_ = std::make_shared<platform::ImageView>(arrow ? arrow->resizableImage({ 5, 0, 25, 0 }) : nullptr);
        blankView_->addSubview(blankArrow_);
    }
    layoutParts();
    return blankView_;
}

void CrmOpportunityDetailController::setupHeader()
{
    if (!opportunity_ || !opportunity_->customer() || !isViewLoaded())
        return;
    oppName_->setText(opportunity_->name());
    customerName_->setText(opportunity_->customerName());
    titleLabel()->setText(opportunity_->name());
    expectedAmount_->setText(CrmUtil::formatStrForBigMoney(opportunity_->expectedAmount()));
    expectedTime_->setText(dayText(opportunity_->expectedTime()));
    progress_->setText(opportunity_->progress() ? opportunity_->progressName() : std::string(kNone));
    level_->setText(opportunity_->level() ? opportunity_->levelName() : std::string(kNone));
}

void CrmOpportunityDetailController::setupBlankPage()
{
    if (!tableView_)
        return;
    if (!comments_.empty()) {
        tableView_->setBackgroundView(nullptr);
        tableView_->setBackgroundColor(kCrmBackgroundColor);
        return;
    }
    tableView_->setBackgroundView(blankView());
}

// --- Loading ---

void CrmOpportunityDetailController::showHud()
{
    if (hudShown_ || !isViewLoaded())
        return;
    hudShown_ = true;
    showHudInView(view());
}

void CrmOpportunityDetailController::hideHud()
{
    if (!hudShown_)
        return;
    hudShown_ = false;
    hideHudInView(view());
}

void CrmOpportunityDetailController::reload()
{
    showHud();
    // An opener that has just read the record (a notice, a follow-up's
    // link) spares the second read.
    if (needReloadOpportunity_)
        reloadOpportunity();
    needReloadOpportunity_ = true;
    reloadComments();
}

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
            const std::string name = self->opportunity_->customerName();
            if (!name.empty() && loaded->customer())
                loaded->customer()->setName(name);
            // What the opener knew of the customer's open sea stays.
            if (self->opportunity_->customer() && loaded->customer() && (loaded->customer()->openseaId().is_null() || loaded->customer()->openseaId().is_discarded()))
                loaded->customer()->setOpenseaId(self->opportunity_->customer()->openseaId());
            self->opportunity_ = loaded;
            self->setupHeader();
        },
        [](const std::string& message, const std::string&) {
            if (!message.empty())
                AlertBox::showMessage(message, 2);
        });
}

void CrmOpportunityDetailController::reloadComments()
{
    offset_ = 0;
    ++generation_;
    loadComments();
}

void CrmOpportunityDetailController::loadComments()
{
    // The load-more handler may start here from another thread: the
    // request, the list and the offset belong to the main thread.
    if (!platform::RunLoop::isMainThread()) {
        std::weak_ptr<CrmOpportunityDetailController> weak = weakSelf();
        platform::DispatchQueue::main().async([weak] {
            if (auto self = weak.lock())
                self->loadComments();
        });
        return;
    }
    if (!opportunity_ || pageInFlight_)
        return;
    pageInFlight_ = true;
    const std::int64_t requested = offset_;
    const std::uint64_t generation = generation_;
    auto weak = weakSelf();
    const auto landed = [weak, generation, requested]() -> std::shared_ptr<CrmOpportunityDetailController> {
        auto self = weak.lock();
        if (!self)
            return nullptr;
        self->pageInFlight_ = false;
        // The list restarted while this page was on its way: ask again.
        if (generation != self->generation_ || requested != self->offset_) {
            self->loadComments();
            return nullptr;
        }
        return self;
    };
    CrmOpportunityDic::commentsForOpportunityIdFormRemote(opportunity_->opportunityIdValue(), requested, kPageSize,
        [landed, requested](const std::vector<std::shared_ptr<CrmComment>>& page) {
            auto self = landed();
            if (!self)
                return;
            if (requested == 0) {
                self->comments_.clear();
                self->rowHeights_.clear();
            }
            std::set<std::int64_t> held;
            for (const auto& comment : self->comments_)
                if (auto id = comment->commentId())
                    held.insert(*id);
            for (const auto& comment : page)
                if (comment && (!comment->commentId() || held.insert(*comment->commentId()).second))
                    self->comments_.push_back(comment);
            self->afterLoadComments();
        },
        [landed](const std::string&, const std::string&) {
            if (auto self = landed())
                self->afterLoadComments();
        });
}

void CrmOpportunityDetailController::afterLoadComments()
{
    offset_ = static_cast<std::int64_t>(comments_.size());
    setupBlankPage();
    if (tableView_)
        tableView_->reloadData();
    if (infiniteScrolling_)
        infiniteScrolling_->stopAnimating();
    hideHud();
}

// --- Rows ---

std::shared_ptr<CrmComment> CrmOpportunityDetailController::commentForIndexPath(const platform::IndexPath& path) const
{
    if (path.row < 0 || static_cast<std::size_t>(path.row) >= comments_.size())
        return nullptr;
    return comments_[static_cast<std::size_t>(path.row)];
}

std::shared_ptr<platform::TableViewCell> CrmOpportunityDetailController::cellForRow(platform::TableView& table,
    const platform::IndexPath& path)
{
    return table.dequeueReusableCell(CrmCommentCell::kClassName, path);
}

std::optional<double> CrmOpportunityDetailController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    auto comment = commentForIndexPath(path);
    if (!comment)
        return 0.0;
    // A follow-up's text never changes while it is held: each is measured once.
    const auto known = rowHeights_.find(comment.get());
    if (known != rowHeights_.end())
        return known->second;
    const double height = crmCommentCellHeight(CrmCommentCell::kClassName, *comment);
    rowHeights_.emplace(comment.get(), height);
    return height;
}

std::shared_ptr<platform::View> CrmOpportunityDetailController::viewForHeader(platform::TableView&, int)
{
    auto header = std::make_shared<platform::View>(platform::Rect(0, 0, platform::MainScreen::bounds().width(), 10));
    header->setBackgroundColor(platform::Color::clear());
    return header;
}

void CrmOpportunityDetailController::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
    const platform::IndexPath& path)
{
    if (auto* row = dynamic_cast<CrmBaseCommentCell*>(&cell))
        if (auto comment = commentForIndexPath(path); comment && row->comment() != comment)
            row->setComment(comment);
}

void CrmOpportunityDetailController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    if (!opportunity_ || !opportunity_->hasAuthorization(crmop::kCommentEnter))
        return;
    table.deselectRow(path, true);
    auto comment = commentForIndexPath(path);
    if (path.section != 0 || !comment)
        return;
    auto detail = std::make_shared<CrmCommentDetailController>();
    detail->setComment(comment);
    detail->setCustomer(opportunity_->customer());
    std::weak_ptr<CrmComment> weakComment = comment;
    auto weak = weakSelf();
    detail->OnReturn = [weak, weakComment](const Json& counts) {
        auto self = weak.lock();
        auto shown = weakComment.lock();
        if (!self || !shown || !counts.is_object())
            return;
        if (counts.contains("likeCount") && counts["likeCount"].is_number_integer())
            shown->setLikeCount(counts["likeCount"].get<std::int64_t>());
        if (counts.contains("commentCount") && counts["commentCount"].is_number_integer())
            shown->setReplyCount(counts["commentCount"].get<std::int64_t>());
        if (self->tableView_)
            self->tableView_->reloadData();
    };
    openViewController(detail);
}

// --- Scrolling ---

void CrmOpportunityDetailController::scrollViewDidScroll(platform::ScrollView& scroll)
{
    if (&scroll != tableView_.get())
        return;
    const double now = platform::RunLoop::main().now();
    gLastScrollTime = now;
    auto weak = weakSelf();
    if (addCommentButton_ && addCommentButtonToBottom_ > -kAddButtonSide) {
        addCommentButtonToBottom_ = -kAddButtonSide;
        addCommentButton_->setAlpha(0.5);
        platform::View::animate(0.3, [weak] {
            if (auto s = weak.lock())
                s->layoutParts();
        });
    }
    platform::RunLoop::main().schedule(0.3, [weak, now] {
        auto self = weak.lock();
        if (!self || gLastScrollTime != now)
            return;
        self->addCommentButtonToBottom_ = kAddButtonMargin;
        platform::View::animate(0.3, [weak] {
            if (auto s = weak.lock())
                s->layoutParts();
        }, [weak](bool) {
            if (auto s = weak.lock(); s && s->addCommentButton_)
                s->addCommentButton_->setAlpha(1);
        });
    });
    view()->bringSubviewToFront(headerView_.get());
    if (addCommentButton_)
        view()->bringSubviewToFront(addCommentButton_.get());
    const double height = headerHeightForOffset(scroll.contentOffset().y);
    if (height != headerHeight_) {
        headerHeight_ = height;
        layoutParts();
    }
    const double top = oppName_->convertPoint({ 0, 0 }, nullptr).y;
    oppName_->setAlpha(std::max(0.0, nameAlphaForTop(top)));
    auto frame = titleLabel()->frame();
    if (top > 64) {
        frame.origin.y = 44;
        titleLabel_->setHidden(false);
    } else {
        frame.origin.y = std::max(0.0, top - 30);
    }
    titleLabel_->setFrame(frame);
}

// --- Actions ---

void CrmOpportunityDetailController::tapAddCommentBtn()
{
    if (!opportunity_ || !opportunity_->hasAuthorization(crmop::kCommentCreate)) {
        AlertBox::showMessage(kNoCreateRight, 2);
        return;
    }
    sendCommentForOpportunity();
}

void CrmOpportunityDetailController::sendCommentForOpportunity()
{
    if (!isNetworkReachable()) {
        AlertBox::showMessage(kNoNetwork, 1);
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
    std::weak_ptr<CrmSendCommentController> weakComposer = composer;
    auto weak = weakSelf();
    composer->setSuccessBlock([weak, weakComposer] {
        auto self = weak.lock();
        auto editor = weakComposer.lock();
        if (!self || !editor)
            return;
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
    sending_ = true;
    showGlobalLoading();
    auto weak = weakSelf();
    auto composer = composer_;
    CrmOpportunityDic::sendCommentForOpportunityIdToRemote(opportunity_->opportunityIdValue(), body,
        [weak, composer](const Json&) {
            hideGlobalLoading();
            if (auto self = weak.lock())
                self->sending_ = false;
            AlertBox::showMessage(kSent, 1);
            // Only the composer closes, and only while it is still on top.
            if (auto editor = composer.lock()) {
                auto top = topMostViewController();
                if (top && (top == editor || top == editor->navigationController()))
                    popOrDismissTop(true);
            }
            auto& center = platform::NotificationCenter::defaultCenter();
            center.post(kOppCommentChanged);
            center.post(kCommentChanged);
            center.post(kSetQZGetTextViewControllerEnabledNotification);
        },
        [weak](const std::string&, const std::string&) {
            hideGlobalLoading();
            if (auto self = weak.lock())
                self->sending_ = false;
            AlertBox::showMessage(kSendFailed, 1);
            platform::NotificationCenter::defaultCenter().post(kSetQZGetTextViewControllerEnabledNotification);
        });
}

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
    if (!opportunity_ || !opportunity_->hasAuthorization(crmop::kCustomerEnter) || customerOpening_)
        return;
    const auto customerId = opportunity_->customerId();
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
            auto copy = std::dynamic_pointer_cast<CrmCustomer>(customer.copyWithZone());
            openViewController(QZPlaceholderViewController::screenOrPlaceholder("CrmCustomerDetailController",
                CrmCustomerDetailRequest { copy, true }, "客户详情"));
        },
        [weak](const std::string& message) {
            if (auto self = weak.lock()) {
                self->customerOpening_ = false;
                self->hideHud();
            }
            if (!message.empty())
                AlertBox::showMessage(message, 2);
        });
    if (!sent) {
        customerOpening_ = false;
        hideHud();
    }
}
