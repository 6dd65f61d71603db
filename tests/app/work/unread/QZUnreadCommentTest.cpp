/*
 * Checks notices about comments at three levels: reading one from JSON, laying out its row, and
 * the screen that pages, refreshes, replies and opens posts. The row tests compare
 * getHeightByContent, which measures a notice without showing it, with the frame of a row built by
 * rowFor; the two have to agree. The screen tests answer requests by offset from a fake service
 * and hold replies back with gates where the order matters. notice(n) ties comment c<n> to post
 * p<n>, so ids alone tell which rows are there and in what order.
 */
#include "work/unread/QZUnreadComment.h"
#include "work/unread/QZUnreadCommentTableViewCell.h"
#include "work/unread/QZUnreadCommentViewController.h"

#include <nlohmann/json.hpp>

#include "app/work/FeedFixture.h"
#include "SDK/customViews/LayoutAids/LoadMoreCell.h"
#include "SDK/customViews/LayoutAids/QZStackView.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "SDK/customViews/PullRefreshTableView.h"
#include "baseViewController/QZGetTextViewController.h"
#include "contacts/Contact.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "work/comment/QZGetTextAndFileAndPhotoViewController.h"
#include "work/detailPage/ShareDetailVC.h"

using testsupport::FakeRestGate;
using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace {

Json person(const char* id, const char* name)
{
    return { { "id", id }, { "fullname", name } };
}

// A notice of 李四's comment c<n> on the post p<n> of 张三.
Json notice(int n, Json extra = Json::object(), const char* objectType = "105")
{
    Json dict { { "commentId", "c" + std::to_string(n) }, { "objectId", "p" + std::to_string(n) },
        { "objectType", objectType }, { "sourceId", "u2" }, { "sourceIdInfo", person("u2", "李四") },
        { "commentContent", "评论" + std::to_string(n) }, { "postShortCut", "帖子" + std::to_string(n) },
        { "postCreatorId", "u1" }, { "postCreatorIdInfo", person("u1", "张三") }, { "unread", "1" },
        { "createdAt", "1772442000000" } };
    // Members in extra replace the defaults, so a test names only what differs. A null in extra is
    // stored as null; it does not remove the member.
    dict.update(extra);
    return dict;
}

// Ids run from first to first + count - 1. A count of 0 gives an empty items array, not a missing
// one.
Json page(int first, int count, const char* objectType = "105")
{
    Json items = Json::array();
    for (int i = first; i < first + count; ++i)
        items.push_back(notice(i, Json::object(), objectType));
    return { { "items", items } };
}

// The row's frame has its height when this returns, as setComment has already laid it out; the
// tests read it without settling anything.
std::shared_ptr<QZUnreadCommentTableViewCell> rowFor(const Json& dict)
{
    auto cell = QZUnreadCommentTableViewCell::create();
    cell->setComment(std::make_shared<QZUnreadComment>(dict));
    return cell;
}

// Compares pointers, not contents: a row can have a label that it leaves out of its stack, and
// that is what the tests look for.
bool inStack(const QZUnreadCommentTableViewCell& cell, const std::shared_ptr<platform::View>& part)
{
    const auto& views = cell.linearScrollView()->views();
    return std::find(views.begin(), views.end(), part) != views.end();
}

Json noticeFiles(int n)
{
    Json list = Json::array();
    for (int i = 0; i < n; ++i)
        list.push_back({ { "id", "f" + std::to_string(i) }, { "name", "文件" + std::to_string(i) + ".pdf" } });
    return list;
}

} // namespace

// --- The notice ---

TEST(QZUnreadCommentModel, MissingNullOrOddMembersReadAsTheDefaults)
{
    struct Case {
        const char* name;
        Json dict;
        // An empty text is not a missing one: a postShortCut of "" stays "", while null or an
        // object gives the default title. The number 42 in objectId is read as "42".
        std::string reply, title, postId;
        // unread holds for the number 1 and the text "2", and not for "0", null or "yes".
        // hasTarget needs commentToContent to be a text, even an empty one; null does not count.
        bool unread, hasTarget;
        // Only texts count as images: of "a", 1, null and "b" two remain.
        std::size_t images;
    } cases[] = {
        { "nothing", Json::object(), "同事回复", "同事圈分享", "", false, false, 0 },
        { "nulls", { { "commentContent", nullptr }, { "postShortCut", nullptr }, { "objectId", nullptr },
                       { "unread", nullptr }, { "commentToContent", nullptr }, { "commentAttachments", nullptr },
                       { "sourceIdInfo", nullptr } },
            "同事回复", "同事圈分享", "", false, false, 0 },
        { "other kinds", { { "commentContent", Json::array() }, { "postShortCut", { { "a", 1 } } }, { "objectId", 42 },
                             { "unread", "yes" }, { "commentAttachments", { "a", 1, nullptr, "b" } },
                             { "sourceIdInfo", "u2" }, { "commentAtUserInfo", "u3" } },
            "同事回复", "同事圈分享", "42", false, false, 2 },
        { "present values", { { "commentContent", "好" }, { "postShortCut", "" }, { "objectId", "p1" }, { "unread", 1 },
                                { "commentToContent", "" } },
            "好", "", "p1", true, true, 0 },
        { "unread as text", { { "unread", "0" } }, "同事回复", "同事圈分享", "", false, false, 0 },
        { "unread as digits", { { "unread", "2" } }, "同事回复", "同事圈分享", "", true, false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QZUnreadComment notice(c.dict);
        EXPECT_EQ(notice.commenterReply(), c.reply);
        EXPECT_EQ(notice.postTitle(), c.title);
        EXPECT_EQ(notice.postId(), c.postId);
        EXPECT_EQ(notice.unread(), c.unread);
        EXPECT_EQ(notice.hasTargetReply(), c.hasTarget);
        EXPECT_EQ(notice.commenterImages().size(), c.images);
        // A user object is there even when sourceIdInfo is missing, null or a plain string.
        ASSERT_TRUE(notice.commenterUser());
        // One case gives commentAtUserInfo as the text "u3", which reads as no mentions at all.
        EXPECT_TRUE(notice.commenterAtUser().empty());
        // The row takes any of them without trouble.
        EXPECT_GT(QZUnreadCommentTableViewCell::getHeightByContent(std::make_shared<QZUnreadComment>(c.dict)), 0);
    }
    // Not even a dictionary.
    const QZUnreadComment odd(Json::array({ 1, 2 }));
    EXPECT_EQ(odd.commenterReply(), "同事回复");
}

// Notices read one after another share the people they have in common;
// each still names its own, whatever the notices before it named.
TEST(QZUnreadCommentModel, EachNoticeNamesItsOwnPeopleWhateverWasReadBefore)
{
    // The same two people change roles from case to case, so a person carried over from an earlier
    // notice or taken for the wrong role would show as a wrong name.
    const Json someone = person("u2", "李四"), other = person("u3", "王五");
    const Json mentions = Json::array({ person("u4", "赵六") });
    const struct {
        const char* name;
        Json members;
        std::string commenter, postAuthor, target;
        std::size_t mentioned;
    } cases[] = {
        { "first", { { "sourceIdInfo", someone }, { "commentToUserIdInfo", other }, { "commentAtUserInfo", mentions } },
            "李四", "", "王五", 1 },
        { "the same again", { { "sourceIdInfo", someone }, { "commentToUserIdInfo", other } }, "李四", "", "王五", 0 },
        { "swapped", { { "sourceIdInfo", other }, { "commentToUserIdInfo", someone } }, "王五", "", "李四", 0 },
        { "none", Json::object(), "", "", "", 0 },
        { "null and odd kinds", { { "sourceIdInfo", nullptr }, { "postCreatorIdInfo", "u1" } }, "", "", "", 0 },
        { "back again", { { "sourceIdInfo", someone }, { "postCreatorIdInfo", other }, { "commentAtUserInfo", mentions } },
            "李四", "王五", "", 1 },
    };
    // read[i] belongs to cases[i]. All the notices stay alive together, so each can still be asked
    // after the others were made.
    std::vector<std::shared_ptr<QZUnreadComment>> read;
    for (const auto& c : cases)
        read.push_back(std::make_shared<QZUnreadComment>(c.members));
    // People are made on first use: ask only once all the notices are read.
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // A person who is missing, null or of an odd kind is a user with an empty name, never a
        // null pointer.
        EXPECT_EQ(read[i]->commenterUser()->fullname(), cases[i].commenter);
        EXPECT_EQ(read[i]->postUser()->fullname(), cases[i].postAuthor);
        EXPECT_EQ(read[i]->targetUser()->fullname(), cases[i].target);
        EXPECT_EQ(read[i]->commenterAtUser().size(), cases[i].mentioned);
    }
}

// --- The row ---

class QZUnreadCommentRowTest : public FeedFixture { };

TEST_F(QZUnreadCommentRowTest, TextsReadTheReplyTheQuoteAndThePostPreview)
{
    // The comment line and its linked name.
    auto row = rowFor(notice(1, { { "commentToContent", "原评论" }, { "commentToUserIdInfo", person("u3", "王五") } }));
    EXPECT_EQ(row->commentReplyContentLabel()->text(), "回复王五：评论1");
    // A range is a start and a length in characters, not bytes: "王五" follows the two characters of
    // "回复" and is two long, giving { 2, 2 }. In the quote the name comes first, hence { 0, 2 }.
    EXPECT_EQ(row->commentNameRanges(), (std::vector<std::pair<std::size_t, std::size_t>> { { 2, 2 } }));
    EXPECT_EQ(row->targetReplyContentLabel()->text(), "王五：原评论");
    EXPECT_EQ(row->targetNameRanges(), (std::vector<std::pair<std::size_t, std::size_t>> { { 0, 2 } }));
    EXPECT_TRUE(inStack(*row, row->targetReplyContentLabel()));

    // Without commentToContent the notice is not a reply: it has no "回复" before the text, no
    // linked name and no quote line.
    row = rowFor(notice(1));
    EXPECT_EQ(row->commentReplyContentLabel()->text(), "评论1");
    EXPECT_TRUE(row->commentNameRanges().empty());
    EXPECT_FALSE(inStack(*row, row->targetReplyContentLabel()));

    // No text, two files: no text line, the file count.
    row = rowFor(notice(1, { { "commentContent", "" }, { "commentNewAttachments", noticeFiles(2) } }));
    EXPECT_FALSE(inStack(*row, row->commentReplyContentLabel()));
    EXPECT_TRUE(inStack(*row, row->commentAttachmentContainer()));
    EXPECT_EQ(row->commentAttachmentLabel()->text(), "2个附件");

    // A quote with pictures and files, on one line; a missing author reads "".
    row = rowFor(notice(1, { { "commentToContent", "看图" }, { "commentToUserIdInfo", person("u3", "王五") },
                              { "commentToAttachments", { "http://h/i1" } }, { "commentToNewAttachments", noticeFiles(1) } }));
    // The markers for pictures and files stand before the quoted text, each followed by a space.
    EXPECT_EQ(row->targetReplyContentLabel()->text(), "王五：[图片] [附件] 看图");
    row = rowFor(notice(1, { { "commentToContent", "x" } }));
    EXPECT_EQ(row->targetReplyContentLabel()->text(), "：x");
    // commentToContent alone makes the notice a reply; with no name to put in, "回复" and "：" meet.
    EXPECT_EQ(row->commentReplyContentLabel()->text(), "回复：评论1");

    struct PostCase {
        const char* name;
        Json extra;
        // The author's name and "：" come first unless the name is empty. "[附件]" appears only where
        // there are pictures as well as files; with files alone the thumbnail already is the file
        // icon. A title that is given wins over the "分享了" wordings.
        std::string line;
        // The first picture's address with "/mini" at its end, or the file icon when there are
        // files but no pictures. An empty string means no thumbnail, and the image view is hidden.
        std::string thumbnail;
    } posts[] = {
        { "no title, pictures and files", { { "postShortCut", "" }, { "postAttachments", { "http://h/p1", "http://h/p2" } },
                                              { "postNewAttachments", noticeFiles(1) } },
            "张三：[附件] 分享了图片和附件", "http://h/p1/mini" },
        { "title and files only", { { "postNewAttachments", noticeFiles(2) } }, "张三：帖子1", "attachment_dark_icon.png" },
        { "pictures only", { { "postShortCut", "" }, { "postAttachments", { "http://h/p1" } } }, "张三：分享了图片", "http://h/p1/mini" },
        { "files only", { { "postShortCut", "" }, { "postNewAttachments", noticeFiles(1) } }, "张三：分享了附件", "attachment_dark_icon.png" },
        { "nothing", { { "postShortCut", "" } }, "张三：发布了分享", "" },
        { "author without a name", { { "postCreatorIdInfo", person("u1", "") } }, "帖子1", "" },
        { "title given with both", { { "postAttachments", { "http://h/p1" } }, { "postNewAttachments", noticeFiles(1) } },
            "张三：[附件] 帖子1", "http://h/p1/mini" },
    };
    for (const auto& c : posts) {
        SCOPED_TRACE(c.name);
        row = rowFor(notice(1, c.extra));
        EXPECT_EQ(row->postTitleLabel()->text(), c.line);
        EXPECT_EQ(row->postImageSource(), c.thumbnail);
        EXPECT_EQ(row->postImage()->isHidden(), c.thumbnail.empty());
        // The title starts right of the square thumbnail, or 10 points in.
        EXPECT_EQ(row->postTitleLabel()->frame().origin.x, c.thumbnail.empty() ? 10 : QZUnreadCommentTableViewCell::kPostHeight + 10);
        // The post's block stays in the row even when the post has neither a title nor
        // attachments.
        EXPECT_TRUE(inStack(*row, row->postContainer()));
    }
}

TEST_F(QZUnreadCommentRowTest, TheDateColourTheSixLineCutAndTheQuoteLinesHeight)
{
    auto row = rowFor(notice(1));
    EXPECT_EQ(row->dateTextLabel()->textColor(), QZUnreadCommentTableViewCell::kUnreadDateColor);
    // The same row takes the notice again, now as read, which shows that setComment sets the
    // colour anew on a row already in use.
    row->setComment(std::make_shared<QZUnreadComment>(notice(1, { { "unread", "0" } })));
    EXPECT_EQ(row->dateTextLabel()->textColor(), QZUnreadCommentTableViewCell::kReadDateColor);

    // Six lines at most, with an ellipsis.
    const auto oneLine = rowFor(notice(1, { { "commentContent", "一行" } }))->commentReplyContentLabel()->frame().size.height;
    std::string longText;
    for (int i = 0; i < 40; ++i)
        longText += "这是一段很长很长的评论内容，";
    row = rowFor(notice(1, { { "commentContent", longText } }));
    EXPECT_EQ(row->commentReplyContentLabel()->numberOfLines(), 6);
    EXPECT_EQ(row->commentReplyContentLabel()->lineBreakMode(), platform::LineBreakMode::TruncatingTail);
    // More than five lines and no more than six, with one point allowed for rounding.
    EXPECT_GT(row->commentReplyContentLabel()->frame().size.height, 5 * oneLine);
    EXPECT_LE(row->commentReplyContentLabel()->frame().size.height, 6 * oneLine + 1);

    // Two notices that differ by the quote differ by its line and its gap.
    const Json plain = notice(1);
    // The quote is the same forty-fold text that fills six lines as a comment, so a single line
    // for it proves that it is cut and not wrapped.
    const Json quoted = notice(1, { { "commentToContent", longText }, { "commentToUserIdInfo", person("u3", "王五") } });
    const auto plainHeight = QZUnreadCommentTableViewCell::getHeightByContent(std::make_shared<QZUnreadComment>(plain));
    const auto quotedHeight = QZUnreadCommentTableViewCell::getHeightByContent(std::make_shared<QZUnreadComment>(quoted));
    row = rowFor(quoted);
    const double quoteLine = row->targetReplyContentLabel()->frame().size.height;
    EXPECT_LE(quoteLine, oneLine + 1) << "the quote keeps to one line";
    // "回复王五：" makes the comment line no taller here.
    EXPECT_EQ(quotedHeight - plainHeight, std::int64_t(QZUnreadCommentTableViewCell::kPartGap + quoteLine));
    // The measured height is a whole number, so the fraction of the row's frame is cut off before
    // the two are compared.
    EXPECT_EQ(std::int64_t(row->frame().size.height), quotedHeight);

    // The reply button hands the notice over.
    std::string replied;
    // commenterId gives the id of the comment, "c1", and not that of the person who wrote it,
    // which is "u2" in these notices.
    row->replyButtonClick = [&](const std::shared_ptr<QZUnreadComment>& c) { replied = c->commenterId(); };
    row->tapReplyButton();
    EXPECT_EQ(replied, "c1");
}

TEST_F(QZUnreadCommentRowTest, TheMeasuringRowGivesTheHeightOfTheRowShown)
{
    std::string longText;
    for (int i = 0; i < 20; ++i)
        longText += "很长的评论 https://wiki.qinghe.example/review/2612 电话 13800138000 ";
    // The cases differ in the parts a row has: links and a phone number, emoji with a mention,
    // pictures, files without a text, a long quote. They are measured one after another, so a part
    // left over from the case before would show as a wrong height.
    const Json cases[] = {
        notice(1),
        notice(2, { { "commentContent", longText } }),
        notice(3, { { "commentContent", "[微笑][微笑] 好的 @李四 " }, { "commentAtUserInfo", { person("u2", "李四") } } }),
        notice(4, { { "commentToContent", "原评论" }, { "commentToUserIdInfo", person("u3", "王五") },
                      { "commentAttachments", { "http://h/a", "http://h/b", "http://h/c", "http://h/d" } } }),
        notice(5, { { "commentContent", "" }, { "commentNewAttachments", noticeFiles(2) }, { "postAttachments", { "http://h/p" } } }),
        notice(6, { { "commentContent", nullptr }, { "commentToContent", longText } }),
    };
    for (const auto& dict : cases) {
        SCOPED_TRACE(dict.dump());
        const auto shown = rowFor(dict);
        // The expected height comes from a row made for this notice alone, so nothing left over
        // can affect both sides in the same way.
        EXPECT_EQ(QZUnreadCommentTableViewCell::getHeightByContent(std::make_shared<QZUnreadComment>(dict)),
            std::int64_t(shown->frame().size.height));
    }
}

// The measuring row sizes most comments without building the text the row
// shows: every kind of text, alone and after "回复<name>：", measures as the
// row shown lays it out.
TEST_F(QZUnreadCommentRowTest, TheMeasuringRowSizesEveryKindOfTextAsTheRowShown)
{
    std::string manyLines, unbroken, lines;
    for (int i = 0; i < 12; ++i)
        manyLines += std::string("第") + std::to_string(i) + "行：今天的会议纪要已经发到群里，请大家在下班前确认各自的事项。";
    for (int i = 0; i < 120; ++i)
        unbroken += "w";
    for (int i = 0; i < 9; ++i)
        lines += std::string("第") + std::to_string(i) + "行\n";
    // These texts are hard to measure without laying them out: emoji joined from several code
    // points, right-to-left scripts, combining marks, tabs, bytes that are not UTF-8, and "[" that
    // may or may not open an emoji name. A shortcut that counts characters or bytes would miss the
    // shown height on some of them.
    const char* const texts[] = {
        "好",
        "收到，我下午跟进一下。",
        manyLines.c_str(), // cut at six lines
        unbroken.c_str(), // one word wider than the line
        lines.c_str(), // more paragraphs than lines
        "第一行\n\n\n第四行\r\n第五行",
        "👍🎉 好的 👨‍👩‍👧 一起 🇨🇳",
        "「引号」（括号）、顿号。句号！感叹号？……破折号——",
        "Review the PR at https://example.com/a/very/long/path/that/keeps/going/and/going?with=query&and=more",
        "مرحبا بالعالم 你好 שלום",
        "e\u0301 n\u0303 组合字符",
        "tab\tseparated\twords",
        "\xff\xfe broken \xc3 bytes",
        "[微笑]收到 [不是表情] [",
        "[",
        " ",
    };
    const Json reply { { "commentToContent", "原评论" }, { "commentToUserIdInfo", person("u3", "王五") } };
    // Each notice gets a number of its own, so a height cannot be taken from an earlier one merely
    // because the comment ids match.
    int n = 0;
    for (const char* text : texts) {
        for (const bool asReply : { false, true }) {
            Json dict = notice(++n, { { "commentContent", text } });
            if (asReply)
                dict.update(reply);
            // Uses the text itself and not dict.dump() as the other tests do: by default dump
            // throws on bytes that are not UTF-8, and one of the texts has such bytes.
            SCOPED_TRACE(std::string(text) + (asReply ? " (reply)" : ""));
            EXPECT_EQ(QZUnreadCommentTableViewCell::getHeightByContent(std::make_shared<QZUnreadComment>(dict)),
                std::int64_t(rowFor(dict)->frame().size.height));
        }
    }
}

// The measuring row keeps each text's height: the same comment as a reply
// carries "回复<name>：" before it and may take another line.
TEST_F(QZUnreadCommentRowTest, TheMeasuringRowKnowsAReplyFromTheSameWordsAlone)
{
    // Seventeen wide characters fit one line on any phone's width; five
    // more do not.
    std::string oneLine;
    for (int i = 0; i < 17; ++i)
        oneLine += "好";
    const Json reply { { "commentToContent", "原评论" }, { "commentToUserIdInfo", person("u3", "王五") } };
    Json asReply = reply;
    asReply["commentContent"] = oneLine;
    // Plain and reply take turns with the same seventeen characters. A height remembered by the
    // words alone would give the second notice the height of the first, and the third would fail
    // if the reply had replaced the plain one's height.
    const Json cases[] = { notice(1, { { "commentContent", oneLine } }), notice(2, asReply),
        notice(3, { { "commentContent", oneLine } }), notice(4, asReply) };
    std::vector<std::int64_t> measured;
    for (const auto& dict : cases) {
        SCOPED_TRACE(dict.dump());
        measured.push_back(QZUnreadCommentTableViewCell::getHeightByContent(std::make_shared<QZUnreadComment>(dict)));
        EXPECT_EQ(measured.back(), std::int64_t(rowFor(dict)->frame().size.height));
    }
    // The repeats have other comment and post ids but the same words, and must come out at the
    // same height as the first time.
    EXPECT_EQ(measured[0], measured[2]);
    EXPECT_EQ(measured[1], measured[3]);
    // The quote's line adds to the reply's height; an extra line of the
    // comment adds more still.
    const double quote = rowFor(cases[1])->targetReplyContentLabel()->frame().size.height
        + QZUnreadCommentTableViewCell::kPartGap;
    // "回复王五：" adds five characters to the seventeen, and twenty-two no longer fit on one line. The
    // reply is therefore taller by more than the quote's line and its gap.
    EXPECT_GT(double(measured[1]), double(measured[0]) + quote);
}

// --- The list ---

class QZUnreadCommentViewControllerTest : public FeedFixture {
protected:
    void SetUp() override
    {
        FeedFixture::SetUp();
        // A static reset, so nothing kept at class level reaches the reply test from an earlier
        // one.
        QZGetTextViewController::resetForTesting();
    }
    // Pages answered from the service: `total` notices, newest first.
    void serve(int total, const char* objectType = "105", int firstId = 0)
    {
        // The handler outlives this call, so it takes the arguments by value.
        service.on("GET", "/api/notifications/unreadlist", [total, objectType, firstId](const FakeRestRequest& request) {
            const int offset = std::stoi(request.queryValue("offset"));
            // At most ten in a page and none past the end: with 25 in total, offset 20 gives 5,
            // and offset 30 gives 0 instead of -5.
            const int count = std::max(0, std::min(10, total - offset));
            return ok(page(firstId + offset, count, objectType));
        });
    }
    // One entry for each list request in the order recorded, so the tests use its size to count
    // requests and its last entry for the newest.
    std::vector<std::string> offsets() const
    {
        std::vector<std::string> found;
        for (const auto& request : requestsTo("GET", "/api/notifications/unreadlist"))
            found.push_back(request.queryValue("offset"));
        return found;
    }
    // The list's reply has to be registered before this is called, because pushing the screen asks
    // for the first page. It returns with that page read and the views settled.
    std::shared_ptr<QZUnreadCommentViewController> open()
    {
        auto screen = QZUnreadCommentViewController::create();
        navigation->pushViewController(screen, false);
        EXPECT_TRUE(runUntil([&] { return !screen->isRequesting(); }));
        driver->settle();
        return screen;
    }
    // Settles on every poll, so a reply that has arrived can reach the screen. The result is false
    // if the screen is still requesting when the wait runs out.
    bool idle(const QZUnreadCommentViewController& screen)
    {
        return runUntil([&] {
            driver->settle();
            return !screen.isRequesting();
        });
    }
    std::vector<std::string> commentIds(const QZUnreadCommentViewController& screen) const
    {
        std::vector<std::string> ids;
        for (const auto& item : screen.commentsList())
            ids.push_back(item["commentId"].get<std::string>());
        return ids;
    }
    // Drags down from a point inside the table. The rows move half as far as the finger, so a
    // finger of 130 pulls the table by 65 points.
    void pull(const QZUnreadCommentViewController& screen, double finger)
    {
        const auto& table = *screen.myTableView();
        const auto top = table.convertPointToWindow({ 180, 100 });
        driver->drag(top, { top.x, top.y + finger }, 20);
        driver->settle();
    }
};

TEST_F(QZUnreadCommentViewControllerTest, PagesOfTenAskTheNextOnceWhileTheLastRowsArePrepared)
{
    serve(25);
    auto screen = open();
    EXPECT_EQ(driver->topController()->title(), "提醒");
    ASSERT_EQ(requestsTo("GET", "/api/notifications/unreadlist").size(), 1u);
    const auto first = requestsTo("GET", "/api/notifications/unreadlist").front();
    EXPECT_EQ(first.queryValue("type"), "1");
    EXPECT_EQ(first.queryValue("limit"), "10");
    EXPECT_EQ(first.queryValue("offset"), "0");
    EXPECT_EQ(screen->commentsList().size(), 10u);
    // The first page was full with ten notices, so more may follow and the load-more row is shown.
    EXPECT_TRUE(screen->hasMoreData());
    auto& table = *screen->myTableView();
    EXPECT_EQ(table.numberOfRows(0), 11) << "ten notices and the load-more row";

    // Several of the last five rows prepared while the page is under way: one request, one page.
    auto gate = FakeRestGate::create();
    service.on("GET", "/api/notifications/unreadlist", FakeRestReply::heldBy(gate, ok(page(10, 10))));
    // With ten notices the last five are rows 5 to 9; row 4 lies just before them and row 10 is
    // the load-more row. The reply is held meanwhile, so a screen that did not remember its
    // running request would ask for offset 10 several times.
    for (int row : { 4, 5, 7, 9, 10 })
        screen->cellForRow(table, { 0, row });
    ASSERT_TRUE(runUntil([&] { return offsets().size() >= 2; }));
    EXPECT_EQ(offsets(), (std::vector<std::string> { "0", "10" }));
    // Row 10 is one past the ten notices, which makes it the load-more row for as long as the
    // second page is held.
    EXPECT_TRUE(std::dynamic_pointer_cast<LoadMoreCell>(screen->cellForRow(table, { 0, 10 })));
    EXPECT_EQ(screen->heightForRow({ 0, 10 }), 44);
    gate->release();
    ASSERT_TRUE(idle(*screen));
    EXPECT_EQ(screen->commentsList().size(), 20u);
    EXPECT_EQ(offsets().size(), 2u);
    EXPECT_EQ(screen->page(), 2);

    // Nine items end the list.
    serve(29);
    // Row 19 is the last of the twenty, so preparing it asks for offset 20, and nine of the 29 are
    // left to answer with.
    screen->cellForRow(table, { 0, 19 });
    ASSERT_TRUE(idle(*screen));
    EXPECT_EQ(offsets().back(), "20");
    EXPECT_EQ(screen->commentsList().size(), 29u);
    // Nine is fewer than a page of ten, so the list counts as complete and the load-more row goes:
    // 29 notices, 29 rows.
    EXPECT_FALSE(screen->hasMoreData());
    EXPECT_EQ(table.numberOfRows(0), 29);

    // A failed page changes nothing.
    service.on("GET", "/api/notifications/unreadlist", failure("1", "服务器忙"));
    screen->startRefresh();
    ASSERT_TRUE(idle(*screen));
    // The old notices stay because only a successful reply replaces them, and the next check shows
    // that the error text does not appear on screen either.
    EXPECT_EQ(screen->commentsList().size(), 29u);
    EXPECT_FALSE(driver->findText("服务器忙"));
}

TEST_F(QZUnreadCommentViewControllerTest, APullOf65PointsRefreshesAnd64DoesNot)
{
    serve(3);
    auto screen = open();
    const auto before = offsets().size();
    pull(*screen, 128);   // the rows follow at half speed: 64 points
    // Settled before counting, so a request set off by the pull would be seen.
    ASSERT_TRUE(idle(*screen));
    EXPECT_EQ(offsets().size(), before);
    clock.advance(1);

    // The old rows stay until the first page's reply replaces them.
    auto gate = FakeRestGate::create();
    service.on("GET", "/api/notifications/unreadlist", FakeRestReply::heldBy(gate, ok(page(7, 2))));
    // 130 points of the finger move the rows by 65, just enough to refresh; the 128 above gave 64.
    pull(*screen, 130);
    ASSERT_TRUE(runUntil([&] { return offsets().size() == before + 1; }));
    EXPECT_EQ(offsets().back(), "0");
    EXPECT_EQ(commentIds(*screen), (std::vector<std::string> { "c0", "c1", "c2" }));
    gate->release();
    ASSERT_TRUE(idle(*screen));
    // The first page replaces the list and is not added to it: c0 to c2 are gone, although the new
    // page is shorter.
    EXPECT_EQ(commentIds(*screen), (std::vector<std::string> { "c7", "c8" }));
    // Time for the space held open above the rows during the refresh to close again, which the
    // inset of 0 confirms.
    clock.advance(1);
    driver->settle();
    EXPECT_EQ(screen->myTableView()->contentInset().top, 0);

    // An empty first page: an empty table, no placeholder.
    service.on("GET", "/api/notifications/unreadlist", ok(page(0, 0)));
    screen->startRefresh();
    ASSERT_TRUE(idle(*screen));
    // Zero rows also means no load-more row: an empty page ends the list.
    EXPECT_EQ(screen->myTableView()->numberOfRows(0), 0);
}

TEST_F(QZUnreadCommentViewControllerTest, ReplyOpensTheComposerAndOnlyASharePostOpensItsDetail)
{
    // Notices of type "104" can be answered but open no post. The detail test uses the default
    // "105", which does open one.
    serve(2, "104");
    auto screen = open();
    auto& table = *screen->myTableView();
    // Asked for directly from the screen, so the row comes with the reply handler the screen gives
    // it; row 1 is the notice of c1 on p1.
    auto row = std::dynamic_pointer_cast<QZUnreadCommentTableViewCell>(screen->cellForRow(table, { 0, 1 }));
    ASSERT_TRUE(row);
    row->tapReplyButton();
    driver->settle();
    auto composer = std::dynamic_pointer_cast<QZGetTextAndFileAndPhotoViewController>(driver->topController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->customIAVmodes(), 7);
    ASSERT_TRUE(driver->typeInto(composer->myTextView(), "收到"));
    // Registered before the send button is tapped, so the reply is ready when the POST arrives.
    service.on("POST", "/api/comments", ok({ { "id", "c9" } }));
    clock.advance(1);
    ASSERT_TRUE(driver->tap("发送"));
    clock.advance(0.2);
    ASSERT_TRUE(runUntil([&] { return !requestsTo("POST", "/api/comments").empty(); }));
    const Json body = *requestsTo("POST", "/api/comments").back().json();
    // The three members come from the notice in row 1 and not from anything typed, so the answer
    // goes to the right comment and post.
    EXPECT_EQ(body["commentToId"], "c1");
    EXPECT_EQ(body["objectId"], "p1");
    EXPECT_EQ(body["objectType"], "104");
    // The composer is presented over the stack and not pushed on it; it has to be gone before the
    // list is tapped again.
    ASSERT_TRUE(runUntil([&] {
        driver->settle();
        return !navigation->presentedViewController();
    }));

    // An announcement's notice opens nothing.
    const auto depth = navigation->viewControllers().size();
    screen->didSelectRow(table, { 0, 0 });
    driver->settle();
    EXPECT_EQ(navigation->viewControllers().size(), depth);
}

TEST_F(QZUnreadCommentViewControllerTest, TheShareDetailsDeleteAndReturnFindTheirRowAfterARefresh)
{
    serve(3);
    // The wildcard answers for any post, so shareId below is what shows which one was opened.
    service.on("GET", "/api/projects/posts/*", ok({ { "id", "p1" }, { "content", "正文" } }));
    service.on("GET", "/api/comments/list/withLog", ok(Json::array()));
    auto screen = open();
    auto& table = *screen->myTableView();
    screen->didSelectRow(table, { 0, 1 });
    driver->settle();
    auto detail = std::dynamic_pointer_cast<ShareDetailVC>(navigation->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->shareId(), "p1");

    // Meanwhile a refresh puts a new notice on top: c1 moves to row 2.
    service.on("GET", "/api/notifications/unreadlist", ok({ { "items", { notice(5), notice(0), notice(1), notice(2) } } }));
    // Refreshes the list underneath while the detail is still open, so what the detail reports
    // back later meets rows that have moved.
    screen->startRefresh();
    ASSERT_TRUE(idle(*screen));
    ASSERT_EQ(commentIds(*screen), (std::vector<std::string> { "c5", "c0", "c1", "c2" }));

    // Back from the detail: c1 is read, the others are as they were.
    navigation->popViewController(false);
    driver->settle();
    // c1 is found by its ids in row 2. Marking row 1, where it stood when it was tapped, would
    // have changed c0 instead.
    EXPECT_EQ(screen->commentsList()[2]["unread"], "0");
    EXPECT_EQ(screen->commentsList()[1]["unread"], "1");

    // The post was deleted: c1's row leaves 0.6 s later, wherever it stands.
    detail->onDelete("p1");
    // 0.5 s is short of the 0.6 s delay, so all four rows are still there.
    clock.advance(0.5);
    EXPECT_EQ(screen->commentsList().size(), 4u);
    // A second refresh inside the delay moves c1 once more, from row 2 to row 0, and leaves two
    // rows. A row number kept from before would now point past the end.
    service.on("GET", "/api/notifications/unreadlist", ok({ { "items", { notice(1), notice(2) } } }));
    screen->startRefresh();
    ASSERT_TRUE(idle(*screen));
    // Together with the 0.5 s above this makes 0.7 s, past the 0.6 s at which the row goes.
    clock.advance(0.2);
    driver->settle();
    EXPECT_EQ(commentIds(*screen), (std::vector<std::string> { "c2" }));
    // A row already gone is no trouble; the last row going reloads the table.
    screen->deleteNotice("c1", "p1");
    // c2 is the only notice left, so this call empties the list.
    screen->deleteNotice("c2", "p2");
    EXPECT_EQ(table.numberOfRows(0), 0);
}
