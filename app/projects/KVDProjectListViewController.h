#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SDK/NetClient/QRBStatusCode.h"
#include "SDK/customViews/KVDViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

class KVDProject;
class KVDProjectTeam;
class KVDTomato;

namespace platform {
class BarButtonItem;
class Image;
}

// The project module's list: starred projects, the user's own, then one
// section per team. A tapped project opens its board; the plus opens the
// create screen; the search bar opens the project search.
class KVDProjectListViewController : public KVDViewController,
                                     public platform::TableViewDataSource,
                                     public platform::TableViewDelegate,
                                     public platform::SearchBarDelegate {
public:
    using Projects = std::vector<std::shared_ptr<KVDProject>>;
    using Teams = std::vector<std::shared_ptr<KVDProjectTeam>>;
    using Sections = std::vector<std::shared_ptr<KVDTomato>>;

    static constexpr const char* kTitle = "项目";
    static constexpr const char* kStarredTitle = "星标项目";
    static constexpr const char* kPersonalTitle = "我的项目";
    static constexpr const char* kEmptyText = "暂无项目";
    static constexpr const char* kUsageCode = "M00063";
    static constexpr double kHeaderHeight = 20;
    static constexpr double kEmptyHeaderHeight = 0.1;

    KVDProjectListViewController();
    ~KVDProjectListViewController() override;

    // Starred, personal (both always there), then each team whose projects
    // are all real projects, in the order given, from the reply of
    // queryAllProjectsThenDo. The sections keep the reply and make a row's
    // project when it is first asked for.
    static Sections sectionsFor(const std::shared_ptr<const Json>& reply);

    void loadProjects();
    const Sections& allProjects() const { return allProjects_; }
    bool firstTimePresent() const { return firstTimePresent_; }
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::SearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<platform::View>& emptyCell() const { return emptyCell_; }
    std::shared_ptr<platform::BarButtonItem> addButton() const { return addButton_; }
    void addButtonClicked();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int section) override;
    std::optional<double> heightForFooter(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int section) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;
    bool searchBarShouldBeginEditing(platform::SearchBar&) override;

private:
    void takeLoad(const std::shared_ptr<const Json>& reply, const std::optional<std::string>& message, StatusKind kind);
    void updateEmptyCell();

    bool firstTimePresent_ = true;
    bool tooOld_ = false;
    Sections allProjects_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::SearchBar> searchBar_;
    std::shared_ptr<platform::View> emptyCell_;
    std::shared_ptr<platform::BarButtonItem> addButton_;
    std::shared_ptr<platform::Image> starImage_;
};
