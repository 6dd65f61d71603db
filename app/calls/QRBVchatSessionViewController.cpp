/*
 * Shows a call and keeps the screen in step with its session. Ringing has a scene with pick-up and
 * hang-up buttons; dialing and chatting share one with a grid of tiles, switches and a status
 * line. States, settings and membership changes come in through the feeding methods, while taps go
 * out to the delegate. Tile counts and live status are read from the session when asked for, not
 * stored here. The views are built on the first call of view(), and a state other than 0 must be
 * set before the screen appears, or it dismisses itself.
 */
#include "calls/QRBVchatSessionViewController.h"

#include <algorithm>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/views/QRBUserThumbnailUserId.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/NavigationAddition.h"
#include "calls/QRBVchatCanvasCell.h"
#include "calls/QRBVchatSession.h"
#include "calls/QRBVchatSessionStatusLabelController.h"
#include "calls/QRBVchatStore.h"
#include "calls/QRBVchatUtility.h"
#include "chat/Thread.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QZGroupContactBookViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr unsigned kSmallAvatar = 3;
constexpr double kButtonSide = 80;
constexpr double kSwitchSide = 50;
constexpr double kCornerButtonSide = 30;
// Two lines: the count of people and the duration.
constexpr double kStatusHeight = 36;
const platform::Color kBackground = platform::Color::rgb(28, 31, 38);

// Only the first "%@" is replaced and the inserted value is not searched again, so a name
// containing "%@" stays intact. "%@ people" with "3" gives "3 people"; a format without the
// placeholder comes back unchanged.
std::string replacePlaceholder(std::string format, const std::string& value)
{
    const auto at = format.find("%@");
    if (at != std::string::npos)
        format.replace(at, 2, value);
    return format;
}

std::shared_ptr<platform::Button> roundButton(const std::string& image, platform::Color colour, const std::string& id)
{
    auto button = std::make_shared<platform::Button>(platform::Rect(0, 0, kButtonSide, kButtonSide));
    button->setImage(bundleImage(image));
    button->setBackgroundColor(colour);
    // Half the side, 40 of 80, turns the square into a circle. This holds only while later frames
    // keep the same side, as the scene methods do.
    button->setCornerRadius(kButtonSide / 2);
    button->setAccessibilityIdentifier(id);
    return button;
}

std::shared_ptr<platform::Button> switchButton(const std::string& name, const std::string& id)
{
    auto button = std::make_shared<platform::Button>(platform::Rect(0, 0, kSwitchSide, kSwitchSide));
    button->setImage(bundleImage(name + ".png"));
    // "<name>_on" is the switch drawn lit.
    button->setImage(bundleImage(name + "_on" + ".png"), platform::ControlState::Selected);
    // The same dim colour that paintSwitch gives an unselected switch, so the button looks right
    // before the first settings arrive.
    button->setBackgroundColor(platform::Color::white(1, 0.15));
    button->setAccessibilityIdentifier(id);
    return button;
}

// A switch that is on shows light, one that is off stays dim.
void paintSwitch(platform::Button& button)
{
    button.setBackgroundColor(button.isSelected() ? platform::Color::white(1, 0.9) : platform::Color::white(1, 0.15));
}

// cx is the horizontal centre, but top is the upper edge: cx 200, top 40 and a size of 80 by 80
// give x 160 and y 40.
platform::Rect centredAt(double cx, double top, platform::Size size)
{
    return platform::Rect(cx - size.width / 2, top, size.width, size.height);
}

} // namespace

std::shared_ptr<QRBVchatSessionViewController> QRBVchatSessionViewController::create()
{
    return std::make_shared<QRBVchatSessionViewController>();
}

QRBVchatSessionViewController::~QRBVchatSessionViewController() = default;

// Relies on a shared_ptr already owning the controller, which create() arranges, so it must not be
// used from the constructor.
std::shared_ptr<QRBVchatSessionViewController> QRBVchatSessionViewController::self()
{
    return std::static_pointer_cast<QRBVchatSessionViewController>(sharedFromThis());
}

// Built on the first request and then kept, so each call returns the same object.
// applyLayoutForStateAnimated depends on that, because it compares layout pointers to decide
// whether the grid needs a new one. The layout gets only a weak reference back, since this
// controller owns it and a strong one would keep both alive.
std::shared_ptr<QRBVchatSessionCollectionViewChattingLayout> QRBVchatSessionViewController::collectionViewChattingLayout()
{
    if (!chattingLayout_)
        chattingLayout_ = std::make_shared<QRBVchatSessionCollectionViewChattingLayout>(std::weak_ptr<QRBVchatSessionCollectionViewLayoutDataSource>(self()));
    return chattingLayout_;
}

// Serves as the grid's first layout in loadView. layoutForState answers with the chatting layout,
// so the first state applied replaces this one.
std::shared_ptr<QRBVchatSessionCollectionViewDialingLayout> QRBVchatSessionViewController::collectionViewDialingLayout()
{
    if (!dialingLayout_)
        dialingLayout_ = std::make_shared<QRBVchatSessionCollectionViewDialingLayout>(std::weak_ptr<QRBVchatSessionCollectionViewLayoutDataSource>(self()));
    return dialingLayout_;
}

// --- Views ---

void QRBVchatSessionViewController::loadView()
{
    auto root = std::make_shared<platform::View>(platform::MainScreen::bounds());
    root->setBackgroundColor(kBackground);
    invitorIcon = std::make_shared<platform::ImageView>();
    invitorIcon->setClipsToBounds(true);
    invitationLabel = std::make_shared<platform::Label>();
    invitationLabel->setTextAlignment(platform::TextAlignment::Center);
    invitationLabel->setTextColor(platform::Color::whiteColor());
    invitationLabel->setFont(platform::Font::systemFont(16));
    invitationCollectionView = std::make_shared<platform::CollectionView>(platform::Rect(), std::make_shared<platform::CollectionViewFlowLayout>());
    invitationCollectionView->setBackgroundColor(platform::Color::clear());
    canvasCollectionView = std::make_shared<platform::CollectionView>(platform::Rect(), collectionViewDialingLayout());
    canvasCollectionView->setBackgroundColor(platform::Color::black());
    canvasCollectionView->setAccessibilityIdentifier("vchatCanvases");
    statusLabel = std::make_shared<platform::Label>();
    statusLabel->setTextAlignment(platform::TextAlignment::Center);
    statusLabel->setTextColor(platform::Color::whiteColor());
    statusLabel->setFont(platform::Font::systemFont(13));
    statusLabel->setNumberOfLines(2);
    statusLabel->setAccessibilityIdentifier("vchatStatus");
    switchesContainer = std::make_shared<platform::View>();
    speakerButtonContainer = std::make_shared<platform::View>();
    videoButtonContainer = std::make_shared<platform::View>();
    audioButtonContainer = std::make_shared<platform::View>();
    toggleSpeakerButton = switchButton("vchat_speaker", "vchatSpeaker");
    toggleVideoButton = switchButton("vchat_video", "vchatVideo");
    toggleMuteButton = switchButton("vchat_mute", "vchatMute");
    speakerButtonContainer->addSubview(toggleSpeakerButton);
    videoButtonContainer->addSubview(toggleVideoButton);
    audioButtonContainer->addSubview(toggleMuteButton);
    for (auto& c : { audioButtonContainer, speakerButtonContainer, videoButtonContainer })
        switchesContainer->addSubview(c);
    pickUpButton = roundButton("vchat_pickup.png", platform::Color::rgb(37, 190, 105), "vchatPickUp");
    hangUpButton = roundButton("vchat_hangup.png", platform::Color::rgb(230, 67, 64), "vchatHangUp");
    dismissButton = std::make_shared<platform::Button>(platform::Rect(0, 0, kCornerButtonSide, kCornerButtonSide));
    dismissButton->setImage(bundleImage("vchat_minimize.png"));
    dismissButton->setAccessibilityIdentifier("vchatDismiss");
    addMemberButton = std::make_shared<platform::Button>(platform::Rect(0, 0, kCornerButtonSide, kCornerButtonSide));
    addMemberButton->setImage(bundleImage("vchat_add_member.png"));
    addMemberButton->setAccessibilityIdentifier("vchatAddMember");
    // Later subviews lie over earlier ones, so the avatar starts on top of the grid and the
    // buttons.
    for (auto& v : std::initializer_list<std::shared_ptr<platform::View>> { canvasCollectionView, statusLabel, switchesContainer,
             invitationLabel, invitationCollectionView, pickUpButton, hangUpButton, dismissButton, addMemberButton, invitorIcon })
        root->addSubview(v);
    setView(root);

    // The buttons are held by this controller, so their handlers keep only a weak reference; a
    // strong one would form a cycle and neither would be freed. "on" turns a member function into
    // a handler that does nothing once the controller is gone.
    std::weak_ptr<QRBVchatSessionViewController> weak = self();
    auto on = [weak](void (QRBVchatSessionViewController::*action)()) {
        return [weak, action](platform::Control&) {
            if (auto s = weak.lock())
                ((*s).*action)();
        };
    };
    pickUpButton->addTarget(platform::ControlEvent::TouchUpInside, on(&QRBVchatSessionViewController::pickUpButtonClicked));
    hangUpButton->addTarget(platform::ControlEvent::TouchUpInside, on(&QRBVchatSessionViewController::hangUpButtonClicked));
    dismissButton->addTarget(platform::ControlEvent::TouchUpInside, on(&QRBVchatSessionViewController::dismissSessionButtonClicked));
    addMemberButton->addTarget(platform::ControlEvent::TouchUpInside, on(&QRBVchatSessionViewController::addMoreMemberButtonClicked));
    // The three switches share one handler that passes the sender on, because toggleStuff flips
    // whichever button was tapped.
    for (auto& b : { toggleSpeakerButton, toggleVideoButton, toggleMuteButton })
        b->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control& sender) {
            if (auto s = weak.lock())
                s->toggleStuff(sender);
        });
}

void QRBVchatSessionViewController::viewDidLoad()
{
    // The cell type has to be registered before the grid asks cellForItem for a tile, which
    // dequeues under this identifier.
    canvasCollectionView->registerCell(QRBVchatCanvasCell::kReuseIdentifier, [] { return std::make_shared<QRBVchatCanvasCell>(); });
    canvasCollectionView->setDataSource(std::weak_ptr<platform::CollectionViewDataSource>(self()));
    canvasCollectionView->setDelegate(std::weak_ptr<platform::CollectionViewDelegate>(self()));
    // placeSharedParts, at the end of this method, derives its positions from the view's width, so
    // the frame must be set first.
    view()->setFrame(platform::MainScreen::bounds());
    statusLabelController_ = std::make_shared<QRBVchatSessionStatusLabelController>();
    statusLabelController_->setStatusLabel(statusLabel);
    std::weak_ptr<QRBVchatSessionViewController> weak = self();
    // Asked each time the status timer fires. When it returns nullopt the label controller writes
    // an empty text and asks again a second later. It has to be in place before the first posted
    // text runs out, or the timer chain stops.
    statusLabelController_->setNextStatusBlock([weak]() -> std::optional<std::string> {
        auto s = weak.lock();
        return s ? s->statusAtThisMoment() : std::nullopt;
    });
    // A long press on the video switch reloads the grid. One press reports several states, so
    // acting on Began alone keeps the reload and the message from repeating when the finger moves
    // or lifts.
    auto press = std::make_shared<platform::LongPressGestureRecognizer>([weak](platform::GestureRecognizer& r) {
        auto s = weak.lock();
        if (!s || r.state() != platform::GestureState::Began)
            return;
        s->refreshCanvasDeep(false);
        AlertBox::showMessage(kRefreshedText, 1);
    });
    toggleVideoButton->addGestureRecognizer(press);
    placeSharedParts();
}

void QRBVchatSessionViewController::viewWillAppear(bool)
{
    // Without a state there is no scene to show, so setStateAnimated has to run before the screen
    // appears. The method does not return here: the bar is still hidden and the delegate is still
    // told.
    if (state_ == 0)
        qrb_dismissSafely(*this);
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true, false);
    if (auto d = delegate())
        d->sessionViewControllerWillAppear(*this);
}

void QRBVchatSessionViewController::viewWillDisappear(bool)
{
    // Undoes the hiding in viewWillAppear, so the other screens of the same navigation controller
    // get their bar back.
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, false);
    if (auto d = delegate())
        d->sessionViewControllerWillDisappear(*this);
}

void QRBVchatSessionViewController::viewDidAppear(bool)
{
    if (auto d = delegate())
        d->sessionViewControllerDidAppear(*this);
}

void QRBVchatSessionViewController::viewDidDisappear(bool)
{
    if (auto d = delegate())
        d->sessionViewControllerDidDisappear(*this);
}

// --- Scenes ---

void QRBVchatSessionViewController::placeSharedParts()
{
    // Each frame is derived from one set earlier, so the order matters. With a width of 400 the
    // grid is a square ending at 400, the status line runs from 410 to 446 and the switches from
    // 456 to 506.
    const double w = view()->bounds().width();
    invitorIcon->setFrame(centredAt(w / 2, 40, { 80, 80 }));
    invitationLabel->setFrame(platform::Rect(0, invitorIcon->frame().maxY() + 20, w, 20));
    invitationCollectionView->setFrame(centredAt(w / 2, invitationLabel->frame().maxY() + 8, { 240, 50 }));
    // Only the size is set for these two; their origins belong to the scene methods, which run
    // afterwards.
    pickUpButton->setFrame(platform::Rect(pickUpButton->frame().origin, { kButtonSide, kButtonSide }));
    hangUpButton->setFrame(platform::Rect(hangUpButton->frame().origin, { kButtonSide, kButtonSide }));
    canvasCollectionView->setFrame(platform::Rect(0, 0, w, w));
    statusLabel->setFrame(platform::Rect(0, canvasCollectionView->frame().maxY() + 10, w, kStatusHeight));
    switchesContainer->setFrame(platform::Rect(0, statusLabel->frame().maxY() + 10, w, kSwitchSide));
    // These positions are relative to switchesContainer, which spans the full width. At 400 wide
    // the centres fall at 100, 200 and 300, and each button then fills its own container from 0,
    // 0.
    audioButtonContainer->setFrame(centredAt(w / 4, 0, { kSwitchSide, kSwitchSide }));
    speakerButtonContainer->setFrame(centredAt(w / 2, 0, { kSwitchSide, kSwitchSide }));
    videoButtonContainer->setFrame(centredAt(w * 3 / 4, 0, { kSwitchSide, kSwitchSide }));
    for (auto& b : { toggleSpeakerButton, toggleVideoButton, toggleMuteButton }) {
        b->setFrame(platform::Rect(0, 0, kSwitchSide, kSwitchSide));
        b->setCornerRadius(kSwitchSide / 2);
        b->setClipsToBounds(true);
    }
    dismissButton->setFrame(platform::Rect(14, 14, kCornerButtonSide, kCornerButtonSide));
    addMemberButton->setFrame(platform::Rect(w - 14 - kCornerButtonSide, 14, kCornerButtonSide, kCornerButtonSide));
}

void QRBVchatSessionViewController::placeRingingScene()
{
    const double w = view()->bounds().width(), h = view()->bounds().height();
    // Measured from the bottom right corner: a view of 400 by 800 gives x 290 and y 655. The
    // hang-up button copies its y from this frame, so this one must be set first.
    pickUpButton->setFrame(platform::Rect(w - 30 - kButtonSide, h - 65 - kButtonSide, kButtonSide, kButtonSide));
    hangUpButton->setFrame(platform::Rect(30, pickUpButton->frame().y(), kButtonSide, kButtonSide));
    // Replaces the top of 40 that placeSharedParts gave the avatar. It now ends at 280, which puts
    // the label at 300 and the list at 328.
    invitorIcon->setFrame(centredAt(w / 2, 200, { 80, 80 }));
    // The invitation stays under the avatar where it moved.
    invitationLabel->setFrame(platform::Rect(0, invitorIcon->frame().maxY() + 20, w, 20));
    invitationCollectionView->setFrame(centredAt(w / 2, invitationLabel->frame().maxY() + 8, { 240, 50 }));
    for (auto& v : std::initializer_list<std::shared_ptr<platform::View>> { invitationLabel, invitorIcon, invitationCollectionView, pickUpButton, hangUpButton })
        v->setAlpha(1);
    // Hiding by alpha lets the change be animated. Each view hidden here is set back to 1 by
    // placeChattingScene, and the reverse holds too, so a view added to one scene's hidden list
    // must be in the other's shown list or it stays invisible.
    for (auto& v : std::initializer_list<std::shared_ptr<platform::View>> { canvasCollectionView, switchesContainer, audioButtonContainer,
             speakerButtonContainer, videoButtonContainer, toggleSpeakerButton, toggleVideoButton, toggleMuteButton, statusLabel, dismissButton, addMemberButton })
        v->setAlpha(0);
}

void QRBVchatSessionViewController::placeChattingScene()
{
    const double w = view()->bounds().width(), h = view()->bounds().height();
    // Centres the buttons in the space below the switches, so placeSharedParts must have placed
    // that row already. In a view of 400 by 800 the row ends at 506, cy is 506 + 147 = 653 and the
    // button's top is 613.
    const double rowBottom = switchesContainer->frame().maxY();
    const double cy = rowBottom + (h - rowBottom) / 2;
    pickUpButton->setFrame(platform::Rect(w / 2 - kButtonSide / 2, cy - kButtonSide / 2, kButtonSide, kButtonSide));
    hangUpButton->setFrame(pickUpButton->frame());
    // Both round buttons now have the same frame, so the one in front gets the taps: hang-up
    // covers pick-up. The avatar is raised last so that nothing covers it on its way to the tile.
    view()->bringSubviewToFront(hangUpButton.get());
    view()->bringSubviewToFront(invitorIcon.get());
    // The inviter's tile in this view's coordinates, used as the avatar's destination. It stays a
    // default rectangle when there is no session or the inviter has no visible tile.
    platform::Rect tile;
    if (session_)
        if (auto cell = cellForUserIdInCollectionView(session_->invitedById))
            tile = cell->convertRect(cell->bounds(), view().get());
    invitorIcon->setFrame(tile);
    for (auto& v : std::initializer_list<std::shared_ptr<platform::View>> { pickUpButton, hangUpButton, canvasCollectionView, switchesContainer,
             audioButtonContainer, speakerButtonContainer, videoButtonContainer, toggleSpeakerButton, toggleVideoButton, toggleMuteButton,
             statusLabel, dismissButton, addMemberButton, invitorIcon })
        v->setAlpha(1);
    invitationLabel->setAlpha(0);
    invitationCollectionView->setAlpha(0);
}

std::shared_ptr<platform::CollectionViewLayout> QRBVchatSessionViewController::layoutForState(unsigned)
{
    // One grid layout serves every state, so the argument has no effect on the result.
    return collectionViewChattingLayout();
}

void QRBVchatSessionViewController::setStateAnimated(unsigned state, bool animated)
{
    // state_ is updated only after the scene has been applied or its animation started, so code
    // called from here still reads the previous state.
    applyLayoutForStateAnimated(state, animated);
    state_ = state;
}

void QRBVchatSessionViewController::applyLayoutForStateAnimated(unsigned state, bool animated)
{
    view();  // loads the views
    auto scene = [this, state] {
        // The shared frames come first because both scenes build on them: one reads the bottom of
        // the switch row, the other overrides the avatar's place. A state other than dialing,
        // chatting or ringing gets the shared frames alone and keeps the current alphas.
        placeSharedParts();
        if (state == VchatUserStateDialing || state == VchatUserStateChatting)
            placeChattingScene();
        else if (state == VchatUserStateRinging)
            placeRingingScene();
    };
    if (animated) {
        std::weak_ptr<QRBVchatSessionViewController> weak = self();
        // Captured by value, so the completion handler goes by the scene this animation was
        // started for and not by whatever state_ holds when it ends.
        const bool ringing = state == VchatUserStateRinging;
        platform::View::animate(kSceneAnimationDuration, scene, [weak, ringing](bool) {
            // The big avatar glides onto the inviter's tile and goes; in the
            // ringing scene it stays.
            if (auto s = weak.lock(); s && !ringing)
                s->invitorIcon->setAlpha(0);
        });
    } else {
        scene();
    }
    // The grid already in place is not reloaded for nothing.
    auto layout = layoutForState(state);
    if (canvasCollectionView->layout() != layout)
        canvasCollectionView->setLayout(layout, animated);
}

// --- Fed by the coordinator ---

void QRBVchatSessionViewController::refreshButtonsWithSettings(const QRBVchatSettings& settings)
{
    // Loads the views if they are not there yet; before that the button pointers are empty.
    view();
    toggleSpeakerButton->setSelected(settings.speakerEnabled);
    toggleVideoButton->setSelected(settings.videoUploadEnabled);
    // The mute button is lit when sound is not sent, the reverse of the setting:
    // audioUploadEnabled false selects it. currentSettings inverts it back, so the two must be
    // changed together.
    toggleMuteButton->setSelected(!settings.audioUploadEnabled);
    // paintSwitch reads the selected flag, so painting has to follow the three assignments above.
    for (auto& b : { toggleSpeakerButton, toggleVideoButton, toggleMuteButton })
        paintSwitch(*b);
}

QRBVchatSettings QRBVchatSessionViewController::currentSettings() const
{
    // The defaults fill the fields that have no switch, and they are the whole answer before the
    // views are loaded. Testing one button is enough because loadView creates all three.
    QRBVchatSettings settings = QRBVchatStore::defaultSettings();
    if (toggleSpeakerButton) {
        settings.speakerEnabled = toggleSpeakerButton->isSelected();
        settings.videoUploadEnabled = toggleVideoButton->isSelected();
        settings.audioUploadEnabled = !toggleMuteButton->isSelected();
    }
    return settings;
}

void QRBVchatSessionViewController::refreshInvitation()
{
    view();
    const std::string inviter = session_ ? session_->invitedById : "";
    qrb::sd_setUserId(invitorIcon, inviter, kSmallAvatar);
    invitorIcon->setCornerRadius(4);
    // A message carried by the session wins; only without one is the text built from the inviter's
    // name.
    if (session_ && !session_->invitationMessage.empty())
        invitationLabel->setText(session_->invitationMessage);
    else
        invitationLabel->setText(replacePlaceholder(kInvitationFormat, ContactBook::nameFromUserID(inviter)));
}

// The flag makes no difference here: both values give a full reload.
void QRBVchatSessionViewController::refreshCanvasDeep(bool)
{
    view();
    // A reload lays the grid out anew from the session as it is now.
    canvasCollectionView->reloadData();
}

bool QRBVchatSessionViewController::validIds(const std::vector<std::string>& ids) const
{
    // An empty list is refused like a list with an empty id, so callers that pass this check have
    // at least one id to work on.
    if (ids.empty())
        return false;
    for (const auto& id : ids)
        if (id.empty())
            return false;
    return true;
}

void QRBVchatSessionViewController::insertUserOfIds(const std::vector<std::string>& userIds)
{
    view();
    if (!validIds(userIds)) {
        AlertBox::showMessage(kBadMemberListText, 1);
        return;
    }
    const auto online = session_ ? session_->onlineUserIds() : std::vector<std::string> {};
    const int n = static_cast<int>(userIds.size());
    const int s = static_cast<int>(online.size());
    const int c = canvasCollectionView->numberOfItems(0);
    // Tiles are inserted singly only if the session already holds the newcomers while the grid
    // still shows the old count: 3 tiles and 1 new id need 4 people online. A collection view
    // requires the count after an insert to equal the old count plus the inserted items, so any
    // other sum takes a full reload.
    if (s != c + n) {
        canvasCollectionView->reloadData();
        return;
    }
    std::vector<platform::IndexPath> paths;
    for (const auto& id : userIds) {
        // A new tile's index is the person's place in the session's online list. If one id is
        // missing there, the whole batch gives way to a reload, because a partial insert would
        // break the sum checked above.
        auto it = std::find(online.begin(), online.end(), id);
        if (it == online.end()) {
            canvasCollectionView->reloadData();
            return;
        }
        paths.push_back(platform::IndexPath::forItem(static_cast<int>(it - online.begin()), 0));
    }
    canvasCollectionView->insertItems(paths);
}

void QRBVchatSessionViewController::deleteUserOfIds(const std::vector<std::string>& userIds)
{
    view();
    if (!validIds(userIds)) {
        AlertBox::showMessage(kBadMemberListText, 1);
        return;
    }
    const int n = static_cast<int>(userIds.size());
    const int s = session_ ? static_cast<int>(session_->onlineUserIds().size()) : 0;
    const int c = canvasCollectionView->numberOfItems(0);
    // The mirror of the insert check: the session must have dropped the leavers while the grid
    // still shows them, as with 4 tiles, 1 leaving and 3 online. Without a session s is 0, so
    // tiles are deleted singly only when all of them go.
    if (s != c - n) {
        canvasCollectionView->reloadData();
        return;
    }
    // The leavers are no longer in the session, so their positions come from the ids held by the
    // tiles on screen. An id without a visible tile makes the list shorter, and the size check
    // then chooses a reload.
    auto paths = indexOfUsersInCollectionView(userIds);
    if (static_cast<int>(paths.size()) != n) {
        canvasCollectionView->reloadData();
        return;
    }
    canvasCollectionView->deleteItems(paths);
}

std::optional<platform::IndexPath> QRBVchatSessionViewController::indexPathForUserIdInCollectionView(const std::string& userId)
{
    // Only visible tiles are searched, so nullopt means "not on screen", not "not in the call".
    // The match uses the id kept in the cell, which can still name someone the session has
    // dropped.
    for (const auto& path : canvasCollectionView->indexPathsForVisibleItems()) {
        auto cell = std::dynamic_pointer_cast<QRBVchatCanvasCell>(canvasCollectionView->cellForItem(path));
        if (cell && cell->userId() == userId)
            return path;
    }
    return std::nullopt;
}

std::vector<platform::IndexPath> QRBVchatSessionViewController::indexOfUsersInCollectionView(const std::vector<std::string>& userIds)
{
    // Paths follow the order of userIds, with ids that were not found left out. Compare sizes
    // before pairing the two lists, as deleteUserOfIds does.
    std::vector<platform::IndexPath> paths;
    for (const auto& id : userIds)
        if (auto path = indexPathForUserIdInCollectionView(id))
            paths.push_back(*path);
    return paths;
}

std::shared_ptr<QRBVchatCanvasCell> QRBVchatSessionViewController::cellForUserIdInCollectionView(const std::string& userId)
{
    auto path = indexPathForUserIdInCollectionView(userId);
    return path ? std::dynamic_pointer_cast<QRBVchatCanvasCell>(canvasCollectionView->cellForItem(*path)) : nullptr;
}

// --- Status ---

void QRBVchatSessionViewController::postStatus(const std::string& text)
{
    // viewDidLoad creates statusLabelController_, so the view has to be loaded before the next
    // line uses it.
    view();
    statusLabelController_->postStatus(text);
}

void QRBVchatSessionViewController::willJoinSession()
{
    postStatus(kJoiningText);
}

void QRBVchatSessionViewController::didJoinSession()
{
    postStatus(kJoinedText);
    // A missing session or thread counts as "not a group" and hides the button. Hiding is separate
    // from alpha, so a later scene that sets the alpha to 1 does not bring the button back.
    const bool group = session_ && session_->thread && session_->thread->isGroup();
    addMemberButton->setHidden(!group);
}

void QRBVchatSessionViewController::prepareToLeaveForEmptySession()
{
    postStatus(kEmptyText);
    // In the chatting scene this button lies exactly under hang-up and would show through each
    // time that one blinks out.
    pickUpButton->setAlpha(0);
    // blinkHangUp keeps scheduling itself, so a second start would add another chain toggling the
    // same button. The flag lets only the first call start one.
    if (!blinking_) {
        blinking_ = true;
        blinkHangUp();
    }
}

void QRBVchatSessionViewController::blinkHangUp()
{
    std::weak_ptr<QRBVchatSessionViewController> weak = self();
    // Each run schedules the next, and the chain ends when the controller is gone and the weak
    // reference no longer locks.
    platform::RunLoop::main().schedule(kBlinkInterval, [weak] {
        auto s = weak.lock();
        if (!s)
            return;
        s->hangUpButton->setAlpha(s->hangUpButton->alpha() == 0 ? 1 : 0);
        s->blinkHangUp();
    });
}

void QRBVchatSessionViewController::didHangUpSession()
{
    postStatus(kGoodbyeText);
    std::weak_ptr<QRBVchatSessionViewController> weak = self();
    // The delay leaves the goodbye text on screen for a while. If the controller has been
    // destroyed by then, the timer does nothing.
    platform::RunLoop::main().schedule(kCloseAfterHangUp, [weak] {
        if (auto s = weak.lock())
            qrb_dismissSafely(*s);
    });
}

std::optional<std::string> QRBVchatSessionViewController::statusAtThisMoment() const
{
    if (!session_)
        return std::nullopt;
    switch (session_->state) {
    case VchatSessionStateJoining: return std::string(kJoiningText);
    // userStateAtThisMoment reads session_ without testing it, so it may be called only behind the
    // null check above.
    case VchatSessionStateJoined: return userStateAtThisMoment();
    case VchatSessionStateDropped: return std::string(kDroppedText);
    case VchatSessionStateHangingUp: return std::string(kHangingUpText);
    default: return std::nullopt;
    }
}

std::string QRBVchatSessionViewController::userStateAtThisMoment() const
{
    auto me = currentUserInfo();
    if (me && me->state() == VchatUserStateDialing)
        return kWaitingText;
    // The count is of the others: with 3 people chatting, this user among them, the text says 2.
    // The line break puts the duration on the second of the label's two lines, and a missing
    // duration leaves that line empty.
    const auto others = qrbvchat_arrayByRemovingLocalUser(session_->chattingUserIds());
    return replacePlaceholder(kChattingFormat, std::to_string(others.size())) + "\n" + session_->sessionDurationDescription().value_or("");
}

// --- User actions ---

void QRBVchatSessionViewController::pickUpButtonClicked()
{
    if (auto d = delegate())
        d->sessionViewControllerPickUpButtonClicked(*this);
}

void QRBVchatSessionViewController::hangUpButtonClicked()
{
    if (auto d = delegate())
        d->sessionViewControllerHangUpButtonClicked(*this);
}

void QRBVchatSessionViewController::dismissSessionButtonClicked()
{
    if (auto d = delegate())
        d->sessionViewControllerDismissButtonClicked(*this);
}

void QRBVchatSessionViewController::toggleStuff(platform::Control& sender)
{
    // Makes the static_cast below valid; a sender that is not a button is ignored.
    if (!dynamic_cast<platform::Button*>(&sender))
        return;
    // The flip comes first because paintSwitch and currentSettings both read the selected flag, so
    // the delegate receives the settings as they are after the tap.
    sender.setSelected(!sender.isSelected());
    paintSwitch(static_cast<platform::Button&>(sender));
    if (auto d = delegate())
        d->sessionViewControllerSettingsDidChangeTo(*this, currentSettings());
}

void QRBVchatSessionViewController::addMoreMemberButtonClicked()
{
    // The picker's parent group is built from the thread's target id, so without a thread there is
    // nothing to choose from.
    if (!session_ || !session_->thread)
        return;
    auto picker = QZGroupContactBookViewController::create();
    picker->setScreenTitle(kAddMembersTitle);
    picker->setParentGroup(Contact::createWithSpecialGroup(Contact::kGroupThreadMember, session_->thread->targetId()));
    picker->setBSelMode(true);
    picker->setBSingleSel(false);
    // The people online are passed both as the selection and as the entries that are not to
    // change. If the conversion yields nothing, the picker starts with an empty selection.
    const auto present = vsvc_convertUserIdsToContacts(session_->onlineUserIds()).value_or(Contact::List {});
    picker->setSelIds(present);
    picker->setSelNoChangedIds(present);
    std::weak_ptr<QRBVchatSessionViewController> weak = self();
    // The picker keeps the callback that uses this, so a strong reference inside it would keep the
    // picker alive through itself.
    std::weak_ptr<QZGroupContactBookViewController> weakPicker = picker;
    picker->setOnOKSel([weak, weakPicker](const Contact::List& chosen) {
        auto s = weak.lock();
        if (!s)
            return;
        // The delegate handles the invitation before the grid is reloaded, so the reload reads the
        // session after any change made during that call.
        if (auto d = s->delegate())
            d->sessionViewControllerDidInviteNewMembersOfIds(*s, vsvc_convertContactsToUserIds(chosen));
        if (auto p = weakPicker.lock())
            qrb_dismissSafely(*p);
        s->refreshCanvasDeep(true);
    });
    openViewController(picker);
}

// --- Tiles ---

int QRBVchatSessionViewController::numberOfItems(platform::CollectionView&, int)
{
    // insertUserOfIds and deleteUserOfIds compare the grid's count with the size of this same
    // list, so all three must keep using onlineUserIds.
    return session_ ? static_cast<int>(session_->onlineUserIds().size()) : 0;
}

std::shared_ptr<platform::CollectionViewCell> QRBVchatSessionViewController::cellForItem(platform::CollectionView& view, const platform::IndexPath& indexPath)
{
    return view.dequeueReusableCell(QRBVchatCanvasCell::kReuseIdentifier, indexPath);
}

void QRBVchatSessionViewController::didSelectItem(platform::CollectionView& view, const platform::IndexPath& indexPath)
{
    view.deselectItem(indexPath, true);
    auto info = userInfoForCellAtIndexPath(indexPath);
    // Only the user's own tile acts on a tap, by asking the delegate to switch the camera; a tap
    // on another tile is just deselected.
    if (info && info->userId() == currentUserId())
        if (auto d = delegate())
            d->sessionViewControllerSwitchCameraButtonClicked(*this);
}

QRBVchatSessionUserInfo::Ptr QRBVchatSessionViewController::currentUserInfo() const
{
    return session_ ? session_->currentUserInfo() : nullptr;
}

std::vector<QRBVchatSessionUserInfo::Ptr> QRBVchatSessionViewController::userInfosForItems(int n) const
{
    // One pass over the session for the whole grid, not one per tile.
    auto online = session_ ? session_->onlineUserInfos() : std::vector<QRBVchatSessionUserInfo::Ptr> {};
    // Makes the result exactly n long: with 3 people online, n 5 appends two null pointers and n 2
    // drops the last record, so callers must expect nulls. The max keeps a negative n from turning
    // into a huge size.
    online.resize(static_cast<std::size_t>(std::max(0, n)));
    return online;
}

QRBVchatSessionUserInfo::Ptr QRBVchatSessionViewController::userInfoForCellAtIndexPath(const platform::IndexPath& indexPath) const
{
    if (!session_)
        return nullptr;
    const auto online = session_->onlineUserInfos();
    // The grid can lag behind the session, so an index past the current list gives null instead of
    // reading out of range.
    if (indexPath.item() < 0 || indexPath.item() >= static_cast<int>(online.size()))
        return nullptr;
    return online[static_cast<std::size_t>(indexPath.item())];
}
