#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/PickerView.h"

class KRDateFormatter;

// Two wheels: a day ("M月d日 EEEE") and its half ("上午", "下午"). The days run
// from the minimum to the maximum day, 3,650 days either side of the chosen
// one unless set; their titles are made only for the rows asked for, so
// opening the picker costs the same for ten days as for twenty years.
class QZHalfDayPicker : public platform::PickerView,
                        public platform::PickerViewDataSource,
                        public platform::PickerViewDelegate {
public:
    static std::shared_ptr<QZHalfDayPicker> create(platform::Rect frame = {});
    explicit QZHalfDayPicker(platform::Rect frame = {});

    // The chosen moment; now while nothing set it.
    double date() const;
    void setDate(double date) { date_ = date; }
    // The first day offered (its start); unset: 3,650 days before the date.
    double minimumDate() const;
    void setMinimumDate(std::optional<double> date);
    // The last day offered (23:59:59); unset: 3,650 days after the date.
    double maximumDate() const;
    void setMaximumDate(std::optional<double> date);
    std::int64_t daysCount() const { return daysCount_; }
    // Recomputes the rows and selects the date's day and half, putting the
    // date at 00:00:01 or 12:00:01 of its day.
    void resetContent();

    // After each choice of the user: the new date and whether it is a morning.
    std::function<void(double date, bool morning)> dateChangedBlock;

    using PickerView::numberOfComponents;
    using PickerView::numberOfRows;
    int numberOfComponents(platform::PickerView&) override { return 2; }
    int numberOfRows(platform::PickerView&, int component) override;
    std::string titleForRow(platform::PickerView&, int row, int component) override;
    void didSelectRow(platform::PickerView&, int row, int component) override;
    // Day titles made so far (for the benchmark and its test).
    std::int64_t titlesMade() const { return titlesMade_; }

private:
    std::optional<double> date_;
    std::optional<double> minimumDate_;
    std::optional<double> maximumDate_;
    std::int64_t daysCount_ = 0;
    std::int64_t titlesMade_ = 0;
};
