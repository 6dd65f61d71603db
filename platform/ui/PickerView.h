#pragma once
#include "platform/ui/View.h"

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
    std::vector<int> selected_;
    std::vector<std::shared_ptr<View>> wheels_;
};

enum class DatePickerMode { Time, Date, DateAndTime };

// A date and time as seconds since 1970 (UTC), picked within limits.
class DatePicker : public View {
public:
    explicit DatePicker(Rect frame = {});

    double date() const { return date_; }
    void setDate(double secondsSince1970, bool animated = false);
    DatePickerMode mode() const { return mode_; }
    void setMode(DatePickerMode mode) { mode_ = mode; }
    std::optional<double> minimumDate() const { return minimum_; }
    void setMinimumDate(std::optional<double> date);
    std::optional<double> maximumDate() const { return maximum_; }
    void setMaximumDate(std::optional<double> date);
    int minuteInterval() const { return minuteInterval_; }
    void setMinuteInterval(int minutes) { minuteInterval_ = std::clamp(minutes, 1, 30); }
    // As the user turning the wheels: clamped, then onValueChanged.
    void pick(double secondsSince1970);
    std::function<void(DatePicker&)> onValueChanged;

    Size sizeThatFits(Size size) const override { return { size.width > 0 ? size.width : 320, 216 }; }
    void drawContent(Canvas& canvas) const override;

protected:
    void describe(std::string& line) const override;

private:
    std::string shownText() const;

    double date_ = 0;
    std::optional<double> minimum_;
    std::optional<double> maximum_;
    DatePickerMode mode_ = DatePickerMode::DateAndTime;
    int minuteInterval_ = 1;
};

} // namespace platform
