/*
 * Puts the share sheet between stored settings and a fake REST service, so that a test can follow
 * a post from the tap to the service's feed. signIn fills the shared defaults, open or show builds
 * a fresh window and sheet over them, and post taps the button and waits until the session is
 * idle. The members takes and reply steer what the service does with a post. The feed is touched
 * by the handlers and by the test, so feedMutex guards it.
 */
#pragma once
#include "ShareViewController.h"
#include "platform/foundation/ExtensionContext.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ExtensionHostWindow.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// A sandbox as QuorbelApp leaves it after signing in, a service that takes
// posts, and the sheet shown in an extension's window.
class ShareFixture : public testsupport::QuorbelTest {
protected:
    static constexpr const char* kToken = "Bearer 5f0c-share-token";
    // The profile handler and the feed's entries give this same id, so a post in the feed can be
    // matched to the signed-in user.
    static constexpr const char* kUserId = "1001";

    ShareFixture()
    {
        // The service keeps what it takes in the feed, newest first, and
        // tells the signed-in user who he is: what is read to learn whether
        // a post whose answer was lost is there.
        service.on("POST", "/api/posts", [this](const testsupport::FakeRestRequest& request) {
            // Keeping a post and answering it are separate choices: takes true with a dropped
            // reply is a post that arrived but whose answer was lost, takes false with a 503 is
            // one that was not kept.
            if (takes) {
                std::lock_guard lock(feedMutex);
                feed.insert(feed.begin(), Json { { "content", request.json().value_or(Json::object()).value("content", "") },
                                              { "createdByIdInfo", { { "id", kUserId } } } });
            }
            return reply;
        });
        service.on("GET", "/api/profile", [](const testsupport::FakeRestRequest& request) {
            if (request.header("Authorization") != kToken)
                return testsupport::FakeRestReply::json({ { "status", "401" } }, 401);
            return testsupport::FakeRestReply::json({ { "status", "0" }, { "data", { { "id", kUserId } } } });
        });
        service.on("GET", "/api/posts", [this](const testsupport::FakeRestRequest&) {
            std::lock_guard lock(feedMutex);
            return testsupport::FakeRestReply::json({ { "status", "0" }, { "data", { { "items", feed } } } });
        });
        platform::UrlOpener::shared().registerHandler("shareURL-appstore.oa", [](const std::string&) { return true; });
        // The opener is shared by the whole process, so addresses opened by an earlier test have
        // to go.
        platform::UrlOpener::shared().clearOpenedURLs();
    }

    ~ShareFixture() override
    {
        // The handlers use this fixture, so a request still under way is waited for before the
        // members are destroyed. Without a post there is no session and nothing to wait for.
        if (sheet)
            if (auto session = sheet->session())
                testsupport::runUntil([&] { return session->tasksInFlight() == 0; });
    }

    std::string apiBase() const { return service.url("/api/"); }

    static Json scopes()
    {
        // The first entry is the scope a new sheet starts with. The ids are strings here but go
        // out as numbers: "1000" is posted as 1000.
        return Json::array({ { { "title", "全公司" }, { "targetId", "1000" } },
            { { "title", "设计评审群" }, { "targetId", "2001" } }, { { "title", "研发部" }, { "targetId", "3001" } } });
    }

    void signIn(const Json& contactArray = scopes())
    {
        auto& suite = platform::UserDefaults::suite(ShareViewController::kSuiteName);
        suite.setString(kToken, "Authorization");
        suite.setString(apiBase(), "API_URL");
        suite.setObject(contactArray, "ContactArray");
        suite.synchronize();
    }

    static std::shared_ptr<platform::ExtensionContext> webPage(const std::string& url, const std::string& text = "页面标题")
    {
        platform::ExtensionItem item;
        item.attributedContentText = text;
        item.attachments.push_back(platform::ItemProvider::withItem({ "public.url" }, url));
        return std::make_shared<platform::ExtensionContext>(std::vector<platform::ExtensionItem> { std::move(item) });
    }

    void show(std::shared_ptr<platform::ExtensionContext> context)
    {
        open(std::move(context));
        ASSERT_TRUE(testsupport::runUntil([&] { return !sheet->isFetchingLink(); }));
        driver->settle();
    }

    // The sheet on the screen, its link perhaps still on the way.
    void open(std::shared_ptr<platform::ExtensionContext> context)
    {
        this->context = std::move(context);
        window = std::make_shared<platform::ExtensionHostWindow>(platform::MainScreen::bounds());
        sheet = std::make_shared<ShareViewController>();
        // Set before the sheet reaches the window, so the attachments are there when it first
        // appears.
        sheet->setExtensionContext(this->context);
        window->setRootViewController(sheet);
        window->makeKeyAndVisible();
        driver = std::make_unique<platform::testing::ScreenDriver>(window);
        driver->settle();
    }

    // The posts of the feed, newest first.
    std::vector<std::string> feedContents() const
    {
        std::lock_guard lock(feedMutex);
        std::vector<std::string> contents;
        for (const auto& post : feed)
            contents.push_back(post["content"]);
        return contents;
    }

    std::shared_ptr<platform::Button> postButton() const { return sheet->postButton(); }

    // Taps "发送" and waits for the post's end.
    void post()
    {
        ASSERT_TRUE(postButton()->isEnabled());
        ASSERT_TRUE(driver->tap("发送"));
        ASSERT_NE(sheet->session(), nullptr);
        // An idle session means that the try has ended, not that it succeeded: after a 503 the
        // count is 0 as well, while the task still lies in the queue folder.
        ASSERT_TRUE(testsupport::runUntil([&] { return sheet->session()->tasksInFlight() == 0; }));
    }

    void typeText(const std::string& text)
    {
        ASSERT_TRUE(driver->typeInto(sheet->textView(), text));
    }

    // Defined in ShareViewControllerTest.cpp, so a program that calls it has to be linked with
    // that file.
    std::vector<std::string> queuedTasks() const;

    testsupport::FakeRestService service;
    testsupport::FakeRestReply reply = testsupport::FakeRestReply::json({ { "status", "0" }, { "data", Json::object() } });
    std::atomic<bool> takes { true };
    mutable std::mutex feedMutex;
    Json feed = Json::array();
    std::shared_ptr<platform::ExtensionContext> context;
    std::shared_ptr<platform::ExtensionHostWindow> window;
    std::shared_ptr<ShareViewController> sheet;
    std::unique_ptr<platform::testing::ScreenDriver> driver;
};
