#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "platform/foundation/Json.h"

class KVDActivityTableViewDelegator;
class KVDProject;
class QRBUserIconCollectionViewDelegator;

namespace platform {
class BarButtonItem;
class Button;
class CollectionView;
class Label;
class TableView;
}

// The right-hand drawer of a project: its members, its files, its activity
// feed, and bar buttons to close the drawer, star the project, change who
// sees it and edit it. It keeps its own copy of the project, loads it again
// (cached first, then the server's) and announces every valid load, which
// the board uses to refresh itself.
class KVDProjectInfoViewController : public QZViewController {
public:
    static constexpr const char* kClassName = "KVDProjectInfoViewController";
    static constexpr const char* kMembersFormat = "项目成员 %zu";
    static constexpr const char* kFilesTitle = "项目文件";
    static constexpr const char* kStarred = "星标成功";
    static constexpr const char* kUnstarred = "取消星标成功";
    static constexpr const char* kChanged = "修改成功";
    static constexpr const char* kSyncing = "正在同步 请稍等";
    static constexpr const char* kNetDiskScreen = "NetDiskVC";
    static constexpr double kReloadDelay = 0.05;
    static constexpr double kMessageSeconds = 1;
    static constexpr double kSheetWidth = 175;
    static constexpr double kIconWidth = 44;
    static constexpr double kIconHeight = 64;

    KVDProjectInfoViewController();
    ~KVDProjectInfoViewController() override;

    // Keeps a copy and shows it (loading the view first).
    void setProject(const std::shared_ptr<KVDProject>& project);
    const std::shared_ptr<KVDProject>& project() const { return project_; }

    // Coalesced: triggers within 0.05 s make one request.
    void scheduleReload();
    // The visibilities the sheet offers: a leader's choices for the
    // project's team, else the current one alone.
    std::vector<std::int64_t> privacyOptions() const;
    void changePrivacy(std::int64_t privacy);

    void closeButtonClicked();
    void starButtonClicked();
    // The sheet anchored at the view touched.
    void privacyButtonClicked(const std::shared_ptr<platform::View>& anchor);
    void settingsButtonClicked();
    void membersRowClicked();
    void filesRowClicked();
    void memberIconTapped(const std::string& userId);

    const std::shared_ptr<platform::Label>& memberListDescriptionLabel() const { return memberListDescriptionLabel_; }
    const std::shared_ptr<platform::Button>& membersButton() const { return membersButton_; }
    const std::shared_ptr<platform::Button>& filesButton() const { return filesButton_; }
    const std::shared_ptr<platform::View>& header() const { return header_; }
    const std::shared_ptr<platform::TableView>& activityTableView() const { return activityTableView_; }
    const std::shared_ptr<KVDActivityTableViewDelegator>& activityTableViewDelegator() const { return activityTableViewDelegator_; }
    const std::shared_ptr<QRBUserIconCollectionViewDelegator>& userIconsCollectionViewDelegator() const { return userIcons_; }
    const std::shared_ptr<platform::BarButtonItem>& starBarButtonItem() const { return starItem_; }
    const std::shared_ptr<platform::BarButtonItem>& privacyBarButtonItem() const { return privacyItem_; }
    const std::shared_ptr<platform::BarButtonItem>& settingsBarButtonItem() const { return settingsItem_; }
    const std::shared_ptr<platform::BarButtonItem>& closeBarButtonItem() const { return closeItem_; }
    std::string starImageName() const;
    std::string privacyImageName() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void didMoveToParentViewController(platform::ViewController* parent) override;

private:
    std::shared_ptr<KVDProjectInfoViewController> self();
    void updateUI();
    void layoutHeader();
    void reload();
    void takeLoad(const Json& data, const std::optional<std::string>& message, std::uint64_t kind);
    std::string currentUserId() const;

    std::shared_ptr<KVDProject> project_;
    std::shared_ptr<KVDActivityTableViewDelegator> activityTableViewDelegator_;
    std::shared_ptr<platform::TableView> activityTableView_;
    std::shared_ptr<QRBUserIconCollectionViewDelegator> userIcons_;
    std::shared_ptr<platform::CollectionView> userIconsCollectionView_;
    std::shared_ptr<platform::View> header_;
    std::shared_ptr<platform::Button> membersButton_;
    std::shared_ptr<platform::Label> memberListDescriptionLabel_;
    std::shared_ptr<platform::View> separator_;
    std::shared_ptr<platform::Button> filesButton_;
    std::shared_ptr<platform::BarButtonItem> closeItem_, starItem_, privacyItem_, settingsItem_;
    std::string reloadKey_;
    bool appearedOnce_ = false;
    bool barsSet_ = false;
};
