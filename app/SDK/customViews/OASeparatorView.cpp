/*
 * Turns the view's background colour into a line colour during set-up, clears the background, and
 * strokes a thin rectangle along one edge whenever the view is drawn.
 */
#include "SDK/customViews/OASeparatorView.h"

#include "platform/graphics/Canvas.h"

OASeparatorView::OASeparatorView(platform::Rect frame)
    : View(frame)
{
    commonInit();
}

void OASeparatorView::awakeFromNib()
{
    commonInit();
}

void OASeparatorView::commonInit()
{
    if (commonInited_)
        return;
    commonInited_ = true;
    // Read before setBackgroundColor() clears it below; in the other order the colour would be
    // lost. A clear background leaves the field empty, and seperatorColor() then fills in its
    // default.
    if (!backgroundColor().isClear())
        seperatorColor_ = backgroundColor();
    setBackgroundColor(platform::Color::clear());
    setUserInteractionEnabled(false);
}

platform::Color OASeparatorView::seperatorColor() const
{
    if (!seperatorColor_)
        seperatorColor_ = platform::Color { 0, 0, 1, 1 };
    return *seperatorColor_;
}

void OASeparatorView::setSeperatorColor(platform::Color color)
{
    seperatorColor_ = color;
    setNeedsDisplay();
}

void OASeparatorView::drawContent(platform::Canvas& canvas) const
{
    platform::Rect r = bounds();
    r.origin = { 0, 0 };
    canvas.save();
    // The stroke straddles the edges; only what falls inside the view shows.
    canvas.clipRect(r);
    canvas.fillRect(r, platform::Color::clear());
    // The test is strict, so a square view gets the left line. For a 100 by 1 view the rectangle
    // runs from y = -1 to 0, and only its lower side touches the visible area.
    if (r.width() > r.height())
        canvas.strokeRect(platform::Rect(0, -1, r.width(), 1), seperatorColor());
    else
        canvas.strokeRect(platform::Rect(0, 0, 1, r.height()), seperatorColor());
    canvas.restore();
}
