/*
 * Puts the like bar into a pushed screen, taps it through the driver and checks what a user would
 * see: the count line, the picture on the button, the message box and the sheet of likers. Likes
 * go to the fake service through a single route, so the tests set its reply and count the requests
 * made to it. Message boxes run on the fixture's clock, which a test has to move on before a box
 * disappears.
 */
#include "tasks/QZWorkDetailLikeView.h"

#include "app/tasks/TaskScreenFixture.h"
#include "SDK/customViews/QZProfileIconListViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "tasks/QRBTask.h"

using namespace projectclienttest;

namespace {

class QZWorkDetailLikeViewTest : public TaskScreenFixture {
protected:
    // A plain screen that embeds the bar as the task detail does.
    std::shared_ptr<QZWorkDetailLikeView> embed(const std::shared_ptr<QRBTask>& task)
    {
        auto host = std::make_shared<platform::ViewController>();
        push(host);
        auto bar = QZWorkDetailLikeView::viewFromNib();
        bar->masterViewController = host;
        // Below the navigation bar, as in the task detail's stack.
        bar->setFrame({ 0, 200, bar->frame().size.width, QZWorkDetailLikeView::kHeight });
        host->view()->addSubview(bar);
        bar->isQRBTask = true;
        bar->setTask(task);
        driver->settle();
        return bar;
    }
    // Builds a like list in the server's form, where each entry wraps the person in
    // createdByIdInfo. No ids give an empty list.
    static Json likers(std::vector<std::string> ids)
    {
        Json list = Json::array();
        for (const auto& id : ids)
            list.push_back({ { "createdByIdInfo", personJson(id) } });
        return list;
    }
    // Counts over the whole test, so callers note the number first and compare the difference.
    std::size_t likeRequests() const
    {
        std::size_t n = 0;
        for (const auto& request : service.requests())
            n += request.method == "POST" && request.path == "/api/likes";
        return n;
    }
    void goneAfterTheBox(const std::string& text)
    {
        // Moves the clock one second, the fade and a little more, so the box is gone without any
        // real waiting.
        clock.advance(1 + AlertBox::kFadeSeconds + 0.1);
        driver->settle();
        EXPECT_FALSE(driver->isShown(text));
    }
};

// Taps twice for each kind of task, to like and to unlike. Both taps use the same request, so the
// word and the picture have to come from the state the bar was in.
TEST_F(QZWorkDetailLikeViewTest, LikingAndUnlikingShowsTheWordAndThePictureOfTheTasksKind)
{
    struct Case {
        const char* name;
        Json more;
        // Just the liked picture depends on the kind of task; the unliked one is the same for
        // both.
        const char* likedImage;
    } cases[] = {
        { "project task", { { "projectId", "p1" } }, "project_task_like_sel.png" },
        { "other task", Json::object(), "likeIcon_selected.png" },
    };
    // The reply carries no data, so the new count of 1 has to be worked out on the client's side.
    routes.reply("POST", "/api/likes", testsupport::ProjectRoutes::success(Json()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = taskOf(taskJson("t1", kColleague, {}, {}, c.more));
        auto bar = embed(task);
        EXPECT_EQ(bar->likeCountLabel()->text(), "0人赞过");
        EXPECT_EQ(bar->likeImageName(), "likeIcon.png");

        const auto before = likeRequests();
        ASSERT_TRUE(driver->tap(bar->likeButton())) << driver->dump();
        ASSERT_TRUE(waitForText(QZWorkDetailLikeView::kLiked));
        EXPECT_EQ(likeRequests(), before + 1);
        EXPECT_EQ(service.requests().back().json()->value("objectId", ""), "t1");
        EXPECT_EQ(service.requests().back().json()->value("objectType", ""), "103");
        EXPECT_EQ(bar->likeImageName(), c.likedImage);
        EXPECT_EQ(bar->likeCountLabel()->text(), "1人赞过");
        // The first box has to be gone before the next tap, so that the word found afterwards
        // belongs to the unliking.
        goneAfterTheBox(QZWorkDetailLikeView::kLiked);

        ASSERT_TRUE(driver->tap(bar->likeButton()));
        ASSERT_TRUE(waitForText(QZWorkDetailLikeView::kUnliked));
        EXPECT_EQ(bar->likeImageName(), "likeIcon.png");
        EXPECT_EQ(bar->likeCountLabel()->text(), "0人赞过");
        goneAfterTheBox(QZWorkDetailLikeView::kUnliked);
        // Removes this round's screen, so the next round starts from the root with a new bar.
        navigation->popToRootViewController(false);
        driver->settle();
    }
}

// Three ways for a toggle to fail: no network, a refusal by the server, and a task without an id.
// The first is silent and the others show a message; in the first two the picture must stay as it
// was.
TEST_F(QZWorkDetailLikeViewTest, AFailedOrOfflineToggleChangesNothing)
{
    // The user is already among the likers, so the bar starts as liked and a wrong change would
    // show as an unlike.
    auto task = taskOf(taskJson("t1", kColleague, {}, {}, { { "likeList", likers({ kMe }) } }));
    auto bar = embed(task);
    EXPECT_EQ(bar->likeImageName(), "likeIcon_selected.png");

    // Offline: nothing changes and the box says nothing.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    ASSERT_TRUE(driver->tap(bar->likeButton()));
    driver->settle();
    EXPECT_EQ(bar->likeImageName(), "likeIcon_selected.png");
    EXPECT_EQ(bar->likeCountLabel()->text(), "1人赞过");
    EXPECT_FALSE(driver->isShown(QZWorkDetailLikeView::kUnliked));
    // Lifts the override, so that the next tap reaches the service and its refusal.
    platform::Reachability::shared().setOverride(std::nullopt);

    // A refusal with a message: the message, nothing else.
    routes.reply("POST", "/api/likes", testsupport::ProjectRoutes::failure("50001", "点赞失败"));
    ASSERT_TRUE(driver->tap(bar->likeButton()));
    ASSERT_TRUE(waitForText("点赞失败"));
    EXPECT_EQ(bar->likeImageName(), "likeIcon_selected.png");
    goneAfterTheBox("点赞失败");

    // A task without an id is refused before any request.
    const auto before = likeRequests();
    bar->setTask(taskOf(taskJson("", kColleague)));
    ASSERT_TRUE(driver->tap(bar->likeButton()));
    ASSERT_TRUE(waitForText(KVDProjectManager::kCheckFailed));
    EXPECT_EQ(likeRequests(), before);
}

// The count line opens the sheet when somebody has liked the task and does nothing at zero. Both
// halves use the same bar, so this also shows that a new task replaces the old likers.
TEST_F(QZWorkDetailLikeViewTest, TheLikersLineOpensTheSheetOfLikersWhenThereAreAny)
{
    auto bar = embed(taskOf(taskJson("t1", kColleague)));
    ASSERT_TRUE(driver->tap(bar->likeCountLabel()));
    driver->settle();
    EXPECT_FALSE(driver->find<QZProfileIconListViewController>()) << "nobody liked it";

    bar->setTask(taskOf(taskJson("t1", kColleague, {}, {}, { { "likeList", likers({ kMe, kColleague, "3005" }) } })));
    EXPECT_EQ(bar->likeCountLabel()->text(), "3人赞过");
    ASSERT_TRUE(driver->tap(bar->likeCountLabel()));
    driver->settle();
    ASSERT_TRUE(driver->isShown("3人赞过") || driver->findTextContaining("3人赞过"));
    // The sheet is looked for among the children of the top controller, since it is not pushed.
    // The list may be empty, in which case back() must not be called, and the cast gives null for
    // any other kind of child.
    auto sheet = std::dynamic_pointer_cast<QZProfileIconListViewController>(navigation->topViewController()->childViewControllers().empty()
            ? nullptr
            : navigation->topViewController()->childViewControllers().back());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->titleLabel()->text(), "3人赞过");
    EXPECT_EQ(sheet->titleForSection(0), "");
}

} // namespace
