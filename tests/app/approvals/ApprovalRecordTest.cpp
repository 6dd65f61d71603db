/*
 * Checks how approval data from the service is turned into values for the screens: whole records,
 * status and result codes, claim items with two levels of categories, and amounts as text. Each
 * test builds its JSON in memory and reads it back through the model or function under test, so no
 * service, screen or shared state is involved. Much of the input is deliberately odd, because
 * missing or mistyped values have to come out as empty ones instead of failing.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "approvals/QZAllReviewModel.h"
#include "approvals/QZSingleReimItem.h"
#include "contacts/Contact.h"
#include "files/WorkFile.h"

namespace {

TEST(QZAllReviewModelTest, ReadsTheRecordsKeys)
{
    // The id and the status are numbers here while other values are strings; the model gives both
    // back as text, "42" and "2".
    Json record = {
        { "id", 42 }, { "number", "SP-7" }, { "type", "vacate" }, { "status", 2 },
        { "ownerInfo", { { "id", "u1" }, { "fullname", "张三" } } },
        { "approverInfo", { { "id", "u2" }, { "fullname", "李四" } } },
        { "startTime", "1790856000000" }, { "lastUpdateTime", "1790857000000" },
        { "process", { "u2", "u3" } }, { "reviews", Json::array({ { { "result", "1" } } }) },
        { "meta", { { "title", "请假 3 天" } } },
        { "newAttachments", Json::array({ { { "name", "a.pdf" }, { "id", "f1" } }, "not a file" }) },
    };
    QZAllReviewModel model(record);
    EXPECT_EQ(model.mId(), "42");
    EXPECT_EQ(model.status(), "2");
    EXPECT_EQ(model.number(), "SP-7");
    ASSERT_TRUE(model.ownerInfo());
    EXPECT_EQ(model.ownerInfo()->fullname(), "张三");
    EXPECT_EQ(model.approverInfo()->cid(), "u2");
    EXPECT_EQ(model.process(), (Json { "u2", "u3" }));
    EXPECT_EQ(model.reviews().size(), 1u);
    EXPECT_EQ(model.title(), "请假 3 天");
    // Of the two attachment entries only the object becomes a file; the bare string is skipped.
    ASSERT_EQ(model.files().size(), 1u);
    EXPECT_EQ(model.files()[0]->name(), "a.pdf");
    EXPECT_FALSE(model.isReimburse());
    EXPECT_TRUE(QZAllReviewModel(Json { { "type", "reimburse" } }).isReimburse());
}

TEST(QZAllReviewModelTest, MissingOrOddValuesLeaveEmptyProperties)
{
    // Covers null values, values of the wrong type, and records that are a string, an array or
    // null instead of an object.
    for (const Json& record : { Json { { "ownerInfo", nullptr }, { "meta", nullptr }, { "newAttachments", "x" } },
             Json { { "ownerInfo", "u1" }, { "process", nullptr } }, Json("not a record"), Json::array(), Json() }) {
        QZAllReviewModel model(record);
        EXPECT_FALSE(model.ownerInfo()) << record;
        EXPECT_TRUE(model.files().empty()) << record;
        // Both forms are accepted because the first record has a null meta while the others have
        // none.
        EXPECT_TRUE(isAbsent(model.meta()) || model.meta().is_null()) << record;
        EXPECT_EQ(model.title(), "") << record;
        EXPECT_EQ(model.mId(), "") << record;
    }
    QZAllReviewModel blank;
    EXPECT_EQ(blank.title(), "");
    auto models = QZModel::objectsWithArrayOfDictionaries<QZAllReviewModel>(Json { { { "id", "a" } }, { { "id", "b" } } });
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[1]->mId(), "b");
}

TEST(ApprovalCodesTest, NamesOnlyTheCodesOfTheLists)
{
    // A name's position is its code, so "2" is 审批中. The step results further down are a separate
    // table, where "2" is 已通过.
    const std::vector<std::string> names = { "未提交", "已撤回", "审批中", "驳回", "审批通过", "财务驳回",
        "已删除", "待核对", "待付款", "已付款", "已作废" };
    for (int code = 0; code < 11; ++code)
        EXPECT_EQ(approvalStatusName(std::to_string(code)), names[static_cast<std::size_t>(code)]);
    const std::vector<std::string> results = { "未到达", "提交", "已通过", "驳回", "已撤回", "财务驳回", "已删除",
        "委托他人审批", "已作废" };
    for (int code = 0; code < 9; ++code)
        EXPECT_EQ(approvalStepResultName(std::to_string(code)), results[static_cast<std::size_t>(code)]);

    // Only the plain decimal form counts as a code. A lenient number parser would take " 2", "02",
    // "2.0" and "+1" for valid codes, and the twenty digits overflow 64 bits.
    for (const char* outside : { "11", "-1", "abc", "", " 2", "02", "2.0", "99999999999999999999", "+1" }) {
        EXPECT_EQ(approvalStatusName(outside), "") << outside;
        EXPECT_FALSE(approvalStatusFromCode(outside)) << outside;
    }
    // An unknown step result gives no value at all, unlike an unknown status, whose name is "".
    // Here "9" is already outside, since the results end at 8 while the statuses run to 10.
    for (const char* outside : { "9", "10", "-1", "x", "" })
        EXPECT_FALSE(approvalStepResultName(outside)) << outside;
}

// The key chooses where the fields are stored, so the same category can be built in the "children"
// or the "items" form.
Json smallCategory(Json fields, const char* key = "children")
{
    return { { "id", "s1" }, { "name", "交通费" }, { key, std::move(fields) } };
}

TEST(QZSingleReimItemTest, NormalisesItemsToChildrenAtBothLevels)
{
    Json fields = Json::array({ { { "name", "报销说明" }, { "type", "text" }, { "value", "打车" } } });
    // Uses "items" for the small categories and again for the fields inside. Both must end up
    // under "children", the only key the later reads go through.
    QZSingleReimItem fromItems(
        Json { { "id", "b1" }, { "name", "差旅" }, { "items", Json::array({ smallCategory(fields, "items") }) } });
    EXPECT_FALSE(fromItems.dict().contains("items"));
    EXPECT_FALSE(fromItems.dict()["children"][0].contains("items"));
    EXPECT_EQ(fromItems.dict()["children"][0]["children"], fields);
    EXPECT_EQ(fromItems.desc(), "打车");
    EXPECT_EQ(fromItems.category1Name(), "交通费");

    // When "children" is already there it wins, and "items" is left where it was instead of being
    // merged or dropped.
    QZSingleReimItem both(Json { { "children", Json::array({ smallCategory(fields) }) }, { "items", Json::array({ 1 }) } });
    EXPECT_TRUE(both.dict().contains("items"));

    // With neither key an empty "children" array is added, and whatever belongs to the small
    // category reads as absent or empty.
    QZSingleReimItem bare(Json { { "id", "b1" }, { "name", "差旅" } });
    EXPECT_TRUE(isAbsent(bare.category1Dict()));
    EXPECT_EQ(bare.category1ID(), "");
    EXPECT_EQ(bare.desc(), "");
    EXPECT_FALSE(bare.hasAttachments());
    EXPECT_EQ(bare.dict()["children"], Json::array());
    EXPECT_EQ(bare.category0Name(), "差旅");
}

TEST(QZSingleReimItemTest, ReadsAmountsDescriptionAndAttachments)
{
    struct Case {
        Json amount;
        double value;
        std::string text;
    };
    // The amount may be a number or text. Text is handed back as written, so "120.00" keeps its
    // zeros, while a missing amount reads as 0 and "0".
    for (const auto& c : std::vector<Case> { { 12.5, 12.5, "12.5" }, { "12.5", 12.5, "12.5" }, { Json(), 0, "0" },
             { "120.00", 120, "120.00" } }) {
        Json dict = { { "id", "b1" } };
        // A null amount in the table means the key is left out, not stored as null.
        if (!c.amount.is_null())
            dict["amount"] = c.amount;
        QZSingleReimItem item(dict);
        EXPECT_DOUBLE_EQ(item.amount(), c.value) << c.amount;
        EXPECT_EQ(item.amountText(), c.text) << c.amount;
    }

    // The first attachment field holds an empty list written as text and the second holds a file.
    // Only the first is looked at, so the item has no attachments. In the same way the first of
    // the two descriptions is the one used.
    Json fields = Json::array({
        { { "name", "附件" }, { "type", "attachment" }, { "value", "[]" } },
        { { "name", "附件2" }, { "type", "attachment" }, { "value", Json::array({ { { "id", "f" } } }) } },
        { { "name", "报销说明" }, { "type", "text" }, { "value", "第一" } },
        { { "name", "报销说明" }, { "type", "text" }, { "value", "第二" } },
        { { "name", "日期" }, { "type", "date" }, { "value", "1790856000000" } },
    });
    QZSingleReimItem item(Json { { "children", Json::array({ smallCategory(fields) }) } });
    EXPECT_FALSE(item.hasAttachments()) << "only the first attachment field counts";
    EXPECT_FALSE(item.hasImages());
    EXPECT_EQ(item.desc(), "第一");
    EXPECT_EQ(item.dateText(), "1790856000000");
}

TEST(QZSingleReimItemTest, SplitsAStoredBigCategoryIntoItems)
{
    // Each small category becomes its own item, wrapped in a copy of the big category that holds
    // just that one child. An item takes its child's amount, "100" and "200" here; "s3" has none
    // and falls back to the entry's "300".
    Json entry = { { "id", "b1" }, { "name", "差旅" }, { "amount", "300" },
        { "children", Json::array({ { { "id", "s1" }, { "amount", "100" } }, { { "id", "s2" }, { "amount", "200" } },
                          { { "id", "s3" } } }) } };
    auto items = QZSingleReimItem::instancesFromMultiItemsDictionary(entry);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->amountText(), "100");
    EXPECT_EQ(items[1]->amountText(), "200");
    EXPECT_EQ(items[2]->amountText(), "300");
    for (const auto& item : items) {
        EXPECT_EQ(item->category0ID(), "b1");
        EXPECT_EQ(item->category0Name(), "差旅");
        EXPECT_EQ(item->dict()["children"].size(), 1u);
    }
    EXPECT_EQ(items[1]->category1ID(), "s2");
    // Without children, or with something that is no object, there is nothing to split and the
    // result is empty.
    EXPECT_TRUE(QZSingleReimItem::instancesFromMultiItemsDictionary(Json { { "id", "b" } }).empty());
    EXPECT_TRUE(QZSingleReimItem::instancesFromMultiItemsDictionary(Json("x")).empty());
}

TEST(ClaimAmountTextTest, WorksOnTheTextAlone)
{
    struct Case {
        const char* given;
        const char* row;
        const char* twoDecimals;
    };
    // The row text drops the decimals only when they are all zero: "120.00" becomes "120", but
    // "120.50" stays. The other form rounds halves up, so "0.125" gives "0.13" and "99.995"
    // carries over to "100.00". The seventeen-digit amount would lose its cents in a double.
    // "-0.001" rounds to zero and drops its sign. Text that is not a plain decimal, "1e3"
    // included, comes back unchanged in the row and as "0.00" in the other form.
    for (const auto& c : std::vector<Case> {
             { "120.00", "120", "120.00" },
             { "120.50", "120.50", "120.50" },
             { "120.0", "120", "120.00" },
             { "119.99", "119.99", "119.99" },
             { "0.125", "0.125", "0.13" },
             { "99.995", "99.995", "100.00" },
             { "12345678901234567.89", "12345678901234567.89", "12345678901234567.89" },
             { "-3", "-3", "-3.00" },
             { "-0.001", "-0.001", "0.00" },
             { "", "", "0.00" },
             { "abc", "abc", "0.00" },
             { "1e3", "1e3", "0.00" },
         }) {
        EXPECT_EQ(claimAmountText(c.given), c.row) << c.given;
        EXPECT_EQ(amountTextWithTwoDecimals(c.given), c.twoDecimals) << c.given;
    }
}

} // namespace
