/*
 * Builds and runs a settings table for message notifications, where each cell is made once, held
 * by the screen and told apart by its pointer. Switch flips and picker changes end in the setters,
 * which keep the flag or time, its entry in lookupDict_ and its control in step. saveIfNeeded then
 * posts the whole object when it differs from oldLookupDict_, and writes it to UserDefaults once
 * the request succeeds. viewDidLoad has to fill lookupDict_ and cells_ before the table callbacks
 * and actions run, since several of them index cells_ directly.
 */
#include "account/QZMsgNotifySettingVC.h"

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/categories/CalendarAdditions.h"
#include "SDK/customViews/AlertBox.h"
#include "platform/foundation/JsonParse.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Font.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Switch.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr double kNotifyRowHeight = 44;
constexpr const char* kNotifyScrollKey = "QZMsgNotifySettingVC.scrollCellToBottom";

struct NotifyRowText {
    const char* title;
    const char* description;  // shown under the title, tagged for the row height
};

// A null control or timeLabel means the row goes without that part; otherwise the new view is
// handed back through the pointer and also added to the cell. Both kinds end 15 points from the
// right edge: width - 66 + 51 and width - 115 + 100 both give width - 15.
std::shared_ptr<platform::TableViewCell> notifyCell(const NotifyRowText& text, double width,
    std::shared_ptr<platform::Switch>* control, std::shared_ptr<platform::Label>* timeLabel)
{
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default);
    cell->setFrame({ 0, 0, width, kNotifyRowHeight });
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    // A time row's picker sits below its first 44 points, so clipping is what hides it while the
    // row is closed.
    cell->setClipsToBounds(true);
    auto title = std::make_shared<platform::Label>(platform::Rect { 15, 0, width - 100, kNotifyRowHeight });
    title->setFont(platform::Font::systemFont(16));
    title->setText(text.title);
    cell->contentView()->addSubview(title);
    if (text.description) {
        auto description = std::make_shared<platform::Label>(platform::Rect { 15, 40, width - 30, 32 });
        description->setFont(platform::Font::systemFont(12));
        description->setTextColor(platform::Color::rgb(153, 153, 153));
        description->setNumberOfLines(0);
        description->setText(text.description);
        // heightForRow finds this label by its tag and takes the row height from its frame;
        // without the tag the row would fall back to the cell's own height.
        description->setTag(QZMsgNotifySettingVC::kDescriptionTag);
        title->setFrame({ 15, 8, width - 100, 30 });
        cell->contentView()->addSubview(description);
    }
    if (control) {
        *control = std::make_shared<platform::Switch>(platform::Rect { width - 66, 7, 51, 31 });
        cell->contentView()->addSubview(*control);
    }
    if (timeLabel) {
        *timeLabel = std::make_shared<platform::Label>(platform::Rect { width - 115, 0, 100, kNotifyRowHeight });
        (*timeLabel)->setTextAlignment(platform::TextAlignment::Right);
        (*timeLabel)->setTextColor(platform::Color::rgb(102, 102, 102));
        cell->contentView()->addSubview(*timeLabel);
    }
    return cell;
}

// Runs as the registered builder for kNibName and fills the owner's outlets, which viewDidLoad
// relies on. An owner of another type gets the view with a bare table.
std::shared_ptr<platform::Responder> buildMsgNotifySettingView(platform::Responder* owner)
{
    auto view = std::make_shared<platform::View>(platform::MainScreen::bounds());
    auto table = std::make_shared<platform::TableView>(view->bounds(), platform::TableViewStyle::Plain);
    table->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    table->setBackgroundColor(platform::Color::rgb(238, 238, 244));
    view->addSubview(table);
    auto* screen = dynamic_cast<QZMsgNotifySettingVC*>(owner);
    if (!screen)
        return view;
    const double width = view->bounds().size.width;
    screen->tableView = table;
    screen->receiveAllMsgCell = notifyCell({ "接收新消息通知", "关闭后，手机将不再提醒新消息" }, width,
        &screen->receiveAllMsgSwitch, nullptr);
    screen->receiveReplyNotifyCell = notifyCell({ "回复通知", nullptr }, width, &screen->receiveReplyNotifySwitch, nullptr);
    screen->showNotifySummaryCell = notifyCell({ "通知显示消息详情", "关闭后，通知里只提示有新消息，不显示内容" }, width,
        &screen->showNotifySummarySwitch, nullptr);
    screen->donotDisturbCell = notifyCell({ "勿扰模式", "开启后，在设定时间段内收到新消息不会响铃或振动" }, width,
        &screen->donotDisturbSwitch, nullptr);
    screen->startTimeCell = notifyCell({ "开始时间", nullptr }, width, nullptr, &screen->startTimeLabel);
    screen->endTimeCell = notifyCell({ "结束时间", nullptr }, width, nullptr, &screen->endTimeLabel);
    screen->audioCell = notifyCell({ "声音", nullptr }, width, &screen->audioSwitch, nullptr);
    // The screen owns the switches and the switches own these handlers, so a shared pointer here
    // would form a cycle and the screen would never be freed.
    std::weak_ptr<QZMsgNotifySettingVC> weak = std::static_pointer_cast<QZMsgNotifySettingVC>(screen->sharedFromThis());
    for (const auto& control : { screen->receiveAllMsgSwitch, screen->receiveReplyNotifySwitch,
             screen->showNotifySummarySwitch, screen->donotDisturbSwitch, screen->audioSwitch })
        control->addTarget(platform::ControlEvent::ValueChanged, [weak](platform::Control& sender) {
            if (auto self = weak.lock())
                self->didChangeSwitchStatus(static_cast<platform::Switch&>(sender));
        });
    return view;
}

// A switch is on when its stored value reads "1"; times are milliseconds,
// texts read as numbers.
bool notifyFlag(const Json& settings, const char* key)
{
    return jsonStringAtPath(settings, key) == "1";
}

// Reads a time stored as a number or as text, so "79200000" and 79200000 give the same result. A
// missing key, another type, or text that does not start with a finite number gives 0.
double notifyMilliseconds(const Json& settings, const char* key)
{
    const auto it = settings.find(key);
    if (it == settings.end())
        return 0;
    if (it->is_number())
        return it->get<double>();
    if (it->is_string()) {
        char* end = nullptr;
        const std::string text = it->get<std::string>();
        const double value = std::strtod(text.c_str(), &end);
        return std::isfinite(value) ? value : 0;
    }
    return 0;
}

} // namespace

QZMsgNotifySettingVC::QZMsgNotifySettingVC()
    : QZViewController(kNibName)
    , lookupDict_(std::make_unique<Json>(Json::object()))
    , oldLookupDict_(std::make_unique<Json>(Json::object()))
{
    registerInterface();
}

QZMsgNotifySettingVC::~QZMsgNotifySettingVC()
{
    // The delayed scroll is filed under a fixed key and is cancelled by it. tableView can still be
    // null if the view was never built, hence the check before unhooking the data source and
    // delegate.
    platform::RunLoop::main().cancel(kNotifyScrollKey);
    if (tableView) {
        tableView->setDataSource({});
        tableView->setDelegate({});
    }
}

void QZMsgNotifySettingVC::registerInterface()
{
    if (!platform::InterfaceRegistry::hasBuilder(kNibName))
        platform::InterfaceRegistry::registerBuilder(kNibName, buildMsgNotifySettingView);
}

// The first call fixes the value for good. The conversions here add or subtract this same
// midnight, so stored seconds keep their meaning even when the process runs on into the next day.
double QZMsgNotifySettingVC::referencedDate()
{
    static const double midnight = [] {
        auto& calendar = Calendar::defaultCalendar();
        const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        const auto today = calendar.components(now);
        return calendar.dateFromComponents(today.year, today.month, today.day);
    }();
    return midnight;
}

// Adds the seconds to midnight and lets the calendar split the sum: 79200 gives "22:00" on a day
// without a clock change.
std::string QZMsgNotifySettingVC::timeText(double seconds)
{
    const auto parts = Calendar::defaultCalendar().components(referencedDate() + seconds);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", parts.hour % 100, parts.minute % 100);
    return text;
}

void QZMsgNotifySettingVC::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setTitle(kTitle);

    const Json stored = platform::UserDefaults::standard().objectForKey(kSettingsKey);
    const std::string owner = jsonStringAtPath(stored, "userID");
    // The stored copy counts only if it belongs to the signed-in user and holds something besides
    // userID, hence size() > 1. Otherwise the defaults apply.
    if (stored.is_object() && stored.size() > 1 && owner == QZUser::currentUser().userId()) {
        *lookupDict_ = stored;
        // userID only marks the local copy; left in, it would be posted to the server with the
        // settings.
        lookupDict_->erase("userID");
    } else {
        *lookupDict_ = platform::parseJson(kDefaultsText);
    }
    *oldLookupDict_ = *lookupDict_;

    const Json settings = *lookupDict_;
    setAllowReplyEnabled(notifyFlag(settings, "reply"));
    setShowDetailEnabled(notifyFlag(settings, "detail"));
    setAudioEnabled(notifyFlag(settings, "audio"));
    setDonotDisturbEnabled(notifyFlag(settings, "disturb"));
    setStartDateTime(notifyMilliseconds(settings, "start") / 1000);
    setEndDateTime(notifyMilliseconds(settings, "end") / 1000);
    setAllowAllMsgEnabled(notifyFlag(settings, "all"));
    // A stored copy written by another version may hold its numbers as
    // texts; what was read is what was last saved, so nothing goes out
    // merely for opening the screen.
    *oldLookupDict_ = *lookupDict_;

    // The position in this list is the section number. The do-not-disturb group has to stay
    // fourth, because enableDoNotDisturb uses cells_[3] and the index paths { 3, 1 } and { 3, 2 }.
    cells_ = { { receiveAllMsgCell }, { receiveReplyNotifyCell }, { showNotifySummaryCell }, { donotDisturbCell },
        { audioCell } };
    if (donotDisturbEnabled_)
        cells_[3] = { donotDisturbCell, startTimeCell, endTimeCell };
    auto self = std::static_pointer_cast<QZMsgNotifySettingVC>(sharedFromThis());
    tableView->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    tableView->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    tableView->reloadData();
}

void QZMsgNotifySettingVC::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    tableView->reloadData();
}

void QZMsgNotifySettingVC::viewDidLayoutSubviews()
{
    QZViewController::viewDidLayoutSubviews();
    const double width = tableView->bounds().size.width;
    // Reloads only when the width has changed; without the check, a reload that causes another
    // layout pass could repeat itself. Section headers take their width from the table when they
    // are built, so they need the reload.
    if (width != lastLayoutWidth_) {
        lastLayoutWidth_ = width;
        tableView->reloadData();
    }
}

// --- Setters ---

void QZMsgNotifySettingVC::setFlag(bool& flag, bool on, const char* key, const std::shared_ptr<platform::Switch>& control)
{
    // The flag, its JSON entry as 1 or 0 and the switch change together, so lookupDict_ can be
    // compared and sent as it stands. The control is null until the view is built.
    flag = on;
    (*lookupDict_)[key] = on ? 1 : 0;
    if (control)
        control->setOn(on);
}

// Turning the main switch off disables the other switches and the time rows but leaves their
// values alone, so they are unchanged when it is turned on again.
void QZMsgNotifySettingVC::setAllowAllMsgEnabled(bool on)
{
    setFlag(allowAllMsgEnabled_, on, "all", receiveAllMsgSwitch);
    for (const auto& control : { receiveReplyNotifySwitch, showNotifySummarySwitch, donotDisturbSwitch, audioSwitch })
        if (control)
            control->setEnabled(on);
    for (const auto& cell : { startTimeCell, endTimeCell })
        if (cell)
            cell->setUserInteractionEnabled(on);
    // The time rows take no touches now, so an open picker could not be folded by hand. Both are
    // marked closed here, and the caller has to reload the table to apply the heights.
    if (!on) {
        startTimeCellExpanded_ = false;
        endTimeCellExpanded_ = false;
    }
}

void QZMsgNotifySettingVC::setAllowReplyEnabled(bool on) { setFlag(allowReplyEnabled_, on, "reply", receiveReplyNotifySwitch); }
void QZMsgNotifySettingVC::setShowDetailEnabled(bool on) { setFlag(showDetailEnabled_, on, "detail", showNotifySummarySwitch); }
void QZMsgNotifySettingVC::setAudioEnabled(bool on) { setFlag(audioEnabled_, on, "audio", audioSwitch); }
void QZMsgNotifySettingVC::setDonotDisturbEnabled(bool on) { setFlag(donotDisturbEnabled_, on, "disturb", donotDisturbSwitch); }

// Seconds go into the JSON as whole milliseconds, 79200 as 79200000. Rounding keeps a
// floating-point value that falls just short from being cut to one millisecond less.
void QZMsgNotifySettingVC::setStartDateTime(double seconds)
{
    startDateTime_ = seconds;
    (*lookupDict_)["start"] = static_cast<long long>(std::llround(seconds * 1000));
    if (startTimeLabel)
        startTimeLabel->setText(timeText(seconds));
}

void QZMsgNotifySettingVC::setEndDateTime(double seconds)
{
    endDateTime_ = seconds;
    (*lookupDict_)["end"] = static_cast<long long>(std::llround(seconds * 1000));
    if (endTimeLabel)
        endTimeLabel->setText(timeText(seconds));
}

// --- Actions ---

void QZMsgNotifySettingVC::didChangeSwitchStatus(platform::Switch& sender)
{
    // Climbs the superviews to the nearest TableViewCell and compares that pointer with the
    // screen's cells to tell which setting was flipped. A switch outside these cells changes no
    // setting.
    platform::View* cell = &sender;
    while (cell && !dynamic_cast<platform::TableViewCell*>(cell))
        cell = cell->superviewPtr();
    if (cell == receiveAllMsgCell.get()) {
        setAllowAllMsgEnabled(sender.isOn());
        tableView->reloadData();
    } else if (cell == receiveReplyNotifyCell.get()) {
        setAllowReplyEnabled(sender.isOn());
    } else if (cell == showNotifySummaryCell.get()) {
        setShowDetailEnabled(sender.isOn());
    } else if (cell == audioCell.get()) {
        setAudioEnabled(sender.isOn());
    } else if (cell == donotDisturbCell.get()) {
        enableDoNotDisturb(sender.isOn());
    }
    saveIfNeeded();
}

void QZMsgNotifySettingVC::enableDoNotDisturb(bool)
{
    // The rows on screen decide, so a quick double flip cannot leave the
    // time rows out of step with the table.
    auto& section = cells_[3];
    const std::vector<platform::IndexPath> timeRows { { 3, 1 }, { 3, 2 } };
    tableView->beginUpdates();
    // One entry means the time rows are hidden, so this call shows them; three entries mean it
    // hides them. cells_ changes inside the update block because the table checks its new row
    // count against the inserts or deletes when the block ends: 1 + 2 = 3.
    if (section.size() == 1) {
        section = { donotDisturbCell, startTimeCell, endTimeCell };
        startTimeCellExpanded_ = false;
        endTimeCellExpanded_ = false;
        tableView->insertRows(timeRows, platform::TableViewRowAnimation::Top);
    } else {
        section = { donotDisturbCell };
        tableView->deleteRows(timeRows, platform::TableViewRowAnimation::Top);
    }
    tableView->endUpdates();
    // Takes the new state from the row count and pushes it back to the switch, which brings a
    // switch that shows something else into line.
    setDonotDisturbEnabled(section.size() > 1);
    if (donotDisturbEnabled_)
        scrollCellToBottomIfNeeded(endTimeCell);
}

// Creates each picker on first use and keeps it, since picker refers to the member itself. Expects
// startTimeCell or endTimeCell; any other cell would be given the end picker.
std::shared_ptr<platform::DatePicker> QZMsgNotifySettingVC::pickerFor(const std::shared_ptr<platform::TableViewCell>& cell)
{
    auto& picker = cell == startTimeCell ? startPicker_ : endPicker_;
    if (!picker) {
        picker = std::make_shared<platform::DatePicker>(
            platform::Rect { 0, kClosedTimeRowHeight, platform::MainScreen::bounds().size.width, kPickerHeight });
        picker->setDatePickerMode(platform::DatePickerMode::Time);
        // Same zone as the calendar behind referencedDate, so the hour on the picker is the hour
        // timeText prints.
        picker->setTimeZone(Calendar::defaultCalendar().timeZoneId());
        std::weak_ptr<QZMsgNotifySettingVC> weak = std::static_pointer_cast<QZMsgNotifySettingVC>(sharedFromThis());
        picker->onValueChanged = [weak](platform::DatePicker& sender) {
            if (auto self = weak.lock())
                self->didChangeDatePickerValue(sender);
        };
        cell->contentView()->addSubview(picker);
    }
    return picker;
}

void QZMsgNotifySettingVC::didChangeDatePickerValue(platform::DatePicker& picker)
{
    // The reverse of the sum in didSelectRow: a picker at 22:30 gives 81000 seconds, which the
    // setter stores as 81000000.
    const double seconds = picker.date() - referencedDate();
    if (&picker == startPicker_.get())
        setStartDateTime(seconds);
    else
        setEndDateTime(seconds);
    saveIfNeeded();
}

// The work runs after kScrollDelay, by which time the screen may be gone or the row removed again;
// the weak pointers and the check for an empty index path cover those cases.
void QZMsgNotifySettingVC::scrollCellToBottomIfNeeded(const std::shared_ptr<platform::TableViewCell>& cell)
{
    std::weak_ptr<QZMsgNotifySettingVC> weak = std::static_pointer_cast<QZMsgNotifySettingVC>(sharedFromThis());
    std::weak_ptr<platform::TableViewCell> weakCell = cell;
    platform::RunLoop::main().schedule(kNotifyScrollKey, kScrollDelay, [weak, weakCell] {
        auto self = weak.lock();
        auto row = weakCell.lock();
        if (!self || !row)
            return;
        const auto path = self->tableView->indexPathForCell(*row);
        if (!path)
            return;
        const platform::Rect sectionRect = self->tableView->rectForSection(path->section);
        // Scrolls only if the section ends lower than 30 points above the screen's bottom.
        // Counting headers and rows, section 3 with one open picker ends at 242 + 10 + 84 + 207 +
        // 44 = 587, so a 568-point screen scrolls and a 667-point one does not.
        if (sectionRect.origin.y + sectionRect.size.height > platform::MainScreen::bounds().size.height - 30)
            self->tableView->scrollToRow(*path, platform::TableViewScrollPosition::Bottom, true);
    });
}

void QZMsgNotifySettingVC::saveIfNeeded()
{
    // Equal objects mean there is nothing to send. After a failed save oldLookupDict_ keeps its
    // content, so the next change sends the still unsaved values along with its own.
    if (*lookupDict_ == *oldLookupDict_)
        return;
    auto screenView = view();
    showHudInView(screenView);
    std::weak_ptr<QZMsgNotifySettingVC> weak = std::static_pointer_cast<QZMsgNotifySettingVC>(sharedFromThis());
    const Json sent = *lookupDict_;
    apiRequest(kSavePath, ApiRequestMethod::POST, sent,
        [weak, screenView, sent](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // The callback holds the view itself, so the indicator can be removed even if the
            // screen is gone; the screen is held weakly.
            hideHudInView(screenView);
            if (message) {
                AlertBox::showMessage(kSaveFailedMessage, 2);
                return;
            }
            // What the server accepted is what is stored, even when the
            // screen moved on while the request was out.
            Json stored = sent;
            stored["userID"] = QZUser::currentUser().userId();
            platform::UserDefaults::standard().setObject(stored, kSettingsKey);
            if (auto self = weak.lock())
                *self->oldLookupDict_ = sent;
        });
}

// --- Table ---

int QZMsgNotifySettingVC::numberOfSections(platform::TableView&) { return static_cast<int>(cells_.size()); }

int QZMsgNotifySettingVC::numberOfRows(platform::TableView&, int section)
{
    // An unknown section has no rows. cellForRow and heightForRow index without a check and rely
    // on these counts.
    return section >= 0 && section < static_cast<int>(cells_.size()) ? static_cast<int>(cells_[section].size()) : 0;
}

std::shared_ptr<platform::TableViewCell> QZMsgNotifySettingVC::cellForRow(platform::TableView&, const platform::IndexPath& path)
{
    return cells_[path.section][path.row];
}

// A time row's height follows its expanded flag. A described row ends 12 points below its text, 40
// + 32 + 12 = 84, and the rest use their cell's frame.
std::optional<double> QZMsgNotifySettingVC::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    const auto& cell = cells_[path.section][path.row];
    if (cell == startTimeCell)
        return startTimeCellExpanded_ ? kOpenTimeRowHeight : kClosedTimeRowHeight;
    if (cell == endTimeCell)
        return endTimeCellExpanded_ ? kOpenTimeRowHeight : kClosedTimeRowHeight;
    if (auto description = cell->contentView()->viewWithTag(kDescriptionTag)) {
        const platform::Rect frame = description->frame();
        return frame.origin.y + frame.size.height + 12;
    }
    return cell->frame().size.height;
}

std::optional<double> QZMsgNotifySettingVC::heightForHeader(platform::TableView&, int) { return kHeaderHeight; }

std::shared_ptr<platform::View> QZMsgNotifySettingVC::viewForHeader(platform::TableView&, int)
{
    auto header = std::make_shared<platform::View>(platform::Rect { 0, 0, tableView->bounds().size.width, kHeaderHeight });
    header->setBackgroundColor(platform::Color::rgb(238, 238, 244));
    return header;
}

void QZMsgNotifySettingVC::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    const auto cell = cells_[path.section][path.row];
    if (cell != startTimeCell && cell != endTimeCell)
        return;
    const bool start = cell == startTimeCell;
    auto picker = pickerFor(cell);
    // Set on each tap, before the row opens, so the picker starts from the current value: 79200
    // seconds puts it at 22:00.
    picker->setDate(referencedDate() + (start ? startDateTime_ : endDateTime_));
    bool& open = start ? startTimeCellExpanded_ : endTimeCellExpanded_;
    bool& other = start ? endTimeCellExpanded_ : startTimeCellExpanded_;
    open = !open;
    other = false;
    // No rows change here; the empty update block makes the table ask heightForRow again and
    // animate the difference.
    table.beginUpdates();
    table.endUpdates();
    if (open)
        scrollCellToBottomIfNeeded(cell);
}
