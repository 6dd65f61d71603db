/*
 * Parses literal JSON into CrmComment objects and compares what the getters give back, then does
 * the same for a copy and for the body built for sending. The inputs mix numbers with quoted
 * numbers, empty strings, nulls and absent keys, so the tables pin down how loosely typed fields
 * are read. Nothing here waits or needs a route: the objects are built and checked at once.
 */
#include "crm/sales/CrmComment.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "SDK/NetClient/JsonAccess.h"

namespace crmcommenttest {

// Milliseconds become whole seconds by dropping the rest, not by rounding: 1700000000999 gives
// 1700000000, where rounding would give 1700000001. A quoted number is read the same way, and an
// entry without createdAt gives 0.
TEST(CrmCommentTest, CreationDateDropsTheMillisecondRemainder)
{
    struct Case {
        const char* json;
        double createDate;
    } cases[] = {
        { R"({"id":1,"customerId":2,"createdAt":1700000000999})", 1700000000 },
        { R"({"createdAt":"1700000001000"})", 1700000001 },
        { R"({"createdAt":1500000000999})", 1500000000 },
        { R"({})", 0 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CrmComment(Json::parse(c.json)).createDate(), c.createDate) << c.json;
    }
    CrmComment comment(Json::parse(R"({"id":"5","customerId":2})"));
    EXPECT_EQ(comment.commentId(), 5);
    EXPECT_EQ(comment.customerId(), 2);
}

// createdById goes before ownerId: the first row holds 8 and 3 and gives 8, the second has just
// ownerId and gives 3. Splitting the pictures keeps empty parts, so "a,b,,d" has four and "," has
// two, but an empty string gives an empty list, not one empty picture.
TEST(CrmCommentTest, ReadsPicturesOwnerLikeFlagAndType)
{
    struct Case {
        const char* json;
        std::vector<std::string> pictures;
        bool liked;
        std::int64_t type;
        std::optional<std::int64_t> owner;
    } cases[] = {
        { R"({"attachment":"a,b,,d","isLike":"1","type":1,"ownerId":3,"createdById":"8"})", { "a", "b", "", "d" },
            true, 1, 8 },
        { R"({"attachment":"","isLike":"0","ownerId":3})", {}, false, 0, 3 },
        { R"({"attachment":",","isLike":1,"type":"12"})", { "", "" }, true, 12, std::nullopt },
        { R"({"attachment":7,"isLike":"yes","type":5})", {}, true, 5, std::nullopt },
        { R"({"isLike":0})", {}, false, 0, std::nullopt },
        { R"({"isLike":null})", {}, false, 0, std::nullopt },
        // An id that is no whole number is no id.
        { R"({"createdById":"8;drop"})", {}, false, 0, std::nullopt },
        { R"({"createdById":-4})", {}, false, 0, std::nullopt },
    };
    for (const auto& c : cases) {
        CrmComment comment(Json::parse(c.json));
        EXPECT_EQ(comment.imageUrls(), c.pictures) << c.json;
        EXPECT_EQ(comment.isLiked(), c.liked) << c.json;
        EXPECT_EQ(comment.type(), c.type) << c.json;
        EXPECT_EQ(comment.ownerId(), c.owner) << c.json;
    }
}

TEST(CrmCommentTest, AnEntryWithoutTypeIsACustomerNoteAndType5OpensNothing)
{
    CrmComment none(Json::parse(R"({"id":1})"));
    EXPECT_EQ(none.type(), CrmComment::CustomerNote);
    EXPECT_EQ(none.opportunityName(), "");
    // 9 and 14 sit just outside the linked range 10 to 13, so a bound moved by one fails here or
    // in the loop below.
    for (std::int64_t type : { 0, 1, 5, 9, 14 }) {
        EXPECT_FALSE(CrmComment(Json { { "type", type } }).isLinkedWorkObject()) << type;
    }
    for (std::int64_t type : { 10, 11, 12, 13 }) {
        EXPECT_TRUE(CrmComment(Json { { "type", type } }).isLinkedWorkObject()) << type;
    }
}

TEST(CrmCommentTest, ACopyCarriesNoTypeNamesCountsOrLike)
{
    auto comment = CrmBaseModel::createWithDictionary<CrmComment>(Json::parse(R"({"id":9,"type":1,"subId":"40",
        "opportunityName":"大单","customerId":7,"customerName":"甲公司","content":"见面","ownerId":3,
        "createdByIdInfo":{"fullname":"王小明","avatar":"http://a/1.png"},"attachment":"p1,p2",
        "newAttachments":[{"id":"f1","fileName":"a.pdf"}],"likeCount":3,"replyCount":"2","isLike":"1",
        "createdAt":1700000000000,"operations":["COMMENT_ACCESS"]})"));
    EXPECT_EQ(comment->likeCount(), 3);
    EXPECT_EQ(comment->replyCount(), 2);
    EXPECT_EQ(comment->ownerName(), "王小明");
    EXPECT_EQ(comment->ownerIconUrl(), "http://a/1.png");
    auto copy = std::dynamic_pointer_cast<CrmComment>(comment->copyWithZone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->commentId(), 9);
    EXPECT_EQ(copy->opportunityId(), 40);
    EXPECT_EQ(copy->customerId(), 7);
    EXPECT_EQ(copy->content(), "见面");
    EXPECT_EQ(copy->ownerName(), "王小明");
    EXPECT_EQ(copy->imageUrls(), (std::vector<std::string> { "p1", "p2" }));
    EXPECT_EQ(copy->files().size(), 1u);
    EXPECT_EQ(copy->createDate(), 1700000000);
    EXPECT_TRUE(copy->hasAuthorization("COMMENT_ACCESS"));
    // type() answers 0 for an entry without a type, so the raw value is checked too: the copy
    // holds no number there, though the source had 1.
    EXPECT_FALSE(copy->commentTypeValue().is_number());
    EXPECT_EQ(copy->type(), 0);
    EXPECT_EQ(copy->customerName(), "");
    EXPECT_EQ(copy->opportunityName(), "");
    EXPECT_EQ(copy->likeCount(), 0);
    EXPECT_EQ(copy->replyCount(), 0);
    EXPECT_FALSE(copy->isLiked());
}

TEST(CrmCommentTest, TheWriteBodyJoinsPicturesAndListsFiles)
{
    // The keys stay in the body even with nothing to put in them: no pictures give "" and no files
    // give [].
    EXPECT_EQ(CrmComment::writeBody("你好", { "u1", "u2" }, { "f1" }),
        Json::parse(R"({"type":0,"content":"你好","attachment":"u1,u2","newAttachments":[{"id":"f1"}]})"));
    EXPECT_EQ(CrmComment::writeBody("", {}, {}),
        Json::parse(R"({"type":0,"content":"","attachment":"","newAttachments":[]})"));
}

} // namespace crmcommenttest
