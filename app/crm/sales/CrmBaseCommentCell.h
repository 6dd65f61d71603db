#pragma once
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class CrmComment;
namespace platform {
class Button;
class ImageView;
class Label;
}

// A follow-up on the timeline: the column on the left (dot, the author's
// round avatar, month and day, the line down to the next row), the white
// bubble with the author's name, the time of day and the like and reply
// counts. Subclasses add what their kind of follow-up shows and give its
// height; the host dequeues by class name and asks the same class for the
// height.
class CrmBaseCommentCell : public platform::TableViewCell {
public:
    explicit CrmBaseCommentCell(std::string reuseIdentifier);
    ~CrmBaseCommentCell() override;

    // Keeps the follow-up and fills the shared parts; subclasses fill theirs
    // after.
    virtual void setComment(std::shared_ptr<CrmComment> comment);
    const std::shared_ptr<CrmComment>& comment() const { return comment_; }
    // The like and reply counts of the follow-up held, again: a host that
    // changed them in place (a detail handed its counts back) shows them
    // without filling the whole row.
    void showCounts();
    // The height the row needs for a follow-up.
    virtual double height(const CrmComment& comment) const = 0;

    void setHighlighted(bool highlighted, bool animated = false) override;
    void layoutSubviews() override;

    // --- Parts ---
    std::shared_ptr<platform::ImageView> contentBackView() const { return contentBackView_; }
    std::shared_ptr<platform::ImageView> icon() const { return icon_; }
    std::shared_ptr<platform::Label> dateLabel() const { return dateLabel_; }
    std::shared_ptr<platform::Label> nameLabel();
    std::shared_ptr<platform::Label> timeLabel();
    std::shared_ptr<platform::Button> replyButton();
    std::shared_ptr<platform::Button> likeButton();

    // "MM月\ndd" and "HH:mm" of a follow-up's date.
    static std::string dateText(double date);
    static std::string timeText(double date);

    // The columns' fixed points.
    static constexpr double kBubbleLeft = 44;
    static constexpr double kTextLeft = 64;
    static constexpr double kTextRight = 26;

protected:
    // A label of the row's content view, made on first use.
    std::shared_ptr<platform::Label> makeLabel(double fontSize, unsigned rgb, const char* identifier);

private:
    std::shared_ptr<CrmComment> comment_;
    std::shared_ptr<platform::ImageView> contentBackView_;
    std::shared_ptr<platform::ImageView> dot_;
    std::shared_ptr<platform::ImageView> icon_;
    std::shared_ptr<platform::Label> dateLabel_;
    std::shared_ptr<platform::View> line_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::Label> timeLabel_;
    std::shared_ptr<platform::Button> replyButton_;
    std::shared_ptr<platform::Button> likeButton_;
};

// The class name of the customer timeline's row for a follow-up's type: 10
// outdoor visit, 11 work report, 12 task, 13 calendar event, any other the
// ordinary row.
const char* crmCommentCellClassForType(std::int64_t type);
// A new row of that class name (the ordinary row for an unknown name).
std::shared_ptr<CrmBaseCommentCell> makeCrmCommentCell(const std::string& className);
// The height a row of that class gives a follow-up.
double crmCommentCellHeight(const std::string& className, const CrmComment& comment);
