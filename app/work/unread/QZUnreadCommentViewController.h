#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "baseViewController/QZViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"

class LoadMoreCell;
class PullRefreshTableView;
class QZUnreadComment;
class UnreadCommentListSource;

// 提醒: the comment notices the server keeps for the user, ten a page,
// newest first, read and unread alike. Pulling the list down loads the first
// page again; the last rows ask for the next page. A row replies to its
// comment; a share post's notice opens the post. What a row does later (the
// delete after the post was deleted, the read mark on return) finds the
// row again by its notice, since a refresh may have moved or dropped it.
// Nothing of the list is stored. Main thread.
class QZUnreadCommentViewController : public QZViewController {
public:
    static constexpr const char* kInterfaceName = "QZUnreadCommentViewController";
    static constexpr const char* kListApi = "notifications/unreadlist";
    static constexpr int kPageSize = 10;
    // Preparing a row this close to the end asks for the next page.
    static constexpr int kPrefetchRows = 5;
    static constexpr double kLoadMoreRowHeight = 44;
    static constexpr double kDeleteDelay = 0.6;

    // Made with its view loaded, so the first page is asked for at once.
    static std::shared_ptr<QZUnreadCommentViewController> create();
    QZUnreadCommentViewController();
    ~QZUnreadCommentViewController() override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // The next page (the first after a pull); nothing while one is asked for.
    void requestComments();
    void replyButtonClick(const std::shared_ptr<QZUnreadComment>& comment);
    // Drops the row of the notice (by its comment and object ids) if it is
    // still listed.
    void deleteNotice(const std::string& commentId, const std::string& objectId);
    // Marks the notice's row read without redrawing it.
    void markNoticeRead(const std::string& commentId, const std::string& objectId);
    void doneLoadingTableViewData();

    // --- What the list holds (read by tests) ---
    const Json& commentsList() const { return commentsList_; }
    bool hasMoreData() const { return hasMoreData_; }
    std::int64_t page() const { return page_; }
    bool isRequesting() const { return requesting_; }
    std::shared_ptr<PullRefreshTableView> myTableView() const { return myTableView_; }

    // --- Rows (the table's source forwards here) ---
    int numberOfRows() const;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& path);
    double heightForRow(const platform::IndexPath& path) const;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path);
    void startRefresh();

private:
    std::shared_ptr<QZUnreadCommentViewController> self();
    std::optional<std::size_t> rowOfNotice(const std::string& commentId, const std::string& objectId) const;
    void takePage(const Json& data);

    Json commentsList_ = Json::array();
    // Each listed notice read into its record once, with its row's height
    // once measured; in step with commentsList_.
    struct NoticeRow {
        std::shared_ptr<QZUnreadComment> notice;
        std::optional<double> height;
    };
    mutable std::vector<NoticeRow> notices_;
    bool isRefresh_ = false;
    bool hasMoreData_ = false;
    bool requesting_ = false;
    std::int64_t page_ = 0;
    std::shared_ptr<PullRefreshTableView> myTableView_;
    std::shared_ptr<UnreadCommentListSource> source_;
    std::shared_ptr<LoadMoreCell> loadMoreCell_;
};
