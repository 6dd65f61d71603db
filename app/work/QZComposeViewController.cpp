/*
 * Composes a work report and offers the type chooser that opens it. The type, set before the view
 * loads, shapes the rest: a general report has an editable title, while a typed one shows a period
 * in that row and lets the user pick another from a pushed list, for which this screen is both
 * data source and delegate. The period is held as selectedDateIndex_, or as restoredReportDate_
 * after a draft; buildSpecificJson turns one of them into the date that is sent.
 */
#include "work/QZComposeViewController.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringAdditions.h"
#include "SDK/customViews/AlertBox.h"
#include "contacts/Contact.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Utf16.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "work/ComposeBody.h"
#include "work/reports/ReportPeriods.h"

namespace {

constexpr double kCaptionWidth = 44;
constexpr double kArrowWidth = 8;

// Shared by checkContent, which returns the text, and checkNeedSaveDraft, which shows it itself.
std::string reportContentTooLong()
{
    return "汇报内容不能超过" + std::to_string(QZComposeViewController::kContentLimit) + "字";
}

} // namespace

QZComposeViewController::QZComposeViewController()
{
    isNeedAT_ = true;
    isNeedReceipt_ = true;
    isNeedCrm_ = true;
}

void QZComposeViewController::composeWithActionSheetWithOnRefresh(std::function<void()> onRefresh)
{
    auto top = topMostViewController();
    if (!top)
        return;
    auto sheet = platform::AlertController::create(kChooserTitle, "", platform::AlertControllerStyle::ActionSheet);
    // Offers the types in numeric order, which relies on the constants from kGeneral to kMonthly
    // being consecutive.
    for (int type = ReportPeriods::kGeneral; type <= ReportPeriods::kMonthly; ++type) {
        sheet->addAction(platform::AlertAction::create(ReportPeriods::typeName(type), platform::AlertActionStyle::Default,
            [type, onRefresh](platform::AlertAction&) {
                auto composer = std::make_shared<QZComposeViewController>();
                // The type has to be set before the composer is presented, because viewDidLoad
                // builds the title row and picks the input mode from it.
                composer->setReportType(type);
                composer->OnRefresh = onRefresh;
                presentOnTopAnimated(wrapInNavigationController(composer), true);
            }));
    }
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel, nullptr));
    top->presentViewController(sheet, true);
}

void QZComposeViewController::setReportType(int type)
{
    reportType_ = ReportPeriods::normalizedType(type);
    // Both conditions must hold: a weekly report gets no vote whatever switchOpenVote returns.
    isNeedVote_ = reportType_ == ReportPeriods::kGeneral && switchOpenVote();
}

void QZComposeViewController::setSelectedDateIndex(int index)
{
    selectedDateIndex_ = index;
}

void QZComposeViewController::setReportToContacts(ContactList contacts)
{
    reportToContacts_ = std::move(contacts);
    layoutUI();
}

void QZComposeViewController::viewDidLoad()
{
    QZComposeBaseViewController::viewDidLoad();
    statusTitle_ = "抄送";
    reportToTitle_ = "汇报对象";
    isCustomTitle_ = false;
    addSendButton();
    setTitle(ReportPeriods::screenTitle(reportType_));

    // The caption in front of the title field, and over a typed report's
    // field the button that opens the period list.
    auto field = titleTextLabel();
    auto frame = field->frame();
    titleName_ = std::make_shared<platform::Label>(platform::Rect(frame.origin.x, frame.origin.y, kCaptionWidth, frame.size.height));
    titleName_->setTextColor(platform::Color::hex(0x333333));
    contentView()->addSubview(titleName_);
    // The field gives its left 44 points to the caption and keeps its right edge: x 10 and width
    // 300 become x 54 and width 256.
    frame.origin.x += kCaptionWidth;
    frame.size.width -= kCaptionWidth;
    field->setFrame(frame);
    if (isTyped()) {
        // The arrow and its gap take another 14 points from the right: width 256 becomes 242, the
        // field ends at 296 and the arrow runs from 302 to 310, the old right edge.
        frame.size.width -= kArrowWidth + 6;
        field->setFrame(frame);
        dateArrow_ = std::make_shared<platform::ImageView>(
            platform::Rect(frame.maxX() + 6, frame.origin.y + (frame.size.height - 14) / 2, kArrowWidth, 14));
        dateArrow_->setImage(bundleImage("arrow_right"));
        contentView()->addSubview(dateArrow_);
        // The button covers the field and the arrow together, 242 + 14 = 256 points in that
        // example, so both react to a tap.
        addDateButton_ = std::make_shared<platform::Button>(
            platform::Rect(frame.origin.x, frame.origin.y, frame.size.width + kArrowWidth + 6, frame.size.height));
        addDateButton_->setAccessibilityIdentifier("QZComposeReport.date");
        // The screen owns the button and the button owns this handler; a strong pointer here would
        // close a cycle and keep the screen alive.
        std::weak_ptr<QZComposeViewController> weak = std::static_pointer_cast<QZComposeViewController>(self());
        addDateButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto screen = weak.lock())
                screen->addDate();
        });
        contentView()->addSubview(addDateButton_);
    }
    // Has to come before the draft is restored: it writes the first period into a typed report's
    // field and would otherwise overwrite the period taken from the draft.
    setUpTitleRow();

    if (!draft().is_null())
        restoreDraft();
    setInputMode(isTyped() ? kTypedInputMode : kGeneralInputMode);
    layoutUI();
}

void QZComposeViewController::setUpTitleRow()
{
    auto field = titleTextLabel();
    if (!field || !titleName_)
        return;
    if (!isTyped()) {
        field->setEnabled(true);
        titleName_->setText("标题");
        return;
    }
    field->setEnabled(false);
    field->setTextAlignment(platform::TextAlignment::Right);
    // The entries depend on the current time. The first one stands in the field until a draft or a
    // choice from the list replaces it.
    const auto entries = ReportPeriods::titles(reportType_, platform::RunLoop::main().now());
    field->setText(entries.empty() ? "" : entries.front());
    titleName_->setText("日期");
}

void QZComposeViewController::addDate()
{
    auto list = std::make_shared<ReviewSelectionViewController>();
    list->setTitle("日期");
    auto me = std::static_pointer_cast<QZComposeViewController>(self());
    // titlesOfSelectionRows supplies the rows of the list, and didSelectRowsWithIndex takes the
    // choice back.
    list->setSelectionDataSource(std::static_pointer_cast<ReviewSelectionViewControllerDataSource>(me));
    list->setSelectionDelegate(std::static_pointer_cast<ReviewSelectionViewControllerDelegate>(me));
    if (auto nav = navigationController())
        nav->pushViewController(list, true);
}

std::vector<std::string> QZComposeViewController::titlesOfSelectionRows()
{
    return ReportPeriods::titles(reportType_, platform::RunLoop::main().now());
}

void QZComposeViewController::didSelectRowsWithIndex(const std::set<int>& indexes)
{
    if (indexes.empty())
        return;
    // The entries are built again at the moment of the choice, so the index is checked against
    // this fresh list before it is used.
    const auto entries = titlesOfSelectionRows();
    const int index = *indexes.begin();
    if (index < 0 || std::size_t(index) >= entries.size())
        return;
    selectedDateIndex_ = index;
    // buildSpecificJson prefers the restored date to the index, so a date left here would send the
    // draft's period instead of the one just chosen.
    restoredReportDate_.reset();
    titleTextLabel()->setText(entries[std::size_t(index)]);
}

std::optional<std::string> QZComposeViewController::checkContent()
{
    const std::string title = titleTextLabel() ? titleTextLabel()->text() : "";
    const std::string body = composeTextView() ? composeTextView()->text() : "";
    // The first failing check decides the message: title, then recipients, then content, then
    // length.
    if (isEmptyOrWhitespace(title))
        return std::string("请填写汇报标题");
    if (reportToContacts_.empty())
        return std::string("没有选择汇报对象");
    if (isWhitespaceAndNewlines(body) && metaImages().empty() && fileList().empty())
        return std::string("请填写汇报内容");
    if (std::int64_t(platform::utf16Length(body)) > kContentLimit)
        return reportContentTooLong();
    return std::nullopt;
}

void QZComposeViewController::buildSpecificJson(Json& body)
{
    body["type"] = std::to_string(reportType_);
    body["reportToIds"] = Contact::toIds(reportToContacts_);
    body["userScope"] = Contact::toIds(userScopeContacts_);
    body["groupScope"] = Contact::toIds(groupAndDepartListContacts_);
    body["receiptRequired"] = isReceiptRequired_ ? "1" : "0";
    if (!isTyped())
        return;
    const double now = platform::RunLoop::main().now();
    // The restored date wins over the selected index. Both are in seconds and go out as whole
    // milliseconds: 1700000000.5 becomes 1700000000500.
    const double date = restoredReportDate_.value_or(ReportPeriods::dateForIndex(reportType_, selectedDateIndex_, now));
    body["reportDate"] = std::int64_t(std::floor(date * 1000));
    // A typed report is identified by its date, so the displayed period is not sent as a title;
    // erase does nothing when the key is absent.
    body.erase("title");
}

void QZComposeViewController::buildWorkType(Json& body)
{
    body["workType"] = "101";
}

bool QZComposeViewController::checkNeedSaveDraft()
{
    if (!draft().is_null())
        return true;
    const std::string title = titleTextLabel() ? titleTextLabel()->text() : "";
    const std::string body = composeTextView() ? composeTextView()->text() : "";
    if (body.empty() && metaImages().empty() && fileList().empty() && voteList().empty() && customers().empty()) {
        // A typed report's title was filled in by the screen and is no sign of user input. In a
        // general report a title alone is worth a draft.
        if (isTyped() || title.empty())
            return false;
    }
    // Only a new report gets this far, as a restored draft has already returned true. The message
    // is shown here because a plain false would not tell the user why nothing is saved.
    if (std::int64_t(platform::utf16Length(body)) > kContentLimit) {
        AlertBox::showMessage(reportContentTooLong(), 2);
        return false;
    }
    return true;
}

void QZComposeViewController::restoreDraft()
{
    const Json& stored = draft();
    if (stored.is_null())
        return;
    // Provisional for a typed report: restoreReportTime below replaces this text in both of its
    // branches.
    titleTextLabel()->setText(jsonStringAtPath(stored, "title"));
    isCustomTitle_ = false;
    composeTextView()->setText(jsonStringAtPath(stored, "content"));
    const std::string type = jsonStringAtPath(stored, "type");
    selectedType_ = type.empty() ? "0" : type;
    const auto reportTo = stored.is_object() ? stored.find("reportToIdsInfo") : stored.end();
    // A draft without the key, or one that is no object, is read as an empty array.
    reportToContacts_ = Contact::fromDicts(reportTo != stored.end() ? *reportTo : Json::array());
    auto scope = composeScopeFromDraft(stored);
    userScopeContacts_ = std::move(scope.users);
    departmentListContacts_ = std::move(scope.departments);
    groupScopeContacts_ = std::move(scope.groups);
    groupAndDepartListContacts_ = std::move(scope.groupAndDepartments);
    restoreReportTime();
    QZComposeBaseViewController::restoreDraft();
}

// The draft's date is divided as an integer: 1700000000999 gives 1700000000, and a missing date
// gives 0.
void QZComposeViewController::restoreReportTime()
{
    if (!isTyped())
        return;
    // Milliseconds as a text (or a number), read as whole seconds.
    const double draftDate = double(jsonIntegerAtPath(draft(), "reportDate", 0) / 1000);
    const auto restored = ReportPeriods::restore(reportType_, draftDate, platform::RunLoop::main().now());
    // With nothing to restore, the row goes back to the first entry of the current list.
    if (!restored) {
        setUpTitleRow();
        return;
    }
    titleTextLabel()->setText(restored->title);
    // A restored period without an index leaves selectedDateIndex_ as it was; the date stored next
    // then carries the report.
    if (restored->index)
        selectedDateIndex_ = *restored->index;
    restoredReportDate_ = restored->date;
}
