/*
 * Reads and changes a view's frame one edge at a time. Each setter builds a whole new rectangle
 * from the current frame and hands it to setFrame; the shift forms do so through setX and setY.
 */
#include "QRBFrame.h"

namespace qrb {

using platform::Rect;

double x(const platform::View& view) { return view.frame().x(); }
double y(const platform::View& view) { return view.frame().y(); }
double maxX(const platform::View& view) { return view.frame().x() + view.frame().width(); }
double maxY(const platform::View& view) { return view.frame().y() + view.frame().height(); }

void setX(platform::View& view, double x)
{
    const Rect f = view.frame();
    view.setFrame(Rect(x, f.y(), f.width(), f.height()));
}

void setY(platform::View& view, double y)
{
    const Rect f = view.frame();
    view.setFrame(Rect(f.x(), y, f.width(), f.height()));
}

// With x 10, width 100 and value 200, x becomes 100.
void setMaxXByShift(platform::View& view, double value) { setX(view, value - view.frame().width()); }
void setMaxYByShift(platform::View& view, double value) { setY(view, value - view.frame().height()); }

// The width is the plain difference, 190 for x 10 and value 200, so the value should not be less
// than x.
void setMaxXByStretch(platform::View& view, double value)
{
    const Rect f = view.frame();
    view.setFrame(Rect(f.x(), f.y(), value - f.x(), f.height()));
}

void setMaxYByStretch(platform::View& view, double value)
{
    const Rect f = view.frame();
    view.setFrame(Rect(f.x(), f.y(), f.width(), value - f.y()));
}

} // namespace qrb
