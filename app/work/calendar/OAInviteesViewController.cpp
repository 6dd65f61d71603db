/*
 * Shows who was invited to an event, in up to three rows grouped by answer. Loading the view
 * builds the table, a failure view and the three cells, then requests the invitees of event_,
 * which has to be set by then. The reply is split into three id lists, and refreshWholeScreen
 * turns the non-empty ones into cells_, the list the table callbacks index by row. If the request
 * fails, the failure view takes the table's place.
 */
#include "work/calendar/OAInviteesViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/NavigationAddition.h"
#include "platform/ui/Label.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventInvitedContactsCell.h"
#include "work/calendar/OAEventInvitees.h"

std::shared_ptr<OAInviteesViewController> OAInviteesViewController::create()
{
    return std::make_shared<OAInviteesViewController>();
}

OAInviteesViewController::OAInviteesViewController()
    : QZViewController(kInterfaceName)
{
}

void OAInviteesViewController::loadView()
{
    auto root = std::make_shared<platform::View>(platform::Rect(0, 0, 375, 603));
    root->setBackgroundColor(platform::Color::rgb(242, 244, 248));
    tableView_ = std::make_shared<platform::TableView>(root->bounds());
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    root->addSubview(tableView_);
    // Added after the table and given the same size, so it covers the table whenever it is not
    // hidden.
    failureView_ = std::make_shared<platform::View>(root->bounds());
    failureView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    failureView_->setBackgroundColor(platform::Color::whiteColor());
    auto text = std::make_shared<platform::Label>(platform::Rect(0, 180, 375, 20));
    text->setText("加载失败，请稍后再试");
    text->setFont(platform::Font::systemFont(14));
    text->setTextColor(platform::Color::rgb(155, 155, 155));
    text->setTextAlignment(platform::TextAlignment::Center);
    text->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    failureView_->addSubview(text);
    root->addSubview(failureView_);
    // The three cells are created once and filled again at each refresh, so cells_ only decides
    // which appear and in what order.
    acceptedCell_ = OAEventInvitedContactsCell::create();
    rejectedCell_ = OAEventInvitedContactsCell::create();
    unknownStatusCell_ = OAEventInvitedContactsCell::create();
    for (const auto& cell : { acceptedCell_, rejectedCell_, unknownStatusCell_ })
        cell->setFrame({ 0, 0, root->bounds().width(), 44 });
    setView(root);
}

void OAInviteesViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    // Needs the screen to be owned by a shared pointer already, which create() provides; the
    // constructor could not do this.
    auto self = std::static_pointer_cast<OAInviteesViewController>(shared_from_this());
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    // Without an event the id is empty and no request is made.
    reloadDataWithID(event_ ? event_->eventIdentifier() : std::string());
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    setTitle("被邀请人");
    attachBackButtonTitle(*this, "返回");
    failureView_->setHidden(true);
}

void OAInviteesViewController::reloadDataWithID(const std::string& eventId)
{
    if (eventId.empty())
        return;
    showHudInView(view());
    // The screen stays until the answer has taken the indicator away.
    auto self = std::static_pointer_cast<OAInviteesViewController>(shared_from_this());
    OAEventInvitees::requestInvitees(eventId,
        [self, eventId](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // An empty message counts as success, as a missing one does.
            const bool failed = message && !message->empty();
            if (failed) {
                AlertBox::showMessage(*message, 2);
            } else {
                // The creator's id is looked up in the stored event, not taken from the reply.
                const auto invitees = OAEventInvitees::fromReply(data, OAEventInvitees::creatorIdOfStoredEvent(eventId));
                self->acceptedInvitees_ = invitees.accepted;
                self->rejectedInvitees_ = invitees.refused;
                self->unknownStatusInvitees_ = invitees.unknownStatus;
                self->refreshWholeScreen();
            }
            // Exactly one of the two views is visible, so a later success also brings the table
            // back. A failure leaves the lists as they were.
            self->failureView_->setHidden(!failed);
            self->tableView_->setHidden(failed);
            hideHudInView(self->view());
            self->view()->setBackgroundColor(failed ? platform::Color::whiteColor() : platform::Color::rgb(242, 244, 248));
        });
}

void OAInviteesViewController::refreshWholeScreen()
{
    cells_.clear();
    // A group without ids gets no row. With nobody refused, 2 unanswered and 5 accepted, row 0 is
    // the unanswered group and row 1 the accepted one.
    const auto add = [&](const std::shared_ptr<OAEventInvitedContactsCell>& cell, const char* title,
                         const std::vector<std::string>& ids) {
        if (ids.empty())
            return;
        cell->showWithTitleContacts(title, ids);
        cells_.push_back(cell);
    };
    add(rejectedCell_, "已拒绝", rejectedInvitees_);
    add(unknownStatusCell_, "未处理", unknownStatusInvitees_);
    add(acceptedCell_, "已接受", acceptedInvitees_);
    tableView_->reloadData();
}

std::shared_ptr<platform::TableViewCell> OAInviteesViewController::cellForRow(platform::TableView&, const platform::IndexPath& path)
{
    // Valid rows run from 0 to one less than the size of cells_; at() throws for anything else.
    return cells_.at(static_cast<std::size_t>(path.row));
}

std::optional<double> OAInviteesViewController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    // The height is asked of the filled cell, so refreshWholeScreen fills the cells before it
    // reloads the table.
    return cells_.at(static_cast<std::size_t>(path.row))->cellHeight();
}
