/*
 * Builds a dimmed overlay with a sliding board that embeds the compose form, and closes it when
 * the form reports a sent task or agrees to cancel. The request's values have to be set before the
 * view loads, because viewDidLoad hands them to the form. The first appearance slides the board
 * in, and after that layout passes and keyboard notices place it again from bottomInset_. The
 * flags shown_ and dismissing_ bracket the time in which placeBoard may move the board, so that
 * neither slide is disturbed.
 */
#include "projects/KVDCardboardComposer.h"

#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/View.h"
#include "projects/KVDComposeTaskViewController.h"
#include "tasks/KVDProject.h"
#include "tasks/TaskScreenRequests.h"

KVDCardboardComposer::KVDCardboardComposer() : QZViewController("KVDCardboardComposer")
{
    // The screen below stays in sight behind the dimming.
    setModalPresentationStyle(platform::ModalPresentationStyle::OverFullScreen);
}

KVDCardboardComposer::~KVDCardboardComposer()
{
    // The observers are registered under this address, so they have to go before the address can
    // be reused.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<KVDCardboardComposer> KVDCardboardComposer::create(const CardboardComposerRequest& request)
{
    auto composer = std::make_shared<KVDCardboardComposer>();
    composer->setProject(request.project);
    composer->setParentTaskId(request.parentTaskId);
    composer->setBlock(request.block);
    return composer;
}

void KVDCardboardComposer::registerScreen()
{
    ScreenFactoryRegistry::registerFactory<CardboardComposerRequest>(kClassName,
        [](const CardboardComposerRequest& request) -> std::shared_ptr<platform::ViewController> { return create(request); });
}

void KVDCardboardComposer::setProject(const std::shared_ptr<KVDProject>& project)
{
    // The screen works on its own copy, so replacing or editing the caller's object later does not
    // reach it.
    project_ = project ? project->copy() : nullptr;
}

void KVDCardboardComposer::viewDidLoad()
{
    QZViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(platform::Color::clear());
    const platform::Rect bounds = root->bounds();
    // The handlers below are stored in controls this screen owns; a strong pointer in them would
    // form a cycle and the screen would never be freed.
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    auto screen = [weak] { return std::dynamic_pointer_cast<KVDCardboardComposer>(weak.lock()); };

    shadowView_ = std::make_shared<platform::View>(bounds);
    shadowView_->setBackgroundColor(platform::Color::rgb(0, 0, 0, 128.0 / 255));
    shadowView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    shadowView_->setAlpha(0);
    root->addSubview(shadowView_);

    // The column card in its composing look: the form over the content and
    // the OK and cancel bar at the bottom.
    board_ = std::make_shared<platform::View>(platform::Rect(kMargin, bounds.height(), bounds.width() - 2 * kMargin, bounds.height()));
    board_->setBackgroundColor(platform::Color::rgb(255, 255, 255, 0.85));
    board_->setCornerRadius(4);
    board_->setClipsToBounds(true);
    board_->setAccessibilityIdentifier("KVDCardboardComposerBoard");
    // The board's top starts at the screen's bottom edge, out of sight until placeBoard moves it
    // up.
    root->addSubview(board_);

    taskComposer_ = std::make_shared<KVDComposeTaskViewController>();
    taskComposer_->setProject(project_);
    taskComposer_->setParentTaskId(parentTaskId_);
    // The sub-task is tied to its parent task and to no board, so the form sends an empty board
    // id.
    taskComposer_->setParentBoardId({});
    addChildViewController(taskComposer_);
    auto form = taskComposer_->view();
    // The form takes what the bar leaves and stretches with the board, while the bar keeps its
    // height. On a screen 667 high the form starts at 617 and becomes 587 once placeBoard makes
    // the board 637 high.
    form->setFrame({ 0, 0, board_->bounds().width(), board_->bounds().height() - kBarHeight });
    form->setBackgroundColor(platform::Color::rgb(0xEA, 0xEE, 0xF0));
    form->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    board_->addSubview(form);
    taskComposer_->didMoveToParentViewController(this);

    bottomBar_ = std::make_shared<platform::View>(
        platform::Rect(0, board_->bounds().height() - kBarHeight, board_->bounds().width(), kBarHeight));
    bottomBar_->setBackgroundColor(platform::Color::whiteColor());
    bottomBar_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleTopMargin);
    board_->addSubview(bottomBar_);
    const double half = board_->bounds().width() / 2;
    auto cancel = std::make_shared<platform::Button>(platform::Rect(0, 0, half, kBarHeight));
    cancel->setTitle(kCancelTitle);
    cancel->setTitleColor(platform::Color::rgb(153, 153, 153));
    cancel->addTarget(platform::ControlEvent::TouchUpInside, [screen](platform::Control&) {
        if (auto self = screen())
            self->cancelButtonClicked();
    });
    bottomBar_->addSubview(cancel);
    okButton_ = std::make_shared<platform::Button>(platform::Rect(half, 0, half, kBarHeight));
    okButton_->setTitle(kOkTitle);
    okButton_->setTitleColor(platform::Color::rgb(26, 179, 148));
    okButton_->addTarget(platform::ControlEvent::TouchUpInside, [screen](platform::Control&) {
        if (auto self = screen())
            self->okButtonClicked();
    });
    bottomBar_->addSubview(okButton_);

    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, platform::kKeyboardWillShowNotification, [screen](const platform::Notification& n) {
        if (auto self = screen())
            self->keyboardWillShow(n);
    });
    center.addObserver(this, platform::kKeyboardWillHideNotification, [screen](const platform::Notification& n) {
        if (auto self = screen())
            self->keyboardWillHide(n);
    });
}

void KVDCardboardComposer::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    // The screen appears again after something presented over it goes away; the slide and the
    // focus belong to the first time only.
    if (shown_)
        return;
    // Set before the animation, so that a layout pass or keyboard notice during it may already
    // place the board.
    shown_ = true;
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    platform::View::animate(
        kSlideSeconds,
        [this] {
            shadowView_->setAlpha(1);
            placeBoard();
        },
        [weak](bool) {
            auto self = std::dynamic_pointer_cast<KVDCardboardComposer>(weak.lock());
            // The title takes the focus only after the slide, and not when the user has cancelled
            // meanwhile, or the keyboard would rise for a leaving form.
            if (self && !self->dismissing_ && self->taskComposer_->titleField())
                self->taskComposer_->titleField()->becomeFirstResponder();
        });
}

void KVDCardboardComposer::viewDidLayoutSubviews()
{
    QZViewController::viewDidLayoutSubviews();
    // Before the first appearance this would put the board in place without its slide, and during
    // dismissal it would pull the board back up.
    if (shown_ && !dismissing_)
        placeBoard();
}

void KVDCardboardComposer::placeBoard()
{
    auto root = view();
    if (!root || !board_)
        return;
    const platform::Rect bounds = root->bounds();
    // With bounds 667 high and a keyboard of 216 the inset is 226 and the board 667 - 20 - 226 =
    // 421 high. A keyboard that leaves no room gives 0, not a negative height.
    const double height = std::max(0.0, bounds.height() - kMargin - bottomInset_);
    board_->setFrame({ kMargin, kMargin, bounds.width() - 2 * kMargin, height });
}

void KVDCardboardComposer::keyboardWillShow(const platform::Notification& notification)
{
    // Set, not added: a second notice leaves the board where the first did.
    bottomInset_ = platform::Keyboard::endFrame(notification).height() + kBottomMargin;
    // The inset is recorded even when the board may not move yet, so the first placeBoard already
    // allows for the keyboard.
    if (dismissing_ || !shown_)
        return;
    platform::View::animate(platform::Keyboard::animationDuration(notification), [this] { placeBoard(); });
}

void KVDCardboardComposer::keyboardWillHide(const platform::Notification& notification)
{
    // Back to the resting gap, whatever height the keyboard had.
    bottomInset_ = kBottomMargin;
    if (dismissing_ || !shown_)
        return;
    platform::View::animate(platform::Keyboard::animationDuration(notification), [this] { placeBoard(); });
}

void KVDCardboardComposer::okButtonClicked()
{
    // The disabled button doubles as the mark of a send in progress, which also covers direct
    // calls to this method.
    if (!taskComposer_ || !okButton_ || !okButton_->isEnabled())
        return;
    // Has to come before the send: with no usable title the form answers inside the call, and
    // disabling afterwards would leave the button dead.
    okButton_->setEnabled(false);
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    taskComposer_->sendIfPossibleAndDo([weak](bool sent, const std::shared_ptr<QRBTask>&) {
        auto self = std::dynamic_pointer_cast<KVDCardboardComposer>(weak.lock());
        if (!self)
            return;
        // Enabled again on failure too, so that the user can correct the form and retry.
        self->okButton_->setEnabled(true);
        if (sent)
            self->dismiss();
    });
}

void KVDCardboardComposer::cancelButtonClicked()
{
    if (!taskComposer_)
        return;
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    // The form has the say: the board goes only when it answers true.
    taskComposer_->cancelIfPossibleAndDo([weak](bool agreed, const std::shared_ptr<QRBTask>&) {
        if (auto self = std::dynamic_pointer_cast<KVDCardboardComposer>(weak.lock()); self && agreed)
            self->dismiss();
    });
}

void KVDCardboardComposer::dismiss()
{
    // A cancel and the reply to a running send can both end up here; without this the owner's
    // block would run twice.
    if (dismissing_)
        return;
    dismissing_ = true;
    // Giving up the focus brings the keyboard-hide notice, which must find dismissing_ already set
    // or it would move the board back into place.
    if (auto field = taskComposer_ ? taskComposer_->titleField() : nullptr)
        field->resignFirstResponder();
    // Held by the completion block, so the screen outlives its slide even if the owner lets go of
    // it.
    auto self = std::static_pointer_cast<KVDCardboardComposer>(sharedFromThis());
    const double screenHeight = view()->bounds().height();
    platform::View::animate(
        kSlideSeconds,
        [this, screenHeight] {
            shadowView_->setAlpha(0);
            board_->setFrame(board_->frame().offsetBy(0, screenHeight));
        },
        [self](bool) { self->dismissViewController(false); });
    // Called here and not from the completion block, so the owner may hear of it while the board
    // is still sliding away.
    if (block_)
        block_();
}
