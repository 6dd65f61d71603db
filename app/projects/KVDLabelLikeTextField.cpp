#include "projects/KVDLabelLikeTextField.h"

#include <algorithm>

#include "platform/ui/View.h"

KVDLabelLikeTextField::KVDLabelLikeTextField(platform::Rect frame) : platform::TextField(frame)
{
    applyLook();
}

void KVDLabelLikeTextField::setLabelLike(bool labelLike)
{
    labelLike_ = labelLike;
    setUserInteractionEnabled(!labelLike);
    if (labelLike && isFirstResponder())
        resignFirstResponder();
    applyLook();
}

platform::Rect KVDLabelLikeTextField::editingRectForBounds(platform::Rect bounds) const
{
    if (labelLike_)
        return bounds;
    return { bounds.x() + kFieldInset, bounds.y(), std::max(0.0, bounds.width() - 2 * kFieldInset), bounds.height() };
}

void KVDLabelLikeTextField::applyLook()
{
    setTextColor(labelLike_ ? labelText_ : fieldText_);
    setBackgroundColor(labelLike_ ? labelBackground_ : fieldBackground_);
    setBorderStyle(platform::TextBorderStyle::None);
    setCornerRadius(labelLike_ ? 0 : kFieldCornerRadius);
    // The field's inset shows as a blank left view.
    if (labelLike_) {
        setLeftView(nullptr);
    } else {
        setLeftView(std::make_shared<platform::View>(platform::Rect(0, 0, kFieldInset, 1)));
        setLeftViewMode(platform::TextFieldViewMode::Always);
    }
}
