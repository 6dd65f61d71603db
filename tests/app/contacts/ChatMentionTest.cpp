// "@" in a group's chat room, answered by the directory's member list.
#include "chat/QZChatRoom.h"
#include "chat/Thread.h"
#include "platform/foundation/Utf16.h"
#include "platform/ui/TextView.h"
#include "ContactScreensFixture.h"

namespace {

class ChatMentionTest : public ContactScreensFixture {
protected:
    std::shared_ptr<QZChatRoom> openGroupRoom(const std::string& id, const std::string& type)
    {
        // Type "1" makes this a group conversation, and the id has to be one the directory lists
        // with members: g1 holds u1 and u2, so the picker has a row to tap for u2.
        auto thread = std::make_shared<Thread>();
        thread->setTargetId(id);
        thread->setTargetType(type);
        thread->setTitle("项目群");
        auto room = QZChatRoom::create();
        room->setThread(thread);
        push(room);
        return room;
    }
};

TEST_F(ChatMentionTest, AtInAGroupPicksAMemberAndInsertsTheNameWithTheCaretAfterIt)
{
    auto room = openGroupRoom("g1", "1");
    ASSERT_TRUE(driver.tap(room->inputTextView()));
    ASSERT_TRUE(driver.type("请"));
    ASSERT_TRUE(driver.type("@"));
    ASSERT_TRUE(driver.type("看"));
    // The caret goes back between "@" and "看", where the name goes.
    room->inputTextView()->setSelectedRange({ 2, 0 });
    EXPECT_EQ(navigation->topViewController(), room) << "not before 0.1 s";
    // The picker is pushed only once kMentionDelay has passed on the test clock, so typing "看" and
    // moving the caret above happen while the "@" is still pending.
    clock.advance(QZChatRoom::kMentionDelay);
    driver.settle();
    auto picker = std::dynamic_pointer_cast<QZGroupContactBookViewController>(navigation->topViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->screenTitle(), "选择群成员");
    EXPECT_TRUE(picker->bSelMode());
    EXPECT_TRUE(picker->bSingleSel());

    // One tap picks in single selection; the room is back and the name in.
    tapRow(*picker->tableView(), picker->listContent(), "u2");
    driver.settle();
    EXPECT_EQ(navigation->topViewController(), room);
    // The name is checked only after a second kMentionDelay, counted from the return to the room.
    clock.advance(QZChatRoom::kMentionDelay);
    driver.settle();
    EXPECT_EQ(room->inputTextView()->text(), "请@李四 看");
    // The caret is counted in UTF-16 units: 请, @, 李, 四 and the space make 5, so the range is { 5,
    // 0 }.
    EXPECT_EQ(room->inputTextView()->selectedRange(), (platform::TextRange { platform::utf16Length("请@李四 "), 0 }));
    EXPECT_TRUE(room->inputTextView()->isFirstResponder());
    // Typing once more shows that the caret really sits there, since "好" lands before "看" and not
    // at the end.
    ASSERT_TRUE(driver.type("好"));
    EXPECT_EQ(room->inputTextView()->text(), "请@李四 好看");
}

} // namespace
