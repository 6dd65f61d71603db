/*
 * Runs the form rows that hold a moment, with a picker opening below the row. ReviewMomentCell
 * handles tapping, opening and reading the value; its subclasses supply the picker and the text.
 * date_ holds the moment in seconds, with or without a picker, while the form's values are in
 * milliseconds. A turn of the picker goes through datePickerValueChanged, which copies its moment
 * to date_, and then updateUIWithDate, which writes the text and notifies the form. Whether the
 * text is empty decides whether the field counts as answered.
 */
#include "approvals/ReviewDateCells.h"

#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/Timing.h"
#include "SDK/categories/CalendarAdditions.h"
#include "SDK/customViews/OATextFiled.h"
#include "approvals/ReviewFieldRules.h"
#include "approvals/ReviewTimeMath.h"
#include "platform/ui/Button.h"
#include "work/calendar/KRCalendar/KRDateFormatter.h"

namespace {

// Dates are counted in seconds here, so the days are multiplied by 86400: a span of 2 days would
// be 172800.
constexpr double kHalfDayCellSpan = static_cast<double>(kHalfDayPickerSpanDays) * 86400.0;

// The map is allocated once and not freed, so the returned references stay valid until the program
// ends. Adding a pattern later does not move the existing formatters.
KRDateFormatter& sharedFormatter(const char* pattern)
{
    // One per pattern, made once: the zone and locale of the app calendar.
    static auto& formatters = *new std::map<std::string, std::unique_ptr<KRDateFormatter>>();
    auto& formatter = formatters[pattern];
    if (!formatter) {
        formatter = std::make_unique<KRDateFormatter>();
        formatter->setDateFormat(pattern);
    }
    return *formatter;
}

// The moment a "value" text holds: its integer milliseconds in seconds.
std::optional<double> momentOfValueText(const std::string& text)
{
    // No text means no moment, which callers must tell apart from 0, the start of 1970.
    if (text.empty())
        return std::nullopt;
    // Dividing as double keeps the milliseconds: "1500" gives 1.5.
    return static_cast<double>(reviewIntegerValue(Json(text))) / 1000.0;
}

} // namespace

// --- Date, date and time, time ---

void ReviewMomentCell::setUp()
{
    ReviewTableViewCell::setUp();
    useFixedBottomSeperator();
    textField()->setUserInteractionEnabled(false);
    std::weak_ptr<ReviewMomentCell> weak = std::static_pointer_cast<ReviewMomentCell>(sharedFromThis());
    clickArea_ = addClickArea([weak] {
        if (auto cell = weak.lock())
            cell->didSelect();
    });
    setAccessoryImage("list_arrow_bottom");
}

void ReviewMomentCell::datePickerValueChanged()
{
    // Without a picker date_ already holds the current moment and is shown as it is.
    if (madePicker())
        date_ = pickerMoment();
    updateUIWithDate(date_);
}

Json ReviewMomentCell::getCellInput()
{
    // date_ holds a moment even when nothing was chosen, so the text, not date_, tells whether
    // there is an answer.
    if (textField()->text().empty())
        return jsonAbsent();
    // Drops the fraction of a second first, then multiplies in 64 bits: 1700000000.75 gives
    // 1700000000000.
    return static_cast<std::int64_t>(std::floor(date_)) * 1000;
}

void ReviewMomentCell::didSelect()
{
    if (!canEdit())
        return;
    // Keeps the row alive to the end of this method, even if a notified listener lets go of it.
    auto keep = sharedFromThis();
    setExpanded(!expanded_);
    // Opening an empty field answers it at once with the moment the picker shows. Closing it, or
    // opening a filled one, leaves the answer alone.
    if (expanded_ && textField()->text().empty())
        datePickerValueChanged();
    notifyFocus();
}

void ReviewMomentCell::setExpanded(bool expanded)
{
    // Set before picker() is called, because a picker made there takes its hidden state from
    // expanded_.
    expanded_ = expanded;
    // Opening makes the picker if needed; closing passes on null when none was ever made.
    showOpenState(expanded, expanded ? &picker() : madePicker());
}

double ReviewMomentCell::contentHeight()
{
    return expanded_ ? kCellHeight + kPickerHeight : kCellHeight;
}

void ReviewMomentCell::layoutSubviews()
{
    ReviewTableViewCell::layoutSubviews();
    layoutOpenableRow(*clickArea_, madePicker());
}

// --- Date, date and time, time ---

void ReviewTableViewCell_date::setUp()
{
    ReviewMomentCell::setUp();
    // Gives the picker a starting point of now. The text stays untouched, so this is not yet an
    // answer.
    date_ = currentTimeSeconds();
}

KRDateFormatter& ReviewTableViewCell_date::dateFormatter() const
{
    return sharedFormatter("yyyy-M-d");
}

KRDateFormatter& ReviewTableViewCell_datetime::dateFormatter() const
{
    return sharedFormatter("yyyy-M-d HH:mm");
}

KRDateFormatter& ReviewTableViewCell_time::dateFormatter() const
{
    return sharedFormatter("HH:mm");
}

std::shared_ptr<platform::DatePicker> ReviewTableViewCell_date::datePicker()
{
    if (!datePicker_) {
        // Placed directly below the closed row, in the space that contentHeight adds when the row
        // is open.
        datePicker_ = std::make_shared<platform::DatePicker>(platform::Rect { 0, kCellHeight, cellWidth(), kPickerHeight });
        datePicker_->setLocale("zh_CN");
        datePicker_->setBackgroundColor(platform::Color::whiteColor());
        datePicker_->setMode(pickerMode());
        datePicker_->setMinuteInterval(minuteInterval_);
        datePicker_->setDate(date_);
        datePicker_->setHidden(!expanded_);
        // The row owns the picker and the picker owns this callback; a strong pointer here would
        // keep both alive for good.
        std::weak_ptr<ReviewTableViewCell_date> weak
            = std::static_pointer_cast<ReviewTableViewCell_date>(sharedFromThis());
        datePicker_->onValueChanged = [weak](platform::DatePicker&) {
            if (auto cell = weak.lock())
                cell->datePickerValueChanged();
        };
        contentView()->addSubview(datePicker_);
    }
    return datePicker_;
}

void ReviewTableViewCell_date::setDict(const Json& field)
{
    ReviewTableViewCell::setDict(field);
    textField()->setUserInteractionEnabled(false);
    const std::string interval = jsonStringAtPath(dict(), "properties/minuteInterval");
    if (interval.empty())
        return;
    const int n = static_cast<int>(reviewIntegerValue(Json(interval)));
    minuteInterval_ = n;
    date_ = roundDownToMinuteInterval(date_, n, Calendar::defaultCalendar());
    // A picker already made gets the new interval before the date fitted to it. One made later
    // takes both from the fields.
    if (datePicker_) {
        datePicker_->setMinuteInterval(n);
        datePicker_->setDate(date_);
    }
    updateUIWithDate(date_);
}

void ReviewTableViewCell_date::renderUI()
{
    ReviewTableViewCell::renderUI();
    // Reads the text the base call has left as milliseconds: "1700000000000" becomes 1700000000
    // seconds. updateUIWithDate then replaces it with the readable form, so this step must come
    // before any formatting.
    if (auto moment = momentOfValueText(textField()->text())) {
        date_ = *moment;
        if (datePicker_)
            datePicker_->setDate(*moment);
        updateUIWithDate(*moment);
    }
}

void ReviewTableViewCell_date::updateUIWithDate(double date)
{
    textField()->setText(dateFormatter().stringFromDate(date));
    updatePlaceHolderStatus();
    notifyChange(static_cast<std::int64_t>(date * 1000));
}

// --- Half day ---

std::shared_ptr<QZHalfDayPicker> ReviewTableViewCell_halfDay::datePicker()
{
    if (!datePicker_) {
        datePicker_ = QZHalfDayPicker::create({ 0, kCellHeight, cellWidth(), kPickerHeight });
        datePicker_->setBackgroundColor(platform::Color::whiteColor());
        datePicker_->setHidden(!expanded_);
        datePicker_->setDate(date_);
        // The limits lie equally far on both sides of the moment held when the picker is made, and
        // are not moved later.
        datePicker_->setMaximumDate(date_ + kHalfDayCellSpan);
        datePicker_->setMinimumDate(date_ - kHalfDayCellSpan);
        datePicker_->resetContent();
        std::weak_ptr<ReviewTableViewCell_halfDay> weak
            = std::static_pointer_cast<ReviewTableViewCell_halfDay>(sharedFromThis());
        datePicker_->dateChangedBlock = [weak](double, bool) {
            if (auto cell = weak.lock())
                cell->datePickerValueChanged();
        };
        contentView()->addSubview(datePicker_);
    }
    return datePicker_;
}

void ReviewTableViewCell_halfDay::renderUI()
{
    ReviewTableViewCell::renderUI();
    textField()->setUserInteractionEnabled(false);
    const auto moment = momentOfValueText(textField()->text());
    // The value (or now) as the picker would hold it: its half day.
    date_ = halfDayMoment(moment ? *moment : currentTimeSeconds(), Calendar::defaultCalendar());
    // The picker's limits belong to the old date_. Dropping it makes the next opening build one
    // around the new moment.
    if (datePicker_) {
        datePicker_->removeFromSuperview();
        datePicker_ = nullptr;
    }
    // Without a stored value the text is not written here, so preparing date_ with the present
    // half day does not answer the field.
    if (moment)
        updateUIWithDate(date_);
}

void ReviewTableViewCell_halfDay::updateUIWithDate(double date)
{
    // Made on the first call and kept for all rows. The "a" in the pattern stands for the morning
    // or afternoon mark, whose wording comes from the locale.
    static KRDateFormatter* formatter = [] {
        auto* made = new KRDateFormatter();
        made->setDateFormat("yyyy-M-d a");
        made->setLocale(Calendar::defaultCalendar().localeId());
        return made;
    }();
    textField()->setText(formatter->stringFromDate(date));
    updatePlaceHolderStatus();
    notifyChange(static_cast<std::int64_t>(date * 1000));
}

