/*
 * Shows the pictures of an image source side by side in a paging scroll view, with page views
 * attached around the current page and detached ones used again. viewDidLoad makes the slots and
 * bars, viewWillAppear sizes the content and moves to the first page, and from then on scrolling
 * changes pageIndex_ until moveToImageAtIndex settles it. Page views report taps and loading
 * through notifications, which are matched by sender. When sending is set, unticked pages are
 * collected and handed over on leaving. Both back and done lead to dismissCurrentVC, which fades
 * out the window made by show.
 */
#include "media/viewer/VWImageViewerViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/FormatFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "work/treasure/manager/TreasureStore.h"
#include "media/viewer/VWBasicImage.h"
#include "media/viewer/VWImageScrollView.h"
#include "media/viewer/VWImageSource.h"
#include "media/viewer/VWImageView.h"
#include "media/viewer/VWImageViewerViewControllerDelegate.h"
#include "platform/devices/AlbumWriter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Window.h"

namespace {

// Never destroyed: a viewer still on screen when the process ends must not
// tear down its views after the platform's own statics are gone.
std::shared_ptr<platform::Window>& viewerShownWindow()
{
    // Handed out by reference, so that show() and the end of the fade set and empty the same
    // pointer.
    static auto* window = new std::shared_ptr<platform::Window>();
    return *window;
}

} // namespace

VWImageViewerViewController::VWImageViewerViewController(std::shared_ptr<VWImageSource> source,
                                                         std::int64_t imageIndex)
    : imageSource_(std::move(source))
    , pageIndex_(imageIndex)
    , currentPageIndex_(imageIndex)
{
    // canDismiss measures its 0.3 s from here.
    initTime_ = platform::RunLoop::main().now();
    auto& center = platform::NotificationCenter::defaultCenter();
    // The handlers hold a bare this, so the destructor has to remove the observer before the
    // object is gone.
    center.addObserver(this, kVWImageViewerToggleBars,
                       [this](const platform::Notification& n) { toggleBarsNotification(n); });
    center.addObserver(this, kVWImageViewerDidFinishLoading,
                       [this](const platform::Notification& n) { imageViewDidFinishLoading(n); });
    setHidesBottomBarWhenPushed(true);
    setEdgesForExtendedLayout(platform::RectEdge::All);
}

VWImageViewerViewController::~VWImageViewerViewController()
{
    // The scroll view can be held elsewhere and outlive the viewer, so it is told to forget its
    // delegate.
    if (scrollView_)
        scrollView_->setDelegate({});
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<platform::Window> VWImageViewerViewController::shownWindow() { return viewerShownWindow(); }

std::int64_t VWImageViewerViewController::count() const
{
    // Without a source the count is 0, so the range checks on count() turn every index away before
    // the source is used.
    return imageSource_ ? imageSource_->numberOfImages() : 0;
}

// --- Loading and appearing ---

void VWImageViewerViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    // As the first controller of its navigation stack the viewer has nothing to go back to, so it
    // brings its own cancel button.
    if (auto navigation = navigationController(); navigation && navigation->viewControllers().front().get() == this) {
        std::weak_ptr<platform::ViewController> weak = sharedFromThis();
        navigationItem().setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(
            "取消", platform::BarButtonItemStyle::Plain, [weak](platform::BarButtonItem&) {
                if (auto self = std::static_pointer_cast<VWImageViewerViewController>(weak.lock()))
                    self->back();
            }));
    }
    setAutomaticallyAdjustsScrollViewInsets(false);
    view()->setBackgroundColor(backgroundColorHidden);
    setBarsHidden(true, false);

    // If the view is loaded a second time, the scroll view made before is kept.
    if (!scrollView_) {
        scrollView_ = std::make_shared<platform::ScrollView>(view()->bounds());
        scrollView_->setDelegate(std::static_pointer_cast<VWImageViewerViewController>(shared_from_this()));
        scrollView_->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin
                                         | platform::Autoresizing::FlexibleRightMargin
                                         | platform::Autoresizing::FlexibleTopMargin
                                         | platform::Autoresizing::FlexibleBottomMargin
                                         | platform::Autoresizing::FlexibleWidth
                                         | platform::Autoresizing::FlexibleHeight);
        scrollView_->setScrollEnabled(true);
        scrollView_->setMultipleTouchEnabled(true);
        scrollView_->setClipsToBounds(true);
        scrollView_->setBounces(true);
        scrollView_->setAlwaysBounceHorizontal(true);
        scrollView_->setPagingEnabled(true);
        scrollView_->setShowsHorizontalScrollIndicator(false);
        scrollView_->setShowsVerticalScrollIndicator(false);
        scrollView_->setBackgroundColor(view()->backgroundColor());
        view()->addSubview(scrollView_);
    }
    // One slot per picture, empty until its page is needed. The paging methods check an index
    // against count() and then use the slot directly, so the two sizes must agree.
    imageViews_.assign(static_cast<std::size_t>(std::max<std::int64_t>(0, count())), nullptr);
    // Comes after the scroll view was added, so that the bars lie above the pages.
    layoutToolBar();

    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    auto longPress = std::make_shared<platform::LongPressGestureRecognizer>([weak](platform::GestureRecognizer& r) {
        auto self = std::static_pointer_cast<VWImageViewerViewController>(weak.lock());
        // A long press goes on reporting further states; acting on the first alone presents one
        // sheet per press.
        if (self && r.state() == platform::GestureState::Began)
            self->presentMoreActionsActionSheet();
    });
    view()->addGestureRecognizer(longPress);
    view()->setUserInteractionEnabled(true);
}

// Lays out one of two sets of bars. When sending, a top bar holds back and the tick, and the
// bottom bar holds confirm with the number of ticked pictures; otherwise the bottom bar holds the
// menu and the view-original button. Both have the count label that setViewState fills. Subclasses
// may replace the whole layout, so code using these controls checks for null first.
void VWImageViewerViewController::layoutToolBar()
{
    const double width = platform::MainScreen::bounds().width();
    const double height = view()->bounds().height();
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    // Wraps a step into a button handler that holds the viewer weakly. The viewer owns the bars
    // and they own the buttons, so a strong pointer would form a cycle.
    auto withSelf = [weak](auto step) {
        return [weak, step](platform::Control&) {
            if (auto self = std::static_pointer_cast<VWImageViewerViewController>(weak.lock()))
                step(*self);
        };
    };

    if (sending) {
        navBar_ = std::make_shared<platform::View>(platform::Rect(0, 0, width, 70));
        navBar_->setBackgroundColor(platform::Color::black());
        navBar_->setUserInteractionEnabled(true);
        auto backButton = std::make_shared<platform::Button>(platform::Rect(16, 32, 45, 30));
        backButton->setTitle("返回");
        backButton->setTitleColor(platform::Color::whiteColor());
        backButton->addTarget(platform::ControlEvent::TouchUpInside,
                              withSelf([](VWImageViewerViewController& self) { self.back(); }));
        navBar_->addSubview(backButton);
        // On a screen 320 wide this is x 259 to 304, which leaves 16 points at the right, as
        // backButton has at the left.
        checkedButton_ = std::make_shared<platform::Button>(platform::Rect(width - 61, 32, 45, 30));
        checkedButton_->addTarget(platform::ControlEvent::TouchUpInside,
                                  withSelf([](VWImageViewerViewController& self) { self.check(); }));
        navBar_->addSubview(checkedButton_);
        view()->addSubview(navBar_);
        view()->bringSubviewToFront(navBar_.get());
    }

    auto bar = std::make_shared<platform::View>(platform::Rect(0, height - 48, width, 48));
    bar->setBackgroundColor(platform::Color::clear());
    bar->setUserInteractionEnabled(true);
    // The label of an earlier layout would otherwise stay in its old bar.
    if (countLabel_)
        countLabel_->removeFromSuperview();
    // Centres the 100 points of the label: x is 110 on a screen 320 wide and 137.5 on one 375
    // wide.
    countLabel_ = std::make_shared<platform::Label>(
        platform::Rect(static_cast<double>(static_cast<float>((width - 100) / 2)), 5, 100, 40));
    countLabel_->setBackgroundColor(platform::Color::clear());
    countLabel_->setTextColor(platform::Color::whiteColor());
    countLabel_->setFont(platform::Font::systemFont(17));
    countLabel_->setTextAlignment(platform::TextAlignment::Center);
    bar->addSubview(countLabel_);

    if (sending) {
        bar->setBackgroundColor(platform::Color::black());
        auto confirm = std::make_shared<platform::Button>(platform::Rect(width - 66, 8, 50, 30));
        confirm->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin);
        confirm->setTitle("确定");
        confirm->setTitleColor(platform::Color::whiteColor());
        confirm->titleLabel()->setFont(platform::Font::systemFont(15));
        confirm->setBackgroundImage(bundleImage("im_pic_btn_bg"));
        confirm->addTarget(platform::ControlEvent::TouchUpInside,
                           withSelf([](VWImageViewerViewController& self) { self.done(); }));
        bar->addSubview(confirm);
        sumImageView_ = std::make_shared<platform::ImageView>(platform::Rect(width - 79, -1, 25, 25));
        sumImageView_->setImage(bundleImage("im_pic_sum"));
        bar->addSubview(sumImageView_);
        // Lies over the badge with nearly the same centre: on a screen 320 wide the badge's middle
        // is at x 253.5 and the label's at 253, both at y 11.5.
        sumLabel_ = std::make_shared<platform::Label>(platform::Rect(width - 88, 1, 42, 21));
        sumLabel_->setTextColor(platform::Color::whiteColor());
        sumLabel_->setBackgroundColor(platform::Color::clear());
        sumLabel_->setTextAlignment(platform::TextAlignment::Center);
        sumLabel_->setFont(platform::Font::systemFont(16));
        bar->addSubview(sumLabel_);
    } else {
        saveBtn_ = std::make_shared<platform::Button>(platform::Rect(width - 60, 10, 45, 30));
        saveBtn_->setImage(bundleImage("treasure_image_icon"));
        // The button has an icon and no title, so screen readers need this text.
        saveBtn_->setAccessibilityLabel("更多");
        saveBtn_->addTarget(platform::ControlEvent::TouchUpInside, withSelf([](VWImageViewerViewController& self) {
                                self.presentMoreActionsActionSheet();
                            }));
        bar->addSubview(saveBtn_);
        viewOrignalBtn_ = std::make_shared<platform::Button>(platform::Rect(20, 15, 98, 20));
        viewOrignalBtn_->titleLabel()->setFont(platform::Font::systemFont(12));
        const auto dimWhite = platform::Color::white(1, 0.7);
        viewOrignalBtn_->setTitleColor(dimWhite, platform::ControlState::Normal);
        viewOrignalBtn_->setTitleColor(dimWhite, platform::ControlState::Highlighted);
        const auto background = bundleImage("im_view_original_bg");
        viewOrignalBtn_->setBackgroundImage(background, platform::ControlState::Normal);
        viewOrignalBtn_->setBackgroundImage(background, platform::ControlState::Highlighted);
        // Stays hidden until updateViewOriginalButton finds that the current page has an address
        // with a size suffix.
        viewOrignalBtn_->setHidden(true);
        viewOrignalBtn_->addTarget(platform::ControlEvent::TouchUpInside, withSelf([](VWImageViewerViewController& self) {
                                       self.viewOriginalButtonClick();
                                   }));
        bar->addSubview(viewOrignalBtn_);
    }
    // Keeps the bar at the bottom edge when the view's height changes.
    bar->setAutoresizingMask(platform::Autoresizing::FlexibleTopMargin);
    bottomBar_ = bar;
    view()->addSubview(bottomBar_);
    view()->bringSubviewToFront(bottomBar_.get());
    // Needs checkedButton_ and sumLabel_, so it comes after both have been made.
    if (sending)
        updateCheckUI();
}

void VWImageViewerViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    // The content size goes first, because the scroll view can reach a page only inside its
    // content. The move then goes to the index the viewer already has, so the delegate is not told
    // of it.
    setupScrollViewContentSize();
    moveToImageAtIndex(pageIndex_, false);
    updateViewOriginalButton();
}

void VWImageViewerViewController::setupScrollViewContentSize()
{
    if (!scrollView_)
        return;
    const platform::Rect box = view()->bounds();
    // One page width per picture: five pictures on a page 320 wide make 1600.
    const platform::Size size { box.width() * static_cast<double>(count()), box.height() };
    if (scrollView_->contentSize().width != size.width || scrollView_->contentSize().height != size.height)
        scrollView_->setContentSize(size);
}

// --- Paging ---

void VWImageViewerViewController::moveToImageAtIndex(std::int64_t index, bool animated)
{
    if (index >= count() || index < 0)
        return;
    // Taken from currentPageIndex_ and not from pageIndex_, which scrolling has already moved on;
    // comparing with the latter would hide the change from the delegate.
    const std::int64_t old = currentPageIndex_;
    pageIndex_ = currentPageIndex_ = index;
    setViewState();
    // Detaches far pages before the loads below, so that they can take them over. Moving to 5
    // keeps 4, 5 and 6 attached and frees the page of 3.
    enqueueImageViewAtIndex(index);
    // The neighbours are loaded as well, so a swipe finds them ready; indices outside the list are
    // ignored.
    loadScrollViewWithPage(index - 1);
    loadScrollViewWithPage(index);
    loadScrollViewWithPage(index + 1);
    const auto& page = imageViews_[static_cast<std::size_t>(index)];
    if (scrollView_ && page)
        scrollView_->scrollRectToVisible(page->frame(), animated);
    auto item = (*imageSource_)[static_cast<std::size_t>(index)];
    // A failed item brings the bars back instead of telling the delegate.
    if (item && item->didFail()) {
        setBarsHidden(false, false);
    } else if (item && item->image() && index != old) {
        // Told for a real change of page whose picture is already there, not for one still
        // loading.
        if (auto listener = delegate.lock())
            listener->imageViewerViewControllerDidMoveToImageAtIndex(*this, index);
    }
    // Neighbours go back to scale 1, so a picture left zoomed is whole when the user returns to
    // it.
    if (index + 1 < count())
        if (const auto& next = imageViews_[static_cast<std::size_t>(index + 1)])
            next->killScrollViewZoom();
    if (index > 0)
        if (const auto& previous = imageViews_[static_cast<std::size_t>(index - 1)])
            previous->killScrollViewZoom();
    if (sending)
        updateCheckUI();
}

void VWImageViewerViewController::enqueueImageViewAtIndex(std::int64_t index)
{
    // Detached pages stay in their slots; having no superview is what marks them as free for
    // dequeueImageView and for the memory warning.
    for (std::size_t slot = 0; slot < imageViews_.size(); ++slot) {
        const auto& page = imageViews_[slot];
        if (!page)
            continue;
        const auto at = static_cast<std::int64_t>(slot);
        if (at < index - 1 || at > index + 1) {
            page->prepareForReuse();
            page->removeFromSuperview();
        } else {
            page->setTag(0);
        }
    }
}

// Finds the first detached page and leaves it in its slot. The tag carries the slot's number to
// the caller, which must move the page itself; null means a new page is needed.
std::shared_ptr<VWImageView> VWImageViewerViewController::dequeueImageView()
{
    for (std::size_t slot = 0; slot < imageViews_.size(); ++slot) {
        const auto& page = imageViews_[slot];
        if (page && !page->superviewPtr()) {
            page->setTag(static_cast<int>(slot));
            return page;
        }
    }
    return nullptr;
}

// Places a page as seen from the centre page, pushing those on either side outward by
// kNeighbourGap. At width 320 and centre 2, page 2 is at 640, page 1 at 320 less the gap and page
// 3 at 960 plus the gap. When sending, the page fits between the bars: a height of 568 with bars
// of 70 and 48 gives y 70 and height 450.
platform::Rect VWImageViewerViewController::pageFrame(std::int64_t page, double width, double height,
                                                      std::int64_t centre) const
{
    double y = 0, h = height;
    if (sending && navBar_ && bottomBar_) {
        y = navBar_->frame().height();
        h = height - navBar_->frame().height() - bottomBar_->frame().height();
    }
    double x = static_cast<double>(page) * width;
    if (page > centre)
        x += kNeighbourGap;
    else if (page < centre)
        x -= kNeighbourGap;
    return platform::Rect(x, y, width, h);
}

void VWImageViewerViewController::loadScrollViewWithPage(std::int64_t page)
{
    if (page < 0 || page >= count() || !scrollView_)
        return;
    const auto slot = static_cast<std::size_t>(page);
    if (!imageViews_[slot]) {
        if (auto reused = dequeueImageView()) {
            const auto from = static_cast<std::size_t>(reused->tag());
            // The swap moves the page and leaves its old slot empty, so no page view sits in two
            // slots: one reused from slot 2 for slot 5 leaves slot 2 null.
            std::swap(imageViews_[from], imageViews_[slot]);
        }
    }
    const double width = scrollView_->frame().width(), height = scrollView_->frame().height();
    if (!imageViews_[slot]) {
        const platform::Rect frame = pageFrame(page, width, height, page);
        auto created = VWImageView::create(platform::Rect(0, frame.y(), width, frame.height()));
        // setBarsHidden colours the pages that exist at the time, so a new one has to take the
        // current colour here.
        created->changeBackgroundColor(barsHidden_ ? backgroundColorHidden : backgroundColorVisible);
        imageViews_[slot] = created;
    }
    const auto& view = imageViews_[slot];
    // Does nothing when the page already has this item; a reused page drops its former item here.
    view->setImage((*imageSource_)[slot]);
    if (!view->superviewPtr())
        scrollView_->addSubview(view);
    // Measured from pageIndex_, which may not be this page, so that a neighbour gets its gap.
    view->setFrame(pageFrame(page, width, height, pageIndex_));
}

std::int64_t VWImageViewerViewController::centerImageIndex() const
{
    if (!scrollView_)
        return 0;
    const double w = scrollView_->frame().width();
    // A width of 0 before layout would make the division below meaningless.
    if (w <= 0)
        return 0;
    const double o = scrollView_->contentOffset().x;
    // The page changes when half of the next one is in view. At width 320, offset 159 gives -1 + 1
    // = 0 and offset 200 gives 0 + 1 = 1.
    const auto centre = static_cast<std::int64_t>(std::floor((o - w / 2) / w)) + 1;
    return centre < 0 ? 0 : centre;
}

void VWImageViewerViewController::scrollViewDidScroll(platform::ScrollView& scrollView)
{
    const std::int64_t centre = centerImageIndex();
    if (centre < 0 || centre >= count() || centre == pageIndex_)
        return;
    // Moves pageIndex_ alone; currentPageIndex_ keeps the last settled page until
    // moveToImageAtIndex runs.
    pageIndex_ = centre;
    setViewState();
    // While the finger is down the pages stay where they are; scrollViewWillBeginDecelerating lays
    // them out once it lifts and the view glides on.
    if (!scrollView.isTracking())
        layoutScrollViewSubviews();
}

void VWImageViewerViewController::scrollViewWillBeginDecelerating(platform::ScrollView&)
{
    layoutScrollViewSubviews();
}

void VWImageViewerViewController::scrollViewDidEndDecelerating(platform::ScrollView&)
{
    const std::int64_t centre = centerImageIndex();
    // Settling runs the full move, which frees far pages, loads the neighbours and tells the
    // delegate.
    if (centre >= 0 && centre < count())
        moveToImageAtIndex(centre, true);
}

void VWImageViewerViewController::layoutScrollViewSubviews()
{
    if (!scrollView_)
        return;
    const std::int64_t centre = pageIndex_;
    const double width = scrollView_->bounds().width(), height = scrollView_->bounds().height();
    // Reaches one page further ahead than moveToImageAtIndex: centre 2 covers 1 to 4, and settling
    // on 2 detaches page 4 again.
    for (std::int64_t i = centre - 1; i <= centre + 2; ++i) {
        if (i < 0 || i >= count())
            continue;
        const auto& slot = imageViews_[static_cast<std::size_t>(i)];
        // A page that is detached but still in its slot has to be attached again, not just one
        // that is missing.
        if (!slot || !slot->superviewPtr())
            loadScrollViewWithPage(i);
        const auto& page = imageViews_[static_cast<std::size_t>(i)];
        if (!page)
            continue;
        const platform::Rect frame = pageFrame(i, width, height, centre);
        // A new centre shifts the gaps, so pages slide to their new frames. The closure holds the
        // page by shared pointer, so it lives through the animation.
        if (page->frame() != frame)
            platform::View::animate(0.1, [page, frame] { page->setFrame(frame); });
    }
    updateViewOriginalButton();
}

// --- Texts, bars and notices ---

void VWImageViewerViewController::setViewState()
{
    if (!countLabel_)
        return;
    if (showNumberOfItemsInTitle && count() > 1) {
        char text[48];
        // Counted from 1 for the reader: index 0 of five pictures gives "1/5".
        std::snprintf(text, sizeof text, "%i/%lli", static_cast<int>(pageIndex_ + 1), static_cast<long long>(count()));
        countLabel_->setText(text);
    } else {
        countLabel_->setText("");
    }
}

void VWImageViewerViewController::setBarsHidden(bool hidden, bool)
{
    // Hiding twice is skipped, while showing again repaints everything.
    if (hidden && barsHidden_)
        return;
    statusBarHidden_ = hidden;
    const platform::Color colour = hidden ? backgroundColorHidden : backgroundColorVisible;
    platform::View::animate(0.3, [this, colour] {
        view()->setBackgroundColor(colour);
        if (scrollView_)
            scrollView_->setBackgroundColor(colour);
        for (const auto& page : imageViews_)
            if (page)
                page->changeBackgroundColor(colour);
    });
    // Pages made later read this flag to pick their background.
    barsHidden_ = hidden;
}

// Compares addresses alone and never looks into the sender, so a notice from any other object is
// harmless here; the null check keeps empty slots from matching a null sender.
bool VWImageViewerViewController::ownsPage(const void* sender) const
{
    return sender && std::any_of(imageViews_.begin(), imageViews_.end(),
                                 [sender](const auto& page) { return page.get() == sender; });
}

void VWImageViewerViewController::toggleBarsNotification(const platform::Notification& notification)
{
    // Every live viewer hears every page's tap; only the one holding the
    // page closes.
    if (!ownsPage(notification.object))
        return;
    // When sending, a tap leaves the viewer open, since it is left through its own buttons.
    if (!sending)
        back();
}

void VWImageViewerViewController::imageViewDidFinishLoading(const platform::Notification& notification)
{
    const std::int64_t centre = centerImageIndex();
    if (centre >= count() || !imageSource_)
        return;
    // Neighbours load too and post the same notice; the sender is the item, so those not at the
    // centre are dropped here.
    if ((*imageSource_)[static_cast<std::size_t>(centre)].get() != notification.object)
        return;
    const bool failed = notification.userInfo.is_object() && notification.userInfo.value("failed", false);
    // Bars already showing are left alone when a picture fails.
    if (failed && barsHidden_)
        setBarsHidden(false, true);
    setViewState();
}

// --- View original ---

void VWImageViewerViewController::updateViewOriginalButton()
{
    if (pageIndex_ < 0 || pageIndex_ >= static_cast<std::int64_t>(imageViews_.size()) || !viewOrignalBtn_)
        return;
    // Hidden first, so that each early return below leaves it hidden.
    viewOrignalBtn_->setHidden(true);
    const auto& page = imageViews_[static_cast<std::size_t>(pageIndex_)];
    const auto item = page ? page->image() : nullptr;
    // Files and ready pictures yield an empty address here, and so does a slot without a page;
    // none of them has a larger version to fetch.
    const std::string url = item && !item->isFileURL() ? item->URL() : std::string();
    if (!bDisplayViewOriginalBtn || url.empty() || hasNoImageSizeSuffix(url))
        return;
    std::string title = "查看原图";
    // A length of 0 means not known, so the title then goes without a size.
    if (item->originalLength() != 0)
        title = "查看原图(" + fileSizeText(static_cast<std::int64_t>(item->originalLength())) + ")";
    viewOrignalBtn_->setTitle(title, platform::ControlState::Normal);
    viewOrignalBtn_->setTitle(title, platform::ControlState::Highlighted);
    viewOrignalBtn_->setHidden(false);
}

void VWImageViewerViewController::viewOriginalButtonClick()
{
    if (pageIndex_ >= 0 && pageIndex_ < static_cast<std::int64_t>(imageViews_.size())) {
        const auto& page = imageViews_[static_cast<std::size_t>(pageIndex_)];
        const auto item = page ? page->image() : nullptr;
        if (item && !item->isFileURL() && !item->URL().empty() && !hasNoImageSizeSuffix(item->URL())) {
            // A new item is made rather than the old one changed, because setImage ignores an item
            // it already has.
            auto full = VWBasicImage::initWithImageURL(stripImageSizeSuffix(item->URL()));
            // Must come before setImage, which empties the image view; without a picture the zoom
            // would not be reset.
            page->killScrollViewZoom();
            page->setImage(full);
            // The list has to change too, or the next loadScrollViewWithPage would put the former
            // item back on the page.
            imageSource_->replaceImageAt(static_cast<std::size_t>(pageIndex_), full);
        }
    }
    updateViewOriginalButton();
}

// --- Selection ---

void VWImageViewerViewController::check()
{
    // Stores unticked pages alone, so an empty map means all are ticked. It is the key that
    // counts: a first tap adds it and a second removes it.
    if (auto it = uncheckIndexDict_.find(pageIndex_); it != uncheckIndexDict_.end())
        uncheckIndexDict_.erase(it);
    else
        uncheckIndexDict_[pageIndex_] = "1";
    updateCheckUI();
}

void VWImageViewerViewController::updateCheckUI()
{
    // Both controls exist only in the layout for sending.
    if (!checkedButton_ || !sumLabel_)
        return;
    const bool unticked = uncheckIndexDict_.count(pageIndex_) > 0;
    checkedButton_->setImage(unticked ? bundleImage("im_pic_normal") : bundleImage("im_pic_pressed"),
                             platform::ControlState::Normal);
    checkedButton_->setAccessibilityLabel(unticked ? "未选中" : "已选中");
    if (sumImageView_)
        sumImageView_->setHidden(false);
    sumLabel_->setHidden(false);
    // Nine pictures with two unticked give 7.
    sumLabel_->setText(std::to_string(count() - static_cast<std::int64_t>(uncheckIndexDict_.size())));
}

// --- More actions ---

void VWImageViewerViewController::presentMoreActionsActionSheet()
{
    auto sheet = platform::AlertController::create("", "", platform::AlertControllerStyle::ActionSheet);
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    // One handler serves both actions and tells them apart by title, so the texts compared here
    // must match those given to addAction exactly.
    auto choose = [weak](platform::AlertAction& action) {
        auto self = std::static_pointer_cast<VWImageViewerViewController>(weak.lock());
        if (!self)
            return;
        if (action.title() == "保存到系统相册")
            self->downloadImage();
        else if (action.title() == "收藏")
            self->doTreasure();
    };
    sheet->addAction(platform::AlertAction::create("保存到系统相册", platform::AlertActionStyle::Default, choose));
    if (needTreasure)
        sheet->addAction(platform::AlertAction::create("收藏", platform::AlertActionStyle::Default, choose));
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

void VWImageViewerViewController::downloadImage()
{
    if (currentPageIndex_ < 0 || currentPageIndex_ >= static_cast<std::int64_t>(imageViews_.size()))
        return;
    // Uses the settled page, not pageIndex_, which already follows a scroll in progress, and takes
    // the picture its image view shows at this moment.
    const auto& page = imageViews_[static_cast<std::size_t>(currentPageIndex_)];
    auto picture = page ? page->imageView()->image() : nullptr;
    platform::imageWriteToSavedPhotosAlbum(picture, [](const std::optional<std::string>& error) {
        AlertBox::showMessage(error ? "保存相册失败" : "保存相册成功", 2);
    });
}

// Gives the full picture's address, with any size suffix removed. It asks the page view and not
// the source, so a picture without a page yields an empty string, as do files, ready pictures and
// indices out of range.
std::string VWImageViewerViewController::getImageUrlAtIndex(std::int64_t index) const
{
    if (index < 0 || index >= static_cast<std::int64_t>(imageViews_.size()))
        return {};
    const auto& page = imageViews_[static_cast<std::size_t>(index)];
    const auto item = page ? page->image() : nullptr;
    if (!item || item->isFileURL() || item->URL().empty())
        return {};
    return hasNoImageSizeSuffix(item->URL()) ? item->URL() : stripImageSizeSuffix(item->URL());
}

std::string VWImageViewerViewController::currentImageUrl() const { return getImageUrlAtIndex(pageIndex_); }

void VWImageViewerViewController::doTreasure()
{
    const std::string url = currentImageUrl();
    // Files and ready pictures end here, having no address to keep.
    if (url.empty()) {
        AlertBox::showMessage("收藏失败", 1);
        return;
    }
    TreasureStore::currentStore().treasureImageByCurrentUserWithUrl(url);
}

// --- Leaving ---

bool VWImageViewerViewController::canDismiss() const
{
    if (isCurrentVCDissmissed_)
        return false;
    // For the first 0.3 s after creation every request to leave is refused: one at 0.2 s does
    // nothing, one at 0.5 s goes through.
    return std::abs(platform::RunLoop::main().now() - initTime_) > 0.3;
}

void VWImageViewerViewController::back()
{
    // Recursive, because dismissCurrentVC takes the same lock again on this thread; a plain mutex
    // would block there.
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!canDismiss())
        return;
    // The block or the delegate may let go of the last outside reference, so this one keeps the
    // viewer alive until the method returns.
    auto keep = shared_from_this();
    if (finishBlock)
        finishBlock(uncheckIndexDict_);
    if (auto listener = delegate.lock())
        listener->imageViewerViewControllerWillDismissViewControllerAnimated(*this, true);
    // With customDismiss the closing is left to others, and isCurrentVCDissmissed_ is not set
    // here.
    if (!customDismiss)
        dismissCurrentVC();
}

// Works like back() but hands the unticked pages to sendBlock, and closes whatever customDismiss
// says.
void VWImageViewerViewController::done()
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!canDismiss())
        return;
    auto keep = shared_from_this();
    if (sendBlock)
        sendBlock(uncheckIndexDict_);
    if (auto listener = delegate.lock())
        listener->imageViewerViewControllerWillDismissViewControllerAnimated(*this, true);
    dismissCurrentVC();
}

void VWImageViewerViewController::dismissCurrentVC()
{
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (isCurrentVCDissmissed_)
        return;
    // Set before the fade starts, so a further tap during it cannot start a second one. It is set
    // even when there is no window to fade.
    isCurrentVCDissmissed_ = true;
    auto window = viewerShownWindow();
    if (!window)
        return;
    // The completion holds both the window and the viewer, so neither goes before the fade is
    // over.
    platform::View::animate(kFadeOutSeconds, [window] { window->setAlpha(0); },
                            [window, self = shared_from_this()](bool) {
                                // The window owns its root controller; clearing it lets the viewer
                                // go, unless another root has taken its place.
                                if (window->rootViewController() == self)
                                    window->setRootViewController(nullptr);
                                window->setHidden(true);
                                // If show() has put up a newer window during the fade, that one
                                // must stay.
                                if (viewerShownWindow() == window)
                                    viewerShownWindow().reset();
                            });
}

// Puts the viewer into a window of its own above the others and fades it in. The shared pointer
// holds the window and the window holds the viewer, so the caller need not keep either. It
// replaces whatever window was held there before.
void VWImageViewerViewController::show()
{
    auto window = std::make_shared<platform::Window>(platform::MainScreen::bounds());
    window->setBackgroundColor(platform::Color::whiteColor());
    window->setAlpha(0);
    window->setWindowLevel(kWindowLevel);
    viewerShownWindow() = window;
    // The root is set before the window becomes visible, while its alpha is still 0, so the fade
    // starts with the viewer in place.
    window->setRootViewController(sharedFromThis());
    window->makeVisible();
    platform::View::animate(kFadeInSeconds, [window] { window->setAlpha(1); });
}

// --- Memory ---

void VWImageViewerViewController::didReceiveMemoryWarning()
{
    // Page views waiting for reuse go, with their pictures; the pages on
    // screen stay, and paging goes on, making page views again as needed.
    for (auto& page : imageViews_)
        if (page && !page->superviewPtr())
            page.reset();
}
