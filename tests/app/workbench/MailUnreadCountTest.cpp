#include <memory>
#include <string>
#include <vector>

#include "WorkbenchFixture.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ImageView.h"
#include "workbench/QZAppsView.h"
#include "workbench/QZWorkConsoleCell_apps.h"

namespace {

using testsupport::FakeRestReply;

constexpr const char* kUnreadPath = "/mail/api/mailunread.do";
// A token as a server may hand it out: characters that would end or split a
// query value unencoded.
constexpr const char* kAwkwardToken = "t0k+en/=&user=x#y";

// The mail tile's feature mark against the mail service played by the fake
// service, with a signed-in user whose login account is a mobile number.
class MailUnreadCountTest : public wbtest::WorkbenchStoreTest {
protected:
    void SetUp() override
    {
        WorkbenchStoreTest::SetUp();
        auto& user = QZUser::currentUser();
        user.setAccessToken(kAwkwardToken);
        user.setLoginAccount("13812345678");
        platform::UserDefaults::standard().setString("dev-42", "deviceId");
        platform::UserDefaults::standard().setString(service.url("/mail/index.html"), "MAIL_ENTRY_URL");
        grid = QZAppsView::create(3, QZAppsView::kMainCellName);
        grid->setFrame({ 0, 0, 320, 400 });
        grid->apps = Json { 1, 9, 13 };
        grid->reloadData(true);
    }
    void TearDown() override
    {
        grid.reset();
        platform::UserDefaults::standard().removeObjectForKey("MAIL_ENTRY_URL");
        platform::UserDefaults::standard().removeObjectForKey("deviceId");
        WorkbenchStoreTest::TearDown();
    }
    bool markShown() const { return !grid->cellForAppType(9)->featureView()->isHidden(); }
    std::vector<testsupport::FakeRestRequest> unreadRequests() const { return requestsTo(kUnreadPath); }
    // Asks once and waits until the request is over, answered or not.
    void askAndWait()
    {
        grid->requestForUnreadMail();
        ASSERT_TRUE(testsupport::runUntil([&] { return !grid->isRequestingMailUnreadCount(); }));
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<QZAppsView> grid;
};

} // namespace

TEST_F(MailUnreadCountTest, TheMarkFollowsOnlyRepliesThatSaySuccess)
{
    struct Case {
        const char* name;
        FakeRestReply reply;
        bool shownBefore;
        bool shownAfter;
    };
    const Json three = { { "inboxUnreadCnt", 3 } };
    const std::vector<Case> cases = {
        { "unread mail", FakeRestReply::json({ { "status", 0 }, { "data", three } }), false, true },
        { "status and count as texts", FakeRestReply::json({ { "status", "0" }, { "data", { { "inboxUnreadCnt", "2" } } } }), false, true },
        { "no status reads as success", FakeRestReply::json({ { "data", three } }), false, true },
        { "none unread", FakeRestReply::json({ { "status", 0 }, { "data", { { "inboxUnreadCnt", 0 } } } }), true, false },
        { "no count reads as none", FakeRestReply::json({ { "status", 0 }, { "data", Json::object() } }), true, false },
        { "status 1", FakeRestReply::json({ { "status", 1 }, { "data", three } }), false, false },
        { "status 1 keeps a shown mark", FakeRestReply::json({ { "status", "1" }, { "data", { { "inboxUnreadCnt", 0 } } } }), true, true },
        { "not JSON", FakeRestReply::text("<html>登录</html>", 200, "text/html"), true, true },
        { "an empty object", FakeRestReply::json(Json::object()), true, true },
        { "a list", FakeRestReply::json(Json::array({ 0 })), true, true },
        { "connection dropped", FakeRestReply::drop(), true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        grid->updateMailBadge(c.shownBefore ? 1 : 0);
        ASSERT_EQ(markShown(), c.shownBefore);
        service.on("GET", kUnreadPath, c.reply);
        const auto before = unreadRequests().size();
        askAndWait();
        EXPECT_GT(unreadRequests().size(), before) << "asked (a dropped connection is tried again)";
        EXPECT_EQ(markShown(), c.shownAfter);
        EXPECT_EQ(grid->visibleAppForType(9)->feature, c.shownAfter) << "the entry keeps the flag for the next rebuild";
    }
    // A rebuild of the grid keeps what the last reply said.
    grid->updateMailBadge(5);
    grid->reloadData(true);
    EXPECT_TRUE(markShown());
}

TEST_F(MailUnreadCountTest, TheRequestCarriesItsHeadersAndEncodedValuesAndIsNeverLogged)
{
    struct Case {
        const char* name;
        const char* account;
        const char* token;
        const char* device;
        std::vector<std::pair<std::string, std::string>> query;
    };
    const std::vector<Case> cases = {
        { "eleven digits", "13812345678", kAwkwardToken, "dev-42",
            { { "lang", "utf8" }, { "dev_uuid", "dev-42" }, { "token", kAwkwardToken }, { "user", "138****5678" } } },
        { "six characters: no user", "abcdef", kAwkwardToken, "dev-42",
            { { "lang", "utf8" }, { "dev_uuid", "dev-42" }, { "token", kAwkwardToken } } },
        { "nothing but the language", "", "", "", { { "lang", "utf8" } } },
    };
    service.on("GET", kUnreadPath, FakeRestReply::json({ { "status", 0 }, { "data", { { "inboxUnreadCnt", 1 } } } }));
    const auto level = platform::Log::minimumLevel();
    platform::Log::setMinimumLevel(platform::Log::Level::Debug);
    platform::Log::Capture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QZUser::currentUser().setLoginAccount(c.account);
        QZUser::currentUser().setAccessToken(c.token);
        platform::UserDefaults::standard().setString(c.device, "deviceId");
        const auto before = unreadRequests().size();
        askAndWait();
        ASSERT_EQ(unreadRequests().size(), before + 1);
        const auto request = unreadRequests().back();
        EXPECT_EQ(request.queryPairs, c.query);
        EXPECT_EQ(request.query.find("&user=x"), std::string::npos) << "the token cannot add a parameter: " << request.query;
        EXPECT_EQ(request.header("Accept"), "application/json");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(request.header("X-Requested-With"), "XMLHttpRequest");
    }
    platform::Log::setMinimumLevel(level);
    EXPECT_EQ(log.text().find("t0k"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("mailunread"), std::string::npos) << log.text();
}

TEST_F(MailUnreadCountTest, NothingIsAskedWithoutAUserOrAUsableMailAddress)
{
    struct Case {
        const char* name;
        std::string entry;
        std::string userId;
    };
    const std::vector<Case> cases = {
        { "signed out", service.url("/mail/index.html"), "" },
        { "no mail address", "", "1001" },
        { "plain http to another host", "http://mail.example.com/mail/index.html", "1001" },
        { "not a web address", "ftp://127.0.0.1/mail", "1001" },
    };
    service.on("GET", kUnreadPath, FakeRestReply::json({ { "status", 0 }, { "data", { { "inboxUnreadCnt", 1 } } } }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::UserDefaults::standard().setString(c.entry, "MAIL_ENTRY_URL");
        QZUser::currentUser().setUserId(c.userId);
        grid->requestForUnreadMail();
        EXPECT_FALSE(grid->isRequestingMailUnreadCount());
    }
    EXPECT_TRUE(unreadRequests().empty());
    EXPECT_FALSE(markShown());
}

TEST_F(MailUnreadCountTest, ARequestWithoutAnswerEndsAfterTenSecondsOnTheClock)
{
    service.on("GET", kUnreadPath, FakeRestReply::never());
    grid->requestForUnreadMail();
    ASSERT_TRUE(testsupport::runUntil([&] { return unreadRequests().size() == 1; }));
    clock.advance(QZAppsView::kMailUnreadTimeout - 0.5);
    EXPECT_TRUE(grid->isRequestingMailUnreadCount());
    clock.advance(1);
    EXPECT_FALSE(grid->isRequestingMailUnreadCount());
    ASSERT_TRUE(testsupport::runUntil([] { return platform::HttpClient::shared().unfinishedCount() == 0; }));
    EXPECT_FALSE(markShown());
}

TEST_F(MailUnreadCountTest, ASecondReloadOfTheCardCancelsTheFirstRequest)
{
    auto gate = testsupport::FakeRestGate::create();
    int asked = 0;
    service.on("GET", kUnreadPath, [&, gate](const testsupport::FakeRestRequest&) {
        // The first reply would show the mark; it is held until the second
        // one has come.
        if (++asked == 1)
            return FakeRestReply::heldBy(gate, FakeRestReply::json({ { "status", 0 }, { "data", { { "inboxUnreadCnt", 4 } } } }));
        return FakeRestReply::json({ { "status", 0 }, { "data", { { "inboxUnreadCnt", 0 } } } });
    });
    service.on("GET", "/api/workbench", FakeRestReply::json({ { "status", "1" }, { "message", "失败" } }));
    auto card = QZWorkConsoleBaseCell::create<QZWorkConsoleCell_apps>();
    card->setFrame({ 0, 0, 320, 10 });
    card->reloadData(false);
    ASSERT_TRUE(testsupport::runUntil([&] { return unreadRequests().size() == 1 && !card->appsView()->visibleApps().empty(); }));
    card->reloadData(false);
    ASSERT_TRUE(testsupport::runUntil([&] { return !card->appsView()->isRequestingMailUnreadCount(); }));
    EXPECT_EQ(unreadRequests().size(), 2u);
    gate->release();
    // Whatever the first request still brings is over once nothing is left
    // in flight.
    ASSERT_TRUE(testsupport::runUntil([] { return platform::HttpClient::shared().unfinishedCount() == 0; }));
    EXPECT_FALSE(card->appsView()->visibleAppForType(9)->feature);
    EXPECT_TRUE(card->appsView()->cellForAppType(9)->featureView()->isHidden());
}
