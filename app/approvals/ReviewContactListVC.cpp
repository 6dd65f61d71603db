/*
 * Shows a read-only table of contacts with avatar and name. setContactList may be called before or
 * after the view loads: it stores the contacts, and reloads the table only if there is one. The
 * table made in viewDidLoad then asks this controller for the row count and the cells, both
 * answered from the same stored list.
 */
#include "approvals/ReviewContactListVC.h"

#include "baseViewController/NavigationAddition.h"
#include "contacts/Contact.h"
#include "contacts/MLSCircleRemoteImageButtonContactBook.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/ui/Label.h"

ReviewContactListCell::ReviewContactListCell()
    : TableViewCell(platform::TableViewCellStyle::Default, kIdentifier)
    , headButton_(std::make_shared<MLSCircleRemoteImageButton>(platform::Rect { { 15, 8 }, { 40, 40 } }))
    , nameLabel_(std::make_shared<platform::Label>(platform::Rect { { 67, 8 }, { 230, 40 } }))
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    nameLabel_->setFont(platform::Font::systemFont(16));
    nameLabel_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    contentView()->addSubview(headButton_);
    contentView()->addSubview(nameLabel_);
}

ReviewContactListCell::~ReviewContactListCell() = default;

void ReviewContactListCell::setContact(const std::shared_ptr<Contact>& contact)
{
    // The cell keeps its own copy, so later changes to the caller's Contact object do not reach
    // the row. Null empties the name.
    contact_ = contact ? std::make_shared<Contact>(*contact) : nullptr;
    // Comes after qrb_setContact, so that a tap handler present by then is removed too. A reused
    // cell passes through here again for its next contact.
    qrb::qrb_setContact(*headButton_, contact_);
    // A read-only list: the avatar opens nothing.
    headButton_->tapBlock = nullptr;
    nameLabel_->setText(contact_ ? contact_->fullname() : std::string());
}

ReviewContactListVC::ReviewContactListVC() = default;

// tableView() hands out shared ownership, so the table may outlive this controller; it must not
// keep asking it for rows.
ReviewContactListVC::~ReviewContactListVC()
{
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

void ReviewContactListVC::setContactList(std::vector<std::shared_ptr<Contact>> contacts)
{
    contactList_.clear();
    // Nulls are dropped, so rows stay without gaps: three entries with one null give two rows.
    for (auto& contact : contacts)
        if (contact)
            contactList_.push_back(std::make_shared<Contact>(*contact));
    if (tableView_)
        tableView_->reloadData();
}

void ReviewContactListVC::viewDidLoad()
{
    ViewController::viewDidLoad();
    attachBackButton(*this);
    // Needs the controller to be owned by a shared_ptr before its view loads.
    auto me = std::static_pointer_cast<ReviewContactListVC>(sharedFromThis());
    tableView_ = std::make_shared<platform::TableView>(view()->bounds(), platform::TableViewStyle::Plain);
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setTableFooterView(std::make_shared<platform::View>());
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(me));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(me));
    view()->addSubview(tableView_);
}

std::shared_ptr<platform::TableViewCell> ReviewContactListVC::cellForRow(platform::TableView& table,
    const platform::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<ReviewContactListCell>(
        table.dequeueReusableCell(ReviewContactListCell::kIdentifier));
    // Nothing to reuse, or a cell of another class: a new one is made, which carries the same
    // identifier and can be reused later.
    if (!cell)
        cell = std::make_shared<ReviewContactListCell>();
    cell->setContact(contactList_.at(static_cast<std::size_t>(path.row)));
    return cell;
}
