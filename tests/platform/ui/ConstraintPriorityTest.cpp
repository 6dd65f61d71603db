/*
 * Checks that the layout solver turns constraints and their priorities into the right frames. A
 * test builds a small tree of views, activates constraints, runs a layout or fitting pass and
 * compares the frames, which are relative to the superview, with numbers worked out by hand. Where
 * constraints disagree, the higher priority wins, and required ones that cannot all hold are
 * broken and reported. The solver's report counter is shared by the whole process, so tests
 * compare it with a value taken earlier and not with zero.
 */
#include "ScreenFixture.h"

#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/LayoutSolver.h"

#include <functional>

using namespace platform;
using A = LayoutAttribute;
using R = LayoutRelation;
using Axis = LayoutConstraintAxis;

// The solver counts conflicts for the whole process; each case looks only at
// the ones it made itself.
class ConstraintPriority : public ScreenFixture {
protected:
    std::size_t newConflictReports() const { return LayoutSolver::conflictReportCount() - reportsBefore_; }

private:
    // Read when the fixture is made, which GoogleTest does anew for each test. The difference
    // therefore covers a whole test with all its table cases.
    std::size_t reportsBefore_ = LayoutSolver::conflictReportCount();
};

namespace {

// Turns off the translation of the frame into constraints, so that the constraints given by the
// test decide where the view goes. The identifier is what conflict reports call the view.
std::shared_ptr<View> constrained(const char* id = "")
{
    auto v = std::make_shared<View>();
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    v->setAccessibilityIdentifier(id);
    return v;
}

// Gets no size of its own; without further constraints its width and height come from the text.
std::shared_ptr<Label> label(const std::string& text)
{
    auto l = std::make_shared<Label>();
    l->setTranslatesAutoresizingMaskIntoConstraints(false);
    l->setText(text);
    return l;
}

// Sets the priority and hands back the same constraint, so that it can be written in place inside
// a list.
std::shared_ptr<LayoutConstraint> at(float priority, std::shared_ptr<LayoutConstraint> c)
{
    c->setPriority(priority);
    return c;
}

// A name on the left and a department on the right, 15 from the row's edges
// and 8 apart, as contact and approval rows show them.
struct TwoLabelRow {
    std::shared_ptr<View> row;
    std::shared_ptr<Label> name = label("张三");
    std::shared_ptr<Label> department = label("研发中心产品部经理");

    // The row is given a fixed frame, which the layout takes as it is; only the two labels are
    // placed by constraints.
    explicit TwoLabelRow(double width)
        : row(std::make_shared<View>(Rect(0, 0, width, 44)))
    {
        row->addSubview(name);
        row->addSubview(department);
        // The last horizontal one is written from the row's side, row trailing = department
        // trailing + 15, which keeps the constant positive. Together they fix the sum of the two
        // widths at the row's width less 38 and leave the split to the labels' priorities.
        // Vertically just the centres are set, so heights come from the text.
        LayoutConstraint::activate({
            LayoutConstraint::create(name, A::Leading, R::Equal, row, A::Leading, 1, 15),
            LayoutConstraint::create(department, A::Leading, R::Equal, name, A::Trailing, 1, 8),
            LayoutConstraint::create(row, A::Trailing, R::Equal, department, A::Trailing, 1, 15),
            LayoutConstraint::create(name, A::CenterY, R::Equal, row, A::CenterY),
            LayoutConstraint::create(department, A::CenterY, R::Equal, row, A::CenterY),
        });
    }
};

} // namespace

// The constraints fix the sum of the two widths, so one label has to differ from its natural width
// unless the row fits exactly. Hugging decides which one grows in a wide row, compression
// resistance which one shrinks in a narrow one.
TEST_F(ConstraintPriority, TwoLabelsInARowShareTheWidthByHuggingAndCompressionResistance)
{
    // Used only to measure the natural widths, so the expected numbers hold whatever font is in
    // use.
    TwoLabelRow probe(375);
    const double name = probe.name->intrinsicContentSize().width;
    const double department = probe.department->intrinsicContentSize().width;
    const double margins = 15 + 8 + 15;
    const double wide = margins + name + department + 100;    // 100 to spare
    const double narrow = margins + name + department - 20;   // 20 short

    struct Case {
        const char* name;
        double rowWidth;
        std::function<void(TwoLabelRow&)> prioritise;
        double nameWidth, departmentWidth;
    };
    // The values 251 and 751 outrank the other label's untouched priority. In the last case the
    // row leaves department - 10 for both labels: the name goes down to 0 and, as a width cannot
    // be negative, even the resisting department has to give up the remaining 10.
    const Case cases[] = {
        { "wide: the name hugs, the department grows", wide,
            [](TwoLabelRow& r) { r.name->setContentHuggingPriority(251, Axis::Horizontal); }, name, department + 100 },
        { "wide: the department hugs, the name grows", wide,
            [](TwoLabelRow& r) { r.department->setContentHuggingPriority(251, Axis::Horizontal); }, name + 100, department },
        { "narrow: the name resists, the department shrinks", narrow,
            [](TwoLabelRow& r) { r.name->setContentCompressionResistancePriority(751, Axis::Horizontal); }, name, department - 20 },
        { "narrow: the department resists, the name shrinks", narrow,
            [](TwoLabelRow& r) { r.department->setContentCompressionResistancePriority(751, Axis::Horizontal); }, name - 20, department },
        { "narrow: lowering one label's resistance below the default shrinks it", narrow,
            [](TwoLabelRow& r) { r.department->setContentCompressionResistancePriority(250, Axis::Horizontal); }, name, department - 20 },
        { "too narrow for the resisting label: the other stops at zero width", margins + department - 10,
            [](TwoLabelRow& r) { r.department->setContentCompressionResistancePriority(751, Axis::Horizontal); }, 0, department - 10 },
    };
    for (auto& c : cases) {
        TwoLabelRow r(c.rowWidth);
        c.prioritise(r);
        r.row->layoutIfNeeded();
        Size height = r.name->intrinsicContentSize();
        // Centred in the 44-point row at its natural height, so the top is half of what is left
        // over.
        EXPECT_EQ(r.name->frame(), Rect(15, (44 - height.height) / 2, c.nameWidth, height.height)) << c.name;
        EXPECT_EQ(r.department->frame().x(), 15 + c.nameWidth + 8) << c.name;
        EXPECT_EQ(r.department->frame().width(), c.departmentWidth) << c.name;
    }
    // Giving way by priority is ordinary solving and must not count as a conflict, in any of the
    // cases.
    EXPECT_EQ(newConflictReports(), 0u);
}

TEST_F(ConstraintPriority, EqualPrioritiesThatDisagreeSettleTheSameWayEveryTime)
{
    // Both labels hug at the default priority in a wide row: one of them must
    // grow, and it is always the same one.
    TwoLabelRow first(375), second(375);
    first.row->layoutIfNeeded();
    second.row->layoutIfNeeded();
    EXPECT_EQ(first.name->frame(), second.name->frame());
    EXPECT_EQ(first.department->frame(), second.department->frame());
    // 375 - 15 = 360 holds whichever label has grown; the test does not fix which one it is.
    EXPECT_EQ(first.department->frame().maxX(), 360);
    // Laying out again changes nothing.
    Rect before = first.department->frame();
    // Without this the row would count as laid out and the next call would do nothing. The second
    // pass starts from the frames the first one left, so it also shows that these do not sway the
    // result.
    first.row->setNeedsLayout();
    first.row->layoutIfNeeded();
    EXPECT_EQ(first.department->frame(), before);
}

// Bounds and wishes for one box in a container of 320 by 480, each case with a single right
// answer.
TEST_F(ConstraintPriority, InequalitiesBoundSizesAndEdgesAtTheirPriorities)
{
    struct Case {
        const char* name;
        std::function<std::vector<std::shared_ptr<LayoutConstraint>>(const std::shared_ptr<View>& root,
            const std::shared_ptr<View>& box)>
            constraints;
        Rect expected;
    };
    // Fixes the left edge and top at 10 and the height at 30, so only the width is open for a case
    // to decide.
    auto pinned = [](const std::shared_ptr<View>& root, const std::shared_ptr<View>& box) {
        return std::vector {
            LayoutConstraint::create(box, A::Leading, R::Equal, root, A::Leading, 1, 10),
            LayoutConstraint::create(box, A::Top, R::Equal, root, A::Top, 1, 10),
            LayoutConstraint::create(box, A::Height, R::Equal, 30),
        };
    };
    // Puts a case's own constraints behind the pinned ones. Both functions are captured by value,
    // since the returned one is called after this call and its parameter are gone.
    auto with = [pinned](std::function<std::vector<std::shared_ptr<LayoutConstraint>>(std::shared_ptr<View>, std::shared_ptr<View>)> more) {
        return [pinned, more](const std::shared_ptr<View>& root, const std::shared_ptr<View>& box) {
            auto all = pinned(root, box);
            for (auto& c : more(root, box))
                all.push_back(c);
            return all;
        };
    };
    // The bounds keep the default priority and are required, while the wish has 500. A wish of 50
    // therefore ends at 100, 150 is met, and 300 ends at 200.
    auto widthBetween100And200 = [](std::shared_ptr<View> box, double wanted) {
        return std::vector {
            LayoutConstraint::create(box, A::Width, R::GreaterThanOrEqual, 100),
            LayoutConstraint::create(box, A::Width, R::LessThanOrEqual, 200),
            at(500, LayoutConstraint::create(box, A::Width, R::Equal, wanted)),
        };
    };
    const Case cases[] = {
        { "a wish below the lower bound stops at it", with([&](auto, auto box) { return widthBetween100And200(box, 50); }),
            Rect(10, 10, 100, 30) },
        { "a wish inside the bounds is met", with([&](auto, auto box) { return widthBetween100And200(box, 150); }),
            Rect(10, 10, 150, 30) },
        { "a wish above the upper bound stops at it", with([&](auto, auto box) { return widthBetween100And200(box, 300); }),
            Rect(10, 10, 200, 30) },
        { "an optional bound gives way to a required size",
            with([](auto, auto box) {
                // The limit of 80 is only at 750, so the required width of 120 breaks it without a
                // conflict being reported.
                return std::vector { at(750, LayoutConstraint::create(box, A::Width, R::LessThanOrEqual, 80)),
                    LayoutConstraint::create(box, A::Width, R::Equal, 120) };
            }),
            Rect(10, 10, 120, 30) },
        { "an edge at least 40 in from a sibling-free container edge",
            [](const std::shared_ptr<View>& root, const std::shared_ptr<View>& box) {
                // The pull towards the container's edge at 250 would give 0, but the required
                // bound stops it at 40.
                return std::vector {
                    LayoutConstraint::create(box, A::Leading, R::GreaterThanOrEqual, root, A::Leading, 1, 40),
                    at(250, LayoutConstraint::create(box, A::Leading, R::Equal, root, A::Leading)),
                    LayoutConstraint::create(box, A::Top, R::Equal, root, A::Top),
                    LayoutConstraint::create(box, A::Width, R::Equal, 50),
                    LayoutConstraint::create(box, A::Height, R::Equal, 50),
                };
            },
            Rect(40, 0, 50, 50) },
        { "a trailing edge at most at the container's, a width that would pass it",
            [](const std::shared_ptr<View>& root, const std::shared_ptr<View>& box) {
                // The trailing edge may reach 320 - 10 = 310 and the leading edge is at 300, which
                // leaves 10 of the wanted 100. Even 999 is short of required, so the width yields.
                // The height has just a lower bound and settles on it, at 20.
                return std::vector {
                    LayoutConstraint::create(box, A::Leading, R::Equal, root, A::Leading, 1, 300),
                    LayoutConstraint::create(box, A::Trailing, R::LessThanOrEqual, root, A::Trailing, 1, -10),
                    at(999, LayoutConstraint::create(box, A::Width, R::Equal, 100)),
                    LayoutConstraint::create(box, A::Top, R::Equal, root, A::Top),
                    LayoutConstraint::create(box, A::Height, R::GreaterThanOrEqual, 20),
                };
            },
            Rect(300, 0, 10, 20) },
        { "the higher of two optional wishes wins, whatever their sizes",
            with([](auto, auto box) {
                // The two wishes for 250, at 500 and 499, do not add up against the one at 501:
                // the result is 40, not 250 and nothing in between.
                return std::vector { at(500, LayoutConstraint::create(box, A::Width, R::Equal, 250)),
                    at(501, LayoutConstraint::create(box, A::Width, R::Equal, 40)),
                    at(499, LayoutConstraint::create(box, A::Width, R::Equal, 250)) };
            }),
            Rect(10, 10, 40, 30) },
    };
    for (auto& c : cases) {
        auto root = std::make_shared<View>(Rect(0, 0, 320, 480));
        auto box = constrained("box");
        root->addSubview(box);
        LayoutConstraint::activate(c.constraints(root, box));
        root->layoutIfNeeded();
        EXPECT_EQ(box->frame(), c.expected) << c.name;
    }
    EXPECT_EQ(newConflictReports(), 0u);
}

// Both widths are optional, so the higher one decides and the other is given up.
TEST_F(ConstraintPriority, PriorityChangesTakeEffectAtTheNextLayout)
{
    auto root = std::make_shared<View>(Rect(0, 0, 320, 480));
    auto box = constrained();
    root->addSubview(box);
    auto narrow = at(600, LayoutConstraint::create(box, A::Width, R::Equal, 60));
    auto wide = at(500, LayoutConstraint::create(box, A::Width, R::Equal, 160));
    LayoutConstraint::activate({ narrow, wide, LayoutConstraint::create(box, A::Height, R::Equal, 10) });
    root->layoutIfNeeded();
    EXPECT_EQ(box->frame().width(), 60);
    // Drops from above the other wish's 500 to below it, so the width should turn from 60 to 160.
    narrow->setPriority(400);
    // The test never asks for a layout itself; changing the priority of an active constraint has
    // to do that.
    EXPECT_TRUE(root->needsLayout());
    root->layoutIfNeeded();
    EXPECT_EQ(box->frame().width(), 160);
}

TEST_F(ConstraintPriority, RequiredConstraintsThatCannotHoldAreReportedAndBroken)
{
    auto root = std::make_shared<View>(Rect(0, 0, 320, 480));
    auto badge = constrained("badge");
    auto avatar = constrained("avatar");
    root->addSubview(badge);
    root->addSubview(avatar);
    // The order of this list matters: of two required constraints that exclude each other, the
    // earlier one holds. The width of 100 stands before 200 and the height of 40 before the limit
    // of 30, and the expected frames follow from that.
    LayoutConstraint::activate({
        LayoutConstraint::create(badge, A::Leading, R::Equal, root, A::Leading, 1, 10),
        LayoutConstraint::create(badge, A::Top, R::Equal, root, A::Top, 1, 10),
        LayoutConstraint::create(badge, A::Width, R::Equal, 100),
        LayoutConstraint::create(badge, A::Height, R::Equal, 20),
        LayoutConstraint::create(badge, A::Width, R::Equal, 200),  // cannot hold with 100
        LayoutConstraint::create(avatar, A::Leading, R::Equal, badge, A::Trailing, 1, 8),
        LayoutConstraint::create(avatar, A::Top, R::Equal, root, A::Top),
        LayoutConstraint::create(avatar, A::Width, R::Equal, 40),
        LayoutConstraint::create(avatar, A::Height, R::Equal, 40),
        LayoutConstraint::create(avatar, A::Height, R::LessThanOrEqual, 30),  // cannot hold with 40
    });
    // Read after activating and just before the layout, so the difference is what this one pass
    // reports.
    std::size_t before = LayoutSolver::conflictReportCount();
    root->layoutIfNeeded();

    // The first of a disagreeing set holds; the later one is broken.
    EXPECT_EQ(badge->frame(), Rect(10, 10, 100, 20));
    // The left edge is 10 + 100 + 8 = 118, taken from the badge width that holds and not from the
    // broken 200.
    EXPECT_EQ(avatar->frame(), Rect(118, 0, 40, 40));
    // One report for the pass, naming both broken constraints and their views.
    EXPECT_EQ(LayoutSolver::conflictReportCount(), before + 1);
    const std::string& report = LayoutSolver::lastConflictReport();
    // A report names the view by its accessibility identifier and gives attribute, relation and
    // constant, so these texts depend on the identifiers set above.
    EXPECT_NE(report.find("View 'badge'.width == 200"), std::string::npos) << report;
    EXPECT_NE(report.find("View 'avatar'.height <= 30"), std::string::npos) << report;

    // Each later pass reports again and comes out the same.
    root->setNeedsLayout();
    // The broken constraints are still active, so a new pass meets the same conflict, settles it
    // the same way and counts it once more.
    root->layoutIfNeeded();
    EXPECT_EQ(LayoutSolver::conflictReportCount(), before + 2);
    EXPECT_EQ(badge->frame(), Rect(10, 10, 100, 20));
}

TEST_F(ConstraintPriority, FittingHeightOfAMultiLineLabelCellFollowsTheWidth)
{
    // A notice cell: a 40-point icon on the left, the notice text wrapping
    // beside it; the cell is as tall as the taller of the two plus margins.
    auto build = [](const std::string& text, std::shared_ptr<Label>& body) {
        auto cell = constrained();
        auto icon = constrained();
        body = label(text);
        // Zero means no limit on the number of lines, which lets the text wrap as far as the width
        // demands.
        body->setNumberOfLines(0);
        cell->addSubview(icon);
        cell->addSubview(body);
        // The cell's height is held by two lower bounds, one below the icon and one below the
        // text. The fitting takes the smallest height that meets both, so the taller of the two
        // decides.
        LayoutConstraint::activate({
            LayoutConstraint::create(icon, A::Leading, R::Equal, cell, A::Leading, 1, 15),
            LayoutConstraint::create(icon, A::Top, R::Equal, cell, A::Top, 1, 10),
            LayoutConstraint::create(icon, A::Width, R::Equal, 40),
            LayoutConstraint::create(icon, A::Height, R::Equal, 40),
            LayoutConstraint::create(cell, A::Bottom, R::GreaterThanOrEqual, icon, A::Bottom, 1, 10),
            LayoutConstraint::create(body, A::Leading, R::Equal, icon, A::Trailing, 1, 10),
            LayoutConstraint::create(cell, A::Trailing, R::Equal, body, A::Trailing, 1, 15),
            LayoutConstraint::create(body, A::Top, R::Equal, cell, A::Top, 1, 10),
            LayoutConstraint::create(cell, A::Bottom, R::GreaterThanOrEqual, body, A::Bottom, 1, 10),
        });
        return cell;
    };
    const std::string longText = "今天下午三点在三楼会议室召开项目周例会，请各位准时参加并准备好本周工作总结，会后请把纪要发到群里。";
    // Larger than any height to come, so the first comparison passes.
    double lastHeight = 1e9;
    for (double width : { 200.0, 260.0, 320.0, 375.0, 414.0 }) {
        std::shared_ptr<Label> body;
        auto cell = build(longText, body);
        // The height of 0 is not a limit here; the result's height comes from the constraints.
        Size fitted = cell->systemLayoutSizeFitting({ width, 0 });
        // The text gets the width less 15 + 40 + 10 + 15 = 80 for the margins, the icon and the
        // gap.
        double textHeight = body->sizeThatFits({ width - 80, 0 }).height;
        EXPECT_EQ(fitted, (Size { width, std::max(40.0, textHeight) + 20 })) << width;
        // The widths go up from case to case, and more room may never make the same text taller.
        EXPECT_LE(fitted.height, lastHeight) << width;
        lastHeight = fitted.height;
    }
    // A short notice leaves the icon to decide the height.
    std::shared_ptr<Label> body;
    // One short line is lower than the icon, which gives 10 + 40 + 10 = 60.
    EXPECT_EQ(build("好", body)->systemLayoutSizeFitting({ 320, 0 }), (Size { 320, 60 }));
    // Without a width the text stays on one line and sets the width.
    auto cell = build("好", body);
    EXPECT_EQ(cell->systemLayoutSizeFitting({}).width, 15 + 40 + 10 + body->intrinsicContentSize().width + 15);
}

TEST_F(ConstraintPriority, ConstraintsHeldAboveAContainerKeepTheirHoldInItsOwnPass)
{
    // The label sits in a panel but is aligned with the screen's margin by a
    // constraint the screen holds; the panel's own layout must not undo it.
    auto screen = std::make_shared<View>(Rect(0, 0, 375, 667));
    auto panel = constrained("panel");
    auto title = label("审批详情");
    screen->addSubview(panel);
    panel->addSubview(title);
    LayoutConstraint::activate({
        LayoutConstraint::create(panel, A::Leading, R::Equal, screen, A::Leading, 1, 5),
        LayoutConstraint::create(panel, A::Trailing, R::Equal, screen, A::Trailing, 1, -5),
        LayoutConstraint::create(panel, A::Top, R::Equal, screen, A::Top, 1, 64),
        LayoutConstraint::create(panel, A::Height, R::Equal, 100),
        LayoutConstraint::create(title, A::Leading, R::Equal, screen, A::Leading, 1, 15),
        LayoutConstraint::create(title, A::Trailing, R::Equal, screen, A::Trailing, 1, -15),
        LayoutConstraint::create(title, A::Top, R::Equal, panel, A::Top, 1, 10),
    });
    // The three constraints between panel and screen and the two between title and screen are held
    // by the screen. The panel's height and the title's top belong further down, so the panel's
    // own pass does not find the title's left and right edges among its constraints.
    ASSERT_EQ(screen->constraints().size(), 5u);
    screen->layoutIfNeeded();
    EXPECT_EQ(panel->frame(), Rect(5, 64, 365, 100));
    // In the screen the title runs from 15 to 360, a width of 345. The panel starts at 5, so
    // within it the title is at 15 - 5 = 10.
    EXPECT_EQ(title->frame(), Rect(10, 10, 345, title->intrinsicContentSize().height));
}

// Mixes usable constraints with ones that carry no usable number, attribute or view, and expects
// the frames the usable ones give by themselves.
TEST_F(ConstraintPriority, MalformedConstraintsAreSkippedWithoutHarm)
{
    auto root = std::make_shared<View>(Rect(0, 0, 320, 480));
    auto box = constrained("box");
    auto name = label("李四");
    root->addSubview(box);
    root->addSubview(name);
    auto gone = constrained();
    root->addSubview(gone);
    // Would push the box far to the right if it still counted once its second view is gone.
    auto toGone = LayoutConstraint::create(box, A::Leading, R::Equal, gone, A::Trailing, 1, 500);
    // The only constraint that sets the box's top, so the expected 10 shows that it still takes
    // effect although its priority is not a number.
    auto nanPriority = LayoutConstraint::create(box, A::Top, R::Equal, root, A::Top, 1, 10);
    nanPriority->setPriority(std::nanf(""));
    // The unusable ones are a width that is not a number, a height with an infinite multiplier and
    // one on something that is no attribute. They stand among the good ones, so that skipping them
    // must not disturb what comes before or after.
    LayoutConstraint::activate({
        LayoutConstraint::create(box, A::Leading, R::Equal, root, A::Leading, 1, 10),
        LayoutConstraint::create(box, A::Width, R::Equal, 50),
        LayoutConstraint::create(box, A::Height, R::Equal, 50),
        LayoutConstraint::create(box, A::Width, R::Equal, std::nan("")),
        LayoutConstraint::create(box, A::Height, R::LessThanOrEqual, root, A::Height, INFINITY, 0),
        LayoutConstraint::create(box, A::NotAnAttribute, R::Equal, 5),
        toGone,
        nanPriority,
        LayoutConstraint::create(name, A::Leading, R::Equal, box, A::Trailing, 1, 8),
        LayoutConstraint::create(name, A::Top, R::Equal, box, A::Top),
    });
    // The view a constraint names goes away before the layout.
    gone->removeFromSuperview();
    // Gives up the test's own reference after the view has left the tree, while the constraint
    // that names it is still active.
    gone.reset();
    // Neither value is a usable priority; the label must still come out at its natural size.
    name->setContentHuggingPriority(std::nanf(""), Axis::Horizontal);
    name->setContentCompressionResistancePriority(-INFINITY, Axis::Vertical);
    std::size_t reports = LayoutSolver::conflictReportCount();
    root->layoutIfNeeded();
    EXPECT_EQ(box->frame(), Rect(10, 10, 50, 50));
    // The name starts 8 beyond the box, at 10 + 50 + 8 = 68, with its top level with the box.
    EXPECT_EQ(name->frame(), Rect(68, 10, name->intrinsicContentSize().width, name->intrinsicContentSize().height));
    // A skipped constraint is not a conflict, so nothing is reported.
    EXPECT_EQ(LayoutSolver::conflictReportCount(), reports);
}

TEST_F(ConstraintPriority, WhatTheConstraintsLeaveOpenKeepsTheFrameAndBoundsSettleTheRest)
{
    struct Case {
        const char* name;
        std::function<std::vector<std::shared_ptr<LayoutConstraint>>(const std::shared_ptr<View>& root,
            const std::shared_ptr<View>& box)>
            constraints;
        Rect expected;
    };
    // The first case changes only the top, from 200 to 5. In the second the old left edge of 100
    // would satisfy the bound of 10, and still the edge moves to 10: a frame is kept only where no
    // constraint touches it.
    const Case cases[] = {
        { "only the top is set: the rest stays",
            [](auto& root, auto& box) { return std::vector { LayoutConstraint::create(box, A::Top, R::Equal, root, A::Top, 1, 5) }; },
            Rect(100, 5, 30, 40) },
        { "a lower bound alone places the edge on it, wherever the view was",
            [](auto& root, auto& box) {
                return std::vector { LayoutConstraint::create(box, A::Leading, R::GreaterThanOrEqual, root, A::Leading, 1, 10) };
            },
            Rect(10, 200, 30, 40) },
    };
    for (auto& c : cases) {
        auto root = std::make_shared<View>(Rect(0, 0, 320, 480));
        auto box = constrained();
        // Set before the constraints, as this is the frame the open parts must fall back on.
        box->setFrame(Rect(100, 200, 30, 40));
        root->addSubview(box);
        LayoutConstraint::activate(c.constraints(root, box));
        root->layoutIfNeeded();
        EXPECT_EQ(box->frame(), c.expected) << c.name;
    }
}
