/*
 * Runs this device's calls: it keeps one online session, one current screen and one set of media
 * settings, and turns screen taps, session events and push notices into changes of them. An
 * outgoing call goes from launchWithMessageThread to joinSession; an incoming one goes through
 * ringForNotice and joins when it is picked up. A session becomes the online one after its join
 * has succeeded, in joinedSteps' caller, and a repeating timer then watches for members who are
 * gone. hangUpCurrentSessionThenDo lets the session leave its channel, runs endOfCallSteps and
 * then whatever the caller wanted next.
 */
#include "calls/QRBVchatStore.h"

#include <mutex>
#include <random>

#include <nlohmann/json.hpp>

#include "OAAppDelegate.h"
#include "PushDispatchTable.h"
#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "baseViewController/NavigationAddition.h"
#include "calls/QRBVchatCanvasPool.h"
#include "calls/QRBVchatCanvasView.h"
#include "calls/QRBVchatShortcutEntrance.h"
#include "calls/QRBVchatUtility.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "contacts/QZContactDoc.h"
#include "platform/devices/AudioFilePlayer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/MainScreen.h"

namespace {

// Guards the slot that holds the store and nothing inside the store: its fields are read and
// written without this lock.
std::mutex storeLock;

std::shared_ptr<QRBVchatStore>& storeSlot()
{
    // A local static is built at its first use, so code that runs while other static objects are
    // being set up still finds a constructed slot.
    static std::shared_ptr<QRBVchatStore> store;
    return store;
}

// An empty list passes, so callers that need at least one id have to test for that themselves.
bool allNonEmpty(const std::vector<std::string>& ids)
{
    for (const auto& id : ids)
        if (id.empty())
            return false;
    return true;
}

// All or nothing: ["a", 5] gives an empty list with ok false, not a list with just "a". The flag
// is needed because [] gives an empty list too, but with ok true.
std::vector<std::string> textsOf(const Json& payload, bool& ok)
{
    std::vector<std::string> ids;
    ok = payload.is_array();
    if (!ok)
        return ids;
    for (const auto& e : payload) {
        if (!e.is_string()) {
            ok = false;
            return {};
        }
        ids.push_back(e.get<std::string>());
    }
    return ids;
}

} // namespace

std::shared_ptr<QRBVchatStore> QRBVchatStore::currentStore()
{
    std::lock_guard<std::mutex> lock(storeLock);
    auto& store = storeSlot();
    if (!store)
        store = std::make_shared<QRBVchatStore>();
    return store;
}

void QRBVchatStore::resetEverythingStatic()
{
    std::shared_ptr<QRBVchatStore> store;
    {
        std::lock_guard<std::mutex> lock(storeLock);
        // The store is taken out under the lock and reset after it is released. Resetting
        // dismisses screens and hangs up, and if anything on that path asked for currentStore()
        // while the lock was held, the same thread would lock a std::mutex twice. The next call of
        // currentStore() makes a fresh store.
        store = std::move(storeSlot());
        storeSlot().reset();
    }
    if (store)
        store->resetEverything();
}

// The timers hold the store weakly, so one that fired later would do nothing, but the repeating
// one would stay in the run loop for good if it were not cancelled.
QRBVchatStore::~QRBVchatStore()
{
    auto& loop = platform::RunLoop::main();
    if (timer_)
        loop.cancel(timer_);
    if (ringTimer_)
        loop.cancel(ringTimer_);
    if (insertTimer_)
        loop.cancel(insertTimer_);
}

// Makes the session current and listens to it. The session gets a weak pointer, so it does not
// keep the store alive; null clears the online call and registers nothing.
void QRBVchatStore::setOnlineSession(std::shared_ptr<QRBVchatSession> session)
{
    onlineSession_ = std::move(session);
    if (onlineSession_)
        onlineSession_->addDelegate(weak_from_this());
}

std::shared_ptr<QRBVchatCanvasPool> QRBVchatStore::canvasPool()
{
    if (!canvasPool_)
        canvasPool_ = std::make_shared<QRBVchatCanvasPool>();
    return canvasPool_;
}

void QRBVchatStore::setCurrentViewController(const std::shared_ptr<QRBVchatSessionViewController>& screen)
{
    // The delegate is set along with the screen, since several delegate methods act just for the
    // screen that is current. Passing null clears the field and leaves the old screen's delegate
    // as it was.
    currentViewController_ = screen;
    if (screen)
        screen->setDelegate(weak_from_this());
}

std::shared_ptr<QRBVchatShortcutEntrance> QRBVchatStore::shortcutEntrance()
{
    if (!shortcutEntrance_)
        shortcutEntrance_ = QRBVchatShortcutEntrance::create();
    return shortcutEntrance_;
}

// --- Class operations ---

std::string QRBVchatStore::randomSessionId()
{
    static std::random_device device;
    static std::mt19937 generator(device());
    // Without arguments the distribution covers the whole type, 0 to 4294967295, so an id has
    // between one and ten decimal digits.
    std::uniform_int_distribution<std::uint32_t> digits;
    std::uint32_t value = 0;
    // "0" would name no channel a call can join.
    while (value == 0)
        value = digits(generator);
    return std::to_string(value);
}

QRBVchatSettings QRBVchatStore::defaultSettings()
{
    // Filled in the order of declaration: video download, video upload, audio download, audio
    // upload, speaker. All are on, whereas a QRBVchatSettings made without values has all of them
    // off.
    return { true, true, true, true, true };
}

void QRBVchatStore::adaptCurrentUserInfo(QRBVchatSessionUserInfo* info, const QRBVchatSettings& settings)
{
    if (!info)
        return;
    // The record takes the two upload switches, because it describes what this user sends; what he
    // receives and his speaker do not belong in it.
    info->videoEnabled = settings.videoUploadEnabled;
    info->audioEnabled = settings.audioUploadEnabled;
}

std::shared_ptr<QRBVchatSession> QRBVchatStore::makeSessionWithMessageThread(const std::shared_ptr<Thread>& thread, const std::vector<std::string>& selectedMembers)
{
    // Null is the answer for a missing thread, an empty id anywhere, no signed-in user, a group
    // call with nobody chosen, or a one-to-one thread with two or more chosen people.
    const std::string me = currentUserId();
    if (!thread || !allNonEmpty(selectedMembers) || me.empty() || thread->targetId().empty())
        return nullptr;
    if (thread->isGroup() && selectedMembers.empty())
        return nullptr;
    if (thread->isUserType() && selectedMembers.size() >= 2)
        return nullptr;
    std::vector<std::string> members = selectedMembers;
    // In a one-to-one thread the selection is replaced: with target "7" and this user "3" the
    // members are "7" and "3", whatever was selected. In a group they are exactly the selected
    // ones.
    if (thread->isUserType())
        members = { thread->targetId(), me };
    auto session = std::make_shared<QRBVchatSession>();
    session->createdById = me;
    session->invitedById = me;
    session->setObjectId(randomSessionId());
    session->thread = qrbvchat_copyThread(*thread);
    session->needPushSesionCreationNotification = true;
    // Marks the people this device answers for: when one of them joins,
    // vchatSessionDidJoinUserOfId sends out who is still ringing and takes the id off this set.
    session->responsibleInvitedIds.insert(members.begin(), members.end());
    session->insertNewMembersIntoSessionAsMembersBeingCalled(members);
    session->prepareCurrentUserInfoIfNeeded([](QRBVchatSessionUserInfo& info) {
        info.setState(VchatUserStateDialing);
        adaptCurrentUserInfo(&info, defaultSettings());
    });
    return session;
}

std::optional<Json> QRBVchatStore::invitationMessageForSession(const std::shared_ptr<QRBVchatSession>& session)
{
    if (!session || session->objectId().empty() || !session->thread || currentUserId().empty())
        return std::nullopt;
    // The ids are all members of the call, not just the ones a notice is aimed at. invitedById
    // below is the signed-in user and not the session's own inviter, so whoever adds people to a
    // call is named as the one who invited them.
    const auto ids = session->allUserIds();
    return Json {
        { "sessionId", session->objectId() },
        { "userIds", ids },
        { "chatId", session->thread->targetId() },
        { "chatType", session->thread->targetType() },
        { "invitedById", currentUserId() },
        { "sessionType", std::to_string(session->type) },
        { "action", "0" },
    };
}

// Returns true when the app delegate took the notice. joinedSteps relies on the result to keep a
// refused notice for later, so callers that care have to read it and not the block.
bool QRBVchatStore::pushSessionCreatedNotificationForSession(const std::shared_ptr<QRBVchatSession>& session, std::function<void(bool)> block)
{
    auto info = invitationMessageForSession(session);
    if (!info || session->allUserIds().empty())
        return false;
    auto app = OAAppDelegate::currentAppDelegate();
    const Json content = { { "sessionInfo", *info }, { "targetIds", session->allUserIds() } };
    const bool published = app && app->pushVchatCreatedNotificationWithParam(content);
    if (block)
        block(true);
    return published;
}

void QRBVchatStore::pushSessionUpdatedNotificationForSession(const std::shared_ptr<QRBVchatSession>& session,
    const std::vector<std::string>& newlySelectedMemberIds, std::function<void(bool)> block)
{
    auto info = invitationMessageForSession(session);
    if (!info || newlySelectedMemberIds.empty())
        return;
    // Just the newly chosen people are addressed, while the session info still lists everybody, so
    // that the new ones learn who is in the call.
    if (auto app = OAAppDelegate::currentAppDelegate())
        app->pushVchatInvitedNotificationWithParam({ { "sessionInfo", *info }, { "targetIds", newlySelectedMemberIds } });
    if (block)
        block(true);
}

// --- Start-up ---

void QRBVchatStore::load()
{
    // The address of this static is what identifies the observer; being static, it stays the same
    // and unique for the life of the process.
    static const int token = 0;
    for (const char* name : { kVchatReceivedSessionCreationNotification, kVchatReceivedSessionInvitationNotification }) {
        // Removing the earlier registration first makes a second load() harmless. Without it each
        // notice would be handled twice.
        stopObservingNotification(name, &token);
        observeNotification(name, &token, [](const platform::Notification& notification) {
            currentStore()->launchRingerWithNotification(notification.userInfo);
        });
    }
}

// --- Starting calls ---

std::shared_ptr<QRBVchatSessionViewController> QRBVchatStore::currentOrNewScreen()
{
    if (auto screen = currentViewController())
        return screen;
    // The new screen is not made current here. The caller does that, after it has set the session
    // and the state.
    auto screen = QRBVchatSessionViewController::create();
    screen->refreshButtonsWithSettings(currentSettings_);
    screen->setDelegate(weak_from_this());
    return screen;
}

void QRBVchatStore::launchWithMessageThread(const std::shared_ptr<Thread>& thread, const std::vector<std::string>& selectedMembers)
{
    auto session = makeSessionWithMessageThread(thread, selectedMembers);
    if (!session)
        return;
    // Remembered before the hang-up, which clears onlineSession_ at once. Asked again at the end
    // of the method, the test would say that there is no call, and the new session would be joined
    // there as well as in the callback.
    const bool replacing = QRBVchatSession::isValid(onlineSession_);
    if (replacing) {
        std::weak_ptr<QRBVchatStore> weak = weak_from_this();
        // Weak on purpose: the screen holds the session from setSession on. If the screen has let
        // it go by the time the old call has ended, the join is skipped.
        std::weak_ptr<QRBVchatSession> weakSession = session;
        hangUpCurrentSessionThenDo([weak, weakSession] {
            auto self = weak.lock();
            auto s = weakSession.lock();
            if (self && s)
                self->joinSession(s);
        });
    }
    // The screen is current before the join starts, so that it shows the
    // join under way.
    auto screen = currentOrNewScreen();
    screen->setSession(session);
    // The state is set before the screen is opened and without animation, so that the user first
    // sees it in its dialing form.
    screen->setStateAnimated(VchatUserStateDialing, false);
    setCurrentViewController(screen);
    openViewController(screen);
    if (!replacing)
        joinSession(session);
}

void QRBVchatStore::checkAndAlertWhenCurrentSessionExistsAndTryToPresentCurrentSessionDoOnInsist(std::function<void()> block,
    const std::shared_ptr<QRBVchatSession>& newSessionToLaunch)
{
    auto store = currentStore();
    auto online = store->onlineSession();
    // No valid call, or a call to the very session that is already online, needs no question, and
    // the block runs at once. Otherwise it runs just when the user chooses to replace the running
    // call, after that call has been hung up.
    if (!QRBVchatSession::isValid(online) || (newSessionToLaunch && newSessionToLaunch->objectId() == online->objectId())) {
        if (block)
            block();
        return;
    }
    auto alert = platform::AlertController::create(kGuardTitle, "", platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create(kGuardCancel, platform::AlertActionStyle::Cancel));
    std::weak_ptr<QRBVchatStore> weak = store;
    // The new call joins once the engine has left the old channel: the
    // engine has one channel at a time.
    alert->addAction(platform::AlertAction::create(kGuardReplace, platform::AlertActionStyle::Default, [weak, block](platform::AlertAction&) {
        if (auto s = weak.lock())
            s->hangUpCurrentSessionThenDo(block);
    }));
    alert->addAction(platform::AlertAction::create(kGuardJump, platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        if (auto s = weak.lock())
            s->launchCurrentSession();
    }));
    if (auto top = topMostViewController())
        top->presentViewController(alert, true);
}

void QRBVchatStore::launchCurrentSession()
{
    // Reached by tapping the floating button, among other ways, so the call may have ended in the
    // meantime; a short message is then shown and no screen opens.
    if (!QRBVchatSession::isValid(onlineSession_)) {
        AlertBox::showMessage(kNoCallText, 1);
        return;
    }
    // Reads the field and not shortcutEntrance(), which would create a button just to take it
    // away.
    if (shortcutEntrance_)
        shortcutEntrance_->deactivate();
    auto screen = currentOrNewScreen();
    // The screen may be new, because leaving the call screen clears the current one. Session,
    // settings and state are therefore all set again before it opens.
    screen->setSession(onlineSession_);
    screen->refreshButtonsWithSettings(currentSettings_);
    screen->setStateAnimated(VchatUserStateChatting, false);
    setCurrentViewController(screen);
    openViewController(screen);
}

// --- Joining ---

void QRBVchatStore::startLocalVideo()
{
    auto canvas = std::make_shared<QRBVchatCanvasView>(platform::Rect(100, 100, 100, 100));
    auto frame = canvas->frame();
    // Puts the lower edge 10 points above the bottom of the screen: with a height of 800 and a
    // canvas of 100 the origin is at 690.
    frame.origin.y = platform::MainScreen::bounds().maxY() - 10 - frame.height();
    canvas->setFrame(frame);
    canvas->setupForLocalUser();
}

void QRBVchatStore::joinSession(const std::shared_ptr<QRBVchatSession>& session)
{
    if (!session)
        return;
    // Every call starts with the microphone and the camera on, as a new
    // call's own record says; a mute or a dark camera of the last call does
    // not carry over. The speaker stays as the user chose it.
    const auto defaults = defaultSettings();
    // Copies just the two upload switches and not the whole default record, which would also turn
    // the speaker back on.
    currentSettings_.audioUploadEnabled = defaults.audioUploadEnabled;
    currentSettings_.videoUploadEnabled = defaults.videoUploadEnabled;
    startLocalVideo();
    if (auto screen = currentViewController()) {
        screen->refreshButtonsWithSettings(currentSettings_);
        screen->willJoinSession();
    }
    // The answer holds the store and the session strongly, so both last until the join has
    // succeeded or failed, even if the store's slot has been emptied meanwhile.
    auto self = shared_from_this();
    session->joinThenDo([self, session](const std::optional<std::string>& error, bool ok, int) {
        if (ok) {
            // The session goes online before joinedSteps runs, so that events it raises from then
            // on pass the comparison with onlineSession_.
            self->setOnlineSession(session);
            self->joinedSteps(session);
        } else {
            self->joinFailed(session, error.value_or(""));
        }
    });
}

// A join that failed or never came leaves nobody waiting: the text shows for
// two seconds, then the call is left and its screen closes.
void QRBVchatStore::joinFailed(const std::shared_ptr<QRBVchatSession>& session, const std::string& error)
{
    auto screen = currentViewController();
    // A screen that has moved on to another session must not show this call's error, nor be closed
    // for it; the error then appears in a message box.
    if (screen && screen->session() != session)
        screen = nullptr;
    if (screen)
        screen->postStatus(error);
    else
        AlertBox::showMessage(error, kJoinFailureSeconds);
    std::weak_ptr<QRBVchatStore> weak = weak_from_this();
    std::weak_ptr<QRBVchatSessionViewController> weakScreen = screen;
    // The closure holds the session strongly, since after a failed join nobody else may be keeping
    // it until the hang-up.
    platform::RunLoop::main().schedule(kJoinFailureSeconds, [weak, weakScreen, session] {
        auto self = weak.lock();
        if (!self)
            return;
        // A session that has gone idle by now has nothing left to leave.
        if (session->state != VchatSessionStateIdle)
            session->hangUpThenDo(nullptr);
        if (auto screen = weakScreen.lock()) {
            // In those seconds another screen may have become current. The field is cleared just
            // when it still names the failed call's screen, while that screen is dismissed in
            // either case.
            if (self->currentViewController() == screen)
                self->currentViewController_.reset();
            qrb_dismissSafely(*screen);
        }
    });
}

void QRBVchatStore::joinedSteps(const std::shared_ptr<QRBVchatSession>& session)
{
    // A timer that still runs from an earlier call is kept. Starting a second one would make each
    // check run twice per interval, and the first could no longer be cancelled.
    if (!timer_) {
        std::weak_ptr<QRBVchatStore> weak = weak_from_this();
        timer_ = platform::RunLoop::main().scheduleRepeating(kTimerInterval, [weak] {
            if (auto self = weak.lock())
                self->timerFired();
        });
    }
    startLocalVideo();
    session->joinDate = platform::RunLoop::main().now();
    if (auto me = session->currentUserInfo())
        me->setState(VchatUserStateChatting);
    if (session->needPushSesionCreationNotification) {
        // A notice the push channel could not take goes out once it is back,
        // while somebody is still being rung.
        if (!pushSessionCreatedNotificationForSession(session, nullptr) && invitationMessageForSession(session))
            pendingNotice_ = session;
        // Cleared whether or not the notice went out, so a later pass through here does not
        // announce the call again; a notice that was refused lives on in pendingNotice_.
        session->needPushSesionCreationNotification = false;
    }
    session->applySettings(currentSettings_);
    // The screen comes last, when the user's state, the join time and the settings are already in
    // the session it draws from.
    if (auto screen = currentViewController()) {
        screen->didJoinSession();
        screen->refreshButtonsWithSettings(currentSettings_);
        screen->refreshCanvasDeep(false);
    }
}

void QRBVchatStore::retryPendingNotice()
{
    // Runs on each tick of the session timer. The notice is dropped when its call is no longer
    // online or nobody in it is ringing, and it stays for the next tick while the push channel is
    // down.
    if (!pendingNotice_)
        return;
    if (pendingNotice_ != onlineSession_ || pendingNotice_->ringingUserIds().empty()) {
        pendingNotice_.reset();
        return;
    }
    auto app = OAAppDelegate::currentAppDelegate();
    if (!app || !app->isMqttConnected())
        return;
    // Taken out of the field before it is sent, so this path sends a kept notice once.
    auto session = std::move(pendingNotice_);
    pendingNotice_.reset();
    pushSessionCreatedNotificationForSession(session, nullptr);
}

// --- Ringing ---

void QRBVchatStore::launchRingerWithNotification(const Json& content)
{
    ringForNotice(content, false);
}

// Decides whether a notice may ring, and shows the ringing screen if so. An inviter the directory
// does not know is looked up once: the second pass comes with inviterLookedUp true, and if he is
// still unknown the notice is dropped instead of starting another synchronisation.
void QRBVchatStore::ringForNotice(const Json& content, bool inviterLookedUp)
{
    auto session = QRBModel::objectWithDictionary<QRBVchatSession>(content);
    if (!session)
        return;
    const std::string me = currentUserId();
    if (auto mine = session->userInfoForUserIdMakeOneIfNil(me, true))
        mine->setState(VchatUserStateRinging);
    if (auto inviter = session->userInfoForUserIdMakeOneIfNil(session->invitedById, true))
        inviter->setState(VchatUserStateRinging);
    // A creation notice is addressed to all members of the call, the one who started it included,
    // so this user's own invitation can come back to him and must not ring.
    if (!QRBVchatSession::isValid(session) || session->invitedById == me)
        return;
    // When people are added, the notice again goes to all members. For those already in the call
    // it carries the id of their online session and is ignored.
    if (onlineSession_ && session->objectId() == onlineSession_->objectId())
        return;
    // Only a colleague of the directory who is among the call's members may
    // make this device ring.
    const auto listed = session->debugRequestData().value("userIds", Json::array());
    bool inviterListed = false;
    // The list comes from outside, so its type is tested first and entries that are not texts are
    // passed over.
    if (listed.is_array())
        for (const auto& id : listed)
            inviterListed = inviterListed || (id.is_string() && id.get<std::string>() == session->invitedById);
    if (!inviterListed)
        return;
    const auto inviter = vsvc_convertUserIdsToContacts({ session->invitedById }).value_or(Contact::List {});
    if (inviter.empty() && !inviterLookedUp) {
        // A colleague added since the directory's last synchronisation is
        // real: the directory learns of him before the call is judged.
        std::weak_ptr<QRBVchatStore> weak = weak_from_this();
        // The content is copied into the closure, because the reference given to this method may
        // be gone when the synchronisation ends.
        QZContactDoc::instance().synchronizeContactThenDo([weak, content] {
            if (auto self = weak.lock())
                self->ringForNotice(content, true);
        });
        return;
    }
    if (inviter.empty() || (inviter[0]->contactType() != Contact::kTypeUser && inviter[0]->contactType() != Contact::kTypeUnknown))
        return;
    // Read before currentOrNewScreen, since it decides what follows: a screen already in use
    // changes to the ringing scene with animation, while a new one is made current and presented.
    auto existing = currentViewController();
    auto screen = currentOrNewScreen();
    screen->setSession(session);
    screen->refreshButtonsWithSettings(currentSettings_);
    screen->setStateAnimated(VchatUserStateRinging, existing != nullptr);
    screen->refreshInvitation();
    if (!existing) {
        setCurrentViewController(screen);
        presentOnTop(screen);
    }
    auto& loop = platform::RunLoop::main();
    // A second notice while the first still rings gets the full ringing time, instead of what is
    // left of the first one's.
    if (ringTimer_)
        loop.cancel(ringTimer_);
    std::weak_ptr<QRBVchatStore> weak = weak_from_this();
    ringTimer_ = loop.schedule(kRingTimeOutSeconds, [weak] {
        if (auto self = weak.lock()) {
            // The timer has fired, so its id is forgotten first; otherwise cleanupRinging would
            // cancel an id that is no longer scheduled.
            self->ringTimer_ = 0;
            self->ringerTimerFired();
        }
    });
    startRinging();
}

void QRBVchatStore::startRinging()
{
    // The player is kept between calls of this method, so a second notice does not start another
    // sound over the first. If the sound file is missing the call rings by its screen alone.
    if (!ringPlayer_) {
        auto path = platform::Bundle::main().pathForResource("Radar", "m4a");
        if (path)
            ringPlayer_ = platform::AudioFilePlayer::createWithContentsOfFile(*path);
        // With -1 the sound repeats until cleanupRinging stops it.
        if (ringPlayer_)
            ringPlayer_->setNumberOfLoops(-1);
    }
    if (ringPlayer_)
        ringPlayer_->play();
}

void QRBVchatStore::cleanupRinging()
{
    // Can be called at any time and more than once: it does nothing for a player or a timer that
    // is not there. Picking up, hanging up, the time-out and a reset all end here.
    if (ringPlayer_) {
        ringPlayer_->stop();
        ringPlayer_.reset();
    }
    if (ringTimer_) {
        platform::RunLoop::main().cancel(ringTimer_);
        ringTimer_ = 0;
    }
}

// An incoming call nobody answered closes: the screen goes back to the
// running call, or away.
void QRBVchatStore::ringerTimerFired()
{
    auto screen = currentViewController();
    // A session on the screen that is not the online one is a call that has not been joined. The
    // time-out then takes the same path as a press of the hang-up button, which also knows how to
    // return to a running call.
    const bool ringingHere = screen && screen->session() && screen->session() != onlineSession_;
    auto me = onlineSession_ ? onlineSession_->currentUserInfo() : nullptr;
    if (screen && (ringingHere || (me && me->state() == VchatUserStateRinging)))
        sessionViewControllerHangUpButtonClicked(*screen);
    cleanupRinging();
}

// --- The screen's delegate ---

void QRBVchatStore::sessionViewControllerWillAppear(QRBVchatSessionViewController& screen)
{
    if (currentViewController().get() == &screen)
        screen.refreshButtonsWithSettings(currentSettings_);
}

void QRBVchatStore::sessionViewControllerDidAppear(QRBVchatSessionViewController& screen)
{
    // A screen can lose its place while it is still being presented, for instance when its call
    // ended in that moment. It closes itself as soon as it has appeared.
    if (currentViewController().get() != &screen)
        qrb_dismissSafely(screen);
}

void QRBVchatStore::sessionViewControllerPickUpButtonClicked(QRBVchatSessionViewController& screen)
{
    auto current = currentViewController();
    // A session that is already online has been picked up before, so a second press changes
    // nothing.
    if (current.get() != &screen || !screen.session() || screen.session() == onlineSession_)
        return;
    auto session = screen.session();
    if (onlineSession_) {
        std::weak_ptr<QRBVchatStore> weak = weak_from_this();
        std::weak_ptr<QRBVchatSessionViewController> weakScreen = current;
        // With another call running, the join waits until that call has left its channel. The
        // session is held strongly here, but the screen weakly: if the screen is gone by then, the
        // call is not joined.
        hangUpCurrentSessionThenDo([weak, weakScreen, session] {
            auto self = weak.lock();
            auto s = weakScreen.lock();
            if (!self || !s)
                return;
            s->applyLayoutForState(VchatUserStateChatting);
            self->joinSession(session);
        });
    } else {
        joinSession(session);
        screen.applyLayoutForState(VchatUserStateChatting);
    }
    // Runs at once in both cases, so the sound stops at the press and not when the old call has
    // finished hanging up.
    cleanupRinging();
}

// Covers three cases. If the screen shows the online call, that call ends; if it shows another one
// while a call is online, the new one is refused and the screen returns to the running call; if no
// call is online, the screen closes.
void QRBVchatStore::sessionViewControllerHangUpButtonClicked(QRBVchatSessionViewController& screen)
{
    // Clearing currentViewController_ below could release the last owner of the screen while its
    // own button handler is still running, so it is held until this method returns.
    auto keep = screen.sharedFromThis();
    if (screen.session() && screen.session()->isEqualToSession(onlineSession_)) {
        std::weak_ptr<QRBVchatSessionViewController> weakScreen = std::static_pointer_cast<QRBVchatSessionViewController>(keep);
        // The one who hangs up sees the goodbye too before the screen goes.
        hangUpCurrentSessionThenDo([weakScreen] {
            if (auto s = weakScreen.lock())
                s->didHangUpSession();
        });
        // From here the store has no current screen, so a hang-up that finishes later does not
        // find this one in endOfCallSteps; the callback above tells it goodbye instead.
        currentViewController_.reset();
    } else if (QRBVchatSession::isValid(onlineSession_)) {
        screen.setSession(onlineSession_);
        screen.applyLayoutForState(VchatUserStateChatting);
        screen.refreshCanvasDeep(false);
    } else {
        qrb_dismissSafely(screen);
        currentViewController_.reset();
    }
    cleanupRinging();
}

void QRBVchatStore::sessionViewControllerDismissButtonClicked(QRBVchatSessionViewController& screen)
{
    qrb_dismissSafely(screen);
    // The call goes on without a current screen. Methods that refresh the screen then skip it, and
    // launchCurrentSession makes a new one when the user returns.
    currentViewController_.reset();
    if (onlineSession_) {
        auto entrance = shortcutEntrance();
        entrance->setSession(onlineSession_);
        entrance->view();
        entrance->activate();
    }
}

void QRBVchatStore::sessionViewControllerSwitchCameraButtonClicked(QRBVchatSessionViewController& screen)
{
    if (currentViewController().get() == &screen && onlineSession_)
        onlineSession_->switchCamera();
}

void QRBVchatStore::sessionViewControllerDidInviteNewMembersOfIds(QRBVchatSessionViewController& screen, const std::vector<std::string>& ids)
{
    // People can be added just from the current screen and to the call that is online; a screen
    // that rings for another session is turned away.
    if (!allNonEmpty(ids) || currentViewController().get() != &screen || !onlineSession_ || screen.session() != onlineSession_)
        return;
    // The new members go in before the notice is pushed, because the notice takes both its member
    // list and its targets from the session.
    onlineSession_->insertNewMembersIntoSessionAsMembersBeingCalled(ids);
    pushSessionCreatedNotificationForSession(onlineSession_, nullptr);
    sendMemberIds(ids, InRoomMessageType::kMembersInvited);
    onlineSession_->responsibleInvitedIds.insert(ids.begin(), ids.end());
}

void QRBVchatStore::sessionViewControllerSettingsDidChangeTo(QRBVchatSessionViewController& screen, const QRBVchatSettings& settings)
{
    // Kept even without a call, for the next screen to start from. joinSession later sets the
    // microphone and camera switches back on, so it is the speaker and the download switches that
    // last.
    currentSettings_ = settings;
    if (onlineSession_) {
        adaptCurrentUserInfo(onlineSession_->currentUserInfo().get(), settings);
        onlineSession_->applySettings(settings);
    }
    screen.refreshCanvasDeep(false);
}

void QRBVchatStore::sessionViewControllerDidPresent(QRBVchatSessionViewController& screen)
{
    auto current = currentViewController();
    // A different screen that was current is closed first, so that two call screens do not stay
    // open together.
    if (current && current.get() != &screen)
        qrb_dismissSafely(*current);
    setCurrentViewController(std::static_pointer_cast<QRBVchatSessionViewController>(screen.sharedFromThis()));
    if (shortcutEntrance_)
        shortcutEntrance_->deactivate();
}

// --- In-room member lists ---

void QRBVchatStore::sendMemberIds(const std::vector<std::string>& ids, const std::string& type)
{
    if (type.empty() || !allNonEmpty(ids) || !onlineSession_)
        return;
    // Cuts the list into runs, each sent as a message of its own. If a run held 3, seven ids would
    // go out as 0 to 2, 3 to 5 and 6 alone; the smaller of the two ends stops the last run at the
    // list's end. An empty list sends nothing.
    for (std::size_t at = 0; at < ids.size(); at += QRBVchatSession::kInRoomRunLength) {
        const auto end = std::min(ids.size(), at + QRBVchatSession::kInRoomRunLength);
        onlineSession_->sendInRoomMessageWithPayload(Json(std::vector<std::string>(ids.begin() + static_cast<long>(at), ids.begin() + static_cast<long>(end))), type);
    }
}

// --- The session's observer ---

void QRBVchatStore::vchatSessoinUserStateUpdated(QRBVchatSession&)
{
    if (auto screen = currentViewController())
        screen->refreshCanvasDeep(false);
}

void QRBVchatStore::vchatSessionConnectionChanged(QRBVchatSession&)
{
    if (auto screen = currentViewController())
        if (auto status = screen->statusAtThisMoment())
            screen->postStatus(*status);
}

void QRBVchatStore::vchatSessionDidJoinUserOfId(QRBVchatSession& session, const std::string& userId)
{
    if (&session != onlineSession_.get() || userId.empty())
        return;
    const std::string me = currentUserId();
    std::vector<std::string> others;
    // The one who joined and this user are left out, so an empty result means that the first other
    // person has arrived. The call then passes from dialing to chatting.
    for (const auto& id : session.onlineUserIds())
        if (id != me && id != userId)
            others.push_back(id);
    auto screen = currentViewController();
    if (userId != me && others.empty()) {
        if (auto mine = session.currentUserInfo())
            mine->setState(VchatUserStateChatting);
        if (screen)
            screen->applyLayoutForState(VchatUserStateChatting);
    }
    // Just the device that invited this member tells the room who is still ringing. The id is then
    // erased, so if he leaves and joins again the list is not sent a second time.
    if (session.responsibleInvitedIds.count(userId)) {
        sendMemberIds(session.ringingUserIds(), InRoomMessageType::kRingingMembers);
        session.responsibleInvitedIds.erase(userId);
    }
    queueTileInsert(userId);
}

// A burst of arrivals (a hundred people joining a meeting) refreshes the
// grid at most once per interval, not once per member; a lone arrival shows
// at once.
void QRBVchatStore::queueTileInsert(const std::string& userId)
{
    pendingInserts_.push_back(userId);
    // A flush is already due and will take this id along with the others.
    if (insertTimer_)
        return;
    auto& loop = platform::RunLoop::main();
    // The time still to wait since the last flush. Were the interval 1, a flush at 10.0 and an
    // arrival at 10.3 would give 0.7, while an arrival at 12.0 gives a negative number and is
    // shown at once.
    const double wait = lastInsertFlush_ + kTileRefreshInterval - loop.now();
    if (wait <= 0) {
        flushTileInserts();
        return;
    }
    std::weak_ptr<QRBVchatStore> weak = weak_from_this();
    insertTimer_ = loop.schedule(wait, [weak] {
        if (auto self = weak.lock()) {
            // Cleared before the flush, so that the next arrival can schedule a new timer.
            self->insertTimer_ = 0;
            self->flushTileInserts();
        }
    });
}

void QRBVchatStore::flushTileInserts()
{
    lastInsertFlush_ = platform::RunLoop::main().now();
    auto ids = std::move(pendingInserts_);
    // A vector that has been moved from is valid but its content is not specified, so it is
    // emptied explicitly before new ids are added.
    pendingInserts_.clear();
    if (auto screen = currentViewController(); screen && !ids.empty())
        screen->insertUserOfIds(ids);
}

void QRBVchatStore::vchatSessionDidLeaveUserOfId(QRBVchatSession&, const std::string& userId)
{
    if (userId.empty())
        return;
    // An id still waiting in the queue has no tile yet. Taking it out of the queue is enough, and
    // asking the screen to delete it would name a tile that was never inserted.
    const bool neverShown = std::erase(pendingInserts_, userId) > 0;
    auto screen = currentViewController();
    if (shouldLeaveForEmptySession()) {
        // The screen is told before the hang-up, while the store still has both the screen and the
        // online call.
        if (screen)
            screen->prepareToLeaveForEmptySession();
        hangUpCurrentSession();
    } else if (screen && !neverShown) {
        screen->deleteUserOfIds({ userId });
    }
}

void QRBVchatStore::vchatSessionDidReceiveInRoomMessageOfType(QRBVchatSession& session, const std::string& type, const Json& payload, const std::string& senderId)
{
    if (&session != onlineSession_.get())
        return;
    bool ok = false;
    // A payload that is not a list of texts is dropped as a whole, before its type or sender is
    // looked at.
    const auto ids = textsOf(payload, ok);
    if (!ok)
        return;
    if (type == InRoomMessageType::kMembersInvited) {
        // Only a member who is in the call may add people to it.
        auto sender = session.userInfoForUserIdMakeOneIfNil(senderId, false);
        if (!sender || sender->state() != VchatUserStateChatting)
            return;
    } else if (type == InRoomMessageType::kRingingMembers) {
        // The list of ringing members is taken once, and just from the one who invited this user.
        // The flag makes a repeated message have no effect.
        if (senderId != session.invitedById || session.alreadyReceivedInitialMessageFromMyInviter)
            return;
        session.alreadyReceivedInitialMessageFromMyInviter = true;
    } else {
        return;
    }
    // The session learns of the members before the screen is asked to insert their tiles, because
    // the tiles are drawn from the session's data.
    session.insertNewMembersIntoSessionAsMembersBeingCalled(ids);
    if (auto screen = currentViewController(); screen && !ids.empty())
        screen->insertUserOfIds(ids);
}

// --- The session timer ---

void QRBVchatStore::timerFired()
{
    ++timerCounter_;
    if (onlineSession_) {
        const auto inactive = onlineSession_->inactiveMembersToRemove();
        if (!inactive.empty()) {
            // Members are marked offline before their tiles go, so that the session's data already
            // agrees with the grid when it changes.
            for (const auto& info : inactive)
                info->setState(VchatUserStateOffline);
            if (auto screen = currentViewController())
                screen->deleteUserOfIds(QRBVchatSessionUserInfo::userIdsForUserInfos(inactive));
        }
    }
    retryPendingNotice();
    // Looks for an empty call on each tick whose number divides by kEmptyCheckEvery; were that 5,
    // on ticks 5, 10 and so on. stopTimer leaves the counter alone, so the first check of a later
    // call can come sooner than a full round.
    if (timerCounter_ % kEmptyCheckEvery == 0 && shouldLeaveForEmptySession())
        hangUpCurrentSession();
}

bool QRBVchatStore::shouldLeaveForEmptySession() const
{
    // Without an online call the answer is false, so callers do not try to hang up a call that is
    // not there.
    if (!onlineSession_)
        return false;
    return qrbvchat_arrayByRemovingLocalUser(onlineSession_->onlineUserIds()).empty();
}

void QRBVchatStore::stopTimer()
{
    if (timer_) {
        platform::RunLoop::main().cancel(timer_);
        // Zero stands for no timer; joinedSteps tests for it before starting one.
        timer_ = 0;
    }
}

// --- Hanging up ---

void QRBVchatStore::hangUpCurrentSessionThenDo(std::function<void()> block)
{
    // The field is emptied before the session starts to leave, so late events of the old call no
    // longer match onlineSession_ and another call can take its place.
    auto session = std::move(onlineSession_);
    onlineSession_.reset();
    if (!session)
        return;
    std::weak_ptr<QRBVchatStore> weak = weak_from_this();
    // Holding the session keeps it alive until it has left its channel. The cleaning up comes
    // before the block, because the block may join a new call and must not have its timer or
    // canvases taken away afterwards.
    session->hangUpThenDo([weak, session, block = std::move(block)](const std::optional<std::string>&, bool) {
        if (auto self = weak.lock())
            self->endOfCallSteps(session);
        if (block)
            block();
    });
}

// The end of one call reaches only what belongs to it: by the time the
// engine has left its channel the screen may already ring for, or show,
// another call (picked up, or ringing while this one hung up), and another
// call may even be online.
void QRBVchatStore::endOfCallSteps(const std::shared_ptr<QRBVchatSession>& ended)
{
    // If a new call is already online, the timer, the canvas pool, the floating button and the
    // kept notice now serve that one and stay.
    const bool anotherOnline = onlineSession_ && onlineSession_ != ended;
    if (!anotherOnline) {
        if (shortcutEntrance_) {
            shortcutEntrance_->deactivate();
            shortcutEntrance_.reset();
        }
        stopTimer();
        onlineSession_.reset();
        canvasPool_.reset();
        pendingNotice_.reset();
    }
    // The screen says goodbye just when it still shows the ended call. If call A has ended while
    // the screen rings for call B, its session is B and it is left alone.
    if (auto screen = currentViewController(); screen && screen->session() == ended) {
        screen->didHangUpSession();
        currentViewController_.reset();
    }
}

std::shared_ptr<Status> QRBVchatStore::sendMessageWithThread(const std::string& text, const std::shared_ptr<Thread>& thread)
{
    if (!thread)
        return nullptr;
    return OAAppDelegate::sendTextMsg(text, qrbvchat_copyThread(*thread));
}

std::vector<std::shared_ptr<Status>> QRBVchatStore::sendMessageToUserIds(const std::string& text, const std::vector<std::string>& userIds)
{
    std::vector<std::shared_ptr<Status>> sent;
    // All ids are tested before the first message goes out, so one empty id means that nothing is
    // sent to anybody. The result can be shorter than the list, because this user's own id and
    // sends that return null are left out.
    for (const auto& id : userIds)
        if (id.empty())
            return sent;
    for (const auto& id : userIds)
        if (auto msg = sendMessageToUserId(text, id))
            sent.push_back(std::move(msg));
    return sent;
}

std::shared_ptr<Status> QRBVchatStore::sendMessageToUserId(const std::string& text, const std::string& userId)
{
    // Nothing is sent for an empty text or id, nor to oneself; null tells the caller so.
    if (text.empty() || userId.empty() || userId == currentUserId())
        return nullptr;
    auto thread = std::make_shared<Thread>();
    thread->setTargetId(userId);
    thread->setTargetType("2");
    return OAAppDelegate::sendTextMsg(text, thread);
}

void QRBVchatStore::resetEverything()
{
    if (auto screen = currentViewController())
        qrb_dismissSafely(*screen);
    if (onlineSession_) {
        // Taken out of the field before the hang-up, and no callback is given: the steps that
        // matter from endOfCallSteps, stopping the timer and removing the floating button, are
        // done right here without waiting for the session.
        auto session = std::move(onlineSession_);
        onlineSession_.reset();
        session->hangUpThenDo(nullptr);
    }
    cleanupRinging();
    stopTimer();
    if (shortcutEntrance_)
        shortcutEntrance_->deactivate();
}
