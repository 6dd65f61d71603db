/*
 * Lists the server environments in a table and lets the user choose the one in force or edit the
 * custom one's addresses. Rows are read afresh from ServerEnvironment whenever they are needed.
 * Moving a switch or tapping a row leads to the same method, which matches the row's title to a
 * preset index, stores and applies it, tells the owner and reloads the table. Tapping the custom
 * row while it is already in force opens an address editor instead, whose success block saves the
 * texts.
 */
#include "SDK/NetClient/screen/QZChangeEnvironmentTableViewController.h"

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/screen/ChangEnviroTableViewCell.h"
#include "SDK/NetClient/screen/TWModifyURLViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"

#include <nlohmann/json.hpp>

namespace {

// The preset with editable addresses, and also the last index tried when a title is matched; a
// preset numbered above it would not be found.
constexpr unsigned kCustomPreset = 4;

} // namespace

QZChangeEnvironmentTableViewController::QZChangeEnvironmentTableViewController() = default;

QZChangeEnvironmentTableViewController::~QZChangeEnvironmentTableViewController() = default;

// Runs before viewDidLoad, which relies on tableView_ being set. The table gets weak pointers to
// this screen because the screen owns the table.
void QZChangeEnvironmentTableViewController::loadView()
{
    tableView_ = std::make_shared<platform::TableView>(platform::MainScreen::bounds());
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    auto self = std::static_pointer_cast<QZChangeEnvironmentTableViewController>(sharedFromThis());
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    setView(tableView_);
}

void QZChangeEnvironmentTableViewController::viewDidLoad()
{
    setTitle("切换环境");
    // The rows start below the navigation bar, not under it.
    setEdgesForExtendedLayout(platform::RectEdge::None);
    tableView_->setRowHeight(kRowHeight);
    ChangEnviroTableViewCell::registerInterface();
    // Must be registered before the first row is requested, since cellForRow dequeues with the
    // same identifier.
    tableView_->registerNib(ChangEnviroTableViewCell::kInterfaceName, kCellIdentifier);
    auto insets = tableView_->contentInset();
    insets.top = 0;
    tableView_->setContentInset(insets);
}

// Returns a fresh list on each call. Callers index it with a row number that came from an earlier
// read, so they check the range first.
Json QZChangeEnvironmentTableViewController::tableData() const
{
    return ServerEnvironment::allEnvironments();
}

int QZChangeEnvironmentTableViewController::numberOfRows(platform::TableView&, int)
{
    return int(tableData().size());
}

std::shared_ptr<platform::TableViewCell> QZChangeEnvironmentTableViewController::cellForRow(platform::TableView& table,
    const platform::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<ChangEnviroTableViewCell>(table.dequeueReusableCell(kCellIdentifier, indexPath));
    // A cell of another type cannot take the environment's data, so an empty plain cell stands in
    // for it.
    if (!cell)
        return std::make_shared<platform::TableViewCell>();
    const Json rows = tableData();
    if (indexPath.row >= 0 && std::size_t(indexPath.row) < rows.size())
        cell->setEnvDict(rows[std::size_t(indexPath.row)]);
    if (auto toggle = cell->environmentSwitchbutton()) {
        // The tag carries the row to switchChange. It is set at every showing because a reused
        // cell may return for a different row.
        toggle->setTag(indexPath.row);
        // A reused row reports to this screen once, not once per showing.
        toggle->removeAllTargets();
        // The table holds the cell, the cell its switch and the switch this block, so a strong
        // pointer would keep the screen alive in a cycle.
        std::weak_ptr<QZChangeEnvironmentTableViewController> weak =
            std::static_pointer_cast<QZChangeEnvironmentTableViewController>(sharedFromThis());
        toggle->addTarget(platform::ControlEvent::ValueChanged, [weak](platform::Control& sender) {
            if (auto screen = weak.lock())
                screen->switchChange(sender);
        });
    }
    return cell;
}

void QZChangeEnvironmentTableViewController::switchChange(platform::Control& sender)
{
    // The switch's on or off position is not read: moving it either way chooses its row, and the
    // reload then redraws the switches.
    changeSwitchWithIndex(sender.tag());
}

void QZChangeEnvironmentTableViewController::changeSwitchWithIndex(int row)
{
    const Json rows = tableData();
    auto& defaults = platform::UserDefaults::standard();
    if (row >= 0 && std::size_t(row) < rows.size()) {
        const std::string title = jsonStringAtPath(rows[std::size_t(row)], "Title");
        // Titles link rows to presets, so the row order need not follow the preset numbers. A row
        // titled like preset 2 stores 2 wherever it stands, and the first match wins. With no
        // match nothing is stored or applied, but the callback and the reload still run.
        for (unsigned index = 0; index <= kCustomPreset; ++index) {
            if (ServerEnvironment::envTitleWithType(index) != title)
                continue;
            defaults.setObject(index, kOAEnvKey);
            ServerEnvironment::instance().setEnviroment(index);
            break;
        }
    }
    defaults.synchronize();
    // Called after the new preset has been applied, so the owner already finds it in force.
    if (onChangeEnviroment_)
        onChangeEnviroment_();
    updateUI();
}

void QZChangeEnvironmentTableViewController::didSelectRow(platform::TableView&, const platform::IndexPath& indexPath)
{
    const Json rows = tableData();
    const int row = indexPath.row;
    if (row < 0 || std::size_t(row) >= rows.size())
        return;
    const bool customRow = jsonStringAtPath(rows[std::size_t(row)], "Title") == ServerEnvironment::envTitleWithType(kCustomPreset);
    // With preset 1 in force, the first tap on the custom row switches to 4 and a second tap opens
    // the editor.
    if (customRow && ServerEnvironment::instance().enviroment() == kCustomPreset)
        cellFroRowEditUrl(row);
    else
        changeSwitchWithIndex(row);
}

void QZChangeEnvironmentTableViewController::cellFroRowEditUrl(int row)
{
    const Json rows = tableData();
    if (row < 0 || std::size_t(row) >= rows.size())
        return;
    auto editor = std::make_shared<TWModifyURLViewController>();
    editor->setMyAPIText(jsonStringAtPath(rows[std::size_t(row)], "setting_custom_api"));
    editor->setMyMQTTText(jsonStringAtPath(rows[std::size_t(row)], "setting_custom_mqtt"));
    std::weak_ptr<QZChangeEnvironmentTableViewController> weakSelf =
        std::static_pointer_cast<QZChangeEnvironmentTableViewController>(sharedFromThis());
    // The editor holds this block, so the block refers to it weakly; a strong pointer would keep
    // the editor alive after it is popped.
    std::weak_ptr<TWModifyURLViewController> weakEditor = editor;
    editor->setSuccessBlock([weakSelf, weakEditor] {
        auto self = weakSelf.lock();
        auto editor = weakEditor.lock();
        if (!editor)
            return;
        // Kept for the next time the custom preset is applied; the addresses
        // in force stay as they are.
        auto& defaults = platform::UserDefaults::standard();
        defaults.setObject(editor->myAPIText(), kCustomApiKey);
        defaults.setObject(editor->myMQTTText(), kCustomMqttKey);
        defaults.synchronize();
        if (auto navigation = editor->navigationController())
            navigation->popViewController(true);
        // Saving needs only the editor, so the texts are kept even if the list screen has gone;
        // the reload is then skipped.
        if (self)
            self->updateUI();
    });
    if (auto navigation = navigationController())
        navigation->pushViewController(editor, true);
    updateUI();
}

void QZChangeEnvironmentTableViewController::updateUI()
{
    // There is no table until loadView has run, and nothing to refresh before then.
    if (tableView_)
        tableView_->reloadData();
}
