/*
 * Sets up a world for testing expense claims and drives the claim screen with the taps a user
 * makes. SetUp serves the category tree, openClaim pushes a claim and waits for its loading to
 * end, and addItemThroughEditor then works on whichever claim is on top of the navigation stack.
 * The item editor is presented over that stack, so it is looked up separately. Of the two
 * counters, one reads the approval routes' sent list and the other the service's raw request log.
 */
#pragma once
#include <memory>
#include <string>

#include "approvals/QZComposeAccountViewController.h"
#include "approvals/ReviewReimburseCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/PickerView.h"
#include "SDK/customViews/OATextFiled.h"
#include "ComposerFixture.h"

namespace claimtest {

inline Json claimField(const std::string& id, const std::string& type, const std::string& name, int weight)
{
    return composertest::field(id, type, name, weight);
}

// The expense categories: travel (taxi with a date and an explanation,
// train), meals (lunch) and office, which offers no small category.
inline Json categoryTree()
{
    // The weight goes out as text, so 2 becomes "2", the same form composertest::field gives it.
    auto small = [](const std::string& id, const std::string& name, int weight, Json fields) {
        return Json { { "id", id }, { "name", name }, { "weight", std::to_string(weight) }, { "children", fields } };
    };
    Json taxiFields = Json::array({ claimField("d", "date", "日期", 1), claimField("why", "text", "报销说明", 2) });
    // Array order and weight order agree at both levels, so wheel rows (0, 0) mean travel and taxi
    // whichever of the two orders the picker follows.
    return { { "id", "reimburse" }, { "type", "reimburse" }, { "name", "报销" },
        { "children",
            Json::array({ { { "id", "travel" }, { "name", "差旅" }, { "weight", "1" },
                              { "children", Json::array({ small("taxi", "打车", 1, taxiFields),
                                                small("train", "火车", 2, Json::array()) }) } },
                { { "id", "meals" }, { "name", "餐饮" }, { "weight", "2" },
                    { "children", Json::array({ small("lunch", "午餐", 1, Json::array()) }) } },
                { { "id", "office" }, { "name", "办公" }, { "weight", "3" }, { "children", Json::array() } } }) } };
}

// The composer tests' world: the category tree served under
// "options/reimburse", claims saved through "reimburse".
class ClaimComposerTest : public composertest::ComposerTest {
protected:
    void SetUp() override
    {
        // The base builds the window, the navigation and the driver and points the client at the
        // fake service, so it has to run before the rest.
        ComposerTest::SetUp();
        routes.addForm(categoryTree());
    }

    std::shared_ptr<QZComposeAccountViewController> openClaim(
        std::shared_ptr<QZComposeAccountViewController> claim = QZComposeAccountViewController::create())
    {
        navigation->pushViewController(claim, false);
        driver->settle();
        // Waits for loading to end, not to succeed, so a test that makes the tree request fail can
        // open its claim here too. EXPECT_TRUE is used because an ASSERT_ macro cannot stand in a
        // function that returns a value.
        EXPECT_TRUE(testsupport::runUntil([&] { return !claim->isLoadingReim(); }));
        driver->settle();
        return claim;
    }
    // Gives null when nothing is presented or something else is, so the same call can be polled
    // for the editor's opening and for its closing.
    std::shared_ptr<NormalReviewCreateViewController> itemEditor() const
    {
        auto top = navigation->presentedViewController();
        auto stack = std::dynamic_pointer_cast<platform::NavigationController>(top);
        return stack ? std::dynamic_pointer_cast<NormalReviewCreateViewController>(stack->topViewController()) : nullptr;
    }
    // Adds an item as the user does: "添加报销项", the category wheels, the
    // amount, "保存".
    void addItemThroughEditor(int big, int small, const std::string& amount, const std::string& explanation = "")
    {
        // A failed ASSERT_ leaves this helper but not the calling test, whose later checks then
        // run without the item.
        auto claim = std::dynamic_pointer_cast<QZComposeAccountViewController>(navigation->topViewController());
        ASSERT_TRUE(claim);
        ASSERT_TRUE(driver->tap(claim->addAcountButton()));
        ASSERT_TRUE(testsupport::runUntil([&] { return itemEditor() != nullptr; }));
        driver->settle();
        auto editor = itemEditor();
        auto category = std::dynamic_pointer_cast<ReviewTableViewCell_reimburse>(editor->categoryCell());
        ASSERT_TRUE(category);
        ASSERT_TRUE(driver->tap(category->clickArea()));
        ASSERT_TRUE(category->pickerView());
        driver->wait(0.1);  // the row grows with the table's height refresh
        // The big category is spun first because the small ones hang under it: row 1 of the second
        // wheel exists under travel but not under meals.
        ASSERT_TRUE(driver->spinPicker(*category->pickerView(), 0, big));
        ASSERT_TRUE(driver->spinPicker(*category->pickerView(), 1, small));
        ASSERT_TRUE(driver->typeInto(editor->reimMoneyCell()->textField(), amount)) << driver->dump();
        if (!explanation.empty()) {
            auto why = cellOf(*editor, "why");
            ASSERT_TRUE(why) << driver->dump();
            ASSERT_TRUE(driver->typeInto(why->textView(), explanation)) << driver->dump();
        }
        ASSERT_TRUE(driver->tap(NormalReviewCreateViewController::kSaveTitle));
        driver->wait(0.3);
        ASSERT_TRUE(testsupport::runUntil([&] { return itemEditor() == nullptr; })) << driver->dump();
        driver->settle();
    }
    std::size_t sentTo(const std::string& method, const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& sent : routes.sent())
            n += sent.method == method && sent.path == path;
        return n;
    }
    // Takes the path without its "/api/" prefix and counts requests of whatever method, refused
    // ones included.
    std::size_t requestsTo(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& request : service.requests())
            n += request.path == "/api/" + path;
        return n;
    }
};

} // namespace claimtest
