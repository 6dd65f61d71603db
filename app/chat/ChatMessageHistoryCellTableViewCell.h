#pragma once
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class ChatMsgSearchResult;
class MLSCircleRemoteImageButton;
class OAWorkCopyableLabel;
namespace platform {
class Label;
class TableView;
}

// One hit of the message search: the sender's avatar and name as the
// directory knows them, the time, and the message text with the matched
// words in the link colour. Loaded from its interface file, whose name is
// also the reuse identifier. Main thread.
class ChatMessageHistoryCellTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* kNibName = "ChatMessageHistoryCellTableViewCell";
    // Room taken by the name line and margins around the text.
    static constexpr double kFixedHeight = 55;
    // The text is measured this much narrower than the screen.
    static constexpr double kTextSideSpace = 50;

    explicit ChatMessageHistoryCellTableViewCell(std::string reuseIdentifier = kNibName);

    static void registerInterface();
    // A row dequeued from the table or loaded from the interface file, filled.
    static std::shared_ptr<ChatMessageHistoryCellTableViewCell> cellWithTableView(
        platform::TableView& table, const std::shared_ptr<ChatMsgSearchResult>& result);
    static double cellHeighWithChatMsgSearchRsult(const ChatMsgSearchResult& result);

    void setChatMsgResult(const std::shared_ptr<ChatMsgSearchResult>& result);
    const std::shared_ptr<ChatMsgSearchResult>& chatMsgResult() const { return chatMsgResult_; }

    std::shared_ptr<MLSCircleRemoteImageButton> userAvatar;
    std::shared_ptr<platform::Label> userNameLabel;
    std::shared_ptr<platform::Label> timeLabel;
    std::shared_ptr<OAWorkCopyableLabel> historyMsgLabel;

private:
    std::shared_ptr<ChatMsgSearchResult> chatMsgResult_;
};
