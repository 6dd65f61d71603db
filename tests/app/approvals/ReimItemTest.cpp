/*
 * Checks how a flat item is read from JSON and how the detail screen turns it into rows. The same
 * sample feeds the model, a detail screen pushed by hand and one made through the screen registry.
 * The model and the screen format some values differently, so each has its own expected texts.
 */
#include <string>

#include "approvals/ApprovalScreens.h"
#include "approvals/ReimItem.h"
#include "ComposerFixture.h"

namespace {

// A null value leaves the "value" key out altogether, which is how the sample gets an entry
// without a value.
Json flatEntry(const std::string& id, const std::string& type, const std::string& name, Json value,
    Json properties = Json::object())
{
    Json entry = { { "id", id }, { "type", type }, { "name", name }, { "properties", properties } };
    if (!value.is_null())
        entry["value"] = std::move(value);
    return entry;
}

// 2026-03-15 09:30 in Shanghai.
constexpr const char* kMarch15 = "1773538200000";

// The item has no "date" of its own, so its time has to come from the date entry. The list options
// are a JSON array written as a string, and the two list entries point at index 1, which exists,
// and index 5, which does not.
Json flatItem()
{
    Json listProperties = { { "items", R"(["a","b"])" } };
    return { { "id", "taxi" }, { "name", "打车" }, { "amount", "12.5" },
        { "items",
            Json::array({ flatEntry("k", "list", "方式", "1", listProperties), flatEntry("k2", "list", "方式二", "5", listProperties),
                flatEntry("d", "date", "日期", kMarch15), flatEntry("why", "text", "报销说明", "机场"),
                flatEntry("m", "money", "垫付", "8"), flatEntry("none", "text", "空", Json()) }) } };
}

class ReimItemTest : public composertest::ComposerTest { };

TEST_F(ReimItemTest, ReadsTheFlatItemAndItsEntries)
{
    ReimItem item(flatItem());
    EXPECT_EQ(item.smallClassId, "taxi");
    EXPECT_EQ(item.smallClassName, "打车");
    EXPECT_EQ(item.sum, "12.5");
    EXPECT_EQ(item.desc, "机场");
    EXPECT_EQ(item.time, kMarch15) << "the first date fills a missing \"date\"";
    EXPECT_EQ(item.properties()["k"], "b") << "the index \"1\" picks the second option";
    EXPECT_EQ(item.properties()["k2"], "5") << "an index past the options keeps the value";
    EXPECT_FALSE(item.properties().contains("none"));
    // Six entries go in, and the one without a value is dropped.
    ASSERT_EQ(item.disPlayProperties().size(), 5u);
    EXPECT_EQ(item.disPlayProperties()[2], (Json { { "value", "2026-3-15" }, { "name", "日期" } }));

    // Fields of the wrong type read as empty: the number 12 is not turned into "12".
    ReimItem wrongTypes(Json { { "id", 5 }, { "amount", 12 }, { "items", "x" } });
    EXPECT_EQ(wrongTypes.smallClassId, "");
    EXPECT_EQ(wrongTypes.sum, "");
    EXPECT_TRUE(wrongTypes.disPlayProperties().empty());
}

TEST_F(ReimItemTest, TheDetailShowsEachRowByItsType)
{
    auto detail = std::make_shared<ReimItemDetailVC>();
    detail->setItem(flatItem());
    detail->setBigClass("差旅");
    int refreshed = 0;
    detail->OnRefresh = [&] { ++refreshed; };
    navigation->pushViewController(detail, false);
    driver->settle();
    EXPECT_EQ(detail->title(), ReimItemDetailVC::kTitle);
    // Two fixed rows, category and amount, come before the six entries. The entry without a value
    // still gets a row here, unlike in the model's list.
    ASSERT_EQ(detail->tableView()->numberOfRows(0), 8);
    struct Case {
        int row;
        const char* label;
        const char* value;
    };
    // Money gets two decimals, so "12.5" shows as "￥12.50". An option index past the end shows
    // nothing here, while the model keeps the raw "5".
    const Case cases[] = {
        { 0, "类别", "差旅>打车" },
        { 1, "报销金额", "￥12.50" },
        { 2, "方式", "b" },
        { 3, "方式二", "" },
        { 4, "日期", "3月15日 09:30" },
        { 5, "报销说明", "机场" },
        { 6, "垫付", "￥8.00" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail->getItem({ 0, c.row }), c.label);
        EXPECT_EQ(detail->getValue({ 0, c.row }), c.value) << c.label;
    }
    EXPECT_TRUE(driver->findText("￥12.50"));
    // Leaving the screen is what calls OnRefresh, and it must do so once.
    navigation->popViewController(false);
    driver->settle();
    EXPECT_EQ(refreshed, 1);
}

} // namespace

namespace {

TEST_F(ReimItemTest, TheRegistryOpensTheDetailOfAGivenItem)
{
    registerApprovalScreens();
    auto screen = ScreenFactoryRegistry::make(ReimItemDetailVC::kClassName,
        Json { { "bigClass", "差旅" }, { "item", flatItem() } });
    // The registration is undone before the first assertion, so a failure below cannot leave the
    // screens registered for other tests.
    composertest::unregisterApprovalScreens();
    auto detail = std::dynamic_pointer_cast<ReimItemDetailVC>(screen);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->getValue({ 0, 0 }), "差旅>打车");
    EXPECT_EQ(detail->getValue({ 0, 1 }), "￥12.50");
}

} // namespace
