/*
 * Pins down the money arithmetic, the save body and the stored settings of a reimbursement claim.
 * Amounts are read into whole fen, summed as integers and written back as decimals, so that totals
 * carry no binary rounding. Items are gathered into groups by big category with addItem, and
 * saveBody turns the groups into the JSON that is sent, each field taking the form that the
 * fieldValueForSave cases show. Edited content comes in through collectedFieldEntry and
 * itemDictionary. The storage tests go through the standard user defaults.
 */
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "app/AppTest.h"
#include "approvals/QZSingleReimItem.h"
#include "approvals/ReimClaimRules.h"
#include "approvals/ReimMoney.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using reimclaim::Group;

// Text and numbers give the same fen: "12.5" and 12.5 are both 1250. A third decimal is rounded,
// so "0.125" gives 13, and surrounding spaces and exponents are accepted, "1.5e2" being 150 yuan.
// What is no amount, such as null, an array or "1.2.3", reads as 0.
TEST(ReimMoneyTest, ReadsAmountsAsExactFen)
{
    struct Case {
        Json value;
        std::int64_t fen;
    };
    // Too large and unreadable are told apart. Values above the limit are cut to kMaximumFen, even
    // 1e300, but "1e400" lies beyond what a double can hold and counts as 0, as do "nan" and
    // "inf".
    const Case cases[] = {
        { "12.5", 1250 },
        { 12.5, 1250 },
        { 8, 800 },
        { "0.1", 10 },
        { 0.2, 20 },
        { "0.125", 13 },
        { "-3", -300 },
        { " 7.05 ", 705 },
        { "10000000000", reimmoney::kMaximumFen },
        { "10000000000.01", reimmoney::kMaximumFen },
        { "99999999999999999999999", reimmoney::kMaximumFen },
        { std::int64_t(20000000000), reimmoney::kMaximumFen },
        { 1e300, reimmoney::kMaximumFen },
        { "1e400", 0 },
        { "-1e400", 0 },
        { "nan", 0 },
        { "inf", 0 },
        { "1.5e2", 15000 },
        { "abc", 0 },
        { "", 0 },
        { "1.2.3", 0 },
        { Json(), 0 },
        { Json::array({ 1 }), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(reimmoney::fenFromJson(c.value), c.fen) << c.value.dump();
}

// text keeps two decimals, plainText drops trailing zeros, and number gives JSON that prints like
// plainText: 2000 fen is "20.00", "20" and 20.
TEST(ReimMoneyTest, WritesAmountsWithAtMostTwoDecimals)
{
    struct Case {
        std::int64_t fen;
        const char* text;
        const char* plain;
        const char* json;
    };
    const Case cases[] = {
        { 30, "0.30", "0.3", "0.3" },
        { 2000, "20.00", "20", "20" },
        { 1250, "12.50", "12.5", "12.5" },
        { 1, "0.01", "0.01", "0.01" },
        { -705, "-7.05", "-7.05", "-7.05" },
        { reimmoney::kMaximumFen, "10000000000.00", "10000000000", "10000000000" },
        { 99999999999, "999999999.99", "999999999.99", "999999999.99" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reimmoney::text(c.fen), c.text);
        EXPECT_EQ(reimmoney::plainText(c.fen), c.plain);
        EXPECT_EQ(reimmoney::number(c.fen).dump(), c.json);
    }
    // Every amount is sent as the decimal it is, whatever its size.
    std::vector<std::int64_t> amounts;
    // From -20.00 to 2000.00 yuan in steps of one fen.
    for (std::int64_t fen = -2000; fen <= 200000; ++fen)
        amounts.push_back(fen);
    // Above 2^53 a double can no longer hold every whole number, 2^53 + 1 being the first it
    // misses, so the values sit on both sides of that edge. The lowest is min() + 1 because -big
    // is added as well, and negating min() itself would overflow.
    for (std::int64_t big : { reimmoney::kMaximumFen - 1, reimmoney::kMaximumFen, (std::int64_t(1) << 53) - 1,
             std::int64_t(1) << 53, (std::int64_t(1) << 53) + 1, std::int64_t(9007199254740993),
             std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min() + 1 })
        amounts.insert(amounts.end(), { big, -big });
    // The number must be the same double that parsing the two-decimal text gives, so the two ways
    // of writing an amount cannot drift apart.
    for (auto fen : amounts)
        ASSERT_EQ(reimmoney::number(fen).get<double>(), std::strtod(reimmoney::text(fen).c_str(), nullptr)) << fen;
    // The float sum the claim used to make, and the exact one.
    EXPECT_NE(Json(0.1 + 0.2).dump(), "0.3");
    // 10 + 20 = 30 fen, which is written as 0.3.
    EXPECT_EQ(reimmoney::number(reimmoney::fenFromJson(0.1) + reimmoney::fenFromJson(0.2)).dump(), "0.3");
}

// Pass jsonAbsent() to leave the "value" key out altogether. The extra entries are written last,
// so they can replace a key set before them; the name is the same as the id.
Json field(const std::string& id, const std::string& type, Json value, Json extra = Json::object())
{
    Json f = { { "id", id }, { "type", type }, { "name", id } };
    if (!isAbsent(value))
        f["value"] = std::move(value);
    for (auto& [key, v] : extra.items())
        f[key] = v;
    return f;
}

// Builds one big category with one small one in it. The amount stands on the big category, and the
// totals in the grouping test show that it counts as the item's own.
std::shared_ptr<QZSingleReimItem> item(const std::string& bigId, const std::string& smallId, Json amount,
    Json fields = Json::array())
{
    return std::make_shared<QZSingleReimItem>(Json { { "id", bigId }, { "name", "大类" + bigId }, { "amount", amount },
        { "children", Json::array({ { { "id", smallId }, { "name", "小类" + smallId }, { "children", fields } } }) } });
}

TEST(ReimClaimRulesTest, GroupsItemsByBigCategoryWithExactTotals)
{
    std::vector<Group> groups;
    reimclaim::addItem(groups, item("travel", "taxi", "0.1"));
    // The meals item comes between the two travel ones, so the third call has to find the earlier
    // group and not merely look at the last.
    reimclaim::addItem(groups, item("meals", "lunch", 12.5));
    reimclaim::addItem(groups, item("travel", "train", 0.2));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].size(), 2u) << "one group per big category, in the order first added";
    EXPECT_EQ(groups[0][1]->category1ID(), "train");
    EXPECT_EQ(reimmoney::text(reimclaim::groupFen(groups[0])), "0.30");
    // 30 fen for travel and 1250 for meals make 1280.
    EXPECT_EQ(reimmoney::text(reimclaim::claimFen(groups)), "12.80");

    // Meals holds a single item, so index 1 lies past its end, and there is no group 2. Both calls
    // answer false instead of reading out of range.
    EXPECT_FALSE(reimclaim::removeItem(groups, 1, 1));
    EXPECT_FALSE(reimclaim::removeItem(groups, 2, 0));
    ASSERT_TRUE(reimclaim::removeItem(groups, 1, 0));
    EXPECT_EQ(groups.size(), 1u) << "the emptied group goes";
    EXPECT_EQ(reimmoney::text(reimclaim::claimFen(groups)), "0.30");
}

// A period becomes an object whose sum is half of halfCount, to one decimal: 3 gives "1.5", "4"
// gives "2.0" and a missing count "0.0". In the other fields, text that parses as an object or
// array is sent as that JSON. The rest goes as text: "12" stays "12" although it is valid JSON, 5
// becomes "5", a missing value becomes "", and broken JSON is sent unchanged.
TEST(ReimClaimRulesTest, SendsEachFieldValueAsTheServerReadsIt)
{
    struct Case {
        Json field;
        Json sent;
    };
    const Case cases[] = {
        { field("p", "period", Json::array({ 1, 2 }), { { "halfCount", 3 }, { "properties", { { "accuracy", "day" } } } }),
            { { "sum", "1.5" }, { "accuracy", "day" }, { "items", Json::array({ 1, 2 }) } } },
        { field("p", "period", "[7]", { { "halfCount", "4" } }),
            { { "sum", "2.0" }, { "accuracy", "" }, { "items", Json::array({ 7 }) } } },
        { field("p", "period", jsonAbsent()), { { "sum", "0.0" }, { "accuracy", "" }, { "items", Json::array() } } },
        { field("o", "text", R"({"a":1})"), { { "a", 1 } } },
        { field("l", "text", "[1,2]"), Json::array({ 1, 2 }) },
        { field("t", "text", "12"), "12" },
        { field("n", "number", 5), "5" },
        { field("m", "text", jsonAbsent()), "" },
        { field("a", "attachment", Json::array({ { { "id", "f" } } })), Json::array({ { { "id", "f" } } }) },
        { field("b", "text", "{broken"), "{broken" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(reimclaim::fieldValueForSave(c.field), c.sent) << c.field.dump();
}

TEST(ReimClaimRulesTest, BuildsTheSaveBodyFromTheGroups)
{
    std::vector<Group> groups;
    reimclaim::addItem(groups, item("travel", "taxi", "0.1", Json::array({ field("d", "text", "12") })));
    reimclaim::addItem(groups, item("travel", "train", 0.2));
    reimclaim::addItem(groups, item("meals", "lunch", "10000000000"));
    Json body = reimclaim::saveBody("root-1", groups, false);
    // The last argument decides the status: false sends "1" and true, further down, sends "0".
    EXPECT_EQ(body["status"], "1");
    EXPECT_EQ(body["id"], "root-1");
    // A single amount is held to 10000000000, but the claim's total is not: 0.1 + 0.2 +
    // 10000000000 goes above it and stays exact.
    EXPECT_EQ(body["amount"].dump(), "10000000000.3");
    ASSERT_EQ(body["children"].size(), 2u);
    const Json& travel = body["children"][0];
    EXPECT_EQ(travel["id"], "travel");
    EXPECT_EQ(travel["amount"].dump(), "0.3");
    // Fields are sent as a map from field id to value, without their type and name.
    EXPECT_EQ(travel["children"][0],
        (Json { { "properties", { { "d", "12" } } }, { "amount", 0.1 }, { "id", "taxi" } }));
    EXPECT_EQ(travel["children"][1]["properties"], Json::object());
    EXPECT_EQ(reimclaim::saveBody("r", groups, true)["status"], "0");
    // A claim without groups still sends an array, not null or a missing key.
    EXPECT_EQ(reimclaim::saveBody("r", {}, false)["children"], Json::array());

    // A second save sends the same; an item given new content sends that.
    EXPECT_EQ(reimclaim::saveBody("root-1", groups, false), body);
    // Takes a copy of the item's content, edits it and hands it back with setDict. In this
    // dictionary the first children[0] is the small category and the second is its first field.
    Json changed = groups[0][0]->dict();
    changed["children"][0]["children"][0]["value"] = "13";
    groups[0][0]->setDict(changed);
    EXPECT_EQ(reimclaim::saveBody("root-1", groups, false)["children"][0]["children"][0]["properties"],
        (Json { { "d", "13" } }));
    // A value held as JSON text is read from the item's current content.
    for (const auto& [text, sent] : { std::pair<Json, Json> { "[5]", Json::array({ 5 }) }, { R"({"k":"v"})", { { "k", "v" } } },
             { "14", "14" }, { "[4]", Json::array({ 4 }) }, { "[broken", "[broken" } }) {
        // JSON text, plain text and broken JSON follow each other on the same item, so a value
        // parsed from earlier content would show up here as a wrong answer.
        changed["children"][0]["children"][0]["value"] = text;
        groups[0][0]->setDict(changed);
        EXPECT_EQ(reimclaim::saveBody("root-1", groups, false)["children"][0]["children"][0]["properties"],
            (Json { { "d", sent } })) << text.dump();
    }
    // Items made with, given or assigned values in JSON text and without.
    const auto sentBy = [](const std::shared_ptr<QZSingleReimItem>& one) {
        // Saves a claim of this single item and picks out what is sent for its field d.
        return reimclaim::saveBody("r", { Group { one } }, false)["children"][0]["children"][0]["properties"]["d"];
    };
    const auto withValue = [](const Json& value) { return item("travel", "taxi", "1", Json::array({ field("d", "text", value) })); };
    // The item changes from an array in text to plain text, to an object in text and to plain text
    // again, by setDict and at last by assignment. After each change the new content has to be
    // sent.
    auto listed = withValue("[5]");
    EXPECT_EQ(sentBy(listed), Json::array({ 5 }));
    listed->setDict(withValue("14")->dict());
    EXPECT_EQ(sentBy(listed), "14");
    listed->setDict(withValue(R"({"k":1})")->dict());
    EXPECT_EQ(sentBy(listed), (Json { { "k", 1 } }));
    auto plain = withValue("y");
    *listed = *plain;
    EXPECT_EQ(sentBy(listed), "y");
    *plain = *withValue("[8]");
    EXPECT_EQ(sentBy(plain), Json::array({ 8 }));
    // A copy has to send the same as the item it was made from, here one that got its JSON text by
    // assignment.
    EXPECT_EQ(sentBy(std::make_shared<QZSingleReimItem>(*plain)), Json::array({ 8 }));
    // The copy starts out with the taxi item's field d. The train item assigned to it has no
    // fields, so nothing of the old content may remain.
    auto copy = std::make_shared<QZSingleReimItem>(*groups[0][0]);
    *copy = *groups[0][1];
    EXPECT_EQ(reimclaim::saveBody("r", { Group { copy } }, false)["children"][0]["children"][0]["properties"],
        Json::object()) << "an item assigned another's content sends the other's";
}

// A stored claim as "reimburse/{id}" answers it, with every kind of field an
// item holds, read back as the composer reads it, plus an item as the item
// editor hands it back: its save body, written out, must stay exactly this.
TEST(ReimClaimRulesTest, WritesTheSaveBodyOfEveryFieldKindExactly)
{
    // The amounts cover odd cases as well. The bus has none and takes the 99 of its big category,
    // so travel sums to 0.1 + 0.2 + 99 = 99.3. In meals "1e400" and "abc" count as 0 and "0.125"
    // as 0.13, which gives 10000000007.13. The train keeps its fields under "items" where the
    // others use "children", and both are read.
    const Json claim = dictionaryWithJsonString(R"({"id":"c9","categories":[{"id":"root","children":[
        {"id":"travel","name":"差旅","amount":"99","weight":"1","children":[
            {"id":"taxi","name":"打车","amount":"0.1","children":[
                {"id":"d","type":"date","name":"日期","value":"1772442000000"},
                {"id":"why","type":"textarea","name":"报销说明","value":"拜访\"客户\"\\路上\n第二行"},
                {"id":"pics","type":"images","name":"图片","value":"[{\"url\":\"https://img/1.jpg\",\"name\":\"1.jpg\"},{\"url\":\"https://img/2.jpg\"}]"},
                {"id":"files","type":"attachment","name":"附件","value":"[{\"id\":\"f1\",\"fileName\":\"发票.pdf\",\"size\":1024}]"},
                {"id":"none","type":"attachment","name":"空附件","value":"[]"},
                {"id":"span","type":"period","name":"时段","halfCount":3,"properties":{"accuracy":"day"},
                    "value":"[{\"start\":\"1772442000000\",\"end\":\"1772528400000\"}]"},
                {"id":"sub","type":"subform","name":"明细","value":"[{\"children\":[{\"id\":\"q\",\"value\":\"2\"},{\"id\":\"p\",\"value\":\"7.5\"}]}]"},
                {"id":"obj","type":"text","name":"对象","value":"{\"a\":1,\"b\":[true,null]}"},
                {"id":"broken","type":"text","name":"坏","value":"{broken"},
                {"id":"num","type":"number","name":"数","value":5},
                {"id":"real","type":"number","name":"小数","value":2.25},
                {"id":"twelve","type":"text","name":"十二","value":"12"},
                {"id":"nil","type":"text","name":"空","value":null},
                {"id":"missing","type":"text","name":"无"}]},
            {"id":"train","name":"火车","amount":0.2,"items":[
                {"id":"span2","type":"period","name":"时段","halfCount":"-1","value":[1,2]}]},
            {"id":"bus","name":"公交","children":[]}]},
        {"id":"meals","name":"餐饮","amount":"12.5","children":[
            {"id":"lunch","name":"午餐","amount":"10000000000","children":[
                {"id":"who","type":"contact","name":"同行","value":"{\"users\":[\"2001\",\"2002\"]}"}]},
            {"id":"dinner","name":"晚餐","amount":"1e400","children":[]},
            {"id":"tea","name":"茶","amount":7,"children":[]},
            {"id":"snack","name":"点心","amount":"abc","children":[]},
            {"id":"fruit","name":"水果","amount":"0.125","children":[]}]}]}]})");
    // Stops the test if the literal did not parse, before the lookups below reach into it.
    ASSERT_TRUE(claim.is_object());
    std::vector<Group> groups;
    // Each stored big category yields one item per small category, and addItem gathers these into
    // a group again.
    for (const auto& big : claim["categories"][0]["children"])
        for (auto& loaded : QZSingleReimItem::instancesFromMultiItemsDictionary(big))
            reimclaim::addItem(groups, loaded);
    // Each entry replaces the value "old" with the collected one, and a half count is given for
    // the period alone. That count of 4 appears in the save body as the sum "2.0".
    Json edited = reimclaim::itemDictionary({ { "id", "office" }, { "name", "办公" } },
        { { "id", "paper" }, { "name", "纸" } },
        Json::array({ reimclaim::collectedFieldEntry(field("files", "attachment", "old"),
                          R"([{"id":"f2","fileName":"收据.png"}])", std::nullopt),
            reimclaim::collectedFieldEntry(field("span", "period", "old"), "[3]", 4),
            reimclaim::collectedFieldEntry(field("n", "number", "old"), 8, std::nullopt) }),
        "0.2");
    reimclaim::addItem(groups, std::make_shared<QZSingleReimItem>(edited));

    // The comparison is made on text, so key order counts: object keys come out in alphabetical
    // order, while arrays keep theirs, as q before p in the subform. Inside the raw literals \n is
    // a backslash and an n, the escape that dump() writes for a line break. The claim's amount is
    // 99.3 + 10000000007.13 + 0.2 = 10000000106.63.
    const std::string expected = R"({"amount":10000000106.63,"children":[)"
        R"({"amount":99.3,"children":[)"
        R"({"amount":0.1,"id":"taxi","properties":{"broken":"{broken","d":"1772442000000",)"
        R"("files":[{"fileName":"发票.pdf","id":"f1","size":1024}],"missing":"","nil":"","none":[],"num":"5",)"
        R"("obj":{"a":1,"b":[true,null]},"pics":[{"name":"1.jpg","url":"https://img/1.jpg"},{"url":"https://img/2.jpg"}],)"
        R"("real":"2.25","span":{"accuracy":"day","items":[{"end":"1772528400000","start":"1772442000000"}],"sum":"1.5"},)"
        R"("sub":[{"children":[{"id":"q","value":"2"},{"id":"p","value":"7.5"}]}],"twelve":"12",)"
        R"("why":"拜访\"客户\"\\路上\n第二行"}},)"
        R"({"amount":0.2,"id":"train","properties":{"span2":{"accuracy":"","items":[1,2],"sum":"-0.5"}}},)"
        R"({"amount":99,"id":"bus","properties":{}}],"id":"travel"},)"
        R"({"amount":10000000007.13,"children":[)"
        R"({"amount":10000000000,"id":"lunch","properties":{"who":{"users":["2001","2002"]}}},)"
        R"({"amount":0,"id":"dinner","properties":{}},{"amount":7,"id":"tea","properties":{}},)"
        R"({"amount":0,"id":"snack","properties":{}},{"amount":0.13,"id":"fruit","properties":{}}],"id":"meals"},)"
        R"({"amount":0.2,"children":[{"amount":0.2,"id":"paper","properties":{)"
        R"("files":[{"fileName":"收据.png","id":"f2"}],"n":"8","span":{"accuracy":"","items":[3],"sum":"2.0"}}}],)"
        R"("id":"office"}],"id":"root","status":"1"})";
    EXPECT_EQ(reimclaim::saveBody("root", groups, false).dump(), expected);
    EXPECT_EQ(reimclaim::saveBody("root", groups, false).dump(), expected) << "a second save sends the same";

    // The same items copied, as the composer's editor round trip copies them.
    std::vector<Group> copies;
    // Walking group by group keeps the order of groups and items, on which the comparison of texts
    // depends.
    for (const auto& group : groups)
        for (const auto& kept : group)
            reimclaim::addItem(copies, std::make_shared<QZSingleReimItem>(*kept));
    EXPECT_EQ(reimclaim::saveBody("root", copies, false).dump(), expected);
}

TEST(ReimClaimRulesTest, HandsTheEditedItemBackAsAnItemDictionary)
{
    Json big = { { "id", "travel" }, { "name", "差旅" }, { "weight", "1" } };
    // The small category brings children of its own, a single 1. The size check at the end shows
    // that the collected entries replace them and are not added to them.
    Json small = { { "id", "taxi" }, { "name", "打车" }, { "children", Json::array({ 1 }) } };
    struct Case {
        Json value;
        std::optional<std::int64_t> halfCount;
        Json stored;
    };
    // Text holding an array or object is stored parsed, other text as it is, and a number as text,
    // so 5 becomes "5". The halfCount key appears just when a count is passed.
    const Case cases[] = {
        { "[1,2]", 3, Json::array({ 1, 2 }) },
        { R"({"a":1})", std::nullopt, { { "a", 1 } } },
        { "", std::nullopt, "" },
        { "说明", std::nullopt, "说明" },
        { 5, std::nullopt, "5" },
        { Json::array({ "x" }), std::nullopt, Json::array({ "x" }) },
    };
    Json entries = Json::array();
    for (const auto& c : cases) {
        Json entry = reimclaim::collectedFieldEntry(field("f", "text", "old"), c.value, c.halfCount);
        EXPECT_EQ(entry["value"], c.stored) << c.value.dump();
        EXPECT_EQ(entry.contains("halfCount"), c.halfCount.has_value());
        entries.push_back(entry);
    }
    struct Amount {
        const char* typed;
        const char* kept;
    };
    // The typed amount is kept as text in its shortest form: "0.10" becomes "0.1", while empty
    // text and "1e400" become "0".
    for (const auto& a : { Amount { "12.5", "12.5" }, Amount { "", "0" }, Amount { "1e400", "0" },
             Amount { "0.10", "0.1" }, Amount { "10000000000", "10000000000" } }) {
        Json dict = reimclaim::itemDictionary(big, small, entries, a.typed);
        EXPECT_EQ(dict["amount"], a.kept) << a.typed;
        // Reading the dictionary back through the item class checks that both sides agree on where
        // the two categories sit.
        QZSingleReimItem back(dict);
        EXPECT_EQ(back.category0ID(), "travel");
        EXPECT_EQ(back.category1ID(), "taxi");
        EXPECT_EQ(back.category1Dict()["children"].size(), std::size(cases));
    }
}

TEST(ReimClaimRulesTest, FiltersAndOrdersTheCategoryTree)
{
    // Two of the four big categories have to go: "empty" has an empty list of children and "none"
    // has no list. b2 stays although its small category carries no weight. Weights are texts here,
    // and compared as texts "10" would come before "2".
    Json tree = { { "id", "root" },
        { "children",
            Json::array({ { { "id", "empty" }, { "weight", "0" }, { "children", Json::array() } },
                { { "id", "b10" }, { "weight", "10" },
                    { "children", Json::array({ { { "id", "s3" }, { "weight", "3" } }, { { "id", "s2" }, { "weight", "2" } } }) } },
                { { "id", "b2" }, { "weight", "2" }, { "children", Json::array({ { { "id", "only" } } }) } },
                { { "id", "none" } } }) } };
    Json filtered = reimclaim::filterSourceData(tree);
    ASSERT_EQ(filtered["children"].size(), 2u);
    EXPECT_EQ(filtered["id"], "root");
    EXPECT_EQ(filtered["children"][0]["id"], "b2") << "weights are integers: 2 before 10";
    // Small categories are ordered by weight too, so s2 moves ahead of s3.
    EXPECT_EQ(filtered["children"][1]["children"][0]["id"], "s2");
    // When no big category with children is left, the result is absent and not an object with an
    // empty list. An empty object as input gives the same.
    EXPECT_TRUE(isAbsent(reimclaim::filterSourceData({ { "children", Json::array({ { { "id", "x" } } }) } })));
    EXPECT_TRUE(isAbsent(reimclaim::filterSourceData(Json::object())));

    // The separator is written just when there is a small category to follow it.
    EXPECT_EQ(reimclaim::categoryPairText("差旅", "打车"), "差旅>打车");
    EXPECT_EQ(reimclaim::categoryPairText("差旅", ""), "差旅");
}

class ReimClaimStorageTest : public apptest::AppTest { };

TEST_F(ReimClaimStorageTest, KeepsTheCategoryTreeAsJsonTextAndChecksItsShape)
{
    Json tree = { { "id", "root" }, { "children", Json::array({ { { "id", "b" }, { "children", Json::array() } } }) } };
    reimclaim::storeCategoryTree(tree);
    auto& defaults = platform::UserDefaults::standard();
    // Checks the stored form apart from the round trip, because the reader accepts a string under
    // this key and not a dictionary.
    ASSERT_TRUE(defaults.stringForKey(reimclaim::kReimItemsDictDepth3));
    EXPECT_EQ(reimclaim::storedCategoryTree(), tree);

    // Text that parses is not yet a tree: an array, a plain string, children given as a number and
    // children holding a number are turned down like broken text. The answer is an empty object in
    // each case.
    const char* bad[] = { "", "not json", "[1,2]", R"({"children": 3})", R"({"children": [1]})", "\"text\"" };
    for (const char* text : bad) {
        defaults.setString(text, reimclaim::kReimItemsDictDepth3);
        EXPECT_EQ(reimclaim::storedCategoryTree(), Json::object()) << text;
    }
    defaults.setObject(Json { { "children", Json::array() } }, reimclaim::kReimItemsDictDepth3);
    EXPECT_EQ(reimclaim::storedCategoryTree(), Json::object()) << "only the text form is read";
    defaults.removeObjectForKey(reimclaim::kReimItemsDictDepth3);
    EXPECT_EQ(reimclaim::storedCategoryTree(), Json::object());
}

TEST_F(ReimClaimStorageTest, RemembersUpToAHundredApproversPerUser)
{
    std::vector<std::string> ids;
    // One more than the limit: u0 to u100.
    for (int i = 0; i < 101; ++i)
        ids.push_back("u" + std::to_string(i));
    // The result tells whether the list was cut. The first 100 stay, so u100 goes and u99 becomes
    // the last; a second call finds nothing to cut and returns false.
    EXPECT_TRUE(reimclaim::keepFirstApprovers(ids));
    ASSERT_EQ(ids.size(), 100u);
    EXPECT_EQ(ids.back(), "u99");
    EXPECT_FALSE(reimclaim::keepFirstApprovers(ids));

    reimclaim::storePrincipalIds("1001", ids);
    EXPECT_EQ(reimclaim::principalIdsKey("1001"), "principalIds/1001");
    EXPECT_EQ(reimclaim::storedPrincipalIds("1001"), ids);
    EXPECT_TRUE(reimclaim::storedPrincipalIds("1002").empty()) << "per user";
    // Writes the list directly, under the key form checked above, to get entries of the wrong kind
    // into it. Reading passes over the number and the empty text and keeps "a".
    platform::UserDefaults::standard().setObject(Json::array({ "a", 3, "" }), "principalIds/1003");
    EXPECT_EQ(reimclaim::storedPrincipalIds("1003"), std::vector<std::string> { "a" });
}

} // namespace
