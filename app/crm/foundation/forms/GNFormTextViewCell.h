/*
 * Declares a form row for multi-line text that implements the text view's delegate interface
 * itself, so editing callbacks can arrive in the cell. Row height comes from a static method
 * taking the field and a width, so a row can be measured without a cell.
 */
#pragma once
#include "crm/foundation/forms/GNFormBaseCell.h"
#include "platform/ui/TextView.h"

// Several lines of text under the title; the row grows with the text.
class GNFormTextViewCell : public GNFormBaseCell, public platform::TextViewDelegate {
public:
    using GNFormBaseCell::GNFormBaseCell;
    ~GNFormTextViewCell() override;

    const std::shared_ptr<platform::TextView>& textView() const { return textView_; }
    void setUp() override;
    void update() override;
    void updateFieldValue();
    void layoutSubviews() override;
    static double heightForField(const GNFormField& field, double width);

    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    void textViewDidBeginEditing(platform::TextView&) override;
    void textViewDidChange(platform::TextView&) override;
    void textViewDidEndEditing(platform::TextView&) override;
    void touchesEnded(const std::vector<platform::Touch>& touches) override;

private:
    // Starts null, as the inherited constructors do not set it; textView() hands out that null
    // until it is assigned.
    std::shared_ptr<platform::TextView> textView_;
};
