/*
 * Picks the server request for a finished form and turns the reply into one outcome for the
 * screen. A request sets busy_, which blocks a second one, and its reply ends in finish, which
 * clears the flag and hands over the outcome. Creating an event from a draft takes two requests in
 * a row, the creation and then the draft's deletion. created_ and draftDeleted_ remember how far
 * that got, so saving again goes on from there.
 */
#include "work/calendar/OAEventSaving.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "SDK/NetClient/JsonAccess.h"
#include "platform/foundation/NotificationCenter.h"
#include "work/QZComposeBaseViewController.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventManager.h"

namespace {

// The manager reports failure through the message: a missing or empty one means success.
bool savingFailed(const std::optional<std::string>& message) { return message && !message->empty(); }

} // namespace

OAEventSaving::OAEventSaving(OAEventManager& manager, Mode mode, std::shared_ptr<const OAEvent> event,
    std::optional<Json> draft, DraftBlock onDelete)
    : manager_(manager)
    , mode_(mode)
    , event_(std::move(event))
    , draft_(std::move(draft))
    , onDelete_(std::move(onDelete))
{
}

std::string OAEventSaving::refusalOf(const std::string& content, double start, double end)
{
    if (isBlankString(content))
        return kEmptyContent;
    // Equal times are refused too, and the negated test also refuses a NaN, which compares false
    // with everything.
    if (!(start < end))
        return kEndNotAfterStart;
    return {};
}

OAEventSaving::LeavePrompt OAEventSaving::leavePrompt(bool formHasContent) const
{
    if (draft_)
        return LeavePrompt::Draft;
    return formHasContent ? LeavePrompt::Form : LeavePrompt::None;
}

void OAEventSaving::finish(const OutcomeBlock& done, Outcome outcome)
{
    // Cleared before the callback, so that done may start the next request at once. No member is
    // touched after done, which may let go of this object.
    busy_ = false;
    if (done)
        done(outcome);
}

bool OAEventSaving::saveEvent(const OAEvent& built, OutcomeBlock done)
{
    if (busy_)
        return false;
    busy_ = true;
    // The replies capture a bare this, so they must test this token before touching a member; it
    // expires together with the object.
    std::weak_ptr<bool> alive = alive_;
    // Tested before the mode, since a second creation would leave the same event twice.
    if (created_) {
        // The event exists; only what followed its creation is left.
        if (draft_ && !draftDeleted_)
            deleteDraftAfterCreate(std::move(done));
        else
            finish(done, { true, true, "添加成功" });
        return true;
    }
    // A form opened from a draft goes on to the creation below even in edit mode, because its id
    // names a draft and not a saved event.
    if (mode_ == Mode::Edit && !draft_) {
        if (!event_ || event_->eventIdentifier().empty()) {
            // Nothing was sent, so no reply will come to clear the flag. The caller learns of it
            // from the false alone; done is not called.
            busy_ = false;
            return false;
        }
        manager_.updateEvent(*event_, built, 0,
            [this, alive, done](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
                if (alive.expired())
                    return;
                // The default outcome keeps the form open and carries no notice.
                if (savingFailed(message))
                    finish(done, {});
                else
                    finish(done, { true, true, "修改成功" });
            });
        return true;
    }
    // A new event, also the one a draft becomes: the draft's id is no
    // event's.
    auto event = built.copy();
    if (draft_)
        event->setEventIdentifier("");
    manager_.createEvent(*event,
        [this, alive, done](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            if (alive.expired())
                return;
            if (savingFailed(message)) {
                finish(done, {});
                return;
            }
            // Set before the draft's deletion is tried: if that fails, the next save finds the
            // event created and repeats the deletion alone.
            created_ = true;
            if (draft_)
                deleteDraftAfterCreate(done);
            else
                finish(done, { true, true, "添加成功" });
        });
    return true;
}

// Runs with busy_ still set by saveEvent, so the creation and the deletion count as one request to
// the screen. Each path out ends in finish, except when the object is gone.
void OAEventSaving::deleteDraftAfterCreate(OutcomeBlock done)
{
    std::weak_ptr<bool> alive = alive_;
    if (!event_ || event_->eventIdentifier().empty()) {
        // A draft without an id has nothing to delete on the server.
        draftDeleted_ = true;
        finish(done, { true, true, "添加成功" });
        return;
    }
    manager_.deleteDraftEvent(*event_, 0,
        [this, alive, done](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            if (alive.expired())
                return;
            if (savingFailed(message)) {
                // The event stands; the form stays so that saving again
                // retries the deletion alone.
                finish(done, { false, false, "日程已添加，草稿删除失败" });
                return;
            }
            draftDeleted_ = true;
            if (onDelete_)
                onDelete_(*draft_);
            finish(done, { true, true, "添加成功" });
        });
}

bool OAEventSaving::saveDraft(const OAEvent& built, OutcomeBlock done)
{
    // Once the event exists, the form can no longer go to the draft box.
    if (busy_ || created_)
        return false;
    busy_ = true;
    std::weak_ptr<bool> alive = alive_;
    // An update needs the draft's id; a draft without one is saved as a new draft below.
    if (draft_ && event_ && !event_->eventIdentifier().empty()) {
        manager_.updateEventDraft(*event_, built, 0,
            [this, alive, done](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
                if (alive.expired())
                    return;
                if (savingFailed(message)) {
                    finish(done, { false, false, "修改失败" });
                    return;
                }
                // Posted before finish, whose callback may close the screen.
                platform::NotificationCenter::defaultCenter().post(
                    QZComposeBaseViewController::kUpdateDraftListNotification);
                finish(done, { true, true, "修改成功" });
            });
        return true;
    }
    // A new draft: a saved event being changed keeps its own id out of the
    // draft box.
    auto draft = built.copy();
    draft->setEventIdentifier("");
    manager_.createEventDraft(*draft,
        [this, alive, done](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            if (alive.expired())
                return;
            if (savingFailed(message))
                finish(done, { false, false, "保存失败" });
            else
                finish(done, { true, true, "保存成功" });
        });
    return true;
}

// Needs a draft with an id, otherwise it answers false without calling done. It does not look at
// created_, so it can also remove a draft whose deletion failed after the event was created.
bool OAEventSaving::deleteDraft(OutcomeBlock done)
{
    if (busy_ || !draft_ || !event_ || event_->eventIdentifier().empty())
        return false;
    busy_ = true;
    std::weak_ptr<bool> alive = alive_;
    manager_.deleteDraftEvent(*event_, 0,
        [this, alive, done](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            if (alive.expired())
                return;
            if (savingFailed(message)) {
                finish(done, { false, false, "删除失败" });
                return;
            }
            // Lets a later saveEvent on an already created event report success without sending a
            // second deletion.
            draftDeleted_ = true;
            if (onDelete_)
                onDelete_(*draft_);
            finish(done, { true, true, "删除成功" });
        });
    return true;
}
