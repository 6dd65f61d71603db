/*
 * Tells single taps from double taps on a page's picture. A first tap schedules the toggle notice
 * on the main run loop, and a second one cancels it by the same key before zooming. Zooming in is
 * done here, while zooming out is handed to the VWImageView that holds this view.
 */
#include "media/viewer/VWImageScrollView.h"

#include "media/viewer/VWImageView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

VWImageScrollView::VWImageScrollView(platform::Rect frame)
    : ScrollView(frame)
{
    setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin | platform::Autoresizing::FlexibleRightMargin
                        | platform::Autoresizing::FlexibleTopMargin | platform::Autoresizing::FlexibleBottomMargin);
    // Scrolling starts off and is turned on by zooming in; the page turns it off again when a zoom
    // ends at scale 1.
    setScrollEnabled(false);
    setPagingEnabled(false);
    setClipsToBounds(false);
    setMaximumZoomScale(3);
    setMinimumZoomScale(1);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    setBounces(true);
    setAlwaysBounceHorizontal(false);
    setAlwaysBounceVertical(false);
    setBouncesZoom(true);
    setScrollsToTop(false);
    setBackgroundColor(platform::Color::whiteColor());
}

// Built from this object's address, so scheduling and cancelling name the same timer.
std::string VWImageScrollView::toggleKey() const { return platform::timerKey(this, "toggleBars"); }

void VWImageScrollView::toggleBars()
{
    // The page is the sender, so that only the viewer holding it reacts.
    const void* sender = superviewPtr() ? static_cast<const void*>(superviewPtr()) : this;
    platform::NotificationCenter::defaultCenter().post(kVWImageViewerToggleBars, sender);
}

void VWImageScrollView::touchesBegan(const std::vector<platform::Touch>& /*touches*/)
{
    touchesBeganReceived_ = true;
}

void VWImageScrollView::touchesEnded(const std::vector<platform::Touch>& touches)
{
    // An end without its beginning is ignored, so one touch is handled at most once.
    if (!touchesBeganReceived_ || touches.empty())
        return;
    touchesBeganReceived_ = false;
    const platform::Touch& touch = touches.front();
    auto& loop = platform::RunLoop::main();
    if (touch.tapCount == 1) {
        // The view may be gone before the 0.2 s are over, so the timer holds it weakly.
        std::weak_ptr<platform::Responder> weak = weak_from_this();
        loop.schedule(toggleKey(), 0.2, [weak] {
            if (auto self = std::static_pointer_cast<VWImageScrollView>(weak.lock()))
                self->toggleBars();
        });
    } else if (touch.tapCount == 2) {
        // The first tap of the pair has already scheduled a toggle; left running, it would close a
        // viewer that is not sending.
        loop.cancel(toggleKey());
        zoomRectWithCenter(touch.locationIn(this));
    }
}

void VWImageScrollView::zoomRectWithCenter(platform::Point p)
{
    if (zoomScale() > 1) {
        setScrollEnabled(false);
        if (auto page = dynamic_cast<VWImageView*>(superviewPtr()))
            page->killScrollViewZoom();
        return;
    }
    setScrollEnabled(true);
    const platform::Rect frameRect = frame();
    // The area to show is the frame divided by 2.5: a frame of 320 by 480 gives 128 by 192. A tap
    // at (100, 300) puts its corner at (36, 204), and a tap at x 20 is held at 0.
    const double w = frameRect.width() / 2.5, h = frameRect.height() / 2.5;
    double x = std::max(0.0, p.x - w / 2);
    double y = std::max(0.0, p.y - h / 2);
    // Taps in the margins beside a picture narrower than the page zoom
    // towards the picture.
    const double ox = frameRect.x(), oy = frameRect.y();
    // With the frame at x 60 and 200 wide, w is 80: a tap at 30 moves x from 0 to 24, one at 170
    // from 130 to 26.
    if (ox > 0 && (p.x < ox || p.x > frameRect.width() - ox))
        x = p.x < frameRect.width() / 2 ? x + ox / 2.5 : x - (w + ox / 2.5);
    if (oy > 0 && (p.y < oy || p.y > frameRect.height() - oy))
        y = p.y < frameRect.height() / 2 ? y + oy / 2.5 : y - (h + oy / 2.5);
    zoomToRect(platform::Rect(x, y, w, h), true);
}
