/*
 * Draws a thin line under a borderless text field and recolours it as the field gains or loses the
 * keyboard. The line is made on demand, at the latest in the first layout, and each layout places
 * it again. Colours not set by the owner are filled in when first read.
 */
#include "SDK/customViews/textLimits/QRBTextFieldWithSeparator.h"

#include "SDK/customViews/OASeparatorView.h"

QRBTextFieldWithSeparator::QRBTextFieldWithSeparator(platform::Rect frame) : TextField(frame)
{
    setBorderStyle(platform::TextBorderStyle::None);
    // The line lies below the field's bounds.
    setClipsToBounds(false);
}

platform::Color QRBTextFieldWithSeparator::defaultColorForSeparator()
{
    if (!defaultColor_)
        defaultColor_ = platform::Color::hex(0xBFBFBF);
    return *defaultColor_;
}

platform::Color QRBTextFieldWithSeparator::highLightColorForSeparator()
{
    if (!highlightColor_)
        highlightColor_ = platform::Color::hex(0x289BF0);
    return *highlightColor_;
}

std::shared_ptr<OASeparatorView> QRBTextFieldWithSeparator::separator()
{
    if (!separator_) {
        separator_ = std::make_shared<OASeparatorView>();
        // The colour is copied to the line here; after this only the responder methods below
        // change it.
        separator_->setSeperatorColor(defaultColorForSeparator());
        addSubview(separator_);
    }
    return separator_;
}

void QRBTextFieldWithSeparator::layoutSubviews()
{
    TextField::layoutSubviews();
    auto line = separator();
    // Placed 5 points under the field: a height of 30 puts the line at y 35.
    line->setFrame({ 0, bounds().size.height + 5, bounds().size.width, 0.5 });
    // Keeps the line above subviews that the base layout may have added.
    bringSubviewToFront(line.get());
}

bool QRBTextFieldWithSeparator::becomeFirstResponder()
{
    separator()->setSeperatorColor(highLightColorForSeparator());
    return TextField::becomeFirstResponder();
}

bool QRBTextFieldWithSeparator::resignFirstResponder()
{
    separator()->setSeperatorColor(defaultColorForSeparator());
    return TextField::resignFirstResponder();
}

void QRBTextFieldWithSeparator::didResignFirstResponder()
{
    // Repeats the colour reset because this path may come without resignFirstResponder().
    separator()->setSeperatorColor(defaultColorForSeparator());
    TextField::didResignFirstResponder();
}
