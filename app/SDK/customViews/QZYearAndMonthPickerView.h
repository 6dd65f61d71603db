#pragma once
#include "platform/ui/PickerView.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Two wheels, a year and a month between a minimum and a maximum date, that
// report each choice as the first day of that month (00:00 in the default
// calendar). The owner sets the minimum, maximum and date and then calls
// resetContent; the wheels show nothing before. Dates are seconds since 1970.
class QZYearAndMonthPickerView : public platform::PickerView,
                                 public platform::PickerViewDataSource,
                                 public platform::PickerViewDelegate {
public:
    static constexpr double kSelectDelaySeconds = 0.2;

    // Its own data source and delegate.
    static std::shared_ptr<QZYearAndMonthPickerView> create(platform::Rect frame = {});
    explicit QZYearAndMonthPickerView(platform::Rect frame = {});

    // The current time when none was set.
    double date() const;
    void setDate(double date) { date_ = date; }
    // A copy of date() when none was set.
    double maximumDate() const;
    void setMaximumDate(double date) { maximumDate_ = date; }
    // When none was set, a moment after the maximum, so that an owner that
    // forgets the minimum gets empty wheels rather than a made-up range.
    double minimumDate() const;
    void setMinimumDate(double date) { minimumDate_ = date; }

    // Rebuilds the wheels from the minimum, maximum and date, and turns them
    // to the date (moved into the range) 0.2 s later.
    void resetContent();

    std::function<void(double date)> dateChangedBlock;
    void setDateChangedBlock(std::function<void(double date)> block) { dateChangedBlock = std::move(block); }
    const std::vector<std::vector<int>>& components() const { return components_; }
    void setComponents(std::vector<std::vector<int>> components) { components_ = std::move(components); }
    int minYear() const { return minYear_; }
    void setMinYear(int year) { minYear_ = year; }

    // What the wheels show, and the wheels' data source and delegate.
    using platform::PickerView::numberOfComponents;
    using platform::PickerView::numberOfRows;
    int numberOfComponents(platform::PickerView&) override;
    int numberOfRows(platform::PickerView&, int component) override;
    std::string titleForRow(platform::PickerView&, int row, int component) override;
    void didSelectRow(platform::PickerView&, int row, int component) override;

private:
    static constexpr int kYearWheel = 0;
    static constexpr int kMonthWheel = 1;
    // The month list of the year row, empty outside the lists.
    const std::vector<int>* monthsOfYearRow(int row) const;

    mutable std::optional<double> date_;
    mutable std::optional<double> minimumDate_;
    mutable std::optional<double> maximumDate_;
    std::vector<std::vector<int>> components_;
    int minYear_ = 0;
};
