/*
 * Runs the event screen in its view, create and edit modes. An entry method sets the mode and
 * hands over an id or an event; setEvent() copies the event and fills the cells, and
 * refreshWholeScreen() then builds cells_, the list of sections that the table methods read. In
 * view mode one more section, for the comments, follows that list. Cells are made once and kept,
 * so a rebuild changes the sections but not what the cells hold. Row height changes and scrolling
 * are put off through named run loop tasks.
 */
#include "work/calendar/OAEventViewController.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/OAActionButtonView.h"
#include "SDK/customViews/OASeparatorView.h"
#include "baseViewController/ContactPickerRequest.h"
#include "baseViewController/NavigationAddition.h"
#include "contacts/Contact.h"
#include "crm/customers/CrmCustomer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"
#include "shell/QZPlaceholderViewController.h"
#include "work/calendar/OAContact.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventContentCell.h"
#include "work/calendar/OAEventInviteeCell.h"
#include "work/calendar/OAEventInviterInfoCell.h"
#include "work/calendar/OAEventInviterNameCell.h"
#include "work/calendar/OAEventLocationCell.h"
#include "work/calendar/OAEventManager.h"
#include "work/calendar/OAEventNoteCell.h"
#include "work/calendar/OAEventRemindCell.h"
#include "work/calendar/OAEventSaving.h"
#include "work/calendar/OAEventTimeCell.h"
#include "work/calendar/OAEventTimeSummaryCell.h"
#include "work/calendar/OAShowEventSuggestedTimeController.h"
#include "work/calendar/QRBInviteesViewController.h"

namespace {

constexpr const char* kEventScreenContactPicker = "QZContactBookViewController";

// Accepts an image given either as a string or as an object and skips entries of other kinds. A
// value that is not an array gives an empty list.
std::vector<PostImageItem> eventScreenImagesOf(const Json& images)
{
    std::vector<PostImageItem> items;
    if (!images.is_array())
        return items;
    for (const auto& image : images) {
        if (image.is_string())
            items.emplace_back(image.get<std::string>());
        else if (image.is_object())
            items.emplace_back(image);
    }
    return items;
}

// Null invitees and invitees without a contact are left out, so the result can be shorter than the
// input.
OAEventViewController::ContactList eventScreenContactsOf(const std::vector<std::shared_ptr<OAContact>>& invitees)
{
    OAEventViewController::ContactList contacts;
    for (const auto& invitee : invitees) {
        if (invitee && invitee->contact())
            contacts.push_back(invitee->contact());
    }
    return contacts;
}

} // namespace

// --- Folding of the comments -------------------------------------------------

OAEventViewController::CommentFolding OAEventViewController::foldComments(std::size_t total, std::size_t unread,
    bool showAll)
{
    CommentFolding folding;
    // The clamp keeps total - unread below from wrapping around, as both are unsigned.
    unread = std::min(unread, total);
    // The row is offered whenever folding could hide something, whatever showAll says, so an
    // unfolded list can be folded again. It needs at least four comments beyond the unread ones: 5
    // in total with 2 unread gives 5 < 5, so no row.
    folding.showMoreRow = total > 3 && unread + 3 < total;
    if (showAll) {
        folding.visible = total;
        return folding;
    }
    // Folded, the unread comments and three more stay visible. With 10 in total and 2 unread, 5
    // are visible and 5 hidden; with 5 in total and 2 unread, only 3 are left over and all 5 show.
    if (total - unread < 4)
        folding.visible = total;
    else
        folding.visible = unread + 3;
    folding.hidden = total - folding.visible;
    return folding;
}

bool OAEventViewController::isUnreadComment(const Json& comment)
{
    // Whatever does not read as "0" counts as unread.
    return jsonStringAtPath(comment, "unread") != "0";
}

// --- Creation and entry ------------------------------------------------------

std::shared_ptr<OAEventViewController> OAEventViewController::create()
{
    return std::make_shared<OAEventViewController>();
}

OAEventViewController::OAEventViewController()
    : QZViewController(kInterfaceName)
{
}

OAEventViewController::~OAEventViewController()
{
    // Observers and tasks are registered under this object's address. They are removed here so
    // that none stays behind under an address that a later object may get. The two task names must
    // match those built in reloadTableView() and scrollToFirstResponderCellIfNeeded().
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    platform::RunLoop::main().cancel("OAEventViewController.reload." + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    platform::RunLoop::main().cancel("OAEventViewController.scroll." + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    if (touchShield_)
        touchShield_->removeFromSuperview();
}

std::shared_ptr<OAEventViewController> OAEventViewController::self()
{
    // Needs a shared_ptr to own the screen already, so neither this nor the cell getters that call
    // it can be used in the constructor.
    return std::static_pointer_cast<OAEventViewController>(sharedFromThis());
}

std::shared_ptr<OAEventCellDelegate> OAEventViewController::cellDelegate()
{
    return std::static_pointer_cast<OAEventCellDelegate>(self());
}

void OAEventViewController::showViewModeWithEventID(const std::string& eventId)
{
    // Only the id is kept here. The request for the event goes out in viewDidLoad().
    displayMode_ = kViewMode;
    eventID_ = eventId;
}

void OAEventViewController::showCreateModeWithDefaultEvent(const std::shared_ptr<OAEvent>& event)
{
    // The mode has to be set before setEvent(), because fillCellsFromEvent() picks the form cells
    // or the view cells by it. Any earlier saving object is dropped, so the new form starts
    // without one.
    displayMode_ = kCreateMode;
    saving_.reset();
    setEvent(event);
}

void OAEventViewController::showEditModeWithEvent(const std::shared_ptr<OAEvent>& event)
{
    displayMode_ = kEditMode;
    saving_.reset();
    setEvent(event);
}

void OAEventViewController::setSigninId(const std::string& signinId)
{
    // The sign-in id is used as the event id, so the screen opens in view mode on it.
    signinId_ = signinId;
    showViewModeWithEventID(signinId);
}

std::string OAEventViewController::getPageCode() const
{
    switch (displayMode_) {
    case kViewMode:
        return "M00025";
    case kCreateMode:
        return "M00029";
    // Edit mode has no page code and gives an empty string.
    default:
        return "";
    }
}

// --- Cells -------------------------------------------------------------------

std::shared_ptr<OAEventContentCell> OAEventViewController::contentCell()
{
    // Like the getters below, it makes its cell on first use and returns the same one afterwards.
    // What the user typed therefore survives a rebuild of the sections, and code that must not
    // create a cell has to read the member instead.
    if (!contentCell_) {
        contentCell_ = OAEventContentCell::create();
        contentCell_->setDelegate(cellDelegate());
    }
    return contentCell_;
}

std::shared_ptr<OAEventTimeCell> OAEventViewController::startTimeCell()
{
    if (!startTimeCell_) {
        startTimeCell_ = OAEventTimeCell::create();
        startTimeCell_->setTitle("开始时间");
        // No date means the present moment, rounded up to the quarter hour.
        startTimeCell_->setDate(std::nullopt);
        startTimeCell_->setIsStartTimeCell(true);
        startTimeCell_->setDelegate(cellDelegate());
    }
    return startTimeCell_;
}

std::shared_ptr<OAEventTimeCell> OAEventViewController::endTimeCell()
{
    if (!endTimeCell_) {
        endTimeCell_ = OAEventTimeCell::create();
        endTimeCell_->setTitle("结束时间");
        // The first end is one hour after the start, so 10:15 gives 11:15. Going through
        // startTimeCell() creates the start row if it is not there yet; that getter never asks for
        // the end row, so the two cannot call each other in a loop.
        endTimeCell_->setDate(startTimeCell()->date() + 3600);
        endTimeCell_->setIsStartTimeCell(false);
        endTimeCell_->setDelegate(cellDelegate());
    }
    return endTimeCell_;
}

std::shared_ptr<OAEventLocationCell> OAEventViewController::locationCell()
{
    if (!locationCell_) {
        locationCell_ = OAEventLocationCell::create(true);
        locationCell_->setDelegate(cellDelegate());
    }
    return locationCell_;
}

std::shared_ptr<OAEventRemindCell> OAEventViewController::remindCell()
{
    if (!remindCell_) {
        remindCell_ = OAEventRemindCell::create();
        remindCell_->setDelegate(cellDelegate());
    }
    return remindCell_;
}

std::shared_ptr<OAEventInviteeCell> OAEventViewController::inviteeCell()
{
    if (!inviteeCell_) {
        inviteeCell_ = OAEventInviteeCell::create();
        inviteeCell_->setDelegate(cellDelegate());
        // The screen owns the cell and the cell owns this block, so a strong pointer here would
        // keep both alive for good.
        std::weak_ptr<OAEventViewController> weak = self();
        inviteeCell_->showSuggestedTimeBlock = [weak] {
            if (auto screen = weak.lock())
                screen->showSuggestedTimes();
        };
    }
    return inviteeCell_;
}

std::shared_ptr<OAEventNoteCell> OAEventViewController::noteCell()
{
    if (!noteCell_) {
        noteCell_ = OAEventNoteCell::create(true);
        noteCell_->setDelegate(cellDelegate());
    }
    return noteCell_;
}

std::shared_ptr<OAEventContentCell> OAEventViewController::contentCell_view()
{
    // The view-mode cells are separate objects from the form's, so settings such as a text that
    // cannot be edited never reach the form.
    if (!contentCellView_) {
        contentCellView_ = OAEventContentCell::create();
        contentCellView_->contentTextView()->setEditable(false);
        contentCellView_->setDelegate(cellDelegate());
    }
    return contentCellView_;
}

std::shared_ptr<OAEventTimeSummaryCell> OAEventViewController::timeCell_view()
{
    // Gets no delegate, as a summary has no edits to report.
    if (!timeCellView_)
        timeCellView_ = OAEventTimeSummaryCell::create();
    return timeCellView_;
}

std::shared_ptr<OAEventLocationCell> OAEventViewController::locationCell_view()
{
    if (!locationCellView_) {
        locationCellView_ = OAEventLocationCell::create(false);
        locationCellView_->setDelegate(cellDelegate());
    }
    return locationCellView_;
}

std::shared_ptr<OAEventRemindCell> OAEventViewController::remindCell_view()
{
    if (!remindCellView_) {
        remindCellView_ = OAEventRemindCell::create();
        remindCellView_->setDelegate(cellDelegate());
    }
    return remindCellView_;
}

std::shared_ptr<OAEventInviteeCell> OAEventViewController::inviteeCell_view()
{
    // Unlike the form's invitee cell, this one gets no block for suggested times.
    if (!inviteeCellView_) {
        inviteeCellView_ = OAEventInviteeCell::create();
        inviteeCellView_->setDelegate(cellDelegate());
    }
    return inviteeCellView_;
}

std::shared_ptr<OAEventNoteCell> OAEventViewController::noteCell_view()
{
    if (!noteCellView_) {
        noteCellView_ = OAEventNoteCell::create(false);
        noteCellView_->setDelegate(cellDelegate());
    }
    return noteCellView_;
}

std::shared_ptr<OAEventInviterInfoCell> OAEventViewController::inviterInfoCell()
{
    if (!inviterInfoCell_)
        inviterInfoCell_ = OAEventInviterInfoCell::create();
    return inviterInfoCell_;
}

std::shared_ptr<OAEventInviterNameCell> OAEventViewController::inviterNameCell()
{
    if (!inviterNameCell_)
        inviterNameCell_ = OAEventInviterNameCell::create();
    return inviterNameCell_;
}

std::shared_ptr<CustomInputAccessoryView> OAEventViewController::customInputAccessoryView()
{
    // The toolbar takes its mode from customIAVmode() once, when it is made, and puts itself into
    // the view. The first call therefore adds a subview.
    if (!customInputAccessoryView_) {
        customInputAccessoryView_ = CustomInputAccessoryView::customInputAccessoryViewWithMode(customIAVmode(),
            std::static_pointer_cast<CustomInputAccessoryViewDelegate>(self()));
        customInputAccessoryView_->setAccessibilityIdentifier("OAEvent.toolbar");
        view()->addSubview(customInputAccessoryView_);
    }
    return customInputAccessoryView_;
}

// --- View ----------------------------------------------------------------------

void OAEventViewController::loadView()
{
    // The frames here are starting values for a 375 by 603 screen. viewDidLayoutSubviews() later
    // sets the table and the bar from the real bounds and the current bar height.
    auto root = std::make_shared<platform::View>(platform::Rect(0, 0, 375, 603));
    root->setBackgroundColor(platform::Color::rgb(242, 244, 248));
    const auto bounds = root->bounds();

    tableView_ = std::make_shared<platform::TableView>(platform::Rect(0, 0, bounds.width(), bounds.height() - kActionBarHeight),
        platform::TableViewStyle::Grouped);
    tableView_->setAccessibilityIdentifier("OAEvent.table");
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    root->addSubview(tableView_);

    actionView_ = std::make_shared<platform::View>(platform::Rect(0, bounds.height() - kActionBarHeight, bounds.width(), kActionBarHeight));
    actionView_->setAccessibilityIdentifier("OAEvent.actionBar");
    actionView_->setBackgroundColor(platform::Color::whiteColor());
    actionView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleTopMargin);
    root->addSubview(actionView_);

    // The view-mode bar: one comment button across the bar.
    editCreateActionView_ = std::make_shared<platform::View>(actionView_->bounds());
    // Tag 100 marks the content of the action bar: viewDidLayoutSubviews() stretches the bar's
    // subviews with this tag to the full bar. Another view put into the bar needs the tag as well
    // to follow its size.
    editCreateActionView_->setTag(100);
    auto commentButton = std::make_shared<platform::Button>(actionView_->bounds());
    commentButton->setTitle("评论");
    commentButton->setTitleColor(platform::Color::rgb(51, 51, 51));
    commentButton->setImage(bundleImage("icon_comment"));
    commentButton->setAccessibilityIdentifier("OAEvent.comment");
    commentButton->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    commentButton->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { comment(); });
    editCreateActionView_->addSubview(commentButton);

    // Builds a hidden layer with one centred line of text. It joins the root after the table and
    // so lies above it; refreshWholeScreen() decides which of the two layers is shown.
    const auto hint = [&](const char* text, const char* id) {
        auto hintView = std::make_shared<platform::View>(bounds);
        hintView->setAccessibilityIdentifier(id);
        hintView->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
        auto label = std::make_shared<platform::Label>(platform::Rect(0, 180, bounds.width(), 22));
        label->setText(text);
        label->setFont(platform::Font::systemFont(15));
        label->setTextColor(platform::Color::rgb(155, 155, 155));
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
        hintView->addSubview(label);
        hintView->setHidden(true);
        root->addSubview(hintView);
        return hintView;
    };
    deletedEventHintView_ = hint("该日程已被删除", "OAEvent.deletedHint");
    unloadedEventHintView_ = hint("正在加载…", "OAEvent.unloadedHint");

    moreCommentCell_ = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "OAEventMoreComment");
    moreCommentCell_->setFrame({ 0, 0, bounds.width(), kMoreCommentRowHeight });
    moreCommentCell_->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    // This row stays in the table with height 0 when there is nothing to fold. Without clipping,
    // its label and arrow would be drawn over the next row.
    moreCommentCell_->setClipsToBounds(true);
    moreCommentLabel_ = std::make_shared<platform::Label>(platform::Rect(60, 12, 200, 20));
    moreCommentLabel_->setFont(platform::Font::systemFont(14));
    moreCommentLabel_->setTextColor(platform::Color::rgb(40, 136, 245));
    moreCommentImageView_ = std::make_shared<platform::ImageView>(platform::Rect(200, 17, 12, 10));
    moreCommentCell_->contentView()->addSubview(moreCommentLabel_);
    moreCommentCell_->contentView()->addSubview(moreCommentImageView_);

    noCommentCell_ = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "OAEventNoComment");
    // heightForRow() takes this row's height from the frame, so 60 is the height the table uses.
    noCommentCell_->setFrame({ 0, 0, bounds.width(), 60 });
    noCommentCell_->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    auto none = std::make_shared<platform::Label>(platform::Rect(0, 20, bounds.width(), 20));
    none->setText("暂无评论");
    none->setFont(platform::Font::systemFont(14));
    none->setTextColor(platform::Color::rgb(155, 155, 155));
    none->setTextAlignment(platform::TextAlignment::Center);
    none->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    noCommentCell_->contentView()->addSubview(none);
    setView(root);
}

void OAEventViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    // The handlers below hold the screen weakly, since the views, the recognizer and the
    // notification center that keep them must not keep the screen alive.
    std::weak_ptr<OAEventViewController> weak = self();
    attachBackButtonTitleWithSelector(*this, "返回", [weak](platform::BarButtonItem&) {
        if (auto screen = weak.lock())
            screen->backButtonPressed();
    });
    tableView_->setAllowsSelection(true);
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self()));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self()));
    isShowAllComments_ = false;

    auto tap = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto screen = weak.lock())
            screen->hideKeyboard();
    });
    // The tap that hides the keyboard must not swallow the touch, or rows and buttons under the
    // finger would stop reacting.
    tap->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(tap);
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, platform::kKeyboardWillShowNotification, [weak](const platform::Notification& notice) {
        if (auto screen = weak.lock())
            screen->keyboardWillShow(notice);
    });
    center.addObserver(this, platform::kKeyboardWillHideNotification, [weak](const platform::Notification& notice) {
        if (auto screen = weak.lock())
            screen->keyboardWillHide(notice);
    });
    // A change the push channel reports for the event on screen reloads it.
    center.addObserver(this, OAEventManager::kEventDidChangeOnServerNotification, [weak](const platform::Notification& notice) {
        auto screen = weak.lock();
        if (!screen || screen->displayMode_ != kViewMode || screen->eventID_.empty())
            return;
        // Form modes have returned by now, so unsaved input is not replaced by a reload. In view
        // mode only a notice that carries the id on screen starts a request.
        if (jsonStringAtPath(notice.userInfo, "id") == screen->eventID_)
            screen->requestAllWithEventID(screen->eventID_);
    });

    // View mode shows the loading hint until the first answer.
    refreshWholeScreen();
    // A form already got its event from the method that opened it and needs no request.
    if (!isFormMode())
        requestAllWithEventID(eventID_);
}

void OAEventViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    if (auto stack = navigationController(); stack && stack->isNavigationBarHidden())
        stack->setNavigationBarHidden(false, false);
}

void OAEventViewController::viewDidLayoutSubviews()
{
    QZViewController::viewDidLayoutSubviews();
    const auto bounds = view()->bounds();
    if (isFormMode()) {
        // In form mode this getter creates the toolbar on the first layout pass. Bringing it to
        // the front keeps it above the table, which reaches beneath it.
        auto toolbar = customInputAccessoryView();
        toolbar->setFrame({ 0, bounds.height() - kToolbarHeight, bounds.width(), kToolbarHeight });
        view()->bringSubviewToFront(toolbar.get());
    } else if (customInputAccessoryView_) {
        // The member is tested instead of the getter, so view mode does not create a toolbar just
        // to hide it.
        customInputAccessoryView_->setHidden(true);
    }
    actionView_->setFrame({ 0, bounds.height() - actionViewHeight_, bounds.width(), actionViewHeight_ });
    for (const auto& sub : actionView_->subviews()) {
        if (sub->tag() == 100)
            sub->setFrame(actionView_->bounds());
    }
    // The lower limit of 0 keeps the height from going negative when the view is shorter than the
    // bar and the gap together.
    tableView_->setFrame({ 0, 0, bounds.width(), std::max(0.0, bounds.height() - actionViewHeight_ - tableViewBottomGap_) });
}

void OAEventViewController::viewDidDisappear(bool animated)
{
    QZViewController::viewDidDisappear(animated);
    // Being covered by a pushed screen also ends up here, but only leaving the parent counts as a
    // return.
    if (!isMovingFromParentViewController() || !OnReturn)
        return;
    // The block and the event are copied into locals because the posted task runs later, when the
    // screen may be gone. The receiver gets the event that was on screen, or null if none had
    // arrived.
    auto block = OnReturn;
    auto shown = event_;
    platform::RunLoop::main().post([block, shown] { block(shown); });
}

void OAEventViewController::hideActionView(bool hidden)
{
    actionView_->setHidden(hidden);
    // A hidden bar also gives up its height, and the immediate layout hands that space to the
    // table before the caller goes on.
    actionViewHeight_ = hidden ? 0 : kActionBarHeight;
    view()->setNeedsLayout();
    view()->layoutIfNeeded();
}

void OAEventViewController::hideKeyboard()
{
    if (!isViewLoaded())
        return;
    if (auto* window = view()->window())
        if (auto* responder = window->firstResponder())
            responder->resignFirstResponder();
}

// --- Modes -------------------------------------------------------------------

void OAEventViewController::refreshWholeScreen()
{
    // The entry methods may run before the view exists. Nothing is lost by returning, since
    // viewDidLoad() calls this again.
    if (!isViewLoaded())
        return;
    // Three states exclude each other: deleted shows the deleted hint, no event yet shows the
    // loading hint, and otherwise the table shows. Deletion wins even if an event is still held.
    // The action bar follows the table.
    const bool noEvent = !event_;
    tableView_->setHidden(isEventDeleted_ || noEvent);
    deletedEventHintView_->setHidden(!isEventDeleted_);
    unloadedEventHintView_->setHidden(isEventDeleted_ || !noEvent);
    hideActionView(tableView_->isHidden());
    // The buttons and the title go back to plain view mode first, so that the early returns below
    // leave no save button from an earlier mode.
    navigationItem().setRightBarButtonItems({});
    setTitle(kViewTitle);
    if (isEventDeleted_)
        return;
    cells_.clear();
    // An event being created has no identifier yet, so create mode is let through. In the other
    // modes a missing identifier leaves the table without sections.
    if (displayMode_ != kCreateMode && (!event_ || event_->eventIdentifier().empty())) {
        hideActionView(true);
        tableView_->reloadData();
        return;
    }
    if (isFormMode())
        buildFormMode();
    else
        buildViewMode();
}

void OAEventViewController::buildFormMode()
{
    hideActionView(true);
    tableViewBottomGap_ = -actionViewHeight_;
    std::weak_ptr<OAEventViewController> weak = self();
    const auto save = [weak](platform::BarButtonItem&) {
        if (auto screen = weak.lock())
            screen->saveEvent();
    };
    if (displayMode_ == kCreateMode) {
        // The save button is kept between rebuilds. Both modes use the same action, and
        // saveEvent() runs only if the screen still exists.
        if (!addBarButton_)
            addBarButton_ = barButtonWithTitle("添加", save);
        navigationItem().setRightBarButtonItem(addBarButton_);
        setTitle(kCreateTitle);
    } else {
        if (!saveBarButton_)
            saveBarButton_ = barButtonWithTitle("完成", save);
        navigationItem().setRightBarButtonItem(saveBarButton_);
        setTitle(kEditTitle);
    }
    cells_.emplace_back(std::shared_ptr<platform::TableViewCell>(contentCell()));
    // An entry of cells_ is either one cell, which makes a section of one row, or a list, which
    // makes a section with a row for each cell. Start and end share a section so that their
    // separator lines meet as a pair.
    cells_.emplace_back(std::vector<std::shared_ptr<platform::TableViewCell>> { startTimeCell(), endTimeCell() });
    cells_.emplace_back(std::shared_ptr<platform::TableViewCell>(remindCell()));
    cells_.emplace_back(std::shared_ptr<platform::TableViewCell>(inviteeCell()));
    cells_.emplace_back(std::shared_ptr<platform::TableViewCell>(locationCell()));
    cells_.emplace_back(std::shared_ptr<platform::TableViewCell>(noteCell()));
    // The toolbar lies over the table's lower edge. The inset lets the last row scroll clear of
    // it.
    tableView_->setContentInset({ 0, 0, kToolbarHeight, 0 });
    view()->setNeedsLayout();
    tableView_->reloadData();
}

bool OAEventViewController::isInvitationPending() const
{
    // An invitation waits for an answer while its status is 0 and the event is marked as invited.
    // This decides between the accept and refuse bar and the comment bar.
    return event_ && event_->inviteStatus() == 0 && event_->isInvited();
}

void OAEventViewController::buildViewMode()
{
    if (!event_) {
        tableView_->reloadData();
        return;
    }
    std::weak_ptr<OAEventViewController> weak = self();
    const bool pending = isInvitationPending();
    if (pending) {
        if (!viewActionView_) {
            viewActionView_ = OAActionButtonView::viewWithAction1Block(
                [weak] {
                    if (auto screen = weak.lock())
                        screen->refuseEvent();
                },
                "拒绝",
                [weak] {
                    if (auto screen = weak.lock())
                        screen->acceptEvent();
                },
                "接受");
            viewActionView_->setTag(100);
        }
        // The two bars take turns inside actionView_: each branch removes the other's bar before
        // adding its own, so they do not lie on top of each other after an answer changes the
        // state.
        editCreateActionView_->removeFromSuperview();
        viewActionView_->setFrame(actionView_->bounds());
        actionView_->addSubview(viewActionView_);
    } else {
        if (event_->isInvited()) {
            // Whether the user is the creator is settled while building and stored in the handler.
            // The creator gets the view-mode sheet, other users the one about acceptance. A
            // missing creator counts as somebody else.
            const bool creator = event_->creatorIdInfo() && event_->creatorIdInfo()->cid() == QZUser::currentUser().userId();
            auto more = std::make_shared<platform::BarButtonItem>(bundleImage("remind_iocn_more"),
                platform::BarButtonItemStyle::Plain, [weak, creator](platform::BarButtonItem&) {
                    auto screen = weak.lock();
                    if (!screen)
                        return;
                    if (creator)
                        screen->showViewModeActionSheet();
                    else
                        screen->showAcceptionActionSheet();
                });
            more->setAccessibilityLabel("更多");
            navigationItem().setRightBarButtonItem(more);
        }
        if (viewActionView_)
            viewActionView_->removeFromSuperview();
        editCreateActionView_->setFrame(actionView_->bounds());
        actionView_->addSubview(editCreateActionView_);
    }
    // Showing the bar lays the screen out at once, and that pass also fits the newly added bar
    // through its tag.
    hideActionView(false);
    tableViewBottomGap_ = 0;
    setTitle(kViewTitle);

    if (pending) {
        // While an answer is pending, the inviter appears in a section of their own at the top.
        // Otherwise their name opens the people section further down, so they are not shown twice.
        inviterInfoCell()->setEvent(event_);
        cells_.emplace_back(std::shared_ptr<platform::TableViewCell>(inviterInfoCell()));
    }
    cells_.emplace_back(std::vector<std::shared_ptr<platform::TableViewCell>> { contentCell_view(), timeCell_view() });
    // The note row also carries images, files and a customer, so any one of them is enough to show
    // it, even with an empty text.
    const bool hasNote = (event_->note() && !event_->note()->empty()) || !event_->images().empty()
        || !event_->files().empty() || (event_->customer().is_object() && !event_->customer().empty());
    if (hasNote) {
        noteCell_view()->showBottomSeperator(false);
        auto text = noteCell_view()->contentTextView();
        // Taking the first recognizer until none is left avoids walking a list that shrinks during
        // the walk. Afterwards no recognizer of the text view can take a tap from the row.
        while (!text->gestureRecognizers().empty())
            text->removeGestureRecognizer(text->gestureRecognizers().front().get());
        cells_.emplace_back(std::shared_ptr<platform::TableViewCell>(noteCell_view()));
    }
    if (event_->location() && !event_->location()->empty())
        cells_.emplace_back(std::shared_ptr<platform::TableViewCell>(locationCell_view()));
    std::vector<std::shared_ptr<platform::TableViewCell>> people;
    if (!pending) {
        inviterNameCell()->setEvent(event_);
        people.push_back(inviterNameCell());
    }
    if (!event_->userInviteesInfo().empty() || !event_->groupInviteesInfo().empty()
        || !event_->departmentInviteesInfo().empty())
        people.push_back(inviteeCell_view());
    if (event_->enableAlarm())
        people.push_back(remindCell_view());
    // The list is empty for a pending invitation without invitees or an alarm. Adding it anyway
    // would make a section with no rows.
    if (!people.empty())
        cells_.emplace_back(std::move(people));
    view()->setNeedsLayout();
    tableView_->setContentInset({});
    tableView_->reloadData();
}

void OAEventViewController::setEvent(const std::shared_ptr<OAEvent>& event)
{
    // The screen works on a copy, and null clears it. The three contact lists are rebuilt with it,
    // so they never mix people of two events.
    event_ = event ? event->copy() : nullptr;
    userScope_.clear();
    groupScope_.clear();
    departmentList_.clear();
    if (event_) {
        userScope_ = eventScreenContactsOf(event_->userInviteesInfo());
        groupScope_ = eventScreenContactsOf(event_->groupInviteesInfo());
        departmentList_ = eventScreenContactsOf(event_->departmentInviteesInfo());
        fillCellsFromEvent();
    }
    // The old sections were chosen for the previous event. The table has no rows from here until
    // refreshWholeScreen() builds the list again, so that call must follow for a screen already on
    // display.
    cells_.clear();
    if (isViewLoaded())
        tableView_->reloadData();
}

void OAEventViewController::fillCellsFromEvent()
{
    // Needs a non-null event_, which setEvent() checks before calling. It touches only the cells
    // of the current mode, so switching modes means setting the event again.
    const auto& event = *event_;
    std::shared_ptr<CrmCustomer> customer;
    if (event.customer().is_object() && !event.customer().empty())
        customer = std::make_shared<CrmCustomer>(event.customer());
    if (isFormMode()) {
        contentCell()->setContent(event.title().value_or(""));
        // setDate() reports nothing to the delegate. If it did, eventCellDidChangeValue() would
        // move the end to one hour after the start while the form is being filled.
        startTimeCell()->setDate(event.timeRange().startTime());
        endTimeCell()->setDate(event.timeRange().endTime());
        remindCell()->setEnableAlarm(event.enableAlarm());
        remindCell()->setRelativeTime(event.relativeAlarmOffset());
        locationCell()->setLocation(event.location().value_or(""));
        noteCell()->setContent(event.note().value_or(""));
        noteCell()->setSelectedImages(eventScreenImagesOf(event.images()));
        noteCell()->setSelectedFiles(event.files());
        noteCell()->setSelectedCustomer(customer);
        inviteeCell()->showTitleWithUsers(userScope_, groupScope_, departmentList_);
        return;
    }
    contentCell_view()->setContent(event.title().value_or(""));
    timeCell_view()->setEvent(event_);
    remindCell_view()->setEnableAlarm(event.enableAlarm());
    remindCell_view()->setRelativeTime(event.relativeAlarmOffset());
    locationCell_view()->setLocation(event.location().value_or(""));
    noteCell_view()->setContent(event.note().value_or(""));
    noteCell_view()->setSelectedImages(eventScreenImagesOf(event.images()));
    noteCell_view()->setSelectedFiles(event.files());
    noteCell_view()->setSelectedCustomer(customer);
    // One person is taken off both numbers: 3 accepted of 5 people are passed on as 2 and 4.
    inviteeCell_view()->showTitleWithAcceptedUserCount(event.acceptedCount() - 1, event.personCount() - 1);
}

// --- Table -------------------------------------------------------------------

int OAEventViewController::numberOfSections(platform::TableView&)
{
    // The comment section exists only in view mode, and only once the other sections are built.
    // Four entries in cells_ then give five sections, with the comments at index 4. The row
    // methods below treat an index past cells_ as that section.
    return static_cast<int>(cells_.size()) + (displayMode_ == kViewMode && event_ && !cells_.empty() ? 1 : 0);
}

int OAEventViewController::numberOfRows(platform::TableView&, int section)
{
    if (std::size_t(section) < cells_.size()) {
        const auto& entry = cells_[std::size_t(section)];
        if (const auto* list = std::get_if<std::vector<std::shared_ptr<platform::TableViewCell>>>(&entry))
            return static_cast<int>(list->size());
        return 1;
    }
    // Without comments the section still has one row, the "no comments" cell. Otherwise row 0 is
    // the fold row, even when it has no height, so five visible comments make six rows.
    if (allComments_.empty())
        return 1;
    return static_cast<int>(visibleComments_.size()) + 1;
}

std::shared_ptr<platform::TableViewCell> OAEventViewController::cellForRow(platform::TableView&,
    const platform::IndexPath& path)
{
    if (std::size_t(path.section) < cells_.size()) {
        const auto& entry = cells_[std::size_t(path.section)];
        if (const auto* list = std::get_if<std::vector<std::shared_ptr<platform::TableViewCell>>>(&entry))
            return list->at(std::size_t(path.row));
        return std::get<std::shared_ptr<platform::TableViewCell>>(entry);
    }
    if (allComments_.empty())
        return noCommentCell_;
    if (path.row == 0)
        return moreCommentCell_;
    // Row 0 belongs to the fold row, so table row 1 is the visible comment at index 0.
    // heightForRow() shifts by one in the same way.
    return commentCellAt(std::size_t(path.row - 1));
}

std::optional<double> OAEventViewController::heightForRow(platform::TableView& table, const platform::IndexPath& path)
{
    if (std::size_t(path.section) < cells_.size()) {
        auto cell = cellForRow(table, path);
        if (auto eventCell = std::dynamic_pointer_cast<OAEventTableViewCell>(cell)) {
            // The table's width is applied before the height is asked for, so a cell that wraps
            // text to its width measures with the right one.
            if (eventCell->bounds().width() != table.bounds().width())
                eventCell->setFrame({ 0, 0, table.bounds().width(), eventCell->bounds().height() });
            return eventCell->eventCellHeight();
        }
        return cell->frame().height();
    }
    if (allComments_.empty())
        return noCommentCell_->frame().height();
    if (path.row == 0)
        return isNeedShowMoreCell() ? kMoreCommentRowHeight : 0.0;
    return commentRowHeight(std::size_t(path.row - 1));
}

bool OAEventViewController::shouldHighlightRow(platform::TableView& table, const platform::IndexPath& path)
{
    // Forms and the comment section highlight every row. In view mode only the cells named below
    // do so among the event cells; a plain table cell still may.
    if (isFormMode() || std::size_t(path.section) >= cells_.size())
        return true;
    auto cell = cellForRow(table, path);
    // The members are compared directly, because the getters would create cells that this event
    // does not show.
    if (cell == inviteeCellView_ || cell == noteCellView_ || cell == inviterInfoCell_ || cell == locationCellView_)
        return true;
    return !std::dynamic_pointer_cast<OAEventTableViewCell>(cell);
}

std::vector<std::shared_ptr<platform::TableViewCell>> OAEventViewController::allCellsOfSections() const
{
    std::vector<std::shared_ptr<platform::TableViewCell>> all;
    for (const auto& entry : cells_) {
        if (const auto* list = std::get_if<std::vector<std::shared_ptr<platform::TableViewCell>>>(&entry))
            all.insert(all.end(), list->begin(), list->end());
        else
            all.push_back(std::get<std::shared_ptr<platform::TableViewCell>>(entry));
    }
    return all;
}

namespace {

// The time and reminder rows open below themselves.
std::optional<bool> eventScreenExpanded(const platform::TableViewCell& cell)
{
    // No value means the cell cannot open at all, which is not the same as false, a cell that can
    // open but is closed. Callers rely on this difference.
    if (const auto* time = dynamic_cast<const OAEventTimeCell*>(&cell))
        return time->expanded();
    if (const auto* remind = dynamic_cast<const OAEventRemindCell*>(&cell))
        return remind->expanded();
    return std::nullopt;
}

void eventScreenSetExpanded(platform::TableViewCell& cell, bool expanded)
{
    if (auto* time = dynamic_cast<OAEventTimeCell*>(&cell))
        time->setExpanded(expanded);
    else if (auto* remind = dynamic_cast<OAEventRemindCell*>(&cell))
        remind->setExpanded(expanded);
}

} // namespace

void OAEventViewController::collapseExpandableCells(const platform::TableViewCell* except)
{
    for (const auto& cell : allCellsOfSections()) {
        // The test asks whether the row can expand, not whether it is open. Closed rows are told
        // to collapse as well, which for a time row also makes its picker on the first call.
        if (cell.get() != except && eventScreenExpanded(*cell))
            eventScreenSetExpanded(*cell, false);
    }
}

void OAEventViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    // The selection is dropped at once, so the row does not stay highlighted behind a screen
    // pushed below.
    table.deselectRow(path, true);
    if (std::size_t(path.section) >= cells_.size()) {
        if (path.row == 0) {
            // The fold row flips between the short list and the full list; other comment rows do
            // nothing here.
            isShowAllComments_ = !isShowAllComments_;
            updateShowComments();
        }
        return;
    }
    auto cell = cellForRow(table, path);
    if (cell == inviteeCell_ || cell == inviteeCellView_) {
        if (isFormMode())
            presentSelectContactVC();
        else
            presentInviteeVC();
    }
    // The other rows close before the tapped one is toggled, so a tap leaves at most one row open.
    // The tapped row is left out so that its old state can still be read and reversed.
    collapseExpandableCells(cell.get());
    if (const auto expanded = eventScreenExpanded(*cell)) {
        eventScreenSetExpanded(*cell, !*expanded);
        hideKeyboard();
    }
    reloadTableView();
    // The reload above runs later, so the table still gives the old height, and the new one has to
    // come from the cell. A time row at y 500 in a table 559 high, scrolled to 0, ends at 544 when
    // closed. Opened to 202 it ends at 702, which is past 559, so it is scrolled into view.
    const auto rect = table.rectForRow(path);
    double height = rect.height();
    if (auto eventCell = std::dynamic_pointer_cast<OAEventTableViewCell>(cell))
        height = eventCell->eventCellHeight();
    if (rect.y() + height > table.contentOffset().y + table.bounds().height()) {
        // This member is also the scroll target, so it is set here although the row may have no
        // text field.
        firstResponderCell_ = std::dynamic_pointer_cast<OAEventTableViewCell>(cell);
        scrollToFirstResponderCellIfNeeded();
    }
}

// --- Cell callbacks and coalesced updates --------------------------------------

void OAEventViewController::eventCellDidChangeValue(OAEventTableViewCell& cell)
{
    // Each change of the start puts the end one hour after it and replaces an end chosen earlier:
    // a start moved to 14:30 gives 15:30. The end row's setDate() does not report back, so this
    // does not repeat itself.
    if (&cell == startTimeCell_.get())
        endTimeCell()->setDate(startTimeCell_->date() + 3600);
    if (auto* note = dynamic_cast<OAEventNoteCell*>(&cell)) {
        // A note cell can hold back the reload for one report. The flag is cleared after each one,
        // so the next change reloads again.
        if (!note->forbitReloadTableView())
            reloadTableView();
        note->setForbitReloadTableView(false);
    }
}

void OAEventViewController::cellDidBecomeFirstResponder(OAEventTableViewCell& cell, bool)
{
    firstResponderCell_ = std::static_pointer_cast<OAEventTableViewCell>(cell.sharedFromThis());
    // True for any row that can expand, open or not. With no exception passed, the row that takes
    // the keyboard closes too.
    if (eventScreenExpanded(cell)) {
        collapseExpandableCells(nullptr);
        reloadTableView();
    }
}

void OAEventViewController::reloadTableView()
{
    std::weak_ptr<OAEventViewController> weak = self();
    // The task name holds the object's address, so two event screens do not share one pending
    // reload. The destructor cancels it under the same name.
    platform::RunLoop::main().schedule("OAEventViewController.reload." + std::to_string(reinterpret_cast<std::uintptr_t>(this)),
        kReloadDelay, [weak] {
            auto screen = weak.lock();
            if (!screen || !screen->isViewLoaded())
                return;
            // An empty update pair makes the table ask for its row heights again while the cells
            // stay in place, so text being typed keeps the keyboard. reloadData() is left for
            // changes of the sections themselves.
            screen->tableView_->beginUpdates();
            screen->tableView_->endUpdates();
        });
}

void OAEventViewController::scrollToFirstResponderCellIfNeeded()
{
    std::weak_ptr<OAEventViewController> weak = self();
    platform::RunLoop::main().schedule("OAEventViewController.scroll." + std::to_string(reinterpret_cast<std::uintptr_t>(this)),
        kScrollDelay, [weak] {
            auto screen = weak.lock();
            // The target is read when the task runs, so the last cell set before then is the one
            // scrolled to.
            if (!screen || !screen->firstResponderCell_ || !screen->isViewLoaded())
                return;
            // A cell that has left the table since then has no index path, and nothing scrolls.
            if (auto path = screen->tableView_->indexPathForCell(*screen->firstResponderCell_))
                screen->tableView_->scrollToRow(*path, platform::TableViewScrollPosition::Top, true);
        });
}

void OAEventViewController::keyboardWillShow(const platform::Notification& notice)
{
    const double keyboard = platform::Keyboard::endFrame(notice).height();
    // A row lower than the keyboard gets room to scroll above it: with a keyboard of 216, a row of
    // 44 sets a bottom inset of 236. A taller row leaves the inset as it was.
    if (firstResponderCell_ && firstResponderCell_->eventCellHeight() < keyboard)
        tableView_->setContentInset({ 0, 0, keyboard + 20, 0 });
    scrollToFirstResponderCellIfNeeded();
}

void OAEventViewController::keyboardWillHide(const platform::Notification&)
{
    // A form with rows goes back to the toolbar's inset rather than 0, or its last row would end
    // up under the toolbar. The scroll indicator gets the same inset.
    const double bottom = isFormMode() && !cells_.empty() ? kToolbarHeight : 0;
    tableView_->setContentInset({ 0, 0, bottom, 0 });
    tableView_->setScrollIndicatorInsets({ 0, 0, bottom, 0 });
}

// --- Invitees and the toolbar ----------------------------------------------------

void OAEventViewController::presentSelectContactVC()
{
    std::weak_ptr<OAEventViewController> weak = self();
    ContactPickerRequest request;
    request.title = "被邀请人";
    request.needFavorite = true;
    // The picker takes one list of everybody already chosen but answers with users, departments
    // and groups apart. That is why the three scopes are joined here and replaced as a whole in
    // the callback.
    request.selectedContacts = userScope_;
    request.selectedContacts.insert(request.selectedContacts.end(), departmentList_.begin(), departmentList_.end());
    request.selectedContacts.insert(request.selectedContacts.end(), groupScope_.begin(), groupScope_.end());
    request.selNoChanged = { QZUser::currentUser().userId() };
    request.selectContactMetaBlock = [weak](const ContactList& users, const ContactList& departments, const ContactList& groups) {
        auto screen = weak.lock();
        if (!screen)
            return;
        screen->userScope_ = users;
        screen->departmentList_ = departments;
        screen->groupScope_ = groups;
        // Mind the order: the callback delivers departments before groups, while this method takes
        // groups before departments. All three have the same type, so the compiler would not
        // notice a swap.
        screen->inviteeCell()->showTitleWithUsers(users, groups, departments);
        screen->tableView_->reloadData();
        // Popping to this screen, not just one step back, also removes whatever the picker may
        // have pushed on top of itself.
        if (auto stack = screen->navigationController())
            stack->popToViewController(screen.get(), true);
    };
    auto picker = QZPlaceholderViewController::screenOrPlaceholder(kEventScreenContactPicker, request, "被邀请人");
    if (auto stack = navigationController())
        stack->pushViewController(picker, true);
}

void OAEventViewController::presentInviteeVC()
{
    auto invitees = QRBInviteesViewController::create();
    invitees->setEvent(event_);
    invitees->setTitle("被邀请人");
    if (auto stack = navigationController())
        stack->pushViewController(invitees, true);
}

void OAEventViewController::showSuggestedTimes()
{
    // Without any invitee there is nobody whose time could be compared, so the tap does nothing.
    if (userScope_.empty() && departmentList_.empty() && groupScope_.empty())
        return;
    // The member is read instead of the getter so that no start row is created for this. The
    // present moment stands in when there is none.
    const double date = startTimeCell_ ? startTimeCell_->date() : platform::RunLoop::main().now();
    openViewController(OAShowEventSuggestedTimeController::initWithUsersDepartmentsQunsAndDefaultDate(
        userScope_, departmentList_, groupScope_, date));
}

// This and the two methods below pass toolbar actions to the form's note cell, which holds the
// images, files and customer. The getter makes that cell if it does not exist yet.
void OAEventViewController::addImage() { noteCell()->addImage(); }

void OAEventViewController::SelectFile() { noteCell()->addFile(); }

void OAEventViewController::ConnectCRMCustom() { noteCell()->ConnectCRMCustom(); }
