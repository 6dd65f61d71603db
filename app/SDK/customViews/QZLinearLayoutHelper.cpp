/*
 * Lines views up by giving each shown view an origin just past the one before it; the static form
 * runs the member one on a temporary helper.
 */
#include "SDK/customViews/QZLinearLayoutHelper.h"

#include "platform/ui/View.h"

void QZLinearLayoutHelper::layoutViews(const std::vector<std::shared_ptr<platform::View>>& views, int axis,
    double spacing)
{
    QZLinearLayoutHelper(axis, spacing).layoutViews(views);
}

void QZLinearLayoutHelper::layoutViews(const std::vector<std::shared_ptr<platform::View>>& views) const
{
    // Checked in full before anything moves, so a null entry or a differing superview leaves all
    // frames as they were. Origins can only be compared within one superview.
    for (std::size_t i = 1; i < views.size(); ++i)
        if (!views[i] || !views[i - 1] || views[i]->superviewPtr() != views[i - 1]->superviewPtr())
            return;
    const platform::View* previous = nullptr;
    for (auto& view : views) {
        if (!view || view->isHidden() || !(viewGetSize(*view) > 0))
            continue;
        // With spacing 14, a view at 10 of size 20 puts the next at 44. Skipped views never become
        // the previous one, so they add no second gap.
        if (previous)
            viewSetOrigin(*view, viewGetOrigin(*previous) + viewGetSize(*previous) + spacing_);
        previous = view.get();
    }
}

double QZLinearLayoutHelper::viewGetOrigin(const platform::View& view) const
{
    return isHorizontal() ? view.frame().x() : view.frame().y();
}

double QZLinearLayoutHelper::viewGetSize(const platform::View& view) const
{
    return isHorizontal() ? view.frame().width() : view.frame().height();
}

void QZLinearLayoutHelper::viewSetOrigin(platform::View& view, double origin) const
{
    platform::Rect frame = view.frame();
    (isHorizontal() ? frame.origin.x : frame.origin.y) = origin;
    view.setFrame(frame);
}

void QZLinearLayoutHelper::viewSetSize(platform::View& view, double size) const
{
    platform::Rect frame = view.frame();
    (isHorizontal() ? frame.size.width : frame.size.height) = size;
    view.setFrame(frame);
}
