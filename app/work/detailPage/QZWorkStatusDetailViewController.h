#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The detail keeps reply values as members, so the whole JSON type is needed
// wherever the class is.
#include <nlohmann/json.hpp>

#include "SDK/customViews/imageCollectionView/QZImageCollectionViewDataSource.h"
#include "baseViewController/TreasureDetailPageProtocol.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewDelegate.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewLayout.h"
#include "baseViewController/QZViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"
#include "work/detailPage/WorkDetailRules.h"

class Contact;
class OAWorkCopyableLabel;
class QZComments;
class QZImageCollectionView;
class VoteModel;
class WorkFile;
namespace platform {
class Button;
class ImageView;
class Label;
class NavigationController;
class TableViewCell;
class ViewController;
}

// The screen every kind of work object is read and discussed on: the detail
// (its stored copy at once, the server's when it comes), a header of who
// sent it to whom, the text with its links and mentions, pictures,
// attachments, a linked customer, a vote, read receipts and likes, then the
// comments with their history folded above the unread ones. It shows a
// report by itself; each other kind is a subclass that names its paths, its
// title word and its objectType code. Main thread.
class QZWorkStatusDetailViewController : public QZViewController,
                                         public platform::TableViewDataSource,
                                         public platform::TableViewDelegate,
                                         public QZImageCollectionViewDataSource,
                                         public QZImageCollectionViewDelegate,
                                         public TreasureDetailPageProtocol {
public:
    static constexpr const char* kCustomerDetailController = "CrmCustomerDetailController";
    using ReturnBlock = std::function<void(const Json& counts)>;
    using DeleteBlock = std::function<void(const std::string& objectId)>;
    using PraiseBlock = std::function<void(bool praised)>;

    static constexpr const char* kInterfaceName = "QZWorkStatusDetailViewController";
    static constexpr const char* kDeletedAnnoucementNotification = "kDeletedAnnoucementNotification";
    static constexpr const char* kReportCommentsApi = "comments/list/withLog";
    static constexpr double kMoreCommentRowHeight = 44;
    static constexpr double kMoreCommentRowHeightWithUnread = 50;

    QZWorkStatusDetailViewController();
    ~QZWorkStatusDetailViewController() override;

    // --- What an opener sets ---
    // The report's id (objectId too).
    void setReportId(std::string id);
    const std::string& reportId() const { return reportId_; }
    void setObjectId(std::string id) { objectId_ = std::move(id); }
    const std::string& objectId() const { return objectId_; }
    void setObjectType(std::string type) { objectType_ = std::move(type); }
    const std::string& objectType() const { return objectType_; }
    ReturnBlock OnReturn;
    DeleteBlock onDelete;
    PraiseBlock OnChangePraise;
    bool canDelete = false;
    std::uint64_t nUnreadCount = 0;
    bool needScrollToComment = false;

    // --- The screen ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // --- Loading (subclasses call these) ---
    // The stored detail first, then the server's, each into the success block.
    void requestWorkStatusDetail(const std::string& objectId, const std::string& api,
                                 std::function<void(const Json& detail)> onSuccess);
    void requestWorkStatusComment(const std::string& objectId, const std::string& api);
    // Takes a detail in and refreshes everything; anything but a dictionary is ignored.
    virtual void onRequestDetail(const Json& detail);
    void setCommentData(const Json& comments);
    void updateContentView();
    void updateImageView();
    void configRightBarButton();
    void layoutViewerStuff();
    void dismissSafely();

    // --- Hooks ---
    virtual void requestAll();
    virtual void requestReportDetail();
    virtual void requestComments();
    virtual void updateDetailCell();
    virtual void loadDetailHeader();
    virtual void loadDetailFooter();
    virtual Json processCommentData(const Json& comments) { return comments; }
    virtual void didPopulateComment() { }
    virtual bool isNeedAt() const { return true; }
    virtual std::string titleForCommentView() const { return "回复"; }
    virtual void replySuccess() { }
    virtual std::string likesApi() const { return "likes"; }
    // Where comments and replies are POSTed.
    virtual std::string commentApi() const;
    virtual void likeSuccess() { }
    virtual bool needTreasure() const { return needTreasure_; }
    void setNeedTreasure(bool need) override { needTreasure_ = need; }
    // The signed-in user wrote the object (both ids known).
    virtual bool needDelete() const;
    bool needRightBarButton() const { return needTreasure() || needDelete(); }

    // --- Comments, likes, receipts ---
    void comment();
    // A reply to the comment and its author, or a new comment with neither.
    virtual void comment(const std::optional<std::string>& commentId, const std::shared_ptr<Contact>& user);
    void deleteCommentFromLocal(const std::string& commentId);
    virtual void like();
    bool isPraisedByMe() const;
    // The reply and praise tabs under the like line: which one reads as
    // chosen. The rows below do not change.
    void switchReplyMode();
    void switchPraiseMode();
    bool isPraiseMode() const { return praiseMode_; }
    std::shared_ptr<platform::Label> commentCountsTextLabel() const { return commentCountsTextLabel_; }
    std::shared_ptr<platform::Label> likeCountsTextLabel() const { return likeCountsTextLabel_; }
    std::shared_ptr<platform::Button> replyTitle() const { return replyTitle_; }
    std::shared_ptr<platform::Button> praiseTitle() const { return praiseTitle_; }
    // The line under the chosen tab, and the name of its picture.
    std::shared_ptr<platform::ImageView> tabLineImageView() const { return tabLineImageView_; }
    const std::string& tabLineImageName() const { return tabLineImageName_; }
    // The sheets of who liked it ("N人赞过") and who has read it ("回执").
    void likeButtonClick();
    void receiptButtonClick();
    void updatePraiseBtn();
    void toggleShowAllComments();
    bool isNeedShowMoreCell() const;
    int commentSectionNumber() const { return isNeedShowMoreCell() ? 5 : 4; }

    // --- Actions ---
    // The More menu's entries, in order ("收藏", "删除").
    std::vector<std::string> moreMenuTitles() const;
    void rightButtonClick();
    void confirmDelete();
    void sendDeleteRequest();
    void doTreasure();
    void onViewVote();
    // Opens the linked customer (at most one customer detail on the stack).
    virtual void onViewAssociateCustomer();
    void onClickSign();
    void iconClick();
    void openContentLink(const std::string& link, EmojiLabelLinkKind kind);
    void mzEmojiLabelDidSelectLink(MZEmojiLabel& label, const std::string& link, EmojiLabelLinkKind kind) override;
    void showImageViewerWithImages(const Json& urls, std::int64_t index);
    void showFileViewerWithFile(const std::shared_ptr<WorkFile>& file);
    // A detail's fields kept for the favourite.
    static Json slimWorkDetailDictionaryForTreasure(const Json& detail);
    // The stack up to, not including, its first screen of the class (a
    // stand-in for that class counts), then `screen` on top, animated.
    static void pushCuttingAtFirst(platform::NavigationController& nav, std::string_view className,
        const std::shared_ptr<platform::ViewController>& screen);

    // --- Table ---
    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

    // --- Image grid ---
    int numberOfImagesForCollectionView(QZImageCollectionView&) override;
    std::string collectionViewImageUrlAtIndex(QZImageCollectionView&, int index) override;
    void collectionViewDidTapImageAtIndex(QZImageCollectionView&, int index) override;

    // --- What the screen holds (read by subclasses and tests) ---
    const Json& requestData() const { return requestData_; }
    const Json& allCommentsList() const { return allCommentsList_; }
    // The comments shown (the unfolded part).
    const Json& commentsList() const;
    const std::vector<std::string>& likeList() const { return likeList_; }
    const std::vector<std::shared_ptr<WorkFile>>& files() const { return files_; }
    const std::string& titleForType() const { return titleForType_; }
    const std::string& deleteApi() const { return deleteApi_; }
    bool isShowAllComments() const { return isShowAllComments_; }
    bool isReceiptRequired() const { return isReceiptRequired_; }
    bool isInfoFullShow() const { return isInfoFullShow_; }
    void setInfoFullShow(bool show);
    std::int64_t mapservicevendor() const { return mapservicevendor_; }
    void setMapservicevendor(std::int64_t vendor) { mapservicevendor_ = vendor; }
    std::shared_ptr<platform::TableView> myTableView() const { return myTableView_; }
    std::shared_ptr<platform::Button> fileTipButton() const { return fileTipButton_; }
    std::shared_ptr<platform::Label> moreCommentLabel() const { return moreCommentLabel_; }
    std::shared_ptr<platform::Label> receiptLabel() const { return receiptLabel_; }
    std::shared_ptr<platform::Label> viewerToLabel() const { return viewerToLabel_; }
    std::shared_ptr<platform::Label> onTopDateLabel() const { return onTopDateLabel_; }
    std::shared_ptr<platform::Button> commentInputView() const { return commentInputView_; }
    std::shared_ptr<platform::TableViewCell> noCommentCell() const { return noCommentCell_; }
    std::shared_ptr<OAWorkCopyableLabel> reportContentLabel() const { return reportContentLabel_; }
    // The link row: its picture (none by default) and the linked name.
    std::shared_ptr<platform::ImageView> customerIcon() const { return customerIcon_; }
    std::shared_ptr<platform::Label> customerNameLabel() const { return customerNameLabel_; }

protected:
    void setTitleForType(std::string word) { titleForType_ = std::move(word); }
    void setDeleteApi(std::string api) { deleteApi_ = std::move(api); }
    // What the kinds word differently: the recipients line's caption, the
    // comment bar's hint and the row shown while nobody has commented.
    void setScopeCaption(std::string caption);
    void setCommentEntranceHint(const std::string& hint);
    void setNoCommentText(const std::string& text);
    void addDetailRow(const std::shared_ptr<platform::View>& row);

    std::shared_ptr<Contact> createdByIdInfo_;
    std::vector<std::shared_ptr<Contact>> scopeArray_;
    std::vector<std::shared_ptr<Contact>> atScopeInfo_;
    std::vector<std::shared_ptr<Contact>> reportToArray_;
    std::vector<std::shared_ptr<Contact>> atUserInfo_;
    std::vector<std::shared_ptr<Contact>> atGroupInfo_;
    // The day ("yyyy-M-d") an announcement stays on top until; empty for none.
    std::string publicPeriodUntil_;
    std::string scopeCaption_ = "可见范围";
    std::string createdAt_, reportType_, reportTitle_, reportcontent_, commentCount_, likeCount_;
    std::vector<std::string> readReceipts_, unreadReceipts_;
    std::vector<VoteModel> voteList_;
    Json elementsObject_ = Json::object();
    Json associateCustomer_ = Json::object();
    Json attachments_ = Json::array();
    double latitude_ = 0, longitude_ = 0;
    std::string poiTitle_, poiAddress_;

private:
    std::shared_ptr<QZWorkStatusDetailViewController> self();
    std::shared_ptr<platform::View> makeLine(double left);
    void refreshFileTip();
    void updateShowComments();
    std::shared_ptr<QZComments> commentAt(std::size_t row) const;
    void placeTabLine();
    std::size_t shownCommentCount() const;
    const Json& shownComment(std::size_t row) const;

    std::string reportId_;
    std::string objectId_;
    std::string objectType_ = "101";
    std::string titleForType_;
    std::string deleteApi_ = "reports";
    bool needTreasure_ = false;
    Json requestData_;
    Json allCommentsList_ = Json::array();
    mutable Json commentsList_ = Json::array();
    mutable bool commentsListStale_ = false;
    bool commentsLoaded_ = false;
    std::vector<std::string> likeList_;
    bool likeListKnown_ = false;
    std::vector<std::shared_ptr<WorkFile>> files_;
    bool isReceiptRequired_ = false;
    std::int64_t mapservicevendor_ = 0;
    bool isInfoFullShow_ = false;
    bool isShowAllComments_ = false;
    bool deleteRequesting_ = false;
    bool isWillDissmiss_ = false;
    std::string lastInfoId_;
    std::unordered_map<std::string, double> commentHeights_;
    // What the rows of the list now shown were given, by the comment's place
    // in the whole list: its record and its height at the width below.
    // Both go with the list.
    mutable std::vector<std::shared_ptr<QZComments>> listComments_;
    std::vector<double> listHeights_;
    double listHeightsWidth_ = -1;
    std::string listObjectType_;
    WorkCommentFolding folding_;
    QZImageCollectionViewLayout singleImageLayout_;

    std::shared_ptr<platform::TableView> myTableView_;
    std::shared_ptr<platform::TableViewCell> detailCell_;
    std::shared_ptr<platform::View> detailContainer_;
    double detailHeight_ = 0;
    std::shared_ptr<platform::TableViewCell> detailBottomCell_;
    double detailBottomHeight_ = 0;
    std::shared_ptr<platform::Label> reportTitleTextLabel_;
    std::shared_ptr<platform::Label> timeLabel_;
    std::shared_ptr<platform::Label> senderLabel_;
    std::shared_ptr<platform::Label> reportToLabel_;
    std::shared_ptr<platform::Label> viewerToLabel_;
    std::shared_ptr<platform::Button> moreButton_;
    std::shared_ptr<platform::Label> onTopDateLabel_;
    std::shared_ptr<OAWorkCopyableLabel> reportContentLabel_;
    std::shared_ptr<QZImageCollectionView> imageContainer_;
    std::shared_ptr<platform::Label> signLabel_;
    std::shared_ptr<platform::Label> receiptLabel_;
    std::shared_ptr<platform::Button> likeButton_;
    std::shared_ptr<platform::Label> likeCountLabel_;
    std::shared_ptr<platform::TableViewCell> customerCell_;
    std::shared_ptr<platform::ImageView> customerIcon_;
    std::shared_ptr<platform::Label> customerNameLabel_;
    std::shared_ptr<platform::TableViewCell> voteCell_;
    std::shared_ptr<platform::TableViewCell> moreCommentCell_;
    std::shared_ptr<platform::Label> moreCommentLabel_;
    std::shared_ptr<platform::View> tabsRow_;
    std::shared_ptr<platform::Button> replyTitle_;
    std::shared_ptr<platform::Button> praiseTitle_;
    std::shared_ptr<platform::Label> commentCountsTextLabel_;
    std::shared_ptr<platform::Label> likeCountsTextLabel_;
    std::shared_ptr<platform::ImageView> tabLineImageView_;
    std::string tabLineImageName_;
    bool praiseMode_ = false;
    std::shared_ptr<platform::TableViewCell> noCommentCell_;
    std::shared_ptr<platform::Button> commentInputView_;
    std::shared_ptr<platform::Button> fileTipButton_;
};
