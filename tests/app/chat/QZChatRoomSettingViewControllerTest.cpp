/*
 * Drives the settings screen of a group chat, and its one-to-one counterpart, against a scripted
 * REST service and checks what is sent, what is shown and what survives a refusal. The fixture
 * keeps two versions of the same group, the server's and the local directory's, so that a test can
 * make them disagree. The service's handlers answer from the server's version under its lock, and
 * tests change that version or its refusal flags under the same lock. A typical test opens the
 * screen through the factory, taps a control or calls a method, waits until the request is
 * recorded, then pumps the driver until the screen shows the answer.
 */
#include "chat/QZChatRoomSettingViewController.h"

#include "ChatRoomFixture.h"
#include "baseViewController/QZGetTextViewController.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "chat/QZOneOneSettingViewController.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"

#include <cstdlib>
#include <map>
#include <mutex>

using namespace chatroomtest;
using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace {

// The people the local lookup can resolve. Other ids give null, which the test of group names
// relies on with 9999.
const std::map<std::string, std::string> kSettingsPeople = {
    { "1001", "张三" }, { "2002", "李四" }, { "2003", "王五" }, { "2004", "赵六" }, { "2005", "孙七" },
};

// The server's side of group 3003: who owns it and who is in it. Only the
// owner may rename it, change its members or dismiss it; the switches may be
// refused at will.
struct SettingsGroupWorld {
    // Held by the handlers and by tests while they touch the fields below. The three helpers do
    // not take it: handlers call them with it already held, and a std::mutex cannot be locked
    // twice by one thread.
    std::mutex lock;
    // Differs on purpose from the title the local lookup gives, so a screen showing this text must
    // have received the server's answer.
    std::string name = "项目组（服务器）";
    std::string ownerId = "1001";
    std::vector<std::string> members = { "1001", "2002", "2003" };
    // Covers only PUT bodies without a fullname; renames have their own flag.
    bool refuseSwitches = false;
    bool refuseRename = false;

    // The refusal travels in the JSON body as status and message, and the tests then look for that
    // message on the screen.
    FakeRestReply refusal(const std::string& message) { return FakeRestReply::json({ { "status", "403" }, { "message", message } }); }
    FakeRestReply ok(const Json& data = Json::object()) { return FakeRestReply::json({ { "status", "0" }, { "data", data } }); }
    bool ownedByMe() { return ownerId == kRoomMe; }
};

class ChatSettingsTest : public ChatRoomTest {
protected:
    void SetUp() override
    {
        ChatRoomTest::SetUp();
        QZGetTextViewController::resetForTesting();
        // A fatal assertion inside the base SetUp only returns from that function, so without this
        // check the set-up would carry on over a half-built fixture.
        if (HasFatalFailure())
            return;
        ContactLookup::Lookups lookups;
        lookups.userWithId = [](const std::string& id) -> std::shared_ptr<QPAddressBookUser> {
            auto known = kSettingsPeople.find(id);
            if (known == kSettingsPeople.end())
                return nullptr;
            return std::make_shared<QPAddressBookUser>(Json { { "id", id }, { "fullname", known->second } });
        };
        // Reads localMembers when it is called, not when it is installed, so a test can change the
        // list up to the moment it opens the screen. Each call builds a new Thread, so what a
        // screen does to one does not reach the next lookup.
        lookups.chatGroupWithId = [this](const std::string& id) -> std::shared_ptr<Thread> {
            if (id != kRoomGroup)
                return nullptr;
            auto thread = std::make_shared<Thread>();
            thread->setTargetId(id);
            thread->setTargetType("1");
            thread->setTitle("项目组");
            thread->setMembers(localMembers);
            return thread;
        };
        ContactLookup::install(std::move(lookups));
        const std::string base = std::string("/api/chats/") + kRoomGroup;
        service.on("GET", base, [this](const FakeRestRequest&) {
            std::lock_guard guard(world.lock);
            // pinned and notify are constants: an accepted switch change is not stored in the
            // world, so a reload would report the initial 0 and 1 again.
            return world.ok({ { "id", kRoomGroup }, { "fullname", world.name }, { "userIds", world.members }, { "ownerId", world.ownerId },
                { "pinned", 0 }, { "notify", 1 }, { "targetType", "1" } });
        });
        service.on("PUT", base, [this](const FakeRestRequest& request) {
            std::lock_guard guard(world.lock);
            const auto body = request.json().value_or(Json::object());
            // The presence of fullname is what tells a rename from a switch change. For a rename,
            // ownership is checked before refuseRename, so a member gets the ownership message
            // whatever the flag says.
            if (body.contains("fullname")) {
                if (!world.ownedByMe())
                    return world.refusal("只有群主可以修改群名称");
                if (world.refuseRename)
                    return world.refusal("名称已被使用");
                world.name = body["fullname"].get<std::string>();
            } else if (world.refuseSwitches) {
                return world.refusal("设置失败");
            }
            return world.ok();
        });
        service.on("POST", std::string("/api/group/") + kRoomGroup, [this](const FakeRestRequest& request) {
            std::lock_guard guard(world.lock);
            if (!world.ownedByMe())
                return world.refusal("只有群主可以添加成员");
            // Appends without looking for duplicates, so an id sent although it is already a
            // member would show up in the member count after a reload. A body without userIds adds
            // nobody and is still accepted.
            for (const auto& id : request.json().value_or(Json::object()).value("userIds", Json::array()))
                world.members.push_back(id.get<std::string>());
            return world.ok();
        });
        service.on("DELETE", std::string("/api/group/") + kRoomGroup + "/*", [this](const FakeRestRequest& request) {
            std::lock_guard guard(world.lock);
            if (!world.ownedByMe())
                return world.refusal("只有群主可以删除成员");
            // The id is whatever follows the last slash: a path ending in /2003 removes member
            // 2003.
            const auto id = request.path.substr(request.path.rfind('/') + 1);
            world.members.erase(std::remove(world.members.begin(), world.members.end(), id), world.members.end());
            return world.ok();
        });
        // Answers without touching the world, as the leave handler below also does, so a test can
        // dismiss or leave the group and then open it again with the same three members.
        service.on("DELETE", base, [this](const FakeRestRequest&) {
            std::lock_guard guard(world.lock);
            return world.ownedByMe() ? world.ok() : world.refusal("只有群主可以解散群组");
        });
        service.on("POST", base + "/leave", [this](const FakeRestRequest&) {
            std::lock_guard guard(world.lock);
            return world.ok();
        });
    }
    void TearDown() override
    {
        // The installed lookup captures this fixture, so it has to be removed before the fixture
        // is destroyed.
        ContactLookup::uninstall();
        ChatRoomTest::TearDown();
    }

    // The group's room, then its settings through the factory, loaded.
    std::shared_ptr<QZChatRoomSettingViewController> openGroupSettings()
    {
        auto room = openRoom(group(kRoomGroup));
        auto settings = QZChatRoomSettingViewController::SettingViewControllerWithThread(room->thread(), room, nullptr);
        EXPECT_TRUE(settings);
        driver->settle();
        driver->wait(0.05);
        // Copied out so that the lock is free during the wait below; the GET handler needs the
        // same lock to answer.
        std::string serverName;
        {
            std::lock_guard guard(world.lock);
            serverName = world.name;
        }
        // The server's name on the screen is the sign that loading is complete. This has to be
        // EXPECT because the ASSERT macros return without a value, which a function returning a
        // pointer does not allow.
        EXPECT_TRUE(runUntil([&] {
            driver->settle();
            return settings->groupName() == serverName;
        }));
        return settings;
    }
    // Matches method and path exactly and keeps the recorded order, so back() on the result is the
    // latest such request.
    std::vector<FakeRestRequest> sent(const std::string& method, const std::string& path) const
    {
        std::vector<FakeRestRequest> out;
        for (const auto& request : service.requests())
            if (request.method == method && request.path == path)
                out.push_back(request);
        return out;
    }
    // The count is the total since the test began, not the number of new requests, so loops pass a
    // running total. True means only that the request was recorded; its answer may still be on the
    // way.
    bool waitFor(const std::string& method, const std::string& path, std::size_t count)
    {
        return runUntil([&] {
            driver->settle();
            return sent(method, path).size() >= count;
        }, 30);
    }
    // Lets the answers of the requests sent so far arrive.
    void settleAnswers()
    {
        // The condition is never met, so this pumps for the whole 0.3 and its result is ignored.
        runUntil([] { return false; }, 0.3);
        driver->settle();
    }
    std::shared_ptr<platform::ViewController> top() const { return driver->topController(); }
    // Takes effect with the next GET, so call it before opening the settings.
    void setOwner(const std::string& owner)
    {
        std::lock_guard guard(world.lock);
        world.ownerId = owner;
    }

    SettingsGroupWorld world;
    // The directory's members of the group: its first is the store's guess
    // at the owner.
    std::vector<std::string> localMembers = { "1001", "2002", "2003" };
};

} // namespace

// Each case makes the two sources disagree. In the first the local list starts with 1001, the
// current user, while the server names 2002 as owner; the second turns this round. A screen
// trusting the local order would fail both.
TEST_F(ChatSettingsTest, OwnershipIsTheServersWhateverTheStoreGuesses)
{
    struct Case {
        std::vector<std::string> localMembers;
        std::string serverOwner;
        bool owned;
        const char* footer;
        const char* question;
        const char* confirm;
        const char* method;
        std::string path;
        const char* done;
        // One mark per member in the server's order 1001, 2002, 2003. The second case expects 1,
        // 0, 0 although its local list starts with 2002.
        std::vector<int> marks;
    } cases[] = {
        { { "1001", "2002", "2003" }, "2002", false, "QZChatRoomSettingViewController.quit", "确定退出该群吗？", "退出", "POST",
            std::string("/api/chats/") + kRoomGroup + "/leave", "退出成功", { 0, 1, 0 } },
        { { "2002", "1001", "2003" }, "1001", true, "QZChatRoomSettingViewController.dismiss", "确定删除并退出吗？", "删除并退出", "DELETE",
            std::string("/api/chats/") + kRoomGroup, "删除并退出成功", { 1, 0, 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serverOwner);
        localMembers = c.localMembers;
        setOwner(c.serverOwner);
        // Requests pile up over the loop, so the check below compares with this baseline and
        // expects exactly one more.
        const auto gets = sent("GET", std::string("/api/chats/") + kRoomGroup).size();
        auto settings = openGroupSettings();
        // The store knew name and members: the server was asked all the same.
        EXPECT_EQ(sent("GET", std::string("/api/chats/") + kRoomGroup).size(), gets + 1);
        EXPECT_EQ(settings->isOwned(), c.owned);
        EXPECT_EQ(settings->headSetView()->showsAddTile(), c.owned);
        EXPECT_EQ(settings->headSetView()->ownerTypes(), c.marks) << "the server's owner carries the mark";
        EXPECT_EQ(settings->memberNumText(), "全部群成员 3");
        auto nameRow = settings->cellForRow(*settings->tableView(), { 0, 0 });
        EXPECT_EQ(nameRow->accessoryType() == platform::TableViewCellAccessoryType::DisclosureIndicator, c.owned);
        // Screenshots are written only when the environment variable is set; the checks do not
        // depend on it.
        if (const char* shots = std::getenv("CHAT_SETTINGS_SHOTS"))
            driver->screenshot(std::string(shots) + "/group-settings-" + (c.owned ? "owner" : "member") + ".png");
        // For the owner this tap enters delete mode, the first deleteUser leaves it and the second
        // enters it again. For a member there is nothing to tap and both calls change nothing.
        EXPECT_EQ(driver->tap("QZChatRoomSettingViewController.delete"), c.owned);
        settings->deleteUser();
        EXPECT_FALSE(settings->isDeleting()) << "the owner's second tap leaves delete mode";
        settings->deleteUser();
        EXPECT_EQ(settings->isDeleting(), c.owned) << "only the owner enters delete mode";
        // Three members less oneself leaves two badges.
        EXPECT_EQ(settings->headSetView()->badgedIds().size(), c.owned ? 2u : 0u) << "never on oneself";
        settings->tapOnBackground();

        // Fetched while the settings are still on the stack, because leaving the group removes
        // them and the last check counts what remains.
        auto navigation = settings->navigationController();
        ASSERT_TRUE(navigation);
        ASSERT_TRUE(driver->tap(c.footer));
        auto alert = driver->visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), c.question);
        ASSERT_TRUE(driver->answerAlert(c.confirm));
        // A count of 1 is right in both rounds, since one sends a POST and the other a DELETE,
        // each for the first time.
        ASSERT_TRUE(waitFor(c.method, c.path, 1));
        ASSERT_TRUE(runUntil([&] {
            driver->settle();
            return driver->isShown(c.done);
        }));
        EXPECT_EQ(navigation->viewControllers().size(), 1u) << "back at the list";
        driver->wait(2);
    }
}

// The methods are called directly because a member's screen does not offer the delete and add
// tiles. The server is then the one to refuse, and the screen must not have applied the change in
// advance.
TEST_F(ChatSettingsTest, RefusedRequestsOfAMemberKeepTheScreensData)
{
    setOwner("2002");
    auto settings = openGroupSettings();
    // Copies, so later changes to the screen's own list and name cannot alter what they are
    // compared with.
    const auto members = settings->userIds();
    const auto name = settings->groupName();
    struct Step {
        std::function<void()> act;
        const char* method;
        std::string path;
        // Null skips the check for a message; the rename is then judged by the unchanged data
        // alone.
        const char* refusal;
    } steps[] = {
        { [&] { settings->onMemberDelete(std::make_shared<QPAddressBookUser>(Json { { "id", "2003" } })); }, "DELETE",
            std::string("/api/group/") + kRoomGroup + "/2003", "只有群主可以删除成员" },
        { [&] { settings->addPickedUsers({ "2004" }); }, "POST", std::string("/api/group/") + kRoomGroup, "只有群主可以添加成员" },
        { [&] {
             auto editor = std::make_shared<QZGetTextViewController>();
             editor->setMyText("新名字");
             // The editor is handed over without being pushed, so the settings are still expected
             // on top afterwards.
             settings->getTextViewControllerDidEnterText(*editor);
         },
            "PUT", std::string("/api/chats/") + kRoomGroup, nullptr },
    };
    for (const auto& step : steps) {
        step.act();
        ASSERT_TRUE(waitFor(step.method, step.path, 1)) << step.path;
        // Without this pause the checks below could pass simply because the refusal had not
        // arrived yet.
        settleAnswers();
        if (step.refusal) {
            EXPECT_TRUE(driver->isShown(step.refusal)) << step.refusal;
        }
        EXPECT_EQ(settings->userIds(), members);
        EXPECT_EQ(settings->groupName(), name);
        EXPECT_EQ(top(), settings);
        driver->wait(2.5);
    }
}

// The notify switch is inverted: it is off while notify is 1, so turning it on sends notify false.
// The pinned switch is direct, and turning it on sends pinned true. The two refused steps try to
// turn both off again, which is why all four steps end with the switch on.
TEST_F(ChatSettingsTest, SwitchesSendBooleansAndFlipBackWhenRefused)
{
    auto settings = openGroupSettings();
    std::vector<Json> notices;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, QZChatRoomSettingViewController::kRejectGroupMsgNotificationName,
        [&](const platform::Notification& notice) { notices.push_back(notice.userInfo); });
    // Looks the switch up by id at each use, so the checks read the one now on the screen.
    auto switchOf = [&](const char* id) { return std::dynamic_pointer_cast<platform::Switch>(driver->findId(id)); };
    const std::string path = std::string("/api/chats/") + kRoomGroup;

    struct Step {
        const char* id;
        bool refused;
        Json body;
        bool onAfter;
    } steps[] = {
        { "QZChatRoomSettingViewController.notify", false, { { "notify", false } }, true },
        { "QZChatRoomSettingViewController.pinned", false, { { "pinned", true } }, true },
        { "QZChatRoomSettingViewController.pinned", true, { { "pinned", false } }, true },
        { "QZChatRoomSettingViewController.notify", true, { { "notify", true } }, true },
    };
    std::size_t puts = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.body.dump());
        {
            std::lock_guard guard(world.lock);
            world.refuseSwitches = step.refused;
        }
        ASSERT_TRUE(switchOf(step.id));
        ASSERT_TRUE(driver->tap(switchOf(step.id)));
        ASSERT_TRUE(waitFor("PUT", path, ++puts));
        EXPECT_EQ(sent("PUT", path).back().json(), step.body);
        // An enabled switch is taken as the sign that the answer has been handled; only then is
        // its position final.
        ASSERT_TRUE(runUntil([&] {
            driver->settle();
            return switchOf(step.id)->isEnabled();
        }));
        EXPECT_EQ(switchOf(step.id)->isOn(), step.onAfter);
        if (step.refused) {
            EXPECT_TRUE(driver->isShown("设置失败"));
        }
        // Both refused steps expect the same text, so a message left over from the first could
        // satisfy the check of the second.
        driver->wait(2.5);
    }
    // The notice carries notify as the string "0", whereas the request carried the boolean false.
    // Changes to pinned are not announced under this name.
    EXPECT_EQ(notices, (std::vector<Json> { { { "notify", "0" } } })) << "only the accepted change is told";
    // The fields hold the two accepted changes, as integers; the refused ones left no trace.
    EXPECT_EQ(settings->notify(), 0);
    EXPECT_EQ(settings->pinned(), 1);
    center.removeObserver(this);
}

TEST_F(ChatSettingsTest, ARefusedRenameKeepsTheEditorOpen)
{
    auto settings = openGroupSettings();
    // The row is found by its visible label and opens the text editor, prefilled with the server's
    // name rather than the local title.
    ASSERT_TRUE(driver->tap("群组名称"));
    driver->settle();
    auto editor = std::dynamic_pointer_cast<QZGetTextViewController>(top());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->myText(), "项目组（服务器）");
    {
        std::lock_guard guard(world.lock);
        world.refuseRename = true;
    }
    editor->setMyText("新群名");
    editor->save();
    ASSERT_TRUE(runUntil([&] {
        driver->settle();
        return driver->visibleAlert() != nullptr;
    }));
    // The title joins a fixed prefix and the server's own message.
    EXPECT_EQ(driver->visibleAlert()->title(), "修改群名称失败:名称已被使用");
    ASSERT_TRUE(driver->answerAlert("确定"));
    EXPECT_EQ(top(), editor);
    EXPECT_EQ(settings->groupName(), "项目组（服务器）");

    {
        std::lock_guard guard(world.lock);
        world.refuseRename = false;
    }
    driver->wait(1);
    // Saves the same editor again without retyping, so the entered text must have survived the
    // refusal.
    editor->save();
    ASSERT_TRUE(runUntil([&] {
        driver->settle();
        return top() == settings;
    }));
    EXPECT_EQ(settings->groupName(), "新群名");
    // The body holds fullname and nothing else: the rename does not send the switches along.
    EXPECT_EQ(sent("PUT", std::string("/api/chats/") + kRoomGroup).back().json(), Json({ { "fullname", "新群名" } }));
}

// Members already in the group are filtered out before sending: of 2002 and 2004 only 2004 goes
// out. When nothing is left, as with 1001 and 2002, the request is still sent with an empty list
// and the group is still reloaded.
TEST_F(ChatSettingsTest, AddingSendsOnlyTheNewMembers)
{
    auto settings = openGroupSettings();
    const std::string path = std::string("/api/group/") + kRoomGroup;
    struct Case {
        std::vector<std::string> picked;
        Json sent;
    } cases[] = {
        { { "2002", "2004" }, { { "userIds", { "2004" } } } },
        { { "1001", "2002" }, { { "userIds", Json::array() } } },
    };
    std::size_t posts = 0;
    for (const auto& c : cases) {
        // Taken before the call, so that the wait below is for the reload this addition causes and
        // not for an earlier GET.
        const auto gets = sent("GET", std::string("/api/chats/") + kRoomGroup).size();
        settings->addPickedUsers(c.picked);
        ASSERT_TRUE(waitFor("POST", path, ++posts));
        EXPECT_EQ(sent("POST", path).back().json(), c.sent);
        ASSERT_TRUE(waitFor("GET", std::string("/api/chats/") + kRoomGroup, gets + 1)) << "reloaded after the change";
    }
    ASSERT_TRUE(runUntil([&] {
        driver->settle();
        // Three members plus 2004 make four. Had 2002 been sent again, the server would have
        // listed it twice and the count would be five.
        return settings->userIds().size() == 4;
    }));
    EXPECT_EQ(settings->userIds().back(), "2004");
    EXPECT_EQ(settings->memberNumText(), "全部群成员 4");
}

// Types 1 and 11 give the group screen, 2 and 7 the one-to-one screen, and 3 gives null, so
// callers must check the result. Of the one-to-one kinds only type 2 offers the add tile. A group
// that has not been loaded offers none either.
TEST_F(ChatSettingsTest, TheFactoryPicksTheScreenByKind)
{
    struct Case {
        const char* type;
        bool made;
        bool oneOne;
        bool addTile;
    } cases[] = {
        { "1", true, false, false },
        { "11", true, false, false },
        { "2", true, true, true },
        { "7", true, true, false },
        { "3", false, false, false },
    };
    for (const auto& c : cases) {
        auto thread = std::make_shared<Thread>();
        thread->setTargetId(kRoomColleague);
        thread->setTargetType(c.type);
        auto screen = QZChatRoomSettingViewController::SettingViewControllerWithThread(thread, nullptr, nullptr);
        ASSERT_EQ(screen != nullptr, c.made) << c.type;
        if (!screen)
            continue;
        EXPECT_EQ(std::dynamic_pointer_cast<QZOneOneSettingViewController>(screen) != nullptr, c.oneOne) << c.type;
        EXPECT_EQ(screen->groupId(), kRoomColleague);
        EXPECT_EQ(screen->userIconsCollectionViewNeedAddButton(*OAUserIconsCollectionView::create()), c.addTile) << c.type;
        EXPECT_FALSE(screen->userIconsCollectionViewNeedDeleteButton(*OAUserIconsCollectionView::create()));
        if (c.oneOne) {
            // Before the screen has loaded, the list is the partner followed by oneself; once the
            // store has filled it, the partner stands alone, as a later test shows.
            EXPECT_EQ(screen->userIds(), (std::vector<std::string> { kRoomColleague, kRoomMe }));
        }
    }

    // What a group's id stands for opens its settings with the id alone.
    openProfileForId(kRoomGroup);
    driver->settle();
    auto opened = std::dynamic_pointer_cast<QZChatRoomSettingViewController>(top());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->groupId(), kRoomGroup);
    // A screen opened this way has a group id but a null thread, so its code cannot count on the
    // thread being there.
    EXPECT_FALSE(opened->thread());
}

// The current user and unknown ids are left out of the name, and at most three people are named.
// With one or two names a trailing space stays; the third has none. The ellipsis depends on the
// number of ids passed: 2002 to 2005 gives none, while the same four plus 1001 gives one, though
// the people left to name are the same.
TEST_F(ChatSettingsTest, GroupNamesAndCreation)
{
    struct Case {
        std::vector<std::string> ids;
        const char* name;
    } cases[] = {
        { { "1001", "2002", "2003" }, "李四 王五 " },
        { { "2002", "2003", "2004", "2005" }, "李四 王五 赵六" },
        { { "1001", "2002", "2003", "2004", "2005" }, "李四 王五 赵六 ..." },
        { { "2002", "9999", "2003" }, "李四 王五 " },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QZChatRoomSettingViewController::defaultGroupName(c.ids), c.name);

    std::vector<std::optional<Json>> results;
    // Failure is reported as a null pointer and kept as nullopt. A result is copied so that it
    // outlives the callback.
    auto record = [&](const Json* result) { results.push_back(result ? std::optional<Json>(*result) : std::nullopt); };
    service.on("POST", "/api/chats", FakeRestReply::json({ { "status", "0" }, { "data", { { "groupId", "g9" } } } }));
    QZChatRoomSettingViewController::createGroup({ "1001", "2002", "2003" }, record);
    ASSERT_TRUE(runUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(sent("POST", "/api/chats").back().json(), Json({ { "userIds", { "1001", "2002", "2003" } }, { "fullname", "李四 王五 " } }));
    // The count is a string and covers all three ids, the current user included, although the name
    // leaves that user out.
    EXPECT_EQ(results[0], Json({ { "groupId", "g9" }, { "groupName", "李四 王五 " }, { "groupMemberCount", "3" } }));

    // Registering the same route again replaces the earlier reply. Status 0 without a groupId has
    // to count as a failure.
    service.on("POST", "/api/chats", FakeRestReply::json({ { "status", "0" }, { "data", Json::object() } }));
    QZChatRoomSettingViewController::createGroup({ "2002" }, record);
    ASSERT_TRUE(runUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results[1], std::nullopt) << "no group id, no group";
}

TEST_F(ChatSettingsTest, AGroupStartedFromAOneToOneChatTakesOverTheRoom)
{
    auto partner = std::make_shared<Thread>();
    partner->setTargetId(kRoomColleague);
    partner->setTargetType("2");
    partner->setTitle("李四");
    // The thread is saved first because the room is opened from what the store returns for this
    // id.
    store.saveThreadMsgList({ partner });
    auto room = openRoom(store.queryMsgListItemByChatId(kRoomColleague, false));
    auto screen = std::dynamic_pointer_cast<QZOneOneSettingViewController>(
        QZChatRoomSettingViewController::SettingViewControllerWithThread(room->thread(), room, nullptr));
    ASSERT_TRUE(screen);
    driver->settle();
    driver->wait(0.05);
    ASSERT_TRUE(runUntil([&] {
        driver->settle();
        return screen->userIds() == std::vector<std::string> { kRoomColleague };
    })) << "the partner alone once the store filled it";
    EXPECT_EQ(screen->title(), "聊天详情");
    EXPECT_TRUE(screen->headSetView()->showsAddTile());
    EXPECT_EQ(screen->headSetView()->ownerTypes(), std::vector<int> { 0 });
    EXPECT_FALSE(screen->headSetView()->showsDeleteTile());
    if (const char* shots = std::getenv("CHAT_SETTINGS_SHOTS"))
        driver->screenshot(std::string(shots) + "/one-one-settings.png");

    // Refused: the room and these settings stay.
    service.on("POST", "/api/chats", FakeRestReply::json({ { "status", "500" }, { "message", "失败" } }));
    screen->createGroupWithPicked({ "2003" });
    ASSERT_TRUE(runUntil([&] {
        driver->settle();
        // The text is the screen's own; the server's message is not what is looked for here.
        return driver->isShown("创建失败，请重试");
    }));
    EXPECT_EQ(top(), screen);
    EXPECT_EQ(room->thread()->targetId(), kRoomColleague);
    driver->wait(3.5);

    service.on("POST", "/api/chats", FakeRestReply::json({ { "status", "0" }, { "data", { { "groupId", "g9" } } } }));
    screen->createGroupWithPicked({ "2003" });
    ASSERT_TRUE(runUntil([&] {
        driver->settle();
        return top() != screen;
    }));
    // The picked people come first and the partner last, and the default name follows that order.
    // The current user's id is not in the list.
    EXPECT_EQ(sent("POST", "/api/chats").back().json(), Json({ { "userIds", { "2003", kRoomColleague } }, { "fullname", "王五 李四 " } }));
    auto groupSettings = std::dynamic_pointer_cast<QZChatRoomSettingViewController>(top());
    ASSERT_TRUE(groupSettings);
    // The cast above also succeeds for the one-to-one screen, which derives from the group screen,
    // so its absence has to be checked separately.
    EXPECT_FALSE(std::dynamic_pointer_cast<QZOneOneSettingViewController>(groupSettings));
    EXPECT_EQ(groupSettings->groupId(), "g9");
    // It is the same room object as before: its thread now points to the new group and its type
    // has gone from 2 to 1.
    EXPECT_EQ(room->thread()->targetId(), "g9");
    EXPECT_EQ(room->thread()->targetType(), "1");
    ASSERT_TRUE(driver->goBack());
    driver->settle();
    // The new settings took the place of the one-to-one settings, so a single step back reaches
    // the room.
    EXPECT_EQ(top(), room);
    EXPECT_TRUE(driver->isShown("王五 李四 ") || driver->findTextContaining("王五 李四")) << driver->dump();
}

// The ids contain a slash and a question mark. Sent raw, the question mark would end the path and
// turn the rest of the id into a query. The fake service shows paths decoded, so the full id in
// the path together with a query of exactly lang=utf8 proves that it was encoded.
TEST_F(ChatSettingsTest, IdsTravelAsOneEncodedPathSegment)
{
    auto settings = std::make_shared<QZChatRoomSettingViewController>();
    settings->setGroupId("g/1?x");
    driver->topController()->navigationController()->pushViewController(settings, false);
    driver->settle();
    settings->onMemberDelete(std::make_shared<QPAddressBookUser>(Json { { "id", "u/2?y" } }));
    settings->quitGroupWithSuccessMessage("退出成功");
    for (const std::string path : { "/api/group/g/1?x/u/2?y", "/api/chats/g/1?x/leave", "/api/chats/g/1?x" }) {
        ASSERT_TRUE(runUntil([&] {
            driver->settle();
            // The method is not compared; any request with the right path and query will do.
            for (const auto& request : service.requests())
                if (request.path == path && request.query == "lang=utf8")
                    return true;
            return false;
        })) << path << [&] {
            // Runs only when the assertion fails, since gtest evaluates streamed text only then,
            // and lists the recorded requests to show what was sent instead.
            std::string all;
            for (const auto& request : service.requests())
                all += request.method + " " + request.path + " ?" + request.query + "\n";
            return all;
        }();
    }
}
