/*
 * Shows the manager's subordinates in one table and lets the contact picker replace them. Users
 * and groups are held in two lists, and allContacts joins them for the table, the picker's
 * preselection and the request. A confirmed choice goes through pickerChose to update, which sends
 * the whole list and returns here on success. Redrawing is left to configData, which runs on load,
 * after the first reply and at each appearance.
 */
#include "work/reports/QZReportSubordinateVC.h"

#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "OAAppDelegate.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/ContactPickerRequest.h"
#include "contacts/Contact.h"
#include "contacts/QZContactTableViewCell.h"
#include "contacts/QZGroupContactBookViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "shell/QZPlaceholderViewController.h"

namespace {

// A set makes the comparison in pickerChose blind to order and duplicates. Null contacts are
// skipped.
std::set<std::string> subordinateIds(const QZReportSubordinateVC::ContactList& contacts)
{
    std::set<std::string> ids;
    for (const auto& contact : contacts)
        if (contact)
            ids.insert(contact->cid());
    return ids;
}

} // namespace

std::shared_ptr<QZReportSubordinateVC> QZReportSubordinateVC::self()
{
    return std::static_pointer_cast<QZReportSubordinateVC>(sharedFromThis());
}

// Builds a new list on each call, and row numbers index into it: with three users and two groups,
// rows 3 and 4 are the groups.
QZReportSubordinateVC::ContactList QZReportSubordinateVC::allContacts() const
{
    ContactList all = users_;
    all.insert(all.end(), groups_.begin(), groups_.end());
    return all;
}

void QZReportSubordinateVC::viewDidLoad()
{
    QZViewController::viewDidLoad();
    tableView_ = std::make_shared<platform::TableView>(view()->bounds());
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self()));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self()));
    view()->addSubview(tableView_);
    emptyImageView_ = std::make_shared<platform::ImageView>(platform::Rect(0, 0, 200, 200));
    emptyImageView_->setImage(bundleImage("report_management_empty"));
    emptyImageView_->setAccessibilityIdentifier("QZReportSubordinate.empty");
    view()->addSubview(emptyImageView_);

    // The callbacks hold the screen weakly, so neither the button nor a slow request keeps a
    // closed screen alive.
    std::weak_ptr<QZReportSubordinateVC> weak = self();
    navigationItem().setRightBarButtonItem(barButtonWithTitle("添加", [weak](platform::BarButtonItem&) {
        if (auto screen = weak.lock())
            screen->add();
    }));
    // The lists are still empty here, so the empty picture shows until the reply fills them.
    configData();

    showHudInView(view());
    apiRequest("reports/subordinates/get", ApiRequestMethod::GET, Json { { "type", "1" } },
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto screen = weak.lock();
            if (!screen)
                return;
            // Comes before the error check so that the indicator goes away on failure as well as
            // on success.
            hideHudInView(screen->view());
            if (message) {
                AlertBox::showMessage(*message, 2);
                return;
            }
            screen->users_ = Contact::fromDicts(jsonArrayAtPath(data, "subordinatesInfo"));
            screen->groups_ = Contact::fromDicts(jsonArrayAtPath(data, "subordinateGroupsInfo"));
            screen->configData();
        });
}

void QZReportSubordinateVC::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    // Picks up a change made through the picker, since pickerChose and update alter the lists
    // without redrawing.
    configData();
}

void QZReportSubordinateVC::viewDidLayoutSubviews()
{
    QZViewController::viewDidLayoutSubviews();
    const auto bounds = view()->bounds();
    if (tableView_)
        tableView_->setFrame(bounds);
    // Centred across the width: a view 320 wide puts the picture at x = 60.
    if (emptyImageView_)
        emptyImageView_->setFrame({ (bounds.size.width - 200) / 2, 80, 200, 200 });
}

void QZReportSubordinateVC::configData()
{
    // One flag drives all three, so exactly one of table and picture is visible and the button's
    // title agrees with it.
    const bool any = !allContacts().empty();
    if (auto button = navigationItem().rightBarButtonItem())
        button->setTitle(any ? "更改" : "添加");
    if (tableView_) {
        tableView_->setHidden(!any);
        tableView_->reloadData();
    }
    if (emptyImageView_)
        emptyImageView_->setHidden(any);
}

std::shared_ptr<platform::TableViewCell> QZReportSubordinateVC::cellForRow(platform::TableView& table,
    const platform::IndexPath& path)
{
    const auto all = allContacts();
    // numberOfRows counts null contacts too, so such a row still needs a cell and gets a blank
    // one.
    if (path.row < 0 || std::size_t(path.row) >= all.size() || !all[std::size_t(path.row)])
        return std::make_shared<platform::TableViewCell>();
    auto cell = QZGroupContactBookViewController::BuildContactCell(table, *all[std::size_t(path.row)]);
    cell->setUser(all[std::size_t(path.row)]);
    cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    return cell;
}

void QZReportSubordinateVC::add()
{
    ContactPickerRequest request;
    request.title = kPickerTitle;
    request.selMulti = true;
    request.selGroup = true;
    request.needFavorite = true;
    request.selectedContacts = allContacts();
    std::weak_ptr<QZReportSubordinateVC> weak = self();
    request.selectContactMetaBlock = [weak](const Contact::List& users, const Contact::List& departments,
                                         const Contact::List& groups) {
        if (auto screen = weak.lock())
            screen->pickerChose(users, departments, groups);
    };
    if (auto navigation = navigationController())
        navigation->pushViewController(QZPlaceholderViewController::screenOrPlaceholder(
            OAAppDelegate::kContactBookViewController, request, kPickerTitle), true);
}

// Puts the new choice in place first, because both the comparison and update read it through
// allContacts. The copies taken beforehand let a failed request restore the old lists.
void QZReportSubordinateVC::pickerChose(const ContactList& users, const ContactList& departments,
    const ContactList& groups)
{
    const ContactList savedUsers = users_;
    const ContactList savedGroups = groups_;
    const auto before = subordinateIds(allContacts());
    users_ = users;
    groups_ = groups;
    // Departments have no list of their own: two users, one group and one department give four
    // rows, the department last.
    groups_.insert(groups_.end(), departments.begin(), departments.end());
    // Choosing the same contacts in another order sends no request, though the new order stays in
    // the lists.
    if (subordinateIds(allContacts()) == before) {
        popToSelf();
        return;
    }
    update(savedUsers, savedGroups);
}

// Sends the complete list rather than the difference, so an emptied choice is sent as well. The
// old lists travel inside the callback until the reply.
void QZReportSubordinateVC::update(ContactList savedUsers, ContactList savedGroups)
{
    showGlobalLoading();
    std::weak_ptr<QZReportSubordinateVC> weak = self();
    apiRequest("reports/subordinates/addOrUpdate", ApiRequestMethod::POST,
        Json { { "type", "1" }, { "subordinates", Contact::toIds(allContacts()) } },
        [weak, savedUsers = std::move(savedUsers), savedGroups = std::move(savedGroups)](const Json&,
            const std::optional<std::string>& message, const std::optional<std::string>&) {
            // The loading indicator is global, so it must go even when the screen no longer
            // exists.
            hideGlobalLoading();
            auto screen = weak.lock();
            if (!screen)
                return;
            if (message) {
                // Nothing was saved: the screen keeps showing what the
                // server holds, and the picker stays for another try.
                screen->users_ = savedUsers;
                screen->groups_ = savedGroups;
                AlertBox::showMessage(*message, 2);
                return;
            }
            screen->popToSelf();
        });
}

// Pops back to this very screen, however many screens the picker has stacked above it.
void QZReportSubordinateVC::popToSelf()
{
    if (auto navigation = navigationController())
        navigation->popToViewController(this, true);
}
