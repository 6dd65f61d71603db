#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

class OAEvent;
class OAEventManager;

// What the event screen's form does with the server once it has been turned
// into an event: which request goes out for a new event, a saved one or one
// opened from the draft box, the draft box's requests, and what leaving the
// form asks. It holds no views: the screen shows progress and the notice of
// each outcome and closes itself when the outcome says so. Main thread.
class OAEventSaving {
public:
    enum class Mode { Create, Edit };
    // The sheet shown when the user leaves the form.
    enum class LeavePrompt {
        None, // the screen closes at once
        Form, // "不保存", "保存到草稿箱"
        Draft, // "删除草稿", "保存修改", "放弃修改"
    };
    struct Outcome {
        bool success = false;
        // The screen closes; otherwise it stays with the form as it was.
        bool close = false;
        // The notice to show ("添加成功", "保存失败", ...); empty for none
        // (the calendar manager has shown the server's message).
        std::string notice;
    };
    using OutcomeBlock = std::function<void(const Outcome&)>;
    using DraftBlock = std::function<void(const Json& draft)>;

    static constexpr const char* kEmptyContent = "你还没有填写日程内容";
    static constexpr const char* kEndNotAfterStart = "结束时间不能早于开始时间";

    // `event`: in edit mode the event being changed; for a draft the event
    // built from it, whose id is the draft's. `draft`: the draft box's
    // dictionary when the form came from there; `onDelete` tells the draft
    // box that the draft is gone.
    OAEventSaving(OAEventManager& manager, Mode mode, std::shared_ptr<const OAEvent> event,
        std::optional<Json> draft = std::nullopt, DraftBlock onDelete = nullptr);

    // Why the form cannot be saved as it is, or the empty text. Content made
    // only of white space counts as none.
    static std::string refusalOf(const std::string& content, double start, double end);
    // A draft always asks; any other form asks when something was typed or
    // picked, whatever its times, so nothing typed is lost without a word.
    LeavePrompt leavePrompt(bool formHasContent) const;

    // Sends the form's event: POST "schedule" (create mode, and for a draft
    // followed by deleting the draft), or PUT "schedule/<id>" (edit mode).
    // Once an event has been created from this form it is never created
    // again: a later call only retries what is left (the draft's deletion).
    // False, and nothing sent, while a request of this form is under way.
    bool saveEvent(const OAEvent& built, OutcomeBlock done);
    // Saves the form to the draft box: an update of the draft it came from,
    // otherwise a new draft (a saved event's id is never sent as a draft's).
    // A failure keeps the form open.
    bool saveDraft(const OAEvent& built, OutcomeBlock done);
    // Deletes the draft the form came from; a failure keeps the form open.
    bool deleteDraft(OutcomeBlock done);

    bool isBusy() const { return busy_; }
    bool isDraft() const { return draft_.has_value(); }
    // An event has been created from this form.
    bool eventCreated() const { return created_; }

private:
    void deleteDraftAfterCreate(OutcomeBlock done);
    void finish(const OutcomeBlock& done, Outcome outcome);

    OAEventManager& manager_;
    Mode mode_;
    std::shared_ptr<const OAEvent> event_;
    std::optional<Json> draft_;
    DraftBlock onDelete_;
    bool busy_ = false;
    bool created_ = false;
    bool draftDeleted_ = false;
    // Replies of requests still under way hold this weakly, so a form that
    // is gone takes no outcome.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
