/*
 * Ties one calendar event to a table of cells, laid out read-only or as a form depending on
 * displayMode_. An entry call picks the mode and brings an event or just its id; setEvent() keeps
 * a copy and fills the cells of that mode, and cells_ arranges cells into table sections. Comments
 * travel beside the event as JSON: the whole list is in allComments_, the ones on show in
 * visibleComments_, and they take the section after the last entry of cells_. The cells report
 * edits back through OAEventCellDelegate, and on saving the form is read out into an event again.
 */
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "SDK/customViews/compose/CustomInputAccessoryView.h"
#include "baseViewController/QZViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"
#include "work/calendar/OAEventTableViewCell.h"

// Forward declarations are enough here because the class holds these types through smart pointers
// and passes them by pointer or reference. Code that calls into one of them needs its full header.
class Contact;
class OAActionButtonView;
class OAEvent;
class OAEventContentCell;
class OAEventInviteeCell;
class OAEventInviterInfoCell;
class OAEventInviterNameCell;
class OAEventLocationCell;
class OAEventNoteCell;
class OAEventRemindCell;
class OAEventSaving;
class OAEventTimeCell;
class OAEventTimeSummaryCell;
namespace platform {
class Button;
class ImageView;
class Label;
class Notification;
class BarButtonItem;
}

// The one screen of a calendar event: view mode (0) shows it read-only with
// its invitation answer, its menu and its comments; create mode (1) and
// edit mode (2) are the event form, which saves a new or a changed event or
// a draft of the draft box. Entry calls are made before the view loads.
// Main thread.
class OAEventViewController : public QZViewController,
                              public platform::TableViewDataSource,
                              public platform::TableViewDelegate,
                              public OAEventCellDelegate,
                              public CustomInputAccessoryViewDelegate {
public:
    // Unscoped and based on int, so the values convert without a cast to the plain int that
    // displayMode_ stores and eventDisplayMode() reports.
    enum DisplayMode : int { kViewMode = 0, kCreateMode = 1, kEditMode = 2 };
    using ContactList = std::vector<std::shared_ptr<Contact>>;
    // A section of the table: one cell or a list of cells.
    using Section = std::variant<std::shared_ptr<platform::TableViewCell>, std::vector<std::shared_ptr<platform::TableViewCell>>>;

    static constexpr const char* kInterfaceName = "OAEventViewController";
    static constexpr const char* kViewTitle = "日程详情";
    static constexpr const char* kCreateTitle = "新建日程";
    static constexpr const char* kEditTitle = "编辑日程";
    static constexpr const char* kDeletePrompt = "确定删除该日程？";
    static constexpr const char* kNoCommentContent = "没有填写内容";
    // The text means "hide past replies", so it is the wording for a list that is unfolded,
    // whatever the constant's name suggests.
    static constexpr const char* kShowAllComments = "隐藏历史回复";
    static constexpr double kToolbarHeight = 47;
    static constexpr double kActionBarHeight = 50;
    static constexpr double kMoreCommentRowHeight = 44;
    static constexpr double kReloadDelay = 0.05;
    static constexpr double kScrollDelay = 0.1;
    static constexpr double kSaveDelay = 0.2;

    // How many of the comments show while folded, and what the fold row
    // reads: the unread ones and three more, all of them when at most
    // three more are hidden.
    struct CommentFolding {
        // By the rule above, 10 comments with 2 unread give 5 visible and 5 hidden, with the fold
        // row. With 8 comments and 2 unread only 3 would stay hidden, so all 8 show. The defaults
        // describe an empty list: nothing visible, nothing hidden, no row.
        std::size_t visible = 0;
        std::size_t hidden = 0;
        bool showMoreRow = false;
    };
    // Works on plain counts and needs no screen instance. The counts are unsigned, so a
    // subtraction inside has to be guarded by a comparison: 3 - 5 would wrap to a huge number
    // instead of going negative.
    static CommentFolding foldComments(std::size_t total, std::size_t unread, bool showAll);
    // "unread" other than "0", absent included, is unread.
    static bool isUnreadComment(const Json& comment);

    // Hands the screen out already under shared ownership, which calling the constructor directly
    // does not give.
    static std::shared_ptr<OAEventViewController> create();
    OAEventViewController();
    // Has to be defined where OAEventSaving is a complete type, because saving_ is a unique_ptr to
    // a class only forward declared here. Defaulting it in the header would break files that
    // include this header alone. The constructor is declared without a body for the same reason.
    ~OAEventViewController() override;

    // --- Entry ---
    void showViewModeWithEventID(const std::string& eventId);
    void showCreateModeWithDefaultEvent(const std::shared_ptr<OAEvent>& event);
    void showEditModeWithEvent(const std::shared_ptr<OAEvent>& event);
    void setSigninId(const std::string& signinId);
    const std::string& signinId() const { return signinId_; }
    // Only stores the JSON. It neither sets isDraft_ nor touches the cells, and setIsDraft()
    // likewise leaves draft_ alone, so a caller that means both has to make both calls.
    void setDraft(std::optional<Json> draft) { draft_ = std::move(draft); }
    const std::optional<Json>& draft() const { return draft_; }
    void setIsDraft(bool isDraft) { isDraft_ = isDraft; }
    bool isDraft() const { return isDraft_; }
    // Both callbacks are empty until the presenting code assigns them. Calling an empty
    // std::function throws std::bad_function_call, so test them before use.
    std::function<void(const std::shared_ptr<OAEvent>& event)> OnReturn;
    std::function<void(const Json& draft)> onDelete;

    // --- State ---
    int displayMode() const { return displayMode_; }
    // Null until an event has been stored, which matters for a screen opened by id alone. The
    // reference follows the field, so copy the pointer if it must outlive a later setEvent().
    const std::shared_ptr<OAEvent>& event() const { return event_; }
    // Stores a copy and fills the cells of the current mode.
    void setEvent(const std::shared_ptr<OAEvent>& event);
    const std::string& eventID() const { return eventID_; }
    bool isEventDeleted() const { return isEventDeleted_; }
    // The live layout, not a snapshot: a rebuild of the sections changes what this reference
    // shows. The comment section is not in it, so its size is one less than the index range the
    // table code must handle.
    const std::vector<Section>& cells() const { return cells_; }
    const ContactList& userScope() const { return userScope_; }
    const ContactList& groupScope() const { return groupScope_; }
    const ContactList& departmentList() const { return departmentList_; }

    void refreshWholeScreen();
    void hideActionView(bool hidden);
    void hideKeyboard();
    void reloadTableView();
    void scrollToFirstResponderCellIfNeeded();
    std::string getPageCode() const override;

    // --- Saving and leaving the form ---
    void saveEvent();
    void backButtonPressed();
    // Whether leaving asks first: a draft always, another form when anything
    // was typed or picked (whatever its times).
    bool checkNeedSaveDraft();
    void saveDraftToServer();
    void deleteEventDraft();
    // The form as an event, with its new pictures uploaded; none when the
    // upload failed.
    void eventFromUIWithBlock(std::function<void(std::shared_ptr<OAEvent>)> block);

    // --- View mode ---
    void requestAllWithEventID(const std::string& eventId);
    void acceptEvent();
    void refuseEvent();
    void showViewModeActionSheet();
    void showAcceptionActionSheet();
    void editEvent();
    void deleteEvent();
    bool isInvitationPending() const;

    // --- Comments ---
    void setAllComments(const Json& comments);
    // An empty array before any comments arrive, not a JSON null, so it can be iterated without a
    // check.
    const Json& allComments() const { return allComments_; }
    // Returns a new vector of copies at each call; changing them does not change allComments_.
    std::vector<Json> getUnreadComments() const;
    const std::vector<Json>& visibleComments() const { return visibleComments_; }
    bool isShowAllComments() const { return isShowAllComments_; }
    void updateShowComments();
    bool isNeedShowMoreCell() const;
    void comment();
    void comment(const std::string& commentId, const std::shared_ptr<Contact>& user);
    void deleteCommentFromLocal(const std::string& commentId);

    // --- Form interaction ---
    void presentSelectContactVC();
    void presentInviteeVC();
    void showSuggestedTimes();
    // Combines three flags into one mask for the compose toolbar. The photo, file and CRM choices
    // are answered by the three overrides that follow, so a flag added here needs a handler as
    // well.
    std::int64_t customIAVmode() const { return kComposeToolbarPhoto | kComposeToolbarFile | kComposeToolbarCrm; }
    void addImage() override;
    void SelectFile() override;
    void ConnectCRMCustom() override;

    // --- Cell callbacks ---
    void eventCellDidChangeValue(OAEventTableViewCell& cell) override;
    void cellDidBecomeFirstResponder(OAEventTableViewCell& cell, bool) override;
    // Cells ask for the mode through their delegate, so the answer follows displayMode_ at the
    // moment of the call. The interface allows for no answer, but this screen gives one in each
    // mode.
    std::optional<int> eventDisplayMode() const override { return displayMode_; }

    // --- Table ---
    int numberOfSections(platform::TableView&) override;
    // Check for commentSection() before indexing cells_, since that index lies one past its end.
    // For the other sections both alternatives of Section must be handled, a single cell and a
    // list.
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath& path) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath& path) override;
    std::optional<double> heightForHeader(platform::TableView&, int) override { return 10.0; }
    // Nearly zero rather than zero: in UIKit-style grouped tables a height of 0 is taken as "use
    // the default", which would leave a visible gap under each section.
    std::optional<double> heightForFooter(platform::TableView&, int) override { return 0.01; }
    bool shouldHighlightRow(platform::TableView&, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath& path) override;
    // By the usual scroll view contract this comes from a drag by finger, not from scrolling in
    // code. Bringing the focused cell into view therefore does not dismiss the keyboard.
    void scrollViewWillBeginDragging(platform::ScrollView&) override { hideKeyboard(); }

    // --- Views (made on first read) ---
    std::shared_ptr<OAEventContentCell> contentCell();
    // The form edits start and end in two separate cells, while view mode has the single
    // timeCell_view() for both.
    std::shared_ptr<OAEventTimeCell> startTimeCell();
    std::shared_ptr<OAEventTimeCell> endTimeCell();
    std::shared_ptr<OAEventLocationCell> locationCell();
    std::shared_ptr<OAEventRemindCell> remindCell();
    std::shared_ptr<OAEventInviteeCell> inviteeCell();
    std::shared_ptr<OAEventNoteCell> noteCell();
    // View mode has its own set of cells, separate objects from the form's. Filling contentCell()
    // does not change what contentCell_view() shows, so an update must go to the set of the
    // current mode.
    std::shared_ptr<OAEventContentCell> contentCell_view();
    std::shared_ptr<OAEventTimeSummaryCell> timeCell_view();
    std::shared_ptr<OAEventLocationCell> locationCell_view();
    std::shared_ptr<OAEventRemindCell> remindCell_view();
    std::shared_ptr<OAEventInviteeCell> inviteeCell_view();
    std::shared_ptr<OAEventNoteCell> noteCell_view();
    std::shared_ptr<OAEventInviterInfoCell> inviterInfoCell();
    std::shared_ptr<OAEventInviterNameCell> inviterNameCell();
    std::shared_ptr<CustomInputAccessoryView> customInputAccessoryView();
    // Unlike the cell getters above, this and the const getters below create nothing. They return
    // null until the view has been built.
    const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::View>& actionView() const { return actionView_; }
    const std::shared_ptr<platform::View>& editCreateActionView() const { return editCreateActionView_; }
    const std::shared_ptr<OAActionButtonView>& viewActionView() const { return viewActionView_; }
    const std::shared_ptr<platform::View>& deletedEventHintView() const { return deletedEventHintView_; }
    const std::shared_ptr<platform::View>& unloadedEventHintView() const { return unloadedEventHintView_; }
    const std::shared_ptr<platform::TableViewCell>& moreCommentCell() const { return moreCommentCell_; }
    const std::shared_ptr<platform::Label>& moreCommentLabel() const { return moreCommentLabel_; }
    const std::shared_ptr<platform::TableViewCell>& noCommentCell() const { return noCommentCell_; }
    const std::shared_ptr<OAEventTableViewCell>& firstResponderCell() const { return firstResponderCell_; }
    double actionViewHeight() const { return actionViewHeight_; }
    double tableViewBottomGap() const { return tableViewBottomGap_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void viewDidDisappear(bool animated) override;

private:
    std::shared_ptr<OAEventViewController> self();
    // The screen owns its cells through shared pointers. A cell that kept this pointer strongly
    // would close an ownership cycle, and neither side would be freed.
    std::shared_ptr<OAEventCellDelegate> cellDelegate();
    void buildFormMode();
    void buildViewMode();
    void fillCellsFromEvent();
    // Use this rather than saving_ itself: the field starts null, a case a returned reference
    // cannot express.
    OAEventSaving& saving();
    void showDraftSavingShield(bool shown);
    void keyboardWillShow(const platform::Notification& notice);
    void keyboardWillHide(const platform::Notification& notice);
    void collapseExpandableCells(const platform::TableViewCell* except);
    std::vector<std::shared_ptr<platform::TableViewCell>> allCellsOfSections() const;
    std::shared_ptr<platform::TableViewCell> commentCellAt(std::size_t index);
    double commentRowHeight(std::size_t index);
    // Names both form modes instead of testing for "not view", so an unexpected value in the int
    // counts as read-only.
    bool isFormMode() const { return displayMode_ == kCreateMode || displayMode_ == kEditMode; }
    bool formHasContent();
    // Sections count from 0, so the size of cells_ is the first free index. With 6 entries the
    // event uses sections 0 to 5 and the comments section 6. The number moves whenever cells_ is
    // rebuilt with another length, so ask again instead of keeping it.
    std::size_t commentSection() const { return cells_.size(); }
    void answerInvitation(bool accept);

    std::string signinId_;
    std::optional<Json> draft_;
    bool isDraft_ = false;
    std::shared_ptr<OAEvent> event_;
    int displayMode_ = kViewMode;
    std::string eventID_;
    bool isEventDeleted_ = false;
    std::vector<Section> cells_;
    // Copying a ContactList copies pointers, not contacts: a change to one Contact shows in every
    // list that holds it.
    ContactList userScope_;
    ContactList groupScope_;
    ContactList departmentList_;
    Json allComments_ = Json::array();
    // Held apart from allComments_, so a change there or to isShowAllComments_ does not show until
    // this list is rebuilt.
    std::vector<Json> visibleComments_;
    bool isShowAllComments_ = false;
    std::unique_ptr<OAEventSaving> saving_;
    // Comment row heights by the comment's id, text and the table's width:
    // every reload asks again, and each is a text layout.
    std::map<std::string, double> commentHeights_;

    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::View> actionView_;
    std::shared_ptr<platform::View> editCreateActionView_;
    std::shared_ptr<OAActionButtonView> viewActionView_;
    std::shared_ptr<platform::View> deletedEventHintView_;
    std::shared_ptr<platform::View> unloadedEventHintView_;
    std::shared_ptr<platform::View> touchShield_;
    std::shared_ptr<platform::TableViewCell> moreCommentCell_;
    std::shared_ptr<platform::Label> moreCommentLabel_;
    std::shared_ptr<platform::ImageView> moreCommentImageView_;
    std::shared_ptr<platform::TableViewCell> noCommentCell_;
    std::shared_ptr<platform::BarButtonItem> saveBarButton_;
    std::shared_ptr<platform::BarButtonItem> addBarButton_;
    std::shared_ptr<CustomInputAccessoryView> customInputAccessoryView_;
    // Null while no cell has taken focus yet. Being a shared pointer, it keeps the focused cell
    // alive even after cells_ drops it, so a cell held here is not necessarily still in the table.
    std::shared_ptr<OAEventTableViewCell> firstResponderCell_;
    // Starts at 50, the standard bar height, so a read before the first layout does not give 0.
    double actionViewHeight_ = kActionBarHeight;
    double tableViewBottomGap_ = 0;

    // Null means the cell has not been asked for yet. Testing the field is the way to learn
    // whether a cell exists, since calling its getter would create it.
    std::shared_ptr<OAEventContentCell> contentCell_;
    std::shared_ptr<OAEventTimeCell> startTimeCell_;
    std::shared_ptr<OAEventTimeCell> endTimeCell_;
    std::shared_ptr<OAEventLocationCell> locationCell_;
    std::shared_ptr<OAEventRemindCell> remindCell_;
    std::shared_ptr<OAEventInviteeCell> inviteeCell_;
    std::shared_ptr<OAEventNoteCell> noteCell_;
    std::shared_ptr<OAEventContentCell> contentCellView_;
    std::shared_ptr<OAEventTimeSummaryCell> timeCellView_;
    std::shared_ptr<OAEventLocationCell> locationCellView_;
    std::shared_ptr<OAEventRemindCell> remindCellView_;
    std::shared_ptr<OAEventInviteeCell> inviteeCellView_;
    std::shared_ptr<OAEventNoteCell> noteCellView_;
    std::shared_ptr<OAEventInviterInfoCell> inviterInfoCell_;
    std::shared_ptr<OAEventInviterNameCell> inviterNameCell_;
};
