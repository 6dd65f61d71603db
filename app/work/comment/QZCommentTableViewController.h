#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class QZComments;
namespace platform {
class Button;
class ImageView;
class Label;
class TableViewCell;
}

// The comments of one work object as a list another screen embeds below its
// own content (the task detail does): the screen's content is the table's
// header, the comments follow with the older ones folded away above the
// unread ones and the three before them, log lines among them. New comments
// and replies go through the comment composer; a comment its author deleted
// leaves the list and the cached copy. Main thread.
//
// Embedding: create, add as a child controller, lay its view over the
// screen's, put the content in with setHeaderView, set pageId, pageType,
// customIAVmode and basicPermission, then refreshUI and reloadComments.
class QZCommentTableViewController : public platform::ViewController,
                                     public platform::TableViewDataSource,
                                     public platform::TableViewDelegate {
public:
    static constexpr const char* kInterfaceName = "QZCommentTableViewController";
    // basicPermission: the user may comment.
    static constexpr std::uint64_t kPermissionComment = 1;
    static constexpr double kMoreCommentRowHeight = 44;
    static constexpr double kNoCommentRowHeight = 350;
    static constexpr double kPostButtonHeight = 49;

    QZCommentTableViewController();
    ~QZCommentTableViewController() override;

    // --- What the embedding screen sets ---
    std::string pageId;
    std::string pageType;
    std::uint64_t basicPermission = kPermissionComment;
    std::int64_t customIAVmode = 3;
    std::function<void()> commentSuccessBlock;

    void setHeaderView(std::shared_ptr<platform::View> header);
    // The header again, so that a changed height takes effect.
    void refreshHeader();
    // The comment button by permission, the header, the rows.
    void refreshUI();
    // The cached list at once, then the server's; nothing without id and kind.
    void reloadComments();
    std::size_t commentCount() const { return allComments_.size(); }

    // --- Actions ---
    void postNewComment();
    void commentToComment(const std::shared_ptr<QZComments>& comment);
    // The comment's row already deleted it on the server.
    void deleteCommentFromLocal(const std::string& commentId);
    void setAllComments(const Json& comments);
    void updateShowComments();
    // Folds the history away or opens it.
    void toggleShowAllComments();
    Json getUnreadComments() const;

    // --- Row rules ---
    bool needShowMoreCell() const;
    bool needEmptyCell() const { return commentsArrived_ && allComments_.empty(); }
    static bool indexPathIsShowMoreCell(const platform::IndexPath& path) { return path.row == 0; }
    static bool indexPathIsEmptyCell(const platform::IndexPath& path) { return path.row == 1; }
    static std::int64_t commentIndexForIndexPath(const platform::IndexPath& path) { return path.row - 2; }

    // --- What the list holds (read by the embedding screen and tests) ---
    const Json& allComments() const { return allComments_; }
    const Json& visibleComments() const { return visibleComments_; }
    bool isShowAllComments() const { return isShowAllComments_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::Button> postNewCommentButton() const { return postNewCommentButton_; }
    std::shared_ptr<platform::TableViewCell> noCommentCell() const { return noCommentCell_; }
    std::shared_ptr<platform::TableViewCell> moreCommentCell() const { return moreCommentCell_; }
    std::shared_ptr<platform::Label> moreCommentLabel() const { return moreCommentLabel_; }
    std::shared_ptr<platform::ImageView> moreCommentImageView() const { return moreCommentImageView_; }

    // --- The screen and its table ---
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    int numberOfSections(platform::TableView&) override { return 1; }
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    std::weak_ptr<QZCommentTableViewController> weakSelf();
    void presentComposer(const std::shared_ptr<QZComments>& comment);
    std::shared_ptr<QZComments> commentAt(std::size_t index) const;
    std::shared_ptr<platform::TableViewCell> cellForSystemComment(platform::TableView& table,
                                                                  const std::shared_ptr<QZComments>& comment);
    std::shared_ptr<platform::TableViewCell> cellForUserComment(platform::TableView& table,
                                                                const std::shared_ptr<QZComments>& comment);
    void placeMoreCommentArrow();

    Json allComments_ = Json::array();
    Json visibleComments_ = Json::array();
    bool isShowAllComments_ = false;
    bool commentsArrived_ = false;
    bool showsPostButton_ = true;
    // A row's height outlives a refold: keyed by id, text and width, so a new
    // comment measures itself alone and a changed text measures again.
    std::unordered_map<std::string, double> heights_;

    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::View> headerView_;
    std::shared_ptr<platform::Button> postNewCommentButton_;
    std::shared_ptr<platform::TableViewCell> noCommentCell_;
    std::shared_ptr<platform::TableViewCell> moreCommentCell_;
    std::shared_ptr<platform::Label> moreCommentLabel_;
    std::shared_ptr<platform::ImageView> moreCommentImageView_;
};
