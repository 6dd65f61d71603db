/*
 * Shows a small animated picture centred over a view while its content loads. Views take the
 * decoded picture from one shared holder, which is filled when a view finds it empty and emptied
 * by a memory warning. showCrmLoadingInView adds a cover and the animation as two siblings, and
 * hideCrmLoadingInView finds them again by tag and by type.
 */
#include "crm/foundation/views/CrmLoadingView.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/MemoryWarning.h"

namespace {

// One decoded picture for every loading view; dropped at a memory warning.
std::shared_ptr<platform::AnimatedImage>& crmSharedLoadingImage()
{
    static std::shared_ptr<platform::AnimatedImage> image;
    return image;
}

// Tries the @2x file, then @3x, then the plain name; a file that is there but cannot be decoded
// also moves on to the next. With none usable the result is nullptr, and the next view set up
// tries again.
std::shared_ptr<platform::AnimatedImage> crmLoadLoadingImage()
{
    auto& bundle = platform::Bundle::main();
    for (const char* suffix : { "@2x", "@3x", "" }) {
        if (auto path = bundle.pathForResource(std::string(CrmLoadingView::kImageName) + suffix, "gif"))
            if (auto image = platform::AnimatedImage::fromGifFile(*path))
                return image;
    }
    return nullptr;
}

} // namespace

std::shared_ptr<CrmLoadingView> CrmLoadingView::create(platform::Rect frame)
{
    return std::make_shared<CrmLoadingView>(frame);
}

CrmLoadingView::CrmLoadingView(platform::Rect frame)
    : platform::ImageView(frame)
{
    setUp();
}

CrmLoadingView::~CrmLoadingView()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<platform::AnimatedImage> CrmLoadingView::sharedLoadingImage()
{
    return crmSharedLoadingImage();
}

void CrmLoadingView::setUp()
{
    setOpaque(false);
    setBackgroundColor(platform::Color::clear());
    if (!crmSharedLoadingImage())
        crmSharedLoadingImage() = crmLoadLoadingImage();
    setAnimatedImage(crmSharedLoadingImage());
    startAnimating();
    // The callback captures nothing of this view, since it only empties the shared holder; the
    // observer is still registered under this, so the destructor has to remove it.
    platform::NotificationCenter::defaultCenter().addObserver(this,
        platform::kApplicationDidReceiveMemoryWarningNotification, [](const auto&) { crmSharedLoadingImage().reset(); });
}

void CrmLoadingView::layoutSubviews()
{
    platform::ImageView::layoutSubviews();
    auto parent = superview();
    if (!parent)
        return;
    const auto own = frame();
    const auto outer = parent->bounds();
    setFrame(platform::Rect((outer.width() - own.width()) / 2, (outer.height() - own.height()) / 2, own.width(),
                            own.height()));
}

// Centres the view as soon as it joins a parent, without waiting for a layout pass; without a
// parent nothing moves.
void CrmLoadingView::didMoveToSuperview()
{
    layoutSubviews();
}

void showCrmLoadingInView(platform::View& view)
{
    const auto bounds = view.bounds();
    auto cover = std::make_shared<platform::View>(platform::Rect(0, 0, bounds.width(), bounds.height()));
    cover->setAlpha(0);
    cover->setTag(kCrmLoadingCoverTag);
    view.addSubview(cover);
    view.bringSubviewToFront(cover.get());
    auto loading = CrmLoadingView::create(platform::Rect(bounds.x() + (bounds.width() - 20) / 2,
                                                         bounds.y() + (bounds.height() - 20) / 2, 20, 20));
    view.addSubview(loading);
    view.bringSubviewToFront(loading.get());
}

void hideCrmLoadingInView(platform::View& view)
{
    std::shared_ptr<platform::View> lastLoading;
    std::shared_ptr<platform::View> lastCover;
    for (const auto& sub : view.subviews()) {
        if (std::dynamic_pointer_cast<CrmLoadingView>(sub))
            lastLoading = sub;
        if (sub->tag() == kCrmLoadingCoverTag)
            lastCover = sub;
    }
    // Removal waits until the loop is done, as it changes the list of subviews being walked.
    if (lastLoading)
        lastLoading->removeFromSuperview();
    if (lastCover)
        lastCover->removeFromSuperview();
}
