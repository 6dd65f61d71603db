/*
 * Drives the notification settings screen through taps and checks what it shows, what it posts to
 * /api/config/notify and what it keeps in the user defaults. A test may first put a copy under
 * kSettingsKey, then open() pushes the screen and flip() changes a switch. From there the tests
 * follow two results of one change: sentBodies() lists the posted dictionaries in order, and
 * stored() reads the copy written once the server has accepted them. Seeing a request does not
 * mean that its reply has been handled, so tests wait for stored() to change before they go on.
 */
#include "account/QZMsgNotifySettingVC.h"

#include "app/account/MePagesFixture.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Switch.h"

#include <filesystem>

namespace {

using accounttest::failReply;
using accounttest::MePagesFixture;
using accounttest::okReply;

class QZMsgNotifySettingVCTest : public MePagesFixture {
protected:
    void SetUp() override
    {
        MePagesFixture::SetUp();
        // The standard defaults are shared by the whole process, so a copy left by another test
        // would change the values the screen opens with. The key is removed before and after each
        // test.
        platform::UserDefaults::standard().removeObjectForKey(QZMsgNotifySettingVC::kSettingsKey);
        service.on("POST", "/api/config/notify", okReply());
    }
    void TearDown() override
    {
        platform::UserDefaults::standard().removeObjectForKey(QZMsgNotifySettingVC::kSettingsKey);
        MePagesFixture::TearDown();
    }
    void open() { push(screen); }
    // Waits for the indicator, taps the switch and lets the screen settle. A failed ASSERT in here
    // leaves flip() but not the calling test, which goes on to its own checks.
    void flip(const std::shared_ptr<platform::Switch>& control)
    {
        // A save's progress indicator takes the taps until its reply is in.
        ASSERT_TRUE(testsupport::runUntil([&] { return !driver.find<platform::ProgressHUD>(); }));
        ASSERT_TRUE(driver.tap(std::static_pointer_cast<platform::View>(control)));
        driver.settle();
    }
    // Null as long as nothing has been saved under the key.
    Json stored() const { return platform::UserDefaults::standard().objectForKey(QZMsgNotifySettingVC::kSettingsKey); }
    // A request whose body is not readable as JSON adds a null entry, so index n stays the n-th
    // request sent.
    std::vector<Json> sentBodies() const
    {
        std::vector<Json> bodies;
        for (const auto& r : requestsTo("POST", "/api/config/notify"))
            bodies.push_back(r.json().value_or(Json()));
        return bodies;
    }

    // Built together with the fixture, before SetUp() runs. Tests can still store a copy
    // afterwards because the screen takes up the stored values when it is opened.
    std::shared_ptr<QZMsgNotifySettingVC> screen = std::make_shared<QZMsgNotifySettingVC>();
};

TEST_F(QZMsgNotifySettingVCTest, ShowsTheDefaultsWithoutStoredSettingsOfThisUser)
{
    // Three copies that must leave the defaults in place: none at all, one of this user without a
    // single setting, and one of another user. The last differs from the defaults in each value it
    // holds; its start of 3600000 ms would show as 01:00 instead of 22:00.
    const Json ignored[] = {
        Json(),
        Json { { "userID", "1001" } },
        Json { { "userID", "9999" }, { "all", 0 }, { "detail", 1 }, { "disturb", 1 }, { "start", 3600000 } },
    };
    for (const auto& storedCopy : ignored) {
        SCOPED_TRACE(storedCopy.dump());
        // The null case stores nothing and removes nothing, so it has to come first, while the key
        // is still empty from SetUp().
        if (!storedCopy.is_null())
            platform::UserDefaults::standard().setObject(storedCopy, QZMsgNotifySettingVC::kSettingsKey);
        // A new screen for each round, since the one from the round before has already read its
        // settings.
        screen = std::make_shared<QZMsgNotifySettingVC>();
        open();
        EXPECT_TRUE(driver.isShown(QZMsgNotifySettingVC::kTitle));
        EXPECT_TRUE(screen->receiveAllMsgSwitch->isOn());
        EXPECT_TRUE(screen->receiveReplyNotifySwitch->isOn());
        EXPECT_FALSE(screen->showNotifySummarySwitch->isOn());
        EXPECT_TRUE(screen->audioSwitch->isOn());
        EXPECT_FALSE(screen->donotDisturbSwitch->isOn());
        EXPECT_EQ(screen->startTimeLabel->text(), "22:00");
        EXPECT_EQ(screen->endTimeLabel->text(), "08:00");
        // Section 3 holds the do-not-disturb switch row, and the start and end rows join it when
        // the switch is on, which makes three.
        EXPECT_EQ(screen->tableView->numberOfRows(3), 1) << "no time rows while do-not-disturb is off";
        navigation->popToRootViewController(false);
        driver.settle();
    }
    idle();
    EXPECT_TRUE(sentBodies().empty()) << "opening sends nothing";
}

TEST_F(QZMsgNotifySettingVCTest, ReadsTheStoredCopyWithTextsAndSendsEachChangeOnce)
{
    // Texts and numbers are mixed on purpose, as both forms must be read alike. Times are
    // milliseconds since midnight: "79200000" / 3600000 = 22, shown as 22:00, and 25200000 /
    // 3600000 = 7, shown as 07:00.
    platform::UserDefaults::standard().setObject(Json { { "userID", "1001" }, { "all", "1" }, { "reply", 0 }, { "detail", "1" },
                                                     { "disturb", 1 }, { "start", "79200000" }, { "end", 25200000 }, { "audio", 1 } },
        QZMsgNotifySettingVC::kSettingsKey);
    open();
    EXPECT_FALSE(screen->receiveReplyNotifySwitch->isOn());
    EXPECT_TRUE(screen->showNotifySummarySwitch->isOn());
    EXPECT_TRUE(screen->donotDisturbSwitch->isOn());
    EXPECT_EQ(screen->startTimeLabel->text(), "22:00");
    EXPECT_EQ(screen->endTimeLabel->text(), "07:00");
    EXPECT_EQ(screen->tableView->numberOfRows(3), 3);
    EXPECT_TRUE(driver.screenshot((std::filesystem::current_path() / "account-notify-settings.png").string()));

    flip(screen->receiveReplyNotifySwitch);
    ASSERT_TRUE(waitForRequests("POST", "/api/config/notify", 1));
    // What goes out is the whole dictionary with plain numbers, even for values that were stored
    // as texts, and without the userID.
    const Json expected { { "all", 1 }, { "reply", 1 }, { "detail", 1 }, { "disturb", 1 }, { "start", 79200000 },
        { "end", 25200000 }, { "audio", 1 } };
    EXPECT_EQ(sentBodies()[0], expected);
    // The copy is written after the reply, later than the request seen above, so this has to be
    // waited for.
    ASSERT_TRUE(testsupport::runUntil([&] { return !stored().is_null() && stored().value("reply", Json()) == 1; }));
    // The stored copy is the sent dictionary plus the userID, which ties it to this user when it
    // is read again.
    Json storedExpected = expected;
    storedExpected["userID"] = "1001";
    EXPECT_EQ(stored(), storedExpected);

    // Flipped back and forth before the next change: every change that
    // differs from the last saved copy goes out, none that equals it.
    flip(screen->audioSwitch);
    ASSERT_TRUE(waitForRequests("POST", "/api/config/notify", 2));
    EXPECT_EQ(sentBodies()[1].value("audio", Json()), 0);
    // The saved copy must hold audio 0 before the switch goes back. Compared with the older copy,
    // where audio was 1, the flip back would be no change and would not be sent.
    ASSERT_TRUE(testsupport::runUntil([&] { return stored().value("audio", Json()) == 0; }));
    flip(screen->audioSwitch);
    ASSERT_TRUE(waitForRequests("POST", "/api/config/notify", 3));
    EXPECT_EQ(sentBodies()[2].value("audio", Json()), 1);
}

TEST_F(QZMsgNotifySettingVCTest, AFailedSaveKeepsTheScreenAndStoresNothing)
{
    // Takes the place of the accepting reply that SetUp() registered for the same path.
    service.on("POST", "/api/config/notify", failReply("服务器忙"));
    open();
    flip(screen->showNotifySummarySwitch);
    ASSERT_TRUE(testsupport::runUntil([&] { return driver.isShown(QZMsgNotifySettingVC::kSaveFailedMessage); }));
    EXPECT_TRUE(screen->showNotifySummarySwitch->isOn());
    EXPECT_TRUE(stored().is_null());

    // The next change sends the whole dictionary again, the earlier change too.
    service.on("POST", "/api/config/notify", okReply());
    flip(screen->receiveReplyNotifySwitch);
    // The refused request counts too, so the second one is the change made just now.
    ASSERT_TRUE(waitForRequests("POST", "/api/config/notify", 2));
    // The defaults are detail 0 and reply 1. Detail 1 is therefore the change whose save failed,
    // and reply 0 the new one.
    EXPECT_EQ(sentBodies()[1].value("detail", Json()), 1);
    EXPECT_EQ(sentBodies()[1].value("reply", Json()), 0);
}

TEST_F(QZMsgNotifySettingVCTest, DoNotDisturbTimesAreSavedAsPicked)
{
    open();
    flip(screen->donotDisturbSwitch);
    ASSERT_TRUE(waitForRequests("POST", "/api/config/notify", 1));
    EXPECT_EQ(sentBodies()[0].value("disturb", Json()), 1);
    // Switching do-not-disturb on adds the start and end rows that are tapped below.
    ASSERT_EQ(screen->tableView->numberOfRows(3), 3);
    // The save's progress indicator takes the taps until the reply is in.
    ASSERT_TRUE(testsupport::runUntil([&] { return stored().is_object() && stored().value("disturb", Json()) == 1; }));

    // The end row opens, then the start row opens and closes it.
    ASSERT_TRUE(driver.tap("结束时间"));
    EXPECT_TRUE(screen->isEndTimeCellExpanded());
    ASSERT_TRUE(driver.tap("开始时间"));
    EXPECT_TRUE(screen->isStartTimeCellExpanded());
    EXPECT_FALSE(screen->isEndTimeCellExpanded());

    // An end before the start is taken as picked.
    auto picker = driver.findIf([](const platform::View& v) { return dynamic_cast<const platform::DatePicker*>(&v) != nullptr; });
    auto start = std::dynamic_pointer_cast<platform::DatePicker>(picker);
    ASSERT_TRUE(start);
    // The picker works with a date, here 23.5 hours in seconds after the reference date. That is
    // 84600 s, shown as 23:30 and sent as 84600000 ms.
    start->setDate(QZMsgNotifySettingVC::referencedDate() + 23.5 * 3600);
    // The test turns no wheel, so it calls the change handler itself after setting the date.
    start->onValueChanged(*start);
    EXPECT_EQ(screen->startTimeLabel->text(), "23:30");
    ASSERT_TRUE(waitForRequests("POST", "/api/config/notify", 2));
    EXPECT_EQ(sentBodies()[1].value("start", Json()), 84600000);
    // The untouched default end, 8 * 3600000 ms. It is earlier in the day than the start, so the
    // quiet time runs past midnight.
    EXPECT_EQ(sentBodies()[1].value("end", Json()), 28800000);
    ASSERT_TRUE(testsupport::runUntil([&] { return stored().value("start", Json()) == 84600000; }));

    // All off: the others are disabled, their values still go out.
    flip(screen->receiveAllMsgSwitch);
    ASSERT_TRUE(waitForRequests("POST", "/api/config/notify", 3));
    EXPECT_FALSE(screen->donotDisturbSwitch->isEnabled());
    EXPECT_FALSE(screen->startTimeCell->isUserInteractionEnabled());
    // Switching all messages off also closes the start row that was still open.
    EXPECT_FALSE(screen->isStartTimeCellExpanded());
    const Json last = sentBodies()[2];
    EXPECT_EQ(last.value("all", Json()), 0);
    EXPECT_EQ(last.value("disturb", Json()), 1);
    EXPECT_EQ(last.value("start", Json()), 84600000);

    // All messages must be on again first, because the do-not-disturb switch is disabled while
    // they are off and would not take the next tap.
    flip(screen->receiveAllMsgSwitch);
    ASSERT_TRUE(waitForRequests("POST", "/api/config/notify", 4));
    flip(screen->donotDisturbSwitch);
    ASSERT_TRUE(waitForRequests("POST", "/api/config/notify", 5));
    EXPECT_EQ(screen->tableView->numberOfRows(3), 1);
    EXPECT_EQ(sentBodies()[4].value("disturb", Json()), 0);
}

} // namespace
