#pragma once
#include "contacts/QZDepartmentSettingViewController.h"

#include <functional>
#include <string>

// "创建部门": the parent, name, manager and members gathered on the screen
// and sent in one POST "organizations"; the new department is in the
// directory at once. Nothing reaches the server before "创建". Main thread.
class QZDepartmentCreateViewController : public QZDepartmentSettingViewController {
public:
    QZDepartmentCreateViewController();

    const std::string& parentDepId() const { return parentDepId_; }
    void setParentDepId(std::string id) { parentDepId_ = std::move(id); }
    void setDidCreateDepartment(std::function<void()> block) { didCreateDepartment_ = std::move(block); }

    void viewDidLoad() override;
    void delayLoad() override { }
    void update() override;
    void onChangeManager() override;
    void onAddUser(const std::vector<std::string>& ids, ApiCompletion thenDo) override;
    void onMemberDelete(const std::shared_ptr<QPAddressBookUser>& user) override;
    void getTextViewControllerDidEnterText(QZGetTextViewController& editor) override;
    void onChangeTitle(const std::string& text);
    void createConfirm();

    int numberOfSections(platform::TableView&) override { return 4; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    std::string parentDepId_;
    std::function<void()> didCreateDepartment_;
};
