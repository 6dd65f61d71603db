/*
 * Shows wheels of titled rows from a data source and delegate, and builds a date picker on them.
 * selectRow stores a row for each wheel and asks for layout, where layoutSubviews turns the stored
 * rows into labels. The date picker's state is one moment: showDateOnWheels splits it into local
 * fields and selects the rows, while a user's pick returns through didSelectRow to wheelsMoved,
 * which joins the rows into a moment for changeTo. The row ranges in Columns must be up to date
 * before rows are selected, because selecting clamps against them.
 */
#include "platform/ui/PickerView.h"

#include "platform/graphics/Canvas.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextSupport.h"

#include "platform/foundation/RunLoop.h"

#include <cmath>
#include <cstdio>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace platform {

PickerView::PickerView(Rect frame)
    : View(frame.isEmpty() ? Rect(frame.origin, { 320, 216 }) : frame)
{
    setBackgroundColor(Color::whiteColor());
    setClipsToBounds(true);
}

int PickerView::numberOfComponents() const
{
    // The source is held weakly; once it is gone the picker has no wheels. The cast is there
    // because the source's interface takes a non-const picker.
    auto ds = dataSource_.lock();
    return ds ? std::max(0, ds->numberOfComponents(const_cast<PickerView&>(*this))) : 0;
}

int PickerView::numberOfRows(int c) const
{
    auto ds = dataSource_.lock();
    return ds && c >= 0 && c < numberOfComponents() ? std::max(0, ds->numberOfRows(const_cast<PickerView&>(*this), c)) : 0;
}

int PickerView::selectedRow(int c) const
{
    // -1 stands for a component with nothing stored as well as for a wheel without rows.
    return c >= 0 && c < int(selected_.size()) ? selected_[std::size_t(c)] : -1;
}

void PickerView::selectRow(int row, int c, bool)
{
    if (c < 0 || c >= numberOfComponents())
        return;
    // Grows to reach this wheel; any wheels skipped on the way start at row 0.
    if (int(selected_.size()) <= c)
        selected_.resize(std::size_t(c) + 1, 0);
    int n = numberOfRows(c);
    // On a wheel of 28 rows, row 30 becomes 27. An empty wheel stores -1, which clamps to 0 once
    // it has rows again.
    selected_[std::size_t(c)] = n == 0 ? -1 : std::clamp(row, 0, n - 1);
    setNeedsLayout();
}

bool PickerView::pickRow(int row, int c)
{
    // A user's pick outside the rows is refused, where selectRow would clamp it.
    if (c < 0 || c >= numberOfComponents() || row < 0 || row >= numberOfRows(c))
        return false;
    // Stored before the delegate hears, so the delegate can read the new row from selectedRow().
    selectRow(row, c);
    if (auto d = delegate_.lock())
        d->didSelectRow(*this, row, c);
    return true;
}

void PickerView::reloadAllComponents()
{
    int n = numberOfComponents();
    // Drops the rows of wheels that went away and starts new ones at 0; the loop then clamps each
    // kept row to its wheel's present length.
    selected_.resize(std::size_t(n), 0);
    for (int c = 0; c < n; ++c)
        selectRow(selected_[std::size_t(c)], c);
    setNeedsLayout();
}

// Selecting the same row again is enough, as selectRow clamps it to the new row count and asks for
// layout.
void PickerView::reloadComponent(int c) { selectRow(selectedRow(c), c); }

std::string PickerView::titleFor(int row, int c)
{
    auto d = delegate_.lock();
    return d ? d->titleForRow(*this, row, c) : std::to_string(row);
}

// Works out the wheels as plain values without touching any view, so that layoutSubviews can
// compare them with what is on screen.
std::vector<PickerView::WheelShape> PickerView::shapes() const
{
    std::vector<WheelShape> out;
    int n = numberOfComponents();
    if (n == 0)
        return out;
    auto self = const_cast<PickerView*>(this);
    Rect b = bounds();
    auto d = delegate_.lock();
    // Wheels of a given width sit side by side, centred; the others share
    // what is left.
    std::vector<double> widths(std::size_t(n), 0);
    double fixed = 0;
    int flexible = 0;
    for (int c = 0; c < n; ++c) {
        double w = d ? d->widthForComponent(*self, c) : 0;
        widths[std::size_t(c)] = w > 0 ? w : 0;
        fixed += widths[std::size_t(c)];
        flexible += w > 0 ? 0 : 1;
    }
    // In a width of 320, one wheel of 160 and two without a width give (320 - 160) / 2 = 80 for
    // each of the two. Fixed wheels that overfill the bounds leave a share of 0.
    double share = flexible ? std::max(0.0, (b.width() - fixed) / flexible) : 0;
    for (auto& w : widths)
        if (w == 0)
            w = share;
    // Sharing wheels use up the rest, so the row starts at 0. Two fixed wheels of 100 in 320 start
    // at (320 - 200) / 2 = 60.
    double x = flexible ? 0 : std::max(0.0, (b.width() - fixed) / 2);
    for (int c = 0; c < n; ++c) {
        WheelShape shape;
        double w = widths[std::size_t(c)];
        shape.frame = Rect(x, 0, w, b.height());
        x += w;
        shape.rowHeight = d ? std::max(1.0, d->rowHeight(*self, c)) : 32;
        shape.selected = selectedRow(c);
        shape.rows = numberOfRows(c);
        // The selected row in the middle band, two neighbours each side.
        for (int r = shape.selected - 2; r <= shape.selected + 2; ++r)
            shape.titles.push_back(r < 0 || r >= shape.rows ? std::string() : self->titleFor(r, c));
        out.push_back(std::move(shape));
    }
    return out;
}

void PickerView::layoutSubviews()
{
    View::layoutSubviews();
    auto wanted = shapes();
    // Compared by value, titles included: a changed title rebuilds the wheels even when the
    // selected row stays.
    if (wanted == built_ && wheels_.size() == wanted.size())
        return;
    for (auto& w : wheels_)
        w->removeFromSuperview();
    wheels_.clear();
    built_ = std::move(wanted);
    const double middle = bounds().height() / 2;
    for (const auto& shape : built_) {
        const double w = shape.frame.width(), h = shape.rowHeight;
        auto wheel = std::make_shared<View>(shape.frame);
        for (int i = 0; i < int(shape.titles.size()); ++i) {
            // Undoes the offset used in shapes(): title 2 is the selected row. The two must change
            // together.
            int r = shape.selected - 2 + i;
            if (r < 0 || r >= shape.rows)
                continue;
            // With a height of 216 and rows of 32, the selected label starts at 108 - 16 = 92 and
            // the next row at 124.
            auto l = std::make_shared<Label>(Rect(0, middle - h / 2 + (r - shape.selected) * h, w, h));
            l->setText(shape.titles[std::size_t(i)]);
            l->setTextAlignment(TextAlignment::Center);
            l->setFont(Font::systemFont(r == shape.selected ? 20 : 16));
            l->setTextColor(r == shape.selected ? Color::black() : Color::white(0.6));
            wheel->addSubview(l);
        }
        addSubview(wheel);
        wheels_.push_back(wheel);
    }
}

void PickerView::drawContent(Canvas& canvas) const
{
    Rect b = bounds();
    // The two lines lie 16 above and below the middle, framing a row of the default height, 32.
    canvas.fillRect(Rect(0, b.height() / 2 - 16, b.width(), 0.5), Color::white(0.8));
    canvas.fillRect(Rect(0, b.height() / 2 + 16, b.width(), 0.5), Color::white(0.8));
}

void PickerView::describe(std::string& line) const
{
    line.append(" selected=(");
    for (std::size_t i = 0; i < selected_.size(); ++i) {
        if (i)
            line.push_back(' ');
        line.append(std::to_string(selected_[i]));
    }
    line.push_back(')');
    View::describe(line);
}


// --- Date picker ---

namespace {

// What the zh_CN wheels show, in one place.
struct DateWheelTexts {
    const char* year;
    const char* month;
    const char* day;
    const char* monthDayWeekday;
    const char* today;
    const char* weekdays[7];  // from Sunday
    const char* hour;
    const char* minute;
};

constexpr DateWheelTexts kWheelTexts {
    "%d年", "%d月", "%d日", "%d月%d日 %s", "今天",
    { "周日", "周一", "周二", "周三", "周四", "周五", "周六" },
    "%02d", "%02d",
};

// Without limits the wheels still end somewhere: these years, and this many
// days either side of today on the day column (widened to take in the date).
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2100;
constexpr long kDaysAroundToday = 3650;
// Moments the wheels can show: the years 1 to 9999.
constexpr double kEarliestDate = -62135596800.0;
constexpr double kLatestDate = 253402300799.0;

std::optional<double> shownMoment(double date)
{
    // NaN and the infinities have no place on the wheels and give nothing, which callers take as a
    // request to ignore; finite values are clamped.
    if (!std::isfinite(date))
        return std::nullopt;
    return std::clamp(date, kEarliestDate, kLatestDate);
}

// Passes all three values whatever the format uses, since printf ignores surplus arguments. Text
// past 63 bytes is cut.
std::string formatted(const char* format, int a, int b = 0, const char* c = "")
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return buf;
}

// Days since 1970-01-01 of a Gregorian date, and back.
long daysFromCivil(int y, int m, int d)
{
    // Years are counted from March, so a leap day falls at the end: January 1970 is month 10 of
    // 1969. With 400-year eras of 146097 days, 1970-01-01 gives era 4 and day 135080 in it, and
    // 584388 + 135080 - 719468 = 0.
    y -= m <= 2;
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(long z, int& y, int& m, int& d)
{
    z += 719468;
    // Division truncates toward zero, so negative days are shifted first to round down to the era
    // before.
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    // Takes out the leap days gathered so far, so that dividing by 365 gives the year of the era.
    // Day 135080 gives 134991 / 365 = 369.
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

// 11 is 4 for Thursday, counted from Sunday as 0, plus 7 to keep negative remainders above zero:
// day -1 gives (-1 + 11) % 7 = 3, a Wednesday.
int weekdayOf(long days) { return int(((days % 7) + 11) % 7); }  // 1970-01-01 was a Thursday

int daysInMonth(int y, int m)
{
    static constexpr int kDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The clamp keeps a month outside 1 to 12 from indexing past the table.
    return m == 2 && leap ? 29 : kDays[std::clamp(m, 1, 12) - 1];
}

struct LocalTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    double fraction = 0;
    long days() const { return daysFromCivil(year, month, day); }
};

// Wall-clock fields of a moment in one zone, and back.
class ZoneClock {
public:
    explicit ZoneClock(const std::string& zone)
    {
        // The calendar adopts tz, so it is not deleted here.
        icu::TimeZone* tz = zone.empty() ? icu::TimeZone::createDefault()
                                         : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone));
        UErrorCode status = U_ZERO_ERROR;
        calendar_ = std::make_unique<icu::GregorianCalendar>(tz, status);
        // Gregorian all the way back, as the day arithmetic of the wheels.
        if (U_SUCCESS(status))
            calendar_->setGregorianChange(U_DATE_MIN, status);
        // Without a calendar, split() gives the default fields plus the fraction, and join() gives
        // 0.
        if (U_FAILURE(status))
            calendar_.reset();
    }

    LocalTime split(double date) const
    {
        LocalTime t;
        // Floor, not truncation, keeps the fraction positive before 1970: -0.5 becomes second -1
        // and fraction 0.5. join() adds the fraction back.
        double whole = std::floor(date);
        t.fraction = date - whole;
        UErrorCode status = U_ZERO_ERROR;
        if (!calendar_) {
            return t;
        }
        calendar_->setTime(whole * 1000.0, status);
        t.year = calendar_->get(UCAL_EXTENDED_YEAR, status);
        // ICU counts months from 0, LocalTime from 1; join() takes the 1 off again.
        t.month = calendar_->get(UCAL_MONTH, status) + 1;
        t.day = calendar_->get(UCAL_DATE, status);
        t.hour = calendar_->get(UCAL_HOUR_OF_DAY, status);
        t.minute = calendar_->get(UCAL_MINUTE, status);
        t.second = calendar_->get(UCAL_SECOND, status);
        return t;
    }

    double join(const LocalTime& t) const
    {
        if (!calendar_)
            return 0;
        UErrorCode status = U_ZERO_ERROR;
        // The calendar is shared with split(), whose fields for another moment would otherwise mix
        // with the ones set here.
        calendar_->clear();
        calendar_->set(UCAL_EXTENDED_YEAR, t.year);
        calendar_->set(UCAL_MONTH, t.month - 1);
        calendar_->set(UCAL_DATE, t.day);
        calendar_->set(UCAL_HOUR_OF_DAY, t.hour);
        calendar_->set(UCAL_MINUTE, t.minute);
        calendar_->set(UCAL_SECOND, t.second);
        double ms = calendar_->getTime(status);
        return U_SUCCESS(status) ? ms / 1000.0 + t.fraction : 0;
    }

private:
    std::unique_ptr<icu::GregorianCalendar> calendar_;
};

enum class Column { Year, Month, Day, MonthDay, Hour, Minute };

// The position in the list is the wheel's component number, for filling the wheels as well as for
// reading them back.
const std::vector<Column>& columnsOf(DatePickerMode mode)
{
    static const std::vector<Column> date { Column::Year, Column::Month, Column::Day };
    static const std::vector<Column> time { Column::Hour, Column::Minute };
    static const std::vector<Column> dateAndTime { Column::MonthDay, Column::Hour, Column::Minute };
    return mode == DatePickerMode::Date ? date : mode == DatePickerMode::Time ? time : dateAndTime;
}

} // namespace

// The wheels' rows for the picker's mode, limits and shown month.
class DatePicker::Columns : public PickerViewDataSource, public PickerViewDelegate {
public:
    explicit Columns(DatePicker& owner)
        : owner_(owner)
    {
    }

    Column column(int component) const
    {
        auto& cols = columnsOf(owner_.mode_);
        return cols[std::size_t(std::clamp(component, 0, int(cols.size()) - 1))];
    }

    int numberOfComponents(PickerView&) override { return int(columnsOf(owner_.mode_).size()); }

    int numberOfRows(PickerView&, int component) override
    {
        switch (column(component)) {
        case Column::Year: return lastYear - firstYear + 1;
        case Column::Month: return 12;
        case Column::Day: return daysInMonth(shownYear, shownMonth);
        case Column::MonthDay: return int(lastDay - firstDay + 1);
        case Column::Hour: return 24;
        // An interval of 15 gives 4 rows: 0, 15, 30 and 45. setMinuteInterval admits divisors of
        // 60 only, so the rows cover the hour evenly.
        case Column::Minute: return 60 / owner_.minuteInterval_;
        }
        return 0;
    }

    std::string titleForRow(PickerView&, int row, int component) override
    {
        switch (column(component)) {
        case Column::Year: return formatted(kWheelTexts.year, firstYear + row);
        case Column::Month: return formatted(kWheelTexts.month, row + 1);
        case Column::Day: return formatted(kWheelTexts.day, row + 1);
        case Column::MonthDay: {
            long days = firstDay + row;
            if (days == today)
                return kWheelTexts.today;
            int y = 0, m = 0, d = 0;
            civilFromDays(days, y, m, d);
            return formatted(kWheelTexts.monthDayWeekday, m, d, kWheelTexts.weekdays[weekdayOf(days)]);
        }
        case Column::Hour: return formatted(kWheelTexts.hour, row);
        case Column::Minute: return formatted(kWheelTexts.minute, row * owner_.minuteInterval_);
        }
        return {};
    }

    void didSelectRow(PickerView&, int, int component) override { owner_.wheelsMoved(component); }

    double widthForComponent(PickerView& picker, int component) override
    {
        // Half the width for the long day texts; the hour and minute wheels return 0 and share the
        // rest, so 320 splits into 160, 80 and 80.
        return column(component) == Column::MonthDay ? picker.bounds().width() * 0.5 : 0;
    }

    // Written by showDateOnWheels. The day fields count days since 1970-01-01 in the picker's
    // zone, and both ends of each range are included.
    int firstYear = kFirstYear;
    int lastYear = kLastYear;
    long firstDay = 0;
    long lastDay = 0;
    long today = 0;
    int shownYear = 1970;
    int shownMonth = 1;

private:
    DatePicker& owner_;
};

DatePicker::DatePicker(Rect frame)
    : Control(frame.isEmpty() ? Rect(frame.origin, { 320, 216 }) : frame)
    , date_(RunLoop::main().now())
    , columns_(std::make_shared<Columns>(*this))
    , wheels_(std::make_shared<PickerView>(Rect(0, 0, this->frame().width(), this->frame().height())))
{
    setBackgroundColor(Color::whiteColor());
    wheels_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    wheels_->setBackgroundColor(Color::clear());
    addSubview(wheels_);
    // The wheels hold Columns weakly; columns_ keeps it alive. Both calls reload with the ranges
    // still at their defaults, which showDateOnWheels below puts right.
    wheels_->setDataSource(columns_);
    wheels_->setDelegate(columns_);
    showDateOnWheels();
}

DatePicker::~DatePicker() = default;

void DatePicker::setDate(double date, bool)
{
    auto shown = shownMoment(date);
    if (!shown)
        return;
    double d = *shown;
    // The maximum is applied last, so it wins if the limits cross.
    if (minimum_) d = std::max(d, *minimum_);
    if (maximum_) d = std::min(d, *maximum_);
    date_ = d;
    showDateOnWheels();
}

void DatePicker::setMode(DatePickerMode mode)
{
    mode_ = mode;
    showDateOnWheels();
}

void DatePicker::setMinimumDate(std::optional<double> d)
{
    // Also replaces the limit by its clamped value. A limit that is not finite leaves the old one
    // standing, while an empty one removes it.
    if (d && !(d = shownMoment(*d)))
        return;
    minimum_ = d;
    // Brings the date inside the new limit and recomputes the wheel ranges, without sending
    // ValueChanged.
    setDate(date_);
}

void DatePicker::setMaximumDate(std::optional<double> d)
{
    if (d && !(d = shownMoment(*d)))
        return;
    maximum_ = d;
    setDate(date_);
}

void DatePicker::setMinuteInterval(int minutes)
{
    // Used as a divisor for the rows and the minutes, so it must not become 0.
    minuteInterval_ = minutes >= 1 && minutes <= 30 && 60 % minutes == 0 ? minutes : 1;
    showDateOnWheels();
}

void DatePicker::setTimeZone(std::string name)
{
    if (!name.empty()) {
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name)));
        // ICU answers an unknown name with its unknown zone, not with null, hence the comparison.
        if (!zone || *zone == icu::TimeZone::getUnknown())
            return;
    }
    timeZone_ = std::move(name);
    showDateOnWheels();
}

void DatePicker::pick(double date)
{
    auto d = shownMoment(date);
    if (!d)
        return;
    ZoneClock zone(timeZone_);
    LocalTime t = zone.split(*d);
    // Rounds down to the step: with an interval of 15, 10:47 becomes 10:45.
    t.minute -= t.minute % minuteInterval_;
    t.second = 0;
    t.fraction = 0;
    changeTo(zone.join(t));
}

void DatePicker::layoutSubviews()
{
    Control::layoutSubviews();
    wheels_->setFrame(bounds());
}

void DatePicker::showDateOnWheels()
{
    ZoneClock zone(timeZone_);
    LocalTime t = zone.split(date_);
    Columns& c = *columns_;
    c.today = zone.split(RunLoop::main().now()).days();
    // Without a limit the range stretches to hold the date: one in 1850 makes the year wheel start
    // at 1850.
    c.firstYear = minimum_ ? zone.split(*minimum_).year : std::min(kFirstYear, t.year);
    c.lastYear = maximum_ ? zone.split(*maximum_).year : std::max(kLastYear, t.year);
    c.lastYear = std::max(c.firstYear, c.lastYear);
    // Without limits and with a date near today, the column has 2 * 3650 + 1 = 7301 rows, today at
    // row 3650.
    c.firstDay = minimum_ ? zone.split(*minimum_).days() : std::min(c.today - kDaysAroundToday, t.days());
    c.lastDay = maximum_ ? zone.split(*maximum_).days() : std::max(c.today + kDaysAroundToday, t.days());
    c.lastDay = std::max(c.firstDay, c.lastDay);
    c.shownYear = t.year;
    c.shownMonth = t.month;
    // The ranges and the shown month must be set by now, as the row counts come from them.
    // Reloading also fits the number of stored rows to the mode.
    wheels_->reloadAllComponents();
    auto& cols = columnsOf(mode_);
    for (std::size_t i = 0; i < cols.size(); ++i) {
        int row = 0;
        switch (cols[i]) {
        case Column::Year: row = t.year - c.firstYear; break;
        case Column::Month: row = t.month - 1; break;
        case Column::Day: row = t.day - 1; break;
        case Column::MonthDay: row = int(t.days() - c.firstDay); break;
        case Column::Hour: row = t.hour; break;
        // Rounds down for show only: 10:47 with an interval of 15 selects row 3, 45, while date_
        // keeps 10:47.
        case Column::Minute: row = t.minute / minuteInterval_; break;
        }
        // selectRow does not tell the delegate, so moving the wheels from here does not come back
        // through wheelsMoved.
        wheels_->selectRow(row, int(i));
    }
}

void DatePicker::wheelsMoved(int)
{
    ZoneClock zone(timeZone_);
    // Starts from the current date, so fields without a wheel survive: Time mode keeps the day,
    // Date mode the time of day. All wheels are read again, whichever one moved.
    LocalTime t = zone.split(date_);
    Columns& c = *columns_;
    auto& cols = columnsOf(mode_);
    int day = t.day;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        // A wheel without a selection reports -1, read here as its first row.
        int row = std::max(0, wheels_->selectedRow(int(i)));
        switch (cols[i]) {
        case Column::Year: t.year = c.firstYear + row; break;
        case Column::Month: t.month = row + 1; break;
        case Column::Day: day = row + 1; break;
        case Column::MonthDay: civilFromDays(c.firstDay + row, t.year, t.month, day); break;
        case Column::Hour: t.hour = row; break;
        case Column::Minute: t.minute = row * minuteInterval_; break;
        }
    }
    // The 31st on a shorter month lands on its last day, as the day wheel
    // shrinks under it.
    t.day = std::min(day, daysInMonth(t.year, t.month));
    // Where the minute can be picked, the moment starts on the full minute; in Date mode the
    // seconds stay with the kept time of day.
    if (mode_ != DatePickerMode::Date) {
        t.second = 0;
        t.fraction = 0;
    }
    changeTo(zone.join(t));
}

void DatePicker::changeTo(double d)
{
    // Past a limit the wheels spring back to it.
    if (minimum_) d = std::max(d, *minimum_);
    if (maximum_) d = std::min(d, *maximum_);
    // Compared after limiting and before storing: a spin that springs back to the present date
    // sends nothing.
    bool changed = d != date_;
    date_ = d;
    // Needed even when the date stayed the same, since the wheels may still rest on rows past a
    // limit. It also comes before the event, so listeners find date and wheels in agreement.
    showDateOnWheels();
    if (!changed)
        return;
    sendActionsForControlEvents(ControlEvent::ValueChanged);
    if (onValueChanged)
        onValueChanged(*this);
}

std::string DatePicker::shownText() const
{
    // Reads in the picker's zone with the fields its mode shows, such as 2024-03-05 07:09 for
    // DateAndTime.
    LocalTime t = ZoneClock(timeZone_).split(date_);
    char buf[64];
    if (mode_ == DatePickerMode::Time)
        std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour, t.minute);
    else if (mode_ == DatePickerMode::Date)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
    return buf;
}

void DatePicker::describe(std::string& line) const
{
    line += " date=" + uitext::quoted(shownText());
    if (minuteInterval_ != 1)
        line += " interval=" + std::to_string(minuteInterval_);
    Control::describe(line);
}

} // namespace platform
