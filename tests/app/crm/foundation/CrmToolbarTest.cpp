/*
 * Drives a toolbar inside a window, under a virtual clock, and checks that its buttons mirror the
 * values behind them. Each field definition pairs a dictionary of key and type with an optional
 * model; a field without a model reads and writes through the delegate instead. SetUp attaches
 * window, screen, delegate and toolbar, then build sets the fields and turns the loop, which must
 * happen before a test touches a button. Changes enter through an item or a simulated tap and are
 * checked on the stored value, the button title and the delegate's counter.
 */
#include "crm/foundation/CrmToolbar.h"

#include "../../AppTest.h"
#include "KeyedModel.h"
#include "contacts/Contact.h"
#include "crm/foundation/views/CrmImageButtons.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/Polling.h"

namespace {

using ToolbarModel = crmtest::KeyedModel;

// Plays the screen behind the toolbar: it holds one value, isAsc, answers an empty value for other
// keys, and counts change notices.
class Owner : public CrmToolbarDelegate {
public:
    void toolbarValueDidChanged(CrmToolbar&) override { ++changes; }
    GNValue toolbarValueForKey(const std::string& key) const override { return key == "isAsc" ? isAsc : GNValue(); }
    bool setToolbarValueForKey(const std::string& key, const GNValue& value) override
    {
        // A foreign key is refused, so a write that should have gone to a model leaves no trace
        // here.
        if (key != "isAsc")
            return false;
        isAsc = value;
        return true;
    }
    int changes = 0;
    GNValue isAsc;
};

// The key is a text for one value, or a dictionary that maps parts such as year and month to
// separate model keys.
GNFieldDict fieldDict(GNValue key, const char* type)
{
    return GNFieldDict { { "key", std::move(key) }, { "type", GNValue::text(type) } };
}

class CrmToolbarTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        window->makeKeyAndVisible();
        window->setRootViewController(screen);
        driver.settle();
        toolbar->setDelegate(owner);
        screen->view()->addSubview(toolbar);
    }
    void build(const std::vector<CrmToolbar::FieldDefinition>& fields)
    {
        toolbar->setFields(fields);
        EXPECT_TRUE(toolbar->buttons().empty()) << "the buttons come on the next turn of the loop";
        driver.settle();
    }
    std::string titleOf(std::size_t i) const { return toolbar->buttons().at(i)->title(); }

    // Members are built in this order and destroyed in reverse: the clock exists before the views
    // and outlives them, and the window exists before the driver that takes it.
    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> screen = std::make_shared<platform::ViewController>();
    platform::testing::ScreenDriver driver { window };
    std::shared_ptr<CrmToolbar> toolbar = CrmToolbar::create(platform::Rect(0, 64, 320, 40));
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<ToolbarModel> model = std::make_shared<ToolbarModel>();
};

TEST_F(CrmToolbarTest, YearsRunFromThirtyAheadDownTo2000AndMapBothWays)
{
    const int now = CrmToolbarItemDateYear::currentYear();
    struct Case {
        int year;
        int row;
    };
    // The row is now + 30 - year, so later years come first. With now at 2025, 2025 is row 30,
    // 2023 is row 32 and 2000 is row 55.
    for (const auto& c : { Case { now + 30, 0 }, Case { now, 30 }, Case { now - 2, 32 }, Case { 2000, now + 30 - 2000 } }) {
        EXPECT_EQ(CrmToolbarItemDateYear::rowOfYear(c.year, now), c.row) << c.year;
        EXPECT_EQ(CrmToolbarItemDateYear::yearAtRow(c.row, now), c.year) << c.row;
    }
}

TEST_F(CrmToolbarTest, FieldsOfKnownTypesGetButtonsThatShowAndChangeTheModel)
{
    const int now = CrmToolbarItemDateYear::currentYear();
    model->values["year"] = GNValue::integer(now - 2);
    model->values["y"] = GNValue::integer(2025);
    model->values["m"] = GNValue::integer(3);
    // The unknown type "calendar" is dropped, so later fields move up by one: the year-and-month
    // field is third here but has index 1 in buttons() and items().
    build({ { fieldDict(GNValue::text("year"), "dateYear"), model },
        { fieldDict(GNValue::text("nothing"), "calendar"), model },
        { fieldDict(GNValue::dictionary({ { "year", GNValue::text("y") }, { "month", GNValue::text("m") } }), "dateYearAndMonth"), model },
        { fieldDict(GNValue::text("users"), "users"), model },
        { fieldDict(GNValue::text("isAsc"), "rankingOrder"), {} },
        { fieldDict(GNValue::text("pie"), "pieType"), model } });
    ASSERT_EQ(toolbar->buttons().size(), 5u) << "a type outside the table gives no button";
    EXPECT_EQ(titleOf(0), std::to_string(now - 2));
    EXPECT_EQ(titleOf(1), "2025年3月");
    EXPECT_EQ(titleOf(2), "选择部门或人员");
    EXPECT_FALSE(toolbar->buttons()[2]->isSelected());
    EXPECT_EQ(titleOf(3), "排名从高到低");
    EXPECT_EQ(titleOf(4), "百分比");
    // Five buttons share the 320 points, 64 each, so the second starts at 64.
    EXPECT_EQ(toolbar->buttons()[1]->frame(), platform::Rect(64, 0, 64, 40));

    // The year's drop-down opens on the value's row; a year chosen lands in
    // the model and the title, and the owner hears of it once.
    auto year = std::dynamic_pointer_cast<CrmToolbarItemDateYear>(toolbar->items()[0]);
    ASSERT_TRUE(year && year->dropDown());
    // Two years back from now lies two rows below row 30.
    EXPECT_EQ(year->dropDown()->selectedIndex().front()[0], 32);
    // Comparing with an earlier count keeps notices sent while building out of the check.
    const int before = owner->changes;
    year->didSelectRow({ { CrmToolbarItemDateYear::rowOfYear(2020, now), 0 } });
    EXPECT_EQ(model->values["year"].asInt64(), 2020);
    EXPECT_EQ(titleOf(0), "2020");
    EXPECT_EQ(owner->changes, before + 1);

    // Year and month write through the key map.
    auto month = std::dynamic_pointer_cast<CrmToolbarItemDateYearAndMonth>(toolbar->items()[1]);
    ASSERT_TRUE(month);
    // The second number is a month row counted from zero, so 6 is stored as 7.
    month->didSelectRow({ { CrmToolbarItemDateYear::rowOfYear(2026, now), 6 } });
    EXPECT_EQ(model->values["y"].asInt64(), 2026);
    EXPECT_EQ(model->values["m"].asInt64(), 7);
    EXPECT_EQ(titleOf(1), "2026年7月");

    // The ranking order lives on the owner (no model) and toggles.
    ASSERT_TRUE(driver.tap(std::static_pointer_cast<platform::View>(toolbar->buttons()[3])));
    // The owner's value starts empty; the first tap makes it 1 and the next one 0.
    EXPECT_EQ(owner->isAsc.asInt64(), 1);
    EXPECT_EQ(titleOf(3), "排名从低到高");
    ASSERT_TRUE(driver.tap(std::static_pointer_cast<platform::View>(toolbar->buttons()[3])));
    EXPECT_EQ(owner->isAsc.asInt64(), 0);

    // Two people picked show both names.
    auto users = std::dynamic_pointer_cast<CrmToolbarItemUsers>(toolbar->items()[2]);
    ASSERT_TRUE(users);
    auto a = std::make_shared<Contact>();
    a->setFullname("张伟");
    auto b = std::make_shared<Contact>();
    b->setFullname("李娜");
    users->setUsers({ GNValue::object(a), GNValue::object(b) });
    EXPECT_EQ(titleOf(2), "张伟、李娜");
    EXPECT_TRUE(toolbar->buttons()[2]->isSelected());
}

} // namespace
