/*
 * Gives call tests a signed-in user, a small contact directory, and a window with a navigation
 * stack and a screen driver. SetUp() fills the directory before it builds the window's content and
 * loads the call store last; TearDown() undoes this, starting with the store. Much of this state
 * lives in singletons, so whatever a test leaves behind would reach the next one. The helpers
 * build threads and notices, and move the test clock and the screen on together.
 */
#pragma once
#include <nlohmann/json.hpp>

#include "CallsTestSupport.h"
#include "calls/QRBVchatStore.h"
#include "chat/Thread.h"
#include "contacts/QZContactDoc.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"

namespace callstest {

// Signed in as 1001 王小明 in a directory of numeric users, with a window
// whose navigation stack the call screens open on.
class CallScreensFixture : public CallsTest {
protected:
    // An override must call this first, as the helpers need the loaded store and the driver.
    void SetUp() override
    {
        QZUser::currentUser().setOrganizationId(std::string("org1"));
        doc.hooks().isLoggedIn = [] { return false; };
        doc.openContactDoc();
        // Opening and merging may still be at work when the calls return, so each is waited for
        // before the next step uses the directory.
        doc.waitForMerges();
        Json items = Json::array();
        const char* names[] = { "王小明", "李娜", "张伟", "刘洋", "陈静", "杨帆", "赵磊", "黄敏", "周杰", "吴芳" };
        std::vector<std::string> all;
        // Ids run from 1001 to 1010 in the order of names, so 1002 is 李娜. All ten are also members
        // of g1.
        for (int i = 0; i < 10; ++i) {
            const std::string id = std::to_string(1001 + i);
            all.push_back(id);
            items.push_back({ { "id", id }, { "type", "1" }, { "fullname", names[i] }, { "status", "1" } });
        }
        items.push_back({ { "id", "g1" }, { "type", "4" }, { "fullname", "项目群" }, { "userIds", all } });
        doc.mergeContacts(items, false);
        doc.waitForMerges();
        platform::Screen::main().setSize(window->frame().width(), window->frame().height());
        root = std::make_shared<platform::ViewController>();
        navigation = platform::NavigationController::create(root);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver = std::make_unique<platform::testing::ScreenDriver>(window);
        driver->settle();
        QRBVchatStore::load();
    }
    void TearDown() override
    {
        // The call store goes first, while window and contacts still exist, and the clock then
        // moves one second so that timers already due can run out.
        QRBVchatStore::resetEverythingStatic();
        clock.advance(1);
        driver.reset();
        window->setRootViewController(nullptr);
        doc.closeContactDoc();
        doc.waitForMerges();
        doc.hooks() = {};
        QZUser::currentUser().setOrganizationId(std::nullopt);
        platform::Screen::main().setSize(375, 667);
    }

    static std::shared_ptr<Thread> thread(const std::string& id, const std::string& type)
    {
        auto t = std::make_shared<Thread>();
        t->setTargetId(id);
        t->setTargetType(type);
        return t;
    }
    // A notice as another user's call would bring it: from is both creator and inviter, and the
    // chat is fixed to g1.
    static Json notice(const std::string& sessionId, const std::string& from, std::vector<std::string> ids)
    {
        return { { "sessionId", sessionId }, { "createdById", from }, { "invitedById", from }, { "sessionType", "1" },
            { "chatId", "g1" }, { "chatType", "1" }, { "userIds", ids } };
    }
    std::shared_ptr<QRBVchatStore> store() { return QRBVchatStore::currentStore(); }
    // Needs a current store; it reads through store() without a check.
    std::shared_ptr<QRBVchatSessionViewController> screen() { return store()->currentViewController(); }
    platform::RtcChannelHub& hub() { return platform::RtcChannelHub::shared(); }
    // No real time passes. Settling after the clock moves lets the screen show what the timers
    // changed.
    void wait(double seconds)
    {
        clock.advance(seconds);
        driver->settle();
    }
    // Gives empty text when no call screen is open. It asks the store directly because store() and
    // screen() are not const.
    std::string status() const
    {
        auto s = QRBVchatStore::currentStore()->currentViewController();
        return s ? s->statusLabel->text() : "";
    }

    QZContactDoc& doc = QZContactDoc::instance();
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect(0, 0, 375, 667));
    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<platform::NavigationController> navigation;
    std::unique_ptr<platform::testing::ScreenDriver> driver;
};

} // namespace callstest
