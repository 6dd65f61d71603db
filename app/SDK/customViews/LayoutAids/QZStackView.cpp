/*
 * Keeps a running height that serves as the y of the next view; adding views or gaps advances it,
 * and removing everything returns it to zero.
 */
#include "QZStackView.h"

using platform::Rect;

QZStackView::QZStackView(Rect frame) : View(frame) { }

void QZStackView::addView(const std::shared_ptr<platform::View>& view)
{
    if (!view)
        return;
    views_.push_back(view);
    addSubview(view);
    const Rect f = view->frame();
    view->setFrame(Rect(f.x(), contentHeight_, f.width(), f.height()));
    view->setHidden(false);
    contentHeight_ += float(f.height());
    const Rect own = frame();
    // Views 30 and 50 high with a gap of 10 between them lie at 0 and 40, and the stack becomes 90
    // high.
    setFrame(Rect(own.x(), own.y(), own.width(), contentHeight_));
}

void QZStackView::addEmpty(float height) { contentHeight_ += height; }

void QZStackView::removeAllSubView()
{
    for (const auto& view : views_)
        view->removeFromSuperview();
    views_.clear();
    // Copied: removing changes the list being walked.
    const auto rest = subviews();
    for (const auto& view : rest)
        view->removeFromSuperview();
    contentHeight_ = 0;
}
