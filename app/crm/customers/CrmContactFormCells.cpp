/*
 * Provides three form rows that link a scanned card's contact to a customer: one creates a
 * customer from the card, one copies the card's company data onto the contact's customer, and one
 * leads to a choice among similar customers. They reach the contact through their field's form
 * controller, so a row outside such a form does nothing when used. Requests and dialogs hold the
 * cells weakly, since a cell can be gone before the answer comes, and flags on the cells stop a
 * second request while one is running.
 */
#include "crm/customers/CrmContactFormCells.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/VorlixAlertView/VorlixAlertView.h"
#include "crm/customers/CrmContactInfoController.h"
#include "crm/customers/CrmContactWithOrgInfo.h"
#include "crm/customers/CrmCustomerInfoController.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/foundation/forms/GNFormTableController.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "shell/QZPlaceholderViewController.h"

namespace {

// Registers the cell under one name in two places, the form's cell registry and the interface
// registry, so that it can be made from either. Both builders hold their own copy of the name, as
// they run long after this call.
template<class T>
void registerCardRow(const char* name)
{
    const std::string id = name;
    // The rows draw their own content; the style with a detail label keeps
    // the base cell's set-up whole.
    GNFormCells::registerCell(id, [id](platform::TableViewCellStyle) -> std::shared_ptr<GNFormBaseCell> {
        return GNFormBaseCell::make<T>(platform::TableViewCellStyle::Value1, id);
    });
    platform::InterfaceRegistry::registerBuilder(id, [id](platform::Responder*) -> std::shared_ptr<platform::Responder> {
        return GNFormBaseCell::make<T>(platform::TableViewCellStyle::Value1, id);
    });
}

constexpr platform::Color kNoteColor = platform::Color::rgb(139, 144, 151);

} // namespace

void registerCrmContactFormCells()
{
    // The static's initialiser runs on the first call alone, so calling this function again
    // registers nothing twice.
    static const bool once = [] {
        registerCardRow<CrmContactAddCustomerCell>("CrmContactAddCustomerCell");
        registerCardRow<CrmContactUpdateCustomerCell>("CrmContactUpdateCustomerCell");
        registerCardRow<CrmContactChooseCustomerCell>("CrmContactChooseCustomerCell");
        return true;
    }();
    (void)once;
}

// --- The common base ---

std::shared_ptr<GNFormTableController> CrmContactCardRowCell::tableController() const
{
    // Null for a cell without a field and for a field whose controller is of another kind; callers
    // have to test it.
    return field() ? std::dynamic_pointer_cast<GNFormTableController>(field()->formController()) : nullptr;
}

// Looked up anew at each use instead of being stored, so a row works on the record the form holds
// at that moment.
std::shared_ptr<CrmContactWithOrgInfo> CrmContactCardRowCell::cardContact() const
{
    auto controller = tableController();
    return controller ? std::dynamic_pointer_cast<CrmContactWithOrgInfo>(controller->form()) : nullptr;
}

// --- Creating a customer from the card ---

void CrmContactAddCustomerCell::setUp()
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
}

void CrmContactAddCustomerCell::update()
{
    textLabel()->setText(kText);
    textLabel()->setTextColor(platform::Color::rgb(40, 136, 229));
    textLabel()->setFont(platform::Font::systemFont(15));
}

// Asks the server first whether a customer may be created and with which custom fields, then opens
// the customer form filled from the card. The new customer comes back through the request's block
// to the editor the row was tapped in.
void CrmContactAddCustomerCell::didSelectWithTableView(platform::TableView& table, const std::shared_ptr<platform::ViewController>& controller)
{
    auto contact = cardContact();
    // Further taps are ignored until the answer arrives; each would otherwise send its own request
    // and open its own form.
    if (!contact || asking_)
        return;
    asking_ = true;
    auto tableView = std::static_pointer_cast<platform::TableView>(table.shared_from_this());
    showHudInView(tableView);
    std::weak_ptr<CrmContactAddCustomerCell> weak = std::static_pointer_cast<CrmContactAddCustomerCell>(shared_from_this());
    std::weak_ptr<platform::TableView> weakTable = tableView;
    // The customer made from the card becomes the contact's, in the editor
    // that shows the card.
    std::weak_ptr<CrmContactInfoController> weakEditor = std::dynamic_pointer_cast<CrmContactInfoController>(controller);
    // The contact is captured strongly, so the card's data is still there when the answer comes
    // even if the row has gone. The cell, the table and the editor are held weakly and tested
    // before use.
    CrmCustomerDic::customerInfoPreCreatedSuccess(
        [weak, weakTable, weakEditor, contact](bool mayCreate, const std::string& message,
            const std::vector<std::shared_ptr<CrmCustomField>>& fields) {
            // Cleared before the refusal is looked at, since both ways out have to leave the row
            // ready for another tap.
            if (auto self = weak.lock())
                self->asking_ = false;
            hideHudInView(weakTable.lock());
            if (!mayCreate) {
                if (!message.empty())
                    AlertBox::showMessage(message, 2);
                return;
            }
            // The custom fields come first and the card's company data is then set on top, so the
            // user starts from what the card says.
            auto customer = CrmBaseModel::initWithCustomFields<CrmCustomer>(fields);
            customer->setName(contact->organization());
            customer->setZipcode(contact->zipcode());
            customer->setFax(contact->fax());
            customer->setUrl(contact->url());
            customer->setAddress(contact->address());
            CrmCustomerInfoRequest request;
            request.customer = customer;
            // With the editor closed, or a controller of another kind behind the row, the created
            // customer is not handed to anyone here.
            request.didCreatedCustomer = [weakEditor](const std::shared_ptr<CrmCustomer>& created) {
                if (auto editor = weakEditor.lock())
                    editor->chooseCustomerEnding({ created });
            };
            openViewController(QZPlaceholderViewController::screenOrPlaceholder("CrmCustomerInfoController", request, "新建客户"));
        },
        [weak, weakTable](const std::string& message, const std::string&) {
            // A failed request also has to free the row and take the progress view away, or the
            // user could not try again.
            if (auto self = weak.lock())
                self->asking_ = false;
            hideHudInView(weakTable.lock());
            AlertBox::showMessage(message.empty() ? CrmCustomerDic::kRequestFailed : message, 2);
        });
}

// --- Copying the card's company data onto the customer ---

void CrmContactUpdateCustomerCell::setUp()
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    note_ = std::make_shared<platform::Label>();
    note_->setFont(platform::Font::systemFont(13));
    note_->setTextColor(kNoteColor);
    note_->setText("名片上的公司信息与客户不一致");
    contentView()->addSubview(note_);
    button_ = std::make_shared<platform::Button>();
    button_->setTitle("更新");
    button_->setTitleColor(platform::Color::whiteColor());
    button_->setBackgroundColor(platform::Color::rgb(40, 136, 229));
    button_->setCornerRadius(4);
    button_->setAccessibilityIdentifier("crmUpdateCustomerButton");
    // The cell owns the button and the button owns this handler, so a strong pointer would keep
    // the cell alive for good. shared_from_this needs a cell already held by a shared pointer,
    // which rules out calling this set-up from the constructor.
    std::weak_ptr<CrmContactUpdateCustomerCell> weak = std::static_pointer_cast<CrmContactUpdateCustomerCell>(shared_from_this());
    button_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->updateCustomer();
    });
    contentView()->addSubview(button_);
}

// The note and the button are the same for every record and are set once in setUp, so there is
// nothing to refresh.
void CrmContactUpdateCustomerCell::update() { }

void CrmContactUpdateCustomerCell::layoutSubviews()
{
    CrmContactCardRowCell::layoutSubviews();
    const double w = contentView()->bounds().width();
    const double h = contentView()->bounds().height();
    // In a content view 320 wide and 44 high the note runs from 15 to 235 and the button from 245
    // to 305, 8 from the top, which leaves 10 between them and 15 at the right edge.
    note_->setFrame(platform::Rect(15, 0, w - 100, h));
    button_->setFrame(platform::Rect(w - 75, (h - 28) / 2, 60, 28));
}

// Opens a dialog in which the user picks what the card should change on the customer. The changes
// gather in updatedCustomer_, and dialogButton sends them once the dialog is confirmed.
void CrmContactUpdateCustomerCell::updateCustomer()
{
    auto contact = cardContact();
    // A dialog still held means one is open, so a second tap does not stack another on it.
    if (!contact || !contact->customer() || dialog_)
        return;
    // The height is the 32 taken by the title and its line plus the 320 of the table below.
    auto content = std::make_shared<platform::View>(platform::Rect(0, 0, 300, 352));
    auto title = std::make_shared<platform::Label>(platform::Rect(0, 5, 300, 20));
    title->setText(kTitle);
    title->setFont(platform::Font::systemFont(17));
    title->setTextAlignment(platform::TextAlignment::Center);
    content->addSubview(title);
    auto line = std::make_shared<platform::View>(platform::Rect(0, 31, 300, 1));
    line->setBackgroundColor(platform::Color::rgb(198, 198, 198));
    content->addSubview(line);
    // Kept in a member because the content takes just the controller's view; the controller itself
    // has to live as long as the dialog shows it.
    infoTable_ = std::make_shared<CrmCustomerInfoTableViewController>();
    infoTable_->setCrmCustomer(contact->customer());
    infoTable_->setCamContact(contact);
    infoTable_->setDelegate(std::static_pointer_cast<CrmContactUpdateCustomerCell>(shared_from_this()));
    infoTable_->view()->setFrame(platform::Rect(0, 32, 300, 320));
    content->addSubview(infoTable_->view());
    // The customer as the card would leave it, until the table reports.
    updatedCustomer_ = std::dynamic_pointer_cast<CrmCustomer>(contact->customer()->copyWithZone());
    // All four fields start as taken from the card, so confirming without touching the table sends
    // them all. They are written to the copy, which leaves the contact's customer as it was if the
    // user cancels.
    updateCustomerInfoArray({ "fax", "address", "zipcode", "url" }, updatedCustomer_);

    dialog_ = VorlixAlertView::create();
    dialog_->setContainerView(content);
    dialog_->setButtonTitles({ "取消", "确定" });
    dialog_->setUseMotionEffects(true);
    std::weak_ptr<CrmContactUpdateCustomerCell> weak = std::static_pointer_cast<CrmContactUpdateCustomerCell>(shared_from_this());
    // Held weakly because the cell owns the dialog and, through it, this block.
    dialog_->onButtonTouchUpInside = [weak](VorlixAlertView&, int index) {
        if (auto self = weak.lock())
            self->dialogButton(index);
    };
    dialog_->show();
}

// Writes the named card fields into the given customer and makes that customer the one to be sent.
// Fields left out keep the value the customer came with: with just "fax" in the set, the address,
// zipcode and url stay as they are.
void CrmContactUpdateCustomerCell::updateCustomerInfoArray(const std::set<std::string>& fields, const std::shared_ptr<CrmCustomer>& customer)
{
    auto contact = cardContact();
    if (!contact || !customer)
        return;
    if (fields.count("fax"))
        customer->setFax(contact->fax());
    if (fields.count("address"))
        customer->setAddress(contact->address());
    if (fields.count("url"))
        customer->setUrl(contact->url());
    if (fields.count("zipcode"))
        customer->setZipcode(contact->zipcode());
    updatedCustomer_ = customer;
}

// Index 1 is "确定", the second of the titles given to the dialog; any other button closes it
// without sending.
void CrmContactUpdateCustomerCell::dialogButton(int index)
{
    // Holds the cell until the method returns, whatever the closing and the resets below let go
    // of.
    auto keep = shared_from_this();
    if (dialog_)
        dialog_->close();
    // Released for either button, as updateCustomer refuses to open a new dialog while this one is
    // held.
    dialog_.reset();
    infoTable_.reset();
    // One update at a time: a second "确定" before the answer would send the
    // customer twice.
    if (index != 1 || saving_ || !updatedCustomer_)
        return;
    auto contact = cardContact();
    if (!contact)
        return;
    saving_ = true;
    // The progress view goes on the superview, and that same view is remembered for hiding it, so
    // it is taken away even if the cell no longer exists when the answer comes.
    auto hudView = superview();
    showHudInView(hudView, kUpdating);
    std::weak_ptr<CrmContactUpdateCustomerCell> weak = std::static_pointer_cast<CrmContactUpdateCustomerCell>(shared_from_this());
    std::weak_ptr<platform::View> weakHud = hudView;
    // A new dialog can be opened while the save runs and would replace updatedCustomer_. This
    // pointer keeps hold of the customer that was sent, so the reply puts that one on the contact.
    auto updated = updatedCustomer_;
    auto controller = tableController();
    CrmCustomerDic::saveCustomerToRemote(*updated,
        [weak, weakHud, contact, updated, controller](const Json&) {
            if (auto self = weak.lock())
                self->saving_ = false;
            hideHudInView(weakHud.lock());
            // The contact takes the new customer after the server has accepted it, and before the
            // reload, so that the rows are built from the new data. A failure leaves the contact
            // with its old customer.
            contact->setCustomer(updated);
            if (controller)
                controller->reloadData();
            AlertBox::showMessage(kUpdated, 2);
        },
        [weak, weakHud](const std::string& message, const std::string&) {
            // Clearing the flag lets the user confirm again; the next dialog starts from a fresh
            // copy of the contact's customer.
            if (auto self = weak.lock())
                self->saving_ = false;
            hideHudInView(weakHud.lock());
            AlertBox::showMessage(message.empty() ? kUpdateFailed : message, 2);
        });
}

// --- Choosing among several customers ---

void CrmContactChooseCustomerCell::setUp()
{
    setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
}

void CrmContactChooseCustomerCell::update()
{
    auto contact = cardContact();
    // Without a card contact the row still draws, with a count of 0.
    const auto count = contact ? contact->likeCustomerNum() : 0;
    textLabel()->setText("共有" + std::to_string(count) + "个相似客户匹配，请选择");
    textLabel()->setFont(platform::Font::systemFont(15));
    textLabel()->setTextColor(platform::Color::rgb(40, 136, 229));
}

void CrmContactChooseCustomerCell::didSelectWithTableView(platform::TableView&, const std::shared_ptr<platform::ViewController>&)
{
    // The tap is handed on to the row's action; the cell neither loads nor chooses a customer
    // itself.
    runAction();
}
