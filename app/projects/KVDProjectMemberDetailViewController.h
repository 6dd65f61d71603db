/*
 * Declares the screen for one project member, a table for which the controller is both data source
 * and delegate. The caller hands in a project container and a contact; both start out null and are
 * held by shared ownership, so they live at least as long as the controller does. Table, cells and
 * quit label are kept as members as well, so they outlast the calls that set them.
 */
#pragma once
#include <memory>

#include "SDK/customViews/KVDViewController.h"
#include "platform/ui/TableView.h"

// Both classes are used here only through shared_ptr, so forward declarations suffice; code that
// calls into them includes their own headers.
class Contact;
class KVDProjectMemberContainer;

namespace platform {
class Label;
}

// One member of a project or team: who they are, their role (a leader
// changes it), and leaving (oneself) or removing (a leader, for another).
class KVDProjectMemberDetailViewController : public KVDViewController,
                                             public platform::TableViewDataSource,
                                             public platform::TableViewDelegate {
public:
    static constexpr const char* kTitle = "成员信息";
    static constexpr const char* kQuitDone = "退出成功";
    static constexpr const char* kRemoveDone = "移除成功";
    static constexpr const char* kCancel = "取消";

    // Only stores the pointer: nothing is reloaded, so a container set after the table has been
    // filled does not show by itself.
    void setDataModel(std::shared_ptr<KVDProjectMemberContainer> container) { dataModel_ = std::move(container); }
    void setSelectUser(std::shared_ptr<Contact> user) { selectUser_ = std::move(user); }
    const std::shared_ptr<Contact>& selectUser() const { return selectUser_; }
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::Label>& quitGroupLabel() const { return quitGroupLabel_; }
    bool showsSelf() const;
    // "退出%@" or "从%@中移除".
    std::string footerText() const;
    // The question asked before leaving or removing, and its confirming button.
    std::string confirmQuestion() const;
    std::string confirmButtonTitle() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfSections(platform::TableView&) override;
    // One row in each section, so the section number alone tells which row a path means.
    int numberOfRows(platform::TableView&, int) override { return 1; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int section) override;
    // Practically no gap below a section, while the height stays above zero.
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0.01; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    bool canChangeMembers() const;
    void askBeforeLeavingOrRemoving();
    void leaveOrRemove();

    std::shared_ptr<KVDProjectMemberContainer> dataModel_;
    std::shared_ptr<Contact> selectUser_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::TableViewCell> headerCell_;
    std::shared_ptr<platform::TableViewCell> footerCell_;
    std::shared_ptr<platform::Label> quitGroupLabel_;
};
