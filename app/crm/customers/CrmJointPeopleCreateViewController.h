#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"

class OAProfileIconRectView;
class QPAddressBookUser;
class QZContactBookViewController;
namespace platform {
class GestureRecognizer;
}

// Where the tiles of the avatar grid stand: one count of tiles per row for
// the rows and the columns alike, so that the last tile of a row never
// leaves the screen; the gaps between tiles share what is left of the width.
struct CrmJointGridLayout {
    static constexpr double kTile = 70;
    static constexpr double kRowHeight = 80;
    static constexpr double kMargin = 10;

    explicit CrmJointGridLayout(double width);
    int perRow() const { return perRow_; }
    // rows × 80 + 20 for n tiles.
    double height(std::size_t tiles) const;
    platform::Rect frameOf(std::size_t index) const;

private:
    int perRow_ = 1;
    double step_ = kTile;
};

// The departments of a person as one text: the organisation itself left
// out, and of two listed departments where one is the other's direct
// parent, only the inner one; names joined with "、" in list order.
std::string crmJointDepartmentText(const std::vector<std::string>& departmentIds, const std::string& organizationId,
    const std::function<std::string(const std::string& id)>& parentOf,
    const std::function<std::string(const std::string& id)>& nameOf);

// The owner and the joint followers of one customer: the owner row with its
// change button, a grid of the followers' avatars with "+" and "-" tiles
// for those who may change them, and delete mode. A change of the owner
// hands the customer over and leaves the customer's screens; adding or
// removing followers calls `refresh` once the screen is left. Main thread.
class CrmJointPeopleCreateViewController : public QZViewController,
                                           public platform::TableViewDataSource,
                                           public platform::TableViewDelegate {
public:
    static constexpr const char* kTitleFormat = "联合跟进人(%lu)";
    static constexpr const char* kOwnerSection = "负责人";
    static constexpr const char* kJointSection = "联合跟进人";
    static constexpr const char* kAddPickerTitle = "添加联合跟进人";
    static constexpr const char* kOwnerPickerTitle = "选择负责人";
    static constexpr const char* kConfirmOwnerFormat = "确认变更%@为负责人？";
    static constexpr const char* kOwnerChanged = "负责人变更成功";
    static constexpr const char* kJointChangeCode = "JOINT_CHANGE";
    static constexpr const char* kOwnerChangeCode = "OWNER_CHANGE";
    static constexpr const char* kAddMarker = "+";
    static constexpr const char* kDeleteMarker = "-";
    static constexpr const char* kCustomerChanged = "crmCustomerChanged";
    static constexpr double kMessageSeconds = 2;
    static constexpr double kCustomerChangedDelay = 1;
    static constexpr double kOwnerRowHeight = 70;
    static constexpr double kHeaderHeight = 24;

    CrmJointPeopleCreateViewController();
    ~CrmJointPeopleCreateViewController() override;

    // --- Set by the opener ---
    // The customer: whole numbers only reach a path.
    const std::optional<std::int64_t>& CustomerId() const { return customerId_; }
    void setCustomerId(std::optional<std::int64_t> id) { customerId_ = id; }
    // Called when the screen leaves its stack after followers changed.
    void setRefresh(std::function<void()> refresh) { refresh_ = std::move(refresh); }
    const std::function<void()>& refresh() const { return refresh_; }
    // A record handed in before loading is shown without a request:
    // "principals" (user ids), "owner", "isModifyJoint", "isModifyOwner".
    const Json& jointFollowupDic() const { return jointFollowupDic_; }
    void setJointFollowupDic(Json dic) { jointFollowupDic_ = std::move(dic); }

    // --- State ---
    const std::vector<std::string>& userIds() const { return userIds_; }
    const std::shared_ptr<QPAddressBookUser>& ownerUser() const { return ownerUser_; }
    bool hasEditRight() const { return isModifyJoint_; }
    bool isModifyOwner() const { return isModifyOwner_; }
    const std::string& managerId() const { return managerId_; }
    const std::string& managerFullname() const { return managerFullname_; }
    bool isDeleting() const { return isDeleting_; }
    void setIsDeleting(bool on);
    bool isChanged() const { return isChanged_; }
    // The ids of the grid: the followers, then "+" and "-" for an editor.
    std::vector<std::string> displayList() const;
    const std::vector<std::shared_ptr<OAProfileIconRectView>>& iconsArray() const { return iconsArray_; }
    std::shared_ptr<platform::View> headSetView() const { return headSetView_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    // Whether a follower may be removed: all but the user picked as owner.
    bool canDeleted(const std::string& userId) const;

    // --- Actions ---
    void loadJointPeople();
    void addUser();
    void deleteUser();
    void tapOnBackground();
    void onMemberDelete(const std::string& userId);
    void showOwnerList();
    // The picked owner: asks the server to hand the customer over.
    void onChangeManager(const std::shared_ptr<QPAddressBookUser>& user);
    // The pickers while they are open.
    std::shared_ptr<QZContactBookViewController> addPicker() const { return addPicker_.lock(); }
    std::shared_ptr<QZContactBookViewController> ownerPicker() const { return ownerPicker_.lock(); }

    // --- View controller ---
    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // --- Table ---
    int numberOfSections(platform::TableView&) override { return 2; }
    int numberOfRows(platform::TableView&, int) override { return 1; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath& path) override;
    std::optional<double> heightForHeader(platform::TableView&, int) override { return kHeaderHeight; }
    std::shared_ptr<platform::View> viewForHeader(platform::TableView& table, int section) override;
    bool shouldHighlightRow(platform::TableView&, const platform::IndexPath&) override { return false; }

    // Registers the screen under its class name (made with a
    // CrmJointPeopleRequest).
    static void registerScreen();

private:
    std::shared_ptr<CrmJointPeopleCreateViewController> self();
    std::optional<std::string> customerPath() const;
    void showRecord(const Json& item, const std::vector<std::string>& principalIds, bool modifyJoint, bool modifyOwner);
    void layoutUI();
    void populate();
    void update();
    void sendJointAdd(const std::vector<std::string>& picked);
    void confirmOwner(const std::string& pickedId);
    void ownerChanged();
    std::string departmentText() const;

    std::optional<std::int64_t> customerId_;
    std::function<void()> refresh_;
    Json jointFollowupDic_;
    std::vector<std::string> userIds_;
    std::shared_ptr<QPAddressBookUser> ownerUser_;
    bool isModifyJoint_ = false;
    bool isModifyOwner_ = false;
    std::string managerId_;
    std::string managerFullname_;
    bool isDeleting_ = false;
    bool isChanged_ = false;
    std::vector<std::shared_ptr<OAProfileIconRectView>> iconsArray_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::View> headSetView_;
    std::weak_ptr<QZContactBookViewController> addPicker_;
    std::weak_ptr<QZContactBookViewController> ownerPicker_;
    // One request of each kind on its way at a time: a second tap while
    // one waits sends nothing.
    bool adding_ = false;
    std::vector<std::string> removing_;
    bool changingOwner_ = false;
};
