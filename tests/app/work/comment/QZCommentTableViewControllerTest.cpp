// The screen's header keeps comment lists by value: the full Json type first.
#include <nlohmann/json.hpp>

#include "work/comment/QZCommentTableViewController.h"

#include "CommentFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "work/comment/QRBCommentManager.h"
#include "work/comment/QZCommentTableViewCell.h"
#include "work/comment/QZComments.h"
#include "work/comment/QZGetTextAndFileAndPhotoViewController.h"
#include "work/comment/SystemCommentTableViewCell.h"

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// n comments c0..c(n-1) by 李四; the ones in `unread` are unread.
Json commentList(std::size_t n, std::vector<std::size_t> unread = {}, std::vector<std::size_t> logLines = {})
{
    Json list = Json::array();
    for (std::size_t i = 0; i < n; ++i) {
        // The mark is always written, "0" for read, because a comment without it would count as
        // unread and change how many are shown.
        const bool isUnread = std::find(unread.begin(), unread.end(), i) != unread.end();
        Json comment { { "id", "c" + std::to_string(i) }, { "content", "评论" + std::to_string(i) },
            { "createdAt", "1772442000000" }, { "unread", isUnread ? "1" : "0" },
            { "createdByIdInfo", { { "id", "u2" }, { "fullname", "李四" } } } };
        // These two marks turn a comment into a log line of type 1, which the screen draws with a
        // different row.
        if (std::find(logLines.begin(), logLines.end(), i) != logLines.end()) {
            comment["isSystemComment"] = "1";
            comment["systemCommentType"] = "1";
        }
        list.push_back(comment);
    }
    return list;
}

FakeRestReply okReply(const Json& data)
{
    // Status "0" is what the client takes as success; the failing replies in these tests use "1"
    // and a message.
    return FakeRestReply::json({ { "status", "0" }, { "message", "" }, { "data", data } });
}

} // namespace

class QZCommentTableViewControllerTest : public CommentFixture {
protected:
    // A plain screen that embeds the list under a header of its own, as the
    // task detail does.
    std::shared_ptr<QZCommentTableViewController> embed(const char* objectId = "t1", std::uint64_t permission = 1)
    {
        auto host = std::make_shared<platform::ViewController>();
        // The navigation stack holds the host and the host holds the list, so both stay alive
        // after this method returns.
        navigation->pushViewController(host, false);
        auto list = std::make_shared<QZCommentTableViewController>();
        host->addChildViewController(list);
        list->view()->setFrame(host->view()->bounds());
        host->view()->addSubview(list->view());
        list->setHeaderView(std::make_shared<platform::View>(platform::Rect(0, 0, 375, 120)));
        // Everything the list needs is set before refreshUI, which applies the permission to the
        // comment button. No comments are asked for yet; a test does that through load or
        // reloadComments.
        list->pageId = objectId;
        list->pageType = "103";
        list->customIAVmode = 7;
        list->basicPermission = permission;
        list->refreshUI();
        driver->settle();
        return list;
    }
    void load(const std::shared_ptr<QZCommentTableViewController>& list, const Json& comments)
    {
        service.on("GET", "/api/comments/list/withLog", okReply(comments));
        // Counted before the reload, since earlier loads in the same test have already used this
        // path.
        const auto before = requestsTo("/api/comments/list/withLog");
        list->reloadComments();
        ASSERT_TRUE(runUntil([&] { return requestsTo("/api/comments/list/withLog") > before; }));
        // The request going out does not mean its reply has been applied. The count alone is no
        // proof for an empty list, since 0 equals 0 from the start, so the placeholder must also
        // have come out of hiding. On a second load it is already visible and only a changed count
        // shows the new list, so successive lists in one test need different sizes.
        ASSERT_TRUE(runUntil([&] { return list->commentCount() == comments.size() && list->noCommentCell() && !list->noCommentCell()->isHidden(); }));
        driver->settle();
    }
    static double rowHeight(QZCommentTableViewController& list, int row)
    {
        // A row without a height of its own gives -1, which matches none of the expected heights.
        return list.heightForRow(*list.tableView(), { 0, row }).value_or(-1);
    }
    static std::vector<std::string> shownIds(const QZCommentTableViewController& list)
    {
        // Taken from the comments the list shows at the moment, so folded ones are missing.
        std::vector<std::string> ids;
        for (const auto& comment : list.visibleComments())
            ids.push_back(comment["id"].get<std::string>());
        return ids;
    }
};

TEST_F(QZCommentTableViewControllerTest, FoldsTheHistoryAboveTheUnreadCommentsAndThreeBefore)
{
    // The number shown is the unread count plus 3, at most all of them. With 10 comments and 2
    // unread, 5 are shown and 5 folded; with 7 and 4 unread, all 7 fit and there is no history
    // row. Only the number of unread comments counts: with c1 and c6 unread, the last five are c5
    // to c9, so c1 is folded although it is unread.
    struct Case {
        const char* name;
        Json comments;
        std::size_t shown;
        std::string historyText;   // "" for no history row
    } cases[] = {
        { "10, none unread", commentList(10), 3, "查看7条历史回复" },
        { "10, 2 unread wherever they stand", commentList(10, { 1, 6 }), 5, "查看5条历史回复" },
        { "7, 4 unread", commentList(7, { 0, 2, 4, 6 }), 7, "" },
        { "4, none unread", commentList(4), 3, "查看1条历史回复" },
        { "3", commentList(3), 3, "" },
        { "log lines count like comments", commentList(6, {}, { 4 }), 3, "查看3条历史回复" },
        { "no comment", Json::array(), 0, "" },
    };
    int caseNumber = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case its own object: a list of the same object would first
        // show the previous case's comments from the cache.
        const std::string objectId = "fold" + std::to_string(caseNumber++);
        auto list = embed(objectId.c_str());
        load(list, c.comments);
        auto& table = *list->tableView();
        ASSERT_EQ(list->visibleComments().size(), c.shown);
        // Two fixed rows stand before the comments: row 0 for the history and row 1 for the
        // placeholder. They exist even when unused and are then given height 0, so the first
        // comment shown is at row 2 in every case.
        EXPECT_EQ(table.numberOfRows(0), int(c.shown) + 2);
        // The shown ones are the last ones.
        if (c.shown) {
            EXPECT_EQ(shownIds(*list).back(), c.comments.back()["id"].get<std::string>());
        }
        EXPECT_EQ(list->needShowMoreCell(), !c.historyText.empty());
        EXPECT_EQ(rowHeight(*list, 0), c.historyText.empty() ? 0 : 44);
        EXPECT_EQ(rowHeight(*list, 1), c.comments.empty() ? 350 : 0);
        if (!c.historyText.empty()) {
            EXPECT_EQ(list->moreCommentLabel()->text(), c.historyText);
            EXPECT_EQ(list->moreCommentImageView()->accessibilityIdentifier(), "detail_icon_down");
            // The arrow follows the end of the text.
            EXPECT_GT(list->moreCommentImageView()->frame().origin.x, list->moreCommentLabel()->frame().origin.x + 9);
            // Selecting row 0 works as a switch: the first tap shows all comments and the second
            // folds back to the same number and text as before.
            list->didSelectRow(table, { 0, 0 });
            EXPECT_EQ(list->visibleComments().size(), c.comments.size());
            EXPECT_EQ(list->moreCommentLabel()->text(), "隐藏历史回复");
            EXPECT_EQ(list->moreCommentImageView()->accessibilityIdentifier(), "detail_icon_up");
            EXPECT_EQ(rowHeight(*list, 0), 44) << "the row stays so the user can fold again";
            list->didSelectRow(table, { 0, 0 });
            EXPECT_EQ(list->visibleComments().size(), c.shown);
            EXPECT_EQ(list->moreCommentLabel()->text(), c.historyText);
        } else if (c.shown) {
            // Tapping the empty history row folds nothing.
            list->didSelectRow(table, { 0, 0 });
            EXPECT_EQ(list->visibleComments().size(), c.shown);
        }
        // The host of this case leaves the stack, so the next case starts from the empty root
        // screen again.
        navigation->popToRootViewController(false);
        driver->settle();
    }
}

TEST_F(QZCommentTableViewControllerTest, RowsUseTheCommentOrLogRowAndTheUnreadStateSurvivesAReload)
{
    // The list is on the screen here but has asked for nothing yet, so it cannot know whether
    // there are comments.
    auto list = embed();
    EXPECT_TRUE(list->noCommentCell()->isHidden()) << "no placeholder before the first list";
    // A comment without "unread" counts as unread.
    Json comments = commentList(5, {}, { 3 });
    // ...so with one unread among five, four show: c1 to c4.
    comments[0].erase("unread");
    load(list, comments);
    auto& table = *list->tableView();
    EXPECT_EQ(shownIds(*list), (std::vector<std::string> { "c1", "c2", "c3", "c4" }));
    EXPECT_TRUE(std::dynamic_pointer_cast<QZCommentTableViewCell>(list->cellForRow(table, { 0, 2 })));
    // Row 4 is the third comment shown, after the two fixed rows. With c0 folded that is c3, the
    // log line.
    auto logRow = list->cellForRow(table, { 0, 4 });
    EXPECT_TRUE(std::dynamic_pointer_cast<SystemCommentTableViewCell>(logRow));
    EXPECT_TRUE(logRow->clipsToBounds());
    // Each kind of row measures itself, so the list has to ask the class that also draws the row.
    // Using the other one would cut the text or leave a gap.
    EXPECT_EQ(rowHeight(*list, 4), SystemCommentTableViewCell::heightWithComment(std::make_shared<QZComments>(comments[3])));
    EXPECT_EQ(rowHeight(*list, 2), QZCommentTableViewCell::cellSizeWithComment(std::make_shared<QZComments>(comments[1])).height);

    // Opened history stays open through a reload.
    load(list, commentList(8));
    // Of the 8 comments only 3 are shown until this call opens the history. The following load
    // brings 9, and all of them must be visible without a second call.
    list->toggleShowAllComments();
    load(list, commentList(9));
    EXPECT_TRUE(list->isShowAllComments());
    EXPECT_EQ(list->visibleComments().size(), 9u);
}

TEST_F(QZCommentTableViewControllerTest, AFailedRefreshKeepsTheCachedCommentsAndShowsTheMessageForASecond)
{
    // Stored before the list is embedded, under the same id and kind that embed sets, so that the
    // reload finds it.
    QRBCommentManager::saveLocalCommentInfo("t1", "103", commentList(2).dump());
    service.on("GET", "/api/comments/list/withLog", FakeRestReply::json({ { "status", "1" }, { "message", "服务器忙" } }));
    auto list = embed();
    list->reloadComments();
    ASSERT_TRUE(runUntil([&] { return driver->findText("服务器忙") != nullptr; }));
    EXPECT_EQ(list->commentCount(), 2u);
    // Two comments are fewer than the three kept in view, so nothing is folded and both appear.
    EXPECT_EQ(shownIds(*list), (std::vector<std::string> { "c0", "c1" }));
    // The message goes away by the virtual clock, which has to pass its one second; the screen is
    // then settled so that the removal has taken effect.
    clock.advance(1.1);
    driver->settle();
    EXPECT_FALSE(driver->findText("服务器忙"));

    // Without an id or a kind nothing is asked.
    const auto before = service.requestCount();
    list->pageId.clear();
    list->reloadComments();
    driver->settle();
    EXPECT_EQ(service.requestCount(), before);
}

TEST_F(QZCommentTableViewControllerTest, TheButtonFollowsThePermissionAndAReplyCarriesTheCommentAndItsAuthor)
{
    auto list = embed("t1", 0);
    EXPECT_TRUE(list->postNewCommentButton()->isHidden());
    // Changing the permission alone does not touch the button; it appears with the refreshUI that
    // follows.
    list->basicPermission |= QZCommentTableViewController::kPermissionComment;
    list->refreshUI();
    EXPECT_FALSE(list->postNewCommentButton()->isHidden());
    // The table has to give up some height to make room for the button.
    EXPECT_LT(list->tableView()->frame().size.height, list->view()->bounds().size.height);

    load(list, commentList(2));
    int successes = 0;
    list->commentSuccessBlock = [&] { ++successes; };
    service.on("POST", "/api/comments", okReply({ { "id", "c9" } }));
    // Row 3 is the second comment, c1, after the two fixed rows. Nothing is folded, as the list
    // has only two comments.
    auto row = std::dynamic_pointer_cast<QZCommentTableViewCell>(list->cellForRow(*list->tableView(), { 0, 3 }));
    ASSERT_TRUE(row && row->commentBlock);
    row->commentBlock();
    driver->settle();
    auto composer = std::dynamic_pointer_cast<QZGetTextAndFileAndPhotoViewController>(driver->topController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->customIAVmodes(), 7);
    ASSERT_TRUE(driver->typeInto(composer->myTextView(), "收到"));
    clock.advance(1);
    // Taken before the send, because the list has already been loaded once and only a further
    // request shows that it was refreshed.
    const auto listsBefore = requestsTo("/api/comments/list/withLog");
    ASSERT_TRUE(driver->tap("发送"));
    clock.advance(0.2);
    ASSERT_TRUE(runUntil([&] { return requestsTo("/api/comments") == 1; }));
    const Json body = *lastBodyTo("/api/comments");
    EXPECT_EQ(body["commentToId"], "c1");
    // The author comes from createdByIdInfo of the comment, not from the user who is signed in.
    EXPECT_EQ(body["replyToId"], "u2");
    EXPECT_EQ(body["objectId"], "t1");
    EXPECT_EQ(body["objectType"], "103");
    // The list loads again and tells the embedding screen.
    ASSERT_TRUE(runUntil([&] { return successes == 1 && requestsTo("/api/comments/list/withLog") > listsBefore; }));

    // A new comment from the button carries neither.
    driver->settle();
    // The first composer is closed here, so that topController below returns the new one.
    navigation->dismissViewController(false);
    driver->settle();
    ASSERT_TRUE(driver->tap(list->postNewCommentButton()));
    driver->settle();
    composer = std::dynamic_pointer_cast<QZGetTextAndFileAndPhotoViewController>(driver->topController());
    ASSERT_TRUE(composer);
    ASSERT_TRUE(driver->typeInto(composer->myTextView(), "新评论"));
    clock.advance(1);
    ASSERT_TRUE(driver->tap("发送"));
    clock.advance(0.2);
    // The count includes the reply sent before, so the new comment is the second request.
    ASSERT_TRUE(runUntil([&] { return requestsTo("/api/comments") == 2; }));
    EXPECT_FALSE(lastBodyTo("/api/comments")->contains("commentToId"));
}

TEST_F(QZCommentTableViewControllerTest, ADeletedCommentLeavesTheListAndTheCacheWithoutARequest)
{
    auto list = embed();
    load(list, commentList(3));
    // Taken after the load, so that it covers only the deletions.
    const auto before = service.requestCount();
    list->deleteCommentFromLocal("c1");
    EXPECT_EQ(shownIds(*list), (std::vector<std::string> { "c0", "c2" }));
    // The load has put the server's three comments into the cache, and the deletion must shorten
    // that list too; otherwise c1 would come back with the next cached answer.
    EXPECT_EQ(QRBCommentManager::loadLocalCommentInfo("t1", "103")->size(), 2u);
    // An unknown id and an object without a cached list change nothing.
    list->deleteCommentFromLocal("c7");
    // The list still shows c0, but nothing is cached for t2. The deletion goes by the cached list
    // of the current id, so the comments on the screen stay at 2.
    list->pageId = "t2";
    list->deleteCommentFromLocal("c0");
    EXPECT_EQ(list->commentCount(), 2u);
    EXPECT_EQ(service.requestCount(), before);
}
