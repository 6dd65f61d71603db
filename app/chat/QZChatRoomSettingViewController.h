#pragma once
#include "baseViewController/QZViewController.h"
#include "chat/OAUserIconsCollectionView.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The settings of a group conversation ("群资料"): the member grid as the
// table's header over the group's rows. Subclasses (the department
// profile) replace the loading, the rows and what the grid's buttons do;
// this base holds the shared state, the grid's wiring and the delayed
// first load. Main thread.
class QZChatRoom;
class Status;
class Thread;

class QZChatRoomSettingViewController : public QZViewController,
                                        public platform::TableViewDataSource,
                                        public platform::TableViewDelegate,
                                        public OAUserIconsCollectionViewDataSource,
                                        public OAUserIconsCollectionViewRefreshDelegate {
public:
    QZChatRoomSettingViewController();

    // The settings of a conversation, pushed on the room's navigation
    // stack: this screen for groups and departments ("1", "11"), the
    // one-to-one screen for users and the assistant ("2", "7"); nothing
    // for any other kind (null then).
    static std::shared_ptr<QZChatRoomSettingViewController> SettingViewControllerWithThread(
        const std::shared_ptr<Thread>& thread, const std::shared_ptr<QZChatRoom>& chatRoomController,
        const std::shared_ptr<Status>& markStatus);
    // Creates a chat group of the ids with a name made of the first
    // colleagues' names. The completion gets {"groupId", "groupName",
    // "groupMemberCount"}, or null when the server did not make one.
    static void createGroup(const std::vector<std::string>& userIds, std::function<void(const Json* result)> successBlcok);

    void viewDidLoad() override;

    // --- Loading ---
    // Shows the loading indicator; shortly after, the local data, then the
    // server's when the members or the title are missing.
    virtual void delayLoad();
    virtual void updateFromLocal() { }
    virtual void update() { }
    // Takes {"data": {"name": …}}: the name shown, then the grid and rows.
    void populate(const Json& dictionary);
    virtual void reloadHeadSetView();

    // --- Members ---
    virtual void addUser() { }
    virtual void onMemberDelete(const std::shared_ptr<QPAddressBookUser>&) { }
    virtual bool isQunzu(std::size_t index) const { return index == 0; }
    virtual int getOwnerType(std::size_t index) const { return isQunzu(index) ? 1 : 0; }
    virtual bool canDeleted(const std::string& userId) const;
    bool isDeleting() const { return isDeleting_; }
    void setIsDeleting(bool deleting);

    // --- State ---
    const std::string& groupId() const { return groupId_; }
    void setGroupId(std::string id) { groupId_ = std::move(id); }
    const std::string& groupName() const { return groupName_; }
    void setGroupName(std::string name) { groupName_ = std::move(name); }
    // The name as last loaded; the rename editor starts with it.
    const std::string& groupTitle() const { return groupTitle_; }
    void setGroupTitle(std::string title) { groupTitle_ = std::move(title); }
    const std::vector<std::string>& userIds() const { return userIds_; }
    void setUserIds(std::vector<std::string> ids) { userIds_ = std::move(ids); }
    bool isAdmin() const { return isAdmin_; }
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<OAUserIconsCollectionView>& headSetView() const { return headSetView_; }

    // --- Grid ---
    std::vector<std::string> userIconsCollectionViewGetUserIdArr(OAUserIconsCollectionView&) override { return userIds_; }
    bool userIconsCollectionViewNeedDeleteBadgeForUser(OAUserIconsCollectionView&, const std::string& userId) override;
    int userIconsCollectionViewGetOwnerTypeOfUserAt(OAUserIconsCollectionView&, std::size_t index) override { return getOwnerType(index); }
    void userIconsCollectionViewOnClickOfUser(OAUserIconsCollectionView&, const std::string& userId) override;
    void userIconsCollectionViewOnDeleteClickOfUser(OAUserIconsCollectionView&, const std::shared_ptr<QPAddressBookUser>& user) override;
    void userIconsCollectionViewAddUser(OAUserIconsCollectionView&) override { addUser(); }
    void userIconsCollectionViewDeleteUserBegin(OAUserIconsCollectionView&) override { setIsDeleting(!isDeleting_); }
    void userIconsCollectionViewDeleteUserEnd(OAUserIconsCollectionView&) override { setIsDeleting(false); }
    void refreshParentViewFrameWithHeight(double) override { }

    // --- Table (the subclass fills it) ---
    int numberOfRows(platform::TableView&, int) override { return 0; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;

protected:
    std::string groupId_;
    std::string groupName_;
    std::string groupTitle_;
    std::vector<std::string> userIds_;
    bool isAdmin_ = false;
    bool isDeleting_ = false;
    std::shared_ptr<const Json> data_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<OAUserIconsCollectionView> headSetView_;
};
