/*
 * Builds and drives one board column, which shows a task list, a quick task composer, an offer to
 * create a list, or the field that names it. The setters for state, flags, list and width go
 * through setNeedsUpdateConstraints, which recomputes appearance_ at once; preferredHeight and
 * layoutSubviews then combine that cached result with state_. Button taps branch on state_, and
 * accepted actions go to the weakly held delegate, which does the real work on lists and tasks. A
 * column has to come from viewFromNib, since the parts are created there and later methods use
 * them without null checks.
 */
#include "projects/KVDKanbanBoard.h"

#include <algorithm>

#include "SDK/NetClient/FilesOnDisk.h"
#include "projects/KVDBoardImages.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "projects/KVDComposeTaskViewController.h"
#include "projects/KVDGradientView.h"
#include "projects/KVDLabelLikeTextField.h"
#include "projects/KVDScrollWhileDo.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectBoard.h"
#include "tasks/ProjectRules.h"

namespace {

const platform::Color kGreen = platform::Color::hex(0x1AB394);
const platform::Color kGrey = platform::Color::rgb(153, 153, 153);
// Serves as the title's left inset and as the margin on all four sides of the new-list field: 54 -
// 2 * 10 leaves that field 34 points tall.
constexpr double kTitleInset = 10;
// Equal to kTopBarHeight, so the options button is a 44 by 44 square at the right end of the title
// bar.
constexpr double kOptionWidth = 44;
// The bottom shadow shows while this much content is still below.
constexpr double kTableShadowInset = 10;
// Larger than the table's inset: the composer's shadow goes out once no more than 50 points of the
// form remain below.
constexpr double kComposerShadowInset = 50;

// Gives the column's text buttons one font size; the caller still has to attach the action and add
// the button to a view.
std::shared_ptr<platform::Button> barButton(const char* title, platform::Color color)
{
    auto button = std::make_shared<platform::Button>();
    button->setTitle(title);
    button->setTitleColor(color);
    button->titleLabel()->setFont(platform::Font::systemFont(15));
    return button;
}

// The screen that holds a view, for the composer's containment.
std::shared_ptr<platform::ViewController> owningController(const platform::View& view)
{
    // Starts with the view itself and climbs, so the nearest controller wins when several are
    // nested.
    for (const platform::View* v = &view; v; v = v->superview().get())
        if (auto controller = v->viewController())
            return controller;
    // Reached when the column is not yet under any screen; the composer is then shown as a plain
    // subview without a parent controller.
    return nullptr;
}

} // namespace

// Both rights checks ask for the user through this virtual, so a data source can override it to
// have another user's rights apply.
std::string KVDKanbanBoardDataSource::currentUserId() const
{
    return QZUser::currentUser().userId();
}

// Leaves all parts null. They can't be built here, because weak_from_this yields nothing until a
// shared_ptr owns the object.
KVDKanbanBoard::KVDKanbanBoard() = default;

// The null checks cover a column that was constructed but never set up, and one without an open
// composer. A composer already being dismissed is no longer in taskComposer_; its own animation
// completion unregisters it.
KVDKanbanBoard::~KVDKanbanBoard()
{
    // The observations hold nothing of the column, but must not outlive it.
    if (tableView_)
        kvd_unregisterScrollWhileDo(*tableView_);
    if (taskComposer_ && taskComposer_->scrollView())
        kvd_unregisterScrollWhileDo(*taskComposer_->scrollView());
}

std::shared_ptr<KVDKanbanBoard> KVDKanbanBoard::viewFromNib()
{
    // Shared ownership has to exist before awakeFromNib runs, as the button and scroll callbacks
    // made there capture weak_from_this.
    auto board = std::make_shared<KVDKanbanBoard>();
    board->awakeFromNib();
    return board;
}

void KVDKanbanBoard::awakeFromNib()
{
    // The callbacks hold the column weakly because the column owns the buttons that store them; a
    // strong capture would form a cycle and keep both alive. After the column is gone, lock gives
    // null, the cast passes it on, and the callback does nothing.
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<KVDKanbanBoard>(weak.lock()); };
    setCornerRadius(4);
    setClipsToBounds(true);
    setAccessibilityIdentifier("KVDKanbanBoard");

    contentView_ = std::make_shared<platform::View>();
    // Clipping hides the composer's form while it is parked below the content, before it slides in
    // and as it slides out.
    contentView_->setClipsToBounds(true);
    addSubview(contentView_);
    tableView_ = std::make_shared<platform::TableView>();
    tableView_->setBackgroundColor(platform::Color::clear());
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setEstimatedRowHeight(kEstimatedCardHeight);
    contentView_->addSubview(tableView_);
    emptyBoardWarningLabel_ = std::make_shared<platform::Label>();
    emptyBoardWarningLabel_->setText(kEmptyBoardText);
    emptyBoardWarningLabel_->setTextColor(kGrey);
    emptyBoardWarningLabel_->setFont(platform::Font::systemFont(14));
    emptyBoardWarningLabel_->setTextAlignment(platform::TextAlignment::Center);
    // The label is a child of the column, not of contentView_, so its alpha and frame are set
    // apart from the table's.
    addSubview(emptyBoardWarningLabel_);

    // Added after the content, so the bars are drawn above it and get touches first where they
    // overlap.
    topBar_ = std::make_shared<platform::View>();
    addSubview(topBar_);
    topBarTitleField_ = std::make_shared<KVDLabelLikeTextField>();
    topBarTitleField_->setFont(platform::Font::boldSystemFont(15));
    topBar_->addSubview(topBarTitleField_);
    topBarButton_ = std::make_shared<platform::Button>();
    topBarButton_->setImage(kvd_boardImage(KVDKanbanBoardRules::kOptionImage));
    topBarButton_->setTitleColor(kGreen);
    topBarButton_->setAccessibilityIdentifier("KVDKanbanBoardOptions");
    topBarButton_->addTarget(platform::ControlEvent::TouchUpInside, [self](platform::Control&) {
        if (auto board = self())
            board->optionButtonClicked();
    });
    topBar_->addSubview(topBarButton_);

    bottomBar_ = std::make_shared<platform::View>();
    addSubview(bottomBar_);
    addTaskButton_ = barButton(kAddTaskTitle, kGreen);
    addTaskButton_->addTarget(platform::ControlEvent::TouchUpInside, [self](platform::Control&) {
        if (auto board = self())
            board->composeTaskButtonClicked();
    });
    bottomBar_->addSubview(addTaskButton_);
    cancelButton_ = barButton(kCancelTitle, kGrey);
    cancelButton_->addTarget(platform::ControlEvent::TouchUpInside, [self](platform::Control&) {
        if (auto board = self())
            board->cancelButtonClicked();
    });
    bottomBar_->addSubview(cancelButton_);
    okButton_ = barButton(kOkTitle, kGreen);
    okButton_->addTarget(platform::ControlEvent::TouchUpInside, [self](platform::Control&) {
        if (auto board = self())
            board->okButtonClicked();
    });
    bottomBar_->addSubview(okButton_);

    createBoardView_ = barButton(kCreateBoardTitle, kGreen);
    // Replaces the title barButton has just set, so that the constant stays free of the plus sign.
    createBoardView_->setTitle(std::string("+ ") + kCreateBoardTitle);
    createBoardView_->addTarget(platform::ControlEvent::TouchUpInside, [self](platform::Control&) {
        if (auto board = self())
            board->composeBoardButtonClicked();
    });
    addSubview(createBoardView_);
    createBoardTextFieldContainer_ = std::make_shared<platform::View>();
    createBoardTextFieldContainer_->setBackgroundColor(platform::Color::whiteColor());
    addSubview(createBoardTextFieldContainer_);
    createBoardTextField_ = std::make_shared<platform::TextField>();
    createBoardTextField_->setPlaceholder(kCreateBoardPlaceholder);
    createBoardTextField_->setBorderStyle(platform::TextBorderStyle::RoundedRect);
    createBoardTextFieldContainer_->addSubview(createBoardTextField_);

    // The shadow hangs over the content just above the bottom bar.
    shadow_ = std::make_shared<KVDGradientView>();
    shadow_->setColors(platform::Color::black().withAlpha(0.1), platform::Color::clear());
    shadow_->setStartPoint(1);
    shadow_->setEndPoint(0.4);
    // The strip covers the last 10 points of the content; with interaction on it would take taps
    // meant for the cards beneath.
    shadow_->setUserInteractionEnabled(false);
    shadow_->setOpacity(0);
    addSubview(shadow_);
    // Scrolling alone triggers no layout of the column, so the shadow has to follow the table
    // through this observation. The destructor ends it.
    kvd_scrollWhileDo(*tableView_, [self] {
        if (auto board = self())
            board->updateScrollViewShadow(*board->tableView_);
    });

    // The label look must be set before the first state change, since updateAppearance reads it to
    // decide whether the options button may be hidden.
    topBarTitleField_->setLabelLike(true);
    // state_ starts at 0, so this call gets past the equality check and applies the first
    // appearance. It stays last because updateAppearance touches nearly every part created above.
    setStateAnimated(KVDKanbanBoardStateList, false);
}

void KVDKanbanBoard::setStateAnimated(unsigned state, bool animated)
{
    // Setting the current state again does nothing, not even a refresh; call
    // setNeedsUpdateConstraints when only the data has changed.
    if (state == state_)
        return;
    // Stored before the two calls below, as the appearance and the height the parent asks for both
    // derive from it.
    state_ = state;
    setNeedsUpdateConstraints();
    layoutSuperAnimated(animated);
}

// A new state usually means a new height, and that is for the parent to grant, so the parent is
// laid out instead of just this column. Without a parent there is nothing to do yet.
void KVDKanbanBoard::layoutSuperAnimated(bool animated)
{
    auto parent = superview();
    if (!parent)
        return;
    // Only marks the parent; the frames change in its next layout pass, not before this method
    // returns.
    if (!animated) {
        parent->setNeedsLayout();
        return;
    }
    std::weak_ptr<platform::View> weak = parent;
    platform::View::animate(kAnimationSeconds, [weak] {
        if (auto p = weak.lock()) {
            p->setNeedsLayout();
            // The layout has to happen inside the block, for only frame changes made there are
            // animated.
            p->layoutIfNeeded();
        }
    });
}

// A null list is allowed and clears the title. The cards are not touched here; only title and
// appearance follow the new list.
void KVDKanbanBoard::setProjectBoard(const std::shared_ptr<KVDProjectBoard>& list)
{
    projectBoard_ = list;
    topBarTitleField_->setText(list ? list->boardName() : std::string());
    setNeedsUpdateConstraints();
}

void KVDKanbanBoard::setNeedComposeTaskButton(bool on)
{
    needComposeTaskButton_ = on;
    setNeedsUpdateConstraints();
}

void KVDKanbanBoard::setNeedEmptyBoardIndicator(bool on)
{
    needEmptyBoardIndicator_ = on;
    setNeedsUpdateConstraints();
}

void KVDKanbanBoard::setBoardWidth(double width)
{
    if (boardWidth_ == width)
        return;
    boardWidth_ = width;
    // The table has its width before its cards are measured.
    const platform::Rect f = frame();
    // Position and height are kept; the height is the parent's decision, based on preferredHeight.
    setFrame({ f.x(), f.y(), width, f.height() });
    tableView_->setFrame({ 0, 0, width, tableView_->frame().height() });
    setNeedsUpdateConstraints();
}

std::size_t KVDKanbanBoard::shownTaskCount() const
{
    // What the table shows: during a drag a list may show one card more or
    // less than its data holds.
    return tableView_ ? std::size_t(std::max(0, tableView_->numberOfSections())) : 0;
}

// Without a live data source or a project the answer is no, so the right is withheld until both
// are there. The leading :: is needed because this method hides the free function of the same
// name.
bool KVDKanbanBoard::canDeleteBoard() const
{
    auto source = dataSource_.lock();
    auto project = source ? source->project() : nullptr;
    return project && ::canDeleteBoard(*project, source->currentUserId());
}

// Works like canDeleteBoard and likewise answers no while there is no project.
bool KVDKanbanBoard::canRenameBoard() const
{
    auto source = dataSource_.lock();
    auto project = source ? source->project() : nullptr;
    return project && ::canRenameBoard(*project, source->currentUserId());
}

// The appearance is recomputed immediately and only the frames wait for the next layout. Call this
// after the number of cards changes too, or the empty label and the heights keep following the old
// count.
void KVDKanbanBoard::setNeedsUpdateConstraints()
{
    updateAppearance();
    setNeedsLayout();
}

void KVDKanbanBoard::updateAppearance()
{
    // The count comes from the table, not from projectBoard_, so the empty label agrees with what
    // is on screen. The rights are read afresh each time.
    appearance_ = KVDKanbanBoardRules::appearanceFor(state_, needComposeTaskButton_, needEmptyBoardIndicator_, shownTaskCount(),
                                                     canDeleteBoard(), canRenameBoard());
    const auto& a = appearance_;
    setBackgroundColor(platform::Color::whiteColor().withAlpha(0.85));
    topBar_->setBackgroundColor(platform::Color::clear());
    bottomBar_->setBackgroundColor(a.bottomBarClear ? platform::Color::clear() : platform::Color::whiteColor());
    topBar_->setAlpha(a.topBar);
    createBoardView_->setAlpha(a.createBoardView);
    bottomBar_->setAlpha(a.bottomBar);
    addTaskButton_->setAlpha(a.addTaskButton);
    okButton_->setAlpha(a.okButton);
    cancelButton_->setAlpha(a.cancelButton);
    createBoardTextField_->setAlpha(a.createBoardTextField);
    createBoardTextFieldContainer_->setAlpha(a.createBoardTextFieldContainer);
    emptyBoardWarningLabel_->setAlpha(a.emptyBoardWarningLabel);
    contentView_->setAlpha(a.contentView);
    // While renaming, the button stays as "保存" whatever the rights say.
    topBarButton_->setHidden(a.optionsButtonHidden && topBarTitleField_->isLabelLike());
    // A transparent part takes no touches.
    for (const auto& part : std::initializer_list<std::shared_ptr<platform::View>> { topBar_, createBoardView_, bottomBar_,
             addTaskButton_, okButton_, cancelButton_, createBoardTextFieldContainer_, contentView_ })
        part->setUserInteractionEnabled(part->alpha() > 0);
}

// Laid out at once so that the table gets its height, or loses it, before this returns.
// layoutSubviews gives a table that isn't shown a height of 0, which leaves no room for cards.
void KVDKanbanBoard::setContentShown(bool shown)
{
    if (contentShown_ == shown)
        return;
    contentShown_ = shown;
    setNeedsLayout();
    layoutIfNeeded();
}

// Reads the cached appearance_, so it is only as fresh as the last updateAppearance.
double KVDKanbanBoard::preferredHeight(double room) const
{
    // A negative room counts as 0, which keeps the result from ever being negative.
    room = std::max(0.0, room);
    const auto& a = appearance_;
    double height = 0;
    switch (state_) {
    case KVDKanbanBoardStateCreateEntry:
        height = kCreateBoardHeight;
        break;
    case KVDKanbanBoardStateComposingTask:
        // Asks for the whole screen so that the cap below decides: a room of 600 on a taller
        // screen gives 600.
        height = platform::MainScreen::bounds().height();
        break;
    case KVDKanbanBoardStateNamingList:
        // The name field with its buttons directly below: 54 + 44 = 98.
        height = kCreateFieldHeight + kNamingBottomBarHeight;
        break;
    default: {
        // An empty list counts the label's fixed 80 instead of the table. With a bottomBarHeight
        // of 50 that gives 44 + 80 + 50 = 174, or 150 if the room is only 150.
        const double middle = a.emptyLabelInsteadOfTable ? kEmptyLabelHeight : (tableView_ ? tableView_->contentSize().height : 0);
        height = kTopBarHeight + middle + a.bottomBarHeight;
        break;
    }
    }
    return std::min(height, room);
}

// Places every part in every state and leaves it to the alphas which ones are seen, so parts may
// share a place: the add button spans the same bar as cancel and OK.
void KVDKanbanBoard::layoutSubviews()
{
    platform::View::layoutSubviews();
    const double w = bounds().width();
    const double h = bounds().height();
    const auto& a = appearance_;
    // Must agree with preferredHeight. While naming, a height of 98 puts the bar at 98 - 44 = 54,
    // right under the field's container.
    const double bottom = state_ == KVDKanbanBoardStateNamingList ? kNamingBottomBarHeight
                          : (state_ == KVDKanbanBoardStateCreateEntry ? 0 : a.bottomBarHeight);
    topBar_->setFrame({ 0, 0, w, kTopBarHeight });
    topBarButton_->setFrame({ w - kOptionWidth, 0, kOptionWidth, kTopBarHeight });
    topBarTitleField_->setFrame({ kTitleInset, 0, std::max(0.0, w - kOptionWidth - kTitleInset), kTopBarHeight });
    createBoardView_->setFrame({ 0, 0, w, kCreateBoardHeight });
    createBoardTextFieldContainer_->setFrame({ 0, 0, w, kCreateFieldHeight });
    createBoardTextField_->setFrame({ kTitleInset, kTitleInset, std::max(0.0, w - 2 * kTitleInset), kCreateFieldHeight - 2 * kTitleInset });
    bottomBar_->setFrame({ 0, h - bottom, w, bottom });
    addTaskButton_->setFrame({ 0, 0, w, bottom });
    cancelButton_->setFrame({ 0, 0, w / 2, bottom });
    okButton_->setFrame({ w / 2, 0, w / 2, bottom });

    // The composer takes over the title bar's space, so the content starts at the very top in that
    // state.
    const double contentTop = state_ == KVDKanbanBoardStateComposingTask ? 0 : kTopBarHeight;
    // A column of 400 with a bar of 50 leaves 400 - 44 - 50 = 306 for the content. One of 80 would
    // give -14, hence the floor at 0.
    const double contentHeight = std::max(0.0, h - contentTop - bottom);
    contentView_->setFrame({ 0, contentTop, w, contentHeight });
    emptyBoardWarningLabel_->setFrame({ 0, kTopBarHeight, w, std::min(kEmptyLabelHeight, contentHeight) });
    const bool tableShown = state_ == KVDKanbanBoardStateList && !a.emptyLabelInsteadOfTable;
    tableView_->setHidden(!tableShown);
    tableView_->setFrame({ 0, 0, w, contentShown_ ? contentHeight : 0 });
    // The loaded check keeps a layout pass from building the form early, before
    // startComposingTaskAnimated has let the delegate prepare the composer.
    if (taskComposer_ && taskComposer_->isViewLoaded())
        taskComposer_->view()->setFrame({ 0, composerTop_, w, contentHeight });

    // Sits directly on top of the bottom bar, or at the column's lower edge when the bar has no
    // height.
    shadow_->setFrame({ 0, h - bottom - kShadowHeight, w, kShadowHeight });
    // Comes after the frames, as the shadow test compares the scroll view's new height with its
    // content.
    if (state_ == KVDKanbanBoardStateComposingTask && taskComposer_ && taskComposer_->scrollView())
        updateScrollViewShadow(*taskComposer_->scrollView());
    else
        updateScrollViewShadow(*tableView_);
}

bool KVDKanbanBoard::shouldShowBottomShadow(const platform::ScrollView& s, double inset)
{
    // For a view 300 tall with 400 of content and an inset of 10, the shadow shows at offset 0
    // (300 < 390) and is gone at offset 90, since 390 < 390 fails.
    return s.bounds().height() + s.contentOffset().y < s.contentSize().height - inset;
}

void KVDKanbanBoard::updateScrollViewShadow(platform::ScrollView& scrollView)
{
    // Only the scroll view that belongs to the current state can turn the shadow on; a call with
    // any other one turns it off.
    bool show = false;
    if (&scrollView == tableView_.get() && state_ == KVDKanbanBoardStateList && !tableView_->isHidden())
        show = shouldShowBottomShadow(scrollView, kTableShadowInset);
    else if (taskComposer_ && &scrollView == taskComposer_->scrollView().get() && state_ == KVDKanbanBoardStateComposingTask)
        show = shouldShowBottomShadow(scrollView, kComposerShadowInset);
    shadow_->setOpacity(show ? 0.8 : 0);
}

// --- Adding a task ---

void KVDKanbanBoard::composeTaskButtonClicked()
{
    // The delegate can refuse a new task here. With no delegate the composer opens;
    // startComposingTaskAnimated called directly skips this question.
    auto delegate = actionDelegate_.lock();
    if (delegate && !delegate->kanbanBoardCanComposeNewTask(*this))
        return;
    startComposingTaskAnimated(true);
}

void KVDKanbanBoard::startComposingTaskAnimated(bool animated)
{
    // At most one composer is open at a time, so a second tap during the slide-in changes nothing.
    if (taskComposer_)
        return;
    // Runs before taskComposer_ is set, so the layout it may trigger deals with the content area
    // alone and not with a half-prepared form.
    setStateAnimated(KVDKanbanBoardStateComposingTask, animated);
    taskComposer_ = std::make_shared<KVDComposeTaskViewController>();
    auto composer = taskComposer_;
    // The delegate gets the composer before its view is requested below, so what it sets up is in
    // place when the form is first used here.
    if (auto delegate = actionDelegate_.lock())
        delegate->kanbanBoardWillPresentTaskComposer(*this, *composer);
    // Containment goes in order: child controller added, view inserted, then
    // didMoveToParentViewController.
    if (auto owner = owningController(*this))
        owner->addChildViewController(composer);
    auto form = composer->view();
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<KVDKanbanBoard>(weak.lock()); };
    if (auto scroller = composer->scrollView()) {
        // Held weakly so that the observation doesn't keep the scroll view it watches alive.
        std::weak_ptr<platform::ScrollView> weakScroller = scroller;
        kvd_scrollWhileDo(*scroller, [self, weakScroller] {
            auto board = self();
            auto s = weakScroller.lock();
            if (board && s)
                board->updateScrollViewShadow(*s);
        });
    }
    // In from below the content, then up to its top.
    composerTop_ = contentView_->bounds().height();
    // With content 500 tall the form starts at y = 500, just out of sight. Setting composerTop_ to
    // 0 afterwards moves nothing yet; the layout inside the animation reads it and brings the form
    // up.
    form->setFrame({ 0, composerTop_, contentView_->bounds().width(), contentView_->bounds().height() });
    contentView_->addSubview(form);
    composer->didMoveToParentViewController(composer->parentViewController().get());
    composerTop_ = 0;
    // Without animation the duration is 0, so the same layout and completion still serve both
    // cases.
    platform::View::animate(animated ? kAnimationSeconds : 0, [self] {
        if (auto board = self()) {
            board->setNeedsLayout();
            board->layoutIfNeeded();
        }
    }, [self, composer](bool) {
        // The composer may have been dismissed or replaced during the slide; its title takes the
        // keyboard only if it is still the current one.
        auto board = self();
        if (board && board->taskComposer_ == composer && composer->titleField())
            composer->titleField()->becomeFirstResponder();
    });
}

// Leaves state_ alone, so callers switch back to the list state themselves before calling this.
void KVDKanbanBoard::dismissComposeTaskViewController()
{
    auto composer = taskComposer_;
    if (!composer)
        return;
    // Released before the animation so that layoutSubviews stops placing the form and can't pull
    // it back up. It also lets a new composer open while this one slides out; the blocks below
    // keep the old one alive until they finish.
    taskComposer_.reset();
    auto form = composer->view();
    platform::View::animate(kAnimationSeconds, [form] {
        // Moves the form by the distance still missing to the parent's lower edge: with a parent
        // 500 tall, a form at 0 moves 500 and one at 120 moves 380, both ending at 500.
        if (auto parent = form->superview())
            form->setFrame(form->frame().offsetBy(0, parent->bounds().height() - form->frame().y()));
    }, [composer, form](bool) {
        // Has to happen here because the destructor can no longer reach this scroll view once
        // taskComposer_ is reset.
        if (auto scroller = composer->scrollView())
            kvd_unregisterScrollWhileDo(*scroller);
        form->removeFromSuperview();
        composer->removeFromParentViewController();
    });
}

// --- OK and cancel ---

void KVDKanbanBoard::okButtonClicked()
{
    if (state_ == KVDKanbanBoardStateComposingTask) {
        auto composer = taskComposer_;
        if (!composer)
            return;
        // Disabled while the task is being sent so that a second tap can't send it twice. The
        // callback enables it again whether or not sending worked.
        okButton_->setEnabled(false);
        std::weak_ptr<platform::Responder> weak = weak_from_this();
        composer->sendIfPossibleAndDo([weak](bool sent, std::shared_ptr<QRBTask> task) {
            auto board = std::static_pointer_cast<KVDKanbanBoard>(weak.lock());
            if (!board)
                return;
            // Both are required: if sending failed or brought no task, the composer stays open
            // with its input and the delegate hears nothing.
            if (sent && task) {
                if (auto delegate = board->actionDelegate_.lock())
                    delegate->kanbanBoardDidComposeNewTask(*board, task);
                board->setState(KVDKanbanBoardStateList);
                board->dismissComposeTaskViewController();
            }
            board->okButton_->setEnabled(true);
        });
        return;
    }
    if (state_ == KVDKanbanBoardStateNamingList) {
        okButton_->setEnabled(false);
        const std::string typed = createBoardTextField_->text();
        // The check only rejects the name; the delegate receives the text as typed. The state
        // stays at naming, and leaving it after the list is added is up to the delegate's side.
        if (!KVDKanbanBoardRules::acceptedName(typed)) {
            AlertBox::showMessage(KVDKanbanBoardRules::kEmptyListName, 1);
        } else {
            createBoardTextField_->resignFirstResponder();
            if (auto delegate = actionDelegate_.lock())
                delegate->kanbanBoardDidAddNewBoardWithName(*this, typed);
        }
        okButton_->setEnabled(true);
    }
}

void KVDKanbanBoard::cancelButtonClicked()
{
    if (state_ == KVDKanbanBoardStateComposingTask) {
        auto composer = taskComposer_;
        if (!composer)
            return;
        std::weak_ptr<platform::Responder> weak = weak_from_this();
        // The composer decides whether it may close. If it doesn't agree, the state, the form and
        // the delegate are all left as they were.
        composer->cancelIfPossibleAndDo([weak](bool agreed, std::shared_ptr<QRBTask>) {
            auto board = std::static_pointer_cast<KVDKanbanBoard>(weak.lock());
            if (!board || !agreed)
                return;
            if (auto delegate = board->actionDelegate_.lock())
                delegate->kanbanBoardDidCancelComposeTask(*board);
            board->setState(KVDKanbanBoardStateList);
            board->dismissComposeTaskViewController();
        });
        return;
    }
    if (state_ == KVDKanbanBoardStateNamingList) {
        // Cancelling a name returns to the offer of a new list, not to the list state, because
        // this column has no tasks to show. The field is emptied so that the dropped name doesn't
        // linger.
        setState(KVDKanbanBoardStateCreateEntry);
        createBoardTextField_->setText({});
        createBoardTextField_->resignFirstResponder();
        return;
    }
    setState(KVDKanbanBoardStateList);
}

// --- A new list ---

void KVDKanbanBoard::composeBoardButtonClicked()
{
    createBoardTextField_->setText({});
    // The state comes before the focus so that the naming appearance is already applied when the
    // field takes the keyboard.
    setState(KVDKanbanBoardStateNamingList);
    createBoardTextField_->becomeFirstResponder();
}

// --- Options, deleting and renaming ---

void KVDKanbanBoard::optionButtonClicked()
{
    // The title's look doubles as the renaming flag: label-like means options, editable means this
    // tap saves. No other field records that a rename is under way.
    if (topBarTitleField_->isLabelLike())
        showOptionsActionSheet();
    else
        finishRenameIfPossible();
}

void KVDKanbanBoard::showOptionsActionSheet()
{
    platform::NotificationCenter::defaultCenter().post(KVDKanbanBoardRules::kProjectCloseSearchBar);
    auto sheet = platform::AlertController::create({}, {}, platform::AlertControllerStyle::ActionSheet);
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<KVDKanbanBoard>(weak.lock()); };
    for (const auto& title : KVDKanbanBoardRules::optionsSheetButtons(canDeleteBoard(), canRenameBoard())) {
        // Every title other than the delete one starts a rename, so a further entry in
        // optionsSheetButtons would need its own branch here.
        const bool remove = title == KVDKanbanBoardRules::kDeleteList;
        sheet->addAction(platform::AlertAction::create(title,
            remove ? platform::AlertActionStyle::Destructive : platform::AlertActionStyle::Default,
            [self, remove](platform::AlertAction&) {
                auto board = self();
                if (!board)
                    return;
                if (remove)
                    board->deleteIfCertain();
                else
                    board->startRename();
            }));
    }
    sheet->addAction(platform::AlertAction::create(KVDKanbanBoardRules::kCancel, platform::AlertActionStyle::Cancel));
    // With no screen to present on, the sheet is dropped silently.
    if (auto top = topMostViewController())
        top->presentViewController(sheet, true);
}

void KVDKanbanBoard::deleteIfCertain()
{
    // Counts the list's own tasks for the prompt, not the table's sections, which can differ
    // during a drag. No list counts as 0.
    const std::size_t count = projectBoard_ ? projectBoard_->count() : 0;
    auto alert = platform::AlertController::create(KVDKanbanBoardRules::deletePromptTitle(count), {},
                                                   platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create(KVDKanbanBoardRules::kCancel, platform::AlertActionStyle::Cancel));
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    alert->addAction(platform::AlertAction::create(KVDKanbanBoardRules::kConfirm, platform::AlertActionStyle::Default,
        [weak](platform::AlertAction&) {
            auto board = std::static_pointer_cast<KVDKanbanBoard>(weak.lock());
            if (!board)
                return;
            // Confirming only passes the wish on; the column neither removes itself nor changes
            // its list.
            if (auto delegate = board->actionDelegate_.lock())
                delegate->kanbanBoardDeleteButtonClickedForProjectBoard(*board, board->projectBoard_);
        }));
    if (auto top = topMostViewController())
        top->presentViewController(alert, true);
}

void KVDKanbanBoard::setOptionsButtonAsSave(bool save)
{
    // Image and title replace each other, so whichever isn't wanted is cleared rather than left
    // beside the new one.
    topBarButton_->setImage(save ? nullptr : kvd_boardImage(KVDKanbanBoardRules::kOptionImage));
    topBarButton_->setTitle(save ? KVDKanbanBoardRules::kSave : std::string());
}

void KVDKanbanBoard::startRename()
{
    setOptionsButtonAsSave(true);
    topBar_->setBackgroundColor(platform::Color::clear());
    topBarTitleField_->setLabelLike(false);
    // Shown directly, since no updateAppearance runs here. Later ones leave it visible because the
    // title is no longer label-like.
    topBarButton_->setHidden(false);
    std::weak_ptr<KVDLabelLikeTextField> field = topBarTitleField_;
    // The focus is taken shortly afterwards on the main run loop, once the sheet's action handler
    // has returned. The field is held weakly in case the column goes away first.
    platform::RunLoop::main().schedule(0.01, [field] {
        if (auto f = field.lock())
            f->becomeFirstResponder();
    });
}

void KVDKanbanBoard::finishRenameIfPossible()
{
    // An unacceptable name returns before anything is changed, so the field stays editable and the
    // button still saves.
    auto name = KVDKanbanBoardRules::acceptedName(topBarTitleField_->text());
    if (!name) {
        AlertBox::showMessage(KVDKanbanBoardRules::kEmptyListName, 1);
        return;
    }
    topBarTitleField_->resignFirstResponder();
    topBarTitleField_->setLabelLike(true);
    setOptionsButtonAsSave(false);
    topBar_->setBackgroundColor(platform::Color::whiteColor());
    // Told last, when the column has already left rename mode, so anything the delegate triggers
    // finds the title label-like again.
    if (auto delegate = actionDelegate_.lock())
        delegate->kanbanBoardRenamedForProjectBoard(*this, projectBoard_, *name);
}
