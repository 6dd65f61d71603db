#pragma once
#include "platform/ui/Control.h"

namespace platform {

class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponents(PickerView&) = 0;
    virtual int numberOfRows(PickerView&, int component) = 0;
};

class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual std::string titleForRow(PickerView&, int /*row*/, int /*component*/) { return {}; }
    virtual void didSelectRow(PickerView&, int /*row*/, int /*component*/) { }
    virtual double rowHeight(PickerView&, int /*component*/) { return 32; }
    // 0 or less: an equal share of what the wheels with no width leave.
    virtual double widthForComponent(PickerView&, int /*component*/) { return 0; }
};

// Wheels of titled rows. The row under the selection band of each wheel is
// its selected row; the user picks with pickRow (what spinning a wheel does),
// which tells the delegate.
class PickerView : public View {
public:
    explicit PickerView(Rect frame = {});

    void setDataSource(std::weak_ptr<PickerViewDataSource> dataSource) { dataSource_ = std::move(dataSource); reloadAllComponents(); }
    void setDelegate(std::weak_ptr<PickerViewDelegate> delegate) { delegate_ = std::move(delegate); reloadAllComponents(); }
    int numberOfComponents() const;
    int numberOfRows(int component) const;
    int selectedRow(int component) const;
    // Programmatic: the delegate hears nothing.
    void selectRow(int row, int component, bool animated = false);
    // As the user spinning a wheel: the delegate hears didSelectRow.
    bool pickRow(int row, int component);
    void reloadAllComponents();
    void reloadComponent(int component);
    std::string titleFor(int row, int component);

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override { return { size.width > 0 ? size.width : 320, 216 }; }
    void drawContent(Canvas& canvas) const override;

protected:
    void describe(std::string& line) const override;

private:
    std::weak_ptr<PickerViewDataSource> dataSource_;
    std::weak_ptr<PickerViewDelegate> delegate_;
    // What the wheels on screen were built from: taking them out and putting
    // new ones in asks for another layout, so a pass that would build the
    // same wheels again leaves them alone and the layout comes to rest.
    struct WheelShape {
        Rect frame;
        double rowHeight = 0;
        int rows = 0;
        int selected = -1;
        std::vector<std::string> titles;
        bool operator==(const WheelShape&) const = default;
    };
    std::vector<WheelShape> shapes() const;

    std::vector<int> selected_;
    std::vector<std::shared_ptr<View>> wheels_;
    std::vector<WheelShape> built_;
};

// The platform's numbering: Time 0, Date 1, DateAndTime 2.
enum class DatePickerMode { Time, Date, DateAndTime };

// Wheels for a moment (seconds since 1970): year 年 / month 月 / day 日 for
// Date, hour / minute for Time, a day column ("12月13日 周日", 今天 for today)
// with hour and minute for DateAndTime. The wheels reckon in the picker's time
// zone, 24-hour, as the zh_CN locale shows them.
//
// Setting the date from code moves the wheels and sends nothing; a user's
// spin (pickRow on wheels()) sets the date from the wheels, springs back into
// the minimum and maximum, and sends ValueChanged.
class DatePicker : public Control {
public:
    explicit DatePicker(Rect frame = {});
    ~DatePicker() override;

    double date() const { return date_; }
    // Kept as given (within the limits, and the years 1 to 9999); the minute
    // wheel shows the step at or before it.
    void setDate(double secondsSince1970, bool animated = false);
    DatePickerMode mode() const { return mode_; }
    void setMode(DatePickerMode mode);
    // The platform's name for the same thing.
    DatePickerMode datePickerMode() const { return mode_; }
    void setDatePickerMode(DatePickerMode mode) { setMode(mode); }
    std::optional<double> minimumDate() const { return minimum_; }
    void setMinimumDate(std::optional<double> date);
    std::optional<double> maximumDate() const { return maximum_; }
    void setMaximumDate(std::optional<double> date);
    int minuteInterval() const { return minuteInterval_; }
    // A step that does not divide an hour (or lies outside 1...30) gives 1.
    void setMinuteInterval(int minutes);
    // An Olson name; empty follows the process's default zone. An unknown
    // name changes nothing.
    const std::string& timeZone() const { return timeZone_; }
    void setTimeZone(std::string olsonName);
    // The texts are the zh_CN ones, the locale every screen of the product
    // sets.
    const std::string& locale() const { return locale_; }
    void setLocale(std::string localeId) { locale_ = std::move(localeId); }

    // The wheels themselves, for the user's spins.
    PickerView& wheels() const { return *wheels_; }
    // As the user turning the wheels to a moment: stepped to the minute
    // interval, limited, then ValueChanged when the date moved.
    void pick(double secondsSince1970);
    // Runs with every ValueChanged.
    std::function<void(DatePicker&)> onValueChanged;

    Size sizeThatFits(Size size) const override { return { size.width > 0 ? size.width : 320, 216 }; }
    void layoutSubviews() override;

protected:
    void describe(std::string& line) const override;

private:
    class Columns;
    friend class Columns;

    void showDateOnWheels();
    void wheelsMoved(int component);
    void changeTo(double date);
    std::string shownText() const;

    double date_ = 0;
    std::optional<double> minimum_;
    std::optional<double> maximum_;
    DatePickerMode mode_ = DatePickerMode::DateAndTime;
    int minuteInterval_ = 1;
    std::string timeZone_;
    std::string locale_ = "zh_CN";
    std::shared_ptr<Columns> columns_;
    std::shared_ptr<PickerView> wheels_;
};

} // namespace platform
