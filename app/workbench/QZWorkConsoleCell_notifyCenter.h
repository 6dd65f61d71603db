#pragma once
#include <memory>
#include <string>
#include <vector>

#include "store/LocalCacheViewers.h"
#include "workbench/NotifyCenterListModel.h"
#include "workbench/QZNotifyCenterCellItem.h"
#include "workbench/QZWorkConsoleCell.h"

// The workbench's notification card: the unread subjects grouped by kind,
// one row per group, newest first; its unread total (likes left out) is the
// workbench tab's badge. A row opens its subject when the group's unread
// messages are all in it, else the list of the group's unread subjects; the
// header opens the read ones. Bursts of store changes and reloads make one
// recount 0.01 s after the last. Main thread.
class QZWorkConsoleCell_notifyCenter : public QZWorkConsoleCell, public MsgNotifyDelegate {
public:
    static constexpr const char* kClassName = "QZWorkConsoleCell_notifyCenter";
    static constexpr const char* kTitle = "通知中心";
    static constexpr double kRecountDelay = 0.01;
    static constexpr std::int64_t kSettingsHintTotal = 20;
    static constexpr const char* kSettingsHint = "通知中心消息太多，快去消息通知设置吧！";
    static constexpr const char* kSettingsHintKeyFormat = "shouldPopMsgNotifySettingKey_";

    ~QZWorkConsoleCell_notifyCenter() override;

    void reloadData(bool force) override;
    double cellHeight() override { return kHeaderHeight + tableViewHeight(); }
    double tableViewHeight() override { return 66.0 * double(refinedNotifyItems_.size()); }
    void openDetailList() override;

    // The viewer callbacks: a recount is scheduled.
    void onNotifyCenterChanged() override;
    void onNotifyCenterChangedWithItems(const std::optional<std::vector<std::shared_ptr<NotifyCenterItem>>>& items) override;
    // The recount itself, at once.
    void recount();

    const std::vector<QZNotifyCenterCellItem>& refinedNotifyItems() const { return refinedNotifyItems_; }
    bool isInitialized() const { return isInitialized_; }
    int recounts() const { return recounts_; }

    int numberOfRows(platform::TableView&, int) override { return int(refinedNotifyItems_.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override { return 66.0; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

protected:
    void internalInit() override;

private:
    void scheduleRecount();
    void showMsgNotifySettingIfNeeded(std::int64_t total);

    std::vector<QZNotifyCenterCellItem> refinedNotifyItems_;
    // The unread subjects in the store's order, kept up to date with the
    // subjects each change names, so a push regroups a thousand subjects and
    // not the whole store; a change without names, or a reload, reads the
    // store again.
    NotifyCenterListModel unread_;
    NotifyCenterListModel::Items pendingItems_;
    int unnamedChanges_ = 0;
    bool unreadCurrent_ = false;
    bool isInitialized_ = false;
    int recounts_ = 0;
    std::string recountKey_;
};
