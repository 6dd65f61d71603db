/*
 * Tests a project's activity feed from its layout up to the screens it opens. The first test
 * measures frames without a table; the others share a fixture in which a fake service holds
 * numbered activities and their likers, and a delegator feeds them to a table on a pushed screen.
 * A reload is put off briefly, so a test asks for it, advances the virtual clock and then waits
 * for the reply to settle before it checks anything. Service handlers run on another thread, so
 * the state they share with the tests is guarded by the fixture's mutex. Single tests replace the
 * routes or the permission callbacks to reach paging, likes, the kept copy, the detail, the
 * composer and the picture viewer.
 */
#include "KanbanBoardScreenFixture.h"

#include <mutex>

#include "SDK/customViews/KVDUI.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionView.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactDetails1ViewController.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "media/viewer/VWImageSource.h"
#include "media/viewer/VWImageViewerViewController.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "projects/KVDActivityDetailVC.h"
#include "projects/KVDActivityTableViewDelegator.h"
#include "projects/KVDGetTextAndFileAndPhotoViewController.h"
#include "projects/KVDProjectActivityFram.h"
#include "tasks/KVDProjectActivity.h"

namespace projectclienttest {

namespace {

// Builds the service's form of activity n, with id "a" and the number, so that a test can tell
// from an id which entry it got. The keys in more are laid over the defaults and win, but they
// cannot take a key away.
Json activityJson(int n, Json more = Json::object())
{
    Json a { { "id", "a" + std::to_string(n) }, { "createdById", kColleague }, { "createdAt", "1765766400000" },
        { "createdByIdInfo", { { "id", kColleague }, { "fullname", "李雷" } } }, { "content", "第" + std::to_string(n) + "条动态" },
        { "commentCount", "0" } };
    for (auto& [key, value] : more.items())
        a[key] = value;
    return a;
}

std::shared_ptr<KVDProjectActivity> activityOf(const Json& json)
{
    return QRBModel::objectWithDictionary<KVDProjectActivity>(json);
}

// The addresses differ by index, so n pictures are n distinct entries.
Json pictures(int n)
{
    Json out = Json::array();
    for (int i = 0; i < n; ++i)
        out.push_back("http://files.example/p" + std::to_string(i));
    return out;
}

} // namespace

TEST(ActivityFrameTest, FramesFollowTheActivityAlone)
{
    // Expected heights are measured with the platform's own text layout, so the test holds
    // whatever the font's metrics are. The name starts 14 points down, and the rows below it are
    // counted from its bottom.
    const double nameHeight = platform::measureText("李雷", platform::Font::systemFont(14), 1000, 1).height;
    const double nameBottom = 14 + nameHeight;
    const double oneLine = platform::measureText("第1条动态", platform::Font::systemFont(15), 267).height;
    const std::string longText(600, 'x');
    const double longHeight = platform::measureText(longText, platform::Font::systemFont(15), 267).height;
    // Guards the "capped text" case: if the long text fitted within 116 points, that case would
    // pass without reaching the cap.
    ASSERT_GT(longHeight, 116);
    // One activity and the layout expected for it. Heights are 0 for a part that is absent, and
    // the strings are empty where nothing is to be said.
    struct Case {
        const char* name;
        Json more;
        double contentHeight;
        double gridY;      // below the name's bottom
        double gridWidth, gridHeight;
        double fileLine;
        const char* attachment;
        const char* explained;
    };
    // Text adds 13 points to its height, and empty text takes none. The grid follows after 14
    // points, or 28 when it has pictures. One picture is a 150 point square; several go four to a
    // row, with (267 - 3 * 5) / 4 = 63 points a side, so six need two rows of 63 + 5 + 63 = 131. A
    // single file shows its name, two show their count, and only pictures without text get a
    // sentence in place of the content.
    const Case cases[] = {
        { "text only", Json::object(), oneLine + 13, oneLine + 13 + 14, 267, 0, 0, "", "" },
        { "capped text", { { "content", longText } }, 116 + 13, 116 + 13 + 14, 267, 0, 0, "", "" },
        { "one picture", { { "content", "" }, { "attachments", pictures(1) } }, 0, 28, 150, 150, 0, "", "分享了图片" },
        { "three pictures", { { "attachments", pictures(3) } }, oneLine + 13, oneLine + 13 + 28, 267, 63, 0, "", "" },
        { "six pictures", { { "attachments", pictures(6) } }, oneLine + 13, oneLine + 13 + 28, 267, 131, 0, "", "" },
        { "two files",
          { { "newAttachments", Json::array({ { { "id", "f1" }, { "name", "方案.docx" } }, { { "id", "f2" }, { "name", "报价.xlsx" } } }) } },
          oneLine + 13, oneLine + 13 + 14, 267, 0, 26, "2个附件", "" },
        { "one file", { { "newAttachments", Json::array({ { { "id", "f1" }, { "name", "方案.docx" } } }) } }, oneLine + 13,
          oneLine + 13 + 14, 267, 0, 26, "方案.docx", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KVDProjectActivityFram frame(activityOf(activityJson(1, c.more)), 375);
        EXPECT_EQ(frame.userIconF, platform::Rect(14, 14, 30, 30));
        EXPECT_EQ(frame.contentLebelF.y(), nameBottom + 14);
        EXPECT_DOUBLE_EQ(frame.contentLebelF.height(), c.contentHeight);
        EXPECT_DOUBLE_EQ(frame.imageCollectionViewF.y(), nameBottom + c.gridY);
        EXPECT_DOUBLE_EQ(frame.imageCollectionViewF.width(), c.gridWidth);
        EXPECT_DOUBLE_EQ(frame.imageCollectionViewF.height(), c.gridHeight);
        EXPECT_EQ(frame.attachmentLabelContainerF.height(), c.fileLine);
        EXPECT_EQ(frame.attachmentText(), c.attachment);
        EXPECT_EQ(frame.projectActivity()->contentExplained().value_or(""), c.explained);
        // The bar with the two buttons begins where the file line ends. Without files that line
        // has height 0, so the bar moves up by itself.
        const double barY = frame.attachmentLabelContainerF.maxY();
        EXPECT_DOUBLE_EQ(frame.praiseLayoutF.y(), barY);
        // The button frames are relative to the bar, hence y = 0. They start at 195 and 109, which
        // leaves 109 + 72 = 181 and a gap of 14 between them.
        EXPECT_EQ(frame.commentButtonF, platform::Rect(267 - 72, 0, 72, 31));
        EXPECT_EQ(frame.praiseButtonF, platform::Rect(267 - 158, 0, 72, 31));
        EXPECT_DOUBLE_EQ(frame.cellHeight(), barY + 31);
        // The right end is at 375 - 36 - 14 = 325, whatever the width of the time's text.
        EXPECT_DOUBLE_EQ(frame.createTiemLabelF.maxX(), 375 - 36 - 14);
        EXPECT_DOUBLE_EQ(frame.createTiemLabelF.maxY(), nameBottom) << "bottom aligned with the name";
    }
}

// The feed of project p1 in a table, the service holding `total` activities
// and answering pages by offset, likes by its own state.
class ActivityFeedTest : public TaskScreenFixture {
public:
    void SetUp() override
    {
        TaskScreenFixture::SetUp();
        // Answers one page from total and likedBy. A missing offset counts as 0 and a missing
        // limit as 25; with 60 activities, offset 50 yields the last 10, and an offset past the
        // end an empty list.
        service.on("GET", "/api/projects/p1/posts", [this](const testsupport::FakeRestRequest& r) {
            std::lock_guard lock(mutex);
            const int offset = std::stoi(r.queryValue("offset").empty() ? "0" : r.queryValue("offset"));
            const int limit = std::stoi(r.queryValue("limit").empty() ? "25" : r.queryValue("limit"));
            Json items = Json::array();
            for (int i = offset; i < std::min(total, offset + limit); ++i) {
                Json likes = Json::array();
                for (const auto& liker : likedBy[i])
                    likes.push_back({ { "createdById", liker } });
                items.push_back(activityJson(i, { { "likeList", likes } }));
            }
            return testsupport::FakeRestReply::json({ { "status", "0" }, { "data", { { "items", items } } } });
        });
        // Works as a switch, as the client sends no wish to like or unlike: the current user is
        // removed if present and added if not. The id "a3" is cut to 3 to find the entry, so ids
        // have to be "a" and a number. The reply carries no likers, so the client has to learn the
        // outcome from another request.
        service.on("POST", "/api/likes", [this](const testsupport::FakeRestRequest& r) {
            std::lock_guard lock(mutex);
            const std::string id = r.json().value_or(Json()).value("objectId", "");
            auto& likers = likedBy[std::stoi(id.substr(1))];
            auto it = std::find(likers.begin(), likers.end(), std::string(kMe));
            if (it == likers.end())
                likers.push_back(kMe);
            else
                likers.erase(it);
            return testsupport::FakeRestReply::json({ { "status", "0" }, { "data", Json::object() } });
        });
        table = std::make_shared<platform::TableView>(platform::Rect(0, 64, 375, 603));
        screen = std::make_shared<platform::ViewController>();
        push(screen);
        screen->view()->addSubview(table);
        feed = std::make_shared<KVDActivityTableViewDelegator>();
        feed->setTableView(table);
        feed->setProjectId("p1");
        // Liking and commenting are allowed by default; the test about members takes both away
        // again.
        feed->canPraiseToActivity = [](const auto&) { return true; };
        feed->canCommentToActivity = [](const auto&) { return true; };
    }
    void TearDown() override
    {
        // The feed goes first, while the screen, the service and the clock set up by the base
        // fixture are still there.
        feed.reset();
        TaskScreenFixture::TearDown();
    }
    // Counts requests for the feed's pages alone; likes and details go to other paths.
    std::size_t postRequests() const
    {
        std::size_t n = 0;
        for (const auto& r : service.requests())
            n += r.path == "/api/projects/p1/posts";
        return n;
    }
    void showLoadMoreRow()
    {
        // The load-more row is the last one while there is more. A failed assertion here ends just
        // this helper, and the calling test carries on.
        ASSERT_TRUE(driver->scrollTableToRow(*table, platform::IndexPath::forRow(table->numberOfRows(0) - 1, 0)));
        driver->settle();
    }

    // Held by the service handlers and by a test that changes total or likedBy once requests may
    // be running.
    std::mutex mutex;
    int total = 60;
    // Who likes each activity, by its number. An entry comes into being empty when first looked
    // up.
    std::map<int, std::vector<std::string>> likedBy;
    std::shared_ptr<platform::TableView> table;
    std::shared_ptr<platform::ViewController> screen;
    std::shared_ptr<KVDActivityTableViewDelegator> feed;
};

TEST_F(ActivityFeedTest, PagesLoadToTheEndOnceEach)
{
    feed->setNeedReloadData();
    // Only 5 ms pass, less than the reload's delay, so the second call has to join the first
    // instead of adding a request. The next 20 ms are enough for it to go out.
    clock.advance(0.005);
    feed->setNeedReloadData();
    clock.advance(0.02);
    ASSERT_TRUE(settleUntil([&] { return feed->activities().size() == 25 && feed->hasMoreData(); }));
    EXPECT_EQ(postRequests(), 1u) << "two reloads 5 ms apart make one request";
    // 25 activities and the one extra row, which is there only as long as more can be loaded.
    EXPECT_EQ(table->numberOfRows(0), 26) << "and the load-more row";
    for (std::size_t pages = 2; pages <= 3; ++pages) {
        SCOPED_TRACE(pages);
        // Showing the load-more row can itself ask for the next page, and its
        // answer may come before the explicit ask below: then that ask fetches
        // the page after. Either way no offset may be asked twice.
        showLoadMoreRow();
        feed->loadMoreData();
        // At least, not exactly, this many, because the feed may already be a page ahead. The last
        // bound is min(75, 60) = 60.
        ASSERT_TRUE(settleUntil([&] { return feed->activities().size() >= std::min<std::size_t>(25 * pages, 60); }))
            << postRequests() << " pages asked, " << feed->activities().size() << " held";
    }
    EXPECT_FALSE(feed->hasMoreData()) << "the third page was short";
    EXPECT_EQ(table->numberOfRows(0), 60);
    // 60 activities are pages of 25, 25 and 10. The short page ends the paging, so no fourth
    // request goes out to find an empty one.
    EXPECT_EQ(postRequests(), 3u) << "each offset asked once";
    EXPECT_EQ(feed->activities()[59]->objectId(), "a59");
}

TEST_F(ActivityFeedTest, ALikeShowsTheServersStateAndMeasuresOnlyItsActivity)
{
    feed->setNeedReloadData();
    clock.advance(0.02);
    ASSERT_TRUE(settleUntil([&] { return feed->activities().size() == 25; }));
    // Noted after the first load, so that the difference later counts just the measuring caused by
    // the like.
    const std::size_t measured = feed->framesComputed();
    // Liked on another phone meanwhile: this screen still shows it unliked.
    {
        std::lock_guard lock(mutex);
        // The service now has two likers while the feed still holds none, so a tap meant as a like
        // takes the user's own like away and leaves the colleague's.
        likedBy[3] = { kMe, kColleague };
    }
    feed->togglePraiseForActivity(feed->activities()[3]);
    // A single liker is the sign that the service's answer is in: a guess made on the screen alone
    // would have counted the user, who must not be among them.
    ASSERT_TRUE(settleUntil([&] { return feed->frameFor("a3")->projectActivity()->likeListIds().size() == 1; }));
    EXPECT_FALSE(feed->frameFor("a3")->projectActivity()->praisedByCurUser()) << "the server unliked it";
    EXPECT_TRUE(driver->isShown(KVDActivityTableViewDelegator::kUnliked));
    // One frame is computed again, for a3; the other 24 activities keep theirs.
    EXPECT_EQ(feed->framesComputed(), measured + 1);

    clock.advance(2);
    feed->togglePraiseForActivity(feed->activities()[3]);
    ASSERT_TRUE(settleUntil([&] { return feed->frameFor("a3")->projectActivity()->praisedByCurUser(); }));
    EXPECT_TRUE(driver->isShown(KVDActivityTableViewDelegator::kLiked));
    // The second tap finds the user absent and adds him, which makes two with the colleague.
    EXPECT_EQ(feed->frameFor("a3")->projectActivity()->likeListIds().size(), 2u);
}

TEST_F(ActivityFeedTest, TheCachedFeedShowsFirstThenTheServers)
{
    feed->setNeedReloadData();
    clock.advance(0.02);
    ASSERT_TRUE(settleUntil([&] { return feed->activities().size() == 25; }));
    {
        std::lock_guard lock(mutex);
        total = 3;
    }
    // The new reply is held at the gate, so whatever the second feed shows before the release
    // cannot have come from the service.
    auto gate = testsupport::FakeRestGate::create();
    service.on("GET", "/api/projects/p1/posts", testsupport::FakeRestReply::heldBy(gate, testsupport::FakeRestReply::json({ { "status", "0" },
        { "data", { { "items", Json::array({ activityJson(100) }) } } } })));
    // A fresh delegator without a table: it shares nothing with the first but the project's id,
    // and its 25 activities have to come from the copy the first one left.
    auto again = std::make_shared<KVDActivityTableViewDelegator>();
    again->setProjectId("p1");
    again->setNeedReloadData();
    clock.advance(0.02);
    ASSERT_TRUE(settleUntil([&] { return again->activities().size() == 25; })) << "the kept copy at once";
    EXPECT_FALSE(again->hasMoreData()) << "a kept copy does not say there is more";
    gate->release();
    // The reply replaces the kept list instead of joining it, so 25 become 1. The id a100 lies
    // outside the first 60 and can only be the new reply's.
    ASSERT_TRUE(settleUntil([&] { return again->activities().size() == 1; }));
    EXPECT_EQ(again->activities()[0]->objectId(), "a100");
}

// The detail is one of the project's screens: its bar is green from the
// start and stays so when the post's reply arrives, naming its project or
// not, and turns blue again as it goes.
TEST_F(ActivityFeedTest, TheDetailBarStaysGreenWhateverTheReplySays)
{
    feed->setNeedReloadData();
    clock.advance(0.02);
    ASSERT_TRUE(settleUntil([&] { return feed->activities().size() == 25; }));
    // Without this callback's consent a tapped row is not certain to open the detail, so the test
    // gives it for every activity.
    feed->canPresentDetailPageForActivity = [](const auto&) { return true; };
    // The bar may be coloured by a gradient or by a plain tint; the gradient counts when there is
    // one.
    const auto barColour = [this] {
        const auto bar = navigation->navigationBar();
        return bar->gradientColors().empty() ? bar->tintColor() : bar->gradientColors().front();
    };
    struct Case {
        const char* name;
        Json more;
    } cases[] = {
        { "the reply names the project", { { "projectId", "p1" } } },
        { "the reply names no project", Json::object() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // By value: the screen may ask once more after the case (or the
        // test) is over, on the service's own thread.
        service.on("GET", "/api/projects/posts/a2", [more = c.more](const testsupport::FakeRestRequest&) {
            return testsupport::FakeRestReply::json({ { "status", "0" }, { "data", activityJson(2, more) } });
        });
        feed->didSelectRow(*table, platform::IndexPath::forRow(2, 0));
        driver->settle();
        auto detail = std::dynamic_pointer_cast<KVDActivityDetailVC>(top());
        ASSERT_TRUE(detail);
        // Read before the test waits for the post, so the colour has to come from how the detail
        // was opened and not from the reply's project id.
        EXPECT_EQ(barColour(), KVDGreen()) << "as it opens";
        // The content is the mark that the reply has been taken in; checking the colour earlier
        // could miss a change made by it.
        ASSERT_TRUE(settleUntil([&] { return detail->requestData().value("content", "") == "第2条动态"; }));
        EXPECT_EQ(barColour(), KVDGreen()) << "once the post is in";
        EXPECT_TRUE(detail->isProjectLook());
        navigation->popViewController(false);
        driver->settle();
        // Also the starting point for the next case: only from blue does its green prove anything.
        EXPECT_EQ(barColour(), QRBBlue()) << "blue again when it goes";
    }
}

} // namespace projectclienttest

namespace projectclienttest {

// Whitespace alone counts as no content and is turned down with a message, with the composer left
// open for another try. Real text is sent once and closes it.
TEST_F(ActivityFeedTest, APostOfBlanksIsRefusedAndTextIsPosted)
{
    routes.reply("POST", "/api/projects/posts/create", ProjectRoutes::success(Json::object()));
    auto composer = KVDActivityTableViewDelegator::postNewActivityForProjectOfId("p1");
    driver->settle();
    ASSERT_EQ(top(), composer);
    EXPECT_EQ(composer->title(), KVDActivityTableViewDelegator::kPostTitle);
    ASSERT_TRUE(driver->typeInto(composer->myTextView(), " \n "));
    ASSERT_TRUE(driver->tap("发布"));
    EXPECT_TRUE(driver->isShown("没有填写内容"));
    clock.advance(2);
    driver->settle();
    // Clears the blanks typed before; otherwise they could stand in front of the text in the body
    // compared below.
    composer->myTextView()->setText("");
    ASSERT_TRUE(driver->typeInto(composer->myTextView(), "首页上线了"));
    ASSERT_TRUE(driver->tap("发布"));
    clock.advance(1);
    ASSERT_TRUE(settleUntil([&] { return service.lastRequest() && service.lastRequest()->path == "/api/projects/posts/create"; }));
    // The whole body is compared, so an additional field fails the test as much as a missing one.
    EXPECT_EQ(service.lastRequest()->json().value_or(Json()), (Json { { "id", "p1" }, { "post", { { "content", "首页上线了" } } } }));
    ASSERT_TRUE(settleUntil([&] { return top() == screen; })) << "closed after the post";
}

} // namespace projectclienttest

namespace projectclienttest {

TEST_F(ActivityFeedTest, TheDetailLetsOnlyMembersCommentAndLike)
{
    feed->setNeedReloadData();
    clock.advance(0.02);
    ASSERT_TRUE(settleUntil([&] { return feed->activities().size() == 25; }));
    feed->canPresentDetailPageForActivity = [](const auto&) { return true; };
    // Set on the feed before the row is selected: the detail has no permissions of its own given
    // here and has to follow the feed's.
    feed->canPraiseToActivity = [](const auto&) { return false; };
    feed->canCommentToActivity = [](const auto&) { return false; };
    feed->didSelectRow(*table, platform::IndexPath::forRow(2, 0));
    driver->settle();
    auto detail = std::dynamic_pointer_cast<KVDActivityDetailVC>(top());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->shareId(), "a2");
    EXPECT_FALSE(detail->needRightBarButton());
    // Called directly, past any button, to show that the refusal sits in the action itself.
    detail->like();
    EXPECT_TRUE(driver->isShown(KVDActivityDetailVC::kNoPraise));
    clock.advance(2);
    detail->comment(std::nullopt, nullptr);
    EXPECT_TRUE(driver->isShown(KVDActivityDetailVC::kNoComment));
    clock.advance(2);
    driver->settle();
    EXPECT_EQ(top(), detail) << "no comment composer opened";
    // The message alone would not prove it, so the whole request log is searched for a like that
    // was sent anyway.
    for (const auto& request : service.requests())
        EXPECT_NE(request.path, "/api/likes") << "nothing liked";
}

} // namespace projectclienttest

namespace projectclienttest {

namespace {

// The first view of that type inside the view, depth first.
template<class T>
std::shared_ptr<T> firstInside(const std::shared_ptr<platform::View>& view)
{
    // The view itself may be the answer. It must not be null, since its subviews are read next, so
    // callers check the cell first; null comes back when nothing of the type is found.
    if (auto found = std::dynamic_pointer_cast<T>(view))
        return found;
    for (const auto& sub : view->subviews())
        if (auto found = firstInside<T>(sub))
            return found;
    return nullptr;
}

std::shared_ptr<VWImageViewerViewController> shownPictureViewer()
{
    // Null both when no viewer window is up and when the window's root is another kind of
    // controller, so the result also serves as a test for being closed.
    auto shown = VWImageViewerViewController::shownWindow();
    return shown ? std::dynamic_pointer_cast<VWImageViewerViewController>(shown->rootViewController()) : nullptr;
}

} // namespace

// The avatar of a known author opens that member's page through the
// profile router; one the activity does not name goes to the feed's own
// action. A tapped picture opens the viewer on it with all the activity's
// pictures, the ones past the grid's two rows too.
TEST_F(ActivityFeedTest, AvatarsOpenTheMemberPageAndPicturesTheViewer)
{
    // Opening a member goes through the screen registry, which outlives this test; the entry is
    // taken out again at the end.
    QZContactDetails1ViewController::registerScreen();
    Json anonymous = activityJson(1, { { "createdById", "" } });
    // activityJson names the colleague by default and an overlay cannot remove a key, so the
    // author's details are erased by hand.
    anonymous.erase("createdByIdInfo");
    service.on("GET", "/api/projects/p1/posts", testsupport::FakeRestReply::json({ { "status", "0" },
        { "data", { { "items", Json::array({ activityJson(0, { { "attachments", pictures(10) } }), anonymous }) } } } }));
    std::vector<std::string> tapped;
    feed->userTapBlock = [&tapped](const KVDActivityTableViewDelegator::Activity& a) { tapped.push_back(a->objectId()); };
    feed->setNeedReloadData();
    clock.advance(0.02);
    ASSERT_TRUE(settleUntil([&] { return feed->activities().size() == 2; }));
    driver->settle();

    struct AvatarCase {
        int row;
        const char* memberPage; // whose page opens, nullptr for none
        std::vector<std::string> heard;
    };
    // Row 0 has an author: the member page opens and the callback stays silent. Row 1 has none:
    // the callback hears "a1" and the screen does not change.
    const AvatarCase avatars[] = { { 0, kColleague, {} }, { 1, nullptr, { "a1" } } };
    for (const auto& c : avatars) {
        SCOPED_TRACE(c.row);
        tapped.clear();
        auto cell = table->cellForRow(platform::IndexPath::forRow(c.row, 0));
        ASSERT_TRUE(cell);
        auto avatar = firstInside<MLSCircleRemoteImageButton>(cell);
        ASSERT_TRUE(avatar);
        ASSERT_TRUE(driver->tap(avatar));
        driver->settle();
        EXPECT_EQ(tapped, c.heard);
        auto page = std::dynamic_pointer_cast<QZContactDetails1ViewController>(top());
        if (c.memberPage) {
            ASSERT_TRUE(page);
            ASSERT_TRUE(page->user());
            EXPECT_EQ(page->user()->userID(), c.memberPage);
            // The page is closed again because the next case expects the feed's screen on top.
            navigation->popViewController(false);
            driver->settle();
        } else {
            EXPECT_EQ(top(), screen);
        }
    }

    // The first picture, one in the second row and the last one the grid shows. The grid stops at
    // 8 of the 10 pictures, yet the viewer has to count all 10 and open at the tapped index.
    const int pictureTaps[] = { 0, 5, 7 };
    for (const int index : pictureTaps) {
        SCOPED_TRACE(index);
        auto cell = table->cellForRow(platform::IndexPath::forRow(0, 0));
        ASSERT_TRUE(cell);
        auto grid = firstInside<QZImageCollectionView>(cell);
        ASSERT_TRUE(grid);
        ASSERT_EQ(grid->images().size(), 8u) << "two rows of four";
        ASSERT_TRUE(driver->tap(std::static_pointer_cast<platform::View>(grid->images()[std::size_t(index)])));
        driver->settle();
        auto viewer = shownPictureViewer();
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->currentImageIndex(), index);
        EXPECT_EQ(viewer->imageSource()->numberOfImages(), 10);
        clock.advance(1); // the viewer ignores a back while it fades in
        viewer->back();
        clock.advance(1);
        driver->settle();
        // Gone before the next tap, so the next viewer found is a new one and not this one left
        // over.
        EXPECT_FALSE(shownPictureViewer());
    }
    ScreenFactoryRegistry::unregisterFactory(ScreenFactoryRegistry::kContactDetailsViewController);
}

} // namespace projectclienttest
