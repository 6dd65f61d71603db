#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/TableView.h"
#include "store/LocalCacheViewers.h"

class Status;
class Thread;
class ThreadCell;
namespace platform {
class Button;
class Label;
class PopoverActionSheet;
class View;
}

// The chat tab: the user's conversations as the chat store keeps them,
// pinned ones first, then the newest. It follows the store as a viewer and
// never asks the server for the list itself. A row opens its conversation
// in the chat room; a swipe hides it; the "+" menu starts a one-to-one chat
// or a new group; a banner tells when the store's sync failed. Main thread.
class QZThreadViewController : public QZViewController,
                               public platform::TableViewDataSource,
                               public platform::TableViewDelegate,
                               public MsgNotifyDelegate {
public:
    static constexpr const char* kNibName = "QZThreadViewController";
    static constexpr double kBannerHeight = 40;
    static constexpr const char* kNoNetworkText = "世界上最远的距离就是没网~（⊙_⊙）";
    static constexpr const char* kNoServerText = "无法连接到服务器";

    static std::shared_ptr<QZThreadViewController> create();
    ~QZThreadViewController() override;
    // Registers the rows' interface file.
    static void registerInterfaces();

    // --- Life cycle ---
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    std::string getPageCode() const override { return "M00035"; }

    // --- Store viewer ---
    void onChatsChanged() override;
    void onChatChanged(const std::shared_ptr<Thread>& thread) override;
    void onPullStatusChange(unsigned status) override;
    void onNewMsg(const std::string& chatId, const std::vector<std::shared_ptr<Status>>& msgs) override;
    // The directory changed: names and avatars may have.
    void onContactDataReady();

    // --- Rows ---
    void configureCell(ThreadCell& cell, const platform::IndexPath& indexPath);
    // Hides the conversation here and on the server.
    void DeleteAt(const platform::IndexPath& indexPath);

    // --- "+" menu ---
    // Only for fewer than two touches; anchored at the touch (window
    // coordinates).
    void showActionSheet(platform::Point touch, int touches = 1);
    // Where the "+" menu opens: below the "+" bar button, in window
    // coordinates.
    platform::Point plusMenuAnchor();
    void onTapChatSingle();
    void onTapChatGroup();

    // --- Sync banner ---
    void showPullStatus(bool show);
    void onClosePullStats();

    // --- Table ---
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
    bool canEditRow(platform::TableView&, const platform::IndexPath&) override { return true; }
    void commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle style, const platform::IndexPath& indexPath) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
    std::string titleForDeleteConfirmationButton(platform::TableView&, const platform::IndexPath&) override { return "删除"; }

    // --- State ---
    const std::vector<std::shared_ptr<Thread>>& allThreads() const { return allThreads_; }
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::View>& netStatusView() const { return netStatusView_; }
    std::shared_ptr<platform::Label> netStatusLabel() const { return netStatusLabel_.lock(); }
    const std::shared_ptr<platform::PopoverActionSheet>& actionSheet() const { return actionSheet_; }

    // Sends again the hides the network lost, for the user who made them.
    static void retryFailedHides();

private:
    QZThreadViewController();
    std::shared_ptr<QZThreadViewController> self();
    void openGroupWith(const std::vector<std::string>& userIds);

    std::vector<std::shared_ptr<Thread>> allThreads_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::View> netStatusView_;
    std::weak_ptr<platform::Label> netStatusLabel_;
    std::shared_ptr<platform::PopoverActionSheet> actionSheet_;
    bool registeredAsViewer_ = false;
};
