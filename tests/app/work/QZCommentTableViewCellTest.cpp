/*
 * Checks a comment row through its long-press menu, its delete request and the placing of its
 * parts. A row is reused for several comments, with setComment called before each action or
 * measurement because both depend on the comment it shows. Deleting goes to the fake server first,
 * and the owner's deleteLocalCache block hears of it only after success. The layout cases compare
 * frames with one another and with the row's own constants, so they hold whatever size the text
 * takes.
 */
#include "work/comment/QZCommentTableViewCell.h"

#include <nlohmann/json.hpp>

#include "SDK/customViews/CopyableLabel/WQCopyableLabel.h"
#include "SDK/customViews/attachments/FileAndSmallPhotoListView.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/ui/MenuController.h"
#include "app/work/FeedFixture.h"
#include "work/comment/QZComments.h"

using testsupport::FakeRestReply;

namespace {

// The slash in the id "c/1" makes the delete path show whether ids are encoded. extra is merged
// last, so its keys would replace the ones set here.
std::shared_ptr<QZComments> rowComment(const char* authorId, const char* content, Json extra = Json::object())
{
    Json dict { { "id", "c/1" }, { "content", content }, { "createdByIdInfo", { { "id", authorId }, { "fullname", "某人" } } } };
    dict.update(extra);
    return std::make_shared<QZComments>(dict);
}

} // namespace

class QZCommentTableViewCellTest : public FeedFixture {
protected:
    void TearDown() override
    {
        // The menu controller is shared by all tests, so a menu left open by a failed check would
        // still be visible in the next one.
        platform::MenuController::shared().setMenuVisible(false);
        FeedFixture::TearDown();
    }
};

TEST_F(QZCommentTableViewCellTest, OffersCopyForTextAndDeleteOnlyToTheAuthor)
{
    // The two titles hang on separate conditions: text gives "复制", and being the author gives
    // "删除". In the last row both ids are empty and therefore equal, yet that must not count as
    // authorship.
    struct Case {
        const char* name;
        const char* me;
        const char* author;
        const char* content;
        std::vector<std::string> titles;
    } cases[] = {
        { "own comment", "u1", "u1", "好的", { "复制", "删除" } },
        { "someone else's", "u1", "u2", "好的", { "复制" } },
        { "someone else's, empty", "u1", "u2", "", {} },
        { "own, empty", "u1", "u1", "", { "删除" } },
        { "no user, no author", "", "", "好的", { "复制" } },
    };
    auto row = QZCommentTableViewCell::create();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QZUser::currentUser().setUserId(std::string(c.me));
        row->setComment(rowComment(c.author, c.content));
        EXPECT_EQ(row->handleLongPress(), c.titles);
        EXPECT_EQ(platform::MenuController::shared().isMenuVisible(), !c.titles.empty());
        // Hidden by hand so that the next row's visibility comes from its own long press; the row
        // with no titles relies on this.
        platform::MenuController::shared().setMenuVisible(false);
    }
    row->setComment(rowComment("u2", "抄给你"));
    row->handleCopyClick();
    EXPECT_EQ(platform::Pasteboard::general().string(), "抄给你");
}

TEST_F(QZCommentTableViewCellTest, DeletesOnTheServerThenTellsTheOwner)
{
    auto row = QZCommentTableViewCell::create();
    row->setComment(rowComment("u1", "删掉我"));

    // Without an owner's block nothing is sent.
    row->makeDeleteAction();
    EXPECT_EQ(service.requestCount(), 0u);

    std::vector<std::string> removed;
    row->deleteLocalCache = [&](const std::string& id) { removed.push_back(id); };
    service.on("DELETE", "/api/comments/*", failure("50000", "删除失败了"));
    row->makeDeleteAction();
    ASSERT_TRUE(testsupport::runUntil([&] { return service.requestCount() == 1; }));
    EXPECT_EQ(service.lastRequest()->rawPath, "/api/comments/c%2F1");
    // The request is counted before its reply has been dealt with, so a second wait, for the box,
    // is needed before an empty removed list means anything.
    ASSERT_TRUE(testsupport::runUntil([&] { return boxText() == "删除失败了"; }));
    EXPECT_TRUE(removed.empty());

    service.on("DELETE", "/api/comments/*", ok(Json::object()));
    row->makeDeleteAction();
    ASSERT_TRUE(testsupport::runUntil([&] { return removed.size() == 1; }));
    EXPECT_EQ(removed[0], "c/1");

    // A comment without an id sends nothing.
    row->setComment(std::make_shared<QZComments>(Json { { "content", "x" } }));
    row->makeDeleteAction();
    // Still two, the failed delete and the accepted one.
    EXPECT_EQ(service.requestCount(), 2u);
}

TEST_F(QZCommentTableViewCellTest, PlacesTheScopeLineAndKeepsPicturesBelowIt)
{
    // The same people are named on both comments; only the announcement flag changes the ending,
    // from "抄送范围" to "可见范围".
    const Json added { { "validAtInfo", { { { "id", "u2" }, { "fullname", "李四" } }, { { "id", "u3" }, { "fullname", "王五" } } } } };
    auto onPost = rowComment("u2", "加人", added);
    EXPECT_EQ(QZCommentTableViewCell::scopeChangeText(*onPost), "将李四、王五加入抄送范围");
    auto onAnnouncement = rowComment("u2", "加人", added);
    onAnnouncement->setIsAnnoucement(true);
    EXPECT_EQ(QZCommentTableViewCell::scopeChangeText(*onAnnouncement), "将李四、王五加入可见范围");

    Json withPictures = added;
    withPictures["attachments"] = { "http://127.0.0.1:1/i/1", "http://127.0.0.1:1/i/2" };
    auto row = QZCommentTableViewCell::create();
    row->setComment(rowComment("u2", "短", withPictures));
    const auto scope = row->addScopeView()->frame();
    EXPECT_GT(scope.size.height, 0);
    // Two lower bounds apply to the grid: a fixed floor, which matters when the text is as short
    // as here, and 10 points below the scope line, which matters once the text pushes that line
    // down.
    EXPECT_GE(row->fileAndSmallPhotoListView()->frame().origin.y, QZCommentTableViewCell::kGridFloorWithScope);
    EXPECT_GE(row->fileAndSmallPhotoListView()->frame().origin.y, scope.maxY() + 10);

    // The height is worked out without a row, so it is compared with a real one: the cell must
    // reach at least 12 points below the scope line or the line would be cut off.
    const auto size = QZCommentTableViewCell::cellSizeWithComment(rowComment("u2", "短", added));
    row->setComment(rowComment("u2", "短", added));
    EXPECT_GE(size.height, row->addScopeView()->frame().maxY() + 12);

    // An empty text with pictures: the grid takes the text's place.
    row->setComment(rowComment("u2", "", Json { { "attachments", { "http://127.0.0.1:1/i/1" } } }));
    EXPECT_EQ(row->fileAndSmallPhotoListView()->frame().origin.y, row->contentRTLabel()->frame().origin.y + 3);
}
