/*
 * Covers the app with a progress card while the first synchronisation runs. show checks whether
 * the card is needed, builds it and starts it; from then on a repeating timer and four
 * notifications drive it. Each notification marks its entry in a map guarded by keysLock_, and the
 * bar shows the finished share of the entries. When they are all done, or when the time limit has
 * passed, dismissCurrentView waits a moment, takes the overlay down and runs whenGone_. Views are
 * touched on the main run loop, where updates are posted.
 */
#include "account/QRBLoginLoadingView.h"

#include "OAAppDelegate.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/customViews/QZScreenMaskView/QZScreenMaskView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageOperations.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/ValueControls.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kLoadingCardWidth = 260;
constexpr double kLoadingCardHeight = 110;
constexpr int kLoadingCardTag = 1;
// The stored value that counts as "no version yet"; shouldShow also takes a missing value for it.
constexpr const char* kNeverSynchronised = "0";

bool loadingReachable()
{
    // The app delegate's own state comes first; without a delegate the general network check
    // answers.
    if (auto delegate = OAAppDelegate::currentAppDelegate())
        return delegate->isReachable();
    return isNetworkReachable();
}

// What runs after the overlay has gone if the caller of show gave no callback.
void registerDeviceNow()
{
    if (auto delegate = OAAppDelegate::currentAppDelegate())
        delegate->sendDeviceRequest(false);
}

std::shared_ptr<platform::Label> loadingLabel(double size, platform::Color color, platform::TextAlignment alignment)
{
    auto label = std::make_shared<platform::Label>();
    label->setFont(platform::Font::systemFont(size));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    return label;
}

std::shared_ptr<platform::Responder> buildLoginLoadingView()
{
    const platform::Rect screen = platform::MainScreen::bounds();
    auto overlay = std::make_shared<QRBLoginLoadingView>();
    overlay->setFrame(screen);
    overlay->setBackgroundColor(platform::Color::clear());

    auto background = std::make_shared<platform::ImageView>(screen);
    background->setContentMode(platform::ContentMode::ScaleAspectFill);
    background->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    overlay->addSubview(background);

    auto card = std::make_shared<platform::View>(platform::Rect { 0, 0, kLoadingCardWidth, kLoadingCardHeight });
    card->setTag(kLoadingCardTag);
    card->setBackgroundColor(platform::Color::whiteColor());
    card->setCornerRadius(6);
    overlay->addSubview(card);

    auto hint1 = loadingLabel(16, platform::Color::rgb(51, 51, 51), platform::TextAlignment::Right);
    // Ends at x = 260 / 2 + 50 = 180, right-aligned, and the dots' label begins there,
    // left-aligned. So the dots grow to the right without shifting the text.
    hint1->setFrame({ 0, 20, kLoadingCardWidth / 2 + 50, 22 });
    card->addSubview(hint1);
    auto hint2 = loadingLabel(16, platform::Color::rgb(51, 51, 51), platform::TextAlignment::Left);
    hint2->setFrame({ kLoadingCardWidth / 2 + 50, 20, 40, 22 });
    card->addSubview(hint2);
    auto progress = std::make_shared<platform::ProgressView>(platform::Rect { 20, 56, kLoadingCardWidth - 40, 2 });
    card->addSubview(progress);
    auto hint3 = loadingLabel(12, platform::Color::rgb(153, 153, 153), platform::TextAlignment::Center);
    hint3->setFrame({ 10, 72, kLoadingCardWidth - 20, 20 });
    hint3->setText(QRBLoginLoadingView::kWaitHint);
    card->addSubview(hint3);

    // The size constraints are outlets because start sets them again to the screen's size at that
    // moment.
    auto width = platform::LayoutConstraint::create(overlay, platform::LayoutAttribute::Width,
        platform::LayoutRelation::Equal, screen.size.width);
    auto height = platform::LayoutConstraint::create(overlay, platform::LayoutAttribute::Height,
        platform::LayoutRelation::Equal, screen.size.height);
    overlay->addConstraints({ width, height });
    overlay->setOutlets(progress, hint1, hint2, hint3, background, width, height);
    return overlay;
}

// A soft picture of the app: drawn small and stretched back, which blurs it
// by about the radius without a filter of its own.
std::shared_ptr<platform::Image> loadingBlurred(const platform::Image& picture, double radius)
{
    // A radius of 20 gives a factor of 10: a picture of 750 by 1334 pixels shrinks to 75 by 133
    // and is stretched back. The factor is at least 2, so a small radius still softens, and the
    // sides are at least 1 pixel, so a tiny picture doesn't shrink to nothing.
    const int factor = std::max(2, static_cast<int>(radius / 2));
    const int w = std::max(1, picture.pixelWidth() / factor);
    const int h = std::max(1, picture.pixelHeight() / factor);
    auto small = platform::resizedImage(picture, w, h);
    return small ? platform::resizedImage(*small, picture.pixelWidth(), picture.pixelHeight()) : nullptr;
}

} // namespace

QRBLoginLoadingView::QRBLoginLoadingView() = default;

QRBLoginLoadingView::~QRBLoginLoadingView()
{
    // The timer and the observers are registered outside this object, the observers under its
    // address, so both must be taken back before it goes.
    stopTimer();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void QRBLoginLoadingView::registerInterface()
{
    if (!platform::InterfaceRegistry::hasBuilder(kNibName))
        platform::InterfaceRegistry::registerBuilder(kNibName, [](platform::Responder*) { return buildLoginLoadingView(); });
}

void QRBLoginLoadingView::setOutlets(const std::shared_ptr<platform::ProgressView>& progress,
    const std::shared_ptr<platform::Label>& hint1, const std::shared_ptr<platform::Label>& hint2,
    const std::shared_ptr<platform::Label>& hint3, const std::shared_ptr<platform::ImageView>& background,
    const std::shared_ptr<platform::LayoutConstraint>& width, const std::shared_ptr<platform::LayoutConstraint>& height)
{
    progressView_ = progress;
    hintLabel1_ = hint1;
    hintLabel2_ = hint2;
    hintLabel3_ = hint3;
    backgroundImageView_ = background;
    containerWidthConstraint_ = width;
    containerHeightConstraint_ = height;
}

bool QRBLoginLoadingView::shouldShow()
{
    if (!loadingReachable())
        return false;
    // One overlay at a time: a second call while one is up returns false.
    for (const auto& subview : QZScreenMaskView::sharedInstance()->subviews())
        if (std::dynamic_pointer_cast<QRBLoginLoadingView>(subview))
            return false;
    // Any one of these versions other than "0" means that something has been synchronised before,
    // and the overlay stays away.
    for (const char* key : { "contactVersion", "LastChatVersion", "notifyCenterLastestVersion" })
        if (cachedValue(key, kNeverSynchronised).value_or(kNeverSynchronised) != kNeverSynchronised)
            return false;
    return true;
}

bool QRBLoginLoadingView::show(std::function<void()> whenGone)
{
    // When this returns false, whenGone isn't called; the caller has to go on by itself.
    if (!shouldShow())
        return false;
    registerInterface();
    auto overlay = platform::InterfaceRegistry::instantiateAs<QRBLoginLoadingView>(kNibName);
    if (!overlay)
        return false;
    overlay->start(whenGone ? std::move(whenGone) : registerDeviceNow);
    return true;
}

void QRBLoginLoadingView::start(std::function<void()> whenGone)
{
    whenGone_ = std::move(whenGone);
    auto self = std::static_pointer_cast<QRBLoginLoadingView>(sharedFromThis());
    QZScreenMaskView::sharedInstance()->setContentView(self);

    if (auto progress = progressView()) {
        progress->setProgressTintColor(platform::Color::hex(0x289BF0));
        progress->setTrackTintColor(platform::Color::hex(0xEBEBEB));
    }
    const platform::Rect screen = platform::MainScreen::bounds();
    if (auto width = containerWidthConstraint())
        width->setConstant(screen.size.width);
    if (auto height = containerHeightConstraint())
        height->setConstant(screen.size.height);
    layoutIfNeeded();

    // The time limit in timerAction counts from here.
    startedTime_ = platform::RunLoop::main().now();
    timerCount_ = 0;
    // Shows the starting state, 0 of 4 entries and so 0 percent, without an animation.
    updateProgressWithAnimation(false);

    // The timer, the observers and the delayed blur hold the view weakly, so none of them keeps it
    // alive after it has been removed.
    std::weak_ptr<QRBLoginLoadingView> weak = self;
    timer_ = platform::RunLoop::main().scheduleRepeating(kTickSeconds, [weak] {
        if (auto view = weak.lock())
            view->timerAction();
    });
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : { kDidSynchronizeContact, kDidLoadNotifyCenterItems, kDidPullChatsAndMsgs,
             kDidUpdateMsglistWithContact })
        // The signals come from worker threads too; the view may be gone by
        // the time one arrives, so only a weak reference crosses to main.
        center.addObserver(this, name, [weak](const platform::Notification& note) {
            platform::RunLoop::main().post([weak, name = note.name] {
                if (auto view = weak.lock())
                    view->didCompleteAction(name);
            });
        });
    platform::RunLoop::main().schedule(kBlurDelay, [weak] {
        if (auto view = weak.lock())
            view->updateBlurEffect();
    });
}

// Makes the four awaited entries on first use. It takes no lock itself: callers hold keysLock_ for
// as long as they use the map.
std::map<std::string, bool>& QRBLoginLoadingView::notificationKeys()
{
    if (!keysMade_) {
        keysMade_ = true;
        for (const char* name : { kDidSynchronizeContact, kDidLoadNotifyCenterItems, kDidPullChatsAndMsgs,
                 kDidUpdateMsglistWithContact })
            notificationKeys_[name] = false;
    }
    return notificationKeys_;
}

std::pair<int, int> QRBLoginLoadingView::progressItems()
{
    std::lock_guard lock(keysLock_);
    const auto& keys = notificationKeys();
    const int done = static_cast<int>(std::count_if(keys.begin(), keys.end(), [](const auto& item) { return item.second; }));
    return { done, static_cast<int>(keys.size()) };
}

void QRBLoginLoadingView::didCompleteAction(const std::string& name)
{
    {
        std::lock_guard lock(keysLock_);
        auto& keys = notificationKeys();
        const auto it = keys.find(name);
        // A name that isn't awaited changes nothing. A repeated signal sets the same entry again,
        // so it isn't counted twice.
        if (it == keys.end())
            return;
        it->second = true;
    }
    // Outside the lock's scope; the posted update takes keysLock_ itself in progressItems.
    updateProgressWithAnimation(true);
}

void QRBLoginLoadingView::updateProgressWithAnimation(bool animated)
{
    std::weak_ptr<QRBLoginLoadingView> weak = std::static_pointer_cast<QRBLoginLoadingView>(sharedFromThis());
    // Posted even from the main thread, so the counts are read when the block runs and include
    // signals that came in between.
    platform::RunLoop::main().post([weak, animated] {
        auto self = weak.lock();
        if (!self)
            return;
        const auto [done, total] = self->progressItems();
        const double fraction = total > 0 ? static_cast<double>(done) / total : 0;
        if (auto progress = self->progressView())
            progress->setProgress(static_cast<float>(fraction), animated);
        auto hint1 = self->hintLabel1();
        // Fillers enter the map already done, so the counts are equal just when the four real
        // signals have arrived.
        if (done == total) {
            if (hint1)
                hint1->setText(kLoadedText);
            if (auto hint2 = self->hintLabel2())
                hint2->setHidden(true);
            if (auto hint3 = self->hintLabel3())
                hint3->setHidden(true);
            self->dismissCurrentView();
            return;
        }
        if (hint1) {
            char text[64];
            // The percentage is cut, not rounded: 2 of 6 entries give 33.
            std::snprintf(text, sizeof text, kLoadingFormat, static_cast<int>(fraction * 100));
            hint1->setText(text);
        }
    });
}

void QRBLoginLoadingView::timerAction()
{
    // Repeated on every tick, so the mask gets back on top of views added since the last one.
    QZScreenMaskView::sharedInstance()->keepOnTop();
    static constexpr const char* kEllipsis[] = { "", ".", "..", "..." };
    // The count is read before it goes up: the first tick shows no dots, the fourth shows three,
    // the fifth none again.
    if (auto hint2 = hintLabel2())
        hint2->setText(kEllipsis[timerCount_ % 4]);
    ++timerCount_;

    const double elapsed = platform::RunLoop::main().now() - startedTime_;
    // The absolute value lets the wait end as well if the clock jumps far back.
    if (std::fabs(elapsed) > kTimeoutSeconds) {
        if (auto hint1 = hintLabel1())
            hint1->setText(kTimedOutText);
        if (auto hint2 = hintLabel2())
            hint2->setHidden(true);
        // Stopped at once, so that no later tick changes the closing text during the dismiss
        // delay.
        stopTimer();
        dismissCurrentView();
        return;
    }
    // Every fourth tick, and just while the network is reachable, so the bar stands still offline.
    if (loadingReachable() && timerCount_ % 4 == 0) {
        // A filler that is already done: the bar creeps on while the
        // signals are awaited, and reaches its end only with all of them.
        {
            std::lock_guard lock(keysLock_);
            // The elapsed time makes a new key for each filler. With no signal yet, one filler
            // gives 1 of 5 or 20 percent, two give 2 of 6 or 33; the four open entries keep the
            // share below 1.
            notificationKeys()[std::to_string(elapsed)] = true;
        }
        updateProgressWithAnimation(true);
    }
    // The count has gone up already, so this holds on ticks 4, 9, 14 and so on; the picture behind
    // the card follows the app's changes.
    if (timerCount_ % 5 == 4)
        updateBlurEffect();
}

void QRBLoginLoadingView::updateBlurEffect()
{
    auto window = platform::Window::keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    auto background = backgroundImageView();
    // Without a window, a root controller or the image view there is nothing to draw or nowhere to
    // put it; the former picture stays.
    if (!root || !background)
        return;
    auto snapshot = OAAppDelegate::captureView(*root->view());
    if (snapshot)
        background->setImage(loadingBlurred(*snapshot, kBlurRadius));
}

void QRBLoginLoadingView::dismissCurrentView()
{
    // Both a finished load and the time limit lead here, and further updates may repeat the call;
    // the flag lets one removal be scheduled.
    if (ending_)
        return;
    ending_ = true;
    std::weak_ptr<QRBLoginLoadingView> weak = std::static_pointer_cast<QRBLoginLoadingView>(sharedFromThis());
    // The closing text stays readable during the delay. If the view is destroyed before it is
    // over, whenGone_ doesn't run.
    platform::RunLoop::main().schedule(kDismissDelay, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        self->stopTimer();
        platform::NotificationCenter::defaultCenter().removeObserver(self.get());
        auto mask = QZScreenMaskView::sharedInstance();
        // Another view may have become the mask's content meanwhile; that one stays up, and the
        // callback still runs.
        if (mask->contentView() == self)
            mask->dismiss();
        // Moved out before the call, so the callback runs from a local copy that doesn't depend on
        // the view's member.
        if (auto whenGone = std::move(self->whenGone_))
            whenGone();
    });
}

void QRBLoginLoadingView::stopTimer()
{
    // 0 stands for no timer, which makes a second call, such as the one from the destructor,
    // harmless.
    if (timer_ != 0) {
        platform::RunLoop::main().cancel(timer_);
        timer_ = 0;
    }
}

void QRBLoginLoadingView::layoutSubviews()
{
    platform::View::layoutSubviews();
    // Centres the card in the current bounds, so it follows a change of size: in 320 by 480 points
    // it lies at x = 30, y = 185.
    if (auto card = viewWithTag(kLoadingCardTag)) {
        const platform::Rect b = bounds();
        card->setFrame({ (b.size.width - kLoadingCardWidth) / 2, (b.size.height - kLoadingCardHeight) / 2,
            kLoadingCardWidth, kLoadingCardHeight });
    }
}
