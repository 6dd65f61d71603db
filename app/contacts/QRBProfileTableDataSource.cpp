/*
 * Backs a single-section table with a list of contacts that it holds in users_. The factories
 * store the list and both blocks before attaching to the table, so the first question the table
 * asks already finds data. Rows are built in cellForRow and taps handled in didSelectRow, and both
 * look the contact up through userAt. The table is held weakly and is given only weak references
 * back, so the owner has to keep this object alive.
 */
#include "contacts/QRBProfileTableDataSource.h"

#include "contacts/ContactContactBook.h"
#include "contacts/QRBSimpleContactTableViewCell.h"

#include "platform/ui/InterfaceRegistry.h"

std::shared_ptr<QRBProfileTableDataSource> QRBProfileTableDataSource::create(const std::shared_ptr<platform::TableView>& table,
    Contact::List users, RowBlock cellConfigBlock, RowBlock cellTapBlock)
{
    auto source = std::make_shared<QRBProfileTableDataSource>();
    source->users_ = std::move(users);
    source->cellConfigBlock_ = std::move(cellConfigBlock);
    source->cellTapBlock_ = std::move(cellTapBlock);
    source->setTableView(table);
    return source;
}

std::shared_ptr<QRBProfileTableDataSource> QRBProfileTableDataSource::createWithUserIds(
    const std::shared_ptr<platform::TableView>& table, const std::vector<std::string>& userIds, RowBlock cellConfigBlock,
    RowBlock cellTapBlock)
{
    return create(table, ContactBook::fromIds(userIds), std::move(cellConfigBlock), std::move(cellTapBlock));
}

void QRBProfileTableDataSource::setTableView(const std::shared_ptr<platform::TableView>& table)
{
    tableView_ = table;
    if (!table)
        return;
    table->setDataSource(weak_from_this());
    // weak_from_this gives an empty pointer unless a shared_ptr already owns this object, hence
    // make_shared in create.
    table->setDelegate(weak_from_this());
}

void QRBProfileTableDataSource::setUsers(Contact::List users)
{
    users_ = std::move(users);
    if (auto table = tableView())
        table->reloadData();
}

void QRBProfileTableDataSource::setUserIds(const std::vector<std::string>& userIds)
{
    setUsers(ContactBook::fromIds(userIds));
}

std::vector<std::string> QRBProfileTableDataSource::userIds() const
{
    std::vector<std::string> ids;
    // An id that is not a string becomes an empty string instead of being skipped, so positions
    // still match those of toIds.
    for (const auto& id : Contact::toIds(users_))
        ids.push_back(id.is_string() ? id.get<std::string>() : std::string());
    return ids;
}

int QRBProfileTableDataSource::numberOfRows(platform::TableView&, int)
{
    return int(users_.size());
}

std::shared_ptr<Contact> QRBProfileTableDataSource::userAt(int row) const
{
    // With three users, rows 0 to 2 give a contact, while -1 and 3 give null.
    if (row < 0 || std::size_t(row) >= users_.size())
        return nullptr;
    return users_[std::size_t(row)];
}

std::shared_ptr<platform::TableViewCell> QRBProfileTableDataSource::cellForRow(platform::TableView& table,
    const platform::IndexPath& indexPath)
{
    auto row = std::dynamic_pointer_cast<QRBSimpleContactTableViewCell>(
        table.dequeueReusableCell(QRBSimpleContactTableViewCell::kInterfaceName));
    if (!row) {
        QRBSimpleContactTableViewCell::registerInterface();
        row = platform::InterfaceRegistry::instantiateAs<QRBSimpleContactTableViewCell>(QRBSimpleContactTableViewCell::kInterfaceName);
    }
    auto user = userAt(indexPath.row);
    row->setUser(user);
    // The delayed set is read while the row is filled, so a changed set shows only once the row is
    // built again.
    row->setIsNeedShowStatus(delayUserIDs_ && user && delayUserIDs_->count(user->cid()) != 0);
    // Runs last, so the owner's block can override anything set above; user may be null here.
    if (cellConfigBlock_)
        cellConfigBlock_(row.get(), user);
    return row;
}

void QRBProfileTableDataSource::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    table.deselectRow(indexPath, true);
    // The local copy keeps the block alive even if the tap handler replaces cellTapBlock_ while it
    // runs.
    if (auto block = cellTapBlock_)
        block(table.cellForRow(indexPath).get(), userAt(indexPath.row));
}
