/*
 * Thins the view's frame at construction and again whenever its bounds size changes.
 */
#include "QZThinLine.h"

#include "platform/foundation/Screen.h"

using platform::Rect;

QZThinLine::QZThinLine(Rect frame) : View(frame)
{
    setBackgroundColor(platform::Color::rgb(0, 0, 0, 25.0 / 255));
    thin();
}

void QZThinLine::boundsSizeChanged(platform::Size) { thin(); }

void QZThinLine::thin()
{
    const double pixel = 1 / platform::Screen::main().scale();
    const Rect f = frame();
    // At scale 2 a 100 x 8 frame becomes 100 x 0.5; a square counts as vertical, so its width
    // shrinks.
    const Rect thinned = f.width() > f.height() ? Rect(f.x(), f.y(), f.width(), pixel)
                                                : Rect(f.x(), f.y(), pixel, f.height());
    // Once thin, setting the same size again changes nothing, so this ends.
    if (!(thinned.size == f.size))
        setFrame(thinned);
}
