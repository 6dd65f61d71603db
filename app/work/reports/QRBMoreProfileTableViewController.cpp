/*
 * Asks the server who has or has not submitted the report of a period and lists those people in a
 * table. viewDidLoad builds the table and its data source, runs the opener's block and sends the
 * request; the reply goes to show, which resolves the ids to contacts and passes them on through
 * the setters. The setters work before and after loading: they store the value and forward it once
 * the data source exists. The report type and date must be set before the request goes out,
 * because changing them later does not ask again.
 */
#include "work/reports/QRBMoreProfileTableViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QRBProfileTableDataSource.h"
#include "contacts/QRBSimpleContactTableViewCell.h"
#include "platform/ui/TableView.h"

namespace {

// JSON true, 1, "1" and "true" are all a late submission.
bool isTrue(const Json& value)
{
    // Comparing the text form lets booleans, numbers and strings share one test. The match is
    // exact, so "TRUE" or "2" does not count as late.
    const std::string text = jsonDescription(value);
    return text == "1" || text == "true" || text == "YES" || text == "yes";
}

} // namespace

void QRBMoreProfileTableViewController::setReportType(std::uint64_t reportType, std::uint64_t reportedOfTime,
                                                      std::int64_t commitOrNot)
{
    reportType_ = reportType;
    reportedOfTime_ = reportedOfTime;
    commitOrNot_ = commitOrNot;
}

void QRBMoreProfileTableViewController::setUsers(Contact::List users)
{
    users_ = std::move(users);
    if (tableViewDataSource_)
        tableViewDataSource_->setUsers(users_);
}

std::vector<std::string> QRBMoreProfileTableViewController::userIds() const
{
    std::vector<std::string> ids;
    // Empty entries are skipped, so the result can be shorter than users() and the positions need
    // not match.
    for (const auto& user : users_)
        if (user)
            ids.push_back(user->cid());
    return ids;
}

void QRBMoreProfileTableViewController::setUserIds(const std::vector<std::string>& ids)
{
    setUsers(ContactBook::fromIds(ids));
}

void QRBMoreProfileTableViewController::setDelayUserIDs(std::set<std::string> ids)
{
    delayUserIDs_ = std::move(ids);
    if (tableViewDataSource_)
        tableViewDataSource_->setDelayUserIDs(delayUserIDs_);
}

void QRBMoreProfileTableViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    tableView_ = std::make_shared<platform::TableView>(view()->bounds(), platform::TableViewStyle::Grouped);
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    view()->addSubview(tableView_);
    // Neither callback captures the controller, so the data source it owns does not hold it in
    // return. The first fills a row, the second opens the profile of a tapped person.
    tableViewDataSource_ = QRBProfileTableDataSource::create(tableView_, users_,
        [](platform::TableViewCell* row, const std::shared_ptr<Contact>& user) {
            if (auto* cell = dynamic_cast<QRBSimpleContactTableViewCell*>(row))
                cell->setUser(user);
        },
        [](platform::TableViewCell*, const std::shared_ptr<Contact>& user) {
            if (user)
                openProfileForId(user->cid());
        });
    // Late ids set before the view loaded had no data source to go to, so they are handed over
    // now. The users went in at creation.
    if (delayUserIDs_)
        tableViewDataSource_->setDelayUserIDs(delayUserIDs_);
    // Runs once the table exists and before load reads the report fields, so the block can still
    // change both.
    if (configBlock_)
        configBlock_();
    auto insets = tableView_->contentInset();
    insets.bottom = 64;
    tableView_->setContentInset(insets);
    load();
}

void QRBMoreProfileTableViewController::load()
{
    showHudInView(tableView_);
    // Numbers, as the statistics requests send them.
    const Json params { { "type", reportType_ }, { "reportDate", reportedOfTime_ }, { "offset", 0 },
        { "limit", kAllRows }, { "commit", commitOrNot_ } };
    // A reply that arrives after the screen is gone is dropped.
    std::weak_ptr<QRBMoreProfileTableViewController> weak =
        std::static_pointer_cast<QRBMoreProfileTableViewController>(sharedFromThis());
    apiRequest("reports/statistics/users", ApiRequestMethod::GET, params,
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            if (auto self = weak.lock())
                self->show(data, message);
        });
}

void QRBMoreProfileTableViewController::show(const Json& data, const std::optional<std::string>& message)
{
    hideHudInView(tableView_);
    // A failed request leaves an empty list, even where the opener had set users beforehand.
    if (message) {
        setUserIds({});
        return;
    }
    std::vector<std::string> ids;
    // The two replies differ in shape: people without a report come as plain ids, those with one
    // as objects holding the id and the late flag. Any value other than 0 is read as the second
    // kind.
    if (commitOrNot_ == 0) {
        for (const auto& id : jsonArrayAtPath(data, "uncommittedUsers"))
            ids.push_back(jsonDescription(id));
        setUserIds(ids);
        return;
    }
    std::set<std::string> late;
    // An entry with userId "7" and delayed 1 puts "7" into both the list and the late set, so a
    // late person is still listed among those who submitted.
    for (const auto& entry : jsonArrayAtPath(data, "committedUsers")) {
        const std::string id = jsonStringAtPath(entry, "userId");
        ids.push_back(id);
        if (isTrue(jsonObjectAtPath(entry, "delayed", Json())))
            late.insert(id);
    }
    // The marks first, so the one reload the users cause shows them.
    if (!late.empty())
        setDelayUserIDs(std::move(late));
    setUserIds(ids);
}
