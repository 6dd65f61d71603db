#pragma once
#include "baseViewController/QZViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"

#include <functional>
#include <memory>
#include <vector>

class QZInviteItem;

// The join requests in one state (待审核, 已通过, 已拒绝), fetched each time
// the list shows, with approve and reject on pending ones. Main thread.
class QZInviteResultListVC : public QZViewController, public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    QZInviteResultListVC();
    static void registerScreen();

    // The list's title for a state; "" for another code.
    static std::string titleForState(int state);
    // POST "user/approve" or "user/reject"; the completion gets the updated
    // request on success, nothing on failure (whose message is shown).
    static void review(const std::string& itemId, bool approve, std::function<void(const Json* updated)> completion);

    int inviteType() const { return inviteType_; }
    void setInviteType(int type) { inviteType_ = type; }
    const std::vector<std::shared_ptr<QZInviteItem>>& items() const { return items_; }
    const std::shared_ptr<platform::View>& blankParentView() const { return blankParentView_; }
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void requestData();
    void process(const std::shared_ptr<QZInviteItem>& item, bool pass);

    int numberOfSections(platform::TableView&) override { return static_cast<int>(items_.size()); }
    int numberOfRows(platform::TableView&, int) override { return 1; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return 57; }
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 10; }
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0.01; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    int inviteType_ = 0;
    std::vector<std::shared_ptr<QZInviteItem>> items_;
    std::shared_ptr<platform::View> blankParentView_;
    std::shared_ptr<platform::TableView> tableView_;
};
