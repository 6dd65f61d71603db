/*
 * Presents an incoming call with its inviter, a ring tone and buttons to refuse or accept. The
 * session has to be set before the view loads, since the inviter and message are read then.
 * Ringing starts when the screen appears and stops when it is about to disappear, and a timer
 * dismisses a screen left unanswered. Accepting, after a confirmation if another call has people
 * in it, passes the session to a new call screen, and this one takes itself off the navigation
 * stack.
 */
#include "calls/QRBVchatRingingViewController.h"

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "baseViewController/NavigationAddition.h"
#include "calls/QRBVchatSession.h"
#include "calls/QRBVchatStore.h"
#include "calls/QRBVchatUtility.h"
#include "contacts/ContactContactBook.h"
#include "contacts/MLSCircleRemoteImageButtonContactBook.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/devices/AudioFilePlayer.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"

namespace {

// Replaces only the first "%@", so nested calls fill placeholders from left to right: "%@ and %@"
// filled with "A" and then "2" becomes "A and 2". A format without a placeholder comes back
// unchanged.
std::string fill(std::string format, const std::string& value)
{
    const auto at = format.find("%@");
    if (at != std::string::npos)
        format.replace(at, 2, value);
    return format;
}

} // namespace

std::shared_ptr<QRBVchatRingingViewController> QRBVchatRingingViewController::create()
{
    return std::make_shared<QRBVchatRingingViewController>();
}

// False before the first appearance, when no player exists yet, and also when the sound could not
// be loaded.
bool QRBVchatRingingViewController::isRinging() const
{
    return ringPlayer_ && ringPlayer_->isPlaying();
}

void QRBVchatRingingViewController::loadView()
{
    auto root = std::make_shared<platform::View>(platform::MainScreen::bounds());
    const double w = root->bounds().width(), h = root->bounds().height();
    root->setBackgroundColor(platform::Color::rgb(28, 31, 38));
    invitorIconView = std::make_shared<MLSCircleRemoteImageButton>(platform::Rect(w / 2 - 45, 150, 90, 90));
    invitorIconView->setDefaultImage(bundleImage("man100.png"));
    invitorMessageLabel = std::make_shared<platform::Label>(platform::Rect(0, 260, w, 24));
    invitorMessageLabel->setTextAlignment(platform::TextAlignment::Center);
    invitorMessageLabel->setTextColor(platform::Color::whiteColor());
    invitorMessageLabel->setFont(platform::Font::systemFont(17));
    membersCollectionView = std::make_shared<platform::CollectionView>(platform::Rect(w / 2 - 120, 296, 240, 50), std::make_shared<platform::CollectionViewFlowLayout>());
    membersCollectionView->setBackgroundColor(platform::Color::clear());
    hangUpButton = std::make_shared<platform::Button>(platform::Rect(30, h - 145, 80, 80));
    hangUpButton->setImage(bundleImage("vchat_hangup.png"));
    hangUpButton->setBackgroundColor(platform::Color::rgb(230, 67, 64));
    // Half of the 80-point side, which makes the button a circle; the accept button does the same.
    hangUpButton->setCornerRadius(40);
    hangUpButton->setAccessibilityIdentifier("ringingHangUp");
    // Mirrors the other button's margin of 30: on a screen 320 wide it spans 210 to 290.
    pickUpButton = std::make_shared<platform::Button>(platform::Rect(w - 110, h - 145, 80, 80));
    pickUpButton->setImage(bundleImage("vchat_pickup.png"));
    pickUpButton->setBackgroundColor(platform::Color::rgb(37, 190, 105));
    pickUpButton->setCornerRadius(40);
    pickUpButton->setAccessibilityIdentifier("ringingPickUp");
    for (auto& v : std::initializer_list<std::shared_ptr<platform::View>> { invitorIconView, invitorMessageLabel, membersCollectionView, hangUpButton, pickUpButton })
        root->addSubview(v);
    setView(root);
    // The screen owns the buttons and the buttons own these handlers, so a strong pointer in a
    // handler would keep the screen alive for good.
    std::weak_ptr<QRBVchatRingingViewController> weak = std::static_pointer_cast<QRBVchatRingingViewController>(sharedFromThis());
    pickUpButton->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->pickUpButtonClicked();
    });
    hangUpButton->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->hangUpButtonClicked();
    });
}

void QRBVchatRingingViewController::viewDidLoad()
{
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true, false);
    const std::string inviter = session_ ? session_->invitedById : "";
    qrb::sd_setUserId(*invitorIconView, inviter);
    // The invitation's own text wins; the standard sentence with the inviter's name is used only
    // when there is none or no session is set.
    if (session_ && !session_->invitationMessage.empty())
        invitorMessageLabel->setText(session_->invitationMessage);
    else
        invitorMessageLabel->setText(fill(kInvitationFormat, ContactBook::nameFromUserID(inviter)));
}

void QRBVchatRingingViewController::viewDidAppear(bool)
{
    // The player is kept after the first appearance, so a later one starts the same player again.
    // If the sound file is missing, the screen works silently.
    if (!ringPlayer_) {
        if (auto path = platform::Bundle::main().pathForResource("Radar", "m4a"))
            ringPlayer_ = platform::AudioFilePlayer::createWithContentsOfFile(*path);
        if (ringPlayer_)
            ringPlayer_->setNumberOfLoops(-1);
    }
    if (ringPlayer_)
        ringPlayer_->play();
    std::weak_ptr<QRBVchatRingingViewController> weak = std::static_pointer_cast<QRBVchatRingingViewController>(sharedFromThis());
    // The timer is not cancelled when the screen goes away, so it checks for itself on firing: the
    // weak pointer shows whether the screen still exists, and the top-screen test keeps it from
    // dismissing anything while another screen is in front.
    platform::RunLoop::main().schedule(kTimeOutSeconds, [weak] {
        auto self = weak.lock();
        if (self && qrb_getCurrentTopViewController() == self)
            qrb_dismissSafely(*self);
    });
}

// Every way off the screen comes through here, so the button handlers need not stop the sound
// themselves.
void QRBVchatRingingViewController::viewWillDisappear(bool)
{
    if (ringPlayer_)
        ringPlayer_->stop();
}

void QRBVchatRingingViewController::viewDidDisappear(bool)
{
    // Going back never returns to a ringing screen.
    auto navigation = navigationController();
    if (!navigation)
        return;
    // This is a copy, so the erasure below has no effect on the navigation until
    // setViewControllers is called. With a call screen pushed on top, home, ringing, call becomes
    // home, call.
    auto stack = navigation->viewControllers();
    const auto before = stack.size();
    std::erase_if(stack, [this](const std::shared_ptr<platform::ViewController>& c) { return c.get() == this; });
    // The stack is written back only if this screen was really in it, and never as an empty list.
    if (stack.size() != before && !stack.empty())
        navigation->setViewControllers(stack, false);
}

void QRBVchatRingingViewController::hangUpButtonClicked()
{
    popOrDismissTop(true);
}

void QRBVchatRingingViewController::pickUpButtonClicked()
{
    auto store = QRBVchatStore::currentStore();
    auto online = store->onlineSession();
    // Only other people count: with no online session, or with the local user alone in it, the
    // list is empty and the call is taken without asking.
    const auto others = online ? qrbvchat_arrayByRemovingLocalUser(online->onlineUserIds()) : std::vector<std::string> {};
    if (others.empty()) {
        handOn();
        return;
    }
    const std::string inviter = session_ ? ContactBook::nameFromUserID(session_->invitedById) : "";
    // The message takes two values, the first person's name and the number of others. With Ann,
    // Bob and Eve in the present call, those are Ann's name and 3.
    auto alert = platform::AlertController::create(fill(kReplaceTitleFormat, inviter),
        fill(fill(kReplaceMessageFormat, ContactBook::nameFromUserID(others.front())), std::to_string(others.size())), platform::AlertControllerStyle::Alert);
    // Has no handler: declining closes the alert and leaves the session where it is.
    alert->addAction(platform::AlertAction::create("不", platform::AlertActionStyle::Cancel));
    std::weak_ptr<QRBVchatRingingViewController> weak = std::static_pointer_cast<QRBVchatRingingViewController>(sharedFromThis());
    alert->addAction(platform::AlertAction::create("嗯", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        if (auto self = weak.lock())
            self->handOn();
    }));
    presentViewController(alert, true);
}

// The call screen takes the session and answers it through the coordinator,
// as an incoming call on the call screen is answered.
void QRBVchatRingingViewController::handOn()
{
    // Checked here and not only before the alert, because the session may have ended while the
    // question was open. Nothing is opened in that case.
    if (!QRBVchatSession::isValid(session_))
        return;
    auto store = QRBVchatStore::currentStore();
    auto screen = QRBVchatSessionViewController::create();
    // The session comes first, since the store calls below receive only the screen and need to
    // find the call through it.
    screen->setSession(session_);
    screen->refreshButtonsWithSettings(store->currentSettings());
    // The new screen is put in the ringing state before the store hears of it, so that the accept
    // step below starts from an unanswered call.
    screen->setStateAnimated(VchatUserStateRinging, false);
    store->sessionViewControllerDidPresent(*screen);
    openViewController(screen);
    // Comes last, once the store knows the screen and it has been opened; the user has already
    // accepted, so the new screen's accept action is triggered for them.
    store->sessionViewControllerPickUpButtonClicked(*screen);
}
