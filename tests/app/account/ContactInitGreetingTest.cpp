#include "account/ContactInitVC.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "app/shell/AppDelegateFixture.h"
#include "platform/ui/TextField.h"
#include "platform/ui/testing/ScreenDriver.h"

namespace {

// A new member finishing the set-up while signed in with the push channel
// up; the service's side of the broker listens on the message topic.
class ContactInitGreetingTest : public apptest::AppDelegateTest {
protected:
    void finishAsNewMember(const std::string& inviter)
    {
        // The profile as the service keeps it: refreshed after the push
        // subscription, it must not take the inviter away again.
        Json member = apptest::profile("1201", "2002", "tok-new");
        member["avatar"] = "http://files.example.com/a1";
        if (!inviter.empty())
            member["createdById"] = inviter;
        service.on("GET", "/api/profile", testsupport::FakeRestReply::json(apptest::okReply(member)));
        QZUser::createWithData(member)->save();
        service.on("PUT", "/api/profile", testsupport::FakeRestReply::json(apptest::okReply()));
        peer.subscribe("messages/add");
        ASSERT_TRUE(testsupport::runUntil([&] { return peer.subscriptions() == 1; }));
        launch();
        clock.advance(OAAppDelegate::kMqttConnectDelay);
        ASSERT_TRUE(testsupport::runUntil([&] { return delegate->isMqttSubscribed(); }));
        ASSERT_TRUE(testsupport::runUntil([&] { return lastRequestTo("/api/profile").has_value(); }));
        // The request is out; its reply lands on a later turn of the loop.
        ASSERT_TRUE(testsupport::runUntil([&] { return QZUser::currentUser().createdById() == inviter; }))
            << QZUser::currentUser().createdById();

        auto screen = std::make_shared<ContactInitVC>();
        presentOnTop(screen);
        platform::testing::ScreenDriver driver(delegate->window());
        driver.settle();
        auto field = screen->nameTextField.lock();
        field->setText("");
        ASSERT_TRUE(driver.typeInto(field, "孙悦"));
        ASSERT_TRUE(driver.tap(ContactInitVC::kFinishTitle));
        ASSERT_TRUE(testsupport::runUntil([&] { return root()->presentedViewController() == nullptr; }))
            << "the registration screens close";
    }

    BrokerPeer peer { broker };
};

TEST_F(ContactInitGreetingTest, AnInvitedMemberGreetsTheInviter)
{
    finishAsNewMember("1002");
    ASSERT_TRUE(testsupport::runUntil([&] { return peer.payloadCount() == 1; }));
    const auto [topic, payload] = peer.payloads()[0];
    EXPECT_EQ(topic, "messages/add");
    EXPECT_EQ(Json::parse(payload), (Json { { "targetId", "1002" }, { "targetType", "2" }, { "contentType", "0" },
                                        { "content", R"({"text":"Hi，我完成了注册，聊一聊吧。","type":"0"})" } }));
    EXPECT_TRUE(delegate->bIsLogined());
}

TEST_F(ContactInitGreetingTest, AMemberWithoutInviterSendsNothing)
{
    finishAsNewMember("");
    testsupport::runUntil([] { return false; }, 0.5);
    EXPECT_EQ(peer.payloadCount(), 0u);
    EXPECT_TRUE(delegate->bIsLogined());
}

} // namespace
