// The event screen's requests: saving the form as an event or a draft,
// leaving it, answering an invitation, deleting the event, and its comments.
#include "work/calendar/OAEventViewController.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/OASeparatorView.h"
#include "SDK/customViews/attachments/UIImagePost.h"
#include "contacts/Contact.h"
#include "crm/customers/CrmCustomer.h"
#include "media/preview/OAPreviewImagesManager.h"
#include "files/OAFileCenterFile.h"
#include "files/WorkFile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "shell/QZPlaceholderViewController.h"
#include "work/comment/QZCommentTableViewCell.h"
#include "work/comment/QZComments.h"
#include "work/comment/QZGetTextAndFileAndPhotoViewController.h"
#include "work/calendar/OAContact.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventContentCell.h"
#include "work/calendar/OAEventLocationCell.h"
#include "work/calendar/OAEventManager.h"
#include "work/calendar/OAEventNoteCell.h"
#include "work/calendar/OAEventRemindCell.h"
#include "work/calendar/OAEventSaving.h"
#include "work/calendar/OAEventTimeCell.h"

namespace {

// Copies the contacts and collects their ids in one pass, so the id at a position belongs to the
// invitee at the same position. A null contact is skipped in both lists, which keeps them aligned.
// The ids are cleared first, which lets a caller pass the same vector for several lists.
std::vector<std::shared_ptr<OAContact>> eventActionsInviteesOf(const OAEventViewController::ContactList& contacts,
    std::vector<std::string>& ids)
{
    std::vector<std::shared_ptr<OAContact>> invitees;
    ids.clear();
    for (const auto& contact : contacts) {
        if (!contact)
            continue;
        ids.push_back(contact->cid());
        invitees.push_back(OAContact(contact).copy());
    }
    return invitees;
}

// Gives JSON null when there is no customer or the customer has no id, so an event never carries a
// customer that can't be identified. The id is written as text: 42 becomes "42".
Json eventActionsCustomerJson(const std::shared_ptr<CrmCustomer>& customer)
{
    if (!customer || !customer->customerId())
        return nullptr;
    return { { "id", std::to_string(*customer->customerId()) }, { "name", customer->name() } };
}

// An empty text shows nothing, so callers can pass an outcome's notice on without checking it.
void eventActionsNotice(const std::string& text, double seconds)
{
    if (!text.empty())
        AlertBox::showMessage(text, seconds);
}

} // namespace

// --- The form as an event ------------------------------------------------------

OAEventSaving& OAEventViewController::saving()
{
    // Built on first use and then kept, so the busy state seen by later calls belongs to the same
    // object. The mode, the copy of the event and the draft are taken at that moment; a later
    // change of displayMode_ or event_ does not reach an object that already exists.
    if (!saving_) {
        saving_ = std::make_unique<OAEventSaving>(OAEventManager::sharedInstance(),
            displayMode_ == kCreateMode ? OAEventSaving::Mode::Create : OAEventSaving::Mode::Edit,
            event_ ? event_->copy() : nullptr, draft_, onDelete);
    }
    return *saving_;
}

// Hands the finished event to the block instead of returning it, because pictures have to be
// uploaded first. Without pictures the block runs before this method returns; with pictures it
// runs when the upload answers, and it receives null if the upload failed. Callers must cope with
// both timings and with null.
void OAEventViewController::eventFromUIWithBlock(std::function<void(std::shared_ptr<OAEvent>)> block)
{
    // Editing starts from a copy of the event, so values the form does not set are carried over
    // and event_ stays as it was until the save has gone through.
    auto built = event_ ? event_->copy() : std::make_shared<OAEvent>();
    // Status 1 is the one showAcceptionActionSheet presents as accepted.
    built->setInviteStatus(1);
    built->setTitle(contentCell()->content());
    built->setTimeRange(OATimeRange::rangeWithStartTime(startTimeCell()->date(), endTimeCell()->date()));
    built->setLocation(locationCell()->location());
    built->setNote(noteCell()->content());
    built->setEnableAlarm(remindCell()->enableAlarm());
    built->setRelativeAlarmOffset(remindCell()->relativeTime());
    // One vector serves all three invitee lists. Each call clears and refills it, so the matching
    // id setter has to run before the next list is converted.
    std::vector<std::string> ids;
    built->setUserInviteesInfo(eventActionsInviteesOf(userScope_, ids));
    built->setUserInvitees(ids);
    built->setGroupInviteesInfo(eventActionsInviteesOf(groupScope_, ids));
    built->setGroupInvitees(ids);
    built->setDepartmentInviteesInfo(eventActionsInviteesOf(departmentList_, ids));
    built->setDepartmentInvitees(ids);
    built->setFiles(noteCell()->selectedFiles());
    built->setCustomer(eventActionsCustomerJson(noteCell()->selectedCustomer()));
    // The creator is copied before its cid is changed. Writing through the existing pointer would
    // alter the contact for whoever else holds it.
    auto creator = built->creatorIdInfo() ? std::make_shared<Contact>(*built->creatorIdInfo()) : std::make_shared<Contact>();
    creator->setCid(QZUser::currentUser().userId());
    built->setCreatorIdInfo(creator);
    // Replaces the pictures carried over from the copied event. With no pictures selected the
    // event leaves with this empty array.
    built->setImages(Json::array());
    const auto& images = noteCell()->selectedImages();
    if (images.empty()) {
        block(built);
        return;
    }
    // Read before the upload starts, so a change of isDraft_ while it runs can't alter the shape
    // of the picture list.
    const bool asDraft = isDraft_;
    postImagesData(images,
        [built, block, asDraft](const Json&, const std::optional<std::string>&, const std::optional<std::string>& status,
            const Json& results, const std::vector<std::shared_ptr<platform::Image>>&) {
            // Only status "0" counts as a successful upload. A missing status is a failure too,
            // and the caller then gets no event at all rather than one without its pictures.
            if (!status || *status != "0") {
                block(nullptr);
                return;
            }
            Json pictures = Json::array();
            for (const auto& item : results) {
                // A draft keeps each upload result whole, while an event stores plain strings. For
                // example, {"url": "a.png"} stays an object in a draft but becomes "a.png" in an
                // event; a result that is already a string is kept in both cases.
                if (asDraft)
                    pictures.push_back(item);
                else if (item.is_string())
                    pictures.push_back(item);
                else
                    pictures.push_back(jsonStringAtPath(item, "url"));
            }
            built->setImages(std::move(pictures));
            block(built);
        });
}

// Only the title, note, files, pictures and customer count as content. A form where just the
// times, place, reminder or invitees were changed is still reported as empty.
bool OAEventViewController::formHasContent()
{
    auto note = noteCell();
    return !contentCell()->content().empty() || !note->content().empty() || !note->selectedFiles().empty()
        || !note->selectedImages().empty() || note->selectedCustomer();
}

// --- Saving --------------------------------------------------------------------

void OAEventViewController::saveEvent()
{
    // The title and times are checked before anything is shown or disabled, so a refusal leaves
    // nothing to undo. An empty refusal text means the form may be saved.
    const std::string refusal = OAEventSaving::refusalOf(contentCell()->content(), startTimeCell()->date(),
        endTimeCell()->date());
    if (!refusal.empty()) {
        AlertBox::showMessage(refusal, 1);
        return;
    }
    // A tap during a running request is dropped without a message.
    if (saving().isBusy())
        return;
    // This only informs the user; the save goes on whatever the network state is.
    toastIfNetworkUnavailable();
    showHudInView(view());
    auto button = navigationItem().rightBarButtonItem();
    // During the delay and the picture upload no save has been started on saving() yet, so the
    // busy check above would let a second tap through. The disabled button covers that gap.
    if (button)
        button->setEnabled(false);
    std::weak_ptr<OAEventViewController> weak = self();
    // The form is read after the delay, not at the tap. The weak pointer means a screen closed in
    // the meantime is not kept alive, and its save is dropped. Each later callback locks the
    // pointer again for the same reason.
    platform::RunLoop::main().schedule(kSaveDelay, [weak, button] {
        auto screen = weak.lock();
        if (!screen)
            return;
        screen->eventFromUIWithBlock([weak, button](std::shared_ptr<OAEvent> built) {
            auto screen = weak.lock();
            if (!screen)
                return;
            // Enabled again whether or not the pictures were uploaded, so the user can retry after
            // a failure.
            if (button)
                button->setEnabled(true);
            // The upload failed. The screen stays open with the form untouched.
            if (!built) {
                hideHudInView(screen->view());
                return;
            }
            // The outcome decides what follows: its notice is shown for 2 seconds on success and
            // 1.5 otherwise, and the screen closes only if it asks for that.
            const bool sent = screen->saving().saveEvent(*built, [weak](const OAEventSaving::Outcome& outcome) {
                auto screen = weak.lock();
                if (!screen)
                    return;
                hideHudInView(screen->view());
                eventActionsNotice(outcome.notice, outcome.success ? 2 : 1.5);
                if (outcome.close)
                    popOrDismissTop(true);
            });
            // When saveEvent reports that nothing was sent, the indicator is taken down here
            // instead of waiting for a callback.
            if (!sent)
                hideHudInView(screen->view());
        });
    });
}

// Passes on whether the form has content and treats any prompt other than None as a reason to ask
// before leaving.
bool OAEventViewController::checkNeedSaveDraft()
{
    return saving().leavePrompt(formHasContent()) != OAEventSaving::LeavePrompt::None;
}

void OAEventViewController::backButtonPressed()
{
    // Leaves at once when there is nothing to ask. The mode is tested first, so outside the form
    // saving() is not created just to answer this question.
    if (!isFormMode() || !checkNeedSaveDraft()) {
        dismissOrPopTop(true);
        return;
    }
    hideKeyboard();
    std::weak_ptr<OAEventViewController> weak = self();
    // Turns a member function into a sheet handler. The handler locks the screen when it is
    // tapped, so an open sheet does not own the screen and a tap after the screen has gone does
    // nothing.
    const auto run = [weak](void (OAEventViewController::*action)()) {
        return [weak, action](platform::AlertAction&) {
            if (auto screen = weak.lock())
                (screen.get()->*action)();
        };
    };
    const auto close = [](platform::AlertAction&) { dismissOrPopTop(true); };
    auto sheet = platform::AlertController::create("", "", platform::AlertControllerStyle::ActionSheet);
    // A form that belongs to a draft can have the draft deleted, updated or left as it is. Any
    // other form can only be dropped or stored as a new draft. Both sheets end with a cancel entry
    // that stays on the form.
    if (saving().isDraft() || isDraft_) {
        sheet->addAction(platform::AlertAction::create("删除草稿", platform::AlertActionStyle::Destructive,
            run(&OAEventViewController::deleteEventDraft)));
        sheet->addAction(platform::AlertAction::create("保存修改", platform::AlertActionStyle::Default,
            run(&OAEventViewController::saveDraftToServer)));
        sheet->addAction(platform::AlertAction::create("放弃修改", platform::AlertActionStyle::Default, close));
    } else {
        sheet->addAction(platform::AlertAction::create("不保存", platform::AlertActionStyle::Default, close));
        sheet->addAction(platform::AlertAction::create("保存到草稿箱", platform::AlertActionStyle::Default,
            run(&OAEventViewController::saveDraftToServer)));
    }
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

// The shield is laid over the whole key window, not just this screen's view, so it also covers the
// navigation bar and its back button. Calling with true while a shield is up keeps the first one,
// and calling with false when there is none does nothing, so callers need not track its state.
void OAEventViewController::showDraftSavingShield(bool shown)
{
    if (!shown) {
        if (touchShield_)
            touchShield_->removeFromSuperview();
        touchShield_.reset();
        return;
    }
    auto window = platform::Window::keyWindow();
    if (!window || touchShield_)
        return;
    touchShield_ = std::make_shared<platform::View>(window->bounds());
    touchShield_->setAccessibilityIdentifier("OAEvent.touchShield");
    touchShield_->setAlpha(0.1);
    window->addSubview(touchShield_);
}

void OAEventViewController::saveDraftToServer()
{
    if (saving().isBusy())
        return;
    showHudInView(view(), "正在保存");
    // Together with the indicator this has to be undone at each ending below, or the window would
    // stay covered.
    showDraftSavingShield(true);
    auto button = navigationItem().rightBarButtonItem();
    if (button)
        button->setEnabled(false);
    std::weak_ptr<OAEventViewController> weak = self();
    platform::RunLoop::main().schedule(kSaveDelay, [weak, button] {
        auto screen = weak.lock();
        if (!screen)
            return;
        // Must be set before the form is read, because eventFromUIWithBlock uses it to choose
        // between whole upload results and plain strings for the pictures.
        screen->isDraft_ = true;
        screen->eventFromUIWithBlock([weak, button](std::shared_ptr<OAEvent> built) {
            auto screen = weak.lock();
            if (!screen)
                return;
            if (button)
                button->setEnabled(true);
            // Removes the indicator and the shield together. It is used by all three endings that
            // still have a screen: a failed upload, an answered request and a request that was not
            // sent. It captures nothing and takes the screen as an argument, so copying it into a
            // callback does not extend the screen's life.
            const auto stop = [](OAEventViewController& s) {
                hideHudInView(s.view());
                s.showDraftSavingShield(false);
            };
            if (!built) {
                stop(*screen);
                return;
            }
            const bool sent = screen->saving().saveDraft(*built, [weak, stop](const OAEventSaving::Outcome& outcome) {
                auto screen = weak.lock();
                if (!screen)
                    return;
                stop(*screen);
                eventActionsNotice(outcome.notice, 1.5);
                // A failed draft request keeps the form as it was typed.
                if (outcome.close)
                    popOrDismissTop(true);
            });
            if (!sent)
                stop(*screen);
        });
    });
}

void OAEventViewController::deleteEventDraft()
{
    // Shield and indicator go up before the request, so that even an answer arriving at once finds
    // them in place to remove. The form is not read, so neither the delay nor the picture upload
    // is needed here.
    showDraftSavingShield(true);
    showHudInView(view());
    std::weak_ptr<OAEventViewController> weak = self();
    const bool sent = saving().deleteDraft([weak](const OAEventSaving::Outcome& outcome) {
        auto screen = weak.lock();
        if (!screen)
            return;
        hideHudInView(screen->view());
        screen->showDraftSavingShield(false);
        eventActionsNotice(outcome.notice, 1.5);
        if (outcome.close)
            popOrDismissTop(true);
    });
    // Nothing was sent, so the cover raised above is removed here and the form can be used again.
    if (!sent) {
        hideHudInView(view());
        showDraftSavingShield(false);
    }
}

// --- View mode: loading, answers, deletion ---------------------------------------

void OAEventViewController::requestAllWithEventID(const std::string& eventId)
{
    // Without an id there is nothing to request; the screen is drawn from what it already holds.
    if (eventId.empty()) {
        refreshWholeScreen();
        return;
    }
    std::weak_ptr<OAEventViewController> weak = self();
    auto& manager = OAEventManager::sharedInstance();
    // The event and its comments are requested side by side, and neither waits for the other. Each
    // answer redraws the screen by itself, so drawing must work with only one of them present.
    manager.getEventWithID(eventId, [weak](const std::shared_ptr<OAEvent>& event, bool fromCache, bool deleted) {
        auto screen = weak.lock();
        if (!screen)
            return;
        // An empty cache says nothing about the event. Returning here keeps it from touching the
        // deleted flag or redrawing the screen.
        if (screen->displayMode_ == kViewMode && fromCache && !event)
            return;
        // A form the user switched to keeps what is being typed.
        if (screen->displayMode_ != kViewMode)
            return;
        // Three results are possible: a deleted event clears the current one, a received event
        // replaces it, and an answer with neither leaves the current event in place and only
        // redraws.
        screen->isEventDeleted_ = deleted;
        if (deleted)
            screen->setEvent(nullptr);
        else if (event)
            screen->setEvent(event);
        screen->refreshWholeScreen();
    });
    manager.getCommentsOfEvent(eventId, [weak](const std::optional<Json>& comments, bool fromCache) {
        auto screen = weak.lock();
        if (!screen)
            return;
        if (screen->displayMode_ == kViewMode && fromCache && !comments)
            return;
        // A missing list keeps the comments already shown, while an empty list replaces them.
        if (comments)
            screen->setAllComments(*comments);
        screen->refreshWholeScreen();
    });
}

// Shared by accepting and refusing. The message joins two parts, so accept with success reads
// "接受成功". The event is reloaded after a failure as well, so the screen shows the status the
// manager reports and not the one that was tapped.
void OAEventViewController::answerInvitation(bool accept)
{
    showHudInView(view());
    std::weak_ptr<OAEventViewController> weak = self();
    OAEventManager::sharedInstance().accept(accept, eventID_, [weak, accept](bool success) {
        auto screen = weak.lock();
        if (!screen)
            return;
        hideHudInView(screen->view());
        AlertBox::showMessage(std::string(accept ? "接受" : "拒绝") + (success ? "成功" : "失败"), 2);
        screen->requestAllWithEventID(screen->eventID_);
    });
}

void OAEventViewController::acceptEvent() { answerInvitation(true); }

void OAEventViewController::refuseEvent() { answerInvitation(false); }

// Deleting takes two steps: the sheet entry opens an alert with kDeletePrompt, and only that
// alert's button calls deleteEvent. Editing switches to the form without a question.
void OAEventViewController::showViewModeActionSheet()
{
    std::weak_ptr<OAEventViewController> weak = self();
    auto sheet = platform::AlertController::create("", "", platform::AlertControllerStyle::ActionSheet);
    sheet->addAction(platform::AlertAction::create("删除", platform::AlertActionStyle::Destructive, [weak](platform::AlertAction&) {
        auto screen = weak.lock();
        if (!screen)
            return;
        auto alert = platform::AlertController::create("", kDeletePrompt, platform::AlertControllerStyle::Alert);
        alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
        alert->addAction(platform::AlertAction::create("删除", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
            if (auto screen = weak.lock())
                screen->deleteEvent();
        }));
        screen->presentViewController(alert, true);
    }));
    sheet->addAction(platform::AlertAction::create("编辑", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        if (auto screen = weak.lock())
            screen->editEvent();
    }));
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

void OAEventViewController::showAcceptionActionSheet()
{
    // An answer needs an event with an identifier, so without one no sheet is shown.
    if (!event_ || event_->eventIdentifier().empty())
        return;
    // A missing creator gives an empty name, and the title still reads as a sentence: "你已接受" and
    // "的邀请" simply join.
    const std::string creator = event_->creatorIdInfo() ? event_->creatorIdInfo()->fullname() : std::string();
    std::weak_ptr<OAEventViewController> weak = self();
    const auto refuse = [weak](platform::AlertAction&) {
        if (auto screen = weak.lock())
            screen->refuseEvent();
    };
    const auto accept = [weak](platform::AlertAction&) {
        if (auto screen = weak.lock())
            screen->acceptEvent();
    };
    std::string title;
    bool offerRefuse = true;
    bool offerAccept = true;
    // The choice that matches the current status is left out. Status 2 has refused and is offered
    // only accepting, status 1 has accepted and is offered only refusing, and any other value is
    // offered both.
    switch (event_->inviteStatus()) {
    case 2:
        title = "你已拒绝" + creator + "的邀请";
        offerRefuse = false;
        break;
    case 1:
        title = "你已接受" + creator + "的邀请";
        offerAccept = false;
        break;
    default:
        title = creator + "邀请你参加此日程";
        break;
    }
    auto sheet = platform::AlertController::create(title, "", platform::AlertControllerStyle::ActionSheet);
    if (offerRefuse)
        sheet->addAction(platform::AlertAction::create("拒绝", platform::AlertActionStyle::Destructive, refuse));
    if (offerAccept)
        sheet->addAction(platform::AlertAction::create("接受", platform::AlertActionStyle::Default, accept));
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

void OAEventViewController::editEvent()
{
    showEditModeWithEvent(event_);
    refreshWholeScreen();
}

void OAEventViewController::deleteEvent()
{
    if (!event_)
        return;
    showHudInView(view());
    std::weak_ptr<OAEventViewController> weak = self();
    // A non-empty message marks a failure, and the screen then stays open with its event.
    // Otherwise success is announced and the screen closes.
    OAEventManager::sharedInstance().deleteEvent(*event_, 0,
        [weak](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto screen = weak.lock();
            if (!screen)
                return;
            hideHudInView(screen->view());
            if (message && !message->empty())
                return;
            AlertBox::showMessage("删除成功", 2);
            popOrDismissTop(true);
        });
}

// --- Comments --------------------------------------------------------------------

void OAEventViewController::setAllComments(const Json& comments)
{
    // Anything other than an array becomes an empty one, so the loops and iterator arithmetic on
    // allComments_ can rely on an array.
    allComments_ = comments.is_array() ? comments : Json::array();
    updateShowComments();
}

std::vector<Json> OAEventViewController::getUnreadComments() const
{
    std::vector<Json> unread;
    for (const auto& comment : allComments_) {
        if (isUnreadComment(comment))
            unread.push_back(comment);
    }
    return unread;
}

bool OAEventViewController::isNeedShowMoreCell() const
{
    // Uses the same three inputs as updateShowComments, so the row that offers more comments
    // agrees with the comments on display.
    return foldComments(allComments_.size(), getUnreadComments().size(), isShowAllComments_).showMoreRow;
}

void OAEventViewController::updateShowComments()
{
    const std::size_t total = allComments_.size();
    const auto folding = foldComments(total, getUnreadComments().size(), isShowAllComments_);
    // Takes the last comments of the list. With 10 comments and 3 visible, the items at 7, 8 and 9
    // are shown. The visible count must not exceed the total, or the range would start before the
    // array.
    visibleComments_.assign(allComments_.end() - std::ptrdiff_t(folding.visible), allComments_.end());
    // Comments can be set while the label does not exist. The image view is used under this one
    // check, so both have to be created together.
    if (moreCommentLabel_) {
        if (isShowAllComments_) {
            moreCommentLabel_->setText(kShowAllComments);
            moreCommentImageView_->setImage(bundleImage("detail_icon_up"));
        } else {
            moreCommentLabel_->setText("查看" + std::to_string(folding.hidden) + "条历史回复");
            moreCommentImageView_->setImage(bundleImage("detail_icon_down"));
        }
        // Puts the arrow 9 points behind the text. The huge width lets the text be measured on one
        // line without wrapping: a label at x 16 with text 100 wide puts the arrow at 125.
        auto frame = moreCommentImageView_->frame();
        frame.origin.x = moreCommentLabel_->frame().x()
            + moreCommentLabel_->sizeThatFits({ 1e6, moreCommentLabel_->frame().height() }).width + 9;
        moreCommentImageView_->setFrame(frame);
    }
    // Comments can be set before the view is loaded, and only then is there surely a table to
    // reload.
    if (isViewLoaded())
        tableView_->reloadData();
}

std::shared_ptr<platform::TableViewCell> OAEventViewController::commentCellAt(std::size_t index)
{
    auto row = std::dynamic_pointer_cast<QZCommentTableViewCell>(tableView_->dequeueReusableCell(QZCommentTableViewCell::kInterfaceName));
    if (!row) {
        // The separator is added only when a row is created. Adding it on each call would stack
        // another line on a reused row.
        row = QZCommentTableViewCell::create();
        auto line = std::make_shared<OASeparatorView>(platform::Rect(16, row->bounds().height() - 1, row->bounds().width() - 16, 1));
        line->setSeperatorColor(platform::Color::rgb(228, 228, 228));
        line->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleTopMargin);
        row->addSubview(line);
        row->setBottomSeperatorLine(line);
    }
    // An index past the visible comments gets a row that is not filled, so the list is not read
    // beyond its end.
    if (index >= visibleComments_.size())
        return row;
    auto comment = std::make_shared<QZComments>(visibleComments_[index]);
    row->enableUnreadMode(comment->unread());
    row->setComment(comment);
    std::weak_ptr<OAEventViewController> weak = self();
    // The handlers are assigned anew on each call, so a reused row acts on the comment it shows
    // now. They hold the screen weakly, because the screen's table holds the rows and a strong
    // pointer would close a cycle.
    row->deleteLocalCache = [weak](const std::string& id) {
        if (auto screen = weak.lock())
            screen->deleteCommentFromLocal(id);
    };
    row->commentBlock = [weak, comment] {
        if (auto screen = weak.lock())
            screen->comment(comment->commentId(), comment->createdByIdInfo());
    };
    row->iconClick = [](const std::shared_ptr<QZComments>& c) {
        if (c && c->createdByIdInfo())
            openProfileForId(c->createdByIdInfo()->cid());
    };
    row->imageClick = [weak](const std::shared_ptr<QZComments>& c, std::int64_t at) {
        auto screen = weak.lock();
        if (!screen || !c)
            return;
        std::vector<OAPreviewImagesManager::Entry> entries(c->imageUrlList().begin(), c->imageUrlList().end());
        OAPreviewImagesManager::previewInViewController(screen, entries, at);
    };
    row->fileClick = [](const std::shared_ptr<QZComments>& c, std::int64_t at) {
        // The sign is tested before the cast, since -1 as an unsigned size would become a huge
        // number. A null entry in the file list is ignored as well.
        if (!c || at < 0 || std::size_t(at) >= c->fileList().size() || !c->fileList()[std::size_t(at)])
            return;
        auto file = c->fileList()[std::size_t(at)]->getWorkFile();
        if (file)
            openViewController(QZPlaceholderViewController::screenOrPlaceholder(
                QZGetTextAndFileAndPhotoViewController::kFileDisplayViewController, file, file->name()));
    };
    row->reloadData();
    return row;
}

// Measured heights are cached under a key of table width, id, text and the two attachment counts.
// A change in any of them gives a new key and so a new measurement, for instance after rotation.
// The width is rounded, so 374.6 and 375 share an entry.
double OAEventViewController::commentRowHeight(std::size_t index)
{
    // Fallback for an index that has no comment, matching the unfilled row from commentCellAt.
    if (index >= visibleComments_.size())
        return 44;
    const Json& dict = visibleComments_[index];
    const std::string key = std::to_string(std::lround(tableView_->bounds().width())) + "\n"
        + jsonStringAtPath(dict, "id") + "\n" + jsonStringAtPath(dict, "content") + "\n"
        + std::to_string(jsonArrayAtPath(dict, "attachments").size()) + "\n"
        + std::to_string(jsonArrayAtPath(dict, "newAttachments").size());
    if (const auto found = commentHeights_.find(key); found != commentHeights_.end())
        return found->second;
    const double height = QZCommentTableViewCell::cellSizeWithComment(std::make_shared<QZComments>(dict)).height;
    commentHeights_[key] = height;
    return height;
}

// A new comment on the event itself: an empty id and no user mean it answers nobody.
void OAEventViewController::comment() { comment("", nullptr); }

void OAEventViewController::comment(const std::string& commentId, const std::shared_ptr<Contact>& user)
{
    // Checked before the editor opens, so the user does not type a text that can't be sent.
    if (!isNetworkReachable()) {
        AlertBox::showMessage("当前网络不可用!", 1);
        return;
    }
    auto composer = std::make_shared<QZGetTextAndFileAndPhotoViewController>();
    composer->setBackTitle("取消");
    composer->setNavTitle(commentId.empty() ? "评论" : "回复");
    composer->setSendTitle("发送");
    // The title depends on the comment id but the hint on the user, so a reply without a valid
    // user still gets the general hint.
    composer->setHintText(Contact::qrb_isValid(user) ? "回复" + user->fullname() + ":" : "请输入评论内容");
    std::weak_ptr<OAEventViewController> weak = self();
    // The composer stores the block set below. Holding it strongly inside that block would make it
    // own itself, and it would never be freed.
    std::weak_ptr<QZGetTextAndFileAndPhotoViewController> weakComposer = composer;
    const std::string replyTo = user ? user->cid() : std::string();
    composer->setSuccessBlock([weak, weakComposer, commentId, replyTo] {
        auto screen = weak.lock();
        auto editor = weakComposer.lock();
        if (!screen || !editor)
            return;
        auto& center = platform::NotificationCenter::defaultCenter();
        const Json files = editor->fileIDList();
        // Refused only when text, files and pictures are all missing; a single picture without
        // text is enough to send.
        if (isBlankString(editor->myText()) && (!files.is_array() || files.empty()) && editor->imageIDList().empty()) {
            // The same notification follows a server reply, so the composer learns that this
            // attempt is over although no request was made.
            center.post(kSetQZGetTextViewControllerEnabledNotification);
            AlertBox::showMessage(kNoCommentContent, 1);
            return;
        }
        Json params { { "objectType", OAEventManager::kEventObjectType }, { "objectId", screen->eventID_ },
            { "content", editor->myText() }, { "attachments", editor->imageIDList() }, { "newAttachments", files } };
        // The id and the person replied to are added only when present, so a plain comment carries
        // neither key.
        if (!commentId.empty())
            params["id"] = commentId;
        if (!replyTo.empty())
            params["replyToId"] = replyTo;
        showHudInView(screen->view());
        apiRequest("comments", ApiRequestMethod::POST, params,
            [weak, commentId](const Json&, const std::optional<std::string>& message, const std::optional<std::string>& status) {
                auto screen = weak.lock();
                // Posted before the screen is checked, so the composer hears of the reply even if
                // the event screen has gone.
                platform::NotificationCenter::defaultCenter().post(kSetQZGetTextViewControllerEnabledNotification);
                if (!screen)
                    return;
                hideHudInView(screen->view());
                if (message) {
                    // The server says the object is gone. For a reply that means the answered
                    // comment, so it is removed from the list here too; a new comment has no id to
                    // remove.
                    if (status && *status == OAEventManager::kObjectGoneStatus && !commentId.empty())
                        screen->deleteCommentFromLocal(commentId);
                    AlertBox::showMessage(*message, 1);
                    return;
                }
                AlertBox::showMessage("发送成功", 1);
                // The comments are requested again so the new one comes from the server's list.
                // The composer is the top screen, and the next call closes it.
                screen->requestAllWithEventID(screen->eventID_);
                popOrDismissTop(true);
            });
    });
    presentOnTop(wrapInNavigationController(composer));
}

// Drops the first comment with this id and keeps the others in their order.
void OAEventViewController::deleteCommentFromLocal(const std::string& commentId)
{
    Json kept = Json::array();
    bool removed = false;
    for (const auto& comment : allComments_) {
        if (!removed && jsonStringAtPath(comment, "id") == commentId) {
            removed = true;
            continue;
        }
        kept.push_back(comment);
    }
    // An unknown id leaves both the stored list and the screen untouched.
    if (!removed)
        return;
    // The manager receives the shortened list along with the screen, so both hold the same
    // comments. setAllComments then works out the folding again, since the total has changed.
    OAEventManager::sharedInstance().saveComments(kept, eventID_);
    setAllComments(kept);
    refreshWholeScreen();
}
