/*
 * Lays out a caption and a text that is cut to its first row until an arrow button expands it.
 * create goes through the interface registry: the builder makes the parts and the fixed
 * constraints, setOutlets wires the button, and awakeFromNib calls updateConstraints to add the
 * changing ones. Those come in two pairs of groups, one for the expanded state and one for the
 * button, and qzelvToggleConstrainsWithFirstGroup keeps one group of each pair in force.
 * layoutSubviews compares the text's width with its label after layout and shows or hides the
 * button accordingly.
 */
#include "SDK/customViews/QZExpandableLabelView/QZExpandableLabelView.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"

#include <algorithm>

using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::LayoutRelation;

namespace {

constexpr double kExpandableMargin = 15;
constexpr double kExpandableRowTop = 12;
constexpr double kExpandableButtonWidth = 30;
constexpr double kExpandableRowHeight = 44;

std::shared_ptr<platform::Label> expandableLabel(double size, platform::Color color)
{
    auto label = std::make_shared<platform::Label>();
    label->setFont(platform::Font::systemFont(size));
    label->setTextColor(color);
    return label;
}

// The interface file: caption and text on one row, the button at the
// trailing edge of the first line.
std::shared_ptr<QZExpandableLabelView> buildExpandableLabelView()
{
    auto view = std::make_shared<QZExpandableLabelView>();
    view->setFrame(platform::Rect(0, 0, 375, 44));
    view->setBackgroundColor(platform::Color::whiteColor());
    view->setClipsToBounds(true);

    auto left = expandableLabel(14, platform::Color::hex(0x999999));
    // The caption keeps its natural width and is not squeezed, so a long text takes only the width
    // that remains.
    left->setContentHuggingPriority(751, platform::LayoutConstraintAxis::Horizontal);
    left->setContentCompressionResistancePriority(1000, platform::LayoutConstraintAxis::Horizontal);
    auto right = expandableLabel(14, platform::Color::hex(0x333333));
    right->setNumberOfLines(0);
    auto button = std::make_shared<platform::Button>();
    button->setImage(bundleImage("expandable_arrow_down"));
    button->setAccessibilityIdentifier("expandButton");
    view->addSubview(left);
    view->addSubview(right);
    view->addSubview(button);

    // The text's trailing edge and the collapsed height are left open here; updateConstraints
    // settles them. Collapsed, the view is 44 high and the text must end 12 above its bottom, so
    // it gets at most 44 - 12 - 12 = 20.
    view->addConstraints({
        LayoutConstraint::create(left, LayoutAttribute::Leading, LayoutRelation::Equal, view, LayoutAttribute::Leading, 1, kExpandableMargin),
        LayoutConstraint::create(left, LayoutAttribute::Top, LayoutRelation::Equal, view, LayoutAttribute::Top, 1, kExpandableRowTop),
        LayoutConstraint::create(right, LayoutAttribute::Leading, LayoutRelation::Equal, left, LayoutAttribute::Trailing, 1, 10),
        LayoutConstraint::create(right, LayoutAttribute::Top, LayoutRelation::Equal, view, LayoutAttribute::Top, 1, kExpandableRowTop),
        LayoutConstraint::create(button, LayoutAttribute::Trailing, LayoutRelation::Equal, view, LayoutAttribute::Trailing, 1, -kExpandableMargin),
        // As tall as the first row: collapsed, the view ends at its bottom.
        LayoutConstraint::create(button, LayoutAttribute::Top, LayoutRelation::Equal, view, LayoutAttribute::Top, 1, 0),
        LayoutConstraint::create(button, LayoutAttribute::Width, LayoutRelation::Equal, kExpandableButtonWidth),
        LayoutConstraint::create(button, LayoutAttribute::Height, LayoutRelation::Equal, kExpandableRowHeight),
        // Expanded, the view ends below the whole text.
        LayoutConstraint::create(view, LayoutAttribute::Bottom, LayoutRelation::GreaterThanOrEqual, right, LayoutAttribute::Bottom, 1, kExpandableRowTop),
        LayoutConstraint::create(view, LayoutAttribute::Bottom, LayoutRelation::GreaterThanOrEqual, left, LayoutAttribute::Bottom, 1, kExpandableRowTop),
    });
    view->setOutlets(left, right, button);
    return view;
}

} // namespace

QZExpandableLabelView::QZExpandableLabelView() = default;
QZExpandableLabelView::~QZExpandableLabelView() = default;

void QZExpandableLabelView::registerInterface()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    platform::InterfaceRegistry::registerBuilder(kInterfaceName,
        [](platform::Responder*) -> std::shared_ptr<platform::Responder> { return buildExpandableLabelView(); });
}

std::shared_ptr<QZExpandableLabelView> QZExpandableLabelView::create()
{
    registerInterface();
    auto view = platform::InterfaceRegistry::instantiateAs<QZExpandableLabelView>(kInterfaceName);
    // The builder has set the outlets by now, and awakeFromNib uses all three.
    if (view)
        view->awakeFromNib();
    return view;
}

void QZExpandableLabelView::setOutlets(std::shared_ptr<platform::Label> left, std::shared_ptr<platform::Label> right,
    std::shared_ptr<platform::Button> button)
{
    leftLabel_ = std::move(left);
    rightLabel_ = std::move(right);
    expandButton_ = std::move(button);
    // The view owns the button, so the button's handler holds the view weakly to avoid a cycle.
    std::weak_ptr<QZExpandableLabelView> weakView = std::static_pointer_cast<QZExpandableLabelView>(sharedFromThis());
    expandButton_->addTarget(platform::ControlEvent::TouchUpInside, [weakView](platform::Control&) {
        if (auto view = weakView.lock())
            view->toggleExpand();
    });
}

void QZExpandableLabelView::awakeFromNib()
{
    // Constraints made from the frames would clash with the ones set here, so that is turned off
    // before the first groups are put in.
    setTranslatesAutoresizingMaskIntoConstraints(false);
    leftLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    rightLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    expandButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
    rightLabel_->setUserInteractionEnabled(true);
    updateConstraints();
}

std::string QZExpandableLabelView::leftLabelText() const { return leftLabel_->text(); }
std::string QZExpandableLabelView::rightLabelText() const { return rightLabel_->text(); }

// A wider caption narrows the text, so the coming layout pass decides anew whether the button is
// needed.
void QZExpandableLabelView::setLeftLabelText(const std::string& text)
{
    leftLabel_->setText(text);
    setNeedsLayout();
}

void QZExpandableLabelView::setRightLabelText(const std::string& text)
{
    rightLabel_->setText(text);
    setNeedsLayout();
}

// Empty, since the expanded view needs no extra rule: its fixed constraints already keep its
// bottom below the whole text.
const QZExpandableLabelView::Constraints& QZExpandableLabelView::showAllContentsConstraints()
{
    if (!showAllContentsConstraints_)
        showAllContentsConstraints_ = Constraints {};
    return *showAllContentsConstraints_;
}

// Ties the view's bottom to the button's, which makes the view 44 high. The group is built once
// and kept, because taking it out later needs the same constraint objects that were added.
const QZExpandableLabelView::Constraints& QZExpandableLabelView::hideAllContentsConstraints()
{
    if (!hideAllContentsConstraints_)
        hideAllContentsConstraints_ = Constraints { LayoutConstraint::create(expandButton_, LayoutAttribute::Bottom,
            LayoutRelation::Equal, sharedFromThis(), LayoutAttribute::Bottom, 1, 0) };
    return *hideAllContentsConstraints_;
}

// On a view 375 wide the text ends at 375 - 15 - 30 = 330, where the button begins; without the
// button it runs on to 375.
const QZExpandableLabelView::Constraints& QZExpandableLabelView::showExpandButtonConstraints()
{
    if (!showExpandButtonConstraints_)
        showExpandButtonConstraints_ = Constraints { LayoutConstraint::create(rightLabel_, LayoutAttribute::Trailing,
            LayoutRelation::Equal, expandButton_, LayoutAttribute::Leading, 1, 0) };
    return *showExpandButtonConstraints_;
}

const QZExpandableLabelView::Constraints& QZExpandableLabelView::hideExpandButtonConstraints()
{
    if (!hideExpandButtonConstraints_)
        hideExpandButtonConstraints_ = Constraints { LayoutConstraint::create(rightLabel_, LayoutAttribute::Trailing,
            LayoutRelation::Equal, sharedFromThis(), LayoutAttribute::Trailing, 1, 0) };
    return *hideExpandButtonConstraints_;
}

void QZExpandableLabelView::setExpanding(bool expanding)
{
    expanding_ = expanding;
    updateConstraints();
}

void QZExpandableLabelView::setExpandButtonShowing(bool showing)
{
    // layoutSubviews calls this on each pass and updateConstraints asks for another one, so
    // without this return layout would never settle.
    if (expandButtonShowing_ == showing)
        return;
    expandButtonShowing_ = showing;
    updateConstraints();
}

void QZExpandableLabelView::updateConstraints()
{
    expandButton_->setHidden(!expandButtonShowing_);
    qzelvToggleConstrainsWithFirstGroup(*this, showAllContentsConstraints(), hideAllContentsConstraints(), expanding_);
    qzelvToggleConstrainsWithFirstGroup(*this, showExpandButtonConstraints(), hideExpandButtonConstraints(),
        expandButtonShowing_);
    setNeedsLayout();
    // The view's height follows the groups: the screen around it lays out anew.
    if (auto parent = superviewPtr())
        parent->setNeedsLayout();
}

void QZExpandableLabelView::layoutSubviews()
{
    // The base class lays out first, so that the label's width compared below is the current one.
    View::layoutSubviews();
    const double needed = platform::measureText(rightLabel_->text(), rightLabel_->font(),
        0, 1).width;
    // Showing the button takes 15 + 30 = 45 off the label, so a text too wide without it is still
    // too wide with it and the state does not flip back.
    setExpandButtonShowing(needed > rightLabel_->frame().size.width);
}

void QZExpandableLabelView::toggleExpand()
{
    // The state changes before the animation block, which reads the new value of expanding_ to
    // pick the arrow.
    setExpanding(!expanding_);
    auto view = std::static_pointer_cast<QZExpandableLabelView>(sharedFromThis());
    View::animate(kToggleSeconds, [view] {
        view->expandButtonRotation_ = view->expanding_ ? kTurnedRotation : 0;
        view->showButtonTurn();
    });
    updateConstraints();
}

void QZExpandableLabelView::showButtonTurn()
{
    // Views here turn only by pictures: the arrow turned half way round is
    // the arrow pointing up.
    expandButton_->setImage(expandButtonRotation_ != 0 ? bundleImage("expandable_arrow_up")
                                                       : bundleImage("expandable_arrow_down"));
}

void qzelvToggleConstrainsWithFirstGroup(platform::View& view, const QZExpandableLabelView::Constraints& firstGroup,
    const QZExpandableLabelView::Constraints& secondGroup, bool yesForActivateFristGroup)
{
    const auto& leaving = yesForActivateFristGroup ? secondGroup : firstGroup;
    const auto& joining = yesForActivateFristGroup ? firstGroup : secondGroup;
    // The leaving group goes first, so that two constraints on the same edge, such as both
    // trailing ones of the text, are not in force together.
    view.removeConstraints(leaving);
    for (const auto& constraint : joining) {
        // updateConstraints also runs with unchanged flags, so a constraint may be held already
        // and must not be added twice. The list is fetched anew in each round because
        // addConstraint may change it.
        const auto& held = view.constraints();
        if (std::find(held.begin(), held.end(), constraint) == held.end())
            view.addConstraint(constraint);
    }
}
