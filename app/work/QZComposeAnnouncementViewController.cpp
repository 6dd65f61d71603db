/*
 * Runs the announcement composer on top of the shared compose screen: title, body, visible scope
 * and an optional publicity period. The date cell reports each change into periodOn_ and
 * periodDate_, and the checks and the request body read those two fields, not the cell. The
 * default date is fixed when the view loads, and the cell must exist before a draft is restored
 * into it. Opening the date picker closes the keyboard and the other way round, and each change of
 * the cell's height moves the content below it.
 */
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
#include "platform/ui/PickerView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/UIAnimation.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "shell/QZPlaceholderViewController.h"
#include "work/ComposeBody.h"
#include "work/QZComposeAnnouncementDatePickerCell.h"

namespace {

constexpr double kDay = 86400;

// Calendar day of a moment in the current time zone, as whole days since 1970.
std::int64_t localDayOf(double seconds)
{
    // Adding the zone's offset before dividing puts the day boundary at local midnight.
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
    // Days are compared, not moments: a period picked for 08:00 today still passes at 15:00, while
    // yesterday at 23:59 fails.
    return localDayOf(secondsSince1970) >= localDayOf(platform::RunLoop::main().now());
}

std::string QZComposeAnnouncementViewController::dateLabelTextForDate(double secondsSince1970)
{
    return QZComposeAnnouncementDatePickerCell::dateLabelTextForDate(secondsSince1970);
}

std::shared_ptr<platform::Label> QZComposeAnnouncementViewController::dateLabel() const
{
    return datePickerCell_ ? datePickerCell_->dateLabel() : nullptr;
}

void QZComposeAnnouncementViewController::viewDidLoad()
{
    QZComposeBaseViewController::viewDidLoad();
    statusTitle_ = "公告范围";
    isCustomTitle_ = false;
    addSendButton();
    setTitle("公告");
    // One moment serves as the picker's first date, its earliest date and the value that switching
    // off returns to.
    defaultDate_ = platform::RunLoop::main().now();

    // Must follow the default date, which it hands to the cell, and come before restoreDraft,
    // which sets the period on that cell.
    initPicker();
    std::weak_ptr<QZComposeAnnouncementViewController> weak =
        std::static_pointer_cast<QZComposeAnnouncementViewController>(self());
    // Focus waits for a later turn of the main loop, after this method has finished its layout.
    // The weak pointer lets the screen go away before then.
    platform::RunLoop::main().post([weak] {
        if (auto screen = weak.lock())
            screen->setComposeFirstResponder();
    });

    // Only a new announcement gets the starting type here.
    if (!draft().is_null())
        restoreDraft();
    else
        selectedType_ = "0";
    setInputMode(kAnnouncementInputMode);
    layoutUI();
}

void QZComposeAnnouncementViewController::initPicker()
{
    const double width = view()->bounds().size.width;
    datePickerCell_ = std::make_shared<QZComposeAnnouncementDatePickerCell>(
        platform::Rect(0, 0, width, QZComposeAnnouncementDatePickerCell::kCellHeight));
    datePickerCell_->setDefaultDate(defaultDate_);
    datePickerCell_->setDateFormat("yyyy-M-d");
    datePickerCell_->setDatePickerMode(platform::DatePickerMode::Date);
    // No period can end before the screen was opened.
    datePickerCell_->datePicker()->setMinimumDate(defaultDate_);
    datePickerCell_->setDate(defaultDate_);
    scrollView()->addSubview(datePickerCell_);
    // The cell belongs to this screen, so its callbacks hold the screen weakly; a strong pointer
    // would make a cycle and neither would be freed.
    std::weak_ptr<QZComposeAnnouncementViewController> weak =
        std::static_pointer_cast<QZComposeAnnouncementViewController>(self());
    datePickerCell_->onPeriodChange = [weak](bool on, std::optional<double> date) {
        auto screen = weak.lock();
        if (!screen)
            return;
        screen->periodOn_ = on;
        // The cell passes a date even when it is off; dropping it here keeps a date from outliving
        // its period.
        screen->periodDate_ = on ? date : std::nullopt;
    };
    datePickerCell_->setExpandBlock([weak](bool expanded) {
        auto screen = weak.lock();
        if (!screen)
            return;
        // The picker and the keyboard should not be open together, so both text inputs give up
        // focus first.
        if (expanded) {
            screen->titleTextLabel()->resignFirstResponder();
            screen->composeTextView()->resignFirstResponder();
        }
        screen->layoutBelowDateCell();
        platform::UIAnimation::finishAfter(0.5, nullptr);
    });
    layoutBelowDateCell();
}

void QZComposeAnnouncementViewController::layoutBelowDateCell()
{
    if (!datePickerCell_)
        return;
    auto cell = datePickerCell_->frame();
    // The height comes from the cell, as it differs between open and closed.
    cell.size.height = double(datePickerCell_->contentHeight());
    datePickerCell_->setFrame(cell);
    auto content = contentView()->frame();
    // With the cell at y 0 and 44 points high, the content starts at 54.
    content.origin.y = cell.maxY() + 10;
    contentView()->setFrame(content);
    auto size = scrollView()->contentSize();
    // At least one point taller than the frame, so that a short page can still be scrolled: with a
    // frame of 600 and content ending at 500, the height is 601.
    size.height = std::max(content.maxY(), scrollView()->frame().size.height + 1);
    scrollView()->setContentSize(size);
    layoutUI();
}

void QZComposeAnnouncementViewController::setComposeFirstResponder()
{
    if (titleTextLabel())
        titleTextLabel()->becomeFirstResponder();
}

void QZComposeAnnouncementViewController::afterKeyBoardShow()
{
    // The counterpart of the expand block: when the keyboard comes up, an open picker closes.
    if (!datePickerCell_ || !datePickerCell_->expanded())
        return;
    datePickerCell_->changeExpandTo(false);
    // The page moved up under the body: scroll for its cursor again.
    if (composeTextView()->isFirstResponder()) {
        const auto cursor = composeTextView()->selectedRange();
        // Passes the text up to the end of the selection. The range counts UTF-16 units, hence
        // utf16Substr: location 10 and length 3 give the first 13 units.
        changeInputHeightWithText(platform::utf16Substr(composeTextView()->text(), 0, cursor.location + cursor.length));
    }
}

void QZComposeAnnouncementViewController::setPeriod(bool on, std::optional<double> date)
{
    periodOn_ = on;
    // Switching off goes back to the time the screen opened.
    periodDate_ = on ? std::optional<double>(date.value_or(periodDate_.value_or(defaultDate_))) : std::nullopt;
    // The two fields above are set even without a cell, so the checks and the request body still
    // see the period.
    if (!datePickerCell_)
        return;
    datePickerCell_->setDate(on ? periodDate_ : std::optional<double>(defaultDate_));
    // The fields were set directly, so nothing here depends on the switch reporting back.
    if (datePickerCell_->toggleSwitch()->isOn() != on)
        datePickerCell_->toggleSwitch()->setOn(on);
    datePickerCell_->updateTitleLabel();
}

// Returns the text for the first rule broken, or no value when the announcement may be sent. The
// order decides which message the user sees.
std::optional<std::string> QZComposeAnnouncementViewController::checkContent()
{
    const std::string title = titleTextLabel() ? titleTextLabel()->text() : "";
    const std::string body = composeTextView() ? composeTextView()->text() : "";
    if (title.empty())
        return std::string("尚未填写公告标题");
    // Images or files can stand in for the body, but a vote alone does not count as content.
    if (body.empty() && metaImages().empty() && fileList().empty())
        return std::string("尚未填写公告内容");
    // Either list is enough: single users, or departments and groups.
    if (userScopeContacts_.empty() && groupAndDepartListContacts_.empty())
        return std::string("缺少可见范围");
    // Length is in UTF-16 units, so an emoji outside the basic plane counts as 2. A body of
    // exactly kContentLimit units passes.
    if (std::int64_t(platform::utf16Length(body)) > kContentLimit)
        return "公告内容不能超过" + std::to_string(kContentLimit) + "字";
    // Checked again at sending, since the day may have changed while the screen was open.
    if (periodOn_ && periodDate_ && !annoucementOnTopDateIsValid(*periodDate_))
        return std::string("公示期必须等于或晚于今天");
    return std::nullopt;
}

bool QZComposeAnnouncementViewController::checkNeedSaveDraft()
{
    // A screen opened from a draft answers yes at once, even if its fields have been emptied.
    if (!draft().is_null())
        return true;
    const std::string title = titleTextLabel() ? titleTextLabel()->text() : "";
    const std::string body = composeTextView() ? composeTextView()->text() : "";
    // Unlike in checkContent, a vote counts here, so one added alone is worth keeping.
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
    // Sent as the text "1" or "0", not as a boolean.
    body["receiptRequired"] = isReceiptRequired_ ? "1" : "0";
    if (periodOn_ && periodDate_)
        body["publicPeriodUntil"] = std::to_string(std::int64_t(std::floor(*periodDate_)) * 1000);
    body["userScope"] = Contact::toIds(userScopeContacts_);
    // Departments and chat groups go out together in this one member.
    body["groupScope"] = Contact::toIds(groupAndDepartListContacts_);
}

void QZComposeAnnouncementViewController::onSendFinish(const std::optional<std::string>& message)
{
    QZComposeBaseViewController::onSendFinish(message);
    // No message means the send succeeded; only then are listeners told, after the base has
    // finished its own handling.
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
    // The stored value is in milliseconds, and the whole-number division brings it back to
    // seconds: 1700000000000 gives 1700000000. A missing value or one of 0 or below means no
    // period.
    const auto until = jsonOptionalIntegerAtPath(stored, "publicPeriodUntil");
    if (until && *until > 0)
        setPeriod(true, double(*until / 1000));
    else if (dateLabel())
        dateLabel()->setText("");
    // The split lists and the combined one are kept side by side; checkContent and the request
    // body use the combined one.
    auto scope = composeScopeFromDraft(stored);
    userScopeContacts_ = std::move(scope.users);
    departmentListContacts_ = std::move(scope.departments);
    groupScopeContacts_ = std::move(scope.groups);
    groupAndDepartListContacts_ = std::move(scope.groupAndDepartments);
    // The base runs last, when the text, the period and the scope are already in place.
    QZComposeBaseViewController::restoreDraft();
}
