/*
 * Shows the scope options in a one-section table with a check mark on the selected one, and hands
 * a tapped option back through a callback. The table is made when the view loads, with this object
 * as data source and delegate, so cells are filled from optionNames_ on demand. Making the marked
 * cell also records its position, which is used for scrolling once the view has appeared. A
 * changed selected id shows up at the next reload, which happens on each appearance.
 */
#include "ConfigMenuTableViewController.h"

#include "ShareStyle.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"

#include <nlohmann/json.hpp>

ConfigMenuTableViewController::ConfigMenuTableViewController() = default;
ConfigMenuTableViewController::~ConfigMenuTableViewController() = default;

void ConfigMenuTableViewController::setOptionNames(std::vector<Json> options)
{
    optionNames_ = std::move(options);
    if (table_)
        table_->reloadData();
}

std::shared_ptr<platform::TableView> ConfigMenuTableViewController::tableView()
{
    // Until the view is loaded table_ is null, so asking for it forces the load.
    loadViewIfNeeded();
    return table_;
}

void ConfigMenuTableViewController::loadView()
{
    table_ = std::make_shared<platform::TableView>();
    // Needs this object to be owned by a shared_ptr already. The table gets weak references,
    // because table_ is owned here and strong ones would form a cycle.
    auto self = std::static_pointer_cast<ConfigMenuTableViewController>(sharedFromThis());
    table_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    table_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    table_->setRowHeight(kRowHeight);
    setView(table_);
}

void ConfigMenuTableViewController::viewDidLoad()
{
    setTitle("可见范围");
    if (auto navigation = navigationController()) {
        auto bar = navigation->navigationBar();
        bar->setTintColor(platform::Color::whiteColor());
        bar->setBarTintColor(kShareBarColor);
        bar->setTitleColor(platform::Color::whiteColor());
    }
    table_->setAlpha(0.6);
    table_->registerCell(kCellIdentifier, [] { return std::make_shared<platform::TableViewCell>(); });
}

void ConfigMenuTableViewController::viewWillAppear(bool)
{
    table_->reloadData();
}

void ConfigMenuTableViewController::viewDidAppear(bool)
{
    // One row height per option: 5 options give 5 * 44 = 220.
    preferredContentSize_ = platform::Size { view()->frame().width(), kRowHeight * static_cast<double>(optionNames_.size()) };
    // index_ may date from a longer list, so it is checked against the table before scrolling.
    if (index_ && table_->isValid(*index_))
        table_->scrollToRow(*index_, platform::TableViewScrollPosition::Middle, true);
}

const Json* ConfigMenuTableViewController::option(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= optionNames_.size())
        return nullptr;
    // Points into optionNames_, so it holds only until setOptionNames replaces the list.
    return &optionNames_[static_cast<std::size_t>(row)];
}

int ConfigMenuTableViewController::numberOfRows(platform::TableView&, int)
{
    return static_cast<int>(optionNames_.size());
}

std::shared_ptr<platform::TableViewCell> ConfigMenuTableViewController::cellForRow(platform::TableView& table,
    const platform::IndexPath& indexPath)
{
    auto cell = table.dequeueReusableCell(kCellIdentifier, indexPath);
    const Json* entry = option(indexPath.row);
    cell->textLabel()->setText(entry ? shareOptionText(*entry, "title") : std::string());
    // Ids are compared as text, so a stored number 12 matches the selected id "12".
    const bool marked = entry && shareOptionText(*entry, "targetId") == selectedGroupId_;
    cell->setAccessoryType(marked ? platform::TableViewCellAccessoryType::Checkmark
                                  : platform::TableViewCellAccessoryType::None);
    if (marked)
        index_ = indexPath;
    return cell;
}

void ConfigMenuTableViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    table.deselectRow(indexPath, true);
    const Json* entry = option(indexPath.row);
    if (selectOptionBlock && entry)
        selectOptionBlock(indexPath, *entry);
}
