#pragma once
#include <memory>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "platform/ui/TableView.h"

class OAEvent;
class OAEventInvitedContactsCell;

// "被邀请人" as a table: one row per answer group (refused, not answered,
// accepted), each an avatar grid, and a failure view when the server cannot
// be asked. No screen opens it yet. Main thread.
class OAInviteesViewController : public QZViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate {
public:
    static constexpr const char* kInterfaceName = "OAInviteesViewController";

    static std::shared_ptr<OAInviteesViewController> create();
    OAInviteesViewController();

    const std::shared_ptr<OAEvent>& event() const { return event_; }
    void setEvent(std::shared_ptr<OAEvent> event) { event_ = std::move(event); }
    // Asks who was invited; nothing for an empty id.
    void reloadDataWithID(const std::string& eventId);
    void refreshWholeScreen();

    const std::vector<std::shared_ptr<OAEventInvitedContactsCell>>& cells() const { return cells_; }
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::View>& failureView() const { return failureView_; }

    // --- Table ---
    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(cells_.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath& path) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath& path) override;
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 0.0; }

    void loadView() override;
    void viewDidLoad() override;

private:
    std::shared_ptr<OAEvent> event_;
    std::shared_ptr<OAEventInvitedContactsCell> acceptedCell_;
    std::shared_ptr<OAEventInvitedContactsCell> rejectedCell_;
    std::shared_ptr<OAEventInvitedContactsCell> unknownStatusCell_;
    std::vector<std::string> acceptedInvitees_;
    std::vector<std::string> rejectedInvitees_;
    std::vector<std::string> unknownStatusInvitees_;
    std::vector<std::shared_ptr<OAEventInvitedContactsCell>> cells_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::View> failureView_;
};
