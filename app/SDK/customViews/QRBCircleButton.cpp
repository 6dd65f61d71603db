/*
 * Sets the corner radius once at construction and again after each size change; the shape is a
 * true circle only while the frame is square.
 */
#include "SDK/customViews/QRBCircleButton.h"

QRBCircleButton::QRBCircleButton(platform::Rect frame)
    : Button(frame)
{
    awakeFromNib();
}

void QRBCircleButton::awakeFromNib()
{
    setCornerRadius(frame().width() / 2);
}

void QRBCircleButton::boundsSizeChanged(platform::Size old)
{
    Button::boundsSizeChanged(old);
    setCornerRadius(frame().width() / 2);
}
