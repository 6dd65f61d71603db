/*
 * Lets the user narrow a search by sender and by a first and last day, keeping the choices in the
 * JSON object behind filterParams_. buildFilterBoard() must run first, since the click handlers
 * use the views it makes without testing them. The sender comes back from a contact picker through
 * setFilterMembers(). The begin and end buttons share one set of wheels: selectType_ says which of
 * them is being set, didSelectRow() keeps the selected year, month and day, and hidePicker() hands
 * them to setDateText(). Each change of a filter ends in checkFilterButton(), and
 * fiterSearchButtonClick() starts the request.
 */
#include "search/SubSearchViewController.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/DateConversion.h"
#include "SDK/customViews/AlertBox.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QZContactBookViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "search/SearchResultCells.h"

// The filter board: who wrote it and between which days. A filter without
// a value shows its button selected; the filter button is selected while
// any filter is set. The days are turned on six wheels (year, "年", month,
// "月", day, "日"), from 2014 to next year.

namespace {

constexpr const char* kFilterMonthNames[] = { "一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "十二" };
constexpr double kFilterBoardHeight = 170;
constexpr double kFilterPickerHeight = 216;
constexpr double kFilterMessageSeconds = 2;
constexpr std::int64_t kFilterDaySeconds = 86400;

std::tm localNow()
{
    const std::time_t now = std::time_t(platform::RunLoop::main().now());
    std::tm parts {};
    localtime_r(&now, &parts);
    return parts;
}

// The local midnight of the day, in seconds since 1970; nothing for a day
// that does not exist.
std::optional<std::int64_t> dayStart(int year, int month, int day)
{
    std::tm parts {};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    // A negative value lets mktime() work out whether summer time holds on that day; a fixed 0
    // could shift the result by an hour.
    parts.tm_isdst = -1;
    const std::time_t made = std::mktime(&parts);
    // mktime() moves a day that does not exist into the next month instead of failing: 30 February
    // 2023 comes back as 2 March, so tm_mday is 2, not 30, and the day is refused.
    if (made == std::time_t(-1) || parts.tm_mday != day)
        return std::nullopt;
    return std::int64_t(made);
}

std::shared_ptr<platform::Button> filterButton(const char* title, platform::Rect frame, const char* identifier)
{
    auto button = std::make_shared<platform::Button>(frame);
    button->setTitle(title);
    button->setTitleColor(platform::Color::rgb(51, 51, 51));
    button->setTitleColor(platform::Color::rgb(153, 153, 153), platform::ControlState::Selected);
    button->setCornerRadius(2);
    button->setBorderWidth(1);
    button->setBorderColor(platform::Color::rgb(216, 216, 216));
    button->setAccessibilityIdentifier(identifier);
    return button;
}

} // namespace

void SubSearchViewController::buildFilterBoard()
{
    const double width = view()->bounds().width();
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    // Turns a member function into a button handler. It holds the screen weakly, since the screen
    // owns the buttons and a strong reference would keep both alive; a tap after the screen is
    // gone does nothing.
    auto on = [weak](void (SubSearchViewController::*action)()) {
        return [weak, action](platform::Control&) {
            if (auto screen = std::static_pointer_cast<SubSearchViewController>(weak.lock()))
                (screen.get()->*action)();
        };
    };
    filterBoard_ = std::make_shared<platform::View>(view()->bounds());
    filterBoard_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    filterBoard_->setBackgroundColor(platform::Color::rgb(0, 0, 0, 0.4));
    auto blank = std::make_shared<platform::Button>(view()->bounds());
    blank->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    blank->addTarget(platform::ControlEvent::TouchUpInside, on(&SubSearchViewController::blankClick));
    filterBoard_->addSubview(blank);
    // Under the search bar and the header row, so both stay in sight.
    auto panel = std::make_shared<platform::View>(platform::Rect(0, 88, width, kFilterBoardHeight));
    panel->setBackgroundColor(platform::Color::whiteColor());
    filterBoard_->addSubview(panel);
    // Three gaps of 15 are taken off the width. At 375 wide, half is 165: the left column runs
    // from 15 to 180 and the right from 195 to 360.
    const double half = (width - 45) / 2;
    memberButton_ = filterButton("选择发起人", { 15, 15, width - 30, 36 }, "SubSearchViewController.member");
    beginButton_ = filterButton("起始时间", { 15, 63, half, 36 }, "SubSearchViewController.begin");
    endButton_ = filterButton("终止时间", { 30 + half, 63, half, 36 }, "SubSearchViewController.end");
    clearButton_ = filterButton("清空", { 15, 115, half, 40 }, "SubSearchViewController.clear");
    filterSearchButton_ = std::make_shared<platform::Button>(platform::Rect(30 + half, 115, half, 40));
    filterSearchButton_->setTitle("搜索");
    filterSearchButton_->setTitleColor(platform::Color::whiteColor());
    filterSearchButton_->setBackgroundColor(platform::Color::rgb(40, 136, 229));
    filterSearchButton_->setCornerRadius(2);
    filterSearchButton_->setAccessibilityIdentifier("SubSearchViewController.filterSearch");
    memberButton_->addTarget(platform::ControlEvent::TouchUpInside, on(&SubSearchViewController::memberButtonClick));
    beginButton_->addTarget(platform::ControlEvent::TouchUpInside, on(&SubSearchViewController::beginButtonClick));
    endButton_->addTarget(platform::ControlEvent::TouchUpInside, on(&SubSearchViewController::endButtonClick));
    clearButton_->addTarget(platform::ControlEvent::TouchUpInside, on(&SubSearchViewController::clearFilterParams));
    filterSearchButton_->addTarget(platform::ControlEvent::TouchUpInside, on(&SubSearchViewController::fiterSearchButtonClick));
    for (const auto& button : { memberButton_, beginButton_, endButton_, clearButton_, filterSearchButton_ })
        panel->addSubview(button);
    for (const auto& button : { memberButton_, beginButton_, endButton_ })
        button->setSelected(true);
    filterBoard_->setHidden(true);
    view()->addSubview(filterBoard_);

    // The date wheels with a bar to close them.
    const std::tm now = localNow();
    // tm_year counts from 1900, so in 2024 the rows run from 2014 to 2025. The years are appended,
    // so this method is to run once for a screen.
    for (int year = 2014; year <= now.tm_year + 1900 + 1; ++year)
        years_.push_back(std::to_string(year));
    // The lists and the selected date are filled before the picker gets its data source, which
    // answers from them.
    selectedYear_ = std::to_string(now.tm_year + 1900);
    selectedMonth_ = std::to_string(now.tm_mon + 1);
    selectedDay_ = std::to_string(now.tm_mday);
    days_ = daysOfMonth(now.tm_mon + 1, now.tm_year + 1900);
    const double height = view()->bounds().height();
    pickerView_ = std::make_shared<platform::View>(platform::Rect(0, height - kFilterPickerHeight - 44, width, kFilterPickerHeight + 44));
    pickerView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleTopMargin);
    pickerView_->setBackgroundColor(platform::Color::whiteColor());
    auto done = std::make_shared<platform::Button>(platform::Rect(width - 70, 0, 60, 44));
    done->setTitle("确定");
    done->setTitleColor(platform::Color::rgb(40, 136, 229));
    done->setAccessibilityIdentifier("SubSearchViewController.pickerDone");
    done->addTarget(platform::ControlEvent::TouchUpInside, on(&SubSearchViewController::hidePicker));
    pickerView_->addSubview(done);
    picker_ = std::make_shared<platform::PickerView>(platform::Rect(0, 44, width, kFilterPickerHeight));
    auto me = std::static_pointer_cast<SubSearchViewController>(sharedFromThis());
    picker_->setDataSource(std::static_pointer_cast<platform::PickerViewDataSource>(me));
    picker_->setDelegate(std::static_pointer_cast<platform::PickerViewDelegate>(me));
    pickerView_->addSubview(picker_);
    pickerView_->setHidden(true);
    view()->addSubview(pickerView_);
}

// Reads the state from whether the object has keys, so a filter that is taken off must have its
// key erased; an empty value left in it would still count as set. The header and the search button
// may not exist yet when this is called.
void SubSearchViewController::checkFilterButton()
{
    const bool filtered = !filterParams_->empty();
    if (filterHeader_)
        filterHeader_->rightButton->setSelected(filtered);
    if (filterSearchButton_)
        filterSearchButton_->setSelected(filtered);
}

void SubSearchViewController::filterButtonClick()
{
    if (searchBar_)
        searchBar_->resignFirstResponder();
    filterBoard_->setHidden(false);
    view()->bringSubviewToFront(filterBoard_.get());
}

// Closes without setDateText(), so a date turned on the wheels but not confirmed does not reach
// the filters. The selected year, month and day still keep it for the next opening.
void SubSearchViewController::blankClick()
{
    filterBoard_->setHidden(true);
    pickerView_->setHidden(true);
}

void SubSearchViewController::fiterSearchButtonClick()
{
    blankClick();
    page_ = 0;
    requestSearch();
}

// Empties the object in place and puts the three buttons back to their placeholders. The selected
// year, month and day stay, so the wheels next open on the last date turned.
void SubSearchViewController::clearFilterParams()
{
    *filterParams_ = Json::object();
    for (const auto& button : { memberButton_, beginButton_, endButton_ }) {
        button->setSelected(true);
    }
    memberButton_->setTitle("选择发起人");
    beginButton_->setTitle("起始时间");
    endButton_->setTitle("终止时间");
    checkFilterButton();
}

void SubSearchViewController::memberButtonClick()
{
    std::vector<std::string> chosen;
    for (const auto& id : jsonArrayAtPath(*filterParams_, "froms"))
        if (id.is_string())
            chosen.push_back(id.get<std::string>());
    auto picker = QZContactBookViewController::createWithSelectedIdsForGroupSelected(chosen, {}, {});
    picker->setSelGroup(false);
    picker->setSelMulti(true);
    picker->setTitle(kPeoplePickerTitle);
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    // Uses the first of the three lists. The screen is held weakly because the picker may outlive
    // it, and the pop targets this screen itself, so pages opened above the picker go too.
    picker->setComplectoinBlock([weak](const std::vector<std::string>& ids, const std::vector<std::string>&, const std::vector<std::string>&) {
        auto screen = std::static_pointer_cast<SubSearchViewController>(weak.lock());
        if (!screen)
            return;
        screen->setFilterMembers(ids);
        if (auto navigation = screen->navigationController())
            navigation->popToViewController(screen.get(), true);
    });
    openViewController(picker);
}

void SubSearchViewController::setFilterMembers(const std::vector<std::string>& ids)
{
    // An empty array would leave a key behind and keep the filter button selected, so no ids means
    // no key.
    if (ids.empty())
        filterParams_->erase("froms");
    else
        (*filterParams_)["froms"] = ids;
    updateMemberButton();
    checkFilterButton();
}

void SubSearchViewController::updateMemberButton()
{
    std::string names;
    for (const auto& id : jsonArrayAtPath(*filterParams_, "froms")) {
        if (!id.is_string())
            continue;
        const auto contact = ContactBook::withCacheFromId(id.get<std::string>());
        // Without a contact in the cache the id itself is shown, so the button still tells that a
        // filter is set: ids u1 and u2, the second unknown, give the first's name followed by
        // "、u2".
        const std::string name = contact ? contact->fullname() : id.get<std::string>();
        names += (names.empty() ? "" : "、") + name;
    }
    memberButton_->setTitle(names.empty() ? std::string("选择发起人") : names);
    memberButton_->setSelected(names.empty());
}

void SubSearchViewController::beginButtonClick()
{
    selectType_ = 0;
    if (searchBar_)
        searchBar_->resignFirstResponder();
    pickerView_->setHidden(false);
    view()->bringSubviewToFront(pickerView_.get());
    recomputeDays();
}

void SubSearchViewController::endButtonClick()
{
    selectType_ = 1;
    beginButtonClick();
    // beginButtonClick() sets selectType_ to 0, so it has to be set again after the call;
    // setDateText() reads it when the wheels close.
    selectType_ = 1;
}

// Moves the wheels to the selected date without changing it. The day comes last: days_ depends on
// the month and year, and the picker must be reloaded with the new list before a row in it can be
// chosen. A month outside 1 to 12 or a day not in the list is not placed.
void SubSearchViewController::recomputeDays()
{
    const auto year = std::find(years_.begin(), years_.end(), selectedYear_);
    if (year != years_.end())
        picker_->selectRow(int(year - years_.begin()), 0, false);
    const int month = std::atoi(selectedMonth_.c_str());
    if (month >= 1 && month <= 12)
        picker_->selectRow(month - 1, 2, false);
    days_ = daysOfMonth(month, std::atoi(selectedYear_.c_str()));
    picker_->reloadAllComponents();
    const auto day = std::find(days_.begin(), days_.end(), selectedDay_);
    if (day != days_.end())
        picker_->selectRow(int(day - days_.begin()), 4, false);
}

// Follows each selectRow() with didSelectRow(), so the selected values change as if the wheel had
// been turned by hand. The day goes last because the year and month rebuild days_: day 29 is row
// 28 and is taken only if the new list has 29 entries. A year not on the wheel leaves the old one
// standing. month is expected from 1 to 12.
void SubSearchViewController::selectPickerDate(const std::string& year, int month, int day)
{
    const auto foundYear = std::find(years_.begin(), years_.end(), year);
    if (foundYear != years_.end()) {
        picker_->selectRow(int(foundYear - years_.begin()), 0, false);
        didSelectRow(*picker_, int(foundYear - years_.begin()), 0);
    }
    picker_->selectRow(month - 1, 2, false);
    didSelectRow(*picker_, month - 1, 2);
    if (day >= 1 && std::size_t(day) <= days_.size()) {
        picker_->selectRow(day - 1, 4, false);
        didSelectRow(*picker_, day - 1, 4);
    }
}

void SubSearchViewController::hidePicker()
{
    pickerView_->setHidden(true);
    // Closing with the button counts as choosing: the date on the wheels is used even if none was
    // turned.
    setDateText();
}

void SubSearchViewController::setDateText()
{
    auto& button = selectType_ == 0 ? beginButton_ : endButton_;
    const char* key = selectType_ == 0 ? "start" : "end";
    const char* placeholder = selectType_ == 0 ? "起始时间" : "终止时间";
    const auto start = dayStart(std::atoi(selectedYear_.c_str()), std::atoi(selectedMonth_.c_str()), std::atoi(selectedDay_.c_str()));
    // An incomplete or impossible date takes the filter off, key and all, and the button goes back
    // to its placeholder.
    if (selectedYear_.empty() || selectedMonth_.empty() || selectedDay_.empty() || !start) {
        button->setTitle(placeholder);
        button->setSelected(true);
        filterParams_->erase(key);
        checkFilterButton();
        return;
    }
    const std::int64_t startMs = *start * 1000;
    // The end is the last second of its day, 86399 seconds after midnight. With the same day on
    // both buttons the start is 00:00:00 and the end 23:59:59 on a 24-hour day, so that one day is
    // a valid range.
    const std::int64_t endMs = (*start + kFilterDaySeconds - 1) * 1000;
    auto refuse = [&](const char* message) {
        AlertBox::showMessage(message, kFilterMessageSeconds);
        button->setTitle(placeholder);
        button->setSelected(true);
    };
    if (selectType_ == 1) {
        const auto setStart = jsonIntegerAtPath(*filterParams_, "start", 0);
        if (setStart > 0 && setStart > endMs) {
            refuse(kEndBeforeStartMessage);
            return;
        }
    } else {
        const auto setEnd = jsonIntegerAtPath(*filterParams_, "end", 0);
        if (setEnd > 0 && setEnd < startMs) {
            refuse(kStartAfterEndMessage);
            return;
        }
    }
    // The parts are joined without padding: "2024", "3" and "5" give "2024-3-5". The filter itself
    // holds milliseconds as text.
    button->setTitle(selectedYear_ + "-" + selectedMonth_ + "-" + selectedDay_);
    button->setSelected(false);
    (*filterParams_)[key] = std::to_string(selectType_ == 0 ? startMs : endMs);
    checkFilterButton();
}

int SubSearchViewController::numberOfRows(platform::PickerView&, int component)
{
    switch (component) {
    case 0: return int(years_.size());
    case 2: return 12;
    case 4: return int(days_.size());
    default: return 1;
    }
}

std::string SubSearchViewController::titleForRow(platform::PickerView&, int row, int component)
{
    switch (component) {
    case 0: return row < int(years_.size()) ? years_[std::size_t(row)] : std::string();
    case 1: return "年";
    // The month is shown as a Chinese numeral while selectedMonth_ holds digits: row 2 reads "三"
    // and is kept as "3".
    case 2: return row < 12 ? kFilterMonthNames[row] : "";
    case 3: return "月";
    case 4: return row < int(days_.size()) ? days_[std::size_t(row)] : std::string();
    default: return "日";
    }
}

double SubSearchViewController::widthForComponent(platform::PickerView&, int component)
{
    static constexpr double widths[] = { 70, 35, 60, 35, 50, 35 };
    return component >= 0 && component < 6 ? widths[component] : 35;
}

void SubSearchViewController::didSelectRow(platform::PickerView& picker, int row, int component)
{
    if (component == 4) {
        if (row >= 0 && row < int(days_.size()))
            selectedDay_ = days_[std::size_t(row)];
        return;
    }
    if (component == 0 && row >= 0 && row < int(years_.size()))
        selectedYear_ = years_[std::size_t(row)];
    else if (component == 2 && row >= 0 && row < 12)
        selectedMonth_ = std::to_string(row + 1);
    else
        return;
    days_ = daysOfMonth(picker.selectedRow(2) + 1, std::atoi(selectedYear_.c_str()));
    picker.reloadComponent(4);
    // Keeps the day inside the new list: row 30 with 28 days becomes min(30, 27) = 27, the last
    // one. An empty list gives -1 and is passed over; the size is cast to int first so that the
    // subtraction cannot wrap.
    const int dayRow = std::min(picker.selectedRow(4), int(days_.size()) - 1);
    if (dayRow >= 0) {
        picker.selectRow(dayRow, 4, false);
        selectedDay_ = days_[std::size_t(dayRow)];
    }
}
