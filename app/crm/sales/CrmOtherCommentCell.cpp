/*
 * Shows follow-ups whose content is a linked work object kept as JSON text. In each kind of row
 * setComment hands the comment to the base class, gets the parsed object from linkedObject, which
 * also picks the icon, and fills the labels. layoutSubviews lets the base class place the shared
 * icon, line and title first, then puts the row's own labels below them at fixed offsets. The
 * report row has text of varying height, so heightFor measures it on a separate row; its offsets
 * repeat those of the report layout, and a change to one must be made in both.
 */
#include "crm/sales/CrmOtherCommentCell.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringDateDisplay.h"
#include "contacts/Contact.h"
#include "contacts/ContactContactBook.h"
#include "crm/sales/CrmComment.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// A millisecond value as the date text "yyyy-MM-dd HH:mm".
std::string linkedRowDateTextOf(const Json& milliseconds)
{
    // The number goes to the formatter as text, so the value is first written out by
    // jsonDescription.
    return formatedDateStringStyle0(jsonDescription(milliseconds));
}

} // namespace

CrmOtherCommentCell::CrmOtherCommentCell(std::string reuseIdentifier)
    : CrmBaseCommentCell(std::move(reuseIdentifier))
{
    typeIcon_ = std::make_shared<platform::ImageView>();
    typeIcon_->setAccessibilityIdentifier("crmCommentTypeIcon");
    contentView()->addSubview(typeIcon_);
    separator_ = std::make_shared<platform::View>();
    separator_->setBackgroundColor(platform::Color::rgb(230, 230, 230));
    contentView()->addSubview(separator_);
    titleLabel_ = makeLabel(15, 0x333333, "crmCommentTitle");
}

// Const although it changes the icon: the method alters the view behind typeIcon_, not the
// pointer. Content that parses to something other than an object, such as an array or a bare
// number, becomes {}, so the callers can look up keys without checking the type.
Json CrmOtherCommentCell::linkedObject(const char* iconName) const
{
    typeIcon_->setImage(bundleImage(iconName));
    const Json object = comment() ? dictionaryWithJsonString(comment()->content()) : Json();
    return object.is_object() ? object : Json::object();
}

std::shared_ptr<platform::Label> CrmOtherCommentCell::detailLabel(const char* identifier)
{
    return makeLabel(12, 0x808080, identifier);
}

void CrmOtherCommentCell::layoutSubviews()
{
    CrmBaseCommentCell::layoutSubviews();
    const double w = contentView()->bounds().width();
    // 43 pt: a 14 pt margin, a 16 pt line and a 13 pt gap. The same three numbers open the top
    // offset of every row below, so they have to change together.
    const double iconTop = 14 + 16 + 13;
    typeIcon_->setFrame(platform::Rect(kTextLeft, iconTop, 27, 18));
    // The line stands at 43 + 18 + 11 = 72, 11 pt under the icon.
    separator_->setFrame(platform::Rect(kTextLeft, iconTop + 18 + 11, w - kTextLeft - kTextRight, 1));
    // The title begins 35 pt right of the text column (27 for the icon, 8 of gap) and 1 pt above
    // the icon, as its 20 pt height is centred on the icon's 18.
    titleLabel_->setFrame(platform::Rect(kTextLeft + 27 + 8, iconTop - 1, w - kTextLeft - 27 - 8 - kTextRight, 20));
}

// --- Task ---

CrmTaskCommentCell::CrmTaskCommentCell(std::string reuseIdentifier)
    : CrmOtherCommentCell(std::move(reuseIdentifier))
{
    taskOwnerLabel_ = detailLabel("crmTaskOwners");
    dueDateLabel_ = detailLabel("crmTaskDueDate");
}

void CrmTaskCommentCell::setComment(std::shared_ptr<CrmComment> comment)
{
    // The base class takes the comment first, because linkedObject reads it back through
    // comment().
    CrmOtherCommentCell::setComment(comment);
    const Json task = linkedObject("crm_comment_task");
    titleLabel()->setText(jsonStringAtPath(task, "title"));
    std::string names;
    for (const auto& id : jsonArrayAtPath(task, "principalIds")) {
        const std::string text = jsonDescription(id);
        auto contact = ContactBook::withCacheFromId(text);
        // An id with no contact, or with a contact without a name, is shown as the id itself. With
        // 7 known as "Li" and 8 unknown the loop builds "Li、8、", which the cut below turns into
        // "Li、8".
        names += (contact && !contact->fullname().empty() ? contact->fullname() : text) + "、";
    }
    // The last "、" goes (three bytes in UTF-8, one character).
    if (!names.empty())
        names.erase(names.size() - std::string("、").size());
    taskOwnerLabel_->setText("负责人 \t" + names);
    const Json due = jsonObjectAtPath(task, "dueDate");
    // Anything but a number counts as no due date and shows "未限制".
    const bool known = due.is_number() && !jsonDescription(due).empty();
    dueDateLabel_->setText(std::string("截止时间\t") + (known ? linkedRowDateTextOf(due) : "未限制"));
}

void CrmTaskCommentCell::layoutSubviews()
{
    CrmOtherCommentCell::layoutSubviews();
    const double w = contentView()->bounds().width() - kTextLeft - kTextRight;
    // 81, that is 8 pt under the 1 pt line at 72; the due date follows at 81 + 16 + 3 = 100.
    const double top = 14 + 16 + 13 + 18 + 20;
    taskOwnerLabel_->setFrame(platform::Rect(kTextLeft, top, w, 16));
    dueDateLabel_->setFrame(platform::Rect(kTextLeft, top + 16 + 3, w, 16));
}

// --- Work report ---

CrmReportCommentCell::CrmReportCommentCell(std::string reuseIdentifier)
    : CrmOtherCommentCell(std::move(reuseIdentifier))
{
    reportContentLabel_ = detailLabel("crmReportContent");
    reportContentLabel_->setNumberOfLines(2);
}

void CrmReportCommentCell::setComment(std::shared_ptr<CrmComment> comment)
{
    CrmOtherCommentCell::setComment(comment);
    const Json report = linkedObject("crm_comment_report");
    titleLabel()->setText(jsonStringAtPath(report, "title"));
    reportContentLabel_->setText(jsonStringAtPath(report, "content"));
}

double CrmReportCommentCell::heightFor(const CrmComment& comment)
{
    // One row measures every report, made once for the process: the parts
    // above the text, the text in its two lines at most, 40 pt below.
    static const std::shared_ptr<CrmReportCommentCell> measuring = [] {
        auto row = std::make_shared<CrmReportCommentCell>();
        row->setFrame(platform::Rect(0, 0, platform::Screen::main().width(), 1000));
        return row;
    }();
    // The content is parsed here directly, not through linkedObject, since the measuring row is
    // never given a comment.
    const Json report = dictionaryWithJsonString(comment.content());
    measuring->reportContentLabel_->setText(jsonStringAtPath(report.is_object() ? report : Json::object(), "content"));
    const double width = platform::Screen::main().width() - kTextLeft - kTextRight;
    // The height offered is practically unlimited, so the label's limit of two lines is what
    // bounds the result.
    const double text = measuring->reportContentLabel_->sizeThatFits(platform::Size{width, 1e9}).height;
    // The fixed parts are 80 above the text and 40 below: a text 30 pt high gives a row of 150.
    // The measuring width comes from the screen while layoutSubviews uses the content view, so the
    // height fits when both are equally wide.
    return 14 + 16 + 13 + 18 + 19 + text + 40;
}

void CrmReportCommentCell::layoutSubviews()
{
    CrmOtherCommentCell::layoutSubviews();
    const double w = contentView()->bounds().width() - kTextLeft - kTextRight;
    const double top = 14 + 16 + 13 + 18 + 19;
    const double h = reportContentLabel_->sizeThatFits(platform::Size{w, 1e9}).height;
    reportContentLabel_->setFrame(platform::Rect(kTextLeft, top, w, h));
}

// --- Outdoor visit ---

CrmOutDoorCommentCell::CrmOutDoorCommentCell(std::string reuseIdentifier)
    : CrmOtherCommentCell(std::move(reuseIdentifier))
{
    localIcon_ = std::make_shared<platform::ImageView>(bundleImage("regist_icon_pic"));
    // Centre mode keeps the picture at its own size inside the 35 pt square.
    localIcon_->setContentMode(platform::ContentMode::Center);
    contentView()->addSubview(localIcon_);
    addressTitleLabel_ = detailLabel("crmOutdoorPlace");
    addressLabel_ = detailLabel("crmOutdoorAddress");
}

void CrmOutDoorCommentCell::setComment(std::shared_ptr<CrmComment> comment)
{
    CrmOtherCommentCell::setComment(comment);
    const Json visit = linkedObject("crm_comment_outdoor");
    titleLabel()->setText("标题：" + jsonStringAtPath(visit, "title"));
    addressTitleLabel_->setText(jsonStringAtPath(visit, "poi"));
    addressLabel_->setText(jsonStringAtPath(visit, "place"));
}

void CrmOutDoorCommentCell::layoutSubviews()
{
    CrmOtherCommentCell::layoutSubviews();
    // Both labels stand 43 pt right of the text column, leaving room for the 35 pt icon and an 8
    // pt gap.
    const double left = kTextLeft + 35 + 8;
    const double w = contentView()->bounds().width() - left - kTextRight;
    const double top = 14 + 16 + 13 + 18 + 19;
    localIcon_->setFrame(platform::Rect(kTextLeft, top + 2, 35, 35));
    addressTitleLabel_->setFrame(platform::Rect(left, top, w, 16));
    addressLabel_->setFrame(platform::Rect(left, top + 16 + 3, w, 16));
}

// --- Calendar event ---

CrmEventCommentCell::CrmEventCommentCell(std::string reuseIdentifier)
    : CrmOtherCommentCell(std::move(reuseIdentifier))
{
    startTimeLabel_ = detailLabel("crmEventStart");
    endTimeLabel_ = detailLabel("crmEventEnd");
}

void CrmEventCommentCell::setComment(std::shared_ptr<CrmComment> comment)
{
    CrmOtherCommentCell::setComment(comment);
    const Json event = linkedObject("crm_comment_event");
    titleLabel()->setText(jsonStringAtPath(event, "content"));
    startTimeLabel_->setText("开始时间\t" + linkedRowDateTextOf(jsonObjectAtPath(event, "startAt")));
    endTimeLabel_->setText("结束时间\t" + linkedRowDateTextOf(jsonObjectAtPath(event, "endAt")));
    // An event has no likes to show.
    likeButton()->setHidden(true);
}

void CrmEventCommentCell::layoutSubviews()
{
    CrmOtherCommentCell::layoutSubviews();
    const double w = contentView()->bounds().width() - kTextLeft - kTextRight;
    // As in the task row: the start at 81, the end at 100.
    const double top = 14 + 16 + 13 + 18 + 20;
    startTimeLabel_->setFrame(platform::Rect(kTextLeft, top, w, 16));
    endTimeLabel_->setFrame(platform::Rect(kTextLeft, top + 16 + 3, w, 16));
}
