/*
 * Checks how AmbushPointManager finds a screen's page code, keeps usage events and uploads them,
 * against a fake REST service and a virtual clock. An event enters through a screen's view
 * loading, trackEvent or saveAmbushPointWithCode, lands in the Common database, or in UserDefaults
 * while that is closed, and leaves in a POST to /api/statistics/actions. Recording runs on other
 * threads, so the tests wait for a stored count before they compare or upload. The manager is
 * shared by the whole process, so hooks set in one test must be cleared before the next.
 */
#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/utils/AmbushPoint/AmbushPointManager.h"
#include "SDK/utils/AmbushPoint/AmbushPointModel.h"
#include "baseViewController/QZGetTextViewController.h"
#include "baseViewController/QZViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/View.h"
#include "app/shell/ShellToolsTest.h"

using testsupport::FakeRestReply;

// Screens named like the product's, to look up in the page table.
namespace ambushscreens {
// The lookup is expected to find this class although it sits in a namespace, so the unqualified
// class name is what has to match the page table.
class QZSettingViewController : public QZViewController { };
// Inherits from a listed class yet must get no code, because the table matches the exact class and
// not its bases.
class MySettingScreen : public QZSettingViewController { };
class OwnCodeScreen : public QZViewController {
public:
    std::string getPageCode() const override { return "M12345"; }
};
class UnlistedScreen : public QZViewController { };
// Not listed itself; it gets its code through the title, a rule that does reach subclasses of the
// editor.
class QZGetTextViewControllerFeedback : public QZGetTextViewController { };
} // namespace ambushscreens

namespace {

class AmbushPointManagerTest : public shelltools::ShellToolsTest {
protected:
    void SetUp() override
    {
        // The base comes first: it signs the user in and opens the database that events are
        // written to.
        ShellToolsTest::SetUp();
        QZGetTextViewController::resetForTesting();
        AmbushPointManager::install();
        service.on("POST", "/api/statistics/actions", shelltools::okReply());
    }
    void TearDown() override
    {
        QZViewController::viewDidLoadRecorder = nullptr;
        // The hook may hold references to a test's local variables, and the shared manager
        // outlives them.
        AmbushPointManager::shareInstanced().commentComposerTitle = nullptr;
        ShellToolsTest::TearDown();
    }

    std::vector<std::string> storedCodes()
    {
        std::vector<std::string> codes;
        for (const auto& e : store.queryAllAmbush())
            codes.push_back(e.a());
        return codes;
    }
    // Recording runs on threads of its own.
    bool waitForStored(std::size_t count)
    {
        // The count has to match exactly, so a surplus event fails the wait just as a lacking one
        // does.
        return testsupport::runUntil([&] { return store.queryAllAmbush().size() == count; });
    }
    // The "actionList" of an upload, parsed.
    static Json sentActions(const testsupport::FakeRestRequest& request)
    {
        auto body = request.json().value_or(Json::object());
        EXPECT_TRUE(body.contains("actionList") && body["actionList"].is_string()) << request.body;
        // The list travels as JSON text inside the JSON body, hence the second parse. Without the
        // key, the text "null" parses to a null value, so the caller's comparison fails instead of
        // the parser throwing.
        return Json::parse(body.value("actionList", std::string("null")));
    }
};

TEST_F(AmbushPointManagerTest, PageCodeComesFromTheScreenItsTitleOrItsExactClass)
{
    auto titled = [](std::shared_ptr<QZGetTextViewController> editor, const std::string& title) {
        editor->setNavTitle(title);
        return std::shared_ptr<QZViewController>(editor);
    };
    struct Case {
        const char* name;
        std::shared_ptr<QZViewController> screen;
        // No value means the screen has no page code and records nothing when it loads.
        std::optional<std::string> code;
    } cases[] = {
        { "listed class", std::make_shared<ambushscreens::QZSettingViewController>(), "M00010" },
        { "subclass of a listed class", std::make_shared<ambushscreens::MySettingScreen>(), std::nullopt },
        { "own code", std::make_shared<ambushscreens::OwnCodeScreen>(), "M12345" },
        { "unlisted class", std::make_shared<ambushscreens::UnlistedScreen>(), std::nullopt },
        { "base screen", std::make_shared<QZViewController>(), std::nullopt },
        { "editor titled 反馈", titled(std::make_shared<QZGetTextViewController>(), "反馈"), "M00012" },
        { "editor subclass titled 反馈", titled(std::make_shared<ambushscreens::QZGetTextViewControllerFeedback>(), "反馈"),
            "M00012" },
        { "editor with another title", titled(std::make_shared<QZGetTextViewController>(), "备注"), std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AmbushPointManager::pageCodeOf(*c.screen), c.code) << c.name;

    // The comment composer lives above the shell and names its title here.
    auto composer = std::make_shared<ambushscreens::UnlistedScreen>();
    std::string composerTitle = "回复";
    AmbushPointManager::shareInstanced().commentComposerTitle
        = [&](const QZViewController& screen) -> std::optional<std::string> {
        if (&screen == composer.get())
            return composerTitle;
        return std::nullopt;
    };
    EXPECT_EQ(AmbushPointManager::pageCodeOf(*composer), "M00039");
    composerTitle = "评论";
    EXPECT_EQ(AmbushPointManager::pageCodeOf(*composer), std::nullopt);
    EXPECT_EQ(AmbushPointManager::AmbushPointPageDict().size(), 48u) << "49 entries, the task detail twice";
    EXPECT_EQ(AmbushPointManager::AmbushPointPageDict().at("QZTaskDetailViewController2"), "M00022");
}

TEST_F(AmbushPointManagerTest, ScreensRecordTheirCodeWhenTheirViewLoadsAndActionsThroughTrackEvent)
{
    auto listed = std::make_shared<ambushscreens::QZSettingViewController>();
    auto unlisted = std::make_shared<ambushscreens::UnlistedScreen>();
    // Four triggers follow but only two events: the unlisted screen has no code and the empty code
    // is dropped.
    unlisted->view();
    listed->view();
    trackEvent("M10006");
    trackEvent("");
    ASSERT_TRUE(waitForStored(2));
    auto codes = storedCodes();
    // Each event is recorded on a thread of its own, so the stored order is not fixed.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<std::string> { "M00010", "M10006" }));
    // The event carries the moment it was recorded.
    for (const auto& e : store.queryAllAmbush())
        EXPECT_EQ(e.t(), static_cast<std::int64_t>(clock.now() * 1000));
}

TEST_F(AmbushPointManagerTest, EventsRecordedSignedOutGoFirstInTheUploadAfterLogin)
{
    // With the database closed the event is put under "AmbushLogout" instead. The wait below must
    // end before the database opens again, or the event could go straight into it.
    store.closeDB();
    AmbushPointManager::shareInstanced().saveAmbushPointWithCode("M00001");
    ASSERT_TRUE(testsupport::runUntil([] {
        return platform::UserDefaults::standard().objectForKey("AmbushLogout").size() == 1;
    }));
    ASSERT_TRUE(store.openCommonDB());
    // Sets the two events 1000 ms apart, so the upload shows both their order and their own times.
    clock.advance(1);
    AmbushPointManager::shareInstanced().saveAmbushPointWithCode("M00005");
    ASSERT_TRUE(waitForStored(2));

    AmbushPointManager::shareInstanced().onEnterForeground();
    // Stops 0.1 s short of the delay, then idles in real time so that a premature request would
    // have a chance to show up.
    clock.advance(AmbushPointManager::kUploadDelaySeconds - 0.1);
    idle();
    EXPECT_TRUE(requestsTo("/api/statistics/actions").empty()) << "not before 2 s";
    clock.advance(0.1);
    // The store is emptied once the upload has been accepted.
    ASSERT_TRUE(testsupport::runUntil([&] { return store.queryAllAmbush().empty(); }));
    const auto sent = requestsTo("/api/statistics/actions");
    ASSERT_EQ(sent.size(), 1u);
    const double start = testsupport::VirtualClock::kDefaultStart;
    EXPECT_EQ(sentActions(sent[0]), (Json { { { "t", std::int64_t(start * 1000) }, { "a", "M00001" } },
                                        { { "t", std::int64_t((start + 1) * 1000) }, { "a", "M00005" } } }));
    EXPECT_TRUE(platform::UserDefaults::standard().objectForKey("AmbushLogout").is_null());
}

TEST_F(AmbushPointManagerTest, FailedUploadKeepsEveryEventForTheNext)
{
    AmbushPointManager::shareInstanced().saveAmbushPointWithCode("M00010");
    ASSERT_TRUE(waitForStored(1));
    struct Case {
        const char* name;
        FakeRestReply reply;
    } failures[] = {
        { "refused", FakeRestReply::json({ { "status", "1" }, { "message", "稍后再试" } }) },
        { "server error", FakeRestReply::text("oops", 500) },
        { "not an envelope", FakeRestReply::text("<html>", 200, "text/html") },
    };
    std::size_t posts = 0;
    for (const auto& c : failures) {
        service.on("POST", "/api/statistics/actions", c.reply);
        AmbushPointManager::shareInstanced().postAmbushPoints();
        // The service keeps all requests it has received, so each round waits for one more than
        // before: 1, 2, then 3.
        ASSERT_TRUE(testsupport::runUntil([&] { return requestsTo("/api/statistics/actions").size() == posts + 1; }));
        ++posts;
        // The request is seen before its reply has been handled; idling leaves time for a wrong
        // deletion to happen.
        idle();
        EXPECT_EQ(storedCodes(), std::vector<std::string> { "M00010" }) << c.name;
    }
    // Offline nothing is sent and nothing lost.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    AmbushPointManager::shareInstanced().postAmbushPoints();
    idle();
    // Still the three posts of the loop. SetUp sets the network to WiFi again for the next test.
    EXPECT_EQ(requestsTo("/api/statistics/actions").size(), posts);
    EXPECT_EQ(storedCodes(), std::vector<std::string> { "M00010" });
}

TEST_F(AmbushPointManagerTest, UnreadableEventsAreLeftOutAndAnEmptyStoreSendsAnEmptyList)
{
    // A stored entry whose log is no JSON object goes nowhere but is
    // deleted with the others.
    store.closeDB();
    // Both logs fail in different ways: "{broken" does not parse, while "[1]" parses but is an
    // array. Written while the database is closed, they take the way of events recorded signed out
    // and make three with the one below.
    platform::UserDefaults::standard().setObject(Json::array({ { { "log", "{broken" } }, { { "log", "[1]" } } }),
        "AmbushLogout");
    ASSERT_TRUE(store.openCommonDB());
    AmbushPointManager::shareInstanced().saveAmbushPointWithCode("M00035");
    ASSERT_TRUE(waitForStored(3));
    AmbushPointManager::shareInstanced().postAmbushPoints();
    // All three entries go, though the upload carries only the readable one.
    ASSERT_TRUE(testsupport::runUntil([&] { return store.queryAllAmbush().empty(); }));
    auto sent = requestsTo("/api/statistics/actions");
    ASSERT_EQ(sent.size(), 1u);
    const Json actions = sentActions(sent[0]);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0]["a"], "M00035");

    // With nothing stored a request is still sent, its list being "[]".
    AmbushPointManager::shareInstanced().postAmbushPoints();
    ASSERT_TRUE(testsupport::runUntil([&] { return requestsTo("/api/statistics/actions").size() == 2; }));
    EXPECT_EQ(sentActions(requestsTo("/api/statistics/actions")[1]), Json::array());
}

} // namespace
