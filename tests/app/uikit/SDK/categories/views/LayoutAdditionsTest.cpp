/*
 * Checks, on small view trees, which view is chosen to hold a constraint and where the layout
 * helpers put views. The first test activates and deactivates single constraints without a layout
 * pass. The others build sets of constraints, then read them back, lay the views out or measure
 * them. Helpers starting with qzConstraintFor return constraints for the caller to install; the
 * stick and add helpers install them at once.
 */
#include "SDK/categories/views/QRBActivateConstraint.h"
#include "SDK/categories/views/QZAutoLayout.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

using platform::LayoutAttribute;
using platform::Rect;
using platform::View;

namespace {
std::shared_ptr<View> additionsChild(const std::shared_ptr<View>& parent)
{
    auto v = std::make_shared<View>();
    parent->addSubview(v);
    return v;
}
}

TEST(QRBActivateConstraintTest, InstallsOnTheViewThatMustHoldIt)
{
    //        root
    //       /    \.
    //     left   right
    //      |       |
    //    inner   cousin
    auto root = std::make_shared<View>(Rect(0, 0, 300, 300));
    auto left = additionsChild(root), right = additionsChild(root);
    auto inner = additionsChild(left), cousin = additionsChild(right);
    auto loose = std::make_shared<View>();
    struct Case {
        const char* name;
        std::shared_ptr<View> a, b;
        std::shared_ptr<View> holder;
    };
    // The holder is one of the two views when it contains the other, or the parent they share.
    // Cousins get null although root contains both, so this is no search for the nearest common
    // ancestor.
    const Case cases[] = {
        { "child and parent", inner, left, left },
        { "parent and child", left, inner, left },
        { "grandchild and root", inner, root, root },
        { "the same view", left, left, left },
        { "siblings", left, right, root },
        { "cousins", inner, cousin, nullptr },
        { "a view outside the tree", loose, left, nullptr },
        { "one item", cousin, nullptr, cousin },
    };
    platform::Log::Capture log;
    for (auto& c : cases) {
        // An empty b makes a constraint on one item, a fixed height of 10, which the item itself
        // holds.
        auto constraint = c.b
            ? platform::LayoutConstraint::create(c.a, LayoutAttribute::Top, platform::LayoutRelation::Equal, c.b,
                LayoutAttribute::Top)
            : platform::LayoutConstraint::create(c.a, LayoutAttribute::Height, platform::LayoutRelation::Equal, 10);
        EXPECT_EQ(_qrb_superViewForThisConstraint(*constraint), c.holder) << c.name;
        qrb_activateConstraint(constraint);
        EXPECT_EQ(constraint->holder(), c.holder) << c.name;
        if (c.holder) {
            // left and root are holders in several cases, so one constraint left behind would fail
            // a later case's check for emptiness.
            qrb_deactivateConstraint(constraint);
            EXPECT_FALSE(constraint->isActive()) << c.name;
            EXPECT_TRUE(c.holder->constraints().empty()) << c.name;
        }
    }
}

TEST(QZAutoLayoutTest, BuildsTheCommonConstraints)
{
    auto box = std::make_shared<View>(Rect(0, 0, 320, 400));
    auto header = additionsChild(box), body = additionsChild(box), side = additionsChild(box);
    // The flags stand for top, leading, bottom and trailing, in that order. The header leaves out
    // the bottom because its height is set next.
    qzStickViewToBorder(box, header, true, true, false, true);
    qzAddHeightConstraint(header, 44);
    qzVerticallyStickUpperView(box, header, body, 8);
    qzAddHeightConstraint(body, 100);
    qzAddWidthConstraint(body, 200);
    qzStickViewToBorder(box, body, false, true, false, false);
    qzHorizontallyStickLeftView(box, body, side, 6);
    qzAddWidthConstraint(side, 30);
    qzAddHeightConstraint(side, 20);
    // This form hands the constraint back uninstalled; without addConstraint, side would have no
    // y.
    box->addConstraint(qzConstraintForVerticallyStickUpperView(header, side, 0));
    box->layoutIfNeeded();
    EXPECT_EQ(header->frame(), Rect(0, 0, 320, 44));
    // y is the header's 44 plus the gap of 8. For side, x is 200 + 6 = 206 and y is 44 + 0.
    EXPECT_EQ(body->frame(), Rect(0, 52, 200, 100));
    EXPECT_EQ(side->frame(), Rect(206, 44, 30, 20));
    EXPECT_FALSE(box->translatesAutoresizingMaskIntoConstraints()) << "the receiver of a stick stops translating";
}

TEST(QZAutoLayoutTest, PinsOnlyTheChosenEdgesInOrder)
{
    auto box = std::make_shared<View>();
    auto inside = additionsChild(box);
    auto all = qzConstraintForStickViewToBorder(box, inside, true, true, true, true);
    std::vector<LayoutAttribute> attributes;
    for (auto& c : all)
        attributes.push_back(c->firstAttribute());
    // The list's order differs from the flags': trailing comes before bottom here, though bottom's
    // flag comes first.
    EXPECT_EQ(attributes, (std::vector { LayoutAttribute::Top, LayoutAttribute::Leading, LayoutAttribute::Trailing,
                              LayoutAttribute::Bottom }));
    auto some = qzConstraintForStickViewToBorder(box, inside, false, false, true, true);
    ASSERT_EQ(some.size(), 2u);
    EXPECT_EQ(some[0]->firstAttribute(), LayoutAttribute::Trailing);
    EXPECT_EQ(some[1]->firstAttribute(), LayoutAttribute::Bottom);
    EXPECT_TRUE(box->constraints().empty()) << "only the adding form installs";
    // Building the constraints is enough to stop the inner view translating, before anything is
    // installed.
    EXPECT_FALSE(inside->translatesAutoresizingMaskIntoConstraints());

    qzStickViewToBorder(box, inside, true, true, true, true);
    EXPECT_EQ(box->constraints().size(), 4u);
    qzRemoveAllConstraints(*box);
    EXPECT_TRUE(box->constraints().empty());
}

TEST(QZAutoLayoutTest, PriorityOfAStickGivesWayToRequiredOnes)
{
    auto box = std::make_shared<View>(Rect(0, 0, 320, 100));
    auto a = additionsChild(box), b = additionsChild(box);
    qzStickViewToBorder(box, a, true, true, true, false);
    qzAddWidthConstraint(a, 100);
    qzStickViewToBorder(box, b, true, false, true, false);
    qzAddWidthConstraint(b, 50);
    // Wants b right after a, but b is required at x 200.
    qzHorizontallyStickLeftView(box, a, b, 10, platform::LayoutPriority::DefaultLow);
    box->addConstraint(platform::LayoutConstraint::create(b, LayoutAttribute::Leading, platform::LayoutRelation::Equal,
        box, LayoutAttribute::Leading, 1, 200));
    box->layoutIfNeeded();
    EXPECT_EQ(b->frame().x(), 200);
    EXPECT_EQ(box->constraints().back()->priority(), platform::LayoutPriority::Required);
}

TEST(QZAutoLayoutTest, ContentSizeOfAViewMeasuresItsConstraints)
{
    auto card = std::make_shared<View>();
    auto title = std::make_shared<platform::Label>();
    title->setText("标题");
    card->addSubview(title);
    qzStickViewToBorder(card, title, true, true, false, true);
    auto body = additionsChild(card);
    qzAddWidthConstraint(body, 240);
    qzAddHeightConstraint(body, 60);
    qzVerticallyStickUpperView(card, title, body, 10);
    // The top is left to the gap of 10 under the title. That closes the chain from the card's top
    // to its bottom, title height + 10 + 60, while leading and trailing pass the body's 240 on to
    // the card.
    qzStickViewToBorder(card, body, false, true, true, true);
    platform::Size size = qzAutoLayoutContentSize(*card);
    EXPECT_EQ(size.width, 240);
    EXPECT_EQ(size.height, title->intrinsicContentSize().height + 10 + 60);
    EXPECT_EQ(qzAutoLayoutWidth(*card), size.width);
    EXPECT_EQ(qzAutoLayoutHeight(*card), size.height);
}
