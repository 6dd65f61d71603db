/*
 * Lays out a voice message's body, seconds, unread dot and speaker, and runs its play and loading
 * animations. A builder for each side makes the view at its one-second width; setAudioMsg then
 * resizes the body for the real duration, moves the other views along with it and picks the
 * animation from the message's play status. The speaker animation is a chain of run-loop steps,
 * each comparing its own number with cycle_ and ending when they differ. The body stays hidden
 * once a message is set and serves as the geometry that getMainRect reports.
 */
#include "chat/ChatAudioView.h"

#include <algorithm>
#include <cmath>

#include "SDK/NetClient/FilesOnDisk.h"
#include "chat/Status.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/ValueControls.h"

namespace {

// Body: others' voice starts at the left edge and grows right, the speaker
// inside it on the left; own voice grows left from a right edge that leaves
// room for the speaker beyond it, which the main rect takes in.
std::shared_ptr<platform::Responder> buildChatAudioView(bool own)
{
    auto view = std::make_shared<ChatAudioView>(own);
    const double w = ChatAudioView::kWidth;
    const double h = ChatAudioView::kHeight;
    view->setFrame({ 0, 0, w, h });
    const double body = ChatAudioView::bodyWidth(1, own);
    // For own voice the body ends at 240 - 18 = 222, so at one second it spans 187 to 222 and the
    // speaker 212 to 232, past the body but inside the view.
    const double bodyRight = own ? w - ChatAudioView::kOwnSpeakerRoom : body;
    view->whiteBgView = std::make_shared<platform::View>(platform::Rect { bodyRight - body, 0, body, h });
    view->addSubview(view->whiteBgView);
    view->speakIcon = std::make_shared<platform::ImageView>(platform::Rect { own ? bodyRight - 10 : 10, 12, 20, 20 });
    view->addSubview(view->speakIcon);
    view->durationLabel = std::make_shared<platform::Label>(platform::Rect { own ? bodyRight - body + 10 : body - 30, 12, 30, 20 });
    view->durationLabel->setFont(platform::Font::systemFont(14));
    view->durationLabel->setTextColor(own ? platform::Color::white(1) : platform::Color::rgb(102, 102, 102));
    view->addSubview(view->durationLabel);
    view->unreadView = std::make_shared<platform::View>(platform::Rect { body + 6, 4, 8, 8 });
    view->unreadView->setBackgroundColor(platform::Color::rgb(240, 70, 60));
    view->unreadView->setCornerRadius(4);
    view->unreadView->setHidden(own);
    view->addSubview(view->unreadView);
    return view;
}

} // namespace

ChatAudioView::ChatAudioView(bool own)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, own ? kNibMe : kNibOther)
    , own_(own)
{
}

void ChatAudioView::registerInterfaces()
{
    // A name that already has a builder keeps it, so registering again changes nothing.
    if (!platform::InterfaceRegistry::hasBuilder(kNibOther))
        platform::InterfaceRegistry::registerBuilder(kNibOther, [](platform::Responder*) { return buildChatAudioView(false); });
    if (!platform::InterfaceRegistry::hasBuilder(kNibMe))
        platform::InterfaceRegistry::registerBuilder(kNibMe, [](platform::Responder*) { return buildChatAudioView(true); });
}

int ChatAudioView::shownSeconds(double duration)
{
    // Halves round up: 2.5 seconds show as 3.
    const double rounded = std::floor(duration + 0.5);
    // Written as a negation so that NaN, for which every comparison is false, also gives 1.
    if (!(rounded >= 1))
        return 1;
    // Capped while still a double, since converting a value too large for int would be undefined.
    return static_cast<int>(std::min(rounded, 60.0));
}

double ChatAudioView::bodyWidth(double duration, bool own)
{
    const int s = shownSeconds(duration);
    // The square root lets short messages differ more than long ones. Sixteen seconds give sqrt(15
    // / 60) = 0.5, so 57.5 extra points and a body of 112.5 for others or 92.5 for own voice.
    const double extra = std::sqrt((s - 1) / 60.0) * kMaxExtraWidth;
    return extra + (own ? 35 : 55);
}

void ChatAudioView::setAudioMsg(const std::shared_ptr<Status>& msg)
{
    audioMsg_ = msg;
    setBackgroundColor(platform::Color::clear());
    contentView()->setBackgroundColor(platform::Color::clear());
    // A null message is stored all the same, but the view keeps its last layout and animation.
    if (!msg || !whiteBgView)
        return;
    whiteBgView->setHidden(true);
    const double duration = msg->getDuration();
    if (durationLabel) {
        durationLabel->setText(std::to_string(shownSeconds(duration)) + "\"");
        // Sized before it is placed, because the others' label is set back from the body's right
        // edge by its width.
        durationLabel->sizeToFit();
    }
    if (unreadView)
        unreadView->setHidden(own_ || msg->played() != 0);
    const double w = bodyWidth(duration, own_);
    auto body = whiteBgView->frame();
    if (own_) {
        // Keeps its bottom-right corner: the body grows to the left.
        body = { body.maxX() - w, body.origin.y, w, body.size.height };
        // The right edge is the fixed point, so setting messages of different lengths one after
        // another does not make the body drift.
        whiteBgView->setFrame(body);
        if (speakIcon) {
            auto f = speakIcon->frame();
            speakIcon->setFrame({ body.maxX() - 10, f.origin.y, f.size.width, f.size.height });
        }
        if (durationLabel) {
            auto f = durationLabel->frame();
            durationLabel->setFrame({ body.origin.x + 10, f.origin.y, f.size.width, f.size.height });
        }
    } else {
        body = { body.origin.x, body.origin.y, w, body.size.height };
        whiteBgView->setFrame(body);
        if (durationLabel) {
            auto f = durationLabel->frame();
            durationLabel->setFrame({ body.maxX() - 10 - f.size.width, f.origin.y, f.size.width, f.size.height });
        }
        if (unreadView) {
            auto f = unreadView->frame();
            unreadView->setFrame({ body.maxX() + 6, f.origin.y, f.size.width, f.size.height });
        }
    }
    if (msg->nPlayStatus() == 1)
        startLoadingAnimation();
    else if (msg->nPlayStatus() == 2)
        startPlayAnimation();
    else
        stopPlayAnimation();
}

platform::Rect ChatAudioView::getMainRect() const
{
    if (!whiteBgView)
        return {};
    auto body = whiteBgView->frame();
    // At sixteen seconds the own body starts at 222 - 92.5 = 129.5, so the width becomes 110.5:
    // the body and the 18 points of speaker room.
    if (own_)
        body.size.width = bounds().size.width - body.origin.x;
    return body;
}

void ChatAudioView::showSpeakFrame(int frame)
{
    if (!speakIcon)
        return;
    if (own_) {
        // Loaded once, on first use, and shared by all own voice views. The index needs a frame
        // that is not negative.
        static const std::shared_ptr<platform::Image> frames[] = { bundleImage("icon_voice_me_new_1.png"),
            bundleImage("icon_voice_me_new_2.png"), bundleImage("icon_voice_me_new_3.png") };
        speakIcon->setImage(frames[frame % 3]);
    } else {
        static const std::shared_ptr<platform::Image> frames[] = { bundleImage("icon_voice_1.png"),
            bundleImage("icon_voice_2.png"), bundleImage("icon_voice_3.png") };
        speakIcon->setImage(frames[frame % 3]);
    }
}

void ChatAudioView::startPlayAnimation()
{
    stopLoadingAnimation();
    playing_ = true;
    // Makes any chain started earlier end at its next step; otherwise a second start would leave
    // two chains changing the picture.
    const unsigned cycle = ++cycle_;
    // Three pictures a second, without end, until stopped.
    auto step = std::make_shared<std::function<void(int)>>();
    std::weak_ptr<ChatAudioView> weak = std::static_pointer_cast<ChatAudioView>(sharedFromThis());
    *step = [weak, cycle, weakStep = std::weak_ptr<std::function<void(int)>>(step)](int frame) {
        auto self = weak.lock();
        if (!self || self->cycle_ != cycle)
            return;
        self->showSpeakFrame(frame);
        // The step knows itself only weakly, since a strong pointer in its own capture would never
        // be freed. The scheduled call holds it strongly until the next picture.
        if (auto next = weakStep.lock())
            platform::RunLoop::main().schedule(1.0 / 3, [next, frame] { (*next)(frame + 1); });
    };
    setAssociatedObject("speakCycle", step);
    (*step)(0);
}

void ChatAudioView::stopPlayAnimation()
{
    stopLoadingAnimation();
    playing_ = false;
    // A step already scheduled is not cancelled; it finds another number here and ends without
    // touching the picture.
    ++cycle_;
    setAssociatedObject("speakCycle", nullptr);
    showSpeakFrame(2);
}

void ChatAudioView::startLoadingAnimation()
{
    if (!loadingView && speakIcon) {
        loadingView = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::Gray);
        // Copies the speaker's frame as it is now, which is why setAudioMsg finishes the layout
        // before it chooses an animation.
        loadingView->setFrame(speakIcon->frame());
        addSubview(loadingView);
    }
    if (speakIcon)
        speakIcon->setHidden(true);
    if (loadingView) {
        loadingView->setHidden(false);
        loadingView->startAnimating();
    }
}

void ChatAudioView::stopLoadingAnimation()
{
    if (loadingView) {
        loadingView->stopAnimating();
        // Removed rather than hidden, so the next loading makes a new spinner where the speaker is
        // by then.
        loadingView->removeFromSuperview();
        loadingView.reset();
    }
    if (speakIcon)
        speakIcon->setHidden(false);
}
