/*
 * Holds the size and scale of the one main screen behind a mutex, so threads may read and change
 * them.
 */
#include "platform/foundation/Screen.h"

namespace platform {

Screen& Screen::main()
{
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static Screen* screen = new Screen();
    return *screen;
}

double Screen::width() const
{
    std::lock_guard lock(m_);
    return width_;
}

double Screen::height() const
{
    std::lock_guard lock(m_);
    return height_;
}

double Screen::scale() const
{
    std::lock_guard lock(m_);
    return scale_;
}

void Screen::setSize(double width, double height)
{
    // Written as a negated comparison so that NaN is refused too.
    if (!(width > 0) || !(height > 0))
        return;
    // Both values change under one lock, but width() and height() lock separately, so a reader
    // calling both can see a change in between.
    std::lock_guard lock(m_);
    width_ = width;
    height_ = height;
}

void Screen::setScale(double scale)
{
    if (!(scale >= 1))
        return;
    std::lock_guard lock(m_);
    scale_ = scale;
}

} // namespace platform
