/*
 * Checks how a work item is built from JSON, written back as JSON and changed by likes, and which
 * text it shows. Items are made from small literals and read through their accessors; rawData
 * turns an item back into JSON that must build the same item again. A like is an entry whose
 * createdById is the current user's id, so the fixture signs a user in before each test.
 */
#include "work/feed/QZWorkViewItem.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZUser.h"
#include "app/AppTest.h"
#include "contacts/Contact.h"

namespace {

class QZWorkViewItemTest : public apptest::AppTest {
protected:
    void SetUp() override { QZUser::currentUser().setUserId("me"); }
};

TEST_F(QZWorkViewItemTest, CountsAndUnreadMarksReadTextsAndNumbersAlike)
{
    // One value is written to both counts and to the unread mark, so each case shows the two
    // readings side by side: "2" is a count of 2 but does not mean unread, as only 1 does.
    struct Case {
        const char* name;
        Json value;  // null: member absent
        // Counts are read from the front: blanks and a sign are accepted and reading stops at the
        // first other character, so " +12abc" gives 12 and "x7" gives 0.
        std::int64_t count;
        bool unread;
    } cases[] = {
        { "text", "7", 7, false },
        { "number", 7, 7, false },
        { "leading blanks and sign", " +12abc", 12, false },
        { "no number first", "x7", 0, false },
        { "absent", nullptr, 0, false },
        { "one as text", "1", 1, true },
        { "one as number", 1, 1, true },
        { "two", "2", 2, false },
        { "zero", "0", 0, false },
    };
    for (const auto& c : cases) {
        Json dict = { { "id", "p1" } };
        if (!c.value.is_null()) {
            dict["commentCount"] = c.value;
            dict["likeCount"] = c.value;
            dict["unread"] = c.value;
        }
        const QZWorkViewItem item(dict);
        EXPECT_EQ(item.commentCount(), c.count) << c.name;
        EXPECT_EQ(item.likeCount(), c.count) << c.name;
        EXPECT_EQ(item.unread(), c.unread) << c.name;
    }
    const QZWorkViewItem bare(Json { { "id", "p1" } });
    EXPECT_TRUE(bare.likeList().empty());
    EXPECT_TRUE(bare.attachments().empty());
    EXPECT_TRUE(bare.files().empty());
    EXPECT_TRUE(bare.fileObjects().empty());
}

TEST_F(QZWorkViewItemTest, RawDataReadsBackToTheSameFieldsAndDropsUnreadMembers)
{
    // Mixes numbers and texts: id, commentCount and unread arrive as numbers here and must come
    // back from rawData as texts.
    const Json received = {
        { "id", 42 }, { "createdAt", "1765000000000" }, { "title", "标题" }, { "content", "内容 @李娜" },
        { "commentCount", 7 }, { "likeCount", "2" }, { "likeList", { { { "createdById", "a" } }, { { "createdById", "b" } } } },
        { "attachments", { "http://f/1", "http://f/2" } }, { "newAttachments", { { { "id", "f1" }, { "name", "a.pdf" }, { "length", "3" } } } },
        { "scopeInfo", { { { "id", "3001" }, { "fullname", "研发部" }, { "type", "3" } } } },
        { "atUserInfo", { { { "id", "1002" }, { "fullname", "李娜" } } } },
        { "createdByIdInfo", { { "id", "1001" }, { "fullname", "王小明" } } }, { "unread", 1 }, { "objectType", "105" },
        { "somethingElse", "dropped" },
    };
    const QZWorkViewItem item(received);
    const Json raw = item.rawData();
    EXPECT_EQ(raw.at("id"), "42");
    EXPECT_EQ(raw.at("commentCount"), "7");
    EXPECT_EQ(raw.at("unread"), "1");
    EXPECT_FALSE(raw.contains("somethingElse"));
    EXPECT_EQ(item.fileObjects().size(), 1u);

    // A stored row read once builds the same item when its lists move out.
    EXPECT_EQ(QZWorkViewItem(Json(received)).rawData(), raw);

    // Reading the written form must change nothing more, or an item would drift each time it is
    // stored and loaded.
    const QZWorkViewItem again(raw);
    EXPECT_EQ(again.rawData(), raw);
    EXPECT_EQ(again.itemId(), "42");
    EXPECT_EQ(again.likeCount(), 2);
    EXPECT_TRUE(again.unread());
    ASSERT_TRUE(again.createdByIdInfo());
    EXPECT_EQ(again.createdByIdInfo()->fullname(), "王小明");
    ASSERT_EQ(again.atUserInfo().size(), 1u);
    EXPECT_EQ(again.scopeInfo().size(), 1u);

    // A missing creator leaves its member out instead of writing an empty one.
    EXPECT_FALSE(QZWorkViewItem(Json { { "id", "p" } }).rawData().contains("createdByIdInfo"));
}

TEST_F(QZWorkViewItemTest, LikingTwiceAddsOnceAndADoubledEntryGoesWhole)
{
    QZWorkViewItem item(Json { { "id", "p" }, { "likeCount", "1" }, { "likeList", { { { "createdById", "other" } } } } });
    EXPECT_FALSE(item.praisedByCurUser());
    // The second insert finds the entry of the first and does nothing, so the count goes from 1 to
    // 2 and not to 3.
    item.insertPraisedByCurUser();
    item.insertPraisedByCurUser();
    EXPECT_TRUE(item.praisedByCurUser());
    EXPECT_EQ(item.likeCount(), 2);
    EXPECT_EQ(item.likeList().size(), 2u);
    EXPECT_EQ(item.likeList().back(), Json({ { "createdById", "me" } }));

    // clickedPraise switches the state: the user likes the item at this point, so the entry goes
    // and the count falls back to 1.
    item.clickedPraise();
    EXPECT_FALSE(item.praisedByCurUser());
    EXPECT_EQ(item.likeCount(), 1);
    item.removePraisedByCurUser();
    EXPECT_EQ(item.likeCount(), 1) << "no entry: nothing changes";

    const Json mine = { { "createdById", "me" } };
    // The same user has two entries, one of them with a createdAt. Both leave the list, but the
    // count falls once, from 3 to 2.
    QZWorkViewItem doubled(Json { { "id", "p" }, { "likeCount", "3" },
        { "likeList", { mine, { { "createdById", "other" } }, { { "createdById", "me" }, { "createdAt", "1" } } } } });
    doubled.changedPraise(false);
    EXPECT_EQ(doubled.likeCount(), 2);
    EXPECT_EQ(doubled.likeList(), Json::array({ { { "createdById", "other" } } }));
    EXPECT_EQ(doubled.praiseObjectByUser("other"), Json({ { "createdById", "other" } }));

    // Without a signed-in user nobody likes anything, and nothing is added.
    QZUser::currentUser().setUserId(std::nullopt);
    // The entry has no createdById, and there is no user id either; the two absences must not
    // count as a match.
    QZWorkViewItem anonymous(Json { { "id", "p" }, { "likeList", { { { "x", "1" } } } } });
    EXPECT_FALSE(anonymous.praisedByCurUser());
    anonymous.insertPraisedByCurUser();
    EXPECT_EQ(anonymous.likeCount(), 0);
}

TEST_F(QZWorkViewItemTest, TheShownTextFollowsTheKindAndTheAttachments)
{
    const Json picture = Json::array({ "http://f/1", "http://f/2" });
    const Json file = Json::array({ { { "id", "f1" }, { "name", "a.pdf" } } });
    // The substitute texts apply to kind 105 with empty content, so a share of two blanks is shown
    // as it is. Kind 104 loses its white space, inner as well as outer, while kind 101 keeps it.
    struct Case {
        const char* name;
        const char* objectType;
        const char* content;
        Json attachments;
        Json files;
        const char* shown;
    } cases[] = {
        { "share with text", "105", "你好 世界", Json::array(), Json::array(), "你好 世界" },
        { "share of blanks", "105", "  ", Json::array(), Json::array(), "  " },
        { "share of pictures", "105", "", picture, Json::array(), "分享了图片" },
        { "share of files", "105", "", Json::array(), file, "分享了附件" },
        { "share of both", "105", "", picture, file, "分享了图片和附件" },
        { "empty share", "105", "", Json::array(), Json::array(), "发布了分享" },
        { "announcement", "104", " 元旦\n放假 通知\t", Json::array(), Json::array(), "元旦放假通知" },
        { "another kind", "101", " a b ", Json::array(), Json::array(), " a b " },
    };
    for (const auto& c : cases) {
        const QZWorkViewItem item(Json { { "id", "p" }, { "objectType", c.objectType }, { "content", c.content },
            { "attachments", c.attachments }, { "newAttachments", c.files } });
        EXPECT_EQ(item.contentExplained(), c.shown) << c.name;
    }
}

} // namespace
