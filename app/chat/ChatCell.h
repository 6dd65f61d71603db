#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/ui/TableViewCell.h"

class ChatAudioView;
class ChatDocView;
class LinearScrollView;
class MLSCircleRemoteImageButton;
class MZEmojiLabel;
class Status;
class Thread;
namespace platform {
class Button;
class Image;
class ImageView;
class Label;
class View;
}

// The rows' default avatar, taken from the first message a list shows and
// kept in `kept` for the process: the assistant's picture for its messages,
// a person's otherwise.
std::shared_ptr<platform::Image> chatDefaultAvatarFor(const Status& msg, std::shared_ptr<platform::Image>& kept);

// What the list decides about the heading of one row before it exists.
struct _MsgHeadingInfo {
    // Others' messages in group and department chats carry the sender's name.
    bool showName = false;
    // Not read by the row; the lists pass false.
    bool reserved = false;
    // The first unread message of the room: the divider above the bubble.
    bool showUnreadDivider = false;
};

// One row of a conversation: a message as a bubble beside the sender's
// avatar, on the right for the user's own messages. Above the bubble it may
// carry the first-unread divider and a time heading; beside an own message
// the send-state marker. Loaded from one of three interface files whose names
// are also the reuse identifiers. The row draws and reports taps; the list
// decides the headings and computes the heights with the class operations
// below before any row exists. Main thread.
class ChatCell : public platform::TableViewCell {
public:
    // Interface files (and reuse identifiers).
    static constexpr const char* kNibMe = "ChatCell_me";      // own messages
    static constexpr const char* kNibGroup = "ChatCell";      // others', group and department chats
    static constexpr const char* kNibOther = "ChatCell11";    // others', every other chat
    static constexpr const char* kNibUnreadDivider = "BelowNesMsgCell";

    // Bubble kinds of setChatType.
    enum ChatType { kText = 0, kImage = 1, kDocument = 2, kAudio = 4 };

    // The product's fixed measures.
    static constexpr double kTextSideSpace = 142;      // 63 + 45 + 28 + 6
    static constexpr double kOwnEdge = 57;             // own bubbles end this far from the right
    static constexpr double kTimeHeadingGap = 180;     // seconds
    static constexpr double kMarkerSize = 20;

    ChatCell(std::string reuseIdentifier, bool own, bool withName);

    // Registers the three row layouts, the divider and both content views.
    static void registerInterfaces();

    // --- Sizes before rows exist ---
    // The picture's display box.
    static platform::Size calcImageCellSize(Status& msg);
    // The file or voice content view's size, measured once per process.
    static platform::Size calcOtherTypeCellSize(const Status& msg, bool left);
    // A new file or voice content view for the message; nothing otherwise.
    static std::shared_ptr<platform::View> createOtherTypeChildView(const std::shared_ptr<Status>& msg, bool left);
    // First message, or 180 s or more (whole seconds) from the previous one.
    static bool hasDateLabel(const Status& msg, const Status* lastMsg);
    static double calcContentHeight(Status& msg, bool left);
    static double heightFor(Status& msg, _MsgHeadingInfo info, bool left);
    // calcContentHeight kept per message id (a renamed message is measured
    // again under its new id). Main thread.
    static double cachedContentHeight(Status& msg, bool left);
    static void clearHeightCache();

    // --- Filling ---
    void setMsg(const std::shared_ptr<Status>& msg);
    void configureCell(const std::shared_ptr<Status>& lastMsg, _MsgHeadingInfo info, const std::shared_ptr<Thread>& thread);
    void setSendStatus(int syncStatus);
    void setImgPercent(float percent);
    void updateCellStatus();
    void setChatType(int type);
    void addHeadingView(const std::shared_ptr<platform::View>& view);
    bool isLeftCell() const { return isLeftCell_; }
    void updateStatusViewFrame();
    bool canBecomeFirstResponder() const override { return true; }
    void prepareForReuse();

    // --- Actions ---
    // The failure marker: asks "重发该消息?".
    void onClickStatus();
    void clickBubble();
    void didTapBigImageView();

    const std::shared_ptr<Status>& msg() const { return msg_; }
    const std::string& userid() const { return userid_; }
    bool bGotoInviteForSecerity() const { return bGotoInviteForSecerity_; }

    // Outlets of the layout.
    std::shared_ptr<MLSCircleRemoteImageButton> logoImageView;
    std::shared_ptr<platform::Label> nameTextLabel;
    std::shared_ptr<MZEmojiLabel> mainTextLabel;
    std::shared_ptr<platform::ImageView> chatBubble;
    std::shared_ptr<platform::ImageView> bigImageView;
    std::shared_ptr<platform::ImageView> layerImageView;
    std::shared_ptr<platform::View> otherParent;
    std::shared_ptr<ChatDocView> docView;
    std::shared_ptr<ChatAudioView> audioView;
    std::shared_ptr<platform::Button> clickBtn;
    std::shared_ptr<LinearScrollView> headingParent;
    std::shared_ptr<platform::Label> dateTextLabel;
    std::shared_ptr<platform::View> statusView;

    // Run when the user confirms a resend; a tap on a file or voice bubble;
    // a tap on a picture.
    std::function<void()> onClickStatusBlock;
    std::function<void()> onClickContent;
    std::function<void(ChatCell&)> onClickBigImageView;

private:
    void configureAsText();
    void configureAsImage();
    void configureAsOtherType();
    // Where the bubble's top lies below the heading stack.
    double contentTop() const;

    std::shared_ptr<Status> msg_;
    std::shared_ptr<Thread> thread_;
    std::string userid_;
    bool own_ = false;
    bool withName_ = false;
    bool isLeftCell_ = true;
    bool bGotoInviteForSecerity_ = false;
};
