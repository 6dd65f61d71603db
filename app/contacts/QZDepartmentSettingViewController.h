#pragma once
#include "SDK/NetClient/ApiTypes.h"
#include "baseViewController/QZGetTextViewController.h"
#include "chat/QZChatRoomSettingViewController.h"
#include "contacts/Contact.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// "部门资料": a department's name, manager and members. Administrators
// rename it, choose the manager and delete it; administrators and the
// department's own manager add and remove members. Every change goes to the
// server first ("organizations/<id>", one key at a time). Main thread.
class QZDepartmentSettingViewController : public QZChatRoomSettingViewController {
public:
    static constexpr const char* kTitle = "部门资料";
    // One tap guard for every department profile and creation screen.
    static constexpr double kTapGap = 0.3;

    QZDepartmentSettingViewController();

    void setDepartment(std::shared_ptr<Contact> department);
    const std::shared_ptr<Contact>& department() const { return department_; }
    const std::string& navTitle() const { return navTitle_; }
    void setNavTitle(std::string title) { navTitle_ = std::move(title); }
    const std::string& managerId() const { return managerId_; }
    void setManagerId(std::string id) { managerId_ = std::move(id); }
    const std::string& managerFullname() const { return managerFullname_; }

    // PUT "organizations/<id>" with {key: value} through the client itself;
    // an empty key or no value answers "本地参数检查失败" at once.
    static void department(const std::string& departmentId, const std::string& key, const Json& value, ApiCompletion success);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void updateFromLocal() override;
    void update() override;
    bool hasEditRight() const;
    void changeTitle(const std::string& text, ApiCompletion success);
    virtual void onChangeManager();
    virtual void onAddUser(const std::vector<std::string>& ids, ApiCompletion thenDo);
    void onMemberDelete(const std::shared_ptr<QPAddressBookUser>& user) override;
    void addUser() override;
    void deleteUser() override;
    void dismissDepartment();
    std::vector<std::string> getAllUsers() const;
    // Chosen in the picker (the shell's contact picker calls this too).
    void chooseManager(const std::string& userId);

    bool isQunzu(std::size_t index) const override;
    int getOwnerType(std::size_t index) const override { return isQunzu(index) ? 2 : 0; }
    bool canDeleted(const std::string& userId) const override { return userId != managerId_; }
    bool userIconsCollectionViewNeedAddButton(OAUserIconsCollectionView&) override { return hasEditRight(); }
    bool userIconsCollectionViewNeedDeleteButton(OAUserIconsCollectionView&) override { return hasEditRight(); }
    void getTextViewControllerDidEnterText(QZGetTextViewController& editor) override;

    int numberOfSections(platform::TableView&) override { return 3; }
    int numberOfRows(platform::TableView&, int) override { return 1; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 10; }
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

protected:
    // The profile's own rows (section 0 name, 1 manager, 2 the grid).
    std::shared_ptr<platform::TableViewCell> profileCell(int section);
    // A tap on one of the profile's rows, behind the shared guard.
    void tapProfileRow(platform::TableView& table, const platform::IndexPath& indexPath, int section);
    void openRenameEditor();
    void openManagerPicker();
    void createTableFooter() override;

    std::string managerId_;
    std::string managerFullname_;
    std::string navTitle_;
    std::shared_ptr<Contact> department_;
};
