/*
 * Exercises the places where the contact book and the chat settings call each other through
 * replaceable static hooks. Creating a group starts at the contact book, posts to the chat service
 * and ends with a room on the navigation stack. In the other direction, the settings obtain member
 * pickers and member lists from the directory's functions. Navigation happens asynchronously, so
 * the group tests poll the driver before looking at the screen.
 */
#include "ContactScreensFixture.h"
#include "chat/QZChatRoomSettingViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"
#include "shell/QZPlaceholderViewController.h"

namespace {

using Ids = std::vector<std::string>;

// The directory's side of the chat settings: the contact book's group
// creation goes through the chat, and the settings' pickers are the
// directory's.
class ChatGroupCreationTest : public ContactScreensFixture {
protected:
    // Both hooks are static and would outlive the test, so they are emptied before the base
    // fixture is torn down.
    void TearDown() override
    {
        QZContactBookViewController::groupCreator = nullptr;
        QZChatRoomSettingViewController::directory() = {};
        ContactScreensFixture::TearDown();
    }
    // Settles the user interface on every poll until another screen is on top. If the wait runs
    // out, the old screen is returned, so callers have to check what they got.
    std::shared_ptr<platform::ViewController> waitForTopOtherThan(const std::shared_ptr<platform::ViewController>& screen)
    {
        testsupport::runUntil([&] {
            driver.settle();
            return navigation->topViewController() != screen;
        });
        return navigation->topViewController();
    }
};

} // namespace

TEST_F(ChatGroupCreationTest, TheContactBookCreatesTheGroupThroughTheChatAndOpensItsRoom)
{
    signInAs(false, false);
    // Taken before the creation starts, since the wait detects the new room only by its difference
    // from this screen.
    const auto before = navigation->topViewController();
    service.on("POST", "/api/chats", testsupport::FakeRestReply::json({ { "status", "0" }, { "data", { { "groupId", "g7" } } } }));
    QZContactBookViewController::createChatGroup({ "u1", "u2", "u3" });
    auto room = waitForTopOtherThan(before);
    ASSERT_TRUE(waitForRequests("POST", "/api/chats", 1));
    // Three ids are sent, but the name is made of two users' names, each followed by a space. The
    // trailing space is part of the expected value, in the request and in the room's title.
    EXPECT_EQ(requestsTo("POST", "/api/chats")[0].json(), Json({ { "userIds", { "u1", "u2", "u3" } }, { "fullname", "李四 王五 " } }));
    auto placeholder = std::dynamic_pointer_cast<QZPlaceholderViewController>(room);
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->missingScreen(), "QZChatRoom");
    EXPECT_EQ(room->navigationItem().title(), "李四 王五 ");

    // A refusal opens nothing and says so.
    service.on("POST", "/api/chats", testsupport::FakeRestReply::json({ { "status", "500" }, { "message", "失败" } }));
    QZContactBookViewController::createChatGroup({ "u2" });
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver.settle();
        return driver.isShown("创建失败，请重试");
    }));
    // The room from the first creation is still on top, so the refused one pushed nothing.
    EXPECT_EQ(navigation->topViewController(), room);
}

TEST_F(ChatGroupCreationTest, TheSettingsPickerLocksTheMembersAndHandsOverThePickedUsers)
{
    signInAs(false, false);
    auto& settings = QZChatRoomSettingViewController::directory();
    ASSERT_TRUE(settings.memberPicker);
    Ids picked;
    // The ids u2 and u3 are the existing members; they reach the screen as selNoChanged(), the
    // entries the user cannot alter.
    auto screen = std::dynamic_pointer_cast<QZContactBookViewController>(
        settings.memberPicker("添加群组成员", { "u2", "u3" }, false, [&](const Ids& users) { picked = users; }));
    ASSERT_TRUE(screen);
    push(screen);
    EXPECT_EQ(screen->screenTitle(), "添加群组成员");
    EXPECT_TRUE(screen->selMulti());
    EXPECT_FALSE(screen->selGroup());
    EXPECT_EQ(idsOf(screen->selNoChanged()), (Ids { "u2", "u3" }));
    tapRow(*screen->tableView(), screen->listContent(), "u5");
    driver.tap(screen->okbtn());
    // Only the newly picked user is handed over. The locked members are not repeated, so the
    // receiver has to add the result to the group it already has.
    EXPECT_EQ(picked, Ids { "u5" });

    // The group's members as the directory flattens them.
    EXPECT_EQ(settings.flatMemberIds("nobody"), Ids {});
    auto list = settings.memberList("g1", true, nullptr);
    // The cast fails for a null pointer as well as for another screen type, so one check covers
    // both.
    EXPECT_TRUE(std::dynamic_pointer_cast<QZGroupContactBookViewController>(list));
}
