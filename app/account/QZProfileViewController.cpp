/*
 * Shows the signed-in user's profile as a sectioned table and sends edits to the server.
 * viewDidLoad fixes the rows in sections_, and the table callbacks turn each index path into a Row
 * that decides its text, height and tap action. Text fields are edited in a separate screen, while
 * the birthday is edited in place by a row that expands to reveal a date picker. Most values come
 * from QZUser::currentUser(), the birthday from record_. load_data refreshes the user on each
 * appearance and after an avatar upload, then reloads the table.
 */
#include "account/QZProfileViewController.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/DeviceUtility.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/CalendarAdditions.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "account/AvatarUpload.h"
#include "account/QZProfileHeadTableViewCell.h"
#include "account/UITableViewCellAccessoryBlank.h"
#include "baseViewController/NavigationAddition.h"
#include "baseViewController/QZGetTextViewController.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Utf16.h"
#include "platform/net/QueryEncoding.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Window.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kProfileValueCellId = "sampleIdentifer";
constexpr const char* kProfileHeadCellId = "QZProfileHeadTableViewCell";
// These two keys name the delayed jobs on the main run loop. The destructor cancels by the same
// keys, so scheduling and cancelling must keep using these constants.
constexpr const char* kProfileRemeasureKey = "QZProfileViewController.reloadTableView";
constexpr const char* kProfileSeparatorKey = "QZProfileViewController.updateFixSeparator";

using ProfileRow = QZProfileViewController::Row;

// One row's fixed facts. editTitle also decides the look and the tap: with a title the row gets a
// disclosure arrow and opens the editor, and with nullptr it gets a blank accessory and a tap
// opens no editor. An editable row needs a key as well, because it becomes the field name in the
// PUT body.
struct ProfileRowInfo {
    ProfileRow row;
    const char* title;
    const char* editTitle;  // nullptr: not edited
    const char* key;
    bool canBeBlank;
};

// The entries must stand in the order of the Row enum, since profileRowInfo uses the enum value as
// the index. Mobile is 2 and finds the third entry; a row inserted in just one of the two places
// would shift the titles and keys after it.
constexpr ProfileRowInfo kProfileRows[] = {
    { ProfileRow::Avatar, "头像", nullptr, nullptr, false },
    { ProfileRow::Name, "姓名", nullptr, nullptr, false },
    { ProfileRow::Mobile, "手机", "修改手机号", "mobile", false },
    { ProfileRow::Tel, "电话", "修改电话", "phone", true },
    { ProfileRow::Company, "公司", nullptr, nullptr, false },
    { ProfileRow::Department, "部门", nullptr, nullptr, false },
    { ProfileRow::JobTitle, "职位", nullptr, nullptr, false },
    { ProfileRow::JoinAt, "入职时间", nullptr, nullptr, false },
    { ProfileRow::QQ, "QQ号", "修改QQ号", "qq", false },
    { ProfileRow::Birthday, "生日", nullptr, nullptr, false },
    { ProfileRow::Introduction, "介绍", "修改介绍", "introduction", true },
};

const ProfileRowInfo& profileRowInfo(ProfileRow row)
{
    return kProfileRows[static_cast<int>(row)];
}

// Seconds since the Unix epoch, the unit the date picker is given throughout this screen; the
// stored birthday is in milliseconds.
double profileNow()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Formats a day in the shared calendar, for example 1990-05-03. The remainders bound the width of
// each number, so the text fits in 16 bytes whatever components returns.
std::string profileDayText(double seconds)
{
    const auto day = Calendar::defaultCalendar().components(seconds);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year % 10000, day.month % 100, day.day % 100);
    return text;
}

// Builds the view tree and, if the owner is this screen, fills its outlets. For another owner it
// returns just the background and table, as there are no outlets to set. The birthday cell is
// built here once rather than by the table, because it carries the picker and its state.
std::shared_ptr<platform::Responder> buildProfileView(platform::Responder* owner)
{
    auto view = std::make_shared<platform::View>(platform::MainScreen::bounds());
    view->setBackgroundColor(platform::Color::rgb(242, 242, 242));
    auto table = std::make_shared<platform::TableView>(view->bounds(), platform::TableViewStyle::Grouped);
    table->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    view->addSubview(table);
    auto* screen = dynamic_cast<QZProfileViewController*>(owner);
    if (!screen)
        return view;
    const double width = view->bounds().size.width;
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default);
    cell->setFrame({ 0, 0, width, QZProfileViewController::kRowHeight });
    // The picker sits below the first 44 pt of the cell. Clipping hides it while the row is
    // closed; without it the picker would draw over the rows beneath.
    cell->setClipsToBounds(true);
    auto title = std::make_shared<platform::Label>(platform::Rect { 15, 0, 100, QZProfileViewController::kRowHeight });
    title->setFont(platform::Font::systemFont(16));
    title->setText(profileRowInfo(ProfileRow::Birthday).title);
    cell->contentView()->addSubview(title);
    auto label = std::make_shared<platform::Label>(platform::Rect { width - 235, 0, 200, QZProfileViewController::kRowHeight });
    label->setTextAlignment(platform::TextAlignment::Right);
    label->setTextColor(platform::Color::rgb(153, 153, 153));
    cell->contentView()->addSubview(label);
    // The chevron's margin is the narrow screens' 5 pt or the wide ones' 10.
    const double arrowRight = width < 414 ? 5 : 10;
    // At a width of 375 the chevron starts at 350, 10 pt right of the label's end at 340. At 414
    // the wider margin applies and it starts at 384.
    auto chevron = std::make_shared<platform::ImageView>(
        platform::Rect { width - arrowRight - 20, 15, 8, 14 });
    chevron->setImage(bundleImage("arrow_right"));
    cell->contentView()->addSubview(chevron);
    // The picker fills 44 to 206, which is why the open row's height of 207 is enough to show it
    // whole.
    auto picker = std::make_shared<platform::DatePicker>(platform::Rect { 0, QZProfileViewController::kRowHeight, width, 162 });
    picker->setDatePickerMode(platform::DatePickerMode::Date);
    cell->contentView()->addSubview(picker);
    // A hairline at the bottom of the closed row's area, between the value and the picker. It
    // starts hidden, and updateFixSeparator shows it while the row is open.
    auto separator = std::make_shared<platform::View>(platform::Rect { 15, QZProfileViewController::kRowHeight - 0.5, width - 15, 0.5 });
    separator->setBackgroundColor(platform::Color::rgb(221, 221, 221));
    separator->setHidden(true);
    cell->contentView()->addSubview(separator);

    // The remind button under the rows.
    auto footer = std::make_shared<platform::View>(platform::Rect { 0, 0, width, 84 });
    auto remind = std::make_shared<platform::Button>(platform::Rect { 15, 20, width - 30, 44 });
    remind->setTitle(QZProfileViewController::kRemindTitle);
    remind->setTitleColor(platform::Color::rgb(0, 145, 234));
    remind->setBackgroundColor(platform::Color::whiteColor());
    remind->setAccessibilityIdentifier("QZProfileViewController.notify");
    footer->addSubview(remind);
    table->setTableFooterView(footer);

    screen->tableView = table;
    screen->notifyButton = remind;
    screen->birthdayCell = cell;
    screen->birthDayTimeLabel = label;
    screen->chevronImage = chevron;
    screen->birthDayTimeDatePicker = picker;
    screen->fixSeparator = separator;
    return view;
}

} // namespace

// Both builders are registered here so that the view and the avatar cell can be looked up by name
// later.
QZProfileViewController::QZProfileViewController()
    : platform::ViewController(kNibName)
{
    registerInterface();
    QZProfileHeadTableViewCell::registerInterface();
}

// Drops the pending delayed jobs and the remaining notification registrations, which are keyed by
// this object's address and must not outlive it.
QZProfileViewController::~QZProfileViewController()
{
    platform::RunLoop::main().cancel(kProfileRemeasureKey);
    platform::RunLoop::main().cancel(kProfileSeparatorKey);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void QZProfileViewController::registerInterface()
{
    if (!platform::InterfaceRegistry::hasBuilder(kNibName))
        platform::InterfaceRegistry::registerBuilder(kNibName, buildProfileView);
}

// Lengths are counted in UTF-16 units, not bytes, so Chinese text isn't cut inside a character's
// UTF-8 sequence. Nine units come back whole; ten already come back as those ten plus the dots.
std::string QZProfileViewController::shortIntroduction(const std::string& text)
{
    if (platform::utf16Length(text) < kIntroductionShown)
        return text;
    return platform::utf16Substr(text, 0, kIntroductionShown) + "...";
}

// Prepares everything the table callbacks read, namely the sections, the record and the birthday
// label, and connects the data source and delegate last, so the table can't ask for rows before
// they exist.
void QZProfileViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    setTitle(kTitle);
    // The table starts below the bar, not under it.
    if (isIOS7OrLater())
        setEdgesForExtendedLayout(platform::RectEdge::None);
    // As the first screen of its navigation stack there is nothing to go back to, so the back
    // button has to be attached by hand.
    if (auto navigation = navigationController(); navigation && navigation->viewControllers().size() <= 1)
        attachBackButton(*this);

    std::vector<Row> organisation { Row::Company, Row::Department, Row::JobTitle, Row::JoinAt, Row::QQ,
        Row::Birthday, Row::Introduction };
    // Index 1 is the department, so this edition has six rows here instead of seven. The index
    // depends on the order of the list above.
    if (QRBSkinManager::shareInstance().shouldSupportPellor())
        organisation.erase(organisation.begin() + 1);
    sections_ = { { Row::Avatar, Row::Name }, { Row::Mobile, Row::Tel }, organisation };

    record_ = QPAddressBookUser::getUserWithId(QZUser::currentUser().userId());

    // The picker runs from 1900 to now, in the shared calendar's zone.
    auto& calendar = Calendar::defaultCalendar();
    birthDayTimeDatePicker->setTimeZone(calendar.timeZoneId());
    birthDayTimeDatePicker->setMinimumDate(calendar.dateFromComponents(1900, 1, 1));
    birthDayTimeDatePicker->setMaximumDate(profileNow());
    if (!record_->birthday().empty()) {
        birthDayTimeDatePicker->setDate(storedBirthday());
        // The label is read back from the picker rather than from the record, so the two show the
        // same day.
        birthDayTimeLabel->setText(profileDayText(birthDayTimeDatePicker->date()));
    } else {
        birthDayTimeLabel->setText("");
    }
    // The screen owns the picker and the button, and their callbacks would own the screen in turn
    // if they captured it strongly. The weak pointer avoids that cycle.
    std::weak_ptr<QZProfileViewController> weak = std::static_pointer_cast<QZProfileViewController>(sharedFromThis());
    // Turning the wheel changes just the label. The record and the server hear of the new day when
    // the row closes.
    birthDayTimeDatePicker->onValueChanged = [weak](platform::DatePicker& picker) {
        if (auto self = weak.lock())
            self->birthDayTimeLabel->setText(profileDayText(picker.date()));
    };

    // A hidden or absent button gets neither its styling nor its tap action, so it has to be
    // visible before this point to work.
    if (notifyButton && !notifyButton->isHidden()) {
        notifyButton->setCornerRadius(5);
        notifyButton->setBorderWidth(1);
        notifyButton->setBorderColor(platform::Color::rgb(0, 145, 234));
        notifyButton->setTitleColor(platform::Color::whiteColor(), platform::ControlState::Highlighted);
        notifyButton->setBackgroundImage(bundleImage("icon_apprise_bg"), platform::ControlState::Highlighted);
        notifyButton->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->notifyPressed();
        });
    }

    tableView->registerCell(kProfileHeadCellId, [] { return QZProfileHeadTableViewCell::loadFromNib(); });
    auto self = std::static_pointer_cast<QZProfileViewController>(sharedFromThis());
    tableView->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    tableView->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
}

void QZProfileViewController::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    // The flag keeps a second appearance without a disappearance between them from registering
    // twice, which would reload the table twice per notification.
    if (!observing_) {
        observing_ = true;
        std::weak_ptr<QZProfileViewController> weak = std::static_pointer_cast<QZProfileViewController>(sharedFromThis());
        platform::NotificationCenter::defaultCenter().addObserver(this, kProfileChanged, [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                self->tableView->reloadData();
        });
    }
}

// The first reload shows what the cached user already holds, and load_data reloads again once the
// server has answered. Coming back from the text editor passes through here too, which is how a
// saved field reaches its row.
void QZProfileViewController::viewDidAppear(bool animated)
{
    platform::ViewController::viewDidAppear(animated);
    tableView->reloadData();
    load_data();
}

// Ends the observation begun in viewWillAppear and clears the flag, so that the next appearance
// registers again.
void QZProfileViewController::viewWillDisappear(bool animated)
{
    platform::ViewController::viewWillDisappear(animated);
    platform::NotificationCenter::defaultCenter().removeObserver(this, kProfileChanged);
    observing_ = false;
}

void QZProfileViewController::load_data()
{
    std::weak_ptr<QZProfileViewController> weak = std::static_pointer_cast<QZProfileViewController>(sharedFromThis());
    // A reply with an error message or without a JSON object leaves the cached user as it was. A
    // good reply is stored and saved even if the screen has gone meanwhile; just the table reload
    // depends on the screen.
    apiRequest("profile", ApiRequestMethod::GET, Json(), [weak](const Json& data, const std::optional<std::string>& message,
                                                             const std::optional<std::string>&) {
        if (message || !data.is_object())
            return;
        auto& user = QZUser::currentUser();
        user.setData(data);
        user.save();
        if (auto self = weak.lock())
            self->tableView->reloadData();
    });
}

// Text for the right side of a row. Job title and joining date prefer the directory record: an
// empty job title falls back to the user's position, an empty joining date to blank text.
std::string QZProfileViewController::valueText(Row row) const
{
    const auto& user = QZUser::currentUser();
    switch (row) {
    case Row::Name: return user.fullname();
    case Row::Mobile: return user.cellPhoneNum();
    case Row::Tel: return user.tel();
    case Row::Company: return user.organizationName();
    case Row::Department: return ContactLookup::departmentNamesOfUser(user.userId());
    case Row::JobTitle: return record_ && !record_->jobTitle().empty() ? record_->jobTitle() : user.position();
    case Row::JoinAt: return record_ && !record_->joinAt().empty() ? formatedDateStringStyle6_1(record_->joinAt()) : std::string();
    case Row::QQ: return user.QQ();
    case Row::Introduction: return shortIntroduction(user.introduction());
    // Both cases return the birthday label's text, but cellForRow handles these two rows before it
    // would call this method.
    case Row::Avatar:
    case Row::Birthday: return birthDayTimeLabel ? birthDayTimeLabel->text() : std::string();
    }
    return {};
}

// --- Table ---

int QZProfileViewController::numberOfSections(platform::TableView&) { return static_cast<int>(sections_.size()); }

// A section outside the list has no rows. The other callbacks index sections_ without a check, so
// they rely on paths that agree with these counts.
int QZProfileViewController::numberOfRows(platform::TableView&, int section)
{
    return section >= 0 && section < static_cast<int>(sections_.size()) ? static_cast<int>(sections_[section].size()) : 0;
}

// Three kinds of cell: the single birthday cell, the avatar cell, and a reusable title-and-value
// cell for the rest.
std::shared_ptr<platform::TableViewCell> QZProfileViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    const Row row = sections_[path.section][path.row];
    // The same cell object is returned on each reload, so the picker keeps its date and the label
    // its text.
    if (row == Row::Birthday)
        return birthdayCell;
    if (row == Row::Avatar) {
        auto cell = std::dynamic_pointer_cast<QZProfileHeadTableViewCell>(table.dequeueReusableCell(kProfileHeadCellId, path));
        if (!cell)
            cell = QZProfileHeadTableViewCell::loadFromNib();
        cell->textLabel()->setText(profileRowInfo(row).title);
        cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
        const auto& user = QZUser::currentUser();
        if (cell->iconView) {
            cell->iconView->setContentMode(platform::ContentMode::ScaleAspectFill);
            cell->iconView->setClipsToBounds(true);
            // Half the height turns the square 60 pt picture into a circle with radius 30. It
            // relies on the clipping set just above.
            cell->iconView->setCornerRadius(cell->iconView->frame().size.height / 2);
            qrb::setImageWithURL(cell->iconView, user.thumbnail(), ImageScaleSmall, bundleImage("man100.png"));
        }
        // The mark is visible just while the user still has the default avatar. It is set both
        // ways because a reused cell keeps its earlier state.
        if (cell->noImagePrompt)
            cell->noImagePrompt->setHidden(!user.defaultAvatar());
        return cell;
    }
    auto cell = table.dequeueReusableCell(kProfileValueCellId);
    if (!cell)
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Value1, kProfileValueCellId);
    const auto& info = profileRowInfo(row);
    cell->textLabel()->setText(info.title);
    cell->detailTextLabel()->setText(valueText(row));
    // Both branches set the accessory view and the accessory type, since a cell may come back from
    // a row of the other kind. Leaving the blank view in place would hide the arrow of an editable
    // row.
    if (info.editTitle) {
        cell->setAccessoryView(nullptr);
        cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    } else {
        cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
        cell->setAccessoryView(std::make_shared<UITableViewCellAccessoryBlank>());
    }
    return cell;
}

// Reads the expansion flag afresh on each call, so changing the flag has no visible effect until
// the table measures its rows again, which reloadTableView brings about.
std::optional<double> QZProfileViewController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    const Row row = sections_[path.section][path.row];
    if (row == Row::Avatar)
        return kAvatarRowHeight;
    if (row == Row::Birthday)
        return birthDayTimeCellExpanded_ ? kOpenBirthdayRowHeight : kRowHeight;
    return kRowHeight;
}

// A tap on the birthday row just opens or closes it. Tapping another row while the picker is open
// therefore also saves the picked day, even if that row can't be edited itself.
void QZProfileViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    const Row row = sections_[path.section][path.row];
    if (row == Row::Birthday) {
        toggleBirthdayPicker();
        return;
    }
    // Any other row closes an open picker first, and then does its own work.
    if (birthDayTimeCellExpanded_)
        toggleBirthdayPicker();
    if (row == Row::Avatar) {
        showPictureType();
        return;
    }
    const auto& info = profileRowInfo(row);
    if (!info.editTitle)
        return;
    const auto& user = QZUser::currentUser();
    // The editor starts from the full stored value, not from the row's text, which for the
    // introduction may be shortened. The last branch stands for the introduction, so a further
    // editable row needs its own case here.
    const std::string value = row == Row::Mobile ? user.cellPhoneNum()
        : row == Row::Tel                         ? user.tel()
        : row == Row::QQ                          ? user.QQ()
                                                  : user.introduction();
    changeProfileWithTitle(info.editTitle, info.key, value, info.canBeBlank);
}

// --- Field changes ---

void QZProfileViewController::changeProfileWithTitle(const std::string& title, const std::string& key,
    const std::string& value, bool canBeBlank)
{
    auto editor = std::make_shared<QZGetTextViewController>();
    editor->setBackTitle("取消");
    editor->setTitle(title);
    editor->setNavTitle(title);
    editor->setMyText(value);
    editor->setMaxLength(key == "introduction" ? 600 : 32);
    editor->setCanBeBlank(canBeBlank);
    std::weak_ptr<QZProfileViewController> weak = std::static_pointer_cast<QZProfileViewController>(sharedFromThis());
    // The editor holds this callback, so a strong pointer to itself inside it would keep it alive
    // for good.
    std::weak_ptr<QZGetTextViewController> weakEditor = editor;
    editor->setSuccessBlock([weak, weakEditor, key] {
        auto self = weak.lock();
        auto editing = weakEditor.lock();
        if (self && editing)
            self->apiChangeProfileWithKey(key, editing->myText());
    });
    openViewController(editor);
}

// Sends one field and reports the outcome. The reply handler holds no pointer to the screen, so
// the loading indicator is removed and the message shown even after the screen has gone. On
// failure the text editor stays open with the user's input.
void QZProfileViewController::apiChangeProfileWithKey(const std::string& key, const std::string& value,
    std::function<void(bool)> done)
{
    showGlobalLoading();
    apiRequest("profile", ApiRequestMethod::PUT, Json { { key, value } },
        [key, done = std::move(done)](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // Posted for success and failure alike, before the outcome is examined, so that no
            // path skips it.
            platform::NotificationCenter::defaultCenter().post(kSetQZGetTextViewControllerEnabledNotification);
            hideGlobalLoading();
            if (message) {
                AlertBox::showMessage(*message, kMessageSeconds);
                if (done)
                    done(false);
                return;
            }
            AlertBox::showMessage(kSavedMessage, kMessageSeconds);
            // Text fields are edited in a screen on top, which has to close after saving. The
            // birthday is edited on this screen, and popping here would close the profile itself.
            if (key != "birthday")
                popOrDismissTop(true);
            if (done)
                done(true);
        });
}

// The id is percent-encoded because it becomes part of the path. A non-empty message is shown as
// it stands, whether it reports success or failure.
void QZProfileViewController::notifyPressed()
{
    showGlobalLoading();
    const std::string path = "assistant/remind/complete/" + platform::percentEncode(QZUser::currentUser().userId());
    apiRequest(path, ApiRequestMethod::GET, Json(),
        [](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            hideGlobalLoading();
            AlertBox::showMessage(message && !message->empty() ? *message : std::string(kRemindedMessage),
                                  kMessageSeconds);
        });
}

// --- Avatar ---

void QZProfileViewController::showPictureType()
{
    auto self = std::static_pointer_cast<QZProfileViewController>(sharedFromThis());
    avatarupload::showSquarePicker(*this, std::static_pointer_cast<platform::MediaPickerDelegate>(self), true);
}

// Uploads just a picture that was cropped square. After a successful upload the profile is fetched
// again, which brings the new thumbnail into the table. The status bar style is reapplied in
// either case.
void QZProfileViewController::mediaPickerDidFinish(platform::MediaPicker&, const platform::MediaInfo& info)
{
    if (info.squareCropped && info.croppedImage) {
        std::weak_ptr<QZProfileViewController> weak = std::static_pointer_cast<QZProfileViewController>(sharedFromThis());
        avatarupload::uploadAvatar(info.croppedImage, weak, [weak](bool saved) {
            if (auto self = weak.lock(); self && saved)
                self->load_data();
        });
    }
    applyStatusBarStyle();
}

// --- Birthday ---

double QZProfileViewController::storedBirthday() const
{
    const std::string text = record_ ? record_->birthday() : std::string();
    char* end = nullptr;
    const double milliseconds = std::strtod(text.c_str(), &end);
    return std::isfinite(milliseconds) ? milliseconds / 1000 : 0;
}

// Flips the flag first, because the row height and the separator are both worked out from it. The
// first tap goes from false to true and only opens the row; the second goes back to false and also
// saves.
void QZProfileViewController::toggleBirthdayPicker()
{
    const bool wasOpen = birthDayTimeCellExpanded_;
    birthDayTimeCellExpanded_ = !birthDayTimeCellExpanded_;
    reloadTableView();
    if (wasOpen)
        closeBirthdayPickerAndSave();
}

// Saves the picked day if it differs from the stored one; a different time on the same day sends
// nothing. The new value goes into the record before the reply arrives, so closing the row again
// on that day doesn't send it twice.
void QZProfileViewController::closeBirthdayPickerAndSave()
{
    const double picked = birthDayTimeDatePicker->date();
    if (Calendar::defaultCalendar().isDateInSameDayAsDate(picked, storedBirthday()))
        return;
    const std::string previous = record_->birthday();
    char text[32];
    // The fraction is cut before multiplying, so 631152000.75 becomes "631152000000", whole
    // seconds written in milliseconds.
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(picked) * 1000);
    record_->setBirthday(text);
    tableView->reloadData();
    std::weak_ptr<QZProfileViewController> weak = std::static_pointer_cast<QZProfileViewController>(sharedFromThis());
    std::weak_ptr<QPAddressBookUser> weakRecord = record_;
    const std::string sent = text;
    // On success there is nothing left to do, as the record and the label already show the new
    // day. The record is held apart from the screen, so a refusal can be undone in it even after
    // the screen has closed.
    apiChangeProfileWithKey("birthday", sent, [weak, weakRecord, previous, sent](bool saved) {
        if (saved)
            return;
        // Refused: the record and the label go back to the stored day, unless
        // the record has moved on since.
        auto record = weakRecord.lock();
        // If a later pick has replaced the sent value, the record no longer equals it and keeps
        // the newer day.
        if (record && record->birthday() == sent)
            record->setBirthday(previous);
        auto self = weak.lock();
        if (!self)
            return;
        // With no earlier birthday the label goes blank. Otherwise it is rebuilt from the record
        // after the step above, so it follows whichever value the record now holds.
        if (previous.empty()) {
            self->birthDayTimeLabel->setText("");
        } else {
            self->birthDayTimeDatePicker->setDate(self->storedBirthday());
            self->birthDayTimeLabel->setText(profileDayText(self->birthDayTimeDatePicker->date()));
        }
        self->tableView->reloadData();
    });
}

// Measures the rows again shortly after a toggle. The empty update pair makes the table ask for
// its heights and animate the change without rebuilding cells, so the open picker isn't disturbed.
void QZProfileViewController::reloadTableView()
{
    std::weak_ptr<QZProfileViewController> weak = std::static_pointer_cast<QZProfileViewController>(sharedFromThis());
    platform::RunLoop::main().schedule(kProfileRemeasureKey, kRemeasureDelay, [weak] {
        if (auto self = weak.lock()) {
            self->tableView->beginUpdates();
            self->tableView->endUpdates();
            self->updateFixSeparator();
        }
    });
}

// Opening shows the line at once and cancels a hide still waiting from an earlier close, which
// would otherwise remove it from the open row. Closing hides it after 0.28 s, so it stays while
// the row shrinks.
void QZProfileViewController::updateFixSeparator()
{
    if (birthDayTimeCellExpanded_) {
        platform::RunLoop::main().cancel(kProfileSeparatorKey);
        fixSeparator->setHidden(false);
        return;
    }
    // Just the separator is captured, and weakly, so the waiting job doesn't extend its life.
    std::weak_ptr<platform::View> weakSeparator = fixSeparator;
    platform::RunLoop::main().schedule(kProfileSeparatorKey, kSeparatorHideDelay, [weakSeparator] {
        if (auto separator = weakSeparator.lock())
            separator->setHidden(true);
    });
}
