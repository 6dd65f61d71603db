#pragma once
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class CrmComment;
class MLSCircleRemoteImageButton;
class ShowImageView;
namespace platform {
class Button;
class Label;
class TableViewDataSource;
class TextView;
class View;
}

// A follow-up as one card of the customer's old interface file: the
// author's avatar, name and time, the text at its full height and one row
// of pictures. The company name and the four counter buttons belong to the
// file's layout and are left as they are. Kept for the interface file; the
// timeline shows follow-ups with CrmBaseCommentCell's rows. Main thread.
class CrmCustomerCommentCell : public platform::TableViewCell {
public:
    static constexpr const char* kNibName = "CrmCustomerCommentCell";
    // Avatar, name and time above the text, the buttons below the pictures.
    static constexpr double kFixedHeight = 90;
    static constexpr double kMaxTextHeight = 1000;

    // What loading the interface file gives: the row with its parts in place
    // and a picture grid over its container.
    static std::shared_ptr<CrmCustomerCommentCell> fromNib();
    // Makes fromNib() the builder of the interface file's name.
    static void registerInterface();

    explicit CrmCustomerCommentCell(std::string reuseIdentifier = kNibName);
    ~CrmCustomerCommentCell() override;

    void setComment(std::shared_ptr<CrmComment> comment);
    const std::shared_ptr<CrmComment>& comment() const { return comment_; }
    // The text's height plus the pictures' plus 90.
    double height() const;
    // "yyyy/MM/dd HH:mm:ss" of a follow-up's date.
    static std::string createdTimeText(double date);

    std::shared_ptr<platform::Label> companyName() const { return companyName_.lock(); }
    std::shared_ptr<platform::Button> contactButton() const { return contactButton_.lock(); }
    std::shared_ptr<platform::Button> oppButton() const { return oppButton_.lock(); }
    std::shared_ptr<platform::Button> jointButton() const { return jointButton_.lock(); }
    std::shared_ptr<platform::Button> contractButton() const { return contractButton_.lock(); }
    std::shared_ptr<MLSCircleRemoteImageButton> userIcon() const { return userIcon_.lock(); }
    std::shared_ptr<platform::Label> userName() const { return userName_.lock(); }
    std::shared_ptr<platform::Label> createdTime() const { return createdTime_.lock(); }
    std::shared_ptr<platform::TextView> content() const { return content_.lock(); }
    std::shared_ptr<platform::View> imagesView() const { return imagesView_.lock(); }
    const std::shared_ptr<ShowImageView>& showImageView() const { return showImageView_; }
    double contentHeight() const { return contentHeight_; }
    std::weak_ptr<platform::TableViewDataSource> delegate;

    void layoutSubviews() override;

private:
    void awakeFromNib();

    std::shared_ptr<CrmComment> comment_;
    std::weak_ptr<platform::Label> companyName_;
    std::weak_ptr<platform::Button> contactButton_;
    std::weak_ptr<platform::Button> oppButton_;
    std::weak_ptr<platform::Button> jointButton_;
    std::weak_ptr<platform::Button> contractButton_;
    std::weak_ptr<MLSCircleRemoteImageButton> userIcon_;
    std::weak_ptr<platform::Label> userName_;
    std::weak_ptr<platform::Label> createdTime_;
    std::weak_ptr<platform::TextView> content_;
    std::weak_ptr<platform::View> imagesView_;
    std::shared_ptr<ShowImageView> showImageView_;
    // The text view's height; the interface file's constraint.
    double contentHeight_ = 0;
};
