#pragma once
#include <memory>
#include <string>

#include "work/calendar/OAEventTableViewCell.h"

namespace platform {
class Label;
class TextField;
}

// Where the event takes place: a field of at most 100 characters in the
// form, the whole text over as many lines as it needs in view mode. Main
// thread.
class OAEventLocationCell : public OAEventTableViewCell {
public:
    static constexpr std::size_t kMaxLocationLength = 100;

    // The form's layout (a field) or the view layout (lines of text).
    static std::shared_ptr<OAEventLocationCell> create(bool formLayout);
    ~OAEventLocationCell() override;

    void setLocation(const std::string& location);
    std::string location() const;
    void setTitle(const std::string& title);

    double eventCellHeight() const override;
    void layoutSubviews() override;
    const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
    // The form's field; none in the view layout.
    const std::shared_ptr<platform::TextField>& locationTextField() const { return locationTextField_; }
    // The view layout's text; none in the form.
    const std::shared_ptr<platform::Label>& locationTextView() const { return locationTextView_; }

private:
    explicit OAEventLocationCell(bool formLayout);
    void textDidChange();
    double textHeightAt(double width) const;

    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::TextField> locationTextField_;
    std::shared_ptr<platform::Label> locationTextView_;
};
