#include "crm/customers/CrmCustomerInfoTableViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "crm/customers/CrmContactWithOrgInfo.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerRowCells.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

struct Row {
    const char* field;
    const char* title;
    std::string (*customerValue)(const CrmCustomer&);
    std::string (*cardValue)(const CrmContactWithOrgInfo&);
};

const Row kRows[4] = {
    { "fax", "传真", [](const CrmCustomer& c) { return c.fax(); }, [](const CrmContactWithOrgInfo& c) { return c.fax(); } },
    { "address", "地址", [](const CrmCustomer& c) { return c.address(); },
        [](const CrmContactWithOrgInfo& c) { return c.address(); } },
    { "zipcode", "邮编", [](const CrmCustomer& c) { return c.zipcode(); },
        [](const CrmContactWithOrgInfo& c) { return c.zipcode(); } },
    { "url", "网址", [](const CrmCustomer& c) { return c.url(); }, [](const CrmContactWithOrgInfo& c) { return c.url(); } },
};

void putBack(CrmCustomer& customer, const CrmCustomer& from, const std::string& field)
{
    if (field == "fax")
        customer.setFax(from.fax());
    else if (field == "address")
        customer.setAddress(from.address());
    else if (field == "zipcode")
        customer.setZipcode(from.zipcode());
    else if (field == "url")
        customer.setUrl(from.url());
}

} // namespace

void CrmCustomerInfoTableViewController::setCrmCustomer(const std::shared_ptr<CrmCustomer>& customer)
{
    customer_ = customer;
    original_ = customer ? std::dynamic_pointer_cast<CrmCustomer>(customer->copyWithZone()) : nullptr;
}

void CrmCustomerInfoTableViewController::loadView()
{
    auto view = std::make_shared<platform::View>(platform::Rect(0, 0, 300, 320));
    table_ = std::make_shared<platform::TableView>(view->bounds(), platform::TableViewStyle::Plain);
    table_->setAccessibilityIdentifier("crmCustomerInfoTable");
    view->addSubview(table_);
    setView(view);
}

void CrmCustomerInfoTableViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    auto self = std::static_pointer_cast<CrmCustomerInfoTableViewController>(shared_from_this());
    table_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    table_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
}

std::shared_ptr<platform::TableViewCell> CrmCustomerInfoTableViewController::cellForRow(
    platform::TableView& table, const platform::IndexPath& path)
{
    const int index = path.row < 0 || path.row > 3 ? 0 : path.row;
    const Row& row = kRows[index];
    auto cell = std::dynamic_pointer_cast<CrmCustomerInfoCell>(table.dequeueReusableCell(CrmCustomerInfoCell::kIdentifier));
    if (!cell)
        cell = std::make_shared<CrmCustomerInfoCell>();
    cell->setBackgroundView(std::make_shared<platform::ImageView>(bundleImage("custom_back_nomal")));
    cell->setSelectedBackgroundView(std::make_shared<platform::ImageView>(bundleImage("custom_back_nomal")));
    cell->titleLabel()->setText(row.title);
    cell->oldLabel()->setText(std::string("当前：") + (original_ ? row.customerValue(*original_) : ""));
    cell->replayLabel()->setText(std::string("替换：") + (contact_ ? row.cardValue(*contact_) : ""));
    cell->splitLine()->setHidden(index == 3);
    cell->checkImage()->setAccessibilityIdentifier(std::string("tick.") + row.field);
    cell->setSelected(ticked_.count(row.field) > 0);
    return cell;
}

void CrmCustomerInfoTableViewController::setTicked(int row, bool on)
{
    if (row < 0 || row > 3 || !customer_)
        return;
    const std::string field = kRows[row].field;
    if (on) {
        ticked_.insert(field);
    } else {
        ticked_.erase(field);
        if (original_)
            putBack(*customer_, *original_, field);
    }
    if (table_)
        table_->reloadData();
    report();
}

void CrmCustomerInfoTableViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, false);
    if (path.row < 0 || path.row > 3)
        return;
    setTicked(path.row, !ticked_.count(kRows[path.row].field));
}

void CrmCustomerInfoTableViewController::willDisplayCell(platform::TableView&, platform::TableViewCell& cell, const platform::IndexPath& path)
{
    // The table has set the row's own selection by now: the tick shows what
    // the user chose.
    if (auto* row = dynamic_cast<CrmCustomerInfoCell*>(&cell); row && path.row >= 0 && path.row <= 3)
        row->setSelected(ticked_.count(kRows[path.row].field) > 0);
    if (path.row == 3 && !reportedOnce_) {
        reportedOnce_ = true;
        report();
    }
}

void CrmCustomerInfoTableViewController::report()
{
    auto d = delegate_.lock();
    if (d && customer_)
        d->updateCustomerInfoArray(ticked_, std::dynamic_pointer_cast<CrmCustomer>(customer_->copyWithZone()));
}
