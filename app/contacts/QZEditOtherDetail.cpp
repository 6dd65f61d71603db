/*
 * Edits one contact: name, departments, job title and joining date. Rows are told apart by their
 * label text, so rows_ decides both what is shown and what a tap does. Name and job title go
 * through a pushed text editor and departments through a chooser, while the date is picked inside
 * its own row and saved when that row closes. All of them end in a PUT to "contacts/<id>". The
 * user id must be set before the view loads, because the date picker is filled from it there.
 */
#include "contacts/QZEditOtherDetail.h"

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/CalendarAdditions.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/NavigationAddition.h"
#include "baseViewController/QZGetTextViewController.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/DepartmentNames.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactDoc.h"
#include "contacts/QZSelectDepartment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/QueryEncoding.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"

#include <nlohmann/json.hpp>

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {
// Both the label and the key of the date row: cellForRow, heightForRow and didSelectRow compare
// against it, so the text has to stay the same in all of them.
constexpr const char* kJoinedAtRow = "入职时间";

// Milliseconds text of a moment, truncated toward zero.
std::string editMillisText(double seconds)
{
    // A signed 64-bit number needs at most 20 characters and the terminator, so 32 is enough. For
    // example 1.2345 seconds becomes 1234.5 and then "1234"; times before 1970 give a negative
    // number.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%" PRId64, static_cast<std::int64_t>(std::trunc(seconds * 1000)));
    return buffer;
}
} // namespace

QZEditOtherDetail::QZEditOtherDetail() = default;

void QZEditOtherDetail::registerScreen()
{
    // Lets other screens open this one by name with a user id. The id is set before the screen is
    // handed out, so it is there when viewDidLoad runs.
    ScreenFactoryRegistry::registerFactory<std::string>("QZEditOtherDetail",
        [](const std::string& userId) -> std::shared_ptr<platform::ViewController> {
            auto screen = std::make_shared<QZEditOtherDetail>();
            screen->setUserId(userId);
            return screen;
        });
}

void QZEditOtherDetail::viewDidLoad()
{
    QZViewController::viewDidLoad();
    attachBackButton(*this);
    setTitle("编辑资料");
    // The skin setting decides whether the department row exists. Rows are found by text and not
    // by position, so leaving one out needs no change elsewhere.
    if (QRBSkinManager::shareInstance().shouldSupportPellor())
        rows_ = { "姓名", "职位", kJoinedAtRow };
    else
        rows_ = { "姓名", "部门", "职位", kJoinedAtRow };
    auto root = view();
    tableView_ = std::make_shared<platform::TableView>(root->bounds(), platform::TableViewStyle::Grouped);
    auto self = std::static_pointer_cast<QZEditOtherDetail>(sharedFromThis());
    // The screen owns the table, so the table gets weak references back; strong ones would keep
    // both alive.
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    root->addSubview(tableView_);

    const double width = root->bounds().width();
    // The date cell is built once and kept outside the reuse queue, because it holds the picker
    // and its current day.
    jointAtCell_ = std::make_shared<platform::TableViewCell>();
    // The picker starts at 44, exactly the height of the closed row. Without clipping it would be
    // drawn over the rows below while closed.
    jointAtCell_->setClipsToBounds(true);
    auto name = std::make_shared<platform::Label>(platform::Rect(15, 12, 100, 20));
    name->setText(kJoinedAtRow);
    jointAtCell_->contentView()->addSubview(name);
    // At a width of 320 the label runs from 160 to 290, leaving 30 points free on the right.
    jointAtTimeLabel_ = std::make_shared<platform::Label>(platform::Rect(width - 160, 12, 130, 20));
    jointAtTimeLabel_->setTextAlignment(platform::TextAlignment::Right);
    jointAtCell_->contentView()->addSubview(jointAtTimeLabel_);
    jointAtDatePicker_ = std::make_shared<platform::DatePicker>(platform::Rect(0, 44, width, 163));
    std::weak_ptr<QZEditOtherDetail> weak = self;
    jointAtDatePicker_->addTarget(platform::ControlEvent::ValueChanged, [weak](platform::Control&) {
        if (auto strong = weak.lock())
            strong->didChangeDatePickerValue();
    });
    jointAtCell_->contentView()->addSubview(jointAtDatePicker_);
    // Has to come last: it writes to both the picker and the label made above.
    updateDatePickerWithDefaultSettings();
}

void QZEditOtherDetail::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    std::weak_ptr<QZEditOtherDetail> weak = std::static_pointer_cast<QZEditOtherDetail>(sharedFromThis());
    // Listens while the screen is showing; viewWillDisappear ends it with the same name and
    // observer.
    observeNotification(QZContactDoc::kContactChangedNotify, this, [weak](const platform::Notification&) {
        if (auto strong = weak.lock())
            strong->tableView_->reloadData();
    });
    // Covers directory changes that were posted while the screen was hidden and nothing was
    // listening.
    tableView_->reloadData();
}

void QZEditOtherDetail::viewWillDisappear(bool animated)
{
    QZViewController::viewWillDisappear(animated);
    stopObservingNotification(QZContactDoc::kContactChangedNotify, this);
}

// Limits the picker to days from 1900 until now and sets it to the stored joining date. Without a
// usable date the label stays blank and the picker keeps its own day, which commitJoinDate does
// not take for a choice.
void QZEditOtherDetail::updateDatePickerWithDefaultSettings()
{
    auto& calendar = Calendar::defaultCalendar();
    jointAtDatePicker_->setDatePickerMode(platform::DatePickerMode::Date);
    jointAtDatePicker_->setLocale("zh_CN");
    jointAtDatePicker_->setMinimumDate(calendar.dateFromComponents(1900, 1, 1));
    jointAtDatePicker_->setMaximumDate(platform::RunLoop::main().now());
    const auto joinAt = QPAddressBookUser::getUserWithId(userId_)->joinAt();
    const auto day = joinAt.empty() ? std::string() : formatedDateStringStyle6_1(joinAt);
    int year = 0, month = 0, dayOfMonth = 0;
    // The stored milliseconds are turned into day text and read back as three numbers, which drops
    // the time of day. "2020-03-05" gives 2020, 3 and 5; text that does not yield all three is
    // handled as no date.
    if (!day.empty() && std::sscanf(day.c_str(), "%d-%d-%d", &year, &month, &dayOfMonth) == 3) {
        jointAtDatePicker_->setDate(calendar.dateFromComponents(year, month, dayOfMonth));
        setJointAtDayDateTime(jointAtDatePicker_->date());
    } else {
        setJointAtDayDateTime(std::nullopt);
    }
}

// Without a date this blanks the label but leaves the picker alone, since a picker has no empty
// state.
void QZEditOtherDetail::setJointAtDayDateTime(std::optional<double> date)
{
    jointAtDayDateTime_ = date;
    if (date) {
        jointAtDatePicker_->setDate(*date);
        updateTimeCellLabel();
    } else {
        jointAtTimeLabel_->setText("");
    }
}

void QZEditOtherDetail::updateTimeCellLabel()
{
    // The label follows the picker, not jointAtDayDateTime_. The picker counts seconds and the
    // formatter takes milliseconds as text, hence the conversion.
    jointAtTimeLabel_->setText(formatedDateStringStyle6_1(editMillisText(jointAtDatePicker_->date())));
}

void QZEditOtherDetail::didChangeDatePickerValue()
{
    // Marks that the user moved the wheel, which commitJoinDate requires. Nothing is sent here, so
    // passing over several days on the way to the right one causes no requests.
    wheelTurned_ = true;
    updateTimeCellLabel();
}

std::shared_ptr<platform::TableViewCell> QZEditOtherDetail::cellForRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    const auto& row = rows_.at(indexPath.row);
    if (row == kJoinedAtRow)
        return jointAtCell_;
    // Cells are reused between rows, so arrow, title and detail are set each time and nothing is
    // left from the previous row.
    auto cell = table.dequeueReusableCell("sampleIdentifer");
    if (!cell)
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Value1, "sampleIdentifer");
    cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    cell->textLabel()->setText(row);
    auto user = QPAddressBookUser::getUserWithId(userId_);
    if (row == "姓名")
        cell->detailTextLabel()->setText(user->fullName());
    else if (row == "部门")
        cell->detailTextLabel()->setText(joinDepartmentNames(QZContactDoc::instance().getUserDepartments(userId_)));
    else
        cell->detailTextLabel()->setText(user->jobTitle());
    return cell;
}

std::optional<double> QZEditOtherDetail::heightForRow(platform::TableView&, const platform::IndexPath& indexPath)
{
    // The closed date row has the height of the others, which hides the picker; opening it just
    // makes room for the picker already in the cell.
    return rows_.at(indexPath.row) == kJoinedAtRow && jointAtTimeCellExpanded_ ? kOpenDateRowHeight : 44;
}

// Opens or closes the date row. Closing is the moment of saving, so any path that closes the row
// has to come through here for the date to be kept.
void QZEditOtherDetail::toggleDateRow()
{
    jointAtTimeCellExpanded_ = !jointAtTimeCellExpanded_;
    tableView_->reloadData();
    if (!jointAtTimeCellExpanded_)
        commitJoinDate();
}

void QZEditOtherDetail::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath)
{
    const auto row = rows_.at(indexPath.row);
    auto user = QPAddressBookUser::getUserWithId(userId_);
    if (row == kJoinedAtRow) {
        toggleDateRow();
    } else {
        if (row == "姓名") {
            changeProfileWithTitle("修改姓名", "fullname", user->fullName());
        } else if (row == "职位") {
            changeProfileWithTitle("修改职位", "jobTitle", user->jobTitle());
        } else if (row == "部门") {
            auto chooser = std::make_shared<QZSelectDepartment>();
            chooser->setSelectMode(1);
            // The root department cannot be chosen as somebody's department.
            chooser->setRootDepartEnabled(false);
            chooser->setSelectedIds(QZContactDoc::instance().getUserDepartments(userId_));
            std::weak_ptr<QZEditOtherDetail> weak = std::static_pointer_cast<QZEditOtherDetail>(sharedFromThis());
            chooser->setSelectFinishBlock([weak](const Contact::List& chosen) {
                // A user has to belong to at least one department, so an empty choice is refused
                // here and nothing is sent.
                if (chosen.empty()) {
                    AlertBox::showMessage("用户所在部门不能为空", 2);
                    return;
                }
                std::vector<std::string> ids;
                for (const auto& contact : chosen)
                    ids.push_back(contact->cid());
                if (auto strong = weak.lock())
                    strong->changeUserDepartments(ids);
            });
            openViewController(chooser);
        }
        // Tapping another row also closes an open date row, and by that saves a changed date.
        if (jointAtTimeCellExpanded_)
            toggleDateRow();
    }
    nCurRow_ = indexPath.row;
    table.deselectRow(indexPath, true);
}

void QZEditOtherDetail::changeProfileWithTitle(const std::string& title, const std::string& key, const std::string& value)
{
    auto editor = std::make_shared<QZGetTextViewController>();
    editor->setBackTitle("取消");
    editor->setNavTitle(title);
    editor->setMyText(value);
    editor->setMaxLength(32);
    // Name and job title may not be blank and are limited to 32 by the editor, so no check follows
    // before sending.
    editor->setCanBeBlank(false);
    std::weak_ptr<QZEditOtherDetail> weak = std::static_pointer_cast<QZEditOtherDetail>(sharedFromThis());
    // The editor holds this block, so a strong capture of the editor would be a cycle and it would
    // never be freed.
    std::weak_ptr<QZGetTextViewController> weakEditor = editor;
    editor->setSuccessBlock([weak, weakEditor, key] {
        auto strong = weak.lock();
        auto shownEditor = weakEditor.lock();
        if (strong && shownEditor)
            strong->apiChangeProfileWithKey(key, shownEditor->myText());
    });
    if (auto navigation = navigationController())
        navigation->pushViewController(editor, true);
}

// Sends one changed field. The handler captures the key but not the screen, so the loading
// indicator is removed and the result shown even if the screen has closed.
void QZEditOtherDetail::apiChangeProfileWithKey(const std::string& key, const std::string& value)
{
    showGlobalLoading();
    apiRequest("contacts/" + platform::percentEncode(userId_), ApiRequestMethod::PUT, Json { { key, value } },
        [key](const Json&, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            // Done before the status is looked at, so that a failure does not leave the editor
            // disabled or the indicator up.
            platform::NotificationCenter::defaultCenter().post(kSetQZGetTextViewControllerEnabledNotification);
            hideGlobalLoading();
            if (status != "0") {
                AlertBox::showMessage(message.value_or(kUnknownErrorMessage), 2);
                return;
            }
            AlertBox::showMessage("修改成功", 2);
            // Name and job title are edited on a pushed screen, which closes on success; after a
            // failure it stays open with the text. The joining date is edited in this screen, so a
            // pop here would close the profile itself.
            if (key != "joinedAt")
                popOrDismissTop(true);
        });
}

// Sends the complete set of department ids rather than the difference. On success the top screen
// is closed; on failure it stays for another try.
void QZEditOtherDetail::changeUserDepartments(const std::vector<std::string>& departmentIds)
{
    showGlobalLoading();
    apiRequest("contacts/" + platform::percentEncode(userId_), ApiRequestMethod::PUT, Json { { "allDepartmentIds", departmentIds } },
        [](const Json&, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            hideGlobalLoading();
            if (status != "0") {
                AlertBox::showMessage(message.value_or(kUnknownErrorMessage), 2);
                return;
            }
            AlertBox::showMessage("修改成功", 2);
            popOrDismissTop(true);
        });
}

void QZEditOtherDetail::commitJoinDate()
{
    // Opening and closing the row, or the picker showing a day nobody
    // chose, is no change.
    if (!wheelTurned_)
        return;
    // Cleared before the comparison, so closing the row again without turning the wheel sends
    // nothing.
    wheelTurned_ = false;
    auto user = QPAddressBookUser::getUserWithId(userId_);
    const auto stored = user->joinAt();
    std::optional<double> storedDay;
    // The stored text is in milliseconds and the picker in seconds: "1583366400000" becomes
    // 1583366400.
    if (!stored.empty())
        storedDay = std::strtod(stored.c_str(), nullptr) / 1000.0;
    const double picked = jointAtDatePicker_->date();
    // Compares days, not moments, so turning the wheel away and back to the stored day is no
    // change.
    if (Calendar::defaultCalendar().isDateInSameDayAsDate(picked, storedDay.value_or(0)))
        return;
    // The same text goes to the local user and to the server, so both hold the same moment.
    const auto value = editMillisText(picked);
    user->setJoinAt(value);
    apiChangeProfileWithKey("joinedAt", value);
    tableView_->reloadData();
}

void QZEditOtherDetail::back()
{
    // Without a navigation controller there is nothing to pop and the call does nothing.
    if (auto navigation = navigationController())
        navigation->popViewController(true);
}
