/*
 * Tests the detail screen of a report, and of an announcement through a small subclass, from the
 * first load to deleting the object. A test sets up the fake replies, pushes the screen with
 * open() and lets the loop turn until the data has arrived, then asks the screen's table, labels
 * and menu directly. Replies have to be registered before the screen is pushed, since that is when
 * its loading starts. The cases cover the stored and fresh detail, attachment and comment
 * sections, the menu, deletion, the linked customer, row heights and the reply and praise tabs.
 */
#include "work/detailPage/QZWorkStatusDetailViewController.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "app/work/FeedFixture.h"
#include "work/detailPage/QZWorkDetailLoader.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmCustomer.h"
#include "work/WorkScreenRequests.h"

using testsupport::FakeRestGate;
using testsupport::FakeRestReply;

namespace {

// An announcement detail as the subclasses of this base are made.
class AnnouncementDetailForTest : public QZWorkStatusDetailViewController {
public:
    AnnouncementDetailForTest()
    {
        setDeleteApi("announcements");
        setTitleForType("公告");
        setNeedTreasure(true);
    }
    // The type is set after the base has loaded, so "104" replaces whatever the base put there.
    void viewDidLoad() override
    {
        QZWorkStatusDetailViewController::viewDidLoad();
        setObjectType("104");
    }
    void requestAll() override
    {
        // The callback holds the screen weakly. If the user leaves before the reply comes, the
        // screen can go and the reply is ignored instead of keeping it alive.
        std::weak_ptr<QZWorkStatusDetailViewController> weak = std::static_pointer_cast<QZWorkStatusDetailViewController>(sharedFromThis());
        requestWorkStatusDetail(objectId(), "announcements", [weak](const Json& detail) {
            if (auto screen = weak.lock()) {
                screen->onRequestDetail(detail);
                // Comes after onRequestDetail because the menu depends on the delivered detail: no
                // detail gives no entries, and the author decides whether deleting is offered.
                screen->configRightBarButton();
            }
        });
        requestWorkStatusComment(objectId(), kReportCommentsApi);
    }
};

// Entries in extra replace those of the same name, so a test states only what differs from the
// plain detail. Counts and the creation time are strings here, not numbers.
Json detailDict(const char* author, Json extra = Json::object())
{
    Json dict { { "id", "r1" }, { "title", "周报" }, { "content", "本周完成了三件事" }, { "createdAt", "1772442000000" },
        { "createdByIdInfo", { { "id", author }, { "fullname", "张三" } } }, { "likeCount", "0" }, { "commentCount", "0" } };
    dict.update(extra);
    return dict;
}

// The unread comments stand at the end of the list. With 10 in total and 2 unread, i + 2 >= 10
// holds for i = 8 and 9; with 0 unread it holds for none.
Json commentsWith(std::size_t total, std::size_t unread)
{
    Json list = Json::array();
    for (std::size_t i = 0; i < total; ++i)
        list.push_back({ { "id", "c" + std::to_string(i) }, { "content", "评论" + std::to_string(i) },
            { "createdByIdInfo", { { "id", "u2" }, { "fullname", "李四" } } }, { "unread", i + unread >= total ? "1" : "0" } });
    return list;
}

} // namespace

class QZWorkStatusDetailViewControllerTest : public FeedFixture {
protected:
    // The base screen takes its id through setReportId and the subclasses through setObjectId.
    // Either way the id is set before the push, because the loading needs it.
    template <class Screen = QZWorkStatusDetailViewController>
    std::shared_ptr<Screen> open(const std::string& id)
    {
        auto screen = std::make_shared<Screen>();
        if constexpr (std::is_same_v<Screen, QZWorkStatusDetailViewController>)
            screen->setReportId(id);
        else
            screen->setObjectId(id);
        // The loop turns while the tests wait for what the screen shows; a
        // settle now would spin the progress indicator of the first load.
        navigation->pushViewController(screen, false);
        return screen;
    }
    bool shows(std::string_view text)
    {
        // Settles first so that data which has already arrived is laid out before the text is
        // searched. This lets the function serve directly as a condition for runUntil.
        driver->settle();
        return driver->findTextContaining(text) != nullptr;
    }
    bool commentsArrived(const QZWorkStatusDetailViewController& screen, std::size_t total)
    {
        // Waits for an exact number, so with a total of 0 it would be true at once and prove
        // nothing about a reply.
        return testsupport::runUntil([&] { return screen.allCommentsList().size() == total; });
    }
};

TEST_F(QZWorkStatusDetailViewControllerTest, ShowsTheStoredDetailThenTheServers)
{
    QZWorkDetailLoader::saveLocalDetailInfo("101", "r1", detailDict("u2", { { "content", "旧的内容" } }));
    auto gate = FakeRestGate::create();
    service.on("GET", "/api/reports/*", FakeRestReply::heldBy(gate, ok(detailDict("u2", { { "content", "新的内容" } }))));
    service.on("GET", "/api/comments/list/withLog", ok(Json::array()));

    auto screen = open("r1");
    ASSERT_TRUE(testsupport::runUntil([&] { return shows("旧的内容"); }));
    // The stored detail alone is enough to show the table. The server's reply is still held at the
    // gate.
    EXPECT_FALSE(screen->myTableView()->isHidden());
    EXPECT_EQ(screen->title(), "详情");
    gate->release();
    ASSERT_TRUE(testsupport::runUntil([&] { return shows("新的内容"); }));
    EXPECT_FALSE(shows("旧的内容"));
    EXPECT_EQ(QZWorkDetailLoader::loadLocalDetailInfo("101", "r1")->at("content"), "新的内容");
}

TEST_F(QZWorkStatusDetailViewControllerTest, ShowsEightAttachmentRowsAndFoldsTheCommentHistory)
{
    Json files = Json::array();
    for (int i = 0; i < 9; ++i)
        files.push_back({ { "id", "f" + std::to_string(i) }, { "name", "文件" + std::to_string(i) + ".pdf" }, { "length", "2048" } });
    service.on("GET", "/api/reports/*", ok(detailDict("u2", { { "newAttachments", files } })));

    // Up to a point all comments are shown in six sections. With 10 comments of which 2 are
    // unread, a seventh section holds the row that unfolds the history, and only 5 comments remain
    // below it.
    struct Case {
        std::size_t total, unread;
        int sections;
        int shownFolded;
    } cases[] = { { 3, 0, 6, 3 }, { 10, 2, 7, 5 }, { 6, 4, 6, 6 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + "/" + std::to_string(c.unread));
        service.on("GET", "/api/comments/list/withLog", ok(commentsWith(c.total, c.unread)));
        auto screen = open("r1");
        ASSERT_TRUE(commentsArrived(*screen, c.total));
        ASSERT_TRUE(testsupport::runUntil([&] { return screen->files().size() == 9; }));
        auto& table = *screen->myTableView();
        // Nine files came with the detail but the section stops at eight rows, while the button
        // still gives the full count, 9.
        EXPECT_EQ(screen->numberOfRows(table, 1), 8);
        EXPECT_EQ(screen->fileTipButton()->title(), "9");
        EXPECT_EQ(screen->numberOfSections(table), c.sections);
        // The comments are the last section, so their index moves from 5 to 6 when the history row
        // appears. commentSectionNumber() is one less than that index in both layouts.
        const int commentSection = c.sections - 1;
        EXPECT_EQ(screen->commentSectionNumber(), commentSection - 1);
        EXPECT_EQ(screen->numberOfRows(table, commentSection), c.shownFolded);
        if (c.sections == 7) {
            // The label counts the hidden comments: 10 in total less the 5 shown leaves 5.
            EXPECT_EQ(screen->moreCommentLabel()->text(), "查看5条历史回复");
            // Section 5 is the history row in the layout with seven sections. Choosing it shows
            // all 10 comments and turns the label into the one for hiding them again.
            screen->didSelectRow(table, platform::IndexPath::forRow(0, 5));
            EXPECT_EQ(screen->numberOfRows(table, 6), int(c.total));
            EXPECT_EQ(screen->moreCommentLabel()->text(), "隐藏历史回复");
            EXPECT_EQ(screen->numberOfSections(table), 7) << "the row stays";
        }
        // Leaves the screen before the next case, so the screens don't pile up on the stack.
        navigation->popViewController(false);
        driver->settle();
    }
}

TEST_F(QZWorkStatusDetailViewControllerTest, OffersItsMenuByAuthorAndDeliveredDetail)
{
    service.on("GET", "/api/comments/list/withLog", ok(Json::array()));
    auto gate = FakeRestGate::create();
    service.on("GET", "/api/announcements/*", FakeRestReply::heldBy(gate, ok(detailDict("u1"))));
    auto own = open<AnnouncementDetailForTest>("a1");
    // The reply is held at the gate, so the author isn't known yet and even the user's own
    // announcement offers nothing.
    EXPECT_TRUE(own->moreMenuTitles().empty()) << "nothing before a detail arrived";
    gate->release();
    ASSERT_TRUE(testsupport::runUntil([&] { return own->requestData().is_object(); }));
    // The signed-in user is u1, the author in this detail, so deleting is offered. For u2's detail
    // further down only the favourite entry remains.
    EXPECT_EQ(own->moreMenuTitles(), (std::vector<std::string> { "收藏", "删除" }));
    EXPECT_TRUE(own->navigationItem().rightBarButtonItem());

    service.on("GET", "/api/announcements/*", ok(detailDict("u2")));
    auto other = open<AnnouncementDetailForTest>("a2");
    ASSERT_TRUE(testsupport::runUntil([&] { return other->requestData().is_object(); }));
    EXPECT_EQ(other->moreMenuTitles(), std::vector<std::string> { "收藏" });

    // A detail without an author and a signed-out user: nobody's to delete.
    QZUser::currentUser().setUserId(std::string(""));
    service.on("GET", "/api/announcements/*", ok(detailDict("")));
    auto nobodys = open<AnnouncementDetailForTest>("a3");
    ASSERT_TRUE(testsupport::runUntil([&] { return nobodys->requestData().is_object(); }));
    // Both ids are empty here and therefore equal. A plain comparison would take the user for the
    // author, so an empty id must not count as a match.
    EXPECT_EQ(nobodys->moreMenuTitles(), std::vector<std::string> { "收藏" });
}

TEST_F(QZWorkStatusDetailViewControllerTest, DeletingAnAnnouncementTellsTheWorkbench)
{
    service.on("GET", "/api/comments/list/withLog", ok(Json::array()));
    // One detail serves both kinds of screen. The comment list has its own entry above, although
    // its path also falls under this wider pattern.
    service.on("GET", "/api/*", ok(detailDict("u1")));
    service.on("DELETE", "/api/*", ok(Json::object()));
    int notices = 0;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(this,
        QZWorkStatusDetailViewController::kDeletedAnnoucementNotification, [&](const platform::Notification&) { ++notices; });

    // The id "r/1" contains a slash, so the expected paths also show that it is sent as one
    // encoded segment. Only the announcement posts the notice to the workbench.
    struct Case {
        bool announcement;
        const char* path;
        int notices;
    } cases[] = { { false, "/api/reports/r%2F1", 0 }, { true, "/api/announcements/r%2F1", 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        notices = 0;
        std::shared_ptr<QZWorkStatusDetailViewController> screen;
        if (c.announcement)
            screen = open<AnnouncementDetailForTest>("r/1");
        else
            screen = open("r/1");
        // Deleting is tried only once the detail is there, as a user would need it on screen
        // first.
        ASSERT_TRUE(testsupport::runUntil([&] { return screen->requestData().is_object(); }));
        std::vector<std::string> deleted;
        // The lambda writes into a list local to this round of the loop, so the wait for the
        // deletion below must finish before the round ends.
        screen->onDelete = [&](const std::string& id) { deleted.push_back(id); };
        // The detail's own loads (its comments) may still be arriving: count the deletions.
        const auto deletions = [&] {
            std::vector<std::string> paths;
            for (const auto& request : service.requests())
                if (request.method == "DELETE")
                    paths.push_back(request.rawPath);
            return paths;
        };
        const auto before = deletions().size();
        screen->sendDeleteRequest();
        // Sent again straight away, while the first request is still under way. The count of
        // DELETE requests must rise by one, not two.
        screen->sendDeleteRequest();
        ASSERT_TRUE(testsupport::runUntil([&] { return deleted.size() == 1; }));
        ASSERT_EQ(deletions().size(), before + 1) << "a second tap while the first runs sends nothing";
        EXPECT_EQ(deletions().back(), c.path);
        // The callback gets the plain id "r/1" and not the encoded form from the path, so whoever
        // listens can match it against its own list.
        EXPECT_EQ(deleted[0], "r/1");
        EXPECT_EQ(notices, c.notices);
    }
    // The observer's lambda refers to the local counter, so it has to be removed before the test
    // returns.
    platform::NotificationCenter::defaultCenter().removeObserver(observer);
}

TEST_F(QZWorkStatusDetailViewControllerTest, TakesInOnlyDictionariesAndClosesOnADeletedObject)
{
    // One comment without an id and a bare number. The number is dropped, which leaves the single
    // comment awaited below.
    service.on("GET", "/api/comments/list/withLog", ok(Json::array({ { { "content", "没有id的评论" } }, 7 })));
    service.on("GET", "/api/reports/*", ok(Json::array({ 1, 2 })));
    auto screen = open("r1");
    ASSERT_TRUE(commentsArrived(*screen, 1));
    EXPECT_TRUE(screen->myTableView()->isHidden()) << "a list is no detail";
    // The comment has no id, so its id reads as empty too. Deleting "" must not match it, and the
    // list keeps its one entry.
    screen->deleteCommentFromLocal("");
    EXPECT_EQ(screen->allCommentsList().size(), 1u);
    auto& table = *screen->myTableView();
    // Section 5 holds the comments when there is no history row. A comment without an id or an
    // author must still give a cell.
    EXPECT_TRUE(screen->cellForRow(table, platform::IndexPath::forRow(0, 5)));

    service.on("GET", "/api/reports/*", failure("60021", "该汇报已被删除"));
    std::vector<std::string> deleted;
    // Built by hand instead of through open(), because onDelete has to be set before the push
    // starts the request whose reply will trigger it.
    auto gone = std::make_shared<QZWorkStatusDetailViewController>();
    gone->setReportId("r9");
    gone->onDelete = [&](const std::string& id) { deleted.push_back(id); };
    navigation->pushViewController(gone, false);
    ASSERT_TRUE(testsupport::runUntil([&] { return deleted.size() == 1; }));
    EXPECT_EQ(deleted[0], "r9");
    // The screen leaves by itself after a delay, so the clock is advanced before the stack is
    // looked at. onDelete has already been called by then.
    clock.advance(1);
    ASSERT_TRUE(testsupport::runUntil([&] { return navigation->topViewController() != gone; }));
}

TEST_F(QZWorkStatusDetailViewControllerTest, TheLinkedCustomerOpensItsFreshDetailOnceOnTheStack)
{
    service.on("GET", "/api/comments/list/withLog", ok(Json::array()));
    service.on("GET", "/api/reports/*", ok(detailDict("u2", { { "associateCustomer", { { "id", "12" }, { "name", "华为" } } } })));
    // The name differs from the one in the report's detail, so the check below can tell the
    // customer just fetched from the copy inside the report.
    service.on("GET", "/api/customer/12", ok({ { "id", "12" }, { "name", "华为技术" }, { "operations", { "CUSTOMER_ACCESS" } } }));
    std::vector<CrmCustomerDetailRequest> opened;
    ScreenFactoryRegistry::registerFactory<CrmCustomerDetailRequest>(QZWorkStatusDetailViewController::kCustomerDetailController,
        [&opened](const CrmCustomerDetailRequest& request) -> std::shared_ptr<platform::ViewController> {
            opened.push_back(request);
            // The controller is given the registered name, so that a customer detail on the stack
            // can be recognised by its nibName().
            return std::make_shared<platform::ViewController>(QZWorkStatusDetailViewController::kCustomerDetailController);
        });
    auto screen = open("r1");
    ASSERT_TRUE(testsupport::runUntil([&] { return shows("华为"); }));
    const std::size_t before = navigation->viewControllers().size();
    screen->onViewAssociateCustomer();
    ASSERT_TRUE(testsupport::runUntil([&] { return opened.size() == 1; }));
    ASSERT_TRUE(opened[0].customer);
    EXPECT_EQ(opened[0].customer->name(), "华为技术");
    // The customer was fetched just before opening, so the new screen is told not to load it
    // again.
    EXPECT_FALSE(opened[0].needReloadCustomer);
    driver->settle();
    EXPECT_EQ(navigation->viewControllers().size(), before + 1);

    // From a second detail above the customer, the customer detail takes the first one's place.
    auto second = open("r1");
    ASSERT_TRUE(testsupport::runUntil([&] { return second->allCommentsList().empty() && shows("华为"); }));
    second->onViewAssociateCustomer();
    ASSERT_TRUE(testsupport::runUntil([&] { return opened.size() == 2; }));
    driver->settle();
    // The stack had grown to the customer and the second report above the first, two more than
    // before. Opening again cuts it back at the old customer and puts the new one there, so it
    // ends at one more; a plain push would give three.
    EXPECT_EQ(navigation->viewControllers().size(), before + 1);
    EXPECT_EQ(std::string(navigation->topViewController()->nibName()), QZWorkStatusDetailViewController::kCustomerDetailController);

    // A customer the server no longer has says so and opens nothing.
    navigation->popToViewController(screen.get(), false);
    service.on("GET", "/api/customer/12", failure("40012", "客户不存在"));
    screen->onViewAssociateCustomer();
    // The failed fetch shows the server's message in a box. The count of opened requests stays at
    // 2 and the report stays on top.
    ASSERT_TRUE(testsupport::runUntil([&] { return boxText() == "客户不存在"; }));
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(navigation->topViewController(), screen);
    // The factory refers to the local list opened, so it must not stay registered after the test.
    ScreenFactoryRegistry::unregisterFactory(QZWorkStatusDetailViewController::kCustomerDetailController);
}

TEST_F(QZWorkStatusDetailViewControllerTest, ACommentRowIsMeasuredAgainWhenItsTextChanges)
{
    service.on("GET", "/api/comments/list/withLog", ok(Json::array()));
    service.on("GET", "/api/reports/*", ok(detailDict("u2")));
    auto screen = open("r1");
    ASSERT_TRUE(testsupport::runUntil([&] { return shows("本周完成了三件事"); }));
    auto& table = *screen->myTableView();
    // The comments are the last section, so the row is found by counting back from the number of
    // sections. No history row appears for a single comment.
    const auto commentRow = platform::IndexPath::forRow(0, screen->numberOfSections(table) - 1);
    // The id is "c1" each time and only the text changes. A height remembered by id alone would
    // therefore be wrong after a change.
    const auto withText = [](const std::string& text) {
        return Json::array({ { { "id", "c1" }, { "content", text }, { "unread", "0" },
            { "createdByIdInfo", { { "id", "u2" }, { "fullname", "李四" } } } } });
    };
    std::string longText;
    for (int i = 0; i < 12; ++i)
        longText += "这是一条很长的评论，写满了好几行。";
    screen->setCommentData(withText("好的"));
    const double shortHeight = *screen->heightForRow(table, commentRow);
    // Asking twice for the same text must give the same height, whether it is measured again or
    // remembered.
    EXPECT_EQ(*screen->heightForRow(table, commentRow), shortHeight);
    screen->setCommentData(withText(longText));
    const double longHeight = *screen->heightForRow(table, commentRow);
    EXPECT_GT(longHeight, shortHeight);
    screen->setCommentData(withText("好的"));
    // Going back to the short text must bring the first height back, so the long text's height
    // can't stick to the row either.
    EXPECT_EQ(*screen->heightForRow(table, commentRow), shortHeight);
}

TEST_F(QZWorkStatusDetailViewControllerTest, TheReplyAndPraiseTabsMarkTheChosenOne)
{
    service.on("GET", "/api/comments/list/withLog", ok(commentsWith(5, 0)));
    service.on("GET", "/api/reports/*", ok(detailDict("u2", { { "commentCount", "5" }, { "likeCount", "2" } })));
    auto screen = open("r1");
    ASSERT_TRUE(commentsArrived(*screen, 5));
    ASSERT_TRUE(testsupport::runUntil([&] { return screen->likeCountsTextLabel()->text() == "2"; }));
    EXPECT_EQ(screen->commentCountsTextLabel()->text(), "5");
    const auto dark = platform::Color::rgb(29, 29, 29), light = platform::Color::rgb(170, 170, 170);
    // The line image is named after the screen width, rounded to a whole number. A width of 390
    // would give "details_line_praise-390w.png".
    const auto width = std::to_string(std::lround(platform::Screen::main().width()));
    struct Case {
        const char* name;
        const char* tab;
        // Praise comes first because the screen starts in reply mode. Both cases then make a real
        // change, and the second one shows that the way back works.
        bool praise;
    } cases[] = {
        { "praise", "QZWorkStatusDetail.praiseTab", true },
        { "reply", "QZWorkStatusDetail.replyTab", false },
    };
    auto& table = *screen->myTableView();
    const int rowsBefore = screen->numberOfRows(table, screen->numberOfSections(table) - 1);
    EXPECT_FALSE(screen->isPraiseMode());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings the fifth comment to the top first, so the tabs are tapped with the list scrolled
        // and not only from where the screen opened.
        screen->myTableView()->scrollToRow(platform::IndexPath::forRow(0, 4), platform::TableViewScrollPosition::Top, false);
        driver->settle();
        ASSERT_TRUE(driver->tap(c.tab));
        EXPECT_EQ(screen->isPraiseMode(), c.praise);
        // The chosen tab is dark and the other light, for its count as well as its title. The
        // title of the chosen tab is plain black, though, not the dark grey of the count.
        EXPECT_EQ(screen->commentCountsTextLabel()->textColor(), c.praise ? light : dark);
        EXPECT_EQ(screen->likeCountsTextLabel()->textColor(), c.praise ? dark : light);
        EXPECT_EQ(screen->replyTitle()->titleColor(), c.praise ? light : platform::Color::black());
        EXPECT_EQ(screen->praiseTitle()->titleColor(), c.praise ? platform::Color::black() : light);
        EXPECT_EQ(screen->tabLineImageName(), std::string("details_line_") + (c.praise ? "praise" : "reply") + "-" + width + "w.png");
        // The name alone would not show a missing picture, so the image is checked as well.
        EXPECT_TRUE(screen->tabLineImageView()->image());
        // Changing tabs must leave the rows of the last section as they were, in praise mode too.
        EXPECT_EQ(screen->numberOfRows(table, screen->numberOfSections(table) - 1), rowsBefore);
    }
}
