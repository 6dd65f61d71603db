#pragma once
#include <functional>
#include <memory>
#include <string>

#include "SDK/customViews/attachments/FileAndPhotoListView.h"
#include "platform/ui/TableViewCell.h"

class FileAndSmallPhotoListView;
class MLSCircleRemoteImageButton;
class OASeparatorView;
class QZComments;
class WQCopyableLabel;
namespace platform {
class Button;
class ImageView;
class Label;
}

// One comment of a work object: the author's avatar and name, the time, the
// text with its reply link and mentions, the pictures and files, the line
// of people the comment added to the scope, and the unread marker. A long
// press offers copying the text and, to its author, deleting the comment.
// Every other tap goes to the owner through the blocks. Main thread.
class QZCommentTableViewCell : public platform::TableViewCell,
                               public FileAndPhotoListViewDataSource,
                               public FileAndPhotoListViewDelegate {
public:
    using CommentBlock = std::function<void(const std::shared_ptr<QZComments>& comment)>;
    using IndexBlock = std::function<void(const std::shared_ptr<QZComments>& comment, std::int64_t index)>;

    static constexpr const char* kInterfaceName = "QZCommentTableViewCell";
    static constexpr const char* kDeletePrompt = "确认删除回复?";
    // The text's left edge and its width's inset from the screen's.
    static constexpr double kContentLeft = 60;
    static constexpr double kContentTop = 38;
    static constexpr double kContentWidthInset = 110;
    // With the scope line shown, pictures never start above this.
    static constexpr double kGridFloorWithScope = 82;

    static std::shared_ptr<QZCommentTableViewCell> create();
    // The size the row needs, measured on one shared row.
    static platform::Size cellSizeWithComment(const std::shared_ptr<QZComments>& comment);
    // "将%@%@": the names joined by "、", then who they were added to.
    static std::string scopeChangeText(const QZComments& comment);

    void setComment(std::shared_ptr<QZComments> comment);
    const std::shared_ptr<QZComments>& comment() const { return comment_; }
    void enableUnreadMode(bool unread);
    void reloadData();

    // --- Actions ---
    void tapCommentButton();
    void iconButtonClick();
    void handleCopyClick();
    // Asks "确认删除回复?", then deletes.
    void handleDeleteClick();
    // DELETE "comments/<id>"; nothing without a deleteLocalCache block or an id.
    void makeDeleteAction();
    // The copy/delete menu; the titles it offered (none: no menu).
    std::vector<std::string> handleLongPress();

    std::function<void()> commentBlock;
    CommentBlock iconClick;
    IndexBlock imageClick;
    IndexBlock fileClick;
    std::function<void(const std::string& commentId)> deleteLocalCache;

    std::shared_ptr<WQCopyableLabel> contentRTLabel() const { return contentRTLabel_; }
    std::shared_ptr<platform::Label> nameTextLabel() const { return nameTextLabel_; }
    std::shared_ptr<platform::Label> dateTextLabel() const { return dateTextLabel_; }
    std::shared_ptr<platform::ImageView> unreadHintView() const { return unreadHintView_; }
    std::shared_ptr<FileAndSmallPhotoListView> fileAndSmallPhotoListView() const { return fileAndSmallPhotoListView_; }
    std::shared_ptr<platform::View> addScopeView() const { return addScopeView_; }
    std::shared_ptr<WQCopyableLabel> addScopeLabel() const { return addScopeLabel_; }
    bool isAnnoucement() const { return isAnnoucement_; }
    void setIsAnnoucement(bool v) { isAnnoucement_ = v; }
    std::shared_ptr<OASeparatorView> bottomSeperatorLine() const { return bottomSeperatorLine_; }
    void setBottomSeperatorLine(std::shared_ptr<OASeparatorView> line) { bottomSeperatorLine_ = std::move(line); }

    // --- The attachment grid ---
    std::int64_t numberOfRowsInSection(FileAndPhotoListView&, AttachmentSectionType type) override;
    std::string imageUrlAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    AttachmentFileItem fileAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    bool isEditableForListView(FileAndPhotoListView&) override { return false; }
    void didTapPhotoAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    void didTapFileAtIndex(FileAndPhotoListView&, std::int64_t index) override;

    bool canBecomeFirstResponder() const override { return true; }
    void prepareForReuse() override;

    QZCommentTableViewCell();

private:
    void awakeFromNib();
    void layoutFileAndPhotoListView();
    double measuredContentHeight(const QZComments& comment, double width);

    std::shared_ptr<QZComments> comment_;
    std::shared_ptr<MLSCircleRemoteImageButton> iconRemoteImageButton_;
    std::shared_ptr<platform::Label> nameTextLabel_;
    std::shared_ptr<platform::Label> dateTextLabel_;
    std::shared_ptr<platform::Button> replyButton_;
    std::shared_ptr<WQCopyableLabel> contentRTLabel_;
    std::shared_ptr<platform::ImageView> unreadHintView_;
    std::shared_ptr<FileAndSmallPhotoListView> fileAndSmallPhotoListView_;
    std::shared_ptr<platform::View> addScopeView_;
    std::shared_ptr<platform::ImageView> scopeBG_;
    std::shared_ptr<WQCopyableLabel> addScopeLabel_;
    std::shared_ptr<OASeparatorView> bottomSeperatorLine_;
    bool isAnnoucement_ = false;
    bool registeredAsGridOwner_ = false;
};
