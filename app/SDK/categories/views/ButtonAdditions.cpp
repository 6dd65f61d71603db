/*
 * Gives a button a plain colour for one state by setting a one-pixel image as its background.
 */
#include "SDK/categories/views/ButtonAdditions.h"

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"

std::shared_ptr<platform::Image> qrbbadd_imageWithColor(platform::Color color)
{
    return platform::Image::solid({ 1, 1 }, color, 1);
}

void qrb_setBackgroundColor(platform::Button& button, platform::Color color, unsigned state)
{
    button.setBackgroundImage(qrbbadd_imageWithColor(color), state);
}
