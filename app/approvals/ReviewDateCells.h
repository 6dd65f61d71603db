#pragma once
#include "approvals/QZHalfDayPicker.h"
#include "approvals/ReviewTableViewCell.h"
#include "platform/ui/PickerView.h"

namespace platform {
class Button;
}
class KRDateFormatter;

// The moment fields: a row showing the moment and, tapped in an editable
// form, a picker opening under it. Values are milliseconds since 1970.
class ReviewTableViewCell_date : public ReviewTableViewCell {
public:
    void setDict(const Json& field) override;
    void renderUI() override;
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
    void updateUIWithDate(double date);
    std::shared_ptr<platform::DatePicker> datePicker();
    std::shared_ptr<platform::Button> clickArea() const { return clickArea_; }

protected:
    void setUp() override;
    virtual platform::DatePickerMode pickerMode() const { return platform::DatePickerMode::Date; }
    virtual KRDateFormatter& dateFormatter() const;

private:
    // The picker is made when it first opens: a form of many dates makes
    // none until then. Its moment lives here meanwhile.
    std::shared_ptr<platform::DatePicker> datePicker_;
    std::shared_ptr<platform::Button> clickArea_;
    double date_ = 0;
    int minuteInterval_ = 1;
    bool expanded_ = false;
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
class ReviewTableViewCell_halfDay : public ReviewTableViewCell {
public:
    void renderUI() override;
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
    void updateUIWithDate(double date);
    std::shared_ptr<QZHalfDayPicker> datePicker();
    std::shared_ptr<platform::Button> clickArea() const { return clickArea_; }

protected:
    void setUp() override;

private:
    // Made when it first opens; the chosen half day lives here meanwhile.
    std::shared_ptr<QZHalfDayPicker> datePicker_;
    std::shared_ptr<platform::Button> clickArea_;
    double date_ = 0;
    bool expanded_ = false;
};
