/*
 * Checks how constraints become frames and sizes, and how a named builder supplies a controller's
 * view. The first test activates a set of constraints on a root, lays it out and compares frames,
 * then changes one constant and lays out again. The second asks views without a superview for
 * their fitting size. The third registers a builder, shows a controller carrying the same name and
 * taps the button that the builder wired to it.
 */
#include "ScreenFixture.h"

#include "platform/ui/Button.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"

using namespace platform;
using A = LayoutAttribute;
using R = LayoutRelation;

class Layout : public ScreenFixture { };

namespace {

std::shared_ptr<View> constrainedView(Rect frame = {})
{
    // With the translation left on, the view's frame would itself count as constraints and could
    // clash with those a test activates.
    auto v = std::make_shared<View>(frame);
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    return v;
}

} // namespace

TEST_F(Layout, EqualityConstraintsPlaceEdgesSizesCentresAndChains)
{
    auto root = std::make_shared<View>(Rect(0, 0, 320, 480));
    auto top = constrainedView(), below = constrainedView(), centred = constrainedView();
    auto label = std::make_shared<Label>();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setText("标题");
    for (auto& v : { top, below, centred, std::static_pointer_cast<View>(label) })
        root->addSubview(v);
    // The first attribute equals the second times the multiplier plus the constant. So top runs
    // from 15 to 320 - 15 = 305, which is 290 wide, and below starts at 64 + 44 + 8 = 116 with
    // half that width, 145. Four of the fourteen constraints fix a size of one view alone; the
    // other ten relate two views and are the ten counted on root at the end, sibling pairs
    // included.
    LayoutConstraint::activate({
        LayoutConstraint::create(top, A::Top, R::Equal, root, A::Top, 1, 64),
        LayoutConstraint::create(top, A::Leading, R::Equal, root, A::Leading, 1, 15),
        LayoutConstraint::create(root, A::Trailing, R::Equal, top, A::Trailing, 1, 15),
        LayoutConstraint::create(top, A::Height, R::Equal, 44),
        LayoutConstraint::create(below, A::Top, R::Equal, top, A::Bottom, 1, 8),
        LayoutConstraint::create(below, A::Leading, R::Equal, top, A::Leading),
        LayoutConstraint::create(below, A::Width, R::Equal, top, A::Width, 0.5, 0),
        LayoutConstraint::create(below, A::Height, R::Equal, 20),
        LayoutConstraint::create(centred, A::CenterX, R::Equal, root, A::CenterX),
        LayoutConstraint::create(centred, A::CenterY, R::Equal, root, A::CenterY),
        LayoutConstraint::create(centred, A::Width, R::Equal, 100),
        LayoutConstraint::create(centred, A::Height, R::Equal, 50),
        LayoutConstraint::create(label, A::Leading, R::Equal, root, A::Leading, 1, 10),
        LayoutConstraint::create(label, A::Bottom, R::Equal, root, A::Bottom, 1, -10),
    });
    root->layoutIfNeeded();
    // The label has no width or height constraint, so its size comes from its text. It is measured
    // here because it depends on the font; only its bottom edge, 480 - 10 = 470, is a fixed
    // number.
    Size text = label->intrinsicContentSize();
    struct Case {
        const char* name;
        std::shared_ptr<View> view;
        Rect expected;
    };
    for (auto& k : { Case { "pinned to edges", top, Rect(15, 64, 290, 44) }, Case { "stacked below at half width", below, Rect(15, 116, 145, 20) },
             Case { "centred", centred, Rect(110, 215, 100, 50) },
             Case { "intrinsic size at the bottom", label, Rect(10, 470 - text.height, text.width, text.height) } })
        EXPECT_EQ(k.view->frame(), k.expected) << k.name;

    // A constraint change moves the views on the next layout pass.
    root->constraints()[0]->setConstant(20);
    // The first constraint is the one for top's upper edge. With 20 in place of 64, below moves to
    // 20 + 44 + 8 = 72 through the chain, though its own constraints did not change.
    root->layoutIfNeeded();
    EXPECT_EQ(below->frame().y(), 72);
    // Views in different subtrees that are not nested get the common ancestor.
    EXPECT_EQ(root->constraints().size(), 10u);
}

TEST_F(Layout, FittingSizeFollowsTheContentInside)
{
    // A panel sized by the stack inside it: 5 points on every side.
    auto panel = constrainedView();
    auto content = constrainedView();
    panel->addSubview(content);
    LayoutConstraint::activate({
        LayoutConstraint::create(content, A::Leading, R::Equal, panel, A::Leading, 1, 5),
        LayoutConstraint::create(content, A::Top, R::Equal, panel, A::Top, 1, 5),
        LayoutConstraint::create(panel, A::Trailing, R::Equal, content, A::Trailing, 1, 5),
        LayoutConstraint::create(panel, A::Bottom, R::Equal, content, A::Bottom, 1, 5),
        LayoutConstraint::create(content, A::Width, R::Equal, 175),
        LayoutConstraint::create(content, A::Height, R::Equal, 90),
    });
    // 175 + 5 + 5 gives 185 and 90 + 5 + 5 gives 100. The empty target asks for no particular
    // size, so the content alone decides.
    EXPECT_EQ(panel->systemLayoutSizeFitting({}), (Size { 185, 100 }));

    // A multi-line label wraps at the width it is given and grows in height.
    auto cell = constrainedView();
    auto text = std::make_shared<Label>();
    text->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Zero means no limit on the number of lines; with a limit of one the height could not follow
    // the width.
    text->setNumberOfLines(0);
    text->setText("今天下午三点在三楼会议室召开项目周例会，请各位准时参加并准备好本周工作总结。");
    cell->addSubview(text);
    LayoutConstraint::activate({
        LayoutConstraint::create(text, A::Leading, R::Equal, cell, A::Leading, 1, 15),
        LayoutConstraint::create(cell, A::Trailing, R::Equal, text, A::Trailing, 1, 15),
        LayoutConstraint::create(text, A::Top, R::Equal, cell, A::Top, 1, 10),
        LayoutConstraint::create(cell, A::Bottom, R::Equal, text, A::Bottom, 1, 10),
    });
    // The width is given and the height of 0 is left for the text to settle.
    Size narrow = cell->systemLayoutSizeFitting({ 200, 0 });
    Size wide = cell->systemLayoutSizeFitting({ 375, 0 });
    EXPECT_EQ(narrow.width, 200);
    EXPECT_GT(narrow.height, wide.height);
    // The label gets 200 - 15 - 15 = 170 points to wrap in, and the margins of 10 above and below
    // add 20 to its height.
    EXPECT_EQ(narrow.height, text->sizeThatFits({ 170, 0 }).height + 20);
}

TEST_F(Layout, InterfaceRegistryBuildsTreesAndWiresOutletsAndActions)
{
    struct LoginScreen : ViewController {
        // The name handed to the base class is what links this controller to the builder
        // registered below.
        LoginScreen() : ViewController("QZLoginView") { }
        // Weak, because the view tree owns the label; lock() gives it only while that tree holds
        // it.
        std::weak_ptr<Label> titleLabel;  // outlet
        int submits = 0;
        void submit() { ++submits; }     // action
    };
    InterfaceRegistry::registerBuilder("QZLoginView", [](Responder* owner) -> std::shared_ptr<Responder> {
        // The cast gives null for no owner or for another kind of owner, and the builder then
        // builds nothing. The last check relies on this.
        auto* screen = dynamic_cast<LoginScreen*>(owner);
        if (!screen)
            return nullptr;
        auto root = std::make_shared<View>(Rect(0, 0, 375, 667));
        auto title = std::make_shared<Label>(Rect(20, 100, 335, 30));
        title->setText("欢迎登录");
        auto button = std::make_shared<Button>(Rect(20, 300, 335, 44));
        button->setTitle("登录");
        // The handler holds a plain pointer: a shared one would close a ring from screen to view
        // to button and back. The screen must therefore outlive its button.
        button->addTarget(ControlEvent::TouchUpInside, [screen](Control&) { screen->submit(); });
        root->addSubview(title);
        root->addSubview(button);
        screen->titleLabel = title;
        return root;
    });
    auto screen = std::make_shared<LoginScreen>();
    show(screen);
    ASSERT_TRUE(screen->titleLabel.lock());
    EXPECT_EQ(screen->titleLabel.lock()->text(), "欢迎登录");
    EXPECT_TRUE(driver.tap("登录"));
    EXPECT_EQ(screen->submits, 1);
    // An unknown name gives null, and so does a known name whose builder refuses the owner.
    EXPECT_EQ(InterfaceRegistry::instantiate("QZMissing"), nullptr);
    EXPECT_EQ(InterfaceRegistry::instantiate("QZLoginView", nullptr), nullptr);
}
