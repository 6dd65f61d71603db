#pragma once
#include "baseViewController/QZViewController.h"
#include "contacts/QZOptionTableViewCell.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>

class QPAddressBookUser;

// "资料设置": what an administrator changes for another member: the
// profile, the administrator role, whether the account is enabled, and
// deletion. The server decides first; the record follows only on success
// and the switches are reloaded from it either way. Main thread.
class QZOtherDetailSetting : public QZViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate,
                             public QZOptionTableViewCellDelegate {
public:
    static constexpr const char* kTitle = "资料设置";
    static constexpr const char* kBlockQuestion = "此员工账号关闭后，将无法登录。可进入员工资料页，重新启用";

    QZOtherDetailSetting();
    static void registerScreen();

    const std::string& userId() const { return userId_; }
    void setUserId(std::string userId) { userId_ = std::move(userId); }
    bool isCurrentUser() const;
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void BlockUser(bool enable);
    void DeleteAccount();
    void didTapSwitch(QZOptionTableViewCell& cell) override;
    void onContactChange();

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int) override { return 1; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int section) override { return section == 3 ? 60 : 0.1; }
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 8; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    std::shared_ptr<QPAddressBookUser> viewer() const;
    std::shared_ptr<QPAddressBookUser> target() const;

    std::string userId_;
    std::shared_ptr<platform::TableView> tableView_;
};
