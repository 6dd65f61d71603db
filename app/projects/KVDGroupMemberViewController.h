#pragma once
#include <memory>

#include "SDK/customViews/KVDViewController.h"
#include "contacts/Contact.h"
#include "platform/ui/TableView.h"

class KVDProjectMemberContainer;

// The members of a project or team, leaders first; a leader adds members
// through the contact picker. A tapped member opens their detail.
class KVDGroupMemberViewController : public KVDViewController,
                                     public platform::TableViewDataSource,
                                     public platform::TableViewDelegate {
public:
    static constexpr const char* kProjectPageCode = "M00067";
    static constexpr const char* kTeamPageCode = "M00072";
    static constexpr double kRowHeight = 66;

    void setDataModel(std::shared_ptr<KVDProjectMemberContainer> container) { dataModel_ = std::move(container); }
    const std::shared_ptr<KVDProjectMemberContainer>& dataModel() const { return dataModel_; }
    const Contact::List& allMembers() const { return allMembers_; }
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }

    void addingRightButtonAction();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfRows(platform::TableView&, int) override { return int(allMembers_.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 25; }
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0.01; }
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    std::shared_ptr<KVDProjectMemberContainer> dataModel_;
    Contact::List allMembers_;
    std::shared_ptr<platform::TableView> tableView_;
};
