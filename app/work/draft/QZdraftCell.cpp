#include "work/draft/QZdraftCell.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringDateDisplay.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

struct DraftKind {
    const char* workType;
    const char* name;
    platform::Color bar;
    bool postText;
};

const DraftKind* draftKindOf(const std::string& workType)
{
    static const DraftKind kinds[] = {
        { "101", "汇报", platform::Color::rgb(93, 218, 240), false },
        { "103", "任务", platform::Color::rgb(60, 187, 100), false },
        { "104", "公告", platform::Color::rgb(245, 166, 35), false },
        { "105", "分享", platform::Color::rgb(243, 49, 49), true },
        { "107", "日程", platform::Color::rgb(60, 187, 139), false },
    };
    for (const auto& kind : kinds)
        if (workType == kind.workType)
            return &kind;
    return nullptr;
}

std::string draftTextOr(const Json& draft, const char* key, const char* fallback)
{
    const std::string text = jsonStringAtPath(draft, key);
    return text.empty() ? fallback : text;
}

// "yyyy-M-d EEEE HH:mm" split at its blanks: date, weekday, time.
struct DraftMoment {
    std::string date, weekday, time;
};

DraftMoment draftMomentOf(const std::string& milliseconds)
{
    const std::string text = formatedDateStringStyle03(milliseconds);
    DraftMoment moment;
    const auto first = text.find(' ');
    const auto second = first == std::string::npos ? std::string::npos : text.find(' ', first + 1);
    if (second == std::string::npos)
        return moment;
    moment.date = text.substr(0, first);
    moment.weekday = text.substr(first + 1, second - first - 1);
    moment.time = text.substr(second + 1);
    return moment;
}

} // namespace

QZdraftCell::QZdraftCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kIdentifier)
{
    leftLine_ = std::make_shared<platform::View>();
    leftLine_->setCornerRadius(1);
    workType_ = std::make_shared<platform::Label>();
    workType_->setFont(platform::Font::systemFont(12));
    workType_->setTextColor(platform::Color::hex(0x999999));
    shareDetail_ = std::make_shared<platform::Label>();
    shareDetail_->setNumberOfLines(2);
    shareDetail_->setLineBreakMode(platform::LineBreakMode::TruncatingTail);
    shareDetail_->setFont(platform::Font::systemFont(15));
    title_ = std::make_shared<platform::Label>();
    title_->setFont(platform::Font::systemFont(15));
    content_ = std::make_shared<platform::Label>();
    content_->setFont(platform::Font::systemFont(13));
    content_->setTextColor(platform::Color::hex(0x666666));
    timeLable_ = std::make_shared<platform::Label>();
    timeLable_->setFont(platform::Font::systemFont(12));
    timeLable_->setTextColor(platform::Color::hex(0x999999));
    timeLable_->setTextAlignment(platform::TextAlignment::Right);
    fileIcon_ = std::make_shared<platform::ImageView>();
    fileIcon_->setImage(bundleImage("icon_annex"));
    for (const std::shared_ptr<platform::View>& view : std::initializer_list<std::shared_ptr<platform::View>> {
             leftLine_, workType_, shareDetail_, title_, content_, timeLable_, fileIcon_ })
        contentView()->addSubview(view);
}

void QZdraftCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().size.width;
    leftLine_->setFrame({ 12, 14, 2, 57 });
    workType_->setFrame({ 20, 10, 60, 18 });
    timeLable_->setFrame({ width - 172, 10, 160, 18 });
    fileIcon_->setFrame({ width - 28, 58, 14, 14 });
    shareDetail_->setFrame({ 20, 32, width - 56, 40 });
    title_->setFrame({ 20, 32, width - 56, 20 });
    content_->setFrame({ 20, 54, width - 56, 18 });
}

void QZdraftCell::setData(const Json& draft)
{
    setDraftType(draft);
    setContentAndTitle(draft);
    // Any "newAttachments" at all, an empty list too, shows the mark.
    fileIcon_->setHidden(!(draft.is_object() && draft.contains("newAttachments")));
    timeLable_->setText(formatedDateString(jsonStringAtPath(draft, "updatedAt")));
}

void QZdraftCell::setDraftType(const Json& draft)
{
    const DraftKind* kind = draftKindOf(jsonStringAtPath(draft, "workType"));
    // A kind this version does not know: a plain row, not the look the
    // reused row had for another draft.
    leftLine_->setBackgroundColor(kind ? kind->bar : platform::Color::clear());
    workType_->setText(kind ? kind->name : "");
    const bool postText = kind && kind->postText;
    shareDetail_->setHidden(!postText);
    title_->setHidden(postText);
    content_->setHidden(postText);
}

void QZdraftCell::setContentAndTitle(const Json& draft)
{
    const std::string workType = jsonStringAtPath(draft, "workType");
    const std::string titleText = draftTextOr(draft, "title", "(无标题)");
    const std::string contentText = draftTextOr(draft, "content", "(无内容)");
    if (workType == "105") {
        shareDetail_->setText(contentText);
        return;
    }
    if (workType == "103") {
        title_->setText(titleText);
        const std::string due = jsonStringAtPath(draft, "dueDate");
        content_->setText("截止时间  " + (due.empty() ? std::string("未限制") : formatedDateStringStyle03(due)));
        return;
    }
    if (workType == "107") {
        title_->setText(draftTextOr(draft, "content", "(无标题)"));
        const std::string startAt = jsonStringAtPath(draft, "startAt");
        const std::string endAt = jsonStringAtPath(draft, "endAt");
        // Without both ends there is no range to write.
        if (startAt.empty() || endAt.empty()) {
            content_->setText("");
            return;
        }
        const auto start = draftMomentOf(startAt);
        const auto end = draftMomentOf(endAt);
        if (start.date == end.date)
            content_->setText(start.date + " " + start.weekday + " " + start.time + "-" + end.time);
        else
            content_->setText(start.date + " " + start.weekday + " " + start.time + "-" + end.date + " " + end.weekday + " " + end.time);
        return;
    }
    if (workType == "101") {
        const std::string type = jsonStringAtPath(draft, "type");
        title_->setText(type == "1" ? "日报" : type == "2" ? "周报" : type == "3" ? "月报" : titleText);
        content_->setText(contentText);
        return;
    }
    title_->setText(titleText);
    content_->setText(contentText);
}
