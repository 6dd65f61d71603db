/*
 * Checks the category picker cell, the upper limit on amounts and the item editor in its editing
 * and read-only modes. The cell and limit tests run without a screen, while the editor tests push
 * a controller onto the fixture's navigation stack and drive it through fields, toasts and alerts.
 * Saved items come back through the saveItem callback as JSON, which the tests read directly or
 * through QZSingleReimItem. In that JSON the outer category is the item itself, and the inner one
 * is its child, holding the detail fields.
 */
#include <string>

#include "approvals/QZSingleReimItem.h"
#include "approvals/ReimClaimRules.h"
#include "approvals/ReviewFieldRules.h"
#include "approvals/ReviewReimburseCell.h"
#include "ClaimComposerFixture.h"

namespace {

using claimtest::ClaimComposerTest;

TEST(ReimburseCellTest, ShowsAndHandsBackTheChosenPair)
{
    // The tree covers three shapes: a category with two children, one with none, and the number 7,
    // which is no category at all. Choosing the 7 must give empty text and an absent input.
    Json field = { { "type", "reimburse" }, { "id", "cat" },
        { "children",
            Json::array({ { { "id", "b1" }, { "name", "差旅" },
                              { "children", Json::array({ { { "id", "s1" }, { "name", "打车" } }, { { "id", "s2" }, { "name", "火车" } } }) } },
                { { "id", "b2" }, { "name", "办公" } }, 7 }) } };
    auto cell = std::dynamic_pointer_cast<ReviewTableViewCell_reimburse>(ReviewTableViewCell::cellWithDict(field, true));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLabel()->text(), ReviewTableViewCell_reimburse::kTitle);
    struct Case {
        int big, small;
        const char* shown;
        Json value;
    };
    // A pair with an inner category yields two ids, so (0, 1) gives "b1" and "s2". "办公" has no
    // children, so its value carries only category0_ID and its text has no ">".
    const Case cases[] = {
        { 0, 0, "差旅>打车", { { "category0_ID", "b1" }, { "category1_ID", "s1" } } },
        { 0, 1, "差旅>火车", { { "category0_ID", "b1" }, { "category1_ID", "s2" } } },
        { 1, 0, "办公", { { "category0_ID", "b2" } } },
        { 2, 0, "", jsonAbsent() },
    };
    Json reported;
    cell->valueChangedBlock = [&](ReviewTableViewCell&, const Json& value) { reported = value; };
    for (const auto& c : cases) {
        cell->selectPair(c.big, c.small);
        EXPECT_EQ(cell->textField()->text(), c.shown);
        Json input = cell->getCellInput();
        if (isAbsent(c.value))
            EXPECT_TRUE(isAbsent(input)) << c.big << "," << c.small;
        else
            EXPECT_EQ(input, c.value) << c.big << "," << c.small;
    }
    // An index past either column gives an absent value: the first category has only two children,
    // and there is no tenth category.
    EXPECT_TRUE(isAbsent(cell->dictInColumn0(0, 5)));
    EXPECT_TRUE(isAbsent(cell->dictInColumn0(9, 0)));
    EXPECT_EQ(cell->dictInColumn0(0, 1)["id"], "s2");

    // The last pair chosen above was the empty one, so this shows that setting the field again
    // starts the choice over.
    cell->setDict(field);
    EXPECT_EQ(cell->textField()->text(), "差旅>打车") << "always starts at the first pair";
    EXPECT_EQ(cell->contentHeight(), 80);
    // Each tap toggles the cell between closed at 80 points and open with 162 more.
    cell->didSelect();
    EXPECT_EQ(cell->contentHeight(), 80 + 162);
    cell->didSelect();
    EXPECT_EQ(cell->contentHeight(), 80);

    // Without children there is no first pair to preselect, so text and input stay empty. The
    // false argument makes the cell read-only, and a tap no longer opens it.
    auto empty = std::dynamic_pointer_cast<ReviewTableViewCell_reimburse>(
        ReviewTableViewCell::cellWithDict({ { "type", "reimburse" } }, false));
    EXPECT_EQ(empty->textField()->text(), "");
    EXPECT_TRUE(isAbsent(empty->getCellInput()));
    empty->didSelect();
    EXPECT_FALSE(empty->expanded()) << "read-only";
    EXPECT_FALSE(empty->showAccessoryIcon());
}

TEST(ReimMoneyFieldTest, HoldsTheAmountToTheAmountFieldsLimit)
{
    struct Case {
        const char* text;
        bool beyond;
    };
    // The limit of 10000000000 is itself allowed, and one hundredth more is not. Length alone
    // cannot decide: 99999999999 has as many digits as the limit but is beyond it, while leading
    // zeros make an allowed amount longer.
    for (const auto& c : { Case { "10000000000", false }, Case { "10000000000.00", false },
             Case { "10000000000.01", true }, Case { "10000000001", true }, Case { "00010000000000", false },
             Case { "99999999999", true }, Case { "12.5", false }, Case { "-5", false } })
        EXPECT_EQ(isAmountBeyondMaximum(c.text), c.beyond) << c.text;
}

class ReimItemEditorTest : public ClaimComposerTest {
protected:
    // Stores the category tree before making the editor, so the editor has categories to start
    // from. The callback keeps the raw pointer, so the caller's Json must outlive any save.
    std::shared_ptr<NormalReviewCreateViewController> openNewItem(Json* saved)
    {
        reimclaim::storeCategoryTree(claimtest::categoryTree());
        auto editor = NormalReviewCreateViewController::initWithReviewAPI("reimburse");
        editor->saveItem = [saved](const Json& item) { *saved = item; };
        navigation->pushViewController(editor, false);
        driver->settle();
        return editor;
    }
};

TEST_F(ReimItemEditorTest, ANewItemOffersTheStoredTreeAndChecksItsAmount)
{
    Json saved;
    auto editor = openNewItem(&saved);
    EXPECT_EQ(driver->findText(NormalReviewCreateViewController::kAddItemTitle) != nullptr, true);
    EXPECT_TRUE(editor->rightButton()->isEnabled());
    // With nothing chosen yet, the editor starts at the first category and its first child.
    EXPECT_EQ(editor->category0ID(), "travel");
    EXPECT_EQ(editor->category1ID(), "taxi");
    ASSERT_EQ(editor->otherCells().size(), 2u) << "the taxi's date and explanation";
    // Opening the editor sends no request, since the tree comes from storage.
    EXPECT_TRUE(routes.sent().empty());

    struct Case {
        const char* typed;
        const char* message;
    };
    // An empty amount and a zero amount are refused with different messages. Neither attempt may
    // call saveItem, so saved stays null.
    for (const auto& c : { Case { "", "\"报销金额(元)\"是必填项" }, Case { "0", NormalReviewCreateViewController::kAmountMustBePositive } }) {
        editor->reimMoneyCell()->textField()->setText(c.typed);
        editor->go2Next();
        driver->settle();
        EXPECT_EQ(driver->toastText(), c.message) << c.typed;
        EXPECT_TRUE(saved.is_null());
    }
    editor->reimMoneyCell()->textField()->setText("");
    // "1" and ten zeros reach exactly the maximum. The final "1" would make 100000000001, so the
    // field keeps its old text.
    ASSERT_TRUE(driver->typeInto(editor->reimMoneyCell()->textField(), "1"));
    ASSERT_TRUE(driver->type("0000000000"));
    ASSERT_TRUE(driver->type("1"));
    EXPECT_EQ(editor->reimMoneyCell()->textField()->text(), "10000000000") << "one more digit is refused";

    ASSERT_TRUE(driver->typeInto(editor->otherCells()[1]->textView(), "出差打车"));
    editor->go2Next();
    driver->wait(0.3);
    // The save may arrive after go2Next has returned, so the test polls until the callback has
    // filled saved.
    ASSERT_TRUE(testsupport::runUntil([&] { return !saved.is_null(); }));
    EXPECT_EQ(saved["id"], "travel");
    EXPECT_EQ(saved["amount"], "10000000000");
    QZSingleReimItem item(saved);
    EXPECT_EQ(item.category1ID(), "taxi");
    EXPECT_EQ(item.desc(), "出差打车");
    EXPECT_EQ(item.category1Dict()["children"][0]["value"], "") << "an untouched date is handed back empty";
    EXPECT_FALSE(onStack(editor));
}

TEST_F(ReimItemEditorTest, AnItemShownReadOnlyOffersEditingAndRemoval)
{
    // Only the explanation has a value; the date has none. The viewer therefore shows one field,
    // but the editor must offer both.
    auto item = std::make_shared<QZSingleReimItem>(Json { { "id", "travel" }, { "name", "差旅" }, { "amount", "12.5" },
        { "children", Json::array({ { { "id", "taxi" }, { "name", "打车" },
                          { "children", Json::array({ { { "id", "why" }, { "type", "text" }, { "name", "报销说明" }, { "value", "机场" } },
                                            { { "id", "d" }, { "type", "date" }, { "name", "日期" } } }) } } }) } });
    auto viewer = NormalReviewCreateViewController::initViewModeWithReimItem(item, true);
    int deleted = 0;
    Json saved;
    viewer->deleteItem = [&] { ++deleted; };
    viewer->saveItem = [&](const Json& dict) { saved = dict; };
    navigation->pushViewController(viewer, false);
    driver->settle();
    EXPECT_FALSE(viewer->canEdit());
    EXPECT_EQ(viewer->reimMoneyCell()->textField()->text(), "12.5");
    ASSERT_EQ(viewer->otherCells().size(), 1u) << "a read-only item shows the fields with a value";
    EXPECT_EQ(viewer->categoryCell()->textField()->text(), "差旅>打车");

    viewer->edit();
    driver->settle();
    // edit() first asks through an alert, and the editor replaces the viewer only once this answer
    // is given.
    ASSERT_TRUE(driver->answerAlert(NormalReviewCreateViewController::kEditItemTitle));
    auto editor = std::dynamic_pointer_cast<NormalReviewCreateViewController>(navigation->topViewController());
    ASSERT_TRUE(editor && editor != viewer);
    EXPECT_FALSE(onStack(viewer)) << "the editor takes the viewer's place";
    EXPECT_TRUE(editor->canEdit());
    EXPECT_EQ(editor->otherCells().size(), 2u);
    editor->reimMoneyCell()->textField()->setText("20");
    editor->go2Next();
    driver->wait(0.3);
    ASSERT_TRUE(testsupport::runUntil([&] { return !saved.is_null(); }));
    // The callback was set on the viewer, so receiving the amount here shows that the new editor
    // took it over. The untouched explanation must survive the save too.
    EXPECT_EQ(saved["amount"], "20");
    EXPECT_EQ(QZSingleReimItem(saved).desc(), "机场");
    EXPECT_EQ(deleted, 0);
}

} // namespace
