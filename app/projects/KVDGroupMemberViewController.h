/*
 * Declares a member list that works for either kind of container, project or team, and is its own
 * data source, delegate and search handler. The caller sets the container before showing the
 * screen. The lists below it are derived: one copied from the container at each appearance, the
 * others worked out from that copy when a search runs.
 */
#pragma once
#include <memory>

#include "SDK/customViews/KVDViewController.h"
#include "contacts/Contact.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"

class KVDProjectMemberContainer;

// The members of a project or team, leaders first; a leader adds members
// through the contact picker. A tapped member opens their detail. The bar
// above the list finds members by name, pinyin, initials or mobile.
class KVDGroupMemberViewController : public KVDViewController,
                                     public platform::TableViewDataSource,
                                     public platform::TableViewDelegate,
                                     public platform::SearchBarDelegate,
                                     public platform::SearchDisplayDelegate {
public:
    // viewDidLoad reports one of these two codes, chosen by whether the container is a project.
    static constexpr const char* kProjectPageCode = "M00067";
    static constexpr const char* kTeamPageCode = "M00072";
    // Also used by the cell to lay out its labels, so rows and labels change height together.
    static constexpr double kRowHeight = 66;
    static constexpr const char* kSearchPlaceholder = "搜索";

    // Later calls change the member list at the next appearance, but the title stays as
    // viewDidLoad set it.
    void setDataModel(std::shared_ptr<KVDProjectMemberContainer> container) { dataModel_ = std::move(container); }
    const std::shared_ptr<KVDProjectMemberContainer>& dataModel() const { return dataModel_; }
    const Contact::List& allMembers() const { return allMembers_; }
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::SearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<platform::SearchDisplayController>& searchDisplay() const { return searchDisplay_; }
    // The members the search text finds, in the list's order.
    const Contact::List& foundMembers() const { return foundMembers_; }

    // Does nothing without a container.
    void addingRightButtonAction();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Depends on the table asking: with 30 members and 2 hits, the main table gets 30 and the
    // results table 2.
    int numberOfRows(platform::TableView& table, int) override { return int(membersOf(table).size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    // Must stay equal to the height of the view built in viewForHeader.
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 25; }
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0.01; }
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

    void searchBarTextDidBeginEditing(platform::SearchBar&) override;
    void searchBarTextDidEndEditing(platform::SearchBar&) override;
    void searchDisplayControllerWillBeginSearch(platform::SearchDisplayController&) override;
    void searchDisplayControllerWillEndSearch(platform::SearchDisplayController&) override;
    bool shouldReloadTableForSearchString(platform::SearchDisplayController&, const std::string& text) override;

private:
    // Every row lookup should go through this; indexing allMembers_ directly would pick the wrong
    // person for a tap in the results.
    const Contact::List& membersOf(const platform::TableView& table) const;
    // Replaces foundMembers_ but reloads no table.
    void filterMembers(const std::string& text);

    // May be null, in which case the list is empty and adding is not offered.
    std::shared_ptr<KVDProjectMemberContainer> dataModel_;
    // A copy of the list as of the last appearance, which later changes to the container's list
    // don't reach.
    Contact::List allMembers_;
    // Points to the same contacts as allMembers_, null entries left out.
    Contact::List foundMembers_;
    // The members as the search reads them, pinyin worked out.
    Contact::List searchRows_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::SearchBar> searchBar_;
    // Created in viewDidLoad, hence the null tests in methods that could run earlier.
    std::shared_ptr<platform::SearchDisplayController> searchDisplay_;
};
