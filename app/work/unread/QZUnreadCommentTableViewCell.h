#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SDK/customViews/imageCollectionView/QZImageCollectionViewDataSource.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewDelegate.h"
#include "platform/ui/TableViewCell.h"

class MLSCircleRemoteImageButton;
class MZEmojiLabel;
class QZImageCollectionView;
class QZStackView;
class QZUnreadComment;
namespace platform {
class Button;
class Image;
class ImageView;
class Label;
}

// One comment notice as a stack of the parts it has: who wrote it and
// when (blue while unread), the text with its mentions (six lines at most),
// how many files it carries, its pictures, a one-line preview of the post
// and, for a reply, the answered comment on one line. The row's height is
// the stack's, measured on one shared row. Main thread.
class QZUnreadCommentTableViewCell : public platform::TableViewCell,
                                     public QZImageCollectionViewDataSource,
                                     public QZImageCollectionViewDelegate {
public:
    static constexpr const char* kInterfaceName = "QZUnreadCommentTableViewCell";
    static constexpr double kHeaderHeight = 40;
    static constexpr double kPostHeight = 50;
    static constexpr double kAttachmentLineHeight = 20;
    static constexpr double kTopGap = 10;
    static constexpr double kPartGap = 14;
    static constexpr platform::Color kUnreadDateColor = platform::Color::rgb(40, 136, 229);
    static constexpr platform::Color kReadDateColor = platform::Color::rgb(155, 155, 155);

    static std::shared_ptr<QZUnreadCommentTableViewCell> create();
    // The row's height for the notice, measured on the shared prototype.
    static std::int64_t getHeightByContent(const std::shared_ptr<QZUnreadComment>& comment);
    static std::shared_ptr<platform::Image> placeHolderImage();
    // The post preview's line: the title or what the post shared, "[附件] "
    // before it when it has pictures and files, the author's name before all.
    static std::string makeTitleString(const std::string& title, bool hasImages, bool hasFiles,
                                       const std::string& authorName);

    void setComment(std::shared_ptr<QZUnreadComment> comment);
    const std::shared_ptr<QZUnreadComment>& comment() const { return comment_; }
    std::function<void(const std::shared_ptr<QZUnreadComment>& comment)> replyButtonClick;
    void tapReplyButton();

    // --- The parts (read by tests) ---
    std::shared_ptr<QZStackView> linearScrollView() const { return linearScrollView_; }
    std::shared_ptr<platform::Label> nameTextLabel() const { return nameTextLabel_; }
    std::shared_ptr<platform::Label> dateTextLabel() const { return dateTextLabel_; }
    std::shared_ptr<MZEmojiLabel> commentReplyContentLabel() const { return commentReplyContentLabel_; }
    std::shared_ptr<MZEmojiLabel> targetReplyContentLabel() const { return targetReplyContentLabel_; }
    std::shared_ptr<platform::View> commentAttachmentContainer() const { return commentAttachmentContainer_; }
    std::shared_ptr<platform::Label> commentAttachmentLabel() const { return commentAttachmentLabel_; }
    std::shared_ptr<QZImageCollectionView> commentImageContainer() const { return commentImageContainer_; }
    std::shared_ptr<platform::View> postContainer() const { return postContainer_; }
    std::shared_ptr<platform::ImageView> postImage() const { return postImage_; }
    std::shared_ptr<platform::Label> postTitleLabel() const { return postTitleLabel_; }
    std::shared_ptr<platform::Button> replyButton() const { return replyButton_; }
    // The thumbnail's picture name or address; "" when hidden.
    const std::string& postImageSource() const { return postImageSource_; }
    // The ranges linked as names in the comment and the quote.
    const std::vector<std::pair<std::size_t, std::size_t>>& commentNameRanges() const { return commentNameRanges_; }
    const std::vector<std::pair<std::size_t, std::size_t>>& targetNameRanges() const { return targetNameRanges_; }

    // --- Picture grids ---
    int numberOfImagesForCollectionView(QZImageCollectionView&) override;
    std::string collectionViewImageUrlAtIndex(QZImageCollectionView&, int index) override;

    QZUnreadCommentTableViewCell();

private:
    void awakeFromNib();
    void fillTexts();
    void measureTexts();
    void measureCommentText(std::string text);
    void fillPost();
    void placeViews();
    double stackedHeight() const;

    std::shared_ptr<QZUnreadComment> comment_;
    bool isPrototype_ = false;
    bool hasCommentLabel_ = false, hasCommentAttachenmentView_ = false, hasCommentImageView_ = false;
    bool hasPostView_ = true, hasPostIconImage_ = false, hasPostIconFile_ = false;
    bool hasTargetLabel_ = false, hasTargetAttachenmentView_ = false, hasTargetImageView_ = false;
    std::vector<std::pair<std::size_t, std::size_t>> commentNameRanges_, targetNameRanges_;
    std::string postImageSource_;

    std::shared_ptr<QZStackView> linearScrollView_;
    std::shared_ptr<platform::View> headerContainer_;
    std::shared_ptr<MLSCircleRemoteImageButton> iconRemoteImageButton_;
    std::shared_ptr<platform::Label> nameTextLabel_;
    std::shared_ptr<platform::Label> dateTextLabel_;
    std::shared_ptr<platform::Button> replyButton_;
    std::shared_ptr<MZEmojiLabel> commentReplyContentLabel_;
    std::shared_ptr<MZEmojiLabel> targetReplyContentLabel_;
    std::shared_ptr<platform::View> commentAttachmentContainer_;
    std::shared_ptr<platform::ImageView> commentAttachmentImage_;
    std::shared_ptr<platform::Label> commentAttachmentLabel_;
    std::shared_ptr<QZImageCollectionView> commentImageContainer_;
    std::shared_ptr<QZImageCollectionView> targetImageContainer_;
    std::shared_ptr<platform::View> postContainer_;
    std::shared_ptr<platform::View> postTitleBackGroundView_;
    std::shared_ptr<platform::ImageView> postImage_;
    std::shared_ptr<platform::Label> postTitleLabel_;
};
