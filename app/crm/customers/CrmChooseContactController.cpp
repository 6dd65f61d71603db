/*
 * Lets the user tick several contacts and hands them to a delegate as a map keyed by contact id.
 * The plain and the search table write to the same selectedContacts_, and cellForRow reads it to
 * restore ticks, so the choice holds between them. The OK bar sits on the window and not in the
 * controller's view, so the appearance callbacks and afterLoadSuccess have to add and remove it
 * through showOkBar. finish closes the chooser and delivers the map.
 */
#include "crm/customers/CrmChooseContactController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "crm/customers/CrmContact.h"
#include "crm/customers/CrmContactCell.h"
#include "crm/foundation/CrmUtil.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

std::shared_ptr<CrmChooseContactController> CrmChooseContactController::controllerWithIsAdd(bool)
{
    // The flag is not consulted: a chooser only ever offers unlinked contacts.
    auto chooser = std::make_shared<CrmChooseContactController>();
    chooser->setIsAdd(true);
    chooser->setTitle("选择联系人");
    return chooser;
}

void CrmChooseContactController::viewDidLoad()
{
    // The base call comes first: tableView_ and searchDisplay_ are used right after it without a
    // null test.
    CrmContactBaseController::viewDidLoad();
    selectedContacts_.clear();
    searchDisplay_->searchResultsTableView()->setAllowsMultipleSelection(true);
    tableView_->setAllowsMultipleSelection(true);
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::SingleLine);
    tableView_->setBackgroundView(std::make_shared<platform::View>());
    buildOkBar();
    auto insets = tableView_->contentInset();
    // One point more than kBarHeight (54), so the last row can scroll clear of the bar.
    insets.bottom = 55;
    tableView_->setContentInset(insets);
}

void CrmChooseContactController::buildOkBar()
{
    const double width = tableView_->bounds().width();
    okBar_ = std::make_shared<platform::View>(platform::Rect(0, 0, width, kBarHeight));
    okBar_->setBackgroundColor(platform::Color::whiteColor());
    okBar_->setAccessibilityIdentifier("crmChooseContactOkBar");
    okButton_ = std::make_shared<platform::Button>(platform::Rect(18, 3, width - 36, 44));
    okButton_->setBackgroundColor(platform::Color::rgb(16, 123, 229));
    okButton_->setCornerRadius(5);
    okButton_->setTitleColor(platform::Color::whiteColor());
    okButton_->setBackgroundImage(bundleImage("icon_apprise_bg.png"));
    okButton_->setAccessibilityIdentifier("crmChooseContactOk");
    // The chooser holds the button, so a strong capture would form a cycle and keep both alive.
    std::weak_ptr<CrmChooseContactController> weak = std::static_pointer_cast<CrmChooseContactController>(shared_from_this());
    okButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->finish();
    });
    okBar_->addSubview(okButton_);
    updateOkTitle();
}

// Before the first answer an empty contacts_ only means that nothing has loaded yet, so the bar
// may still show.
bool CrmChooseContactController::isEmpty() const { return listAnswered_ && contacts_.empty(); }

void CrmChooseContactController::showOkBar(bool shown)
{
    if (!okBar_)
        return;
    if (!shown || isEmpty()) {
        okBar_->removeFromSuperview();
        return;
    }
    std::shared_ptr<platform::View> window;
    if (auto* shown = view()->window())
        window = shown->sharedFromThis();
    else
        window = platform::Window::keyWindow();
    if (!window)
        return;
    const auto bounds = window->bounds();
    // Placed afresh on each call, to follow the window's size: in a window 667 high the bar starts
    // at 667 - 54 = 613.
    okBar_->setFrame(platform::Rect(0, bounds.height() - kBarHeight, tableView_->bounds().width(), kBarHeight));
    if (okBar_->superview() != window)
        window->addSubview(okBar_);
}

void CrmChooseContactController::viewWillAppear(bool animated)
{
    CrmContactBaseController::viewWillAppear(animated);
    // Back from a screen on top: the bar went with the chooser and returns
    // with it.
    showOkBar(true);
}

void CrmChooseContactController::viewDidDisappear(bool animated)
{
    CrmContactBaseController::viewDidDisappear(animated);
    showOkBar(false);
}

void CrmChooseContactController::afterLoadSuccess()
{
    listAnswered_ = true;
    // No contact is left without a customer: say so instead of an empty
    // list over a bar that could only confirm nothing.
    if (contacts_.empty()) {
        CrmUtil::addBlankBackgroundView(*tableView_, kBlankTitle, kBlankText, bundleImage("crm_contact_blank"), 157);
        showOkBar(false);
    } else {
        tableView_->setBackgroundView(std::make_shared<platform::View>());
        // An answer may arrive while the chooser is off the window. Without this test
        // showOkBar(true) would fall back to the key window and lay the bar over another screen.
        // isViewLoaded is tested first, so view() is not called on a controller whose view is not
        // loaded.
        showOkBar(isViewLoaded() && view()->window() != nullptr);
    }
}

void CrmChooseContactController::updateOkTitle()
{
    if (okButton_)
        okButton_->setTitle("确定(" + std::to_string(selectedContacts_.size()) + ")");
}

std::shared_ptr<platform::TableViewCell> CrmChooseContactController::cellForRow(
    platform::TableView& table, const platform::IndexPath& path)
{
    auto cell = contactCell(table, path);
    cell->setAllowSelected(true);
    cell->setHidePhoneButton(true);
    auto contact = contactForIndexPath(table, path);
    // Ticks the row if its contact was chosen earlier, perhaps in the other table. A contact
    // without an id cannot be chosen.
    if (contact && contact->contactId() && selectedContacts_.count(*contact->contactId()) && !cell->isSelected())
        table.selectRow(path, false, platform::TableViewScrollPosition::None);
    return cell;
}

void CrmChooseContactController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto contact = contactForIndexPath(table, path);
    // Keyed by id, so the same contact chosen in both tables counts once.
    if (contact && contact->contactId())
        selectedContacts_[*contact->contactId()] = contact;
    updateOkTitle();
}

void CrmChooseContactController::didDeselectRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto contact = contactForIndexPath(table, path);
    if (contact && contact->contactId())
        selectedContacts_.erase(*contact->contactId());
    updateOkTitle();
}

std::shared_ptr<platform::View> CrmChooseContactController::viewForFooter(platform::TableView&, int)
{
    return std::make_shared<platform::View>();
}

void CrmChooseContactController::finish()
{
    // Popping may drop the last reference to the chooser, while the delegate call and showOkBar
    // still need it.
    auto keep = shared_from_this();
    if (auto nav = navigationController())
        nav->popViewController(true);
    // Called after the pop, so a screen the delegate opens is not the one popped. An empty choice
    // is delivered too.
    if (auto d = delegate())
        d->chooseContactEnding(selectedContacts_);
    showOkBar(false);
}
