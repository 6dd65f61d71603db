/*
 * Loads the department tree, shows it as rows and turns taps into a choice. In mode 1 a tap on the
 * row or on its box reaches changeSel, which edits allSelectedIds_ and reloads the table, and
 * cellForRow then draws the ticks from that list; onSave turns the ids into contacts. In other
 * modes a tap hands its one department straight to the finish block. The mode, the root option and
 * the title are best set before the view loads, since viewDidLoad reads them once for the button,
 * the tree and the heading.
 */
#include "contacts/QZSelectDepartment.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "baseViewController/NavigationAddition.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QZContactDoc.h"
#include "contacts/QZSelectDepartCell.h"
#include "platform/ui/NavigationItem.h"

#include <algorithm>

QZSelectDepartment::QZSelectDepartment() = default;

// Does not reload the table: ids added after loading show their ticks at the next reload.
void QZSelectDepartment::setSelectedIds(const std::vector<std::string>& ids)
{
    allSelectedIds_.insert(allSelectedIds_.end(), ids.begin(), ids.end());
}

void QZSelectDepartment::viewDidLoad()
{
    QZViewController::viewDidLoad();
    attachBackButton(*this);
    // The controller holds the button through its navigation item, so a strong capture in the
    // button's handler would keep the controller alive for good.
    std::weak_ptr<QZSelectDepartment> weak = std::static_pointer_cast<QZSelectDepartment>(sharedFromThis());
    if (selectMode_ == 1) {
        navigationItem().setRightBarButtonItem(barButtonWithTitle("完成", [weak](auto&&...) {
            if (auto strong = weak.lock())
                strong->onSave();
        }));
    }
    if (title().empty())
        setTitle("选择部门");
    allDeparts_ = QZContactDoc::instance().getDepartTree(rootDepartEnabled_);
    auto root = view();
    tableView_ = std::make_shared<platform::TableView>(root->bounds(), platform::TableViewStyle::Plain);
    tableView_->registerNib(QZSelectDepartCell::kInterfaceName, QZSelectDepartCell::kInterfaceName);
    auto self = std::static_pointer_cast<QZSelectDepartment>(sharedFromThis());
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    tableView_->setTableFooterView(std::make_shared<platform::View>());
    root->addSubview(tableView_);
    tableView_->reloadData();
}

std::shared_ptr<platform::TableViewCell> QZSelectDepartment::cellForRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<QZSelectDepartCell>(table.dequeueReusableCell(QZSelectDepartCell::kInterfaceName, indexPath));
    if (!cell)
        cell = std::make_shared<QZSelectDepartCell>();
    const auto& entry = allDeparts_.at(indexPath.row);
    cell->setName(entry->fullname());
    const auto id = entry->cid();
    std::weak_ptr<QZSelectDepartment> weak = std::static_pointer_cast<QZSelectDepartment>(sharedFromThis());
    // The row may have served another department before, so the handler, box and tick are all set
    // anew. The id is copied into the handler, and the controller is held weakly because it owns
    // the table that holds the rows.
    cell->onClickSel = [weak, id] {
        if (auto strong = weak.lock())
            strong->changeSel(id);
    };
    cell->showSelectBox(selectMode_ == 1);
    cell->enableSelect(std::find(allSelectedIds_.begin(), allSelectedIds_.end(), id) != allSelectedIds_.end());
    return cell;
}

void QZSelectDepartment::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    const auto& entry = allDeparts_.at(indexPath.row);
    if (selectMode_ == 1) {
        // Clears the table's own highlight, as the check box is what shows the choice in this
        // mode.
        table.deselectRow(indexPath, false);
        changeSel(entry->cid());
        return;
    }
    if (selectFinishBlock_)
        selectFinishBlock_({ entry });
}

// Toggles the id: a selected one is erased, a new one goes to the end, so the list keeps the order
// of picking. The id may live in a row's handler that a reload replaces, so it is not read after
// reloadData.
void QZSelectDepartment::changeSel(const std::string& id)
{
    auto it = std::find(allSelectedIds_.begin(), allSelectedIds_.end(), id);
    if (it != allSelectedIds_.end())
        allSelectedIds_.erase(it);
    else
        allSelectedIds_.push_back(id);
    if (tableView_)
        tableView_->reloadData();
}

// Passes the contacts on in the order of allSelectedIds_, leaving out ids that give no contact or
// one with an empty cid. With nothing selected the block still runs, with an empty list.
void QZSelectDepartment::onSave()
{
    if (!selectFinishBlock_)
        return;
    Contact::List chosen;
    for (const auto& id : allSelectedIds_)
        if (auto contact = ContactBook::fromId(id); contact && !contact->cid().empty())
            chosen.push_back(contact);
    selectFinishBlock_(chosen);
}
