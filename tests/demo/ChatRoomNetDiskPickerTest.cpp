// The chat room's document button with the real net-disk picker behind it:
// the two subsystems meet only through the screen registry, so this is the
// one place that sees a pick travel from the picker to the broker.
#include "app/chat/ChatRoomFixture.h"

#include <set>

#include "AppLifecycleHooks.h"
#include "SDK/NetClient/StoredValues.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "files/FilesScreens.h"
#include "files/NetDiskRootVC.h"
#include "files/NetDiskVC.h"
#include "files/OAFileCenterFile.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

using namespace chatroomtest;
using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// Taps through a chat room into the net disk's picker, selects two of three listed files and
// follows them back, first into the room's message list and then to the chat server. The fixture
// registers the files screens and stubs the disk listing before the test opens the room, so the
// picker has something to load. TearDown takes the registration and the hooks away again, because
// they would outlast the test.
Json pickerDiskFile(const std::string& id, const std::string& name)
{
    return { { "id", id }, { "name", name }, { "access", Json::array({ "1", "1", "1", "1", "1", "1", "1", "1", "1" }) },
        { "length", "2048" }, { "createdAt", "1772442000000" }, { "creatorId", "1001" } };
}

class ChatRoomNetDiskPickerTest : public ChatRoomTest {
protected:
    void SetUp() override
    {
        // A fatal assertion in the base's SetUp returns from that function alone, hence the check
        // that keeps this one from going on with a half-built fixture.
        ChatRoomTest::SetUp();
        if (HasFatalFailure())
            return;
        registerFilesScreens();
        // One level with three files and no folders, which is why the test can wait for exactly
        // three items.
        service.on("GET", "/api/onlinedisk/show/tenant",
            FakeRestReply::json({ { "status", "0" },
                { "data", { { "id", "ROOT" }, { "access", Json::array({ "1", "1" }) }, { "children", Json::array() },
                              { "fileMetaDataDTOs",
                                  Json::array({ pickerDiskFile("ND1", "方案.docx"), pickerDiskFile("ND2", "预算.xlsx"),
                                      pickerDiskFile("ND3", "纪要.txt") }) } } } }));
        service.on("GET", "/api/documents/list",
            FakeRestReply::json({ { "status", "0" }, { "data", { { "items", Json::array() } } } }));
        // The feature card has been seen.
        setUserDefault(NetDiskRootVC::kFeatureCardKey, "0");
    }
    void TearDown() override
    {
        ScreenFactoryRegistry::unregisterFactory(QZChatRoom::kNetDiskFilePicker);
        ChatRoomTest::TearDown();
        // What registerFilesScreens filled.
        store.hooks().didOpenCommonDB = nullptr;
        store.hooks().clearUploadList = nullptr;
        // This object is shared by the whole process, so a function left in it would still be set
        // for the next test.
        AppLifecycleHooks::shared().netDiskUploadFileStart = nullptr;
    }
};

TEST_F(ChatRoomNetDiskPickerTest, TwoPickedFilesAreSentAsFileMessages)
{
    auto room = openRoom(group(kRoomGroup));
    ASSERT_TRUE(driver->tap(room->inputTextView()));
    ASSERT_TRUE(driver->tap("chatPlus"));
    ASSERT_EQ(room->curBoard(), QZChatRoom::kBoardPlus);
    ASSERT_TRUE(driver->tap("chatDocument"));

    auto picker = std::dynamic_pointer_cast<NetDiskRootVC>(driver->topController());
    ASSERT_TRUE(picker) << "the net disk's own picker, from the registry";
    // The listing arrives asynchronously; the disk controller is tested for null first because it
    // may not exist yet on the early rounds.
    ASSERT_TRUE(runUntil([&] { return picker->netDiskVC() && picker->netDiskVC()->allItems().size() == 3; }));
    driver->settle();
    auto disk = picker->netDiskVC();
    // ND3 stays unselected, so a picker that sent its whole listing would fail the checks below.
    for (const auto& file : disk->allItems())
        if (file->fileID() != "ND3")
            disk->changeSelectFile(file);
    driver->settle();
    // Both counts are taken just before sending, so that whatever the room or server already held
    // is left out.
    const std::size_t before = room->allMsg().size();
    const std::size_t publishedBefore = server.uuids().size();
    ASSERT_TRUE(driver->tap("发送(2)")) << "the selection bar's done, with the room's text";

    ASSERT_TRUE(runUntil([&] { driver->settle(); return driver->topController() == room; })) << "the picker closes";
    ASSERT_EQ(room->allMsg().size(), before + 2);
    // A multiset ignores the order of the two messages but still shows a duplicate: ND1 sent twice
    // would not equal ND1 and ND2.
    std::multiset<std::string> shown;
    for (std::size_t i = before; i < room->allMsg().size(); ++i) {
        const auto& m = room->allMsg()[i];
        EXPECT_EQ(m->contentType(), "4") << "a file message";
        shown.insert(Json::parse(m->content(), nullptr, false).value("id", ""));
    }
    EXPECT_EQ(shown, (std::multiset<std::string> { "ND1", "ND2" }));

    // Both reach the chat server as file messages.
    ASSERT_TRUE(runUntil([&] { return server.uuids().size() == publishedBefore + 2; }));
    std::multiset<std::string> published;
    const auto uuids = server.uuids();
    for (std::size_t i = publishedBefore; i < uuids.size(); ++i) {
        const auto message = server.published(uuids[i]).back();
        EXPECT_EQ(message.value("contentType", ""), "4");
        const auto content = Json::parse(message.value("content", "{}"), nullptr, false);
        // value() throws on anything but an object, so unparsable content goes in as an empty id
        // and fails the comparison instead.
        published.insert(content.is_object() ? content.value("id", "") : "");
    }
    EXPECT_EQ(published, (std::multiset<std::string> { "ND1", "ND2" }));
}

} // namespace
