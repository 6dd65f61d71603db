/*
 * Shows short banner messages one at a time, each sliding down from the top of its target view.
 * toastInView puts the toast in a process-wide locked queue, and the first one is displayed on the
 * main thread. After its slide and its waiting time, or a tap, dismiss slides it out and posts a
 * notification. The observer of that notification takes it off the queue and schedules the next,
 * so every shown toast must end in that post or the queue stands still.
 */
#include "SDK/customViews/QZToastView.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/foundation/Guarded.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"

#include <mutex>
#include <vector>

using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::LayoutRelation;

namespace {

constexpr double kToastBannerHeight = 56;
constexpr double kToastButtonSide = 44;

// The toasts handed over and not yet gone; the head is the one on screen.
platform::Guarded<std::vector<std::shared_ptr<QZToastView>>>& toastQueue()
{
    // Local statics are made on first use, and their construction is thread-safe, so any thread
    // can be the first to queue a toast.
    static platform::Guarded<std::vector<std::shared_ptr<QZToastView>>> queue;
    return queue;
}

std::shared_ptr<platform::Button> toastIconButton(platform::Rect frame, std::shared_ptr<platform::Image> image,
    const std::string& accessibility)
{
    auto button = std::make_shared<platform::Button>(frame);
    button->setImage(std::move(image));
    button->setAccessibilityIdentifier(accessibility);
    // A flexible left margin keeps the button at the right edge when the banner grows.
    button->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin);
    return button;
}

// The interface file of the toast, played in code: a dark banner with the
// message on the left, the accessory arrow and the close cross on the right.
std::shared_ptr<platform::Responder> buildToastInterface(platform::Responder*)
{
    const double width = 375;
    auto toast = std::make_shared<QZToastView>();
    toast->setFrame({ 0, 0, width, kToastBannerHeight });
    toast->setBackgroundColor(platform::Color::clear());
    // The container is moved above the toast's own bounds to hide it; without clipping it would
    // show there.
    toast->setClipsToBounds(true);
    toast->setIsToast(true);

    auto container = std::make_shared<platform::View>(platform::Rect(0, 0, width, kToastBannerHeight));
    container->setBackgroundColor(platform::Color::rgb(38, 50, 56));
    // The container is placed by the constraints below, which would clash with ones derived from
    // its frame. Its label and buttons still use autoresizing.
    container->setTranslatesAutoresizingMaskIntoConstraints(false);
    toast->addSubview(container);

    // The label is 375 - 15 - 88 = 272 wide and ends at 287, where the accessory button begins;
    // the close button follows at 331. On a 414 wide target the label gains 39 and both buttons
    // move right by 39.
    auto label = std::make_shared<platform::Label>(
        platform::Rect(15, 0, width - 15 - 2 * kToastButtonSide, kToastBannerHeight));
    label->setFont(platform::Font::systemFont(14));
    label->setTextColor(platform::Color::whiteColor());
    label->setNumberOfLines(2);
    label->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    container->addSubview(label);

    const double buttonTop = (kToastBannerHeight - kToastButtonSide) / 2;
    auto accessory = toastIconButton({ width - 2 * kToastButtonSide, buttonTop, kToastButtonSide, kToastButtonSide },
        bundleImage("toast_arrow_right_white"), "QZToastView.accessory");
    auto close = toastIconButton({ width - kToastButtonSide, buttonTop, kToastButtonSide, kToastButtonSide },
        bundleImage("toast_close_white"), "QZToastView.close");
    container->addSubview(accessory);
    container->addSubview(close);

    auto top = LayoutConstraint::create(container, LayoutAttribute::Top, LayoutRelation::Equal, toast,
        LayoutAttribute::Top);
    toast->addConstraints({ top,
        LayoutConstraint::create(container, LayoutAttribute::Left, LayoutRelation::Equal, toast, LayoutAttribute::Left),
        LayoutConstraint::create(container, LayoutAttribute::Right, LayoutRelation::Equal, toast,
            LayoutAttribute::Right),
        LayoutConstraint::create(container, LayoutAttribute::Height, LayoutRelation::Equal, kToastBannerHeight) });

    // The toast owns its buttons, so a strong capture in their handlers would form a cycle and
    // keep it alive for good.
    std::weak_ptr<QZToastView> weak = toast;
    close->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto t = weak.lock())
            t->didPressDismissButton();
    });
    accessory->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto t = weak.lock())
            t->didPressGo2AccessoryButton();
    });

    toast->setContainerView(container);
    toast->setMessageLabel(label);
    toast->setCloseButton(close);
    toast->setOpenAccessoryBtton(accessory);
    toast->setContainerViewTopConstraint(top);
    // Called after the outlets are set, because it looks up the accessory button to hide or show
    // it.
    toast->awakeFromNib();
    return toast;
}

// Reached from both create and enqueueToast, possibly on different threads; call_once keeps it to
// one observer, as a second would handle each dismissal twice. The static's address serves as an
// observer identity that lasts as long as the process.
void registerToastObserver()
{
    static std::once_flag once;
    std::call_once(once, [] {
        static const int owner = 0;
        platform::NotificationCenter::defaultCenter().addObserver(&owner, QZToastView::kDidDismissNotification,
            &QZToastView::toastViewDidDismiss);
    });
}

} // namespace

std::shared_ptr<QZToastView> QZToastView::create()
{
    registerToastObserver();
    // Registered only if the name has no builder yet, so one registered earlier under that name is
    // kept.
    if (!platform::InterfaceRegistry::hasBuilder(kInterfaceName))
        platform::InterfaceRegistry::registerBuilder(kInterfaceName, buildToastInterface);
    return platform::InterfaceRegistry::instantiateAs<QZToastView>(kInterfaceName);
}

QZToastView::QZToastView() = default;

QZToastView::~QZToastView() = default;

// Needs a shared_ptr to own the toast already, so it can't be used from the constructor.
std::shared_ptr<QZToastView> QZToastView::self()
{
    return std::static_pointer_cast<QZToastView>(sharedFromThis());
}

void QZToastView::awakeFromNib()
{
    std::weak_ptr<QZToastView> weak = self();
    addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto toast = weak.lock())
            toast->tapOnToast();
    }));
    // Insets and duration are reset here, so callers must set their own values after create() has
    // returned.
    insets_ = {};
    duration_ = kDefaultDuration;
    if (auto accessory = openAccessoryBtton())
        accessory->setHidden(!onOpenAccessory_);
}

void QZToastView::setMessage(std::string message)
{
    message_ = std::move(message);
    if (auto label = messageLabel()) {
        label->setText(message_);
        label->setAdjustsFontSizeToFitWidth(true);
    }
}

void QZToastView::setOnOpenAccessory(Block block)
{
    // The arrow shows only while there is a block to run; passing an empty one hides it again.
    onOpenAccessory_ = std::move(block);
    if (auto accessory = openAccessoryBtton())
        accessory->setHidden(!onOpenAccessory_);
}

const std::vector<std::shared_ptr<LayoutConstraint>>& QZToastView::constraints2SuperView()
{
    return constraints2SuperView_;
}

void QZToastView::toastInView(const std::shared_ptr<platform::View>& view)
{
    if (!view)
        return;
    // The target is set before queueing, as a first toast may be displayed within the enqueueToast
    // call and would find no target.
    setTargetView(view);
    enqueueToast(self());
}

// --- The queue ---

void QZToastView::enqueueToast(const std::shared_ptr<QZToastView>& toast)
{
    if (!toast)
        return;
    registerToastObserver();
    // Size 1 after the push means nothing was showing or waiting. During the pause between two
    // toasts the next one is already in the queue, so a newcomer waits then too.
    const bool first = toastQueue().withLock([&](auto& queue) {
        queue.push_back(toast);
        return queue.size() == 1;
    });
    if (!first)
        return;
    // Shown outside the lock: showing may hear of the toast leaving, and
    // that takes the lock again. Until it shows, it heads the queue, so no
    // other toast can come in before it.
    if (platform::RunLoop::isMainThread())
        toast->display();
    else
        platform::RunLoop::main().post([toast] { toast->display(); });
}

// Returns the first toast that still has a target, or null, and leaves it at the head. Staying
// there marks the place as taken, and toasts dropped on the way are never displayed and post no
// notification.
std::shared_ptr<QZToastView> QZToastView::dequeueToast()
{
    // The dropped toasts are let go after the lock, not under it.
    std::vector<std::shared_ptr<QZToastView>> dropped;
    return toastQueue().withLock([&](auto& queue) -> std::shared_ptr<QZToastView> {
        while (!queue.empty() && !queue.front()->targetView()) {
            dropped.push_back(std::move(queue.front()));
            queue.erase(queue.begin());
        }
        return queue.empty() ? nullptr : queue.front();
    });
}

void QZToastView::toastViewDidDismiss(const platform::Notification& notification)
{
    toastQueue().withLock([&](auto& queue) {
        // Matched by address, so a toast that was queued twice loses both entries.
        std::erase_if(queue, [&](const auto& toast) { return toast.get() == notification.object; });
    });
    if (auto next = dequeueToast())
        platform::RunLoop::main().schedule(kQueueGapSeconds, [next] { next->display(); });
}

std::vector<std::shared_ptr<QZToastView>> QZToastView::queuedToasts()
{
    return toastQueue().get();
}

// --- Showing and hiding ---

void QZToastView::placeContainer(double constant)
{
    // The constant is the container's offset from the toast's top: 0 is fully shown, and -56 hides
    // the 56 point banner just above it.
    if (auto top = containerViewTopConstraint())
        top->setConstant(constant);
    setNeedsLayout();
    if (auto target = targetView()) {
        target->setNeedsLayout();
        // Layout is forced now, so that within an animation block the new frames belong to that
        // animation instead of a later layout pass.
        target->layoutIfNeeded();
    } else {
        layoutIfNeeded();
    }
}

void QZToastView::display()
{
    // Its screen closed in the pause before its turn: it goes unseen, as a
    // waiting toast would, and makes room for the next.
    if (!targetView()) {
        platform::NotificationCenter::defaultCenter().post(kDidDismissNotification, this);
        return;
    }
    // The toast must be in its target with its constraints before the container is moved, as the
    // first placing lays out that target.
    adjustPositions();
    isDismissed_ = false;
    auto container = containerView();
    // Placed out of sight without animation first, to give the slide its starting point.
    placeContainer(container ? -container->frame().height() : 0);

    auto toast = self();
    View::animate(kSlideSeconds, [toast] { toast->placeContainer(0); }, [toast](bool) {
        // The waiting time counts from the end of the slide in. The strong capture keeps the toast
        // alive till then, and if it was dismissed meanwhile the late call returns at the
        // isDismissed_ test.
        platform::RunLoop::main().schedule(toast->duration_, [toast] { toast->dismiss(); });
    });
}

void QZToastView::dismiss()
{
    if (isDismissed_)
        return;
    // Set before the slide starts, so a tap, a button and the timer together give one dismissal,
    // one onDismiss call and one notification.
    isDismissed_ = true;
    auto toast = self();
    View::animate(kSlideSeconds, [toast] {
        auto container = toast->containerView();
        toast->placeContainer(container ? -container->frame().height() : 0);
    }, [toast](bool) {
        // The block is taken out of the member before it runs, so it isn't kept for another
        // dismissal and its captures are released here.
        if (auto onDismiss = std::move(toast->onDismiss_)) {
            toast->onDismiss_ = nullptr;
            onDismiss(*toast);
        }
        toast->removeFromSuperview();
        // Posted last, when the view is already out of its parent, because this starts the turn of
        // the next toast.
        platform::NotificationCenter::defaultCenter().post(kDidDismissNotification, toast.get());
    });
}

void QZToastView::tapOnToast()
{
    // The slide out is started before the block is called; didPressGo2AccessoryButton keeps the
    // same order.
    dismiss();
    if (onTap_)
        onTap_(*this);
}

void QZToastView::didPressDismissButton()
{
    dismiss();
}

void QZToastView::didPressGo2AccessoryButton()
{
    dismiss();
    if (onOpenAccessory_)
        onOpenAccessory_(*this);
}

// --- Placement ---

void QZToastView::adjustPositions()
{
    auto target = targetView();
    setTranslatesAutoresizingMaskIntoConstraints(false);
    if (!target)
        return;
    // Added to the target before the constraints, which need both views in one tree. Bringing it
    // to the front matters when it was already a subview, behind others.
    target->addSubview(sharedFromThis());
    target->bringSubviewToFront(this);
    // The former set is removed before it is replaced, so displaying the same toast again doesn't
    // stack constraints in the target.
    target->removeConstraints(constraints2SuperView_);
    constraints2SuperView_ = defaultConstraints2SuperView();
    target->addConstraints(constraints2SuperView_);
}

std::vector<std::shared_ptr<LayoutConstraint>> QZToastView::defaultConstraints2SuperView()
{
    auto target = targetView();
    if (!target)
        return {};
    auto toast = sharedFromThis();
    auto container = containerView();
    // The height is read once and fixed: 56 for the built banner, or the toast's own height
    // without a container.
    const double height = container ? container->frame().height() : frame().height();
    // Only the top inset enters here: a value of 20 puts the toast 20 points below the target's
    // top, while left and right stay on its edges.
    return {
        LayoutConstraint::create(toast, LayoutAttribute::Top, LayoutRelation::Equal, target, LayoutAttribute::Top, 1,
            insets_.top),
        LayoutConstraint::create(toast, LayoutAttribute::Left, LayoutRelation::Equal, target, LayoutAttribute::Left),
        LayoutConstraint::create(toast, LayoutAttribute::Right, LayoutRelation::Equal, target, LayoutAttribute::Right),
        LayoutConstraint::create(toast, LayoutAttribute::Height, LayoutRelation::Equal, height),
    };
}
