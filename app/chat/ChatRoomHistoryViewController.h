#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "chat/ChatCell.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"

class ChatMessageActions;
class ChatMsgSearchResult;
class LoadMoreFooter;
class PullRefreshTableView;
class Status;
class Thread;
namespace platform {
class Label;
class SearchBar;
class View;
}

// A stretch of one conversation's history read from the server around a
// chosen message: the anchor first, newer messages paged in at the bottom,
// older ones by pulling the top down. Nothing it shows is written to the
// chat store. The search screen is built on it. Main thread.
class ChatRoomHistoryViewController : public QZViewController,
                                      public platform::TableViewDataSource,
                                      public platform::TableViewDelegate {
public:
    static constexpr const char* kNibName = "ChatRoomHistoryViewController";
    // Messages a page asks for.
    static constexpr const char* kPageLimit = "20";
    // A drag that ends pulled this far below the top loads older messages.
    static constexpr double kPullForOlder = -65;
    // A drag that ends within this of the end loads newer ones.
    static constexpr double kNearEnd = 42;
    enum PageType { kOlder = 0, kNewer = 1 };

    static std::shared_ptr<ChatRoomHistoryViewController> create();
    // A history screen at the result's message, opened over the top screen.
    static std::shared_ptr<ChatRoomHistoryViewController> ChatRoomHistoryViewControllerWithChatMsgSearchRsult(
        const std::shared_ptr<ChatMsgSearchResult>& result, const std::shared_ptr<Thread>& thread);
    // Registers the screen's and the rows' interface files.
    static void registerInterfaces();
    ~ChatRoomHistoryViewController() override;

    void setChatMsgSearchResult(std::shared_ptr<ChatMsgSearchResult> result) { chatMsgSearchResult_ = std::move(result); }
    const std::shared_ptr<ChatMsgSearchResult>& chatMsgSearchResult() const { return chatMsgSearchResult_; }
    void setThread(std::shared_ptr<Thread> thread) { thread_ = std::move(thread); }
    const std::shared_ptr<Thread>& thread() const { return thread_; }

    // --- Paging ---
    // One page before the first row (kOlder) or after the last (kNewer);
    // nothing without an anchor or while a page is on its way.
    void loadMessageByType(int type);
    // The answer to a page request from the anchor: its "items" merged into
    // the list, each message once, the view kept still. A failed one
    // changes nothing.
    void onPage(int type, const std::string& anchor, const Json& data, bool failed);
    // Replaces the list by the messages in time order and reloads.
    void setAllDataList(std::vector<std::shared_ptr<Status>> list);
    // Runs the change keeping the rows on screen where they are as rows come
    // in above them (bottom) or below them (top).
    void preserveTableViewBottomContentOffset(const std::function<void()>& refresh);
    void preserveTableViewToLastContentOffset(const std::function<void()>& refresh);
    const std::vector<std::shared_ptr<Status>>& dataList() const { return dataList_; }
    bool isLoading() const { return bIsLoading_; }
    bool isFirstAppear() const { return bIsFirstAppear_; }
    const std::shared_ptr<PullRefreshTableView>& tableView() const { return tableView_; }

    // --- Rows ---
    bool isOwnMessage(const Status& msg) const;
    _MsgHeadingInfo headingInfoFor(const Status& msg) const;
    std::shared_ptr<ChatCell> cellForMsg(const std::shared_ptr<Status>& msg) const;
    void userIconTap(const std::shared_ptr<Status>& msg);

    // --- Life cycle ---
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // --- Table (the history's own) ---
    int numberOfRows(platform::TableView& table, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
    std::optional<double> heightForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;

    // The reduced menu (no delete), voice playback, the picture viewer and
    // file preview over the listed messages.
    const std::shared_ptr<ChatMessageActions>& actions() const { return actions_; }
    // The search screen's bar; hidden on the history itself.
    const std::shared_ptr<platform::SearchBar>& searchBar() const { return searchBar_; }

protected:
    ChatRoomHistoryViewController();
    std::shared_ptr<ChatRoomHistoryViewController> self();
    std::string chatId() const;

    // The parts the search screen uses; hidden here.
    std::shared_ptr<platform::SearchBar> searchBar_;
    std::shared_ptr<platform::View> emptyView_;
    std::shared_ptr<platform::Label> emptyLabel_;
    // Where the history list starts below the top of the screen.
    double imageViewTop_ = 0;
    std::shared_ptr<PullRefreshTableView> tableView_;

private:
    void layoutParts();

    std::shared_ptr<ChatMsgSearchResult> chatMsgSearchResult_;
    std::shared_ptr<Thread> thread_;
    std::vector<std::shared_ptr<Status>> dataList_;
    std::shared_ptr<LoadMoreFooter> footer_;
    std::shared_ptr<ChatMessageActions> actions_;
    bool bIsFirstAppear_ = true;
    bool bIsLoading_ = false;
    int cellCount_ = 0;
};
