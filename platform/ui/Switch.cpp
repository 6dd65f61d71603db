#include "platform/ui/Switch.h"

#include "platform/graphics/Canvas.h"

namespace platform {

Switch::Switch(Rect frame)
    : Control(Rect(frame.origin, { 51, 31 }))
{
}

void Switch::setOn(bool on, bool) { on_ = on; }

void Switch::tapped(const Touch&)
{
    on_ = !on_;
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void Switch::drawContent(Canvas& canvas) const
{
    Rect b(0, 0, bounds().width(), bounds().height());
    canvas.fillRoundedRect(b, b.height() / 2, on_ ? onTint_ : Color::white(0.9));
    double d = b.height() - 4;
    canvas.fillEllipse(Rect(on_ ? b.width() - d - 2 : 2, 2, d, d), Color::whiteColor());
}

void Switch::describe(std::string& line) const
{
    line += on_ ? " on" : " off";
    Control::describe(line);
}

} // namespace platform
