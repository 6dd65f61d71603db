#include "crm/sales/CrmBaseCommentCell.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/categories/CalendarAdditions.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/sales/CrmComment.h"
#include "crm/sales/CrmCommentCell.h"
#include "crm/sales/CrmOtherCommentCell.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/UIAnimation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "work/calendar/KRCalendar/KRDateFormatter.h"

namespace {

platform::Color timelineRgb(unsigned v)
{
    return platform::Color::rgb((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
}

// The bubble, drawn in the tint colour and stretched around its 10 pt caps;
// loaded once for the process.
std::shared_ptr<platform::Image> timelineBubbleImage()
{
    static const std::shared_ptr<platform::Image> image = [] {
        auto picture = bundleImage("crm_comment_content_back");
        return picture ? picture->templateImage()->resizableImage(platform::EdgeInsets { 10, 10, 10, 10 }) : nullptr;
    }();
    return image;
}

// Every row of a timeline formats two dates as it shows: a formatter is kept
// per pattern (making one costs more than the rest of a row's texts), made
// again when the app calendar's zone has changed since. Main thread.
std::string timelineFormatted(const std::string& pattern, double date)
{
    struct Kept {
        std::string zone;
        std::unique_ptr<KRDateFormatter> formatter;
    };
    static auto& kept = *new std::map<std::string, Kept>();
    const std::string zone = Calendar::defaultCalendar().timeZoneId();
    auto& entry = kept[pattern];
    if (!entry.formatter || entry.zone != zone) {
        entry.formatter = std::make_unique<KRDateFormatter>();
        entry.formatter->setDateFormat(pattern);
        entry.zone = zone;
    }
    return entry.formatter->stringFromDate(date);
}

// The column's "MM月\ndd" and the bubble's "HH:mm" of one date, formatted
// in one go: a row pays for one look at the zone and one formatting instead
// of two. Neither part holds a space, so the one between them splits the text.
std::pair<std::string, std::string> timelineDateAndTime(double date)
{
    std::string both = timelineFormatted("MM月\ndd HH:mm", date);
    const auto space = both.find(' ');
    if (space == std::string::npos)
        return { std::move(both), std::string() };
    return { both.substr(0, space), both.substr(space + 1) };
}

// "MM月\ndd" as the column shows it: the day's two digits stand out under
// the month.
platform::AttributedString timelineDateText(const std::string& date)
{
    platform::TextAttributes small;
    small.font = crmLightFontOfSize(10);
    small.color = platform::Color::black();
    small.alignment = platform::TextAlignment::Center;
    platform::AttributedString text(date, small);
    text.addAttributes(4, 2, [](platform::TextAttributes& a) { a.font = crmLightFontOfSize(15); });
    return text;
}

// Every date takes the same two lines: measured once for the process rather
// than at each row's layout.
double timelineDateHeight()
{
    static const double height = [] {
        auto sample = std::make_shared<platform::Label>();
        sample->setNumberOfLines(2);
        sample->setAttributedText(timelineDateText("12月\n07"));
        return std::max(28.0, std::ceil(sample->sizeThatFits(platform::Size { 30, 100 }).height));
    }();
    return height;
}

} // namespace

CrmBaseCommentCell::CrmBaseCommentCell(std::string reuseIdentifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
    setBackgroundColor(platform::Color::rgb(244, 246, 248));
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    contentView()->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    contentBackView_ = std::make_shared<platform::ImageView>(timelineBubbleImage());
    contentBackView_->setTintColor(platform::Color::whiteColor());
    contentView()->addSubview(contentBackView_);
    dot_ = std::make_shared<platform::ImageView>(bundleImage("crm_time_line_point"));
    contentView()->addSubview(dot_);
    icon_ = std::make_shared<platform::ImageView>();
    icon_->setCornerRadius(15);
    icon_->setClipsToBounds(true);
    icon_->setAccessibilityIdentifier("crmCommentAvatar");
    contentView()->addSubview(icon_);
    dateLabel_ = std::make_shared<platform::Label>();
    dateLabel_->setNumberOfLines(2);
    dateLabel_->setTextAlignment(platform::TextAlignment::Center);
    dateLabel_->setFont(platform::Font::systemFont(10));
    dateLabel_->setText("12月07");
    dateLabel_->setAccessibilityIdentifier("crmCommentDate");
    contentView()->addSubview(dateLabel_);
    line_ = std::make_shared<platform::View>();
    line_->setBackgroundColor(platform::Color::rgb(235, 241, 245));
    contentView()->addSubview(line_);
}

CrmBaseCommentCell::~CrmBaseCommentCell() = default;

std::shared_ptr<platform::Label> CrmBaseCommentCell::makeLabel(double fontSize, unsigned color, const char* identifier)
{
    auto label = std::make_shared<platform::Label>();
    label->setFont(platform::Font::systemFont(fontSize));
    label->setTextColor(timelineRgb(color));
    label->setAccessibilityIdentifier(identifier);
    contentView()->addSubview(label);
    setNeedsLayout();
    return label;
}

std::shared_ptr<platform::Label> CrmBaseCommentCell::nameLabel()
{
    if (!nameLabel_)
        nameLabel_ = makeLabel(12, 0x289BF0, "crmCommentName");
    return nameLabel_;
}

std::shared_ptr<platform::Label> CrmBaseCommentCell::timeLabel()
{
    if (!timeLabel_) {
        timeLabel_ = makeLabel(10, 0xCCCCCC, "crmCommentTime");
        timeLabel_->setTextAlignment(platform::TextAlignment::Right);
    }
    return timeLabel_;
}

std::shared_ptr<platform::Button> CrmBaseCommentCell::replyButton()
{
    if (!replyButton_) {
        replyButton_ = std::make_shared<platform::Button>();
        replyButton_->setImage(bundleImage("crm_comment_reply_icon"));
        replyButton_->setTitle("0");
        replyButton_->setTitleColor(platform::Color::rgb(153, 153, 153));
        replyButton_->titleLabel()->setFont(platform::Font::systemFont(10));
        replyButton_->setImageEdgeInsets(platform::EdgeInsets { 0, 0, 0, 8 });
        // The inset moves the icon towards the left, leaving a gap before the
        // count; the icon itself keeps its size.
        replyButton_->imageView()->setContentMode(platform::ContentMode::Center);
        replyButton_->setAccessibilityIdentifier("crmCommentReplies");
        contentView()->addSubview(replyButton_);
        setNeedsLayout();
    }
    return replyButton_;
}

std::shared_ptr<platform::Button> CrmBaseCommentCell::likeButton()
{
    if (!likeButton_) {
        // Placed against the reply button, which therefore comes first.
        replyButton();
        likeButton_ = std::make_shared<platform::Button>();
        likeButton_->setImage(bundleImage("crm_comment_like_icon"));
        likeButton_->setTitle("0");
        likeButton_->setTitleColor(platform::Color::rgb(153, 153, 153));
        likeButton_->titleLabel()->setFont(platform::Font::systemFont(10));
        likeButton_->setImageEdgeInsets(platform::EdgeInsets { 0, 0, 0, 8 });
        // The inset moves the icon towards the left, leaving a gap before the
        // count; the icon itself keeps its size.
        likeButton_->imageView()->setContentMode(platform::ContentMode::Center);
        likeButton_->setAccessibilityIdentifier("crmCommentLikes");
        contentView()->addSubview(likeButton_);
        setNeedsLayout();
    }
    return likeButton_;
}

std::string CrmBaseCommentCell::dateText(double date)
{
    return timelineFormatted("MM月\ndd", date);
}

std::string CrmBaseCommentCell::timeText(double date)
{
    return timelineFormatted("HH:mm", date);
}

void CrmBaseCommentCell::setComment(std::shared_ptr<CrmComment> comment)
{
    comment_ = std::move(comment);
    if (!comment_)
        return;
    showCounts();
    qrb::setImageWithURL(icon_, comment_->ownerIconUrl() + "/small", ImageScaleFull, sharedDefaultAvatar());
    nameLabel()->setText(comment_->ownerName());
    const auto [date, time] = timelineDateAndTime(comment_->createDate());
    timeLabel()->setText(time);
    dateLabel_->setAttributedText(timelineDateText(date));
    setNeedsLayout();
}

void CrmBaseCommentCell::showCounts()
{
    if (!comment_)
        return;
    replyButton()->setTitle(std::to_string(comment_->replyCount()));
    likeButton()->setTitle(std::to_string(comment_->likeCount()));
}

void CrmBaseCommentCell::setHighlighted(bool highlighted, bool animated)
{
    platform::TableViewCell::setHighlighted(highlighted, animated);
    if (highlighted) {
        contentBackView_->setTintColor(platform::Color::rgb(229, 231, 234));
        return;
    }
    // Animations apply their end state at once; the fade takes 0.4 s.
    contentBackView_->setTintColor(platform::Color::whiteColor());
    if (animated)
        platform::UIAnimation::finishAfter(0.4, nullptr);
}

void CrmBaseCommentCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const double w = contentView()->bounds().width();
    const double h = contentView()->bounds().height();
    contentBackView_->setFrame(platform::Rect(kBubbleLeft, 0, w - 56, h - 10));
    // The timeline column, centred on the dot.
    const double centre = 26 + 2.5;
    dot_->setFrame(platform::Rect(26, 0, 5, 5));
    icon_->setFrame(platform::Rect(centre - 15, 10, 30, 30));
    // The month and the larger day below it take the height they need.
    const double dateHeight = comment_ ? timelineDateHeight() : 28.0;
    dateLabel_->setFrame(platform::Rect(centre - 15, 44, 30, dateHeight));
    const double lineTop = 44 + dateHeight;
    line_->setFrame(platform::Rect(centre - 1.5, lineTop, 3, std::max(5.0, h - 3 - lineTop)));
    if (nameLabel_)
        nameLabel_->setFrame(platform::Rect(65, 14, w - 65 - 120, 16));
    if (timeLabel_)
        timeLabel_->setFrame(platform::Rect(w - 26 - 100, 14, 100, 14));
    if (replyButton_)
        replyButton_->setFrame(platform::Rect(w - 16 - 32, h - 24 - 16, 32, 16));
    if (likeButton_)
        likeButton_->setFrame(platform::Rect(w - 16 - 64, h - 24 - 16, 32, 16));
}

const char* crmCommentCellClassForType(std::int64_t type)
{
    switch (type) {
    case CrmComment::OutdoorCheckIn: return CrmOutDoorCommentCell::kClassName;
    case CrmComment::WorkReport: return CrmReportCommentCell::kClassName;
    case CrmComment::Task: return CrmTaskCommentCell::kClassName;
    case CrmComment::CalendarEvent: return CrmEventCommentCell::kClassName;
    default: return CrmCommentCell::kClassName;
    }
}

std::shared_ptr<CrmBaseCommentCell> makeCrmCommentCell(const std::string& className)
{
    if (className == CrmOutDoorCommentCell::kClassName)
        return std::make_shared<CrmOutDoorCommentCell>();
    if (className == CrmReportCommentCell::kClassName)
        return std::make_shared<CrmReportCommentCell>();
    if (className == CrmTaskCommentCell::kClassName)
        return std::make_shared<CrmTaskCommentCell>();
    if (className == CrmEventCommentCell::kClassName)
        return std::make_shared<CrmEventCommentCell>();
    return std::make_shared<CrmCommentCell>();
}

double crmCommentCellHeight(const std::string& className, const CrmComment& comment)
{
    if (className == CrmReportCommentCell::kClassName)
        return CrmReportCommentCell::heightFor(comment);
    if (className == CrmOutDoorCommentCell::kClassName || className == CrmTaskCommentCell::kClassName
        || className == CrmEventCommentCell::kClassName)
        return CrmOtherCommentCell::kHeight;
    return CrmCommentCell::heightFor(comment);
}
