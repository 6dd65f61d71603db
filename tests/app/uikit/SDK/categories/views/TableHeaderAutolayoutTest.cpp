/*
 * Checks that a view sized by constraints becomes a table's header at the height its content
 * needs. The call under test first puts up a tall, empty container, and the view moves in on a
 * later turn, which driver.settle() runs. The tests therefore look at the table before and after
 * settling. They also grow a stack once it is in place, and drop the view or the table before that
 * turn comes.
 */
#include "SDK/categories/views/TableHeaderAutolayout.h"
#include "SDK/customViews/LayoutAids/QRBStackViewContainerView.h"
#include "work/detailPage/views/SimpleStackView/SimpleStackView.h"

#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

using platform::IndexPath;
using platform::LayoutAttribute;
using platform::Rect;
using platform::View;

namespace {

// Ten plain rows under whatever header the test puts up.
class HeaderTestRows : public platform::TableViewDataSource {
public:
    int numberOfRows(platform::TableView&, int) override { return 10; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const IndexPath& path) override
    {
        auto cell = std::make_shared<platform::TableViewCell>();
        cell->textLabel()->setText("第 " + std::to_string(path.row + 1) + " 条");
        return cell;
    }
};

// A detail page's header: a wrapping label 15 points in from the sides and
// 10 from the top and bottom, all by constraints.
std::shared_ptr<View> headerWithText(const std::string& text, std::shared_ptr<platform::Label>& label)
{
    auto header = std::make_shared<View>();
    header->setBackgroundColor(platform::Color::hex(0xF4F6F8));
    label = std::make_shared<platform::Label>();
    label->setNumberOfLines(0);
    label->setFont(platform::Font::systemFont(16));
    label->setText(text);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    header->addSubview(label);
    // Trailing and bottom constants are negative because they are added to the header's own edge:
    // in a header 320 wide, the label ends at 320 - 15 = 305.
    const struct {
        LayoutAttribute attribute;
        double constant;
    } edges[] = { { LayoutAttribute::Top, 10 }, { LayoutAttribute::Leading, 15 }, { LayoutAttribute::Trailing, -15 },
                  { LayoutAttribute::Bottom, -10 } };
    for (const auto& e : edges)
        header->addConstraint(platform::LayoutConstraint::create(label, e.attribute, platform::LayoutRelation::Equal,
            header, e.attribute, 1, e.constant));
    return header;
}

class TableHeaderAutolayoutTest : public apptest::AppTest {
protected:
    TableHeaderAutolayoutTest()
    {
        screen->view()->addSubview(table);
        table->setDataSource(rows);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        driver.settle();
    }

    // Members are built from top to bottom and destroyed in reverse, so the clock is there before
    // the views and outlives them. driver must stay below window, or it would be given a pointer
    // not yet set.
    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> screen = std::make_shared<platform::ViewController>();
    std::shared_ptr<platform::TableView> table = std::make_shared<platform::TableView>(Rect(0, 0, 320, 600));
    std::shared_ptr<HeaderTestRows> rows = std::make_shared<HeaderTestRows>();
    platform::testing::ScreenDriver driver { window };
};

} // namespace

TEST_F(TableHeaderAutolayoutTest, HeaderTakesTheHeightItsConstraintsGiveTheText)
{
    const char* texts[] = {
        "周报",
        "本周完成了客户回访与合同评审，下周继续跟进",
        "本周完成了三个客户的回访、两份合同的评审和一次产品演示；下周计划跟进华东区的续约，"
        "整理销售线索，并与财务核对上季度的回款记录，确保月底前全部结清。",
    };
    // The check against this is strict, so each text must need more height than the one before it.
    double previous = 0;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::shared_ptr<platform::Label> label;
        auto header = headerWithText(text, label);
        // The width given is not the one used: the table's is.
        qrb_addViewAsHeaderOfTableView(table, header, 999);
        auto container = std::dynamic_pointer_cast<QRBStackViewContainerView>(table->tableHeaderView());
        ASSERT_TRUE(container);
        // Until the caller's turn ends the container waits, tall and empty.
        EXPECT_EQ(container->frame(), Rect(0, 0, 320, 1000));
        EXPECT_TRUE(container->subviews().empty());

        driver.settle();
        // The container put up earlier is refitted from its 1000 points, not replaced.
        EXPECT_EQ(table->tableHeaderView(), container);
        EXPECT_EQ(header->superview(), container);
        EXPECT_FALSE(header->translatesAutoresizingMaskIntoConstraints());
        EXPECT_EQ(header->frame().width(), 320);
        // The text has all the room it needs and no more, and the rows
        // start right below it.
        EXPECT_EQ(label->frame().height(), label->sizeThatFits({ 290, 0 }).height);
        EXPECT_EQ(container->frame().height(), label->frame().maxY() + 10);
        EXPECT_EQ(table->rectForRow(IndexPath::forRow(0, 0)).y(), container->frame().maxY());
        EXPECT_GT(container->frame().height(), previous);
        previous = container->frame().height();
    }
    EXPECT_TRUE(driver.screenshot("table_header_autolayout.png"));
}

TEST_F(TableHeaderAutolayoutTest, StackHeaderFollowsItsFrameAfterwards)
{
    auto stack = std::make_shared<SimpleStackView>();
    // Gives a view that fixes its height and nothing else. The 0.0 entries around it add no
    // height, so the stack starts at 0 + 40 + 0 = 40.
    auto line = [](double height) {
        auto view = std::make_shared<View>();
        view->addConstraint(platform::LayoutConstraint::create(view, LayoutAttribute::Height,
            platform::LayoutRelation::Equal, height));
        return view;
    };
    stack->setArrangedStuffs({ StackStuff(0.0), StackStuff(line(40)), StackStuff(0.0) });
    qrb_addViewAsHeaderOfTableView(table, stack, 320);
    driver.settle();
    auto container = table->tableHeaderView();
    ASSERT_TRUE(container);
    EXPECT_EQ(container->frame().height(), 40);

    // More content later: the header grows with the stack, the rows move down.
    stack->addArrangedStuff(StackStuff(line(60)));
    driver.settle();
    EXPECT_EQ(stack->frame().height(), 100);
    EXPECT_EQ(container->frame().height(), 100);
    EXPECT_EQ(table->tableHeaderView(), container);
    EXPECT_EQ(table->rectForRow(IndexPath::forRow(0, 0)).y(), 100);
}

TEST_F(TableHeaderAutolayoutTest, ViewGoneBeforeItsTurnLeavesTheTableAlone)
{
    {
        std::shared_ptr<platform::Label> label;
        auto header = headerWithText("草稿", label);
        qrb_addViewAsHeaderOfTableView(table, header, 320);
    }
    auto container = table->tableHeaderView();
    driver.settle();
    EXPECT_TRUE(container->subviews().empty());
    EXPECT_EQ(container->frame().height(), 1000);
    // Nor does a table that went first keep anything alive.
    std::weak_ptr<View> weakContainer = container;
    // With the test's own pointer dropped, weakContainer can show whether anything else still
    // holds the first container at the end.
    container.reset();
    std::shared_ptr<platform::Label> label;
    auto header = headerWithText("草稿", label);
    qrb_addViewAsHeaderOfTableView(table, header, 320);
    // Both the superview's hold and the fixture's go before settle(), so the waiting turn finds no
    // table. The header lives on through the local pointer and must be left without a superview.
    table->removeFromSuperview();
    table.reset();
    driver.settle();
    EXPECT_EQ(header->superview(), nullptr);
    EXPECT_TRUE(weakContainer.expired());
}
