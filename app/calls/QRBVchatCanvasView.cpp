/*
 * Shows one user's pooled engine view as a subview filling this one. Since the pool gives every
 * caller the same view for a user, several of these compete for it, and each checks the actual
 * superview before touching it.
 */
#include "calls/QRBVchatCanvasView.h"

#include "SDK/NetClient/AppGlue.h"
#include "calls/QRBVchatCanvasPool.h"
#include "calls/QRBVchatStore.h"

void QRBVchatCanvasView::setUserId(const std::optional<std::string>& userId)
{
    userId_ = userId ? *userId : currentUserId();
    refreshCanvasView();
}

void QRBVchatCanvasView::refreshCanvasView()
{
    auto view = QRBVchatStore::currentStore()->canvasPool()->getCanvasViewFromPoolForUserId(userId_);
    // The same pointer is not enough: another canvas view may have taken the view since, in which
    // case it has to be added here again.
    if (view && view == realCanvasView_ && view->superviewPtr() == this)
        return;
    // Removed only while it is still ours; otherwise this would pull the picture out of the view
    // that took it over.
    if (realCanvasView_ && realCanvasView_->superviewPtr() == this)
        realCanvasView_->removeFromSuperview();
    if (view)
        addSubview(view);
    realCanvasView_ = view;
    setNeedsLayout();
}

void QRBVchatCanvasView::layoutSubviews()
{
    View::layoutSubviews();
    if (realCanvasView_ && realCanvasView_->superviewPtr() == this)
        realCanvasView_->setFrame(platform::Rect(0, 0, bounds().width(), bounds().height()));
}
