/*
 * Checks that the static height measurements of post and announcement rows agree with what the
 * cells lay out, and that the cells show the right texts, counts, pictures and files. The tests
 * build work items from JSON with the helpers below, measure them with functions such as
 * heightForItem, and set them on real cells whose frames and labels are read back. A change to a
 * cell's spacing or text limit therefore has to be made in its measurement too. The last test
 * draws several rows into one window and saves a picture.
 */
#include "work/feed/WorkAnnoucementViewCell.h"
#include "work/feed/WorkPostsViewCell.h"

#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZUser.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionView.h"
#include "app/AppTest.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "work/feed/QZWorkViewItem.h"

namespace {

// Long enough to overrun both text limits checked below, 116 for posts and 80 for announcements.
constexpr const char* kLongText = "本周完成了接口联调、测试用例评审和性能优化三项工作，下周计划继续推进离线同步的设计评审，"
                                  "同时配合市场部准备新品发布会的演示材料。另外，组件库文档已经上线，欢迎大家试用并提出建议。"
                                  "这段文字足够长，会被截断在最大高度处，后面的内容不会显示出来。"
                                  "再补充一段：季度复盘会议定在下周三下午，请各位提前准备好各自负责模块的总结和下季度计划。";

// Starts from an array rather than a default Json, so n = 0 gives an empty list and not null.
Json pictures(int n)
{
    Json list = Json::array();
    for (int i = 0; i < n; ++i)
        list.push_back("http://files.example/p" + std::to_string(i));
    return list;
}

Json files(int n)
{
    Json list = Json::array();
    for (int i = 0; i < n; ++i)
        list.push_back({ { "id", "f" + std::to_string(i) }, { "name", "需求说明" + std::to_string(i) + ".pdf" }, { "length", "10" } });
    return list;
}

std::shared_ptr<QZWorkViewItem> post(const std::string& content, int pictureCount, int fileCount, bool unread = false,
                                     const char* likeCount = "0", const char* commentCount = "0")
{
    auto item = std::make_shared<QZWorkViewItem>(Json { { "id", "p" }, { "objectType", "105" }, { "content", content },
        { "createdAt", "1772442000000" }, { "attachments", pictures(pictureCount) }, { "newAttachments", files(fileCount) },
        { "unread", unread ? "1" : "0" }, { "likeCount", likeCount }, { "commentCount", commentCount },
        { "createdByIdInfo", { { "id", "u2" }, { "fullname", "李娜" } } } });
    return item;
}

std::shared_ptr<QZWorkViewItem> announcement(const std::string& content, int pictureCount, int fileCount)
{
    return std::make_shared<QZWorkViewItem>(Json { { "id", "a" }, { "objectType", "104" }, { "title", "元旦放假通知" },
        { "content", content }, { "createdAt", "1772442000000" }, { "attachments", pictures(pictureCount) },
        { "newAttachments", files(fileCount) }, { "createdByIdInfo", { { "id", "u6" }, { "fullname", "赵磊" } } },
        { "scopeInfo", { { { "id", "org1" }, { "fullname", "全公司" }, { "type", "3" } } } } });
}

class FeedRowsTest : public apptest::AppTest {
protected:
    void SetUp() override { QZUser::currentUser().setUserId(std::string("me")); }

    // The bottom of the lowest stacked view that shows.
    static double stackBottom(const QZWorkViewCell& cell, const std::vector<std::shared_ptr<platform::View>>& views)
    {
        // Hidden and zero-height views don't count, so views ending at 50 and 80 with a hidden one
        // ending at 120 give 80. With nothing showing the result stays 0.
        double bottom = 0;
        for (const auto& v : views)
            if (!v->isHidden() && v->frame().size.height > 0)
                bottom = std::max(bottom, v->frame().origin.y + v->frame().size.height);
        (void)cell;
        return bottom;
    }

    testsupport::VirtualClock clock;
};

TEST_F(FeedRowsTest, PostRowsShowPicturesFilesCountsAndTheirHeights)
{
    const double width = platform::Screen::main().width();
    // Side of a picture in a grid of several, scaled from 65 at a width of 320; a width of 640
    // gives 130.
    const double small = width * 65 / 320;
    struct Case {
        const char* name;
        std::shared_ptr<QZWorkViewItem> item;
        int shownPictures;
        double gridHeight;
        const char* firstUrlEnd;
        const char* attachmentText;  // null: hidden
    } cases[] = {
        { "text only", post("今天天气不错", 0, 0), 0, 0, nullptr, nullptr },
        { "one picture", post("一张", 1, 0), 1, 150, "/mid", nullptr },
        { "five pictures", post("五张", 5, 0), 5, 2 * small + 10, "/small", nullptr },
        { "one file", post("", 0, 1), 0, 0, nullptr, "需求说明0.pdf" },
        { "three files", post("三个", 0, 3), 0, 0, nullptr, "3个附件" },
    };
    for (const auto& c : cases) {
        auto cell = WorkPostsViewCell::create();
        ASSERT_TRUE(cell) << c.name;
        cell->setItem(c.item);
        auto grid = cell->imageCollectionView();
        EXPECT_EQ(grid->isHidden(), c.shownPictures == 0) << c.name;
        // Five pictures fill two rows with 10 between them: at a width of 320 that is 2 * 65 + 10
        // = 140. A single picture is a flat 150 high and asks for the /mid size instead of /small.
        if (c.shownPictures) {
            EXPECT_NEAR(grid->contentHeight(), c.gridHeight, 0.5) << c.name;
            const std::string url = cell->collectionViewImageUrlAtIndex(*grid, 0);
            EXPECT_TRUE(url.ends_with(c.firstUrlEnd)) << c.name << ": " << url;
        }
        EXPECT_EQ(cell->attachmentLabelContainer()->isHidden(), c.attachmentText == nullptr) << c.name;
        if (c.attachmentText) {
            EXPECT_EQ(cell->attachmentLabel()->text(), c.attachmentText) << c.name;
        }
        // The measured row holds what the row stacks, then the card's gap and the buttons.
        const double expected = WorkPostsViewCell::heightForItem(*c.item);
        // The icon is in the list because it can reach lower than a short or empty text, and the
        // row must then still be tall enough for it.
        const std::vector<std::shared_ptr<platform::View>> stackedViews = { cell->icon(), cell->contentLabel(), grid,
            cell->attachmentLabelContainer() };
        const double stacked = stackBottom(*cell, stackedViews);
        EXPECT_NEAR(expected, stacked + 14 + 10 + cell->bottomBoard()->frame().size.height, 1.0) << c.name;
    }
    // Five pictures take one more row than four.
    EXPECT_NEAR(WorkPostsViewCell::imagesHeightForItem(*post("", 5, 0)) - WorkPostsViewCell::imagesHeightForItem(*post("", 4, 0)),
        small + 10, 0.5);
    EXPECT_EQ(WorkPostsViewCell::fileHeightForItem(*post("x", 0, 0)), 0);
}

TEST_F(FeedRowsTest, CountsLikesTimeColourAndTheTextLimit)
{
    auto cell = WorkPostsViewCell::create();
    // Unread, with both counts zero: the buttons then show their words instead of a 0.
    auto item = post(kLongText, 0, 0, true);
    cell->setItem(item);
    EXPECT_EQ(cell->praiseButton()->currentTitle(), "赞");
    EXPECT_EQ(cell->commentButton()->currentTitle(), "回复");
    EXPECT_EQ(cell->timeLabel()->textColor(), platform::Color::rgb(40, 136, 229));
    EXPECT_LE(cell->contentLabel()->frame().size.height, 116);
    // The text is cut at 116 and the measurement adds 14 to it, giving 130 however long the text
    // is.
    EXPECT_NEAR(WorkPostsViewCell::contentHeightForItem(*item), 116 + 14, 0.5);
    EXPECT_NEAR(cell->timeLabel()->frame().origin.x + cell->timeLabel()->frame().size.width,
        platform::Screen::main().width() - 14, 0.5);

    // The changed item is set on the cell a second time, and the colour and titles are read after
    // that. insertPraisedByCurUser raises the like count from 0 to 1 by itself.
    item->setUnread(false);
    item->insertPraisedByCurUser();
    item->setCommentCount(3);
    cell->setItem(item);
    EXPECT_EQ(cell->timeLabel()->textColor(), platform::Color::rgb(155, 155, 155));
    EXPECT_EQ(cell->praiseButton()->currentTitle(), "1");
    EXPECT_EQ(cell->commentButton()->currentTitle(), "3");

    // pictureTaps starts at -1, so a callback that never ran can't be mistaken for a tap on index
    // 0.
    int likes = 0, comments = 0, pictureTaps = -1;
    // Adds 1 only when the callback hands over the very item set on the cell, as the shared
    // pointers are compared.
    cell->setLikeClick([&](const std::shared_ptr<QZWorkViewItem>& tapped) { likes += tapped == item; });
    cell->setCommentClick([&](const std::shared_ptr<QZWorkViewItem>& tapped) { comments += tapped == item; });
    cell->setImageClick([&](const std::shared_ptr<QZWorkViewItem>&, int index) { pictureTaps = index; });
    cell->likeButtonClick();
    cell->commentButtonClick();
    cell->collectionViewDidTapImageAtIndex(*cell->imageCollectionView(), 2);
    EXPECT_EQ(likes, 1);
    EXPECT_EQ(comments, 1);
    EXPECT_EQ(pictureTaps, 2);
}

// Row heights measure a text without emoji codes without laying the label
// out; they must come to what the label itself answers.
TEST_F(FeedRowsTest, MeasuredTextHeightsAreTheLabelsOwn)
{
    // The texts cover what could measure differently: a mention, a link, blank lines, wrapping
    // Latin words, a text over the limit, and one with an emoji code.
    const char* texts[] = { "收到", "今天下午的客户演示很顺利，感谢 @李娜 的现场支持！",
        "分享一篇文章 https://blog.qinghe.example/perf 很值得借鉴", kLongText, "多行\n文本\n\n第四行",
        "带表情的[微笑]文字", "English words that wrap across the line at a space boundary, twice over here" };
    auto cell = WorkPostsViewCell::create();
    ASSERT_EQ(cell->contentLabel()->lineSpacing(), 4.5);
    for (const char* text : texts) {
        auto label = cell->contentLabel();
        // Set on the label directly, so its own answer does not depend on setItem or on the
        // measurement under test.
        label->setText(std::string(text));
        // The height of 1e6 leaves the text practically unbounded, so the label reports its full
        // need before the limit is applied. A need of 40.2 becomes 41, and the measurement must
        // then be 41 + 14 = 55.
        const double own = std::min(std::ceil(label->sizeThatFits({ label->frame().size.width, 1e6 }).height), 116.0);
        EXPECT_NEAR(WorkPostsViewCell::contentHeightForItem(*post(text, 0, 0)), own + 14, 0.01) << text;
    }
}

TEST_F(FeedRowsTest, AnnouncementRowsShowFourPicturesAndMeasureFromTheirNameLine)
{
    auto cell = WorkAnnoucementViewCell::create();
    auto six = announcement("各位同事：\n元旦假期为三天。", 6, 1);
    cell->setItem(six);
    EXPECT_EQ(cell->numberOfImagesForCollectionView(*cell->imageCollectionView()), 4);
    EXPECT_EQ(cell->nameLabel()->text(), "赵磊 至 全公司");
    EXPECT_FALSE(cell->attachButton()->isHidden());
    EXPECT_EQ(cell->contentLabel()->text(), "各位同事：元旦假期为三天。");

    const double withText = WorkAnnoucementViewCell::heightForItem(*announcement("短", 0, 0));
    const double withoutText = WorkAnnoucementViewCell::heightForItem(*announcement("", 0, 0));
    // This frame comes from the cell holding six pictures, yet it is compared with an item without
    // text, so the name line must not move with the content.
    const auto name = cell->nameLabel()->frame();
    EXPECT_NEAR(withoutText, name.origin.y + name.size.height + 14 + 10, 0.5);
    EXPECT_GT(withText, withoutText);
    EXPECT_NEAR(WorkAnnoucementViewCell::heightForItem(*announcement(kLongText, 0, 0)),
        cell->contentLabel()->frame().origin.y + 80 + 14 + 10, 0.5);
    const double small = platform::Screen::main().width() * 65 / 320;
    // The grid adds a single row of pictures and 14, which is 65 + 14 = 79 at a width of 320,
    // because no more than four of the six show.
    EXPECT_NEAR(WorkAnnoucementViewCell::heightForItem(*announcement("短", 6, 0)) - withText, small + 14, 0.5);
}

TEST_F(FeedRowsTest, DrawsPostAndAnnouncementRows)
{
    const double width = platform::Screen::main().width();
    auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, width, 1700));
    window->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    window->makeKeyAndVisible();
    std::vector<std::shared_ptr<QZWorkViewItem>> posts = {
        post("项目周报已经更新，@王小明 请查看：https://wiki.qinghe.example/weekly", 1, 0, true, "2", "1"),
        post("团建照片来啦～", 5, 0, false, "0", "0"),
        post("", 0, 3, false, "5", "12"),
    };
    // Each row starts where the measured height of the one before ends, so a wrong height shows in
    // the picture as an overlap or a gap.
    double y = 0;
    for (const auto& item : posts) {
        auto cell = WorkPostsViewCell::create();
        const double height = WorkPostsViewCell::heightForItem(*item);
        cell->setFrame({ 0, y, width, height });
        cell->setItem(item);
        window->addSubview(cell);
        y += height;
    }
    auto notice = announcement("各位同事：\n元旦假期为 1 月 1 日至 1 月 3 日，共三天。请各部门安排好值班，假期前做好安全检查。", 6, 1);
    auto cell = WorkAnnoucementViewCell::create();
    const double height = WorkAnnoucementViewCell::heightForItem(*notice);
    cell->setFrame({ 0, y, width, height });
    cell->setItem(notice);
    window->addSubview(cell);
    platform::testing::ScreenDriver driver(window);
    driver.settle();
    // Checks only that the picture was written to the working directory; its look is not compared
    // with anything.
    EXPECT_TRUE(driver.screenshot((std::filesystem::current_path() / "work-feed-rows.png").string()));
}

} // namespace
