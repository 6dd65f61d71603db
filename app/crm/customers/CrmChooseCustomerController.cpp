/*
 * Picks customers from a paged list: either one, where a tap ends the picker, or several,
 * confirmed by an OK button. The choice lives in two members that change together:
 * selectedCustomers_ keeps the order, chosenIds_ answers look-ups. The factories build a picker
 * with its starting choice; viewDidLoad asks the delegate for the mode, loadSuccess puts the
 * chosen customers ahead of the pages, and the selection callbacks edit the choice. finish leaves
 * the screen and hands the list over once.
 */
#include "crm/customers/CrmChooseCustomerController.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerCell.h"
#include "crm/customers/CrmScreenRequests.h"
#include "crm/foundation/views/CrmColors.h"
#include "crm/foundation/views/CrmStoryboard.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/NavigationController.h"

namespace {

// A request's block as the picker's delegate: one customer, or none when
// the linked customer was tapped again.
class PickerRequestDelegate : public CrmChooseCustomerDelegate {
public:
    explicit PickerRequestDelegate(std::function<void(const std::vector<std::shared_ptr<CrmCustomer>>&)> chosen, bool multiple = false)
        : chosen_(std::move(chosen))
        , multiple_(multiple)
    {
    }
    bool chooseCustomerAllowMultipleSelection() override { return multiple_; }
    void chooseCustomerEnding(const std::vector<std::shared_ptr<CrmCustomer>>& customers) override
    {
        if (chosen_)
            chosen_(customers);
    }

private:
    std::function<void(const std::vector<std::shared_ptr<CrmCustomer>>&)> chosen_;
    bool multiple_ = false;
};

std::shared_ptr<CrmCustomer> pickerSampleCustomer(std::int64_t id, const char* name)
{
    auto customer = std::make_shared<CrmCustomer>();
    customer->setCustomerId(id);
    customer->setName(name);
    return customer;
}

} // namespace

// Takes the storyboard's picker, or a plain one when the storyboard is absent or its first
// controller has another type. The search mode set here is a default; a caller that needs another
// sets it afterwards, as controllerForRequest does.
std::shared_ptr<CrmChooseCustomerController> CrmChooseCustomerController::controllerForSelectedCustomers(
    const std::vector<std::shared_ptr<CrmCustomer>>& customers)
{
    auto storyboard = crmStoryboardNamed(kInterfaceName);
    auto picker = storyboard
        ? std::dynamic_pointer_cast<CrmChooseCustomerController>(storyboard->instantiateInitialViewController())
        : nullptr;
    if (!picker)
        picker = std::make_shared<CrmChooseCustomerController>();
    picker->setSelectedCustomers(customers);
    picker->searchParam().searchMode = 2;
    return picker;
}

std::shared_ptr<CrmChooseCustomerController> CrmChooseCustomerController::controllerForSelectedCustomer(
    const std::shared_ptr<CrmCustomer>& customer)
{
    std::vector<std::shared_ptr<CrmCustomer>> list;
    if (customer)
        list.push_back(customer);
    return controllerForSelectedCustomers(list);
}

std::shared_ptr<CrmChooseCustomerController> CrmChooseCustomerController::controllerForRequest(
    const CrmChooseCustomerRequest& request)
{
    // The list wins over the single customer when the request holds both.
    auto picker = request.selectedCustomers.empty() ? controllerForSelectedCustomer(request.selected)
                                                    : controllerForSelectedCustomers(request.selectedCustomers);
    picker->searchParam().searchMode = request.searchMode;
    picker->setTitle(request.title.empty() ? std::string("选择客户") : request.title);
    // The multiple argument keeps its default of false, so a request's picker is a single choice
    // however many customers were chosen beforehand. The picker holds this delegate itself, as the
    // request brings only a callback.
    picker->ownedDelegate_ = std::make_shared<PickerRequestDelegate>(request.chosen);
    picker->setDelegate(picker->ownedDelegate_);
    return picker;
}

void CrmChooseCustomerController::registerScreen()
{
    platform::InterfaceRegistry::registerBuilder(kInterfaceName,
        [](platform::Responder*) -> std::shared_ptr<platform::Responder> {
            return std::make_shared<CrmChooseCustomerController>();
        });
    ScreenFactoryRegistry::registerFactory<CrmChooseCustomerRequest>(kInterfaceName,
        [](const CrmChooseCustomerRequest& request) { return controllerForRequest(request); });
    // The developer page's samples over the demo's customers: one chosen
    // for a single choice, two for a multiple one.
    ScreenFactoryRegistry::registerFactory<std::string>("CrmChooseCustomerSample", [](const std::string& name) {
        // A sample name containing "多选" gives the multiple choice with 7005 and 7009 chosen,
        // another name the single one with 7005. No callback is passed below, so the result goes
        // nowhere.
        const bool multiple = name.find("多选") != std::string::npos;
        std::vector<std::shared_ptr<CrmCustomer>> chosen { pickerSampleCustomer(7005, "苏州博远光电股份有限公司") };
        if (multiple)
            chosen.push_back(pickerSampleCustomer(7009, "合肥星河新能源有限公司"));
        auto picker = controllerForSelectedCustomers(chosen);
        picker->searchParam().searchMode = 1;
        picker->setTitle(multiple ? "选择客户" : "关联客户");
        picker->ownedDelegate_ = std::make_shared<PickerRequestDelegate>(nullptr, multiple);
        picker->setDelegate(picker->ownedDelegate_);
        return picker;
    });
}

// Replaces the whole choice. Null entries are dropped, which lets loadSuccess and removeChosen
// dereference the rest without a test. A customer without an id stays in selectedCustomers_ but
// not in chosenIds_, so loadSuccess does not put it at the head of the list.
void CrmChooseCustomerController::setSelectedCustomers(const std::vector<std::shared_ptr<CrmCustomer>>& customers)
{
    selectedCustomers_.clear();
    chosenIds_.clear();
    for (const auto& customer : customers)
        if (customer) {
            selectedCustomers_.push_back(customer);
            if (customer->customerId())
                chosenIds_.insert(*customer->customerId());
        }
}

bool CrmChooseCustomerController::isChosen(const std::shared_ptr<CrmCustomer>& customer) const
{
    return customer && customer->customerId() && chosenIds_.count(*customer->customerId()) > 0;
}

void CrmChooseCustomerController::viewDidLoad()
{
    CrmCustomerBaseController::viewDidLoad();
    auto delegate = this->delegate();
    // Asked once, here, so the delegate must be set before the view loads. Without a delegate the
    // picker is a single choice.
    multiple_ = delegate && delegate->chooseCustomerAllowMultipleSelection();
    if (multiple_)
        buildOkBar();
    tableView_->setAllowsMultipleSelection(multiple_);
    tableView_->setEstimatedRowHeight(kRowHeight);
    if (searchDisplay_)
        searchDisplay_->searchResultsTableView()->setAllowsMultipleSelection(multiple_);
    auto insets = tableView_->contentInset();
    insets.bottom = 55;
    tableView_->setContentInset(insets);
    tableView_->setBackgroundColor(kCrmBackgroundColor);
}

void CrmChooseCustomerController::buildOkBar()
{
    const auto bounds = view()->bounds();
    // In a view of 375 x 667 the bar starts at 667 - 54 = 613 and the button is 339 wide. The
    // flexible width and top margin keep the bar along the bottom when the view is resized.
    auto bar = std::make_shared<platform::View>(platform::Rect(0, bounds.height() - kBarHeight, bounds.width(), kBarHeight));
    bar->setBackgroundColor(kCrmBackgroundColor);
    bar->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleTopMargin);
    bar->setAccessibilityIdentifier("crmChooseCustomerOkBar");
    okButton_ = std::make_shared<platform::Button>(platform::Rect(18, 3, bounds.width() - 36, 44));
    okButton_->setBackgroundColor(platform::Color::rgb(16, 123, 229));
    okButton_->setCornerRadius(5);
    okButton_->setTitleColor(platform::Color::whiteColor());
    okButton_->setBackgroundImage(bundleImage("icon_apprise_bg.png"));
    okButton_->setTitle("确定");
    okButton_->setAccessibilityIdentifier("crmChooseCustomerOk");
    std::weak_ptr<CrmChooseCustomerController> weak = std::static_pointer_cast<CrmChooseCustomerController>(shared_from_this());
    okButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->finish();
    });
    bar->addSubview(okButton_);
    view()->addSubview(bar);
}

// Returns false, with the list unchanged, for a later page that does not follow on from the rows
// received. receivedRows_ counts the rows sent and not those shown, since chosen customers are
// added and repeats dropped. Two chosen customers, one of them in a first page of 20, give 2 + 19
// = 21 shown rows but receivedRows_ 20, so the next page must have offset 20.
bool CrmChooseCustomerController::loadSuccess(const CrmCustomerList& page, std::int64_t offset)
{
    if (offset == 0) {
        customers_->clear();
        shownIds_.clear();
        receivedRows_ = 0;
        // The chosen customers head the list once, the last chosen first,
        // whether or not a page holds them.
        for (auto it = selectedCustomers_.rbegin(); it != selectedCustomers_.rend(); ++it)
            if ((*it)->customerId() && shownIds_.insert(*(*it)->customerId()).second)
                customers_->push_back(*it);
    } else if (offset != receivedRows_) {
        return false;
    }
    receivedRows_ += static_cast<std::int64_t>(page.size());
    for (const auto& customer : page)
        if (customer && customer->customerId() && shownIds_.insert(*customer->customerId()).second)
            customers_->push_back(customer);
    return true;
}

void CrmChooseCustomerController::afterLoadData()
{
    // Rows are ticked as they are made, by look-up of their ids.
}

std::shared_ptr<platform::TableViewCell> CrmChooseCustomerController::cellForRow(
    platform::TableView& table, const platform::IndexPath& path)
{
    auto cell = filledCell(table, path);
    cell->setAllowSelected(true);
    if (isChosen(cell->customer()) && !cell->isSelected())
        table.selectRow(path, false, platform::TableViewScrollPosition::None);
    return cell;
}

// Takes the id out of both members; an id that is not chosen changes nothing. remove_if drops each
// entry with that id, so a customer passed in twice goes altogether.
void CrmChooseCustomerController::removeChosen(std::int64_t customerId)
{
    if (!chosenIds_.erase(customerId))
        return;
    selectedCustomers_.erase(std::remove_if(selectedCustomers_.begin(), selectedCustomers_.end(),
                                 [customerId](const std::shared_ptr<CrmCustomer>& c) { return c->customerId() == customerId; }),
        selectedCustomers_.end());
}

// Takes back a chosen customer or adds a new one, clearing the former choice first in single mode.
// Single mode then finishes in both cases: with 7005 chosen, a tap on 7009 delivers 7009 and a tap
// on 7005 delivers an empty list.
void CrmChooseCustomerController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto customer = customerForIndexPath(table, path);
    if (finished_ || !customer || !customer->customerId())
        return;
    const std::int64_t id = *customer->customerId();
    if (chosenIds_.count(id)) {
        // Tapped again: taken back.
        removeChosen(id);
        // The tap itself has selected the row, so the mark has to be taken off to match the
        // choice.
        table.deselectRow(path, false);
    } else {
        if (!multiple_) {
            selectedCustomers_.clear();
            chosenIds_.clear();
        }
        selectedCustomers_.push_back(customer);
        chosenIds_.insert(id);
    }
    if (multiple_)
        updateOkTitle();
    else
        finish();
}

void CrmChooseCustomerController::didDeselectRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto customer = customerForIndexPath(table, path);
    if (finished_)
        return;
    if (customer && customer->customerId())
        removeChosen(*customer->customerId());
    // Changes nothing in a single choice, where buildOkBar did not run and okButton_ is null.
    updateOkTitle();
}

void CrmChooseCustomerController::updateOkTitle()
{
    if (okButton_)
        okButton_->setTitle("确定(" + std::to_string(selectedCustomers_.size()) + ")");
}

void CrmChooseCustomerController::finish()
{
    // Leaving the screen may release the last other reference, and the delegate is still to be
    // called.
    auto keep = shared_from_this();
    auto nav = navigationController();
    // One hand-over: a second tap while the picker leaves does nothing.
    if (finished_ || !nav || nav->topViewController().get() != this)
        return;
    // Set only after the tests have passed, so a call refused because the picker is not on top can
    // be followed by another.
    finished_ = true;
    // A picker at the root of its navigation controller has nothing to pop back to, so it is
    // dismissed instead.
    if (nav->viewControllers().size() > 1)
        nav->popViewController(true);
    else
        nav->dismissViewController(true);
    if (auto d = delegate())
        d->chooseCustomerEnding(selectedCustomers_);
}
