#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "baseViewController/QZViewController.h"
#include "chat/ChatCell.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextInput.h"
#include "store/LocalCacheViewers.h"

class ChatMessageActions;
class Contact;
class Emotray;
class OAFileCenterFile;
class OAFileCenterRecord;
class PullRefreshTableView;
class Status;
class Thread;
namespace platform {
class BarButtonItem;
class Button;
class Image;
class ImageView;
class Label;
class Notification;
class TextView;
class View;
}

// The chat room: one conversation, its messages oldest first, one row each.
// Opening one switches the main tab frame to the chat tab and pops its stack
// to the root; the room whose view loaded last is the open room, which the
// class operations act on until it is left. It pages older messages from the
// store (at most 100, in pages of 25) and then from the server (20 at a
// time, until a page comes back empty), and keeps its list true while
// messages travel: acknowledgements, upload progress, resends and the
// store's events. Main thread.
class QZChatRoom : public QZViewController,
                   public platform::TableViewDataSource,
                   public platform::TableViewDelegate,
                   public MsgNotifyDelegate {
public:
    static constexpr const char* kNibName = "QZChatRoom";
    // The store's first page and its pages after it; what it serves at most.
    static constexpr int kPageSize = 25;
    static constexpr int kStoreLimit = 100;
    // A server history page.
    static constexpr int kHistoryPageSize = 20;
    // The unread-history indicator shows from this many unread messages on.
    static constexpr unsigned kMinUnreadForIndicator = 11;
    // Rows between two time headings at most.
    static constexpr int kHeadingEveryRows = 20;
    // Delay of the lookup after an acknowledgement that never came.
    static constexpr double kResendLookupDelay = 3.0;
    // The list pages older messages while its offset is above this.
    static constexpr double kLoadOlderOffset = 60;

    static std::shared_ptr<QZChatRoom> create();
    // A room of the conversation, opened over the chat tab.
    static std::shared_ptr<QZChatRoom> open(const std::shared_ptr<Thread>& thread, unsigned unreadCount = 0);
    ~QZChatRoom() override;

    // Registers the room's and rows' interface files.
    static void registerInterfaces();
    // Decodes the pictures a room's first frame shows and compiles its text
    // patterns on a worker thread, once per process: called when the
    // conversation list appears, so that the room a tap opens pays for none
    // of it.
    static void prepareFirstOpening();

    // --- Set-up ---
    void setThread(const std::shared_ptr<Thread>& thread);
    const std::shared_ptr<Thread>& thread() const { return thread_; }
    void setNInitUnreadCount(unsigned count) { nInitUnreadCount_ = count; }
    unsigned nInitUnreadCount() const { return nInitUnreadCount_; }
    const std::shared_ptr<PullRefreshTableView>& tableView() const { return tableView_; }

    // --- Class operations on the open room ---
    static std::shared_ptr<QZChatRoom> openChatRoom();
    static void backIfChatDeleted(const std::string& chatId);
    static void onEnterBackground();
    static void onEnterForeground() { }
    // The acknowledgement entry: with a server id it renames the message in
    // the open room and the store and sends the conversation's next one;
    // without, the store's copy is resent 3 s later when it is still there.
    // Works with no room open.
    static void onReceiveMsgACK(const std::string& uuid, const std::string& newId, const std::string& time);
    // Any thread; the row follows on the main thread.
    static void updateMsgPercent(const std::shared_ptr<Status>& msg, float percent);
    static void updateUnreadOnBackBtn(int total);

    // --- Life cycle ---
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // Short of memory: the pictures held in memory go; they come back from
    // the disk cache (or the server) as rows show them again.
    void didReceiveMemoryWarning() override;
    void backButtonPressed();

    // --- List ---
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    std::shared_ptr<Status> getStatusAtPath(const platform::IndexPath& indexPath) const;
    const std::vector<std::shared_ptr<Status>>& allMsg() const { return allMsg_; }
    // The time headings of a list oldest first, decided from its first row
    // whichever rows are drawn or measured first: a row gets one by the
    // row's rule or 20 rows after the last heading. The last heading's row.
    static int decideTimeHeadings(const std::vector<std::shared_ptr<Status>>& msgs);
    // Whether a row shows the sender's name and the first-unread divider.
    _MsgHeadingInfo headingInfoFor(const Status& msg) const;
    bool isOwnMessage(const Status& msg) const;

    // --- Paging ---
    void loadMoreOldChat();
    // True when the list grew.
    bool loadOldFromDB();
    void loadOldFromServer();
    // Puts a page of older messages in front (those not listed yet), keeping
    // the rows on screen where they are; the number added.
    int addOlderPage(const std::vector<std::shared_ptr<Status>>& msgs);
    // Replaces the list by the messages sorted by creation time and reloads.
    void setAllMsgs(std::vector<std::shared_ptr<Status>> msgs);
    void preserveTableViewBottomContentOffset(const std::function<void()>& refresh);
    void closePullRefreshView();
    void goToBottomNow(bool animated, const std::shared_ptr<Status>& msg);
    bool isLoadingOld() const { return bLoadingOld_; }
    bool shouldRequestOldMsgAgain() const { return shouldRequestOldMsgAgain_; }
    const std::string& initUnreadMsgID() const { return initUnreadMsgID_; }

    // --- Unread history ---
    void displayUnreadHistory();
    void clearUnreadHistory();
    void onHitInitHintButton();
    bool isUnreadHistoryShown() const;
    std::string unreadHistoryText() const;

    // --- Title ---
    void updateNaviTitle();
    void updateRightBarButtonItem();

    // --- Delivery ---
    // What the send pipeline returned for one user action, shown at once.
    void appendSentMessages(const std::vector<std::shared_ptr<Status>>& msgs);
    bool onSendFinish(const std::string& uuid, const std::string& newId, const std::string& time);
    void onImagePercent(const std::shared_ptr<Status>& msg, float percent);
    std::shared_ptr<ChatCell> cellForMsg(const std::shared_ptr<Status>& msg);
    void updateCellStatus(const std::shared_ptr<Status>& msg);
    void onClickResendBtn(const std::shared_ptr<Status>& msg);
    void makeChatVisible();
    bool isMsgExist(const Status& msg) const;

    // --- Store events ---
    void onNewMsg(const std::string& chatId, const std::vector<std::shared_ptr<Status>>& msgs) override;
    void onMsgsChanged() override;
    void onContactDataReady();

    // --- New-message hint ---
    void addUnread(long count);
    void clearAllUnread();
    void hintTapped();
    long nUnreadCount() const { return nUnreadCount_; }
    bool isHintShown() const;
    std::string hintText() const;

    // --- Back button ---
    void updateOtherUnread(int total);
    void setBackButtonText(const std::string& text);

    // What the row's blocks do: the message actions' content tap and picture
    // viewer, set when the view loaded.
    std::function<void(const std::shared_ptr<Status>&)> onPlayContent;
    std::function<void(const std::shared_ptr<Status>&)> onShowImageViewer;

    // --- Message menu, forwarding, pictures, voice and the two entries ---
    // The room's menu, viewer and voice playback, and the blocks of its
    // rows that reach them; once, when the view loaded.
    void installMessageActions();
    const std::shared_ptr<ChatMessageActions>& messageActions() const { return messageActions_; }
    // The conversation's settings; from then on the room hears of a mute.
    void presentChatSetting();
    // A mute or unmute from the settings: {"notify": "0" or "1"}.
    void updateNavigationBar(const Json& userInfo);
    // The history search, from the first message of the screen.
    void searchMesage();
    // The message the settings and the search start from: 20 before the
    // last when the list holds more than 20, else the first.
    std::shared_ptr<Status> getFirstStatusOfScreen() const;
    static constexpr const char* kRejectGroupMsgNotification = "rejectGroupMsgNotificationName";

protected:
    QZChatRoom();

private:
    // Decides every row's time heading from the first row on.
    void decideHeadings();
    // Sorts by creation time (stable) and decides the headings.
    void placeByTime();
    // Adds messages the list does not hold yet; the number added.
    int mergeMessages(const std::vector<std::shared_ptr<Status>>& msgs);
    void reloadList();
    void internalInit();
    void saveDraft();
    std::string chatId() const;
    std::shared_ptr<QZChatRoom> self();

    std::shared_ptr<Thread> thread_;
    unsigned nInitUnreadCount_ = 0;
    std::vector<std::shared_ptr<Status>> allMsg_;
    std::shared_ptr<PullRefreshTableView> tableView_;
    bool bFirstAppear_ = true;
    bool bVCVisible_ = false;
    bool bLoadingOld_ = false;
    bool shouldRequestOldMsgAgain_ = true;
    // An empty room asks the store to fetch its history once.
    bool pulledEmptyHistory_ = false;
    bool registeredAsViewer_ = false;
    std::string initUnreadMsgID_;
    int cellCount_ = 0;
    long nUnreadCount_ = 0;

    std::shared_ptr<platform::View> remindParent_;
    std::shared_ptr<platform::Label> remindLabel_;
    std::shared_ptr<platform::View> hintView_;
    std::shared_ptr<platform::Label> newMsgLabel_;
    std::shared_ptr<platform::View> inputPannel_;
    std::shared_ptr<platform::TextView> inputTextField_;
    // The text set aside while the voice mode is on.
    std::string textForInputBak_;
    std::shared_ptr<platform::View> rightButton_;
    std::shared_ptr<platform::Button> historyButton_;
    std::shared_ptr<platform::Button> settingButton_;
    // The back items the room put on the chat tab's screen and the tab frame.
    std::weak_ptr<platform::ViewController> backItemScreen_;
    std::weak_ptr<platform::ViewController> backItemFrame_;
    std::uint64_t observerToken_ = 0;

    // Message menu and voice playback.
    void wireEntryButtons();
    void removeFromList(const std::shared_ptr<Status>& msg);
    void mentionSender(const std::shared_ptr<Status>& msg);
    std::shared_ptr<ChatMessageActions> messageActions_;
    bool observesRejectGroupMsg_ = false;
public:
    // --- Input panel, boards and voice recording (QZChatRoomInput.cpp) ---
    // Text limits, @-mentions, the panel's height and its movement with the
    // keyboard, the emoji keyboard and the plus board, pictures, camera,
    // net-disk files and hold-to-talk recording.
    static constexpr double kInputMinHeight = 44;
    static constexpr double kInputMaxHeight = 125;
    // A text of this many UTF-16 units or more is refused.
    static constexpr std::size_t kMaxTextLength = 5000;
    static constexpr double kMentionDelay = 0.1;
    static constexpr int kMaxPictures = 8;
    static constexpr int kMaxFiles = 8;
    static constexpr double kRecordStopDelay = 0.5;
    static constexpr int kRecordCountdownFrom = 50;
    static constexpr int kRecordMaxSeconds = 60;
    // What replaces the keyboard (curBoard).
    enum Board { kBoardNone = 0, kBoardSystem = 1, kBoardEmoji = 2, kBoardPlus = 3 };
    // Which recording indicator shows (curIndicator).
    enum RecordIndicator { kIndicatorRecording = 0, kIndicatorCancel = 1, kIndicatorNone = 2 };
    // Where the member picker for "@" is made ("QZGroupContactBookViewController"),
    // with a ChatMemberPickerRequest.
    static constexpr const char* kMemberPicker = "QZGroupContactBookViewController";
    // The net disk's file picker, with a NetDiskFilePickerRequest.
    static constexpr const char* kNetDiskFilePicker = "netDiskFilePicker";
    // The call feature's entry, filled when calls land: starts a call from
    // the room's conversation.
    static inline std::function<void(QZChatRoom&)> launchVchatInRoom;

    void sendText();
    // The text view's questions and news (the emoji keyboard's too).
    bool shouldChangeText(const platform::TextRange& range, const std::string& replacement);
    void inputTextDidChange();
    bool inputShouldBeginEditing();
    void atThreadMember();
    void addAtThreadMember(const std::vector<std::shared_ptr<Contact>>& contacts);
    void onLongPressLogo(const std::shared_ptr<Status>& msg);
    double calInputHeight() const;
    void changeInputHeight();
    void changeTheContentOffset();
    bool isInputPanelAtBottom();
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);
    double getKeyboardHeight(const platform::Notification& notification);
    void setViewMovedUp(bool up);
    void switchInputMode();
    void switchToTextMode();
    void switchEmoji();
    void showPlusBoard();
    void showKeyboard(int board);
    void closeAllKeyboard() { showKeyboard(kBoardNone); }
    void onShowSystemKeyboard();
    std::shared_ptr<Emotray> emotray();
    // Ties the tray (when made) to the panel shown now.
    void attachEmotray();
    void onSendImage() { showImagePicker(false); }
    void onSendCamera() { showImagePicker(true); }
    void onSendDocument();
    void onVchat();
    void showImagePicker(bool camera);
    // The pictures chosen in the photo picker, in the order chosen.
    void postPickedPictures(const std::vector<std::shared_ptr<platform::Image>>& pictures);
    void postImage(const std::shared_ptr<platform::Image>& image, bool sendNow, bool last);
    void sendDocuments(const std::vector<std::shared_ptr<OAFileCenterFile>>& files);
    void pressToSayDown();
    void pressToSayUpInside() { stopRecord(false); }
    void pressToSayUpOutside() { stopRecord(true); }
    void pressToSayDragOutside();
    void pressToSayDragInside();
    void startRecord();
    void stopRecord(bool cancel);
    void onRecordTimer();
    void changeRecordVolume(int step);
    void changeRecordIndicator(int state);
    void hideAllVolumeUI();
    void resetPressBtn(bool pressed);
    // The recorder's reports: the level from its own thread, the end on main.
    void XWVolumeChange(std::int32_t volume);
    void XWRecordDidFinish(double duration);
    // The mean of three levels as the picture's step, 0 to 4.
    static int volumeStep(double average);

    int curBoard() const { return curBoard_; }
    bool isVoiceMode() const;
    bool isRecording() const { return bRecording_; }
    int curIndicator() const { return curIndicator_; }
    const std::string& currentMp3() const { return currentMp3_; }
    const std::shared_ptr<platform::View>& inputPannel() const { return inputPannel_; }
    const std::shared_ptr<platform::TextView>& inputTextView() const { return inputTextField_; }
    const std::shared_ptr<platform::View>& plusBoard() const { return plusBoard_; }
    const std::shared_ptr<platform::View>& recordIndicatorView() const { return recordIndicatorView_; }
    std::shared_ptr<platform::ImageView> volumeView() const { return volumeView_.lock(); }
    std::shared_ptr<platform::Label> timerLabel() const { return timerLabel_.lock(); }
    // The list is dragged: everything closes.
    void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;

private:
    class InputDelegates;
    void layoutInitalInputPanel();
    void layoutInputPanelContents();
    void buildPlusBoard();
    void buildRecordIndicators();
    // Where the panel's top is: above the keyboard while one shows.
    double inputPanelTop();
    void inputPanelWillAppear();
    void inputPanelWillDisappear();
    void finishPicking(bool camera);

    std::shared_ptr<InputDelegates> inputDelegates_;
    std::weak_ptr<platform::Button> switchModeBtn_;
    std::weak_ptr<platform::Button> pressSayBtn_;
    std::weak_ptr<platform::Button> expression_;
    std::weak_ptr<platform::Button> addBtn_;
    std::weak_ptr<platform::Button> textBtn_;
    std::shared_ptr<platform::View> plusBoard_;
    std::weak_ptr<platform::Button> photoBtn_;
    std::weak_ptr<platform::Button> cameraBtn_;
    std::weak_ptr<platform::Button> documentBtn_;
    std::weak_ptr<platform::Button> vchatBtn_;
    std::shared_ptr<Emotray> emotray_;
    int curBoard_ = kBoardNone;
    bool hiddenKeyboard_ = true;
    double keyboardHeight_ = 0;
    double keyboardDuration_ = 0;
    int animationCurve_ = 0;
    double inputHeight_ = kInputMinHeight;
    bool bRecording_ = false;
    bool bCancelRecord_ = false;
    // Counts the presses: a permission answer that comes after its press
    // was released (or after a later press) starts nothing.
    unsigned recordAttempt_ = 0;
    bool recorderStarted_ = false;
    std::string currentMp3_;
    std::uint64_t recordTimer_ = 0;
    double startRecordTm_ = 0;
    int curIndicator_ = kIndicatorNone;
    std::shared_ptr<platform::View> recordIndicatorView_;
    std::shared_ptr<platform::View> recordCancelIndicatorView_;
    std::weak_ptr<platform::ImageView> volumeView_;
    std::weak_ptr<platform::ImageView> speakIconView_;
    std::weak_ptr<platform::Label> timerLabel_;
    std::uint64_t keyboardObserverToken_ = 0;
    // --- End of the input panel ---
};
