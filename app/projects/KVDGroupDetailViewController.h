/*
 * Declares a screen that acts as data source and delegate of its own table. A caller provides a
 * team or just an id before the view loads; after that the screen queries, redraws and closes
 * itself when the team can't be shown. Loading and drawing are separate steps: load() changes
 * theTeam_, refresh() only reads it.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "baseViewController/QZViewController.h"
#include "platform/ui/TableView.h"

class KVDGroupDetailHeaderCell;
class KVDProjectTeam;

// One project team: its members as avatars under a count, and its projects.
// A leader adds members and creates projects in the team; anybody opens a
// member, the full member list or a project. Loads the team cached first,
// then from the server.
class KVDGroupDetailViewController : public QZViewController,
                                     public platform::TableViewDataSource,
                                     public platform::TableViewDelegate {
public:
    // Serves both as the key in the screen registry and as the name given to the base class.
    static constexpr const char* kClassName = "KVDGroupDetailViewController";
    // Takes one size_t. A longer text must still fit the 64-byte buffer in refresh().
    static constexpr const char* kMembersFormat = "团队成员 %zu";
    static constexpr const char* kProjectsTitle = "项目";
    static constexpr const char* kInvalidTeam = "本地参数验证失败";
    static constexpr const char* kSyncing = "正在同步 请稍等";
    static constexpr double kMessageSeconds = 1;
    // Equal to kMessageSeconds, so the screen waits as long as the message is asked to stay.
    static constexpr double kCloseDelay = 1;
    static constexpr double kProjectRowHeight = 66;
    static constexpr double kProjectHeaderHeight = 25;

    static void registerScreen();

    KVDGroupDetailViewController();
    ~KVDGroupDetailViewController() override;

    // Stores the team and nothing more; once the view is loaded, refresh() has to follow for it to
    // show.
    void setTheTeam(const std::shared_ptr<KVDProjectTeam>& team) { theTeam_ = team; }
    // A team known only by its id, loaded when the view loads.
    void setTheTeamId(const std::string& teamId);
    const std::shared_ptr<KVDProjectTeam>& theTeam() const { return theTeam_; }
    bool canChangeMembers() const;

    void load();
    // Redraws from theTeam_ without a query.
    void refresh() override;
    void addingRightButtonAction();
    void checkAllMemberAction();
    void addMemberButtonClicked();
    void userIconClicked(const std::string& userId);

    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<KVDGroupDetailHeaderCell>& headerCell() const { return headerCell_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath& path) override;
    std::optional<double> heightForHeader(platform::TableView&, int section) override;
    std::optional<double> heightForFooter(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView& table, int section) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

private:
    void closeLater();

    // Null until a setter runs, so most methods test it first.
    std::shared_ptr<KVDProjectTeam> theTeam_;
    std::shared_ptr<platform::TableView> tableView_;
    // Created in viewDidLoad and null before that.
    std::shared_ptr<KVDGroupDetailHeaderCell> headerCell_;
    // True from the first appearance on, even while the screen is covered.
    bool appearing_ = false;
};
