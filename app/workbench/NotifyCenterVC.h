#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "platform/ui/TableView.h"
#include "store/LocalCacheViewers.h"
#include "workbench/NotifyCenterListModel.h"

namespace platform {
class Button;
class Label;
class View;
}

// The notification-centre list: subjects from the local store, newest first,
// in one of its forms (all; read only; the unread ones of some kinds). A row
// opens its object and marks it read; a swipe deletes ("删除", asking first
// for an unread one); the more button deletes the read ones or marks all
// read. While shown it hears the store; a burst of changes is one rebuild.
// Main thread.
class NotifyCenterVC : public QZViewController,
                       public platform::TableViewDataSource,
                       public platform::TableViewDelegate,
                       public MsgNotifyDelegate {
public:
    static constexpr const char* kClassName = "NotifyCenterVC";
    static constexpr const char* kTitle = "通知中心";
    static constexpr const char* kEmptyText = "暂无通知";
    static constexpr const char* kPraiseTitle = "赞";

    static std::shared_ptr<NotifyCenterVC> create();
    NotifyCenterVC();
    ~NotifyCenterVC() override;

    void setFilter(NotifyCenterListModel::Filter filter) { model_.setFilter(std::move(filter)); }
    void setNavigationBarTitle(std::string title) { navigationBarTitle_ = std::move(title); }
    // "%@通知" of the name for a list narrowed to some kinds, else "通知中心".
    std::string navigationBarTitleText() const;

    const NotifyCenterListModel& model() const { return model_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::View> emptyCell() const { return emptyCell_; }
    std::shared_ptr<platform::Button> gotoTopButton() const { return gotoTopButton_; }
    int rebuilds() const { return rebuilds_; }
    std::string getPageCode() const override { return "M00021"; }

    // The more button's sheet; the swipe's delete.
    void showActionSheet();
    void deleteAtRow(int row, bool prompt);
    // Rebuilds now (the store's callback schedules this).
    void rebuildRows();
    // Back to the first row, when there is a way back to go.
    void onGotoTop();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void onNotifyCenterChanged() override;
    void onNotifyCenterChangedWithItems(const std::optional<std::vector<std::shared_ptr<NotifyCenterItem>>>& items) override;

    int numberOfRows(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle, const platform::IndexPath&) override;
    void scrollViewDidScroll(platform::ScrollView&) override;

private:
    void updateEmptyState();
    void scheduleRebuild();
    void applyPendingChanges();
    std::shared_ptr<platform::TableViewCell> praiseCell(const NotifyCenterItem& item);

    NotifyCenterListModel model_;
    std::string navigationBarTitle_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::View> emptyCell_;
    std::shared_ptr<platform::Button> gotoTopButton_;
    std::shared_ptr<platform::TableViewCell> praiseCell_;
    std::shared_ptr<platform::Label> praiseCountLabel_;
    std::string rebuildKey_;
    int rebuilds_ = 0;
    // The store's changes since the rows were last brought up to date: the
    // subjects it named, or (any change it did not name) a whole rebuild.
    NotifyCenterListModel::Items pendingItems_;
    int unnamedChanges_ = 0;
    bool pendingRebuild_ = false;
};
