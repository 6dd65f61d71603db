/*
 * Lists a customer's contacts and links or unlinks them. reloadContacts() fetches the rows
 * together with the user's rights, which decide the add menu, the swipe to delete and the empty
 * state. Links chosen in the picker and rows deleted become Change entries in pending_, which
 * runNextChange() works off one at a time: it reads all linked ids, applies the change and sends
 * the whole set back. A finished change posts kContactChanged, and this screen's own observer
 * answers that with a reload. loadTicket_ drops overtaken reloads, and changing_ tells whether the
 * queue is running.
 */
#include "crm/customers/CrmCustomerContactsController.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/OncePrompts.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmContact.h"
#include "crm/customers/CrmContactCell.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/customers/CrmJointPeopleCreateViewController.h"
#include "crm/customers/CrmPhoneCallComponent.h"
#include "crm/customers/CrmRequestParts.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmColors.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverActionSheet.h"

namespace {

// Both the limit sent with a request and the measure of a full page: a reply with fewer items is
// the last one. At 500 pages the reading covers up to 100,000 contacts.
constexpr std::int64_t kContactPage = 200;
// A customer with more contacts than this many pages is beyond what any
// screen can be asked to relink; the reading stops rather than loop.
constexpr int kMostPages = 500;

// State of one reading, shared by the callbacks of its requests, which keep it alive from page to
// page. ids holds the order in which the server gave the contacts, seen only serves to find
// repeats.
struct IdReading {
    std::optional<std::int64_t> customerId;
    std::vector<std::int64_t> ids;
    std::set<std::int64_t> seen;
    int pages = 0;
    std::function<void(const std::vector<std::int64_t>&)> success;
    CrmFailureBlock failure;
};

// Asks for one page and, from its reply, for the next, so the requests of a reading never overlap.
// The offset is the number of distinct ids so far: a repeated item or one without an id makes the
// next page overlap the last instead of skipping a contact. Without a usable customer id no
// request is sent and the failure block goes to refuse().
void readIdPage(const std::shared_ptr<IdReading>& reading)
{
    const auto id = crmrequest::idSegment(reading->customerId);
    if (!id) {
        crmrequest::refuse(std::move(reading->failure));
        return;
    }
    crmGetRequest("contact/feed/customer/" + *id,
        Json { { "offset", std::int64_t(reading->ids.size()) }, { "limit", kContactPage } },
        [reading](const Json& reply) {
            const Json items = jsonArrayAtPath(reply, "data/items");
            bool grew = false;
            for (const auto& item : items) {
                const auto contactId = jsonOptionalIntegerAtPath(item, "id");
                // insert() reports in second whether the id is new, so a contact that comes on two
                // pages is kept once.
                if (contactId && reading->seen.insert(*contactId).second) {
                    reading->ids.push_back(*contactId);
                    grew = true;
                }
            }
            ++reading->pages;
            // 450 contacts take three requests, at offsets 0, 200 and 400; the last brings 50
            // items and ends the reading. A full page without a new id ends it too, since the
            // offset would not move and the same page would come again.
            if (std::int64_t(items.size()) < kContactPage || !grew || reading->pages >= kMostPages) {
                if (reading->success)
                    reading->success(reading->ids);
                return;
            }
            readIdPage(reading);
        },
        [reading](const std::string& message, const std::string& status) {
            if (reading->failure)
                reading->failure(message, status);
        });
}

// The id may come as null, as a discarded value or as an empty string, and each of these means no
// open sea. The type is tested before get_ref(), which throws on a value that is not a string.
bool isInOpenSea(const CrmCustomer& customer)
{
    const Json& sea = customer.openseaId();
    return !(sea.is_null() || sea.is_discarded() || (sea.is_string() && sea.get_ref<const std::string&>().empty()));
}

} // namespace

// success gets the complete list in one call after the last page, not page by page. A page that
// fails ends the reading, and the ids read until then are not handed on.
void crmReadAllContactIds(std::optional<std::int64_t> customerId,
    std::function<void(const std::vector<std::int64_t>&)> success, CrmFailureBlock failure)
{
    auto reading = std::make_shared<IdReading>();
    reading->customerId = customerId;
    reading->success = std::move(success);
    reading->failure = std::move(failure);
    readIdPage(reading);
}

// --- Screen ---

std::shared_ptr<CrmCustomerContactsController> CrmCustomerContactsController::controllerForCustomer(const CrmCustomer& customer)
{
    auto screen = std::make_shared<CrmCustomerContactsController>();
    // The screen works on a copy, because reloadContacts() writes the fetched rights into it. The
    // cast can give null; the empty customer put in its place keeps customer_ dereferenceable,
    // which the other methods rely on without a test.
    screen->customer_ = std::dynamic_pointer_cast<CrmCustomer>(customer.copyWithZone());
    if (!screen->customer_)
        screen->customer_ = std::make_shared<CrmCustomer>();
    return screen;
}

CrmCustomerContactsController::CrmCustomerContactsController()
    : customer_(std::make_shared<CrmCustomer>())
{
}

CrmCustomerContactsController::~CrmCustomerContactsController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // A sheet still open would outlast the screen its entries act on.
    if (rightAddSheet_)
        rightAddSheet_->dismiss();
}

std::shared_ptr<CrmCustomerContactsController> CrmCustomerContactsController::self()
{
    return std::static_pointer_cast<CrmCustomerContactsController>(shared_from_this());
}

void CrmCustomerContactsController::registerScreen()
{
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<CrmCustomer>>("CrmCustomerContactsController",
        [](const std::shared_ptr<CrmCustomer>& customer) -> std::shared_ptr<platform::ViewController> {
            // Without a customer there is nothing to list, so the caller gets null instead of an
            // empty screen.
            return customer ? controllerForCustomer(*customer) : nullptr;
        });
    ScreenFactoryRegistry::registerFactory<std::string>(kSampleScreen, [](const std::string& name) {
        return crmCustomerPeopleSample(name);
    });
}

std::shared_ptr<platform::ViewController> crmCustomerPeopleSample(const std::string& name)
{
    // The demo's customers made for these screens.
    if (name == "联合跟进人") {
        auto joint = std::make_shared<CrmJointPeopleCreateViewController>();
        joint->setCustomerId(7401);
        return joint;
    }
    struct Sample {
        const char* name;
        std::int64_t id;
        const char* customer;
    } samples[] = {
        { "客户联系人", 7402, "星河仓储&货运<集团>" },
        { "客户联系人（空）", 7403, "明远咨询有限公司" },
        { "客户联系人（无权限）", 7404, "北辰医疗器械有限公司" },
    };
    // The name has to match in full, as == compares a std::string with the text of the array. An
    // unknown name gives null.
    for (const auto& sample : samples)
        if (name == sample.name)
            return CrmCustomerContactsController::controllerForCustomer(CrmCustomer(Json {
                { "id", sample.id }, { "name", sample.customer }, { "ownerInfo", { { "fullname", "王小明" } } } }));
    return nullptr;
}

void CrmCustomerContactsController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    // A title set before the view loads is kept.
    if (title().empty())
        setTitle("联系人");
    view()->setBackgroundColor(kCrmBackgroundColor);
    tableView_ = std::make_shared<platform::TableView>(view()->bounds(), platform::TableViewStyle::Plain);
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setBackgroundColor(kCrmBackgroundColor);
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setTableFooterView(std::make_shared<platform::View>());
    tableView_->setAccessibilityIdentifier("CrmCustomerContacts.table");
    tableView_->setDataSource(self());
    tableView_->setDelegate(self());
    view()->addSubview(tableView_);
    std::weak_ptr<CrmCustomerContactsController> weak = self();
    platform::NotificationCenter::defaultCenter().addObserver(this, kContactChanged, [weak](const platform::Notification&) {
        if (auto screen = weak.lock())
            screen->reloadContacts();
    });
    // The button comes before the first load, whose reply looks it up to enable it.
    initRightButton();
    reloadContacts();
}

void CrmCustomerContactsController::initRightButton()
{
    // A customer in an open sea gets no add button at all; addButton_ is then not set here, which
    // is why the reload tests it for null.
    if (isInOpenSea(*customer_)) {
        navigationItem().setRightBarButtonItem(nullptr);
        return;
    }
    // The order is fixed by onTapTopButton(): an entry's tag is its place plus 1, so the first
    // gives 1 and opens the picker, the second gives 2 and opens the editor.
    rightButtonNames_ = { "已有联系人", "新增联系人" };
    std::weak_ptr<CrmCustomerContactsController> weak = self();
    auto add = std::make_shared<platform::BarButtonItem>(platform::BarButtonSystemItem::Add, [weak](platform::BarButtonItem&) {
        auto screen = weak.lock();
        if (!screen)
            return;
        screen->showActionSheet(CrmUtil::addMenuAnchor(*screen));
    });
    add->setAccessibilityLabel("CrmCustomerContacts.add");
    // Stays off until the first load succeeds, because the rights that showActionSheet() checks
    // arrive with that reply.
    add->setEnabled(false);
    navigationItem().setRightBarButtonItem(add);
    addButton_ = add;
}

// --- Loading ---

void CrmCustomerContactsController::reloadContacts()
{
    showHudInView(view());
    // A notification can start a reload while another is on its way. Each takes the next ticket,
    // and a reply holding an older one is dropped, so late rows never replace newer ones.
    const std::uint64_t ticket = ++loadTicket_;
    std::weak_ptr<CrmCustomerContactsController> weak = self();
    CrmCustomerDic::contactsForCustomerIdFromRemote(customer_->customerId(),
        [weak, ticket](const std::vector<std::shared_ptr<CrmContact>>& contacts, const Json& operations) {
            auto screen = weak.lock();
            if (!screen || ticket != screen->loadTicket_)
                return;
            std::vector<std::string> codes;
            for (const auto& code : operations)
                if (code.is_string())
                    codes.push_back(code.get<std::string>());
            // The rights go in before the table is reloaded, as canEditRow() and setupBlankPage()
            // read them from the customer. Codes that are not strings have been left out.
            screen->customer_->setOperations(codes);
            screen->contacts_ = contacts;
            screen->tableView_->reloadData();
            screen->setupBlankPage();
            if (auto add = screen->addButton(); add && !add->isEnabled())
                add->setEnabled(true);
            // While a link or unlink is running the progress display belongs to it and stays up;
            // the reload that follows the change takes it down.
            if (!screen->changing_)
                hideHudInView(screen->view());
        },
        [weak, ticket](const std::string& message, const std::string&) {
            auto screen = weak.lock();
            if (!screen || ticket != screen->loadTicket_)
                return;
            if (!screen->changing_)
                hideHudInView(screen->view());
            AlertBox::showMessage(message.empty() ? kRequestFailed : message, kMessageSeconds);
        });
}

void CrmCustomerContactsController::setupBlankPage()
{
    if (!tableView_)
        return;
    if (!contacts_.empty()) {
        tableView_->setBackgroundView(std::make_shared<platform::View>());
        return;
    }
    const auto image = bundleImage("crm_contact_blank");
    // Access is asked first: without it an empty list says nothing about whether contacts exist.
    // The hint at the add button is shown only to users who may create one.
    if (!customer_->hasAuthorization("CONTACT_ACCESS"))
        CrmUtil::addBlankBackgroundView(*tableView_, "无权限", "无权查看联系人信息", image, kBlankImageTop);
    else if (customer_->hasAuthorization("CONTACT_CREATE"))
        CrmUtil::addBlankBackgroundView(*tableView_, "暂无联系人", "点击右上方按钮关联该客户的联系人吧~", image, kBlankImageTop);
    else
        CrmUtil::addBlankBackgroundView(*tableView_, "暂无联系人", "空空如也，还没有内容哦~", image, kBlankImageTop);
}

// --- Adding ---

void CrmCustomerContactsController::dismissSheet()
{
    if (!rightAddSheet_)
        return;
    // Moved to a local first, so rightAddSheet_ is already empty while dismiss() runs, and the
    // sheet lives until that call returns even when one of its own entries started it.
    auto sheet = std::move(rightAddSheet_);
    sheet->dismiss();
}

void CrmCustomerContactsController::showActionSheet(platform::Point touch)
{
    if (!customer_->hasAuthorization("CONTACT_CREATE")) {
        std::string text = kNoRightFormat;
        // kNoRightFormat has to contain "%@", which the owner's name replaces; if it were not
        // found, replace() would throw for a position beyond the text.
        text.replace(text.find("%@"), 2, customer_->ownerName());
        AlertBox::showMessage(text, kMessageSeconds);
        return;
    }
    dismissSheet();
    rightAddSheet_ = platform::PopoverActionSheet::create("");
    std::weak_ptr<CrmCustomerContactsController> weak = self();
    for (std::size_t i = 0; i < rightButtonNames_.size(); ++i)
        rightAddSheet_->addEntry(rightButtonNames_[i], [weak, tag = int(i) + 1](platform::PopoverActionSheet&) {
            if (auto screen = weak.lock())
                screen->onTapTopButton(tag);
        });
    rightAddSheet_->setBaseColor(platform::Color::rgb(40, 62, 84));
    rightAddSheet_->setAlpha(0.9);
    rightAddSheet_->setCornerRadius(5);
    rightAddSheet_->setSize({ 150, 300 });
    rightAddSheet_->showAtPoint(touch, view());
    showOnceTip(kTip, kTipKey, rightAddSheet_->sheetView());
}

void CrmCustomerContactsController::onTapTopButton(int tag)
{
    dismissSheet();
    if (tag == 1) {
        auto picker = CrmChooseContactController::controllerWithIsAdd(true);
        picker->setDelegate(std::static_pointer_cast<CrmChooseContactDelegate>(self()));
        openViewController(picker);
        trackEvent(kLinkCode);
    } else if (tag == 2) {
        auto contact = std::make_shared<CrmContact>();
        // The new contact gets a copy of the customer, so what the editor does to it leaves this
        // screen's customer_ as it is.
        contact->setCustomer(std::dynamic_pointer_cast<CrmCustomer>(customer_->copyWithZone()));
        contact->setFixedCustomer(true);
        auto editor = ScreenFactoryRegistry::make("CrmContactInfoController", contact);
        if (!editor)
            return;
        // Pushes onto the navigation stack if the screen is in one, and otherwise opens the editor
        // by itself. The event is tracked only after an editor was made.
        if (auto navigation = navigationController())
            navigation->pushViewController(editor, true);
        else
            openViewController(editor);
        trackEvent(kCreateCode);
    }
}

void CrmCustomerContactsController::chooseContactEnding(const std::map<std::int64_t, std::shared_ptr<CrmContact>>& chosen)
{
    // A link waiting for its answer or its turn takes no second one: the
    // picker's double confirmation sends once.
    if (std::any_of(pending_.begin(), pending_.end(), [](const Change& waiting) { return !waiting.link.empty(); }))
        return;
    Change change;
    // Negative ids are left out; the set also keeps the ids sorted, so two equal choices compare
    // equal in queueChange().
    for (const auto& [id, contact] : chosen)
        if (id >= 0)
            change.link.insert(id);
    queueChange(std::move(change));
}

void CrmCustomerContactsController::removeContactAtRow(int row)
{
    if (row < 0 || std::size_t(row) >= contacts_.size())
        return;
    // Holds the contact beyond the erase, since its id is needed below. The list shrinks before
    // deleteRows(), so that the row count the table asks for already fits.
    const auto contact = contacts_[std::size_t(row)];
    contacts_.erase(contacts_.begin() + row);
    if (tableView_) {
        tableView_->deleteRows({ platform::IndexPath { 0, row } }, platform::TableViewRowAnimation::Automatic);
        setupBlankPage();
    }
    // A row without an id has no link to remove at the server; it only leaves the list.
    if (!contact || !contact->contactId())
        return;
    Change change;
    change.unlink = *contact->contactId();
    queueChange(std::move(change));
}

void CrmCustomerContactsController::queueChange(Change change)
{
    // Compares with the running change too, as that one stays in pending_ until it is answered.
    // Unlinking contact 5 twice in a row thus sends one update.
    const bool sameAsWaiting = std::any_of(pending_.begin(), pending_.end(), [&](const Change& waiting) {
        return waiting.link == change.link && waiting.unlink == change.unlink;
    });
    if (sameAsWaiting)
        return;
    pending_.push_back(std::move(change));
    showHudInView(view());
    // A running queue picks up the new entry by itself; starting a second run would let two
    // read-and-replace rounds overwrite each other.
    if (!changing_)
        runNextChange();
}

void CrmCustomerContactsController::runNextChange()
{
    if (pending_.empty()) {
        changing_ = false;
        return;
    }
    changing_ = true;
    // A copy, because the callbacks still need the change after pop_front() has destroyed the
    // entry. The entry itself stays at the front until its answer, so that the duplicate tests can
    // see it.
    const Change change = pending_.front();
    std::weak_ptr<CrmCustomerContactsController> weak = self();
    const auto customerId = customer_->customerId();
    // The update replaces the whole set: it starts from what the server
    // holds now, never from the rows on screen, so that a link made
    // meanwhile (here or elsewhere) survives and nothing beyond the first
    // page is dropped.
    crmReadAllContactIds(customerId,
        [weak, change, customerId](const std::vector<std::int64_t>& current) {
            auto screen = weak.lock();
            if (!screen)
                return;
            // With 3, 5 and 8 linked, unlinking 5 sends 3 and 8; linking 8 and 9 sends 3, 5, 8 and
            // 9, because 8 is there already. Ids that stay keep the server's order, and new ones
            // follow.
            std::vector<std::int64_t> ids;
            ids.reserve(current.size() + change.link.size());
            for (const auto id : current)
                if (!change.unlink || id != *change.unlink)
                    ids.push_back(id);
            for (const auto id : change.link)
                if (std::find(current.begin(), current.end(), id) == current.end())
                    ids.push_back(id);
            CrmCustomerDic::updateContactsToRemote(ids, customerId,
                [weak, change](const Json&) {
                    auto screen = weak.lock();
                    if (!screen)
                        return;
                    // Removed before the next run, which would otherwise take the same change
                    // again.
                    screen->pending_.pop_front();
                    if (change.unlink)
                        trackEvent(kUnlinkCode);
                    screen->runNextChange();
                    // Posted after runNextChange() has settled changing_. If the queue is empty,
                    // the reload started by this notification may hide the progress display; if
                    // another change runs, the display stays.
                    platform::NotificationCenter::defaultCenter().post(kContactChanged);
                },
                [weak](const std::string& message, const std::string&) {
                    if (auto screen = weak.lock())
                        screen->changeFailed(message);
                });
        },
        [weak](const std::string& message, const std::string&) {
            if (auto screen = weak.lock())
                screen->changeFailed(message);
        });
}

void CrmCustomerContactsController::changeFailed(const std::string& message)
{
    // A failed change is dropped, not tried again, and the ones behind it still run. With two
    // waiting, the first one's message appears, the second starts, and the progress display comes
    // back for it.
    pending_.pop_front();
    hideHudInView(view());
    AlertBox::showMessage(message.empty() ? kRequestFailed : message, kMessageSeconds);
    runNextChange();
    if (changing_)
        showHudInView(view());
}

// --- Table ---

std::shared_ptr<platform::TableViewCell> CrmCustomerContactsController::cellForRow(platform::TableView& table,
                                                                                  const platform::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<CrmContactCell>(table.dequeueReusableCell(CrmContactCell::kReuseIdentifier));
    if (!cell)
        cell = std::make_shared<CrmContactCell>();
    // A row beyond the list gives a null contact. setContact() is called with it all the same, as
    // a reused cell was last filled for another row.
    const auto contact = std::size_t(path.row) < contacts_.size() ? contacts_[std::size_t(path.row)] : nullptr;
    cell->setContact(contact);
    if (contact) {
        // Made with the first row that has a contact and then shared by all rows; each call ties
        // one cell's button to the contact shown there.
        if (!phoneCall_) {
            phoneCall_ = CrmPhoneCallComponent::create();
            phoneCall_->setDelegate(self());
        }
        phoneCall_->setPhoneCallButton(cell->phoneButton(), contact);
    }
    return cell;
}

bool CrmCustomerContactsController::canEditRow(platform::TableView&, const platform::IndexPath&)
{
    return customer_->hasAuthorization("CONTACT_DELETE");
}

void CrmCustomerContactsController::commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle style,
                                                       const platform::IndexPath& path)
{
    // The right is asked again here: a reload between the swipe and the tap may have changed it
    // since canEditRow() answered.
    if (style == platform::TableViewCellEditingStyle::Delete && customer_->hasAuthorization("CONTACT_DELETE"))
        removeContactAtRow(path.row);
}

void CrmCustomerContactsController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    // Comes before the range test, so the row loses its selection even if no editor opens.
    table.deselectRow(path, true);
    if (path.row < 0 || std::size_t(path.row) >= contacts_.size())
        return;
    if (auto editor = ScreenFactoryRegistry::make("CrmContactInfoController", contacts_[std::size_t(path.row)]))
        openViewController(editor);
}
