/*
 * Declares a two-row chooser that acts as its own table's data source and delegate. The opener
 * passes in the user, the container and the current role before the screen is shown: the role
 * decides the check mark, and the other two go unchanged into the request that a tap sends. The
 * result comes back through the finish block, which may be left unset.
 */
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "SDK/customViews/KVDViewController.h"
#include "platform/ui/TableView.h"

class Contact;
class KVDProjectMemberContainer;

// Chooses a member's role: member (2) or leader (1). The role is sent at
// once; the screen closes when the server took it.
class KVDMemberRoleListViewController : public KVDViewController,
                                        public platform::TableViewDataSource,
                                        public platform::TableViewDelegate {
public:
    static constexpr const char* kTitle = "可见性";
    static constexpr const char* kHeader = "选择该项目的任务、文件、分享的可见范围和编辑权限";
    static constexpr const char* kMemberTitle = "项目成员";
    static constexpr const char* kMemberDescription = "可以查看和编辑任务，不能更改团队项目设置。";
    static constexpr const char* kLeaderTitle = "项目管理员";
    static constexpr const char* kLeaderDescription = "可以查看和编辑任务，删除成员，并更改项目设置。";

    void setSelectedUser(std::shared_ptr<Contact> user) { selectedUser_ = std::move(user); }
    // Sets only the stored value; a table that is already on screen shows it after its next
    // reload.
    void setSelectedRoleType(std::int64_t role) { selectedRoleType_ = role; }
    std::int64_t selectedRoleType() const { return selectedRoleType_; }
    void setDataModel(std::shared_ptr<KVDProjectMemberContainer> container) { dataModel_ = std::move(container); }
    // Told the role the server took.
    void setFinishBlock(std::function<void(std::int64_t)> block) { finishBlock_ = std::move(block); }
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
    // The role of a row: 2 first, then 1.
    static std::int64_t roleOfRow(int row) { return row == 0 ? 2 : 1; }

    void viewDidLoad() override;

    // Matches roleOfRow, which gives 1 for every row but the first: a third row would repeat the
    // leader role.
    int numberOfRows(platform::TableView&, int) override { return 2; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return 64; }
    // Equal to the height of the view that kvdChooserHeader builds; change the two together.
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 33; }
    // Leaves practically no space below the rows.
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0.1; }
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    // A screen opened without a role marks the member row.
    std::int64_t selectedRoleType_ = 2;
    std::function<void(std::int64_t)> finishBlock_;
    std::shared_ptr<KVDProjectMemberContainer> dataModel_;
    std::shared_ptr<Contact> selectedUser_;
    std::shared_ptr<platform::TableView> tableView_;
};
