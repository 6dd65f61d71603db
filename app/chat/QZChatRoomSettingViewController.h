#pragma once
#include "SDK/NetClient/ApiTypes.h"
#include "baseViewController/QZGetTextViewController.h"
#include "baseViewController/QZViewController.h"
#include "chat/OAUserIconsCollectionView.h"
#include "contacts/QZOptionTableViewCell.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QZChatRoom;
class Status;
class Thread;
namespace platform {
class Button;
class Label;
}

// The settings of a group conversation ("群资料"): the member grid with the
// member count over the group's rows (name, files, do-not-disturb, pin) and
// the owner's dismiss or a member's quit button. What the screen shows comes
// from the store first; a chat group is then always asked of the server,
// which alone says who owns it. The one-to-one settings and the department
// profile subclass it: they replace the header, the loading, the rows and
// what the grid's buttons do. Main thread.
class QZChatRoomSettingViewController : public QZViewController,
                                        public platform::TableViewDataSource,
                                        public platform::TableViewDelegate,
                                        public OAUserIconsCollectionViewDataSource,
                                        public OAUserIconsCollectionViewRefreshDelegate,
                                        public QZGetTextViewControllerDelegate,
                                        public QZOptionTableViewCellDelegate {
public:
    static constexpr const char* kTitle = "群资料";
    static constexpr const char* kNibName = "QZChatRoomSettingViewController";
    static constexpr double kRowHeight = 44;
    static constexpr double kSectionHeaderHeight = 30;
    static constexpr double kMemberRowHeight = 48;
    static constexpr std::size_t kNameMaxLength = 32;
    static constexpr const char* kThreadUpdateNotificationKey = "kThreadUpdateNotificationKey";
    static constexpr const char* kRejectGroupMsgNotificationName = "rejectGroupMsgNotificationName";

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
    // The default name of a group of these ids: up to three colleagues'
    // names (the signed-in user skipped), " ..." after the third from five ids.
    static std::string defaultGroupName(const std::vector<std::string>& userIds);
    // PUT "chats/<id>" with {key: value}.
    static void group4(const std::string& groupId, const std::string& key, const Json& value, ApiCompletion block);

    // What the settings need of the directory, which sits above the chat;
    // the contacts screens fill it at start-up. Empty members fall back on
    // the directory's lookups (a department then without its sub-departments).
    struct Directory {
        // Member ids of a group or department, sub-departments' included.
        std::function<std::vector<std::string>(const std::string& id)> flatMemberIds;
        std::function<void(const std::string& id, const std::string& newName)> changeContactName;
        // The full member list of a group; onRemoved gets the ids of the
        // members its owner removed there.
        std::function<std::shared_ptr<platform::ViewController>(const std::string& groupId, bool isOwned,
            std::function<void(const std::vector<std::string>& removedIds)> onRemoved)>
            memberList;
        // The contact book picking users, the locked ids ticked; the
        // completion gets the picked user ids and leaves the picker open.
        std::function<std::shared_ptr<platform::ViewController>(const std::string& title, const std::vector<std::string>& lockedIds,
            bool needFavorite, std::function<void(const std::vector<std::string>& pickedIds)> completion)>
            memberPicker;
    };
    static Directory& directory();

    void viewDidLoad() override;

    // --- Loading ---
    virtual void setHeader();
    // Shows the loading indicator; shortly after, the local data, then the
    // server's for a chat group or when the members or the title are missing.
    virtual void delayLoad();
    virtual void updateFromLocal();
    virtual void update();
    // Takes {"data": {"name": …}}: the name shown, then the grid and rows.
    virtual void populate(const Json& dictionary);
    virtual void reloadHeadSetView();
    virtual void createTableFooter();

    // --- Members ---
    virtual void addUser();
    virtual void deleteUser();
    virtual void onMemberDelete(const std::shared_ptr<QPAddressBookUser>& user);
    // Adds the picked ids that are not members yet (maybe none).
    void addPickedUsers(const std::vector<std::string>& pickedIds);
    void moreAction();
    virtual bool isQunzu(std::size_t index) const { return index == 0; }
    virtual int getOwnerType(std::size_t index) const { return isQunzu(index) ? 1 : 0; }
    virtual bool canDeleted(const std::string& userId) const;
    bool isDeleting() const { return isDeleting_; }
    void setIsDeleting(bool deleting);
    void tapOnBackground() { setIsDeleting(false); }

    // --- Leaving ---
    void quitAndDismiss();
    void quitGroupWithSuccessMessage(const std::string& text);
    void deleteGroupWithSuccessMessage(const std::string& text);

    // --- State ---
    const std::string& groupId() const { return groupId_; }
    void setGroupId(std::string id) { groupId_ = std::move(id); }
    const std::shared_ptr<Thread>& thread() const { return thread_; }
    void setThread(std::shared_ptr<Thread> thread) { thread_ = std::move(thread); }
    const std::shared_ptr<Status>& markStatus() const { return markStatus_; }
    void setMarkStatus(std::shared_ptr<Status> status) { markStatus_ = std::move(status); }
    const std::string& groupName() const { return groupName_; }
    void setGroupName(std::string name) { groupName_ = std::move(name); }
    // The name as last loaded; the rename editor starts with it.
    const std::string& groupTitle() const { return groupTitle_; }
    void setGroupTitle(std::string title) { groupTitle_ = std::move(title); }
    const std::vector<std::string>& userIds() const { return userIds_; }
    void setUserIds(std::vector<std::string> ids) { userIds_ = std::move(ids); }
    const std::optional<long long>& pinned() const { return pinned_; }
    const std::optional<long long>& notify() const { return notify_; }
    bool isAdmin() const { return isAdmin_; }
    bool isOwned() const { return isOwned_; }
    bool isGroup() const { return isGroup_; }
    bool isDepart() const { return isDepart_; }
    // The conversation's kind as last loaded ("1", "2", "7", "11").
    const std::string& targetType() const { return targetType_; }
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<OAUserIconsCollectionView>& headSetView() const { return headSetView_; }
    // The member count shown over the grid.
    std::string memberNumText() const;

    // --- Grid ---
    std::vector<std::string> userIconsCollectionViewGetUserIdArr(OAUserIconsCollectionView&) override { return userIds_; }
    bool userIconsCollectionViewNeedAddButton(OAUserIconsCollectionView&) override;
    bool userIconsCollectionViewNeedDeleteButton(OAUserIconsCollectionView&) override;
    bool userIconsCollectionViewNeedDeleteBadgeForUser(OAUserIconsCollectionView&, const std::string& userId) override;
    int userIconsCollectionViewGetOwnerTypeOfUserAt(OAUserIconsCollectionView&, std::size_t index) override { return getOwnerType(index); }
    void userIconsCollectionViewOnClickOfUser(OAUserIconsCollectionView&, const std::string& userId) override;
    void userIconsCollectionViewOnDeleteClickOfUser(OAUserIconsCollectionView&, const std::shared_ptr<QPAddressBookUser>& user) override;
    void userIconsCollectionViewAddUser(OAUserIconsCollectionView&) override { addUser(); }
    void userIconsCollectionViewDeleteUserBegin(OAUserIconsCollectionView&) override { setIsDeleting(!isDeleting_); }
    void userIconsCollectionViewDeleteUserEnd(OAUserIconsCollectionView&) override { setIsDeleting(false); }
    void refreshParentViewFrameWithHeight(double height) override;

    // --- Editor and switches ---
    void getTextViewControllerDidEnterText(QZGetTextViewController& editor) override;
    void didCanceled() override { }
    void didTapSwitch(QZOptionTableViewCell& cell) override;

    // --- Table ---
    int numberOfSections(platform::TableView&) override { return 3; }
    int numberOfRows(platform::TableView&, int section) override { return section == 2 ? 2 : 1; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    std::optional<double> heightForHeader(platform::TableView&, int) override { return kSectionHeaderHeight; }
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

protected:
    bool isOneOneScreen() const;
    // The switch rows of do-not-disturb (row 0) and pin (row 1).
    std::shared_ptr<platform::TableViewCell> switchCell(const platform::IndexPath& indexPath, int row);
    // Ownership and kind from the conversation's type and owner.
    void takeKind(const std::string& targetType, const std::string& ownerId);
    void openRenameEditor();
    std::shared_ptr<QZChatRoomSettingViewController> selfPtr();

    std::string groupId_;
    std::shared_ptr<Thread> thread_;
    std::shared_ptr<Status> markStatus_;
    std::string groupName_;
    std::string groupTitle_;
    std::vector<std::string> userIds_;
    std::optional<long long> pinned_;
    std::optional<long long> notify_;
    std::string targetType_;
    bool isAdmin_ = false;
    bool isOwned_ = false;
    bool isGroup_ = false;
    bool isDepart_ = false;
    bool isDeleting_ = false;
    std::shared_ptr<const Json> data_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<OAUserIconsCollectionView> headSetView_;
    std::shared_ptr<platform::View> headView_;
    std::shared_ptr<platform::View> moreUsersView_;
    std::shared_ptr<platform::Label> memberNum_;
    std::shared_ptr<platform::Button> moreBtn_;
};
