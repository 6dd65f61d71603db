/*
 * Drives the shared version manager with server notices and store replies, and checks which card,
 * message or address comes of them. A notice enters through setVersionDict; depending on the
 * edition it is answered from the notice itself or after a lookup at a local fake service. The
 * manager and the stored defaults remember what was shown, so the order of notices and the virtual
 * clock decide the outcome of the longer tests. Since the manager outlives each test, the fixture
 * resets its edition and its alert flag on both ends.
 */
#include "shell/QRBVersionManager.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/QZCustomAlertView/QZCustomAlertView.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

using testsupport::FakeRestReply;

namespace {

// The running build is 100, version 1.0.0; a window shows the cards.
class QRBVersionManagerTest : public apptest::AppTest {
protected:
    // The members are already built when this body runs, so the window, the service and the
    // manager can be used at once. Clearing the opened addresses keeps those of an earlier test
    // out of the comparisons.
    QRBVersionManagerTest()
    {
        window->setRootViewController(std::make_shared<platform::ViewController>());
        window->makeKeyAndVisible();
        driver.settle();
        useEdition("");
        manager.setIsAlertView(false);
        platform::UrlOpener::shared().clearOpenedURLs();
    }
    // The edition set for a test holds the address of this fixture's service, which goes away with
    // the fixture, so it must not stay in the shared manager.
    ~QRBVersionManagerTest() override
    {
        manager.setEdition(std::nullopt);
        manager.setIsAlertView(false);
        AlertBox::removeBoxes();
    }
    void useEdition(const std::string& storeId)
    {
        // Build "100" is what a notice's "ios" value is measured against, and "1.0.0" is what the
        // store's version is measured against. Tests of the store path call this again with a
        // store id.
        manager.setEdition(QRBVersionManager::Edition { storeId, "100", "1.0.0", service.url("/lookup") });
    }
    // The force value is taken as Json rather than text so that a test can send it with the wrong
    // type.
    static Json notice(const std::string& build, const Json& force = "0", const std::string& url = "")
    {
        return { { "forceUpdate", force }, { "ios", build }, { "iosUrl", url }, { "iosText", "修复了若干问题" } };
    }
    std::shared_ptr<QZCustomAlertView> shownCard() const { return driver.find<QZCustomAlertView>(); }
    // The assertions return from this helper only; the calling test goes on after a failure here.
    void closeCard()
    {
        auto card = shownCard();
        ASSERT_TRUE(card && card->closeBtn());
        ASSERT_TRUE(driver.tap(card->closeBtn()));
        ASSERT_FALSE(shownCard());
    }
    std::size_t lookups() const { return service.requestCount(); }
    // The store lookup answers on main after a real round trip.
    void waitForLookups(std::size_t n)
    {
        // Waits for the exact number of requests first. The second wait has a condition that never
        // holds, so it runs out its 0.2 limit and gives the reply time to be handled before the
        // views settle.
        ASSERT_TRUE(testsupport::runUntil([&] { return lookups() == n; }));
        testsupport::runUntil([] { return false; }, 0.2);
        driver.settle();
    }
    std::string stored(const char* key) const
    {
        // A key never written and a key holding empty text read the same here.
        return platform::UserDefaults::standard().stringForKey(key).value_or("");
    }

    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    QRBVersionManager& manager = QRBVersionManager::shareInstance();
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    // Must stay below the window, because members are built in the order of declaration and the
    // driver is given the window.
    platform::testing::ScreenDriver driver { window };
};

TEST_F(QRBVersionManagerTest, ComparesVersionsByTheirNumberedComponents)
{
    struct Case {
        const char* a;
        const char* b;
        // Components compare as numbers, so 1.10 is above 1.9 and 3.01 equals 3.1. Missing
        // components count as zero, text after the digits is ignored, and a component without
        // digits is zero. The twenty-digit number does not fit 64 bits and must still come out as
        // the larger one.
        int result;
    } cases[] = {
        { "1.10", "1.9", 1 }, { "2.0", "2", 0 }, { "2.0.1", "2", 1 }, { "2", "2.0.1", -1 }, { "120", "100", 1 },
        { "1.0.0", "1.0.0", 0 }, { "", "0", 0 }, { "", "1", -1 }, { "1.2beta", "1.2", 0 }, { "abc", "0.0", 0 },
        { "3.01", "3.1", 0 }, { "99999999999999999999", "1", 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QRBVersionManager::compareVersionString(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

TEST_F(QRBVersionManagerTest, OptionalInHouseNoticeIsShownOncePerBuild)
{
    // Build 120 is above the running 100, so the card appears, and both the build and its download
    // address are stored.
    manager.setVersionDict(notice("120", "0", "https://dl.example.com/qrb-120.ipa"), false);
    driver.settle();
    ASSERT_TRUE(shownCard());
    EXPECT_TRUE(driver.isShown("软件更新"));
    EXPECT_TRUE(driver.isShown("修复了若干问题"));
    EXPECT_TRUE(manager.isAlertView());
    EXPECT_EQ(stored(QRBVersionManager::kRemindVersionKey), "120");
    EXPECT_EQ(stored(kAppDownloadUrlKey), "https://dl.example.com/qrb-120.ipa");
    EXPECT_TRUE(std::filesystem::exists(home.path()) && driver.screenshot(
        (std::filesystem::current_path() / "shell-version-notice.png").string()));

    // While it shows, later notices are not looked at.
    manager.setVersionDict(notice("130"), false);
    driver.settle();
    EXPECT_EQ(stored(QRBVersionManager::kRemindVersionKey), "120");
    closeCard();
    EXPECT_FALSE(manager.isAlertView());

    struct Case {
        const char* build;
        bool shown;
    } cases[] = { { "120", false }, { "100", false }, { "99", false }, { "121", true } };
    // The remembered build is 120 by now. 120 is refused as already shown, 100 and 99 as not newer
    // than the running build, and 121 passes both checks.
    for (const auto& c : cases) {
        manager.setVersionDict(notice(c.build), false);
        driver.settle();
        EXPECT_EQ(shownCard() != nullptr, c.shown) << c.build;
        // A card left open would keep the alert flag set, and the next notice would be ignored.
        if (shownCard())
            closeCard();
    }
    EXPECT_EQ(lookups(), 0u) << "no store lookup in an in-house edition";
}

TEST_F(QRBVersionManagerTest, ForcedNoticeStaysAndOpensOnlyAWebDownloadAddress)
{
    struct Case {
        const char* stored;
        // Only a well-formed web address is opened as sent. Another scheme, or a host with a blank
        // in it, leads to the fixed download page instead.
        const char* opened;
    } cases[] = {
        { "https://dl.example.com/qrb.ipa", "https://dl.example.com/qrb.ipa" },
        { "javascript:alert(1)", kInHouseDownloadPage },
        { "file:///etc/passwd", kInHouseDownloadPage },
        { "http://dl example.com/x", kInHouseDownloadPage },
    };
    for (const auto& c : cases) {
        // Lowered by hand so that this row's notice is looked at, whatever state the previous card
        // left behind.
        manager.setIsAlertView(false);
        platform::UrlOpener::shared().clearOpenedURLs();
        manager.setVersionDict(notice("101", "1", c.stored), false);
        driver.settle();
        auto card = shownCard();
        ASSERT_TRUE(card) << c.stored;
        EXPECT_TRUE(manager.force());
        // Either form is accepted: no close button at all, or one that is there but hidden.
        EXPECT_TRUE(!card->closeBtn() || !driver.isVisible(*card->closeBtn()));
        ASSERT_TRUE(driver.tap("立即更新"));
        EXPECT_EQ(platform::UrlOpener::shared().openedURLs(), std::vector<std::string> { c.opened }) << c.stored;
        EXPECT_TRUE(shownCard()) << "the forced card stays";
        // A starts-with test; only the first row passes it, so the picture is taken once.
        if (std::string(c.stored).rfind("https", 0) == 0) {
            EXPECT_TRUE(driver.screenshot((std::filesystem::current_path() / "shell-version-forced.png").string()));
        }
        // Later registrations start nothing while it stays.
        manager.setVersionDict(notice("102", "1"), true);
        driver.settle();
        EXPECT_FALSE(driver.isShown("已经是最新版本"));
        EXPECT_EQ(driver.findAll([](const platform::View& v) { return dynamic_cast<const QZCustomAlertView*>(&v); }).size(),
            1u);
        // The user has no way to close a forced card, so the test takes it down in code before the
        // next row.
        card->dismissAlert();
        driver.settle();
    }
    // A notice whose "forceUpdate" is no text "1" is optional.
    for (const Json& force : { Json(1), Json("true"), Json(nullptr) }) {
        manager.setIsAlertView(false);
        manager.setVersionDict(notice("101", force), false);
        EXPECT_FALSE(manager.force()) << force.dump();
    }
}

TEST_F(QRBVersionManagerTest, UsersOwnCheckSaysWhenNothingIsNewer)
{
    // The second argument tells a check the user asked for from an automatic one. The same notice
    // stays silent with false and brings up the message with true.
    manager.setVersionDict(notice("100"), false);
    driver.settle();
    EXPECT_FALSE(driver.isShown("已经是最新版本"));
    manager.setVersionDict(notice("100"), true);
    driver.settle();
    EXPECT_TRUE(driver.isShown("已经是最新版本"));
    EXPECT_FALSE(shownCard());
    // A notice of another shape counts as none.
    manager.setVersionDict(Json::array({ 1, 2 }), true);
    EXPECT_EQ(manager.versionDict(), Json::object());
}

TEST_F(QRBVersionManagerTest, StorePromptsEachVersionAtMostTwiceTwoDaysApart)
{
    useEdition("1234567");
    std::string storeVersion = "1.2.0";
    std::string trackViewUrl = "https://apps.example.com/app/id1234567";
    // The handler holds the version and the address by reference, so changing these variables
    // later changes what the service replies next.
    service.on("POST", "/lookup", [&](const testsupport::FakeRestRequest& request) {
        EXPECT_EQ(request.queryValue("id"), "1234567");
        return FakeRestReply::json({ { "results", { { { "version", storeVersion }, { "trackViewUrl", trackViewUrl },
            { "releaseNotes", "全新的工作台" } } } } });
    });
    std::size_t expectedLookups = 0;
    // Each automatic check: a lookup when the last is an hour past.
    auto check = [&](bool lookupDue) {
        // The notice names the running build and so offers nothing itself; a card seen in this
        // test can only come from the store's reply.
        manager.setVersionDict(notice("100"), false);
        if (lookupDue)
            ++expectedLookups;
        // When no lookup is due the count already matches, and the call just leaves time for the
        // views to settle.
        waitForLookups(expectedLookups);
    };
    // Nothing has been looked up yet, so the first check is due at once.
    check(true);
    ASSERT_TRUE(shownCard());
    EXPECT_TRUE(driver.isShown("发现新版本 1.2.0！"));
    EXPECT_TRUE(driver.screenshot((std::filesystem::current_path() / "shell-version-store.png").string()));
    ASSERT_TRUE(driver.tap("立即升级"));
    EXPECT_EQ(platform::UrlOpener::shared().openedURLs(), std::vector<std::string> { trackViewUrl });
    EXPECT_EQ(stored(kAppDownloadUrlKey), trackViewUrl);
    // The test does not settle whether the tap itself closes the card; what matters is that the
    // alert flag is down afterwards.
    if (shownCard())
        closeCard();
    EXPECT_FALSE(manager.isAlertView());

    // Within the hour: no lookup at all.
    clock.advance(QRBVersionManager::kStoreCheckIntervalSeconds - 1);
    check(false);
    // Past the hour but within two days of the prompt: looked up, not shown.
    clock.advance(2);
    check(true);
    EXPECT_FALSE(shownCard());
    // Two days on: the second and last prompt of this version.
    clock.advance(QRBVersionManager::kStorePromptSpacingSeconds);
    check(true);
    ASSERT_TRUE(shownCard());
    closeCard();
    // More than the spacing has gone by since the second prompt, so only the limit of two prompts
    // can hold the card back.
    clock.advance(QRBVersionManager::kStorePromptSpacingSeconds + 1);
    check(true);
    EXPECT_FALSE(shownCard());
    // A newer store version starts again; a reply without a web address
    // opens nothing of it.
    storeVersion = "1.3.0";
    // The new version is still announced, but this scheme is no web address, so tapping the button
    // opens nothing.
    trackViewUrl = "itms-services://?action=download";
    clock.advance(QRBVersionManager::kStoreCheckIntervalSeconds + 1);
    check(true);
    ASSERT_TRUE(shownCard());
    platform::UrlOpener::shared().clearOpenedURLs();
    ASSERT_TRUE(driver.tap("立即升级"));
    EXPECT_TRUE(platform::UrlOpener::shared().openedURLs().empty());
}

TEST_F(QRBVersionManagerTest, StoreLookupFailuresAndOldVersionsShowNothing)
{
    useEdition("1234567");
    struct Case {
        const char* name;
        FakeRestReply reply;
    } cases[] = {
        { "server error", FakeRestReply::text("busy", 503) },
        { "not JSON", FakeRestReply::text("<html>", 200, "text/html") },
        { "no results", FakeRestReply::json({ { "resultCount", 0 } }) },
        { "results not a list", FakeRestReply::json({ { "results", "1.5.0" } }) },
        { "same version", FakeRestReply::json({ { "results", { { { "version", "1.0.0" } } } } }) },
        { "older version", FakeRestReply::json({ { "results", { { { "version", "0.9.9" } } } } }) },
        { "no version", FakeRestReply::json({ { "results", { { { "trackViewUrl", 7 } } } } }) },
    };
    std::size_t n = 0;
    for (auto& c : cases) {
        service.on("POST", "/lookup", c.reply);
        manager.setVersionDict(notice("100"), false);
        waitForLookups(++n);
        EXPECT_FALSE(shownCard()) << c.name;
        EXPECT_FALSE(manager.isAlertView()) << c.name;
        // Exactly one interval is enough for the next lookup: the following row waits for one more
        // request and would fail without it.
        clock.advance(QRBVersionManager::kStoreCheckIntervalSeconds);
    }
    // An optional server notice in a store edition hands over to the store.
    service.on("POST", "/lookup", FakeRestReply::json({ { "results", { { { "version", "1.1" } } } } }));
    // Build 101 is newer than 100 and would show the in-house card in the other edition. Here it
    // causes a lookup, and the store's 1.1 against 1.0.0 brings up the store card.
    manager.setVersionDict(notice("101"), false);
    waitForLookups(++n);
    EXPECT_TRUE(driver.isShown("发现新版本 1.1！"));
    EXPECT_FALSE(driver.isShown("软件更新"));
}

} // namespace
