/*
 * Covers the invitation screens: inviting people by SMS, WeChat or copied text, and reviewing the
 * requests of those who want to join. The fake service holds one reply per path, and a test
 * registers a new reply whenever the server should answer differently from then on. Replies arrive
 * later, so the tests pump the driver until the screen shows the result, or let replies settle
 * before checking that nothing changed. The review tests follow a request from the list or the
 * detail screen to the server and back into the view.
 */
#include "contacts/QZInviteVC.h"

#include "OAAppDelegate.h"
#include "app/contacts/MemberScreensFixture.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/ContactMessaging.h"
#include "contacts/QZInviteCell.h"
#include "contacts/QZInviteItem.h"
#include "contacts/QZInviteResultCell.h"
#include "contacts/QZInviteResultDetailVC.h"
#include "contacts/QZInviteResultListVC.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/kits/WXApi.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageComposeViewController.h"

#include <variant>

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// Counts are text, as the screen has to read them. Tests that need other values change a copy.
const Json kInvitation = { { "shareData",
                               { { "message", "快来加入羽创科技" }, { "shareUrl", "https://example.com/j/1" }, { "title", "邀请" },
                                   { "description", "加入我们" } } },
    { "approvalData", { { "pendingCount", "3" }, { "approveCount", "1" }, { "rejectCount", "0" } } } };

// Status "0" marks success; the refusal further down uses "403" with a message in the same kind of
// body.
FakeRestReply inviteOk(const Json& data) { return FakeRestReply::json({ { "status", "0" }, { "data", data } }); }

// The state is passed as a number but goes out as text. An empty approvalTime belongs to a request
// nobody has reviewed; reviewed ones, such as state 4 below, pass a time in milliseconds.
Json joinRequest(const char* id, int status, const char* jobTitle = "工程师", const char* approvalTime = "")
{
    return { { "id", id }, { "fullname", std::string("申请人") + id }, { "mobile", "13900000000" }, { "jobTitle", jobTitle },
        { "joinedAt", "1700000000000" }, { "status", std::to_string(status) }, { "approvalTime", approvalTime },
        { "approverFullname", "张三" } };
}

class InvitationTest : public MemberScreensFixture {
protected:
    void SetUp() override
    {
        MemberScreensFixture::SetUp();
        // WXApi::shared() is one object for the whole process. Without the reset, messages
        // recorded by an earlier test could spoil the count of sent requests.
        platform::WXApi::shared().reset();
        platform::WXApi::shared().registerApp("wx-test", "quorbel");
        platform::MessageComposeViewController::reset();
    }
    void TearDown() override
    {
        platform::WXApi::shared().reset();
        MemberScreensFixture::TearDown();
    }
    std::shared_ptr<QZInviteVC> openInvite()
    {
        // The invite screen needs no argument, so the registry gets an empty monostate.
        auto screen = ScreenFactoryRegistry::make(OAAppDelegate::kInviteViewController, std::monostate {});
        navigation->pushViewController(screen, false);
        driver->settle();
        return std::dynamic_pointer_cast<QZInviteVC>(screen);
    }
    std::shared_ptr<QZInviteResultListVC> openList(int state)
    {
        // The state travels in a dictionary under inviteType; the list is expected to send the
        // same number as its status query.
        auto screen = ScreenFactoryRegistry::make(OAAppDelegate::kInviteResultListViewController, Json({ { "inviteType", state } }));
        navigation->pushViewController(screen, false);
        driver->settle();
        return std::dynamic_pointer_cast<QZInviteResultListVC>(screen);
    }
    std::shared_ptr<QZInviteCell> inviteRow(QZInviteVC& screen, int section, int row)
    {
        // Mind the order: this helper takes section first, while IndexPath::forRow takes the row
        // first. The cast gives null for another kind of cell.
        return std::dynamic_pointer_cast<QZInviteCell>(screen.cellForRow(*screen.tableView(), platform::IndexPath::forRow(row, section)));
    }
};

} // namespace

TEST_F(InvitationTest, ThePendingCountShowsOnThePendingRowOnly)
{
    // A null shown means the label must be hidden.
    struct Case {
        Json pendingCount;
        const char* shown;
    } cases[] = { { "3", "3条申请" }, { "0", nullptr }, { "", nullptr }, { nullptr, nullptr } };
    for (const auto& c : cases) {
        Json settings = kInvitation;
        // A null count stands for a missing key here, not for a JSON null in the reply.
        if (c.pendingCount.is_null())
            settings["approvalData"].erase("pendingCount");
        else
            settings["approvalData"]["pendingCount"] = c.pendingCount;
        // The reply must be in place before the screen opens, because opening it already fetches
        // the invitation.
        service.on("GET", "/api/user/settings/invitation", inviteOk(settings));
        auto screen = openInvite();
        // The text and the count come in the same reply, so once the text is there the count can
        // be checked.
        ASSERT_TRUE(runUntil([&] { driver->settle(); return screen->inviteText() == "快来加入羽创科技"; }));
        auto pending = inviteRow(*screen, 4, 0);
        EXPECT_EQ(!pending->numberLabel()->isHidden(), c.shown != nullptr);
        if (c.shown) {
            EXPECT_EQ(pending->numberLabel()->text(), c.shown);
        }
        // Row 1 of the same section must stay without a number, even when the count is 3.
        EXPECT_TRUE(inviteRow(*screen, 4, 1)->numberLabel()->isHidden());
        // Section 2 still exists but has no rows and no header height. The pending row is
        // therefore in section 4, and its index depends on this empty section staying.
        EXPECT_EQ(screen->numberOfRows(*screen->tableView(), 2), 0);
        EXPECT_EQ(screen->heightForHeader(*screen->tableView(), 2), 0);
        // Back to the root, so the next case opens a new screen with its own reply.
        navigation->popToRootViewController(false);
        driver->settle();
    }
}

TEST_F(InvitationTest, SmsWeChatAndCopyCarryTheServersInvitation)
{
    service.on("GET", "/api/user/settings/invitation", inviteOk(kInvitation));
    auto screen = openInvite();
    // Tapping before the text is there would take the other path, which asks the server first.
    ASSERT_TRUE(runUntil([&] { driver->settle(); return !screen->inviteText().empty(); }));

    ASSERT_TRUE(driver->tap("短信邀请"));
    auto composer = std::dynamic_pointer_cast<platform::MessageComposeViewController>(driver->presentedController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->body(), "快来加入羽创科技");
    EXPECT_TRUE(composer->recipients().empty());
    // Plays the user sending the message. The composer has to be gone before the next button can
    // be tapped.
    composer->finish(platform::MessageComposeResult::Sent);
    driver->settle();
    EXPECT_FALSE(driver->presentedController());

    ASSERT_TRUE(driver->tap("微信邀请"));
    auto sent = platform::WXApi::shared().sentRequests();
    // One tap sends two requests in a fixed order: the plain text, then the link with its title
    // and description.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0].bText);
    EXPECT_EQ(sent[0].text, "快来加入羽创科技");
    EXPECT_FALSE(sent[1].bText);
    EXPECT_EQ(sent[1].webpageUrl, "https://example.com/j/1");
    EXPECT_EQ(sent[1].title, "邀请");
    EXPECT_EQ(sent[1].description, "加入我们");
    EXPECT_EQ(sent[1].scene, 0);

    ASSERT_TRUE(driver->tap("复制邀请信息"));
    EXPECT_EQ(platform::Pasteboard::general().string(), "快来加入羽创科技");
    EXPECT_TRUE(driver->isShown(QZInviteVC::kCopiedText));
}

TEST_F(InvitationTest, AChannelTappedBeforeTheTextCameAsksAgainFirst)
{
    // Just the message is blank; the link and the counts stay, so the reply itself is still a
    // successful one.
    Json empty = kInvitation;
    empty["shareData"]["message"] = "";
    service.on("GET", "/api/user/settings/invitation", inviteOk(empty));
    auto screen = openInvite();
    // This first request comes from opening the screen. Letting its reply settle makes sure the
    // second one below is caused by the tap.
    ASSERT_TRUE(waitForRequests("GET", "user/settings/invitation", 1));
    settleReplies();

    // Still empty after asking again: nothing happens.
    ASSERT_TRUE(driver->tap("短信邀请"));
    ASSERT_TRUE(waitForRequests("GET", "user/settings/invitation", 2));
    settleReplies();
    EXPECT_FALSE(driver->presentedController());

    service.on("GET", "/api/user/settings/invitation", inviteOk(kInvitation));
    ASSERT_TRUE(driver->tap("短信邀请"));
    // No second tap is needed: the composer opens by itself once the new reply brings the text.
    ASSERT_TRUE(runUntil([&] { driver->settle(); return driver->presentedController() != nullptr; }));
    auto composer = std::dynamic_pointer_cast<platform::MessageComposeViewController>(driver->presentedController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->body(), "快来加入羽创科技");
}

TEST_F(InvitationTest, ListsPerStateAndReviewsGoToTheServer)
{
    // An empty pending list has its own wording, while both reviewed states share one.
    struct Case {
        int state;
        const char* title;
        const char* blank;
    } cases[] = { { 0, "待审核", "没有申请记录" }, { 1, "已通过", "没有审核记录" }, { 4, "已拒绝", "没有审核记录" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The data has no items key at all, which must read as an empty list.
        service.on("GET", "/api/user/pending", inviteOk(Json::object()));
        auto list = openList(c.state);
        ASSERT_TRUE(waitForRequests("GET", "user/pending", 1));
        EXPECT_EQ(list->title(), c.title);
        ASSERT_TRUE(runUntil([&] { driver->settle(); return driver->isShown(c.blank); }));
        EXPECT_EQ(requestsTo("GET", "user/pending").back().queryValue("status"), std::to_string(c.state));
        navigation->popToRootViewController(false);
        driver->settle();
    }

    // A pending list: buttons on each row; approving sends the id and asks
    // for the list again.
    std::atomic<int> fetches { 0 };
    // Replaces the empty reply used by the loop. The count is atomic, so it stays right even if
    // the handler runs on another thread. The second request has an empty job title for the check
    // on its label.
    service.on("GET", "/api/user/pending", [&](const testsupport::FakeRestRequest&) {
        ++fetches;
        return inviteOk({ { "items", { joinRequest("r1", 0), joinRequest("r2", 0, "") } } });
    });
    service.on("POST", "/api/user/approve", inviteOk(joinRequest("r1", 1, "工程师", "1700000100000")));
    auto list = openList(0);
    ASSERT_TRUE(runUntil([&] { driver->settle(); return list->items().size() == 2; }));
    auto row = std::dynamic_pointer_cast<QZInviteResultCell>(list->cellForRow(*list->tableView(), platform::IndexPath::forRow(0, 0)));
    EXPECT_FALSE(row->passBtn()->isHidden());
    EXPECT_TRUE(row->passDateLabel()->isHidden());
    auto noTitle = std::dynamic_pointer_cast<QZInviteResultCell>(list->cellForRow(*list->tableView(), platform::IndexPath::forRow(0, 1)));
    EXPECT_TRUE(noTitle->jobTitleLabel()->isHidden());
    // Taken after the first load, so a higher count later means that the approval caused a new
    // fetch.
    const int before = fetches;
    row->onPass();
    ASSERT_TRUE(waitForRequests("POST", "user/approve", 1));
    EXPECT_EQ(requestsTo("POST", "user/approve").back().json().value_or(nullptr), Json({ { "id", "r1" } }));
    // The approval's own reply isn't enough: the list must go back to the server for its rows.
    ASSERT_TRUE(runUntil([&] { driver->settle(); return fetches > before; }));

    // Reviewed rows show the date instead of the buttons.
    auto reviewed = std::make_shared<QZInviteResultCell>();
    // A cell can be filled without a table around it. State 4 with a review time is a rejected
    // request.
    reviewed->setData(std::make_shared<QZInviteItem>(joinRequest("r3", 4, "工程师", "1700000100000")));
    EXPECT_TRUE(reviewed->passBtn()->isHidden());
    EXPECT_FALSE(reviewed->passDateLabel()->isHidden());
    // Searching backwards from position 0 can match at the very start alone, so this tests the
    // prefix and leaves the date open.
    EXPECT_EQ(reviewed->passDateLabel()->text().rfind("审核日期: ", 0), 0u);
}

TEST_F(InvitationTest, RejectingFromTheDetailShowsTheServersAnswer)
{
    auto detail = std::make_shared<QZInviteResultDetailVC>();
    // The item is set before the push, so the view has its data when it first appears.
    detail->setData(std::make_shared<QZInviteItem>(joinRequest("r1", 0)));
    navigation->pushViewController(detail, false);
    driver->settle();
    // Whether a half of the screen is in use shows in its superview: firstParent is attached while
    // the request is unreviewed, secondParent after the review.
    EXPECT_TRUE(detail->firstParent()->superview());

    service.on("POST", "/api/user/reject", FakeRestReply::json({ { "status", "403" }, { "message", "没有权限" } }));
    detail->onRefuse();
    ASSERT_TRUE(waitForRequests("POST", "user/reject", 1));
    // The refusal has to be handled before the check, or an unchanged view would prove nothing.
    settleReplies();
    EXPECT_TRUE(detail->firstParent()->superview()) << "kept as it was";

    // The answer carries the reviewed record, and the reviewer's name shown below comes from its
    // approverFullname.
    service.on("POST", "/api/user/reject", inviteOk(joinRequest("r1", 4, "工程师", "1700000100000")));
    detail->onRefuse();
    ASSERT_TRUE(runUntil([&] { driver->settle(); return detail->secondParent()->superview() != nullptr; }));
    EXPECT_FALSE(detail->firstParent()->superview());
    EXPECT_EQ(detail->passByLabel()->text(), "审核人: 张三");
    EXPECT_EQ(requestsTo("POST", "user/reject").back().json().value_or(nullptr), Json({ { "id", "r1" } }));
}
