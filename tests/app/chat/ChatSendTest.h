#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChatUnreadBadges.h"
#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "app/shell/ShellTest.h"
#include "chat/ChatScreens.h"
#include "chat/MsgContent.h"
#include "chat/Thread.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "platform/graphics/Image.h"
#include "store/ImageCache.h"
#include "support/ChatServer.h"

namespace chatsendtest {

using shelltest::kMe;
using testsupport::ChatServer;
using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::runUntil;

constexpr const char* kGroup = "G7";
constexpr const char* kColleague = "1002";

// User 1001 signed in with the chat store open and the push channel
// subscribed on a real broker, where a chat server records what the app
// publishes and answers it. The pipeline is plugged in as at start-up; the
// conversation "G7" (a chat group) is listed.
class ChatSendTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(server.isReady()) << server.error();
        delegate->awakeFromNib();
        QZClient::instance().setDbDataSource(LocalCache::sharedInstance());
        QZClient::instance().setAccessToken("T1");
        registerChatScreens();
        if (!ChatStoreHook::shared().onReceiveMsgACK)
            installAckEntry();
        OAAppDelegate::chatRoomUpdateMsgPercent = [this](const std::shared_ptr<Status>& msg, float percent) {
            platform::RunLoop::main().post([this, id = msg->statusId(), percent] { progress[id].push_back(percent); });
        };
        group = std::make_shared<Thread>();
        group->setTargetId(kGroup);
        group->setTargetType("1");
        group->setStatus("0");
        group->setUnread("0");
        store.saveThreadMsgList({ group });
        service.on("POST", "/api/files/uploader", [this](const FakeRestRequest& request) { return upload(request); });
        beforeConnect();
        if (HasFatalFailure())
            return;
        connect();
        if (HasFatalFailure())
            return;
        // The catch-up after the subscription is done before anything is sent.
        ASSERT_TRUE(runUntil([&] { return store._nPullStatus() == 2; }));
    }
    void TearDown() override
    {
        OAAppDelegate::chatRoomUpdateMsgPercent = nullptr;
        OAAppDelegate::sendShareFile = nullptr;
        auto& chat = ChatStoreHook::shared();
        chat.resendMsg = nullptr;
        chat.refreshChatUnreadBadges = nullptr;
        ContactLookup::uninstall();
        if (delegate)
            delegate->applicationWillTerminate();
        ShellTest::TearDown();
        QZClient::instance().setAccessToken("");
    }

    // A fixture's own setting of the way to the servers.
    virtual void beforeConnect() { }

    // What the chat room's acknowledgement entry does with no room open:
    // with a server id the stored message is renamed and the conversation's
    // next one sent; without, the message is looked up 3 s later and resent.
    void installAckEntry()
    {
        ChatStoreHook::shared().onReceiveMsgACK = [](const std::string& uuid, const std::string& newId,
                                                      const std::string& time) {
            if (uuid.empty())
                return;
            auto& store = LocalCache::instance();
            if (!newId.empty()) {
                store.updateMsgForSend(uuid, newId, time, Status::kSyncSent);
                store.sendNextMsg(newId);
                return;
            }
            platform::RunLoop::main().schedule("chatRoom.resendLookup." + uuid, 3.0, [uuid] {
                if (auto msg = LocalCache::instance().queryMsgById(uuid))
                    OAAppDelegate::resendMsg(msg);
            });
        };
    }

    // The upload service: each file is stored under "F<n>" unless the test
    // refuses it; uploads are counted per file name.
    FakeRestReply upload(const FakeRestRequest& request)
    {
        const auto* part = request.part("image");
        const std::string name = part ? part->fileName : "";
        int refusals = 0;
        {
            std::lock_guard lock(uploadsLock);
            uploadNames.push_back(name);
            refusals = refuseUploads > 0 ? refuseUploads-- : 0;
        }
        if (uploadGate)
            uploadGate();
        if (refusals > 0)
            return FakeRestReply::json({ { "status", "1" }, { "message", "上传失败" } });
        const std::string id = "F" + std::to_string(uploadCount());
        return FakeRestReply::json({ { "status", "0" },
            { "data", { { "id", id }, { "length", std::to_string(part ? part->content.size() : 0) },
                          { "type", "jpg" } } } });
    }
    std::size_t uploadCount()
    {
        std::lock_guard lock(uploadsLock);
        return uploadNames.size();
    }

    // Waits until everything the app published so far has reached the
    // server: a marker message on another conversation goes last.
    void flushPublishes()
    {
        auto marker = std::make_shared<Thread>();
        marker->setTargetId("marker");
        marker->setTargetType("2");
        auto msg = OAAppDelegate::sendTextMsg("marker", marker);
        ASSERT_TRUE(msg);
        ASSERT_TRUE(runUntil([&] { return server.publishCount(msg->statusId()) > 0; }));
        markers.push_back(msg->statusId());
    }
    // What reached the server, markers left out.
    std::size_t publishedOtherThanMarkers()
    {
        std::size_t n = server.totalPublished();
        for (const auto& m : markers)
            n -= server.publishCount(m);
        return n;
    }

    std::shared_ptr<Status> stored(const std::string& id) { return store.queryMsgById(id); }

    static std::shared_ptr<platform::Image> picture(double width, double height)
    {
        return platform::Image::solid({ width, height }, platform::Color::rgb(30, 120, 200));
    }

    ChatServer server { broker };
    std::shared_ptr<Thread> group;
    std::map<std::string, std::vector<float>> progress;
    std::mutex uploadsLock;
    std::vector<std::string> uploadNames;
    int refuseUploads = 0;
    // Runs on the service's thread inside each upload request.
    std::function<void()> uploadGate;
    std::vector<std::string> markers;
};

} // namespace chatsendtest
