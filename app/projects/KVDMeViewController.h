/*
 * Declares a tabbed page that keeps one table and a separate data source for each tab, next to
 * activeDataSource_, the pointer handed out as the source in use. KVDNavigatorController makes the
 * page when its second tab is first picked and then holds on to it, so the members here outlive a
 * switch of tabs. The data sources and several view types are only forward-declared, so code that
 * does more than pass their pointers around must include their headers. Most getters return
 * references to members: copy the pointer if it has to outlast the page.
 */
#pragma once
#include <memory>
#include <set>
#include <string>

#include "baseViewController/QZViewController.h"
#include "store/LocalCacheViewers.h"

class KVDMeDataSource;
class KVDMeProjectDataSource;
class KVDMeTeamDataSource;
class KVDMeUndoTaskDataSource;
class MLSCircleRemoteImageButton;

namespace platform {
class BarButtonItem;
class Button;
class ImageView;
class Label;
class ScrollView;
class TableView;
class TableViewCell;
}

// The project module's page about the signed-in user: the open tasks, the
// projects and the teams the user takes part in, one list per tab, and the
// entry to the module's notifications with a red dot while any project or
// team subject is unread.
class KVDMeViewController : public QZViewController, public MsgNotifyDelegate {
public:
    // The same text as KVDNavigatorController::kMeTab, yet a separate constant: renaming the page
    // means changing both.
    static constexpr const char* kTitle = "我的";
    static constexpr const char* kTaskTab = "任务";
    static constexpr const char* kProjectTab = "项目";
    static constexpr const char* kTeamTab = "团队";
    static constexpr const char* kTaskUsage = "M00073";
    static constexpr const char* kProjectUsage = "M00072";
    static constexpr const char* kTeamUsage = "M00070";
    static constexpr const char* kNotifyTitle = "项目";
    static constexpr double kReloadDelay = 0.01;
    static constexpr double kHeaderHeight = 150;
    static constexpr double kMessageSeconds = 1;

    // The numbers are written out, so reordering the names leaves each value as it is.
    enum Tab { kTasks = 0, kProjects = 1, kTeams = 2 };

    // Any subject of these types with an unread count.
    static bool notifyCenterHasUnreadItemOfTypes(const std::set<std::string>& types);

    KVDMeViewController();
    ~KVDMeViewController() override;

    Tab selectedTab() const { return selectedTab_; }
    void topButtonTapped(const std::shared_ptr<platform::Button>& button);
    void reloadData();
    void refreshUI();
    void setNeedReloadTableView();
    void showUnreadRedDotThingIfNeeded();
    void presentProjectNotifyCenter();
    // A subject pushed or read while the page is shown moves the red dot.
    void onNotifyCenterChanged() override;
    // The optional lets a caller tell "no list given" (nullopt) from a list that is empty, so an
    // override has to check it before reading the items.
    void onNotifyCenterChangedWithItems(
        const std::optional<std::vector<std::shared_ptr<NotifyCenterItem>>>& items) override;
    void scrollViewDidScroll(platform::ScrollView& view);

    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::View>& tableHeaderView() const { return tableHeaderView_; }
    const std::shared_ptr<platform::Button>& taskButton() const { return taskButton_; }
    const std::shared_ptr<platform::Button>& projButton() const { return projButton_; }
    const std::shared_ptr<platform::Button>& teamButton() const { return teamButton_; }
    const std::shared_ptr<platform::View>& pullToGreenView() const { return pullToGreenView_; }
    // Not const, unlike the other view getters: code that holds a const page can ask redDotShown()
    // instead.
    const std::shared_ptr<platform::ImageView>& redDot();
    bool redDotShown() const;
    // Returned by value, so the caller shares ownership and its source stays alive even if the
    // page changes to another one meanwhile.
    std::shared_ptr<KVDMeDataSource> activeDataSource() const { return activeDataSource_; }
    const std::shared_ptr<KVDMeUndoTaskDataSource>& taskDataSource() const { return taskDataSource_; }
    const std::shared_ptr<KVDMeProjectDataSource>& projDataSource() const { return projDataSource_; }
    const std::shared_ptr<KVDMeTeamDataSource>& teamDataSource() const { return teamDataSource_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void reloadTableViewNow();
    void layoutHeader();
    std::shared_ptr<platform::Button> buttonForTab(Tab tab) const;
    // Static, so the cell depends on the text alone and not on the page's tab or data.
    static std::shared_ptr<platform::TableViewCell> placeholderCell(const std::string& text);

    // The tasks tab counts as selected before any button is tapped.
    Tab selectedTab_ = kTasks;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::View> tableHeaderView_;
    std::shared_ptr<MLSCircleRemoteImageButton> thumbButton_;
    std::shared_ptr<platform::Label> userNameLabel_;
    std::shared_ptr<platform::Button> taskButton_, projButton_, teamButton_;
    std::shared_ptr<platform::View> buttonTip_;
    std::shared_ptr<platform::View> pullToGreenView_;
    std::shared_ptr<platform::ImageView> redDot_;
    std::shared_ptr<platform::TableViewCell> loadingIndicatorCell_;
    std::shared_ptr<KVDMeUndoTaskDataSource> taskDataSource_;
    std::shared_ptr<KVDMeProjectDataSource> projDataSource_;
    std::shared_ptr<KVDMeTeamDataSource> teamDataSource_;
    // Shares ownership with whoever else holds the source, so pointing it elsewhere does not
    // destroy a source that one of the three typed members above still keeps.
    std::shared_ptr<KVDMeDataSource> activeDataSource_;
};
