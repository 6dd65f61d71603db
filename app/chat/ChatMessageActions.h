#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/viewer/VWImageViewerViewControllerDelegate.h"
#include "platform/devices/AudioFilePlayer.h"
#include "platform/graphics/Geometry.h"

class ChatCell;
class Status;
class WorkFile;
namespace platform {
class TableView;
class View;
class ViewController;
}

// What a screen listing messages offers on them, shared by the chat room and
// the history around a message: the long-press menu over a bubble (copy,
// forward, delete, loudspeaker or earpiece, favourite), forwarding, the
// picture viewer over the listed pictures, opening a file, and voice
// playback with the proximity sensor, going on to the next unplayed voice
// message. The screen owns one, tells it what it lists through its Host and
// keeps its rows in step through the Host's callbacks. Main thread.
class ChatMessageActions : public std::enable_shared_from_this<ChatMessageActions>,
                           public VWImageViewerViewControllerDelegate,
                           public platform::AudioFilePlayerDelegate {
public:
    // What the owning screen lends. Every callback may be empty.
    struct Host {
        // The screen that pushes the picker, shows the viewer and the hints.
        std::weak_ptr<platform::ViewController> screen;
        // The list whose rows are pressed; the menu points into it.
        std::weak_ptr<platform::TableView> list;
        // The listed messages, oldest first.
        std::function<std::vector<std::shared_ptr<Status>>()> messages;
        // The visible row of a message, or nothing.
        std::function<std::shared_ptr<ChatCell>(const std::shared_ptr<Status>&)> cellForMsg;
        // Redraws every row (the unplayed dot, the loading spinner).
        std::function<void()> reloadList;
        // A message deleted from the menu leaves the list. Empty: the menu
        // offers no "删除" (the history lists only server messages).
        std::function<void(const std::shared_ptr<Status>&)> removeFromList;
        // What the forward made for the conversation that is open, as the
        // send pipeline stored it: the screen shows it.
        std::function<void(const std::vector<std::shared_ptr<Status>>&)> showForwarded;
        // The menu went away (after the bubbles got their normal picture).
        std::function<void()> menuDidHide;
        // While it answers true, every menu action is refused (the search
        // bar is being edited).
        std::function<bool()> refusesMenuActions;
        // A long press on a row's avatar: mention its sender.
        std::function<void(const std::shared_ptr<Status>&)> mentionSender;
        // The conversation listed; forwards into it are shown.
        std::string chatId;
        // Whether a played mark is written to the store.
        bool storesPlayedMark = true;
    };

    // Menu titles, in the product's words.
    static constexpr const char* kCopyTitle = "复制";
    static constexpr const char* kForwardTitle = "转发";
    static constexpr const char* kDeleteTitle = "删除";
    static constexpr const char* kSpeakerTitle = "扬声器模式";
    static constexpr const char* kEarpieceTitle = "听筒模式";
    static constexpr const char* kFavouriteTitle = "收藏";
    // Pictures up to this many bytes open from their full URL.
    static constexpr std::int64_t kFullPictureMaxLength = 102400;

    // Favourites and the file preview belong to other parts of the app,
    // which fill these at start-up. A message saved as a favourite of its
    // kind, with the favourites' own report; a file attachment previewed.
    static inline std::function<void(const std::shared_ptr<Status>&)> treasureMessage;
    // The file preview's screen, made with a std::shared_ptr<WorkFile>.
    static constexpr const char* kFileDisplayViewController = "FileDisplayViewController";
    static inline std::function<void(const std::shared_ptr<WorkFile>&)> presentFile;

    static std::shared_ptr<ChatMessageActions> create(Host host);
    ~ChatMessageActions() override;
    ChatMessageActions(const ChatMessageActions&) = delete;
    ChatMessageActions& operator=(const ChatMessageActions&) = delete;

    // The screen went on or off screen: the proximity sensor is heard only
    // while it is shown; leaving stops playback.
    void screenDidAppear();
    void screenWillDisappear();

    // --- Menu ---
    // Adds the long press (0.5 s) that opens the menu to a row.
    void addLongClick(const std::shared_ptr<ChatCell>& cell);
    // A long press that began at the point (in the row's coordinates): on
    // the avatar it mentions the sender; elsewhere the row's menu opens.
    void handleLongPress(const std::shared_ptr<ChatCell>& cell, platform::Point pointInCell);
    void displayMsgMenu(const std::shared_ptr<ChatCell>& cell);
    // The menu's titles for a message, in order.
    std::vector<std::string> menuTitlesFor(const Status& msg) const;
    // Whether the open menu offers the title (the row's canPerformAction).
    bool canPerformAction(const std::string& title) const;
    std::shared_ptr<ChatCell> pressedCell() const { return pressedCell_; }

    void handleCopyButtonClick();
    void handleFowardButtonClick();
    void handleDeleteButtonClick();
    void handleSpeakerButtonClick();
    void handleMicroSpeakerButtonClick();
    void handleTreasureButtonClick();
    // Sends the message to the ids and reports the outcome; true.
    bool fowardMsg(const std::shared_ptr<Status>& msg, const std::vector<std::string>& ids);

    // --- Pictures and files ---
    void showImageViewer(const std::shared_ptr<Status>& msg);
    void imageViewerViewControllerWillDismissViewControllerAnimated(VWImageViewerViewController& viewer,
                                                                    bool animated) override;
    // A tap on a file or voice bubble.
    void playContent(const std::shared_ptr<Status>& msg);

    // --- Voice ---
    void playAudioMsg(const std::shared_ptr<Status>& msg);
    void startPlay(const std::shared_ptr<Status>& msg, const std::string& localPath);
    void stopPlay();
    bool isPlaying() const;
    bool bSpeakMode() const { return bSpeakMode_; }
    const std::shared_ptr<Status>& curAudioMsg() const { return curAudioMsg_; }
    void audioPlayerDidFinishPlaying(platform::AudioFilePlayer& player, bool successfully) override;
    // The phone came to or left the ear.
    void sensorStateChange();
    void showListenMode();
    void closeListenMode();
    // The hint of the current mode while it is shown.
    std::shared_ptr<platform::View> shownListenHint() const;

    // Where a recording of this device not yet uploaded lies: only for a
    // client-made id, never for a server id.
    static std::string localAudioPath(const Status& msg);

private:
    explicit ChatMessageActions(Host host);
    void restoreBubbles();
    void onMenuDidHide();
    void clearPressed();
    void redraw(const std::shared_ptr<Status>& msg);
    void markPlayed(const std::shared_ptr<Status>& msg);

    Host host_;
    std::shared_ptr<ChatCell> pressedCell_;
    bool bSpeakMode_ = false;
    std::shared_ptr<platform::AudioFilePlayer> mp3Player_;
    std::shared_ptr<Status> curAudioMsg_;
    std::shared_ptr<platform::View> speakerHintView_;
    std::shared_ptr<platform::View> microSpeakHintView_;
    // This screen showed the shared menu and has not seen it hide yet.
    bool menuShown_ = false;
    std::uint64_t menuObserver_ = 0;
    std::uint64_t proximityObserver_ = 0;
};
