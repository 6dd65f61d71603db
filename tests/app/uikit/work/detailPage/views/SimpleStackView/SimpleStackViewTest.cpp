/*
 * Checks how a stack view turns a list of spacings, views and triples into constraints, and which
 * frames come out of them. The fixture builds a new body and stack for each test; the test fills
 * the stack and, where it needs frames, runs layout() before reading them. The normalised list and
 * the added constraints can be read straight after filling, without a layout pass. Most expected
 * numbers follow from two rules: spacings run along the axis, and a bare view is inset by 14 on
 * both sides across it unless other margins are set.
 */
#include "work/detailPage/views/SimpleStackView/SimpleStackView.h"

#include "SDK/categories/views/QZAutoLayout.h"
#include "SDK/customViews/OASeparatorView.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "work/detailPage/views/SimpleStackView/SimpleStackViewUtility.h"

#include <gtest/gtest.h>

#include <stdexcept>

using platform::Rect;
using platform::View;

namespace {

// A stack pinned to the top and sides of a 320-point-wide screen body; its
// height comes from its content.
class SimpleStackViewTest : public ::testing::Test {
protected:
    SimpleStackViewTest()
    {
        // The flags run top, left, bottom, right. Bottom stays off, because pinning it would force
        // the stack to 600 high whatever it contains.
        qzStickViewToBorder(body, stack, true, true, false, true);
        body->addSubview(stack);
    }

    // A view of a fixed height (its width comes from the stack).
    static std::shared_ptr<View> block(double height)
    {
        auto view = std::make_shared<View>();
        qzAddHeightConstraint(view, height);
        return view;
    }

    void layout()
    {
        body->layoutIfNeeded();
    }

    // Both fields are initialised here, so the constructor body can already pin one to the other.
    // The width of 320 leaves a bare view 320 - 14 - 14 = 292.
    std::shared_ptr<View> body = std::make_shared<View>(Rect(0, 0, 320, 600));
    std::shared_ptr<SimpleStackView> stack = std::make_shared<SimpleStackView>();
};

// Writes a normalised list as one line of text, so that a whole list can be compared at once. A
// triple becomes "[left,Class,right]" and other entries use their own description. The two insets
// are wrapped in StackStuff again so that they print the same way as spacings, 0.5 as "0.5".
std::string stackShape(const std::vector<StackStuff>& list)
{
    std::string out;
    for (auto& stuff : list)
        out += (out.empty() ? "" : " ") + (stuff.isTriple()
            ? "[" + StackStuff(qzssLeft(stuff)).describe() + "," + qzssMid(stuff)->className() + ","
                + StackStuff(qzssRight(stuff)).describe() + "]"
            : stuff.describe());
    return out;
}

} // namespace

TEST_F(SimpleStackViewTest, NormalisesTheEntriesIntoSpacingsAndTriples)
{
    auto a = block(40), b = block(30);
    struct Case {
        const char* name;
        std::vector<StackStuff> given;
        const char* shape;
    };
    // A normalised list starts and ends with a spacing and has one between neighbouring triples,
    // so n views give 2n + 1 entries. Missing spacings become 0 and adjacent ones are summed, as
    // in 2.25 + 0.25 = 2.5. An explicit triple keeps its own insets instead of 14.
    const Case cases[] = {
        { "empty", {}, "0" },
        { "one view", { a }, "0 [14,View,14] 0" },
        { "two views get a 0 between", { a, b }, "0 [14,View,14] 0 [14,View,14] 0" },
        { "adjacent spacings add up", { 10, 5, a }, "15 [14,View,14] 0" },
        { "fractions", { 0.5, a, 2.25, 0.25 }, "0.5 [14,View,14] 2.5" },
        { "separator triple", { a, StackStuff::triple(7, "-", 0), b },
            "0 [14,View,14] 0 [7,OASeparatorView,0] 0 [14,View,14] 0" },
        { "explicit triple", { StackStuff::triple(3, a, 4) }, "0 [3,View,4] 0" },
    };
    // One stack serves all cases, so this also relies on each call replacing the previous list
    // rather than adding to it.
    for (auto& c : cases) {
        stack->setArrangedStuffs(c.given);
        EXPECT_EQ(stackShape(stack->arrangedStuffs()), c.shape) << c.name;
    }
}

TEST_F(SimpleStackViewTest, PinsAColumnWithItsSpacingsAndInsets)
{
    auto a = block(40), b = block(30), c = block(20);
    stack->setArrangedStuffs({ 10, a, 5, StackStuff::triple(0, b, 20), c, 8 });
    layout();
    // The triple and c have no spacing between them, which counts as 0, so the height is 113.
    EXPECT_EQ(stack->frame(), Rect(0, 0, 320, 10 + 40 + 5 + 30 + 0 + 20 + 8));
    EXPECT_EQ(a->frame(), Rect(14, 10, 292, 40));
    // b starts at 10 + 40 + 5 = 55. Its triple insets it by 0 and 20, so it is 320 - 20 = 300
    // wide.
    EXPECT_EQ(b->frame(), Rect(0, 55, 300, 30));
    EXPECT_EQ(c->frame(), Rect(14, 85, 292, 20));
    // Hidden views keep their place: the constraints still hold them.
    b->setHidden(true);
    // Marks the stack for another pass, so that the next check reads a newly computed frame and
    // not the one left from before hiding.
    stack->setNeedsLayout();
    layout();
    EXPECT_EQ(c->frame(), Rect(14, 85, 292, 20));
}

TEST_F(SimpleStackViewTest, EmptyStackIsZeroHighAndHasNoSubviews)
{
    // Filling the stack first shows that an empty list also takes out the earlier view and its
    // height.
    stack->setArrangedStuffs({ block(40) });
    stack->setArrangedStuffs({});
    layout();
    EXPECT_TRUE(stack->subviews().empty());
    EXPECT_EQ(stack->frame().height(), 0);
    EXPECT_EQ(qzAutoLayoutHeight(*stack), 0);
}

TEST_F(SimpleStackViewTest, SeparatorIsAHalfPointLineInTheStackColour)
{
    auto a = block(40), b = block(30);
    // The colour is set before the entries, so this covers a line that is created after the colour
    // is known.
    stack->setSeparatorColor(platform::Color::rgb(200, 0, 0));
    stack->setArrangedStuffs({ a, StackStuff::triple(7, "-", 0), b });
    layout();
    auto views = stack->arrangedViews();
    ASSERT_EQ(views.size(), 3u);
    auto line = std::dynamic_pointer_cast<OASeparatorView>(views[1]);
    ASSERT_TRUE(line);
    // The "-" entry is replaced by a real view in the list. Insets 7 and 0 give x = 7 and width
    // 320 - 7 = 313, and its height of 0.5 pushes b down to 40 + 0.5.
    EXPECT_EQ(line->frame(), Rect(7, 40, 313, 0.5));
    EXPECT_EQ(line->seperatorColor(), platform::Color::rgb(200, 0, 0));
    EXPECT_EQ(b->frame().y(), 40.5);
}

TEST_F(SimpleStackViewTest, AddingEntriesExtendsTheContent)
{
    auto a = block(40), b = block(30);
    stack->addArrangedStuff(a);
    stack->addArrangedStuff(12);
    stack->addArrangedStuff(b);
    stack->addArrangedStuff(6);
    // Each added entry is merged under the same rules as a full list: 12 and 6 land in the spacing
    // after the last view, which would otherwise be 0. So b starts at 40 + 12 = 52 and the stack
    // ends at 52 + 30 + 6 = 88.
    EXPECT_EQ(stackShape(stack->arrangedStuffs()), "0 [14,View,14] 12 [14,View,14] 6");
    layout();
    EXPECT_EQ(b->frame(), Rect(14, 52, 292, 30));
    EXPECT_EQ(stack->frame().height(), 88);
}

TEST_F(SimpleStackViewTest, ReplacingTheContentTakesTheOldViewsOut)
{
    auto a = block(40), b = block(30), c = block(20);
    stack->setArrangedStuffs({ a, b });
    // a is in both lists and only changes place, from first to second, while b must leave the view
    // tree.
    stack->setArrangedStuffs({ c, a });
    layout();
    EXPECT_EQ(b->superview(), nullptr);
    ASSERT_EQ(stack->subviews().size(), 2u);
    EXPECT_EQ(c->frame().y(), 0);
    EXPECT_EQ(a->frame().y(), 20);
    EXPECT_EQ(stack->frame().height(), 60);

    platform::Log::Capture log;
    stack->removeAllArrangedSubviewsAndConstraints();
    EXPECT_TRUE(stack->subviews().empty());
    // The five entries are the triples for c and a with the spacings 0 before, between and after
    // them.
    EXPECT_EQ(stack->arrangedStuffs().size(), 5u) << "the list stays until the next one";
    // The rebuilt constraints name views outside the stack: none finds a holder.
    EXPECT_EQ(stack->constraints().size(), 0u);
    // A stack emptied this way can be filled again, here with a view it has held before.
    stack->setArrangedStuffs({ b });
    layout();
    EXPECT_EQ(stack->frame().height(), 30);
}

TEST_F(SimpleStackViewTest, RowChainsViewsLeadingToTrailing)
{
    auto row = std::make_shared<SimpleStackView>();
    row->setLayoutConstraintAxis(platform::LayoutConstraintAxis::Horizontal);
    // In a row the left and right margins apply across the axis, as top and bottom insets of bare
    // views.
    row->setMarginLeft(4);
    row->setMarginRight(6);
    auto a = std::make_shared<View>(), b = std::make_shared<View>();
    qzAddWidthConstraint(a, 50);
    qzAddWidthConstraint(b, 70);
    qzAddHeightConstraint(b, 30);
    row->setArrangedStuffs({ 10, a, 8, StackStuff::triple(0, b, 0), 12 });
    body->addSubview(row);
    qzStickViewToBorder(body, row, true, true, false, false);
    layout();
    // The row is pinned only at top and left, so its width is the sum along the axis, 150. Its
    // height comes from b, which has a fixed height of 30 and insets of 0.
    EXPECT_EQ(row->frame(), Rect(0, 0, 10 + 50 + 8 + 70 + 12, 30));
    // a has no height of its own and is stretched between the margins: 30 - 4 - 6 = 20.
    EXPECT_EQ(a->frame(), Rect(10, 4, 50, 20));
    EXPECT_EQ(b->frame(), Rect(68, 0, 70, 30));
}

TEST_F(SimpleStackViewTest, ConstraintsComeInTheirDocumentedOrder)
{
    auto a = block(40), b = block(30);
    stack->setArrangedStuffs({ 3, a, 5, b, 7 });
    auto& added = stack->constraintsAdded();
    // Two constraints for the ends, one for the gap between the views and two sides for each view
    // make 7. The assertion also protects the indexing below.
    ASSERT_EQ(added.size(), 2u + 1u + 2u * 2u);
    using platform::LayoutAttribute;
    struct Case {
        std::shared_ptr<View> first;
        LayoutAttribute firstAttribute;
        std::shared_ptr<View> second;
        LayoutAttribute secondAttribute;
        double constant;
    };
    std::shared_ptr<View> s = stack;
    // The ends come first, then the gap, then the sides view by view. For the bottom and trailing
    // edges the stack is the first item, which keeps the constants positive: stack bottom = b
    // bottom + 7.
    const Case cases[] = {
        { a, LayoutAttribute::Top, s, LayoutAttribute::Top, 3 },
        { s, LayoutAttribute::Bottom, b, LayoutAttribute::Bottom, 7 },
        { b, LayoutAttribute::Top, a, LayoutAttribute::Bottom, 5 },
        { a, LayoutAttribute::Leading, s, LayoutAttribute::Leading, 14 },
        { s, LayoutAttribute::Trailing, a, LayoutAttribute::Trailing, 14 },
        { b, LayoutAttribute::Leading, s, LayoutAttribute::Leading, 14 },
        { s, LayoutAttribute::Trailing, b, LayoutAttribute::Trailing, 14 },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto& c = cases[i];
        auto& got = *added[i];
        EXPECT_EQ(got.firstItem(), c.first) << i;
        EXPECT_EQ(got.firstAttribute(), c.firstAttribute) << i;
        EXPECT_EQ(got.secondItem(), c.second) << i;
        EXPECT_EQ(got.secondAttribute(), c.secondAttribute) << i;
        EXPECT_EQ(got.constant(), c.constant) << i;
        EXPECT_EQ(got.holder(), s) << i;
    }
}

TEST_F(SimpleStackViewTest, NestedStacksFindTheOutermost)
{
    auto inner = std::make_shared<SimpleStackView>();
    auto leaf = block(20);
    inner->setArrangedStuffs({ leaf });
    stack->setArrangedStuffs({ block(10), inner });
    layout();
    EXPECT_EQ(qzTopmostStackView(*leaf), stack);
    EXPECT_EQ(qzTopmostStackView(*inner), stack);
    EXPECT_EQ(qzTopmostStackView(*stack), stack);
    EXPECT_EQ(qzTopmostStackView(*body), nullptr);
    EXPECT_EQ(stack->frame().height(), 30);
    // Both stacks inset by 14 on each side, so the leaf is 320 - 28 - 28 = 264 wide. Its y is 0
    // because frames are relative to the superview, although inner itself starts at 10.
    EXPECT_EQ(leaf->frame(), Rect(14, 0, 264, 20));
}

TEST_F(SimpleStackViewTest, FrameChangeBlockRunsOncePerChange)
{
    int calls = 0;
    stack->setFrameChanged([&] { ++calls; });
    auto a = block(40);
    stack->setArrangedStuffs({ a });
    layout();
    EXPECT_EQ(calls, 1);
    body->setNeedsLayout();
    stack->setNeedsLayout();
    layout();
    EXPECT_EQ(calls, 1) << "a layout pass that moves nothing";
    // The old height must go first, or 40 and 60 would both be required of the same view.
    a->removeConstraints(a->constraints());
    qzAddHeightConstraint(a, 60);
    body->setNeedsLayout();
    layout();
    EXPECT_EQ(calls, 2);
    // After the block has run, oldFrame already equals the new frame, so the next pass has
    // something to compare with.
    EXPECT_EQ(stack->oldFrame(), Rect(0, 0, 320, 60));
}

TEST_F(SimpleStackViewTest, WrongEntriesStopTheConstructionWithTheirText)
{
    platform::Log::Capture log;
    auto a = block(10);
    struct Case {
        std::vector<StackStuff> given;
        const char* text;
    };
    // A null view is rejected like an unknown string, and a list of two elements fails on its
    // missing third, shown as (null). The stack prints as all zeros because no layout has run.
    const Case cases[] = {
        { { "x" }, "unsupported type" },
        { { std::shared_ptr<View>() }, "unsupported type" },
        { { StackStuff::triple(1, "=", 2) }, "wrong strong for <SimpleStackView (0 0; 0 0)>, =" },
        { { StackStuff::triple("a", a, 2) }, "1st element in array must be number, received a" },
        { { StackStuff::triple(1, 2, 3) }, "2nd element in array must be uiview, received 2" },
        { { StackStuff::triple(1, a, a) }, "3rd element in array must be number, received <View" },
        { { StackStuff::list({ 1, a }) }, "3rd element in array must be number, received (null)" },
    };
    for (auto& c : cases) {
        try {
            stack->setArrangedStuffs(c.given);
            ADD_FAILURE() << c.text;
        } catch (const std::logic_error& e) {
            // Only part of the message is compared, as some texts go on after it, such as the
            // description of a view after "<View".
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
    }
}

TEST_F(SimpleStackViewTest, FittingSizeFollowsItsContentAndWidth)
{
    auto standalone = std::make_shared<SimpleStackView>();
    auto text = std::make_shared<platform::Label>();
    text->setNumberOfLines(0);
    text->setText("备注：请在周五前确认报表中的数字，并把修改后的版本发给项目组的每一位同事。");
    standalone->setArrangedStuffs({ 12, text, 10, block(44), 12 });
    // The label is a bare view, so it gets 375 - 28 = 347 points here and 200 - 28 = 172 in the
    // narrow case. It may use any number of lines, so less width means more height.
    const double wide = standalone->systemLayoutSizeFitting({ 375, 0 }).height;
    const double narrow = standalone->systemLayoutSizeFitting({ 200, 0 }).height;
    EXPECT_GT(narrow, wide) << "the text wraps onto more lines";
    const double line = text->font().lineHeight();
    EXPECT_GE(wide, 12 + line + 10 + 44 + 12);
    EXPECT_NEAR(qzAutoLayoutHeight(*standalone), 12 + text->intrinsicContentSize().height + 10 + 44 + 12, 0.5);
}
