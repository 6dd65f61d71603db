#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QZChatRoom;
class Thread;

// The chat room's call button: a one-to-one conversation calls the other
// person at once; any other first lets the user pick whom to call from the
// conversation's group.
namespace QZChatRoomVchat {

constexpr const char* kPickerTitle = "选择群成员";
constexpr const char* kNoUserText = "本地参数验证失败";
constexpr const char* kNobodyChosenText = "你没有选人";

void launchVchatInRoom(QZChatRoom& room);
void selectMemberInChatRoomThenDo(const std::shared_ptr<Thread>& thread, std::function<void(const std::vector<std::string>&)> block);

}
