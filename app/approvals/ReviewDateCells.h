#pragma once
#include "approvals/QZHalfDayPicker.h"
#include "approvals/ReviewTableViewCell.h"
#include "platform/ui/PickerView.h"

namespace platform {
class Button;
}
class KRDateFormatter;

// A row showing a moment and, tapped in an editable form, a picker opening
// under it. Values are milliseconds since 1970. The picker is made when it
// first opens: a form of many dates makes none until then; its moment lives
// in the row meanwhile.
class ReviewMomentCell : public ReviewTableViewCell {
public:
    Json getCellInput() override;
    double contentHeight() override;
    void layoutSubviews() override;
    bool showAccessoryIcon() const override { return canEdit(); }
    void textFieldDidChanged() override { }
    bool answersSetExpanded() const override { return true; }
    void setExpanded(bool expanded) override;
    bool expanded() const override { return expanded_; }

    void didSelect();
    void datePickerValueChanged();
    virtual void updateUIWithDate(double date) = 0;
    std::shared_ptr<platform::Button> clickArea() const { return clickArea_; }

protected:
    void setUp() override;
    // The picker once made, else nothing; and the picker, made if need be.
    virtual platform::View* madePicker() const = 0;
    virtual platform::View& picker() = 0;
    // The moment the made picker holds.
    virtual double pickerMoment() const = 0;

    double date_ = 0;
    bool expanded_ = false;

private:
    std::shared_ptr<platform::Button> clickArea_;
};

// The date, date-and-time and time fields.
class ReviewTableViewCell_date : public ReviewMomentCell {
public:
    void setDict(const Json& field) override;
    void renderUI() override;
    void updateUIWithDate(double date) override;
    std::shared_ptr<platform::DatePicker> datePicker();

protected:
    void setUp() override;
    virtual platform::DatePickerMode pickerMode() const { return platform::DatePickerMode::Date; }
    virtual KRDateFormatter& dateFormatter() const;
    platform::View* madePicker() const override { return datePicker_.get(); }
    platform::View& picker() override { return *datePicker(); }
    double pickerMoment() const override { return datePicker_->date(); }

private:
    std::shared_ptr<platform::DatePicker> datePicker_;
    int minuteInterval_ = 1;
};

class ReviewTableViewCell_datetime : public ReviewTableViewCell_date {
protected:
    platform::DatePickerMode pickerMode() const override { return platform::DatePickerMode::DateAndTime; }
    KRDateFormatter& dateFormatter() const override;
};

class ReviewTableViewCell_time : public ReviewTableViewCell_date {
protected:
    platform::DatePickerMode pickerMode() const override { return platform::DatePickerMode::Time; }
    KRDateFormatter& dateFormatter() const override;
};

// A morning or afternoon of a day.
class ReviewTableViewCell_halfDay : public ReviewMomentCell {
public:
    void renderUI() override;
    void updateUIWithDate(double date) override;
    std::shared_ptr<QZHalfDayPicker> datePicker();

protected:
    platform::View* madePicker() const override { return datePicker_.get(); }
    platform::View& picker() override { return *datePicker(); }
    double pickerMoment() const override { return datePicker_->date(); }

private:
    std::shared_ptr<QZHalfDayPicker> datePicker_;
};
