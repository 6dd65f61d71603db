/*
 * Runs the follow-up detail screen inside a navigation stack against canned CRM answers. A test
 * first routes the answers, then opens the screen, lets its requests settle, and reads back the
 * labels, the stack and the list of requests sent. A later route for the same path replaces the
 * earlier one, which is how a test changes the server's mind halfway. The subject hook, the screen
 * registry, the contact directory and the message boxes outlive a single screen, so they are
 * cleared between cases or at the end of a test.
 */
#include <nlohmann/json.hpp>

#include "../CrmScreenTest.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/CopyableLabel/OAWorkCopyableLabel.h"
#include "contacts/Contact.h"
#include "contacts/QZContactDoc.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerDetailController.h"
#include "crm/sales/CrmComment.h"
#include "crm/sales/CrmCommentDetailController.h"
#include "crm/sales/CrmOpportunity.h"
#include "crm/sales/CrmOpportunityDetailController.h"
#include "crm/sales/CrmSalesScreens.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "shell/CrmSubjectHook.h"
#include "baseViewController/QZGetTextViewController.h"
#include "work/comment/QZGetTextAndFileAndPhotoViewController.h"
#include "workbench/NotifyCenterItem.h"
#include "workbench/NotifyCenterOpener.h"

namespace crmcommentdetailtest {

using testsupport::CrmRoutes;

// 1 500 000 000 999 ms: the date shows the whole second below.
Json followUp(const Json& id, int type)
{
    // The id is a Json value so that a test can pass one that is no number. The counts of 5
    // replies and 1 like deliberately differ from the two replies and two likes that the routes
    // return, so a test can tell which source a shown count came from.
    Json f = { { "id", id }, { "type", type }, { "content", "报价单已发" }, { "createdById", 502 },
        { "createdByIdInfo", { { "fullname", "李娜" }, { "avatar", "http://a/1.png" } } }, { "customerId", 7001 },
        { "customerName", "华东精密" }, { "subId", 8101 }, { "opportunityName", "移动办公一期" },
        { "attachment", "http://p/1.jpg" }, { "replyCount", 5 }, { "likeCount", 1 }, { "createdAt", 1500000000999 } };
    return f;
}

// The two replies mix forms: ids and times come both as numbers and as text, the first names the
// answered user only in a nested object, and the second has null attachments. The page has to
// bring them to one form.
const Json kReplies = Json::parse(R"([
    {"id": 31, "content": "收到", "createdAt": 1500000100000, "createdById": "503",
     "createdByIdInfo": {"id": "503", "fullname": "王强"}, "replyToIdInfo": {"id": "502"}},
    {"id": "32", "replyToId": "503", "content": "好的", "createdAt": "1500000200000", "createdById": "501",
     "createdByIdInfo": {"id": "501", "fullname": "我"}, "attachments": null}
])");

// Registers the screens that a link or a notification may open, offers canned follow-up answers,
// and takes the registrations out again so that other suites do not find them.
class CrmCommentDetailControllerTest : public crmtest::CrmScreenTest {
protected:
    void SetUp() override
    {
        CrmScreenTest::SetUp();
        QZGetTextViewController::resetForTesting();
        registerCrmSalesScreens();
        CrmCustomerDetailController::registerScreen();
    }
    void TearDown() override
    {
        auto& hook = CrmSubjectHook::shared();
        // The hook is one shared object, so subjects left in it would still be there for the next
        // test.
        hook.customer = hook.opportunity = hook.comment = nullptr;
        ScreenFactoryRegistry::unregisterFactory(CrmCommentDetailController::kClassName);
        // The opportunity screens registered with it stand in no other suite.
        for (const char* name : { "CrmOpportunityListViewController", "CrmOpportunityController",
                 "CrmChooseOpportunityController", "CrmOpportunityInfoController", "CrmOpportunityDetailController",
                 "CrmCustomerDetailController", "CrmCustomerDetailSample" })
            ScreenFactoryRegistry::unregisterFactory(name);
        // The base goes last, the reverse of SetUp, where it goes first.
        CrmScreenTest::TearDown();
    }
    // User 501 is the signed-in one in these tests, so with the default likes the page opens as
    // liked by me and with a count of two.
    void routeFollowUp(int type, const Json& likes = Json::parse(R"([{"createdById": "501"}, {"createdById": "502"}])"))
    {
        crm.route("GET", "followup/9", CrmRoutes::success(followUp(9, type)));
        crm.route("GET", "followup/likes", CrmRoutes::success(likes));
        crm.route("GET", "followup/replies", CrmRoutes::success(kReplies));
    }
    std::shared_ptr<CrmCommentDetailController> open(const Json& record)
    {
        auto screen = std::make_shared<CrmCommentDetailController>();
        // The record is set before the push, because the requests that the opening sends are built
        // from its id. When this returns they have been answered and the page can be read.
        screen->setComment(std::make_shared<CrmComment>(record));
        navigation->pushViewController(screen, false);
        settleRequests();
        return screen;
    }
    // Matches the whole path but not the method, so reads and posts to the same path come back
    // together, in the order they were sent.
    std::vector<CrmRoutes::Sent> sentTo(const std::string& path) const
    {
        std::vector<CrmRoutes::Sent> out;
        for (const auto& s : crm.sent())
            if (s.path == path)
                out.push_back(s);
        return out;
    }
    // The screens on the stack: the class of a customer's or an
    // opportunity's detail, "detail" for a follow-up detail and "" for the
    // others.
    std::vector<std::string> stack() const
    {
        std::vector<std::string> names;
        for (const auto& screen : navigation->viewControllers()) {
            if (std::dynamic_pointer_cast<CrmCustomerDetailController>(screen))
                names.push_back(CrmCustomerDetailController::kClassName);
            else if (std::dynamic_pointer_cast<CrmOpportunityDetailController>(screen))
                names.push_back(CrmOpportunityDetailController::kClassName);
            else
                names.push_back(std::dynamic_pointer_cast<CrmCommentDetailController>(screen) ? "detail" : "");
        }
        return names;
    }
};

TEST_F(CrmCommentDetailControllerTest, TheDetailDictionaryAndTheLinkFollowTheType)
{
    // Type 0 links to the customer and type 1 to the opportunity, each with its own icon. The
    // other types tried have neither a link nor an icon.
    struct Case {
        int type;
        Json link;
        const char* icon;
    } cases[] = {
        { 0, { { "id", "7001" }, { "name", "华东精密" }, { "type", 0 } }, "crm_comment_customer.png" },
        { 1, { { "id", "8101" }, { "name", "移动办公一期" }, { "type", 1 } }, "crm_comment_detail_opportunity_icon" },
        { 11, nullptr, "" },
        { 5, nullptr, "" },
    };
    for (const auto& c : cases) {
        const CrmComment comment(followUp(9, c.type));
        const Json dic = CrmCommentDetailController::commentToDic(comment);
        EXPECT_EQ(dic["createdById"], "502") << c.type;
        // Milliseconds are cut to the whole second but the unit stays: 1500000000999 becomes the
        // text "1500000000000".
        EXPECT_EQ(dic["createdAt"], "1500000000000") << c.type;
        // This is the object type shared by follow-ups, not the follow-up's own type, so it is the
        // same in all four cases.
        EXPECT_EQ(dic["type"], "407");
        EXPECT_EQ(dic["title"], "");
        EXPECT_EQ(dic["commentCount"], "5");
        EXPECT_EQ(dic["attachments"], Json::array({ "http://p/1.jpg" }));
        // A link that is absent reads as null here, which is what the cases without one expect.
        EXPECT_EQ(dic.value("associateCustomer", Json()), c.link) << c.type;
        EXPECT_EQ(CrmCommentDetailController::linkIconName(comment), c.icon) << c.type;
    }
    // A note on a customer the follow-up does not name links with empty texts.
    Json bare = { { "id", 9 } };
    EXPECT_EQ(CrmCommentDetailController::commentToDic(CrmComment(bare))["associateCustomer"],
        Json({ { "id", "" }, { "name", "" }, { "type", 0 } }));
}

TEST_F(CrmCommentDetailControllerTest, OpeningAsksRepliesRecordAndLikesAndFillsThePage)
{
    routeFollowUp(0);
    auto screen = open(followUp(9, 0));
    EXPECT_EQ(screen->title(), "跟进详情");
    EXPECT_EQ(screen->getPageCode(), "M00050");
    EXPECT_EQ(screen->objectType(), "407");
    EXPECT_EQ(screen->objectId(), "9");
    // The replies' path carries its query as parameters, not in the path.
    const auto replies = sentTo("followup/replies");
    // The size is asserted, not just expected, because the lines below index the first element.
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].method, "GET");
    EXPECT_EQ(replies[0].query.at("objectType"), "407");
    EXPECT_EQ(replies[0].query.at("objectId"), "9");
    ASSERT_EQ(sentTo("followup/likes").size(), 1u);
    EXPECT_EQ(sentTo("followup/likes")[0].query.at("objectType"), "407");
    EXPECT_EQ(sentTo("followup/9").size(), 1u);

    EXPECT_EQ(screen->ownerNameLabel()->text(), "李娜");
    // 1500000000 seconds is 02:40 UTC on 14 July 2017. The month is written without a leading
    // zero.
    EXPECT_EQ(screen->dateLabel()->text(), "2017-7-14 02:40");
    EXPECT_EQ(screen->reportContentLabel()->text(), "报价单已发");
    EXPECT_EQ(screen->customerNameLabel()->text(), "华东精密");
    EXPECT_TRUE(screen->customerIcon()->image());
    EXPECT_TRUE(screen->isPraisedByMe());
    // The count is the length of the likes list, 2, and not the 1 in the record.
    EXPECT_EQ(screen->likeCountsTextLabel()->text(), "2");
    // The replies in the page's form; the follow-up counts them.
    const Json& shown = screen->allCommentsList();
    ASSERT_EQ(shown.size(), 2u);
    // Numbers have become text, an unread mark of "0" has been added, and the nested object naming
    // the answered user is gone.
    EXPECT_EQ(shown[0], Json({ { "id", "31" }, { "content", "收到" }, { "createdAt", "1500000100000" },
                            { "createdById", "503" }, { "createdByIdInfo", { { "id", "503" }, { "fullname", "王强" } } },
                            { "unread", "0" } }));
    EXPECT_EQ(shown[1]["replyToId"], "503");
    EXPECT_FALSE(shown[1].contains("attachments"));
    // The two loaded replies replace the 5 that the record came with.
    EXPECT_EQ(screen->commentRecord()->replyCount(), 2);
    EXPECT_TRUE(driver.isShown("收到"));
}

TEST_F(CrmCommentDetailControllerTest, LikesBeforeTheRecordFillThePageOnlyWhenTheRecordComes)
{
    routeFollowUp(0);
    // Holding back the record lets the likes and the replies finish first, an order that a real
    // network can also produce.
    auto gate = crm.hold("GET", "followup/9");
    auto screen = std::make_shared<CrmCommentDetailController>();
    screen->setComment(std::make_shared<CrmComment>(followUp(9, 0)));
    navigation->pushViewController(screen, false);
    // One unfinished request means that only the held record is still out.
    ASSERT_TRUE(testsupport::runUntil([&] { return platform::HttpClient::shared().unfinishedCount() == 1; }));
    // Work that the finished answers left for a moment later gets its turn here, so the empty page
    // below is not just a matter of looking too early.
    clock.advance(0.01);
    driver.settle();
    EXPECT_EQ(screen->ownerNameLabel()->text(), "");
    EXPECT_TRUE(screen->myTableView()->isHidden());
    gate->release();
    settleRequests();
    EXPECT_FALSE(screen->myTableView()->isHidden());
    EXPECT_EQ(screen->ownerNameLabel()->text(), "李娜");
    EXPECT_EQ(screen->likeCountsTextLabel()->text(), "2");
}

TEST_F(CrmCommentDetailControllerTest, AFailedRecordShowsItsMessageAndLeavesTheHeaderUnfilled)
{
    routeFollowUp(0);
    // Must follow routeFollowUp, whose good answer for the same path it replaces.
    crm.fail("GET", "followup/9", "1", "跟进记录不存在");
    auto screen = open(followUp(9, 0));
    EXPECT_TRUE(driver.isShown("跟进记录不存在"));
    EXPECT_TRUE(screen->myTableView()->isHidden());
    // The replies were loaded all the same; it is the hidden table that keeps them out of sight.
    EXPECT_EQ(screen->allCommentsList().size(), 2u);
}

TEST_F(CrmCommentDetailControllerTest, TheLikeTogglesAndThePageFollowsTheRefreshedLikes)
{
    routeFollowUp(0);
    crm.route("POST", "followup/likes", CrmRoutes::success(Json::object()));
    auto screen = open(followUp(9, 0));
    ASSERT_TRUE(screen->isPraisedByMe());
    // Put in place before like(), because the page asks for the likes again after posting. User
    // 501 is no longer in the list, and it is from this list that the page learns its new state.
    crm.route("GET", "followup/likes", CrmRoutes::success(Json::parse(R"([{"createdById": "502"}])")));
    screen->like();
    settleRequests();
    // The body names the object and nothing else: it does not say whether to like or to unlike.
    EXPECT_EQ(crm.bodiesSentTo("POST", "followup/likes"), std::vector<Json>({ { { "objectType", "407" }, { "objectId", "9" } } }));
    EXPECT_TRUE(driver.isShown("已取消赞！"));
    EXPECT_FALSE(screen->isPraisedByMe());
    EXPECT_EQ(screen->likeCountsTextLabel()->text(), "1");
    // The record is read once on opening and once more after the like.
    EXPECT_EQ(sentTo("followup/9").size(), 2u);

    // Clears the first message, so the next check cannot be met by a box that was already there.
    AlertBox::removeBoxes();
    crm.route("GET", "followup/likes", CrmRoutes::success(Json::parse(R"([{"createdById": "501"}])")));
    screen->like();
    settleRequests();
    EXPECT_TRUE(driver.isShown("已赞！"));
    EXPECT_TRUE(screen->isPraisedByMe());
}

TEST_F(CrmCommentDetailControllerTest, RepliesGoToTheFollowUpPathWithoutMentions)
{
    // The answered user is looked up in the directory.
    auto& doc = QZContactDoc::instance();
    QZUser::currentUser().setOrganizationId(std::string("org1"));
    // The directory's question about the login is answered with no for this test. The hooks are
    // put back to their defaults at the end.
    doc.hooks().isLoggedIn = [] { return false; };
    doc.openContactDoc();
    // Waits for whatever the opening started before user 503 is merged in, and then for that merge
    // too, so the name is known when the composer asks for it.
    doc.waitForMerges();
    doc.mergeContacts(Json::array({ { { "id", "503" }, { "type", "1" }, { "fullname", "王强" }, { "status", "1" } } }), false);
    doc.waitForMerges();
    routeFollowUp(0);
    crm.route("POST", "followup/replies", CrmRoutes::success(77));
    auto screen = open(followUp(9, 0));
    // An answer to a reply carries that reply's id twice, as id and as commentToId, and its author
    // as replyToId. An answer to the follow-up leaves all three out. Both send empty mention lists
    // instead of omitting them.
    struct Case {
        const char* name;
        std::optional<std::string> replyId;
        Json author;
        const char* hint;
        Json expected;
    } cases[] = {
        { "to a reply", "31", { { "id", "503" }, { "fullname", "王强" } }, "回复王强:",
            { { "content", "好" }, { "atUser", Json::array() }, { "atGroup", Json::array() }, { "objectType", "407" },
                { "objectId", "9" }, { "id", "31" }, { "commentToId", "31" }, { "replyToId", "503" } } },
        { "to the follow-up", std::nullopt, nullptr, "请输入回复内容",
            { { "content", "好" }, { "atUser", Json::array() }, { "atGroup", Json::array() }, { "objectType", "407" },
                { "objectId", "9" } } },
    };
    std::size_t sent = 0;
    for (const auto& c : cases) {
        clock.advance(1);
        screen->comment(c.replyId, c.author.is_null() ? nullptr : Contact::fromDict(c.author));
        driver.settle();
        // The composer is not pushed on the page's own stack: it stands in a navigation controller
        // of its own on top, so that controller is fetched first and then its top screen.
        auto composer = std::dynamic_pointer_cast<QZGetTextAndFileAndPhotoViewController>(
            std::dynamic_pointer_cast<platform::NavigationController>(topMostViewController())->topViewController());
        ASSERT_TRUE(composer) << c.name;
        EXPECT_EQ(composer->hintText(), c.hint) << c.name;
        EXPECT_EQ(composer->navTitle(), "回复") << c.name;
        // No @ button: pictures and files only.
        EXPECT_EQ(composer->customIAVmodes(), 3) << c.name;
        ASSERT_TRUE(driver.typeInto(composer->myTextView(), "好"));
        ASSERT_TRUE(driver.tap("发送")) << c.name;
        clock.advance(0.2);
        settleRequests();
        const auto bodies = crm.bodiesSentTo("POST", "followup/replies");
        // The count grows by one per case, so a tap that posted twice would fail here as well as
        // one that posted nothing.
        ASSERT_EQ(bodies.size(), ++sent) << c.name;
        EXPECT_EQ(bodies.back(), c.expected) << c.name;
        EXPECT_TRUE(driver.isShown("发送成功")) << c.name;
        // The composer has closed by itself and the same detail screen is in front again.
        EXPECT_EQ(navigation->topViewController(), screen) << c.name;
        AlertBox::removeBoxes();
    }
    // The directory is closed and its merges have ended before the hooks are reset, so none of
    // that work runs with the hooks already changed.
    doc.closeContactDoc();
    doc.waitForMerges();
    doc.hooks() = {};
    // Each sent reply loads the page again.
    EXPECT_EQ(sentTo("followup/replies").size() - sent, 3u);
}

TEST_F(CrmCommentDetailControllerTest, PoppingHandsTheShownCountsToTheOpener)
{
    routeFollowUp(0);
    auto screen = std::make_shared<CrmCommentDetailController>();
    screen->setComment(std::make_shared<CrmComment>(followUp(9, 0)));
    Json counts;
    // Set before the push, so it is in place whenever the screen leaves the stack.
    screen->OnReturn = [&](const Json& c) { counts = c; };
    navigation->pushViewController(screen, false);
    settleRequests();
    navigation->popViewController(false);
    driver.settle();
    // What comes back are the counts the page ended with, as text: two replies and two likes, not
    // the 5 and 1 of the record it was opened with.
    EXPECT_EQ(counts, Json({ { "commentCount", "2" }, { "likeCount", "2" } }));
}

TEST_F(CrmCommentDetailControllerTest, AnIdThatIsNoWholeNumberSendsNothing)
{
    // Text with a letter in it, empty text, a negative number, a fraction and null. No answers are
    // routed, since no request may go out for any of them.
    for (const Json& id : { Json("9a"), Json(""), Json(-3), Json(1.5), Json() }) {
        auto screen = open(followUp(id, 0));
        EXPECT_TRUE(crm.sent().empty()) << id;
        // The bad id is turned into empty text and is not passed on as it stands.
        EXPECT_EQ(screen->objectId(), "") << id;
        screen->like();
        clock.advance(1);
        screen->comment(std::nullopt, nullptr);
        EXPECT_TRUE(driver.isShown("本地参数验证失败")) << id;
        settleRequests();
        // The list of sent requests is not cleared between ids, so this covers the earlier rounds
        // as well as the opening, the like and the answer of this one.
        EXPECT_TRUE(crm.sent().empty()) << id;
        AlertBox::removeBoxes();
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

TEST_F(CrmCommentDetailControllerTest, TheLinkOpensItsRecordAndCutsTheStackBeforeTheFirstOfItsKind)
{
    crm.route("GET", "opportunity/8101/portal", CrmRoutes::success({ { "item", { { "id", 8101 }, { "name", "移动办公一期" } } } }));
    crm.route("GET", "customer/7001", CrmRoutes::success({ { "item", { { "id", 7001 }, { "name", "华东精密" },
        { "operations", { "CUSTOMER_ACCESS" } } } } }));
    // An opportunity is read twice, by the link and then by the detail it opens. The customer's
    // detail makes do with the link's single read.
    struct Case {
        int type;
        const char* screen;
        const char* path;
        std::size_t reads;  // the link's read, and the opportunity detail's own
    } cases[] = {
        { 1, "CrmOpportunityDetailController", "opportunity/8101/portal", 2 },
        { 0, "CrmCustomerDetailController", "customer/7001", 1 },
    };
    for (const auto& c : cases) {
        routeFollowUp(c.type);
        // A detail of the same kind, further down the stack.
        std::shared_ptr<platform::ViewController> earlier;
        if (c.type == 1)
            earlier = CrmOpportunityDetailController::controllerWithOpportunity(std::make_shared<CrmOpportunity>(Json { { "id", 8101 } }));
        else
            earlier = CrmCustomerDetailController::controllerWithCustomer(std::make_shared<CrmCustomer>(Json { { "id", 7001 } }), false);
        navigation->pushViewController(earlier, false);
        navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
        auto screen = open(followUp(9, c.type));
        // Taken once the earlier detail has been pushed and has settled, so any reads of its own
        // are not counted against the link.
        const auto readsBefore = sentTo(c.path).size();
        screen->onViewAssociateCustomer();
        settleRequests();
        EXPECT_EQ(sentTo(c.path).size() - readsBefore, c.reads) << c.type;
        // Before the tap the stack is root, earlier detail, plain screen, follow-up. The first
        // detail of the same kind is found in second place, everything from there up is dropped,
        // and the new detail is put on the root.
        EXPECT_EQ(stack(), (std::vector<std::string> { "", c.screen })) << c.type;
        // The class names alone would also match a return to the old screen, so this checks that
        // another instance was opened.
        EXPECT_NE(navigation->topViewController(), earlier) << c.type;
        navigation->popToRootViewController(false);
        driver.settle();
    }
    // A linked work object has no link: nothing is asked.
    routeFollowUp(12);
    auto screen = open(followUp(9, 12));
    const auto before = crm.sent().size();
    screen->onViewAssociateCustomer();
    settleRequests();
    EXPECT_EQ(crm.sent().size(), before);
    EXPECT_EQ(stack(), (std::vector<std::string> { "", "detail" }));
}

TEST_F(CrmCommentDetailControllerTest, AFailedLinkStaysWithTheMessage)
{
    routeFollowUp(1);
    // Only the link's read fails. The follow-up itself loads normally, so the message can come
    // from nothing but the link.
    crm.fail("GET", "opportunity/8101/portal", "1", "机会已删除");
    auto screen = open(followUp(9, 1));
    screen->onViewAssociateCustomer();
    settleRequests();
    EXPECT_TRUE(driver.isShown("机会已删除"));
    EXPECT_EQ(navigation->topViewController(), screen);
}

// The notification centre's CRM rows, read through the CRM.
TEST_F(CrmCommentDetailControllerTest, EachCrmNotificationRowSendsOneReadAndOpensTheRecord)
{
    routeFollowUp(1);
    // Customer 5 carries the access operation and opens. Customer 6 does not, and there the
    // message sent along with the record is shown.
    crm.route("GET", "customer/object/5", CrmRoutes::success({ { "item", { { "id", 5 }, { "name", "甲" },
        { "operations", { "CUSTOMER_ACCESS" } } } } }));
    crm.route("GET", "customer/object/6", CrmRoutes::success({ { "message", "无权查看该客户" },
        { "item", { { "id", 6 }, { "name", "乙" } } } }));
    crm.route("GET", "opportunity/7/objectId", CrmRoutes::success({ { "id", 7 }, { "operations", { "OPPORTUNITY_ACCESS" } } }));
    // Opportunity 8 has neither the access operation nor a message, so the text shown is the app's
    // own. Opportunities come without the item wrapper that the customers have.
    crm.route("GET", "opportunity/8/objectId", CrmRoutes::success({ { "id", 8 } }));
    // Codes 405, 406 and 407 stand for a customer, an opportunity and a follow-up. A null path
    // means that no request may go out, as for the id "9x"; an empty screen name means that the
    // stack stays at its root, and an empty message is not checked.
    struct Case {
        const char* code;
        const char* objectId;
        const char* path;
        const char* opened;
        const char* message;
    } cases[] = {
        { "405", "5", "customer/object/5", "CrmCustomerDetailController", "" },
        { "405", "6", "customer/object/6", "", "无权查看该客户" },
        { "406", "7", "opportunity/7/objectId", "CrmOpportunityDetailController", "" },
        { "406", "8", "opportunity/8/objectId", "", "无权查看该信息" },
        { "407", "9", "followup/9", "detail", "" },
        { "407", "9x", nullptr, "", "" },
    };
    for (const auto& c : cases) {
        // Compared only for the id that sends nothing; the other cases count the requests to their
        // own path.
        const auto before = crm.sent().size();
        auto item = std::make_shared<NotifyCenterItem>(Json { { "id", "s1" }, { "objectId", c.objectId },
            { "objectType", c.code }, { "unread", 0 } });
        NotifyCenterOpener::openDetailViewController(item);
        settleRequests();
        if (c.path) {
            // The detail made from the notification shows the follow-up as read.
            EXPECT_EQ(sentTo(c.path).size(), 1u) << c.path;
        } else {
            EXPECT_EQ(crm.sent().size(), before) << c.objectId;
        }
        const std::vector<std::string> expected = *c.opened ? std::vector<std::string> { "", c.opened }
                                                             : std::vector<std::string> { "" };
        EXPECT_EQ(stack(), expected) << c.code << " " << c.objectId;
        if (*c.message) {
            EXPECT_TRUE(driver.isShown(c.message)) << c.message;
        }
        // Boxes and screens are cleared after each row, so neither a message nor a stack entry can
        // carry over into the next case.
        AlertBox::removeBoxes();
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

TEST_F(CrmCommentDetailControllerTest, AFollowUpFromANotificationOpensItsOpportunityInPlaceOfTheOneBelow)
{
    routeFollowUp(1);
    crm.route("GET", "opportunity/8101/portal", CrmRoutes::success({ { "item", { { "id", 8101 } } } }));
    // An opportunity's detail stands below before the notification is opened, so that the link
    // finds one of its own kind to replace.
    navigation->pushViewController(
        CrmOpportunityDetailController::controllerWithOpportunity(std::make_shared<CrmOpportunity>(Json { { "id", 8101 } })), false);
    NotifyCenterOpener::openDetailViewController(std::make_shared<NotifyCenterItem>(
        Json { { "id", "s1" }, { "objectId", "9" }, { "objectType", "407" }, { "unread", 0 } }));
    settleRequests();
    // Pins the starting point: opening a notification adds to the stack and leaves the opportunity
    // below alone.
    ASSERT_EQ(stack(), (std::vector<std::string> { "", "CrmOpportunityDetailController", "detail" }));
    auto screen = std::dynamic_pointer_cast<CrmCommentDetailController>(navigation->topViewController());
    // No customer object is attached on this way in. The name label still has text because a
    // follow-up of type 1 shows its opportunity there.
    EXPECT_FALSE(screen->customer());
    EXPECT_EQ(screen->customerNameLabel()->text(), "移动办公一期");
    screen->onViewAssociateCustomer();
    settleRequests();
    // The cut starts at the opportunity below, so it goes together with the follow-up and the
    // newly opened detail takes its place. Without the cut there would be four screens.
    EXPECT_EQ(stack(), (std::vector<std::string> { "", "CrmOpportunityDetailController" }));
}

} // namespace crmcommentdetailtest
