#pragma once
#include "platform/ui/TextField.h"

// A text field that can pass for a plain label: a column's title shows as
// a label and turns into a field while it is renamed.
class KVDLabelLikeTextField : public platform::TextField {
public:
    static constexpr double kFieldInset = 8;
    static constexpr double kFieldCornerRadius = 4;

    explicit KVDLabelLikeTextField(platform::Rect frame = {});

    bool isLabelLike() const { return labelLike_; }
    // As a label it takes no touches and gives up the keyboard.
    void setLabelLike(bool labelLike);
    // Where the text stands: the whole bounds as a label, inset as a field.
    platform::Rect editingRectForBounds(platform::Rect bounds) const;

    void setLabelBackgroundColor(platform::Color c) { labelBackground_ = c; }
    void setLabelTextColor(platform::Color c) { labelText_ = c; }
    void setFieldBackgroundColor(platform::Color c) { fieldBackground_ = c; }
    void setFieldTextColor(platform::Color c) { fieldText_ = c; }

private:
    void applyLook();

    bool labelLike_ = false;
    platform::Color labelBackground_ = platform::Color::clear();
    platform::Color labelText_ = platform::Color::rgb(51, 51, 51);
    platform::Color fieldBackground_ = platform::Color::whiteColor();
    platform::Color fieldText_ = platform::Color::rgb(51, 51, 51);
};
