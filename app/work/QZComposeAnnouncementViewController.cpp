#include "work/QZComposeAnnouncementViewController.h"

#include <cmath>
#include <ctime>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "contacts/Contact.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "platform/foundation/Utf16.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "shell/QZPlaceholderViewController.h"
#include "work/ComposeBody.h"

namespace {

constexpr double kDay = 86400;

// Calendar day of a moment in the current time zone, as whole days since 1970.
std::int64_t localDayOf(double seconds)
{
    return std::int64_t(std::floor((seconds + platform::TimeZone::secondsFromGMT(seconds)) / kDay));
}

} // namespace

QZComposeAnnouncementViewController::QZComposeAnnouncementViewController()
{
    isNeedAT_ = true;
    isNeedReceipt_ = true;
    isNeedVote_ = switchOpenVote();
    // The announcement title has no limit of its own.
    limitsTitle_ = false;
}

void QZComposeAnnouncementViewController::searchClick()
{
    const Json arguments { { "type", 4 } };
    openViewControllerAnimated(
        QZPlaceholderViewController::screenOrPlaceholder(std::string("SubSearchViewController"), arguments, "搜索"), true);
}

bool QZComposeAnnouncementViewController::annoucementOnTopDateIsValid(double secondsSince1970)
{
    return localDayOf(secondsSince1970) >= localDayOf(platform::RunLoop::main().now());
}

std::string QZComposeAnnouncementViewController::dateLabelTextForDate(double secondsSince1970)
{
    const std::int64_t day = localDayOf(secondsSince1970);
    const std::time_t midday = std::time_t(day * kDay + kDay / 2);
    std::tm parts {};
    gmtime_r(&midday, &parts);
    return std::to_string(parts.tm_year + 1900) + "-" + std::to_string(parts.tm_mon + 1) + "-"
        + std::to_string(parts.tm_mday) + " 23:59";
}

void QZComposeAnnouncementViewController::viewDidLoad()
{
    QZComposeBaseViewController::viewDidLoad();
    statusTitle_ = "公告范围";
    isCustomTitle_ = false;
    addSendButton();
    setTitle("公告");
    defaultDate_ = platform::RunLoop::main().now();

    const double width = view()->bounds().size.width;
    datePickerCell_ = std::make_shared<platform::View>(platform::Rect(0, 0, width, 44));
    datePickerCell_->setBackgroundColor(platform::Color::whiteColor());
    auto caption = std::make_shared<platform::Label>(platform::Rect(14, 12, 80, 20));
    caption->setText("置顶公示");
    dateLabel_ = std::make_shared<platform::Label>(platform::Rect(100, 12, width - 180, 20));
    dateLabel_->setTextColor(platform::Color::hex(0x999999));
    toggleSwitch_ = std::make_shared<platform::Switch>(platform::Rect(width - 65, 7, 51, 31));
    toggleSwitch_->setAccessibilityIdentifier("QZComposeAnnouncement.period");
    datePickerCell_->addSubview(caption);
    datePickerCell_->addSubview(dateLabel_);
    datePickerCell_->addSubview(toggleSwitch_);
    scrollView()->addSubview(datePickerCell_);
    auto content = contentView()->frame();
    content.origin.y = datePickerCell_->frame().maxY() + 10;
    contentView()->setFrame(content);
    std::weak_ptr<QZComposeAnnouncementViewController> weak =
        std::static_pointer_cast<QZComposeAnnouncementViewController>(self());
    toggleSwitch_->addTarget(platform::ControlEvent::ValueChanged, [weak](platform::Control& control) {
        if (auto screen = weak.lock())
            screen->setPeriod(static_cast<platform::Switch&>(control).isOn());
    });

    if (!draft().is_null())
        restoreDraft();
    else
        selectedType_ = "0";
    setInputMode(kAnnouncementInputMode);
    layoutUI();
}

void QZComposeAnnouncementViewController::setPeriod(bool on, std::optional<double> date)
{
    periodOn_ = on;
    // Switching off goes back to the time the screen opened.
    periodDate_ = on ? std::optional<double>(date.value_or(periodDate_.value_or(defaultDate_))) : std::nullopt;
    if (toggleSwitch_ && toggleSwitch_->isOn() != on)
        toggleSwitch_->setOn(on);
    if (dateLabel_)
        dateLabel_->setText(on && periodDate_ ? dateLabelTextForDate(*periodDate_) : "");
}

std::optional<std::string> QZComposeAnnouncementViewController::checkContent()
{
    const std::string title = titleTextLabel() ? titleTextLabel()->text() : "";
    const std::string body = composeTextView() ? composeTextView()->text() : "";
    if (title.empty())
        return std::string("尚未填写公告标题");
    if (body.empty() && metaImages().empty() && fileList().empty())
        return std::string("尚未填写公告内容");
    if (userScopeContacts_.empty() && groupAndDepartListContacts_.empty())
        return std::string("缺少可见范围");
    if (std::int64_t(platform::utf16Length(body)) > kContentLimit)
        return "公告内容不能超过" + std::to_string(kContentLimit) + "字";
    if (periodOn_ && periodDate_ && !annoucementOnTopDateIsValid(*periodDate_))
        return std::string("公示期必须等于或晚于今天");
    return std::nullopt;
}

bool QZComposeAnnouncementViewController::checkNeedSaveDraft()
{
    if (!draft().is_null())
        return true;
    const std::string title = titleTextLabel() ? titleTextLabel()->text() : "";
    const std::string body = composeTextView() ? composeTextView()->text() : "";
    if (title.empty() && body.empty() && metaImages().empty() && fileList().empty() && voteList().empty())
        return false;
    if (std::int64_t(platform::utf16Length(body)) > kContentLimit) {
        AlertBox::showMessage("公告内容不能超过" + std::to_string(kContentLimit) + "字", 2);
        return false;
    }
    return true;
}

void QZComposeAnnouncementViewController::buildSpecificJson(Json& body)
{
    body["receiptRequired"] = isReceiptRequired_ ? "1" : "0";
    if (periodOn_ && periodDate_)
        body["publicPeriodUntil"] = std::to_string(std::int64_t(std::floor(*periodDate_)) * 1000);
    body["userScope"] = Contact::toIds(userScopeContacts_);
    body["groupScope"] = Contact::toIds(groupAndDepartListContacts_);
}

void QZComposeAnnouncementViewController::onSendFinish(const std::optional<std::string>& message)
{
    QZComposeBaseViewController::onSendFinish(message);
    if (!message)
        platform::NotificationCenter::defaultCenter().post(kComposedAnnoucementNotification);
}

void QZComposeAnnouncementViewController::restoreDraft()
{
    const Json& stored = draft();
    if (stored.is_null())
        return;
    composeTextView()->setText(jsonStringAtPath(stored, "content"));
    titleTextLabel()->setText(jsonStringAtPath(stored, "title"));
    const auto until = jsonOptionalIntegerAtPath(stored, "publicPeriodUntil");
    if (until && *until > 0)
        setPeriod(true, double(*until / 1000));
    else if (dateLabel_)
        dateLabel_->setText("");
    auto scope = composeScopeFromDraft(stored);
    userScopeContacts_ = std::move(scope.users);
    departmentListContacts_ = std::move(scope.departments);
    groupScopeContacts_ = std::move(scope.groups);
    groupAndDepartListContacts_ = std::move(scope.groupAndDepartments);
    QZComposeBaseViewController::restoreDraft();
}
