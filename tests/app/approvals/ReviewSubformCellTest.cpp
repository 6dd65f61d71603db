/*
 * Checks the subform cell, which holds a list of records, totals one of their fields and hands
 * them back as JSON text. The plain tests build a purchase field from a template and its records,
 * then read the summary, validation message and input straight from the cell. The screen test
 * follows the same cell through a composer: a record is added in a nested editor and another
 * removed after a prompt, and both must update the total and report a change.
 */
#include <string>

#include "approvals/ReviewSubformCells.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Label.h"
#include "ComposerFixture.h"

namespace {

// The weight is text, as in the field data, and the unit key is left out when empty.
Json lineTemplateField(const std::string& id, const std::string& name, const std::string& weight, Json position,
    bool required, const std::string& unit = "")
{
    Json properties = { { "position", std::move(position) }, { "required", required ? 1 : 0 } };
    if (!unit.empty())
        properties["unit"] = unit;
    return { { "id", id }, { "type", "number" }, { "name", name }, { "weight", weight }, { "properties", properties } };
}

// A purchase's lines: price (weight "10", position [1, 2], in 元) and count
// (weight "2"); the formula names the price.
Json purchaseLines(Json records, bool required = true, bool priceRequired = false)
{
    Json templ = { { "type", "subform" },
        { "children", Json::array({ lineTemplateField("price", "单价", "10", Json::array({ 1, 2 }), priceRequired, "元"),
                          lineTemplateField("count", "数量", "2", Json::array({ 1, 3 }), false) }) } };
    // The template has to be the first child, with the records after it. The formula "12" below
    // matches the price's position [1, 2], while the count has [1, 3].
    Json children = Json::array({ templ });
    for (auto& record : records)
        children.push_back(record);
    return { { "id", "lines" }, { "type", "subform" }, { "name", "明细" },
        { "properties", { { "formula", "12" }, { "required", required ? 1 : 0 } } }, { "children", children } };
}

Json purchaseLine(const std::string& id, Json fields)
{
    return { { "id", id }, { "children", fields } };
}

// Holds an id and a value but no name, position or weight, so what a record's field means has to
// come from the template through its id.
Json lineValue(const std::string& id, const std::string& v, bool required = false)
{
    return { { "id", id }, { "value", v }, { "properties", { { "required", required ? 1 : 0 } } } };
}

std::shared_ptr<ReviewTableViewCell_subform> subformCell(const Json& field, bool editable = true)
{
    return std::dynamic_pointer_cast<ReviewTableViewCell_subform>(ReviewTableViewCell::cellWithDict(field, editable));
}

TEST(ReviewSubformCellTest, TotalsTheFormulaFieldByItsIdInEveryRecord)
{
    struct Case {
        const char* name;
        Json records;
        bool priceRequired;
        const char* summary;
    };
    // The first record lists the count before the price and the second has no count, so adding by
    // position would go wrong; by id it is 12.5 + 7.5 = 20. An empty price makes the total unknown
    // if required and counts as 0 if optional.
    const Case cases[] = {
        { "two records", Json::array({ purchaseLine("a", Json::array({ lineValue("count", "2"), lineValue("price", "12.5") })),
                             purchaseLine("b", Json::array({ lineValue("price", "7.5") })) }),
            false, "总计:20元" },
        { "a required empty price", Json::array({ purchaseLine("a", Json::array({ lineValue("price", "", true) })) }), true,
            "总计:---元" },
        { "an optional empty price", Json::array({ purchaseLine("a", Json::array({ lineValue("price", "") })) }), false, "总计:0元" },
        { "no records", Json::array(), false, "总计:0元" },
    };
    for (const auto& c : cases) {
        auto cell = subformCell(purchaseLines(c.records, true, c.priceRequired));
        ASSERT_TRUE(cell) << c.name;
        // The template lists price first, but the fields are ordered by weight as numbers: 2, then
        // 10, which puts price at index 1. Compared as text, "10" would come first.
        EXPECT_EQ(cell->formulaIndex(), std::optional<std::size_t>(1)) << "weights 2 before 10";
        EXPECT_EQ(cell->unit(), "元");
        EXPECT_EQ(cell->summaryText(), c.summary) << c.name;
    }
    auto cell = subformCell(purchaseLines(Json::array({ purchaseLine("a", Json::array()), purchaseLine("b", Json::array()) })));
    // Row 0 belongs to the subform itself, so record n sits at row n and its title carries that
    // number in Chinese numerals.
    EXPECT_EQ(cell->cells()[2]->rowTitle(), "明细(二)");
    EXPECT_EQ(cell->cells()[0]->rowTitle(), "明细");
}

TEST(ReviewSubformCellTest, ChecksAndHandsBackItsRecords)
{
    struct Case {
        const char* name;
        Json field;
        const char* message;
        const char* input;  // "": none
    };
    // An incomplete record blocks the cell even if the subform is optional, but then the message
    // names the record. In the complete case an optional empty count is kept as "", and the keys
    // come out sorted, count before price.
    const Case cases[] = {
        { "required without records", purchaseLines(Json::array()), "\"明细\"中应至少添加一项子表单", "" },
        { "required with an incomplete record",
            purchaseLines(Json::array({ purchaseLine("a", Json::array({ lineValue("price", "", true) })) })),
            "\"明细\"中含有未填写项", "" },
        { "optional with an incomplete record",
            purchaseLines(Json::array({ purchaseLine("a", Json::array({ lineValue("price", "", true) })) }), false),
            "\"明细(一)\"未填写完整", "" },
        { "complete", purchaseLines(Json::array({ purchaseLine("a", Json::array({ lineValue("price", "3"), lineValue("count", "") })) })),
            "", R"([{"id":"a","properties":{"count":"","price":"3"}}])" },
    };
    for (const auto& c : cases) {
        auto cell = subformCell(c.field);
        EXPECT_EQ(cell->validateCell(), c.message) << c.name;
        Json input = cell->getCellInput();
        if (*c.input)
            EXPECT_EQ(input, c.input) << c.name;
        else
            EXPECT_TRUE(isAbsent(input)) << c.name;
    }
    // With no children at all, a read-only cell takes up no height, and its input is the text "[]"
    // rather than absent.
    auto readOnly = subformCell({ { "id", "x" }, { "type", "subform" }, { "name", "空" } }, false);
    EXPECT_EQ(readOnly->contentHeight(), 0);
    EXPECT_EQ(readOnly->getCellInput(), "[]");
}

class SubformScreenTest : public composertest::ComposerTest { };

TEST_F(SubformScreenTest, RecordsAreAddedInTheNestedComposerAndRemovalIsReported)
{
    Json form = { { "id", "purchase" }, { "type", "purchase" }, { "name", "采购单" },
        { "children", Json::array({ purchaseLines(Json::array({ purchaseLine("a", Json::array({ lineValue("price", "12.5") })) })) }) } };
    // The form must be registered before openNew, which loads it by this id.
    routes.addForm(form);
    auto screen = openNew("purchase");
    auto cell = std::dynamic_pointer_cast<ReviewTableViewCell_subform>(cellOf(*screen, "lines"));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->summaryText(), "总计:12.5元");
    int changes = 0;
    // The screen's own handler is kept and called from the wrapper. Replacing it outright would
    // count the changes but leave the screen unaware of them, and dataHasBeenChanged() below would
    // fail.
    auto previous = cell->valueChangedBlock;
    cell->valueChangedBlock = [&](ReviewTableViewCell& c, const Json& v) {
        ++changes;
        previous(c, v);
    };

    ASSERT_TRUE(driver->tap(ReviewTableViewCell_subform::kAddTitle));
    auto editor = std::dynamic_pointer_cast<NormalReviewCreateViewController>(navigation->topViewController());
    ASSERT_TRUE(editor && editor->isSubformMode());
    driver->settle();
    // The nested editor shows one cell for each template field, price and count. Just the price is
    // filled in.
    ASSERT_EQ(editor->cellCount(), 2u);
    ASSERT_TRUE(driver->typeInto(cellOf(*editor, "price")->textField(), "7.5"));
    ASSERT_TRUE(driver->tap(NormalReviewCreateViewController::kDoneTitle));
    driver->wait(0.3);
    // Leaving the editor takes time, so the cell is read once the first screen is back on top.
    ASSERT_TRUE(testsupport::runUntil([&] { return navigation->topViewController() == screen; }));
    driver->settle();
    EXPECT_EQ(cell->cells().size(), 3u);
    EXPECT_EQ(cell->summaryText(), "总计:20元") << "the edited record holds only the price, found by its id";
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(screen->dataHasBeenChanged());

    // Row 1 is the first record, the one priced 12.5, so 7.5 remains. The removal waits for the
    // answer to the prompt.
    cell->deleteAtRow(1, true);
    driver->settle();
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), ReviewTableViewCell_subform::kDeletePrompt);
    ASSERT_TRUE(driver->answerAlert(ReviewTableViewCell_subform::kDeleteTitle));
    EXPECT_EQ(cell->cells().size(), 2u);
    EXPECT_EQ(cell->summaryText(), "总计:7.5元");
    EXPECT_EQ(changes, 2) << "the removal is reported";
}

} // namespace
