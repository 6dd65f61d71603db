/*
 * Shows one customer as a header with a name and four counters above a paged list of follow-ups,
 * and lets the user write a follow-up or claim an open-sea customer. The factories store the
 * record and a few flags. Once the view loads, stored follow-ups fill the list, then either the
 * record is fetched again, which leads on to the follow-ups, or the follow-ups load alone; a page
 * made for sliding waits for showData. The table, paging state, hud and floating button live in
 * parts_, which loading, layout and scrolling share. Notifications about changes lead back into
 * the same loads, and network callbacks hold the page weakly, so a late reply finds it gone
 * without harm.
 */
#include "crm/customers/CrmCustomerDetailController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/OncePrompts.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "SDK/categories/StringToNumber.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/InfiniteScrollingView.h"
#include "baseViewController/QZGetTextViewController.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/customers/CrmOpenSeaDic.h"
#include "crm/customers/CrmScreenRequests.h"
#include "crm/foundation/CrmOperationCodes.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmColors.h"
#include "crm/foundation/views/CrmStoryboard.h"
#include "crm/sales/CrmBaseCommentCell.h"
#include "crm/sales/CrmComment.h"
#include "crm/sales/CrmCommentDetailController.h"
#include "crm/sales/CrmCommentCell.h"
#include "crm/sales/CrmCustomerCommentCell.h"
#include "crm/sales/CrmOtherCommentCell.h"
#include "crm/sales/CrmSendCommentController.h"
#include "crm/sales/CrmSalesIds.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "shell/ObjectTypeRouter.h"
#include "shell/QZPlaceholderViewController.h"
#include "tasks/QRBTask.h"
#include "tasks/QZTaskDetailViewController2.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventViewController.h"
#include "work/detailPage/QZWorkStatusDetailViewController.h"

namespace crmdetail {

// Reads a count that may arrive as a number or as text: 12, 12.0 and "12" are all accepted. Null,
// booleans, arrays and objects count as 0.
std::int64_t countOf(const Json& value)
{
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    // Integers have returned above, so this is a floating-point value; the cast drops its
    // fraction, and 3.9 counts as 3.
    if (value.is_number())
        return static_cast<std::int64_t>(value.get<double>());
    if (value.is_string())
        return integerValue(value.get<std::string>());
    return 0;
}

// The counterpart of countOf for ids: 7 and "7" both give "7", and a value that is neither number
// nor string gives an empty text.
std::string textOf(const Json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number_integer())
        return std::to_string(value.get<std::int64_t>());
    // A fraction is cut off before printing, so 7.0 becomes "7" and not "7.000000".
    if (value.is_number())
        return std::to_string(static_cast<std::int64_t>(value.get<double>()));
    return {};
}

// Puts the separator between parts and not after the last one: {"a", "b"} with "," gives "a,b",
// one part stays as it is, and no parts give an empty text.
std::string joinedBy(const std::vector<std::string>& parts, const char* separator)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += separator;
        out += parts[i];
    }
    return out;
}

// copyWithZone returns a wider type, so the result is cast back; a failed cast gives null, which
// callers have to check.
std::shared_ptr<CrmCustomer> copyOf(const CrmCustomer& customer)
{
    return std::dynamic_pointer_cast<CrmCustomer>(customer.copyWithZone());
}

// Posts a change about the customer with a copy of it as the sender; the
// copy's id rides along, since a sender is compared by identity only.
void postWithCustomer(const char* name, const CrmCustomer& customer)
{
    // The copy is held in a local for the whole post, because the notification carries just its
    // raw address.
    auto copy = copyOf(customer);
    Json info = Json::object();
    if (copy && copy->customerId())
        info["customerId"] = *copy->customerId();
    // The sender pointer is good until this function returns. An observer that needs the customer
    // later has to take the id from info.
    platform::NotificationCenter::defaultCenter().post(name, copy.get(), info);
}

// Finds the screen by class name, so this page need not include its header. The argument's type
// matters as well: factories are registered per type, and the contacts screen, for one, registers
// for a std::shared_ptr<CrmCustomer>.
std::shared_ptr<platform::ViewController> openerScreen(const char* className, const std::shared_ptr<CrmCustomer>& customer,
                                                       const char* title)
{
    return QZPlaceholderViewController::screenOrPlaceholder(className, customer, title);
}

} // namespace crmdetail

using namespace crmdetail;

// --- Factories ---

std::shared_ptr<CrmCustomerDetailController> CrmCustomerDetailController::controllerWithCustomer(
    std::shared_ptr<CrmCustomer> customer)
{
    // Without a flag the record is taken as possibly incomplete and is fetched again.
    return controllerWithCustomer(std::move(customer), true);
}

std::shared_ptr<CrmCustomerDetailController> CrmCustomerDetailController::controllerWithCustomer(
    std::shared_ptr<CrmCustomer> customer, bool needReloadCustomer)
{
    std::shared_ptr<CrmCustomerDetailController> controller;
    // The storyboard is tried first. A missing storyboard, or one whose first screen is of another
    // class, leaves the pointer null, and the page is then made directly.
    if (auto storyboard = crmStoryboardNamed(kClassName))
        controller = std::dynamic_pointer_cast<CrmCustomerDetailController>(storyboard->instantiateInitialViewController());
    if (!controller)
        controller = std::make_shared<CrmCustomerDetailController>();
    // viewDidLoad acts on both fields through initParam, so they have to be in place before
    // anything asks this controller for its view.
    controller->customer_ = std::move(customer);
    controller->needReloadCustomer_ = needReloadCustomer;
    return controller;
}

// For a page among several in a swipe view: the flag holds back its requests until showData, so a
// neighbour that was merely prepared costs no traffic.
std::shared_ptr<CrmCustomerDetailController> CrmCustomerDetailController::controllerForSlidingWithCustomer(
    std::shared_ptr<CrmCustomer> customer)
{
    auto controller = controllerWithCustomer(std::move(customer));
    controller->reloadDataByHand_ = true;
    return controller;
}

std::shared_ptr<CrmCustomerDetailController> CrmCustomerDetailController::controllerWithOpenSeaCustomer(
    std::shared_ptr<CrmCustomer> customer)
{
    // An open-sea page is a sliding page too, so it also waits for showData before it asks the
    // server.
    auto controller = controllerForSlidingWithCustomer(std::move(customer));
    // This makes the floating button before the view exists; initUI attaches it later.
    controller->updateAddCommentButtonToOpenSeaButton();
    return controller;
}

// Makes the page reachable by name. The same class name serves two factories, told apart by the
// argument: a CrmCustomerDetailRequest with options, or a bare customer.
void CrmCustomerDetailController::registerScreen()
{
    CrmCustomerCommentCell::registerInterface();
    platform::InterfaceRegistry::registerBuilder(kClassName, [](platform::Responder*) -> std::shared_ptr<platform::Responder> {
        return std::make_shared<CrmCustomerDetailController>();
    });
    ScreenFactoryRegistry::registerFactory<CrmCustomerDetailRequest>(kClassName, [](const CrmCustomerDetailRequest& request) {
        std::shared_ptr<CrmCustomerDetailController> screen;
        // The order decides when several flags are set: openSea wins over forSliding, and
        // needReloadCustomer counts for neither of them, since both reload once shown.
        if (request.openSea)
            screen = controllerWithOpenSeaCustomer(request.customer);
        else if (request.forSliding)
            screen = controllerForSlidingWithCustomer(request.customer);
        else
            screen = controllerWithCustomer(request.customer, request.needReloadCustomer);
        return std::static_pointer_cast<platform::ViewController>(screen);
    });
    // The developer page's samples over the demo's customers.
    ScreenFactoryRegistry::registerFactory<std::string>(kSampleName, [](const std::string& name) {
        return sampleScreen(name);
    });
    // The customer record as a caller read it (the notification centre's
    // customer subjects): shown as it is, only the follow-ups load.
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<CrmCustomer>>(kClassName,
        [](const std::shared_ptr<CrmCustomer>& customer) {
            return std::static_pointer_cast<platform::ViewController>(controllerWithCustomer(customer, false));
        });
}

// The names are compared exactly. A name that matches neither test falls through to the customer
// with follow-ups, so this does not return null for an unknown sample.
std::shared_ptr<platform::ViewController> CrmCustomerDetailController::sampleScreen(const std::string& name)
{
    if (name == "公海客户详情") {
        // As the open-sea list opens it: a page of the swipe view.
        auto customers = std::make_shared<CrmCustomerSlidingViewController::CustomerList>();
        customers->push_back(std::make_shared<CrmCustomer>(Json { { "id", 7037 }, { "name", "温州瓯江鞋业有限公司" }, { "openseaId", "1" } }));
        return CrmCustomerSlidingViewController::controllerForOpenSeaCusomters(customers, 0, nullptr);
    }
    // The two samples differ just in the record they start from; the id 7030 or 7005 decides which
    // follow-ups are asked for.
    const bool empty = name == "客户详情（无跟进）";
    Json customer = empty ? Json { { "id", 7030 }, { "name", "呼和浩特草原乳业有限公司" } }
                          : Json { { "id", 7005 }, { "name", "苏州博远光电股份有限公司" } };
    return controllerWithCustomer(std::make_shared<CrmCustomer>(customer));
}

CrmCustomerDetailController::CrmCustomerDetailController()
    // Named after its interface file, as the screens that cut a stack back
    // to the first customer detail in it look for it.
    : CrmBaseViewController(kClassName)
    // The parts live and die with this page.
    , parts_(std::make_shared<CrmDetailParts>([this] { layoutParts(); }))
{
}

CrmCustomerDetailController::~CrmCustomerDetailController()
{
    // The observers are registered under the raw this pointer, which must not stay in the
    // notification centre after the object is gone.
    removeNotification();
    // The hud is taken down here because the callbacks that would hide it find their weak pointer
    // expired from now on.
    if (parts_->hudShown() && view())
        parts_->hideHud(view());
}

// Needs the page to be owned by a shared_ptr already: called from the constructor,
// shared_from_this would throw. Callbacks stored in the page's own views use this pointer, as a
// strong one would keep the page alive in a cycle.
std::weak_ptr<CrmCustomerDetailController> CrmCustomerDetailController::weakSelf()
{
    return std::static_pointer_cast<CrmCustomerDetailController>(shared_from_this());
}

// --- Screen ---

void CrmCustomerDetailController::loadView()
{
    auto root = parts_->makeRootView("crmCustomerDetailTable", "crmCustomerDetailHeader", kHeaderRestHeight);
    // A provisional frame, with 20 points free on either side; layoutParts places the label again
    // from the header's current height.
    nameLabel_ = std::make_shared<platform::Label>(platform::Rect(20, 0, root->bounds().width() - 40, 30));
    nameLabel_->setFont(platform::Font::boldSystemFont(20));
    nameLabel_->setTextColor(platform::Color::whiteColor());
    nameLabel_->setTextAlignment(platform::TextAlignment::Center);
    nameLabel_->setAccessibilityIdentifier("crmCustomerDetailName");
    parts_->headerView()->addSubview(nameLabel_);
    setView(root);
}

// initParam starts loading before the counters and the infinite scrolling exist. That works
// because updateHeader and afterLoadComments check for those parts, and moreInfoView fills in the
// counts as it is built.
void CrmCustomerDetailController::viewDidLoad()
{
    CrmBaseViewController::viewDidLoad();
    initParam();
    initUI();
    initFiniteScrolling();
    initNotification();
}

void CrmCustomerDetailController::initParam()
{
    // Stored follow-ups go in first, so the list has something to show while the request runs or
    // if it fails.
    parts_->setComments(cachedComments());
    // A sliding page stops here with its stored rows.
    if (reloadDataByHand_)
        return;
    // Just one of the two is started: a successful reload calls loadComments itself, so starting
    // both would ask for the first page twice.
    if (needReloadCustomer_)
        reload(true);
    else
        loadComments();
}

// Starts the loading that a sliding page put off. Clearing the flag makes it a one-time start:
// swiping back to the page calls this again without a new request.
void CrmCustomerDetailController::showData()
{
    if (!reloadDataByHand_)
        return;
    reloadDataByHand_ = false;
    reload(true);
}

void CrmCustomerDetailController::initUI()
{
    view()->setClipsToBounds(true);
    view()->setCornerRadius(4);
    auto weak = weakSelf();
    navigationItem().setRightBarButtonItem(barButtonWithImage(bundleImage("crm_customer_detail_info"), [weak](platform::BarButtonItem&) {
        if (auto self = weak.lock())
            self->tapCustomerInfoButton();
    }));
    nameLabel_->setUserInteractionEnabled(true);
    nameLabel_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto self = weak.lock())
            self->tapCustomerInfoButton();
    }));
    // The names registered here have to cover what cellTypeForIndexPath returns, since cellForRow
    // dequeues by that name.
    for (const char* name : { CrmCommentCell::kClassName, CrmTaskCommentCell::kClassName, CrmReportCommentCell::kClassName,
             CrmOutDoorCommentCell::kClassName, CrmEventCommentCell::kClassName }) {
        // Copied into a string so that the cell builder owns its name and does not depend on the
        // loop variable.
        const std::string className = name;
        parts_->tableView()->registerCell(className, [className] { return makeCrmCommentCell(className); });
    }
    const auto& table = parts_->tableView();
    table->setEstimatedRowHeight(kEstimatedRowHeight);
    parts_->startListBelowHeader(kHeaderRestHeight);
    setAutomaticallyAdjustsScrollViewInsets(false);
    // The blank view sits behind the rows and starts hidden; afterLoadComments reveals it when a
    // load ends with an empty list.
    table->setBackgroundView(blankView());
    auto self = std::static_pointer_cast<CrmCustomerDetailController>(shared_from_this());
    table->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    // Called for its effect: it builds the counters and puts them into the header.
    moreInfoView();
    // A part made before the view (the open-sea factory's button) joins it now.
    for (const std::shared_ptr<platform::View>& part : std::initializer_list<std::shared_ptr<platform::View>> { addCommentButton(), navigationView() })
        if (!part->superview())
            view()->addSubview(part);
    titleLabel();
    navigationItem().setTitleView(parts_->titleContainer());
    // Runs after all the parts exist, because layoutParts skips those not yet made.
    layoutParts();
    table->reloadData();
}

// Reaching the end of the list asks for the next page through loadComments; afterLoadComments
// stops the spinner again, whether the page came or not.
void CrmCustomerDetailController::initFiniteScrolling()
{
    auto weak = weakSelf();
    infiniteScrolling_ = InfiniteScrollingView::addToTable(parts_->tableView(), [weak] {
        if (auto self = weak.lock())
            self->loadComments();
    });
}

void CrmCustomerDetailController::initNotification()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    auto weak = weakSelf();
    // These three can change the header's name or counts, so they fetch the record again. A
    // changed follow-up, below, restarts just the list, and a changed opportunity does both.
    for (const char* name : { kCustomerChanged, kContactChanged, kContractListChanged }) {
        center.addObserver(this, name, [weak](const platform::Notification& n) {
            if (auto self = weak.lock())
                self->onCustomerChanged(n);
        });
    }
    center.addObserver(this, kCommentChanged, [weak](const platform::Notification&) {
        if (auto self = weak.lock())
            self->onCommentsChanged();
    });
    center.addObserver(this, kCustomerOppChanged, [weak](const platform::Notification&) {
        if (auto self = weak.lock())
            self->onOpportunityChanged();
    });
}

// Removal goes by the observer pointer, so one call covers the registrations made in
// initNotification.
void CrmCustomerDetailController::removeNotification()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void CrmCustomerDetailController::viewWillAppear(bool animated)
{
    CrmBaseViewController::viewWillAppear(animated);
    // Hidden at each appearance, since the page draws its own bar, navigationView_, and a screen
    // that covered it may have brought the shared bar back.
    if (auto nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}

void CrmCustomerDetailController::viewDidAppear(bool animated)
{
    CrmBaseViewController::viewDidAppear(animated);
    // Asked for at each appearance; the page itself keeps no note of having shown the tip and
    // relies on the key for that.
    showOnceTip(kTipText, kTipKey, nameLabel_);
}

void CrmCustomerDetailController::viewWillDisappear(bool animated)
{
    CrmBaseViewController::viewWillDisappear(animated);
    auto nav = navigationController();
    // A page already taken out of its stack has no navigation controller, and then there is no bar
    // to restore.
    if (!nav)
        return;
    // Still on top (itself or the swipe view holding it): the bar stays
    // hidden; another screen over it gets its bar back.
    const auto top = nav->topViewController();
    const auto parent = parentViewController();
    // Pushed directly, the page's parent is the navigation controller and the first test decides.
    // Inside a swipe view the parent is that view, so it is the one compared with the top of the
    // stack.
    const bool onTop = top.get() == this || (parent && parent != nav && top == parent);
    if (!onTop)
        nav->setNavigationBarHidden(false, animated);
}

void CrmCustomerDetailController::viewDidLayoutSubviews()
{
    CrmBaseViewController::viewDidLayoutSubviews();
    layoutParts();
}

// The header keeps its height at its top; the counters sit on its bottom,
// the name above them; the floating button keeps its margin from the right
// and from the bottom (which slides while the list scrolls).
void CrmCustomerDetailController::layoutParts()
{
    // Header changes and the parts' callback can ask for a layout before the view is loaded;
    // view() would then load it too early.
    if (!isViewLoaded())
        return;
    const auto bounds = view()->bounds();
    const double w = bounds.width();
    parts_->headerView()->setFrame({ 0, 0, w, headerHeight_ });
    // The scale is undone first: a frame set on a scaled view does not come out as given, and the
    // position measured below would depend on the previous scale.
    nameLabel_->setTransform(platform::AffineTransform::identity());
    // The label is 30 high and starts 40 above the counter strip, which leaves a gap of 10 between
    // them.
    nameLabel_->setFrame({ 20, headerHeight_ - kCounterStripHeight - 40, w - 40, 30 });
    // A null target converts to window coordinates, so the scale follows where the name stands on
    // the screen and not its place inside the header.
    const double y = nameLabel_->convertPoint({ 0, 0 }, nullptr).y;
    const double scale = nameScaleForWindowY(y);
    nameLabel_->setTransform(platform::AffineTransform::makeScale(scale, scale));
    if (moreInfoView_)
        moreInfoView_->setFrame({ 0, headerHeight_ - kCounterStripHeight, w, kCounterStripHeight });
    if (navigationView_)
        navigationView_->setFrame({ 0, 20, w, 44 });
    parts_->layoutButtonAndArrow(bounds, 413);
}

double CrmCustomerDetailController::headerHeightForOffset(double offsetY)
{
    return CrmDetailParts::stretchedHeaderHeight(offsetY, kHeaderMinHeight);
}

double CrmCustomerDetailController::nameScaleForWindowY(double y)
{
    // Shrinks the name as it nears the top: at y = 60 or lower down it has full size, at y = 50 it
    // is 70 / 80 = 0.875, and from y = 36 upwards it stays at 0.7.
    return std::clamp((y + 20) / 80, 0.7, 1.0);
}

std::string CrmCustomerDetailController::counterTitle(std::int64_t count, const char* name)
{
    // The line break is a contract with setTitleForButton, which sets the part before it in the
    // larger font: 3 and "合同" give "3\n合同".
    return std::to_string(count) + "\n" + name;
}

// --- Parts ---

std::shared_ptr<platform::View> CrmCustomerDetailController::moreInfoView()
{
    // Built once, on first use; the button getters and initUI can therefore call this in any
    // order.
    if (moreInfoView_)
        return moreInfoView_;
    const double w = platform::MainScreen::bounds().width();
    // Assigned before the buttons are made, because buttonForTitle adds each of them to
    // moreInfoView_.
    moreInfoView_ = std::make_shared<platform::View>(platform::Rect(0, headerHeight_ - kCounterStripHeight, w, kCounterStripHeight));
    moreInfoView_->setBackgroundColor(platform::Color::whiteColor().withAlpha(0.2));
    moreInfoView_->setAccessibilityIdentifier("crmCustomerDetailCounters");
    auto weak = weakSelf();
    // Turns a member function into a button action that does nothing once the page is gone.
    const auto act = [weak](void (CrmCustomerDetailController::*tap)()) {
        return [weak, tap] {
            if (auto self = weak.lock())
                ((*self).*tap)();
        };
    };
    // The four buttons each take a quarter of the screen's width: at 400 points they start at 0,
    // 100, 200 and 300. The zeros are placeholders until updateHeader below.
    contactButton_ = buttonForTitle(counterTitle(0, "联系人"), 0, act(&CrmCustomerDetailController::tapContactButton));
    opportunityButton_ = buttonForTitle(counterTitle(0, "机会"), w / 4, act(&CrmCustomerDetailController::tapOpportunityButton));
    opportunityButton_->setAccessibilityIdentifier("crmCustomerDetailOpportunities");
    contractButton_ = buttonForTitle(counterTitle(0, "合同"), w / 2, act(&CrmCustomerDetailController::tapContractButton));
    contractButton_->setAccessibilityIdentifier("crmCustomerDetailContracts");
    jointButton_ = buttonForTitle(counterTitle(0, "跟进人"), w * 3 / 4, act(&CrmCustomerDetailController::tapJointButton));
    // The dividers stand at the left edges of the second, third and fourth buttons.
    for (double x : { w / 4, w / 2, w * 3 / 4 }) {
        auto line = std::make_shared<platform::View>(platform::Rect(x, 10, 1, 30));
        line->setBackgroundColor(platform::Color::whiteColor().withAlpha(0.5));
        moreInfoView_->addSubview(line);
    }
    if (const auto& header = parts_->headerView())
        header->addSubview(moreInfoView_);
    // Replaces the zeros with the customer's counts. updateHeader does not call back into this
    // method, so there is no recursion.
    updateHeader();
    return moreInfoView_;
}

std::shared_ptr<platform::Button> CrmCustomerDetailController::buttonForTitle(const std::string& title, double x,
                                                                            std::function<void()> action)
{
    const double w = platform::MainScreen::bounds().width();
    auto button = std::make_shared<platform::Button>(platform::Rect(x, 0, w / 4, kCounterStripHeight));
    auto label = std::make_shared<platform::Label>(button->bounds());
    label->setNumberOfLines(2);
    label->setTextAlignment(platform::TextAlignment::Center);
    // The label covers the whole button, so it must let touches through or the button would not
    // get its tap.
    label->setUserInteractionEnabled(false);
    // setTitleForButton finds the label again by this tag.
    label->setTag(1);
    button->addSubview(label);
    button->addTarget(platform::ControlEvent::TouchUpInside, [action = std::move(action)](platform::Control&) { action(); });
    setTitleForButton(title, button);
    moreInfoView_->addSubview(button);
    return button;
}

// The count above the name: the count bold 16, the name the system 12,
// both white and centred.
void CrmCustomerDetailController::setTitleForButton(const std::string& title, const std::shared_ptr<platform::Button>& button)
{
    // The strip's buttons may be missing while it is still being built; then there is nothing to
    // write on.
    if (!button)
        return;
    std::shared_ptr<platform::Label> label;
    for (const auto& sub : button->subviews())
        if (sub->tag() == 1)
            label = std::dynamic_pointer_cast<platform::Label>(sub);
    if (!label)
        return;
    platform::TextAttributes plain;
    plain.font = platform::Font::systemFont(12);
    plain.color = platform::Color::whiteColor();
    plain.alignment = platform::TextAlignment::Center;
    platform::AttributedString text(title, plain);
    const auto lineEnd = title.find('\n');
    // The range is given in UTF-16 units, not in the bytes that find returns. In "12\n联系人" the
    // count is 2 units long; a title without a line break becomes bold as a whole.
    const std::size_t countLength = platform::utf16Length(title.substr(0, lineEnd == std::string::npos ? title.size() : lineEnd));
    text.addAttributes(0, countLength, [](platform::TextAttributes& a) { a.font = platform::Font::boldSystemFont(16); });
    label->setAttributedText(text);
    button->setAccessibilityLabel(title);
}

// Builds the strip first if needed, so the button exists when it is returned. The three getters
// after it work the same way.
std::shared_ptr<platform::Button> CrmCustomerDetailController::contactButton()
{
    moreInfoView();
    return contactButton_;
}

std::shared_ptr<platform::Button> CrmCustomerDetailController::opportunityButton()
{
    moreInfoView();
    return opportunityButton_;
}

std::shared_ptr<platform::Button> CrmCustomerDetailController::contractButton()
{
    moreInfoView();
    return contractButton_;
}

std::shared_ptr<platform::Button> CrmCustomerDetailController::jointButton()
{
    moreInfoView();
    return jointButton_;
}

std::shared_ptr<platform::Button> CrmCustomerDetailController::addCommentButton()
{
    // The button is made once and kept by parts_, so an open-sea page and initUI share the same
    // one.
    if (parts_->button())
        return parts_->button();
    auto weak = weakSelf();
    return parts_->makeButton("crmCustomerDetailAdd", [weak] {
        if (auto self = weak.lock()) {
            // Read at the tap and not when the button is made, so
            // updateAddCommentButtonToOpenSeaButton can change the button's role afterwards.
            if (self->openSea_)
                self->tapHandButton();
            else
                self->tapAddCommentBtn();
        }
    }, isViewLoaded() ? view().get() : nullptr);
}

std::shared_ptr<CrmCustomNavigationView> CrmCustomerDetailController::navigationView()
{
    if (navigationView_)
        return navigationView_;
    auto info = std::make_shared<platform::Button>(platform::Rect(0, 0, 44, 44));
    info->setImage(bundleImage("crm_customer_detail_info"));
    info->setAccessibilityIdentifier("crmCustomerDetailInfo");
    auto weak = weakSelf();
    info->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->tapCustomerInfoButton();
    });
    navigationView_ = CrmCustomNavigationView::initWIthRightButton(info);
    navigationView_->setFrame({ 0, 20, platform::MainScreen::bounds().width(), 44 });
    // With the view loaded, the bar attaches itself here, and the loop in initUI then finds it has
    // a superview and leaves it alone.
    if (isViewLoaded())
        view()->addSubview(navigationView_);
    return navigationView_;
}

std::shared_ptr<platform::Label> CrmCustomerDetailController::titleLabel()
{
    // The placeholder is written just when the label is first made; otherwise a later call would
    // overwrite the customer's name.
    if (!parts_->hasTitleLabel())
        parts_->titleLabel()->setText(kTitlePlaceholder);
    return parts_->titleLabel();
}

std::shared_ptr<platform::View> CrmCustomerDetailController::blankView()
{
    if (parts_->blankView())
        return parts_->blankView();
    const auto& blank = parts_->makeBlankView(240, "crmCustomerDetailArrow");
    blank->setHidden(true);
    // The blank view's arrow is placed by layoutParts, so a layout is due as soon as it exists.
    layoutParts();
    return blank;
}

// Writes the name and the four counts from customer_, and runs whenever the record is replaced.
// Without a customer the name is empty and the counts are 0.
void CrmCustomerDetailController::updateHeader()
{
    const std::string name = customer_ ? customer_->name() : std::string();
    titleLabel()->setText(name);
    if (nameLabel_)
        nameLabel_->setText(name);
    // A reload started before the strip was built may arrive here first; moreInfoView repeats the
    // update once the strip is there.
    if (!moreInfoView_)
        return;
    // Takes the getter as a parameter, so the four counters share the null check and the tolerant
    // reading in countOf.
    const auto count = [this](const Json& (CrmCustomer::*field)() const) {
        return customer_ ? countOf(((*customer_).*field)()) : 0;
    };
    setTitleForButton(counterTitle(count(&CrmCustomer::contactCount), "联系人"), contactButton_);
    setTitleForButton(counterTitle(count(&CrmCustomer::opportunityCount), "机会"), opportunityButton_);
    setTitleForButton(counterTitle(count(&CrmCustomer::jointCount), "跟进人"), jointButton_);
    setTitleForButton(counterTitle(count(&CrmCustomer::contractCount), "合同"), contractButton_);
}

void CrmCustomerDetailController::updateAddCommentButtonToOpenSeaButton()
{
    // Makes the tap claim the customer instead of opening the composer; the image and identifier
    // below just follow suit.
    openSea_ = true;
    const auto button = addCommentButton();
    button->setImage(bundleImage("crm_customer_detail_hand_icon"));
    button->setAccessibilityIdentifier("crmCustomerDetailClaim");
}

// --- Loading ---

std::optional<std::string> CrmCustomerDetailController::customerIdText() const
{
    // A missing or negative id gives no text, which reload treats as a request that could not be
    // sent. Zero passes.
    if (!customer_ || !customer_->customerId() || *customer_->customerId() < 0)
        return std::nullopt;
    return std::to_string(*customer_->customerId());
}

void CrmCustomerDetailController::showHud()
{
    // A page without a loaded view has nowhere to show the hud, and asking for the view would load
    // it.
    if (isViewLoaded())
        parts_->showHud(view());
}

void CrmCustomerDetailController::hideHud()
{
    parts_->hideHud(view());
}

// Fetches the record, swaps it in and goes on to the follow-ups. With reportFailures, as on first
// opening, a failure is shown and closes the page; without it, as after a notification, the page
// quietly keeps the record it has.
void CrmCustomerDetailController::reload(bool reportFailures)
{
    if (!customer_)
        return;
    showHud();
    auto weak = weakSelf();
    // One handler for both kinds of failure: a reply with an error, and a request that was not
    // sent at all.
    const auto failed = [weak, reportFailures](const std::string& message) {
        auto self = weak.lock();
        if (!self)
            return;
        self->hideHud();
        if (!reportFailures)
            return;
        // An empty message from the server is replaced by the general text, so the alert is not
        // blank.
        AlertBox::showMessage(message.empty() ? kRequestError : message, 3);
        // Closing comes half a second after the alert. The page may be gone by then, hence the
        // second look at the weak pointer.
        performBlockOnMainThreadAfterDelay([weak] {
            if (auto self = weak.lock())
                self->closeAfterFailedLoad();
        }, 0.5);
    };
    const auto id = customerIdText();
    // Without an id the && skips the call, and sent is false just as when the call itself reports
    // that nothing was sent.
    const bool sent = id && CrmCustomerDic::customerForDetailViewWithCustomerIdFromRemote(*id,
        [weak](const CrmCustomer& fetched) {
            auto self = weak.lock();
            if (!self)
                return;
            // The fetched record is lent by reference, so the page takes its own copy before
            // changing fields.
            auto fresh = copyOf(fetched);
            if (!fresh)
                return;
            // The open-sea id is carried over from the record held so far, because tapHandButton
            // sends it with a claim.
            fresh->setOpenseaId(self->customer_->openseaId());
            // A reply without an owner's name keeps the known one; a name in the reply takes
            // precedence.
            if (fresh->ownerName().empty())
                fresh->setOwnerName(self->customer_->ownerName());
            self->customer_ = fresh;
            self->updateHeader();
            // The hud stays up during this second request; afterLoadComments hides it.
            self->loadComments();
        },
        failed);
    if (!sent)
        failed(kRequestError);
}

// Closes this screen (or the swipe view holding it) where it stands in its
// stack: a composer opened over it meanwhile stays open with its content.
void CrmCustomerDetailController::closeAfterFailedLoad()
{
    // What gets closed is the outermost controller below the navigation controller: the page
    // itself when it was pushed, or the swipe view when the page sits in one.
    std::shared_ptr<platform::ViewController> holder = sharedFromThis();
    auto nav = navigationController();
    while (holder->parentViewController() && holder->parentViewController() != nav)
        holder = holder->parentViewController();
    if (!nav) {
        // Outside a stack, it closes just if it was presented and has nothing presented over it,
        // as dismissing would take that screen along.
        if (!holder->presentedViewController() && holder->presentingViewController())
            holder->dismissViewController(true);
        return;
    }
    auto stack = nav->viewControllers();
    const auto at = std::find(stack.begin(), stack.end(), holder);
    // The user may have gone back during the delay, and then nothing is left to close.
    if (at == stack.end())
        return;
    const bool coveredByModal = nav->presentedViewController() != nullptr;
    // A stack needs a screen to fall back on, so this branch wants at least two; a single screen
    // is handled at the end by dismissing its whole stack.
    if (stack.size() >= 2) {
        // Popping removes the top of the stack, so it fits just when this screen is the top and no
        // modal covers it.
        if (at + 1 == stack.end() && !coveredByModal) {
            nav->popViewController(true);
        } else {
            // Takes the screen out from under the others: [list, detail, info] becomes [list,
            // info], without animation because what the user sees stays the same.
            stack.erase(at);
            nav->setViewControllers(stack, false);
        }
        return;
    }
    // The only screen of a stack presented for it.
    if (!coveredByModal && nav->presentingViewController())
        nav->dismissViewController(true);
}

std::vector<std::shared_ptr<CrmComment>> CrmCustomerDetailController::cachedComments() const
{
    if (!customer_ || !customer_->customerId())
        return {};
    // Reads from the start up to one page past the current offset, so after several pages the
    // stored rows reach as far as the list did.
    return CrmCustomerDic::commentsForCustomerIdFromLocal(*customer_->customerId(), 0, parts_->offset() + kPageSize);
}

// Gets one page from the offset that parts_ keeps, so the same call serves the first load, the
// next page and a restarted list.
void CrmCustomerDetailController::loadComments()
{
    if (!customer_ || !customer_->customerId())
        return;
    // With a page on its way, that page will do, or, when the list was
    // restarted meanwhile, the list asks again once it has landed.
    const auto id = customer_->customerId();
    auto weak = weakSelf();
    // The three blocks are the request for a page, the end of the loading with or without a page,
    // and the renewed call after a restart.
    parts_->loadPage(
        [id](std::int64_t offset, CrmDetailParts::PageBlock page, CrmDetailParts::FailureBlock failed) {
            CrmCustomerDic::commentsForCustomerIdFromRemote(id, offset, kPageSize, std::move(page), std::move(failed));
        },
        [weak](bool received) {
            auto self = weak.lock();
            if (!self)
                return;
            // After a failure the rows held stay; the stored page stands in
            // only for an empty list.
            if (!received && self->parts_->comments().empty())
                self->parts_->setComments(self->cachedComments());
            self->afterLoadComments();
        },
        [weak] {
            if (auto self = weak.lock())
                self->loadComments();
        });
}

// The common end of a load, good or failed, which is why the hud and the spinner are stopped here
// and not in the success path.
void CrmCustomerDetailController::afterLoadComments()
{
    hideHud();
    parts_->offsetToRows();
    // Shown just when no rows are held; after a failed load with rows still there it stays hidden.
    blankView()->setHidden(!parts_->comments().empty());
    if (const auto& table = parts_->tableView())
        table->reloadData();
    if (infiniteScrolling_)
        infiniteScrolling_->stopAnimating();
}

void CrmCustomerDetailController::onCustomerChanged(const platform::Notification& notification)
{
    // A change posted with a sender is ignored, including those from postWithCustomer, so this
    // page's own claim does not make it reload. Posts without a sender refresh the record.
    if (notification.object)
        return;
    reload(false);
}

void CrmCustomerDetailController::onCommentsChanged()
{
    // The restart comes first: if a page is still on its way, loadComments relies on it to ask
    // again after that page has landed.
    parts_->restart();
    loadComments();
}

void CrmCustomerDetailController::onOpportunityChanged()
{
    parts_->restart();
    // The list is not asked for here, because a successful reload calls loadComments at its end
    // and finds it restarted.
    reload(false);
}

// --- Rows ---

int CrmCustomerDetailController::numberOfRows(platform::TableView&, int)
{
    return static_cast<int>(parts_->comments().size());
}

std::string CrmCustomerDetailController::cellTypeForIndexPath(const platform::IndexPath& path) const
{
    auto comment = commentForIndexPath(path);
    // A path without a comment counts as type 0. Row height and cell both use this name, so a row
    // is measured with the class that is shown.
    return crmCommentCellClassForType(comment ? comment->type() : 0);
}

std::shared_ptr<platform::TableViewCell> CrmCustomerDetailController::cellForRow(platform::TableView& table,
                                                                                 const platform::IndexPath& path)
{
    // The cell goes back unfilled; willDisplayCell puts the comment in just before it appears.
    return table.dequeueReusableCell(cellTypeForIndexPath(path), path);
}

std::optional<double> CrmCustomerDetailController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    return parts_->rowHeight(path, cellTypeForIndexPath(path));
}

std::shared_ptr<platform::View> CrmCustomerDetailController::viewForHeader(platform::TableView&, int)
{
    return CrmDetailParts::sectionGap();
}

void CrmCustomerDetailController::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                                  const platform::IndexPath& path)
{
    parts_->showInCell(cell, path);
}

void CrmCustomerDetailController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    // Opening a follow-up needs a grant on the customer; without it the tap is neither tracked nor
    // followed.
    if (!customer_ || !customer_->hasAuthorization(crmop::kCommentEnter))
        return;
    trackEvent("M10243");
    table.deselectRow(path, false);
    openComment(commentForIndexPath(path));
}

void CrmCustomerDetailController::openComment(const std::shared_ptr<CrmComment>& comment)
{
    if (!comment)
        return;
    const auto type = comment->type();
    // Despite its name, this field holds the id of whatever the follow-up is linked to: the
    // check-in, report, task or event opened below.
    const auto linkedId = crmIdText(comment->opportunityIdValue()).value_or(std::string());
    std::shared_ptr<platform::ViewController> screen;
    switch (type) {
    case CrmComment::CustomerNote:
    case CrmComment::OpportunityNote: {
        // With the customer: an opportunity opened from the follow-up's link
        // shows it in its header.
        auto detail = std::make_shared<CrmCommentDetailController>();
        detail->setComment(comment);
        detail->setCustomer(customer_);
        screen = detail;
        break;
    }
    case CrmComment::OutdoorCheckIn:
        screen = detailControllerForObjectType("106", linkedId);
        break;
    case CrmComment::WorkReport:
        screen = detailControllerForObjectType("101", linkedId);
        break;
    case CrmComment::Task:
        screen = detailControllerForObjectType("103", linkedId);
        break;
    case CrmComment::CalendarEvent:
        screen = detailControllerForObjectType("107", linkedId);
        break;
    default:
        // A type with no screen of its own is left alone, so a new kind of follow-up does nothing
        // when tapped.
        return;
    }
    if (!screen)
        return;
    // Coming back, the row shows the counts the opened screen ended with.
    std::weak_ptr<CrmComment> weakComment = comment;
    auto weak = weakSelf();
    // The rows may be replaced while the other screen is open. The weak comment pointer then lets
    // the counts be dropped if its row no longer exists.
    const auto counted = [weak, weakComment](std::optional<std::int64_t> likes, std::optional<std::int64_t> replies) {
        auto self = weak.lock();
        auto shown = weakComment.lock();
        if (!self || !shown)
            return;
        // A count that was not reported stays as it is; it is not reset to 0.
        if (likes)
            shown->setLikeCount(*likes);
        if (replies)
            shown->setReplyCount(*replies);
        if (const auto& table = self->parts_->tableView())
            table->reloadData();
    };
    // The three kinds of screen report back through different hooks, which are all turned into the
    // same call to counted. The comment detail needs no such hook here, as it was handed the
    // comment object itself.
    if (auto post = std::dynamic_pointer_cast<QZWorkStatusDetailViewController>(screen)) {
        post->OnReturn = [counted](const Json& counts) {
            std::optional<std::int64_t> likes;
            std::optional<std::int64_t> replies;
            // is_object is tested first because the reply may be of another kind; a missing key
            // leaves its optional empty.
            if (counts.is_object() && counts.contains("likeCount"))
                likes = countOf(counts["likeCount"]);
            if (counts.is_object() && counts.contains("commentCount"))
                replies = countOf(counts["commentCount"]);
            counted(likes, replies);
        };
    } else if (auto event = std::dynamic_pointer_cast<OAEventViewController>(screen)) {
        event->OnReturn = [counted](const std::shared_ptr<OAEvent>& shown) {
            // The likes are not sent as a number, so the length of the list of ids serves as the
            // count; the task below does the same.
            if (shown)
                counted(static_cast<std::int64_t>(shown->likeIDList().size()), shown->commentCount());
        };
    } else if (auto task = std::dynamic_pointer_cast<QZTaskDetailViewController2>(screen)) {
        task->onReturn = [counted](const std::shared_ptr<QRBTask>& shown) {
            if (shown)
                counted(static_cast<std::int64_t>(shown->likeListIds().size()), static_cast<std::int64_t>(shown->commentCount()));
        };
    }
    openViewController(screen);
}

// --- Scrolling ---

void CrmCustomerDetailController::scrollViewDidScroll(platform::ScrollView& scroll)
{
    // Other scroll views may report to the same delegate, and their offsets must not move this
    // header.
    if (&scroll != parts_->tableView().get())
        return;
    const double height = headerHeightForOffset(scroll.contentOffset().y);
    if (height != headerHeight_)
        headerHeight_ = height;
    // Needed even at an unchanged height, because the floating button moves with the scrolling.
    layoutParts();
    parts_->listDidScroll();
}

// --- Actions ---

void CrmCustomerDetailController::tapCustomerInfoButton()
{
    openViewController(openerScreen("CrmCustomerInfoController", customer_, "客户信息"));
}

void CrmCustomerDetailController::tapContactButton()
{
    trackEvent("M10244");
    openViewController(openerScreen("CrmCustomerContactsController", customer_, "联系人"));
}

void CrmCustomerDetailController::tapOpportunityButton()
{
    trackEvent("M10245");
    openViewController(openerScreen("CrmOpportunityController", customer_, "机会"));
}

void CrmCustomerDetailController::tapContractButton()
{
    trackEvent("M10246");
    // The contracts screen is opened just for a customer with an id; the tap has been tracked by
    // then.
    if (!customer_ || !customer_->customerId())
        return;
    openViewController(openerScreen("CrmContractViewController", customer_, "合同"));
}

void CrmCustomerDetailController::tapJointButton()
{
    trackEvent("M10247");
    CrmJointPeopleRequest request;
    // The request carries the id alone, and stays empty if there is none, so the opened screen
    // gets no share in this page's record.
    request.customerId = customer_ ? customer_->customerId() : std::nullopt;
    auto weak = weakSelf();
    // The screen may call this from a background thread; the reload runs
    // on the main thread, where the screen lives.
    request.refresh = [weak] {
        // The false means the calling thread does not wait for the reload to run.
        performBlockOnMainThreadWaitUntilDone([weak] {
            // The null sender matters: onCustomerChanged ignores a notification that has one. The
            // reload it starts is the quiet kind, which does not close the page on failure.
            if (auto self = weak.lock())
                self->onCustomerChanged(platform::Notification { kCustomerChanged, nullptr, nullptr });
        }, false);
    };
    auto screen = QZPlaceholderViewController::screenOrPlaceholder("CrmJointPeopleCreateViewController", request, "跟进人");
    if (auto nav = navigationController(); nav && screen)
        nav->pushViewController(screen, true);
}

void CrmCustomerDetailController::tapAddCommentBtn()
{
    // Both checks come before the composer opens, so the user does not write a text that could not
    // be sent.
    if (!isNetworkReachable()) {
        AlertBox::showMessage(CrmDetailParts::kNoNetwork, 1);
        return;
    }
    if (!customer_ || !customer_->hasAuthorization(crmop::kCommentCreate)) {
        AlertBox::showMessage(crmop::kNoCustomerCommentCreateText, 1);
        return;
    }
    auto composer = std::make_shared<Composer>();
    composer->setCustomer(customer_);
    composer->setBackTitle("取消");
    composer->setNavTitle("新建跟进");
    composer->setSendTitle("发送");
    // The composer keeps the success block, so a strong pointer inside it would make the composer
    // hold itself.
    std::weak_ptr<Composer> weakComposer = composer;
    auto weak = weakSelf();
    composer->setSuccessBlock([weak, weakComposer] {
        auto self = weak.lock();
        auto editor = weakComposer.lock();
        if (!self || !editor)
            return;
        // Set again at sending time, so that sendComment closes the composer the text came from.
        self->composer_ = weakComposer;
        self->sendComment(editor->myText(), editor->imageUrlList(), editor->imageIDList(), editor->fileIDList());
    });
    composer_ = weakComposer;
    presentOnTop(composer);
}

void CrmCustomerDetailController::sendComment(const std::string& text, const std::vector<std::string>& imageUrls,
                                              const std::vector<std::string>& imageIds, const Json& fileIds)
{
    auto& center = platform::NotificationCenter::defaultCenter();
    const bool noFiles = !fileIds.is_array() || fileIds.empty();
    // One of text, images or files is enough: a picture without words goes through. A fileIds that
    // is not an array counts as no files.
    if (text.empty() && imageIds.empty() && noFiles) {
        AlertBox::showMessage(CrmDetailParts::kEmptyComment, 2);
        // The post gives the composer its send button back, since no reply will follow to do it.
        center.post(kSetQZGetTextViewControllerEnabledNotification);
        return;
    }
    // One follow-up on its way at a time: a second send waits for the
    // first's answer (its button comes back with it).
    if (sending_)
        return;
    // Set before the request starts and cleared in both replies; a path that left it set would
    // block further follow-ups from this page.
    sending_ = true;
    Json param = {
        { "type", 0 },
        { "content", text },
        { "attachment", joinedBy(imageUrls, ",") },
        { "newAttachments", fileIds.is_array() ? fileIds : Json::array() },
    };
    showGlobalLoading();
    auto weak = weakSelf();
    // Copied into the callback, because composer_ may point to a newer composer by the time the
    // reply comes.
    auto composer = composer_;
    CrmCustomerDic::sendCommentForCustomerIdToRemote(customer_ ? customer_->customerId() : std::nullopt, param,
        [weak, composer](const Json&) {
            // Only the composer closes, and only while it is still the top.
            CrmDetailParts::closeIfOnTop(composer);
            hideGlobalLoading();
            // The page may have been closed meanwhile. The rest of the success path does not need
            // it, so other screens still hear of the new follow-up.
            if (auto self = weak.lock())
                self->sending_ = false;
            auto& center = platform::NotificationCenter::defaultCenter();
            center.post(kSetQZGetTextViewControllerEnabledNotification);
            // This page listens to the same name, so its own list restarts through
            // onCommentsChanged and shows the new follow-up.
            center.post(kCommentChanged);
        },
        [weak](const std::string&, const std::string&) {
            // A failure does not close the composer, so the text stays and can be sent again once
            // the button is enabled.
            hideGlobalLoading();
            if (auto self = weak.lock())
                self->sending_ = false;
            AlertBox::showMessage(CrmDetailParts::kSendFailed, 2);
            platform::NotificationCenter::defaultCenter().post(kSetQZGetTextViewControllerEnabledNotification);
        });
}

void CrmCustomerDetailController::tapHandButton()
{
    // A second tap during a running claim is dropped; the flag is cleared by the reply, good or
    // bad.
    if (!customer_ || claiming_)
        return;
    claiming_ = true;
    showHud();
    auto weak = weakSelf();
    // Taken before the request, so the later message and posts show the customer as it was at the
    // tap, even if a reload swaps the record or the page closes.
    const auto claimed = copyOf(*customer_);
    // textOf accepts the open-sea id as number or text; a missing customer id goes out as 0.
    CrmOpenSeaDic::removeCustomerFromOpenSea(textOf(customer_->openseaId()), customer_->customerId().value_or(0),
        [weak, claimed](const Json&) {
            if (auto self = weak.lock())
                self->claiming_ = false;
            // The reply sets off two delayed steps, both timed from the same moment: the message
            // and the change after 0.5 seconds, the move after 2, so the move follows about 1.5
            // seconds behind.
            performBlockOnMainThreadAfterDelay([weak, claimed] {
                if (auto self = weak.lock())
                    self->hideHud();
                std::string text = kClaimedFormat;
                // kClaimedFormat has to contain "%@": without it find returns npos and replace
                // throws. The two characters give way to the name.
                text.replace(text.find("%@"), 2, claimed ? claimed->name() : std::string());
                AlertBox::showMessage(text, 2);
                if (claimed)
                    postWithCustomer(kCustomerChanged, *claimed);
            }, 0.5);
            // Captures the copy and not the page, so the move is announced even if the page has
            // been closed in the meantime.
            performBlockOnMainThreadAfterDelay([claimed] {
                if (claimed)
                    postWithCustomer(kMoveToOpenSea, *claimed);
            }, 2);
        },
        [weak](const std::string& message, const std::string&) {
            if (auto self = weak.lock()) {
                // Clearing the flag lets the user try the claim again after a failure.
                self->claiming_ = false;
                self->hideHud();
            }
            AlertBox::showMessage(message, 2);
        });
}
