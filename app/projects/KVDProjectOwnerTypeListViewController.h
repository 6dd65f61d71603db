/*
 * Declares a chooser that offers "无" and the user's teams. The caller sets the current owner's id
 * and a finish block before showing it; the team list is fetched by the screen itself once its
 * view loads.
 */
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SDK/customViews/KVDViewController.h"
#include "platform/ui/TableView.h"

class KVDProjectTeam;

// Chooses the team that owns a project, or none ("无"), from the user's teams.
class KVDProjectOwnerTypeListViewController : public KVDViewController,
                                              public platform::TableViewDataSource,
                                              public platform::TableViewDelegate {
public:
    static constexpr const char* kTitle = "共享给团队";
    static constexpr const char* kHeader = "选择该项目的所有者";
    static constexpr const char* kNoTeam = "无";

    // Receives the chosen team, nullptr for none.
    void setFinishBlock(std::function<void(std::shared_ptr<KVDProjectTeam>)> block) { finishBlock_ = std::move(block); }
    // An empty id means no owner and matches the "无" row. The table is not reloaded here, so set
    // it before the screen is shown.
    void setOwnerTeamID(std::string id) { ownerTeamID_ = std::move(id); }
    const std::string& ownerTeamID() const { return ownerTeamID_; }
    const std::vector<std::shared_ptr<KVDProjectTeam>>& ownerList() const { return ownerList_; }
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }

    void viewDidLoad() override;

    // One more than the teams, for "无": three teams give four rows, and an empty list still gives
    // one.
    int numberOfRows(platform::TableView&, int) override { return int(ownerList_.size()) + 1; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 33; }
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0.1; }
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    std::function<void(std::shared_ptr<KVDProjectTeam>)> finishBlock_;
    std::string ownerTeamID_;
    // Empty until the query has answered; its order is the order of the rows after "无".
    std::vector<std::shared_ptr<KVDProjectTeam>> ownerList_;
    // Null until viewDidLoad has run.
    std::shared_ptr<platform::TableView> tableView_;
};

