/*
 * Builds a screen-wide bar with one or two text buttons and runs a caller's block on each press.
 * The factories first register the two builders, then ask the interface registry for a bar by name
 * and fill in its titles and blocks. A press goes from the button through a weak reference to the
 * bar's matching didPressButton method, which runs the stored block.
 */
#include "SDK/customViews/OAActionButtonView.h"

#include "SDK/categories/views/ViewShadow.h"
#include "SDK/customViews/OASeparatorView.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"

namespace {

constexpr platform::Color kActionTitleColor = platform::Color::hex(0x2888E5);
constexpr platform::Color kActionPressedColor = platform::Color::hex(0x2888E5, 0.5);
constexpr platform::Color kActionLineColor = platform::Color::rgb(221, 221, 221);
constexpr double kActionTitleSize = 16;

std::shared_ptr<platform::Button> actionBarButton(OAActionButtonView& bar, platform::Rect frame, unsigned mask,
    void (OAActionButtonView::*pressed)())
{
    auto button = std::make_shared<platform::Button>(frame);
    button->setAutoresizingMask(mask);
    button->setTitleColor(kActionTitleColor);
    button->setTitleColor(kActionPressedColor, platform::ControlState::Highlighted);
    button->titleLabel()->setFont(platform::Font::systemFont(kActionTitleSize));
    // Weak, because the bar holds the button and a strong capture would make a cycle. The bar must
    // already be owned by a shared_ptr here; called from its constructor, this would be empty and
    // presses would do nothing.
    std::weak_ptr<platform::Responder> weak = bar.weak_from_this();
    button->addTarget(platform::ControlEvent::TouchUpInside, [weak, pressed](platform::Control&) {
        if (auto self = std::static_pointer_cast<OAActionButtonView>(weak.lock()))
            ((*self).*pressed)();
    });
    bar.addSubview(button);
    return button;
}

std::shared_ptr<OAActionButtonView> buildActionBar(bool twoButtons)
{
    const double width = platform::Screen::main().width();
    const double height = OAActionButtonView::kBarHeight;
    auto bar = std::make_shared<OAActionButtonView>(platform::Rect(0, 0, width, height));
    bar->setBackgroundColor(platform::Color::whiteColor());
    // The width follows the parent, and the flexible top margin keeps the bar at the parent's
    // bottom edge.
    bar->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleTopMargin);
    using namespace platform::Autoresizing;
    if (!twoButtons) {
        bar->setButton1(actionBarButton(*bar, platform::Rect(0, 0, width, height), FlexibleWidth,
            &OAActionButtonView::didPressButton1));
        return bar;
    }
    // On a screen 320 wide the buttons cover 0 to 160 and 160 to 320, and the line stands at 160
    // with 12 free above and below it.
    const double half = width / 2;
    bar->setButton1(actionBarButton(*bar, platform::Rect(0, 0, half, height), FlexibleWidth | FlexibleRightMargin,
        &OAActionButtonView::didPressButton1));
    bar->setButton2(actionBarButton(*bar, platform::Rect(half, 0, width - half, height),
        FlexibleWidth | FlexibleLeftMargin, &OAActionButtonView::didPressButton2));
    auto line = std::make_shared<OASeparatorView>(platform::Rect(half, 12, 0.5, height - 24));
    line->setSeperatorColor(kActionLineColor);
    line->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin);
    bar->addSubview(line);
    return bar;
}

} // namespace

OAActionButtonView::OAActionButtonView(platform::Rect frame)
    : View(frame)
{
}

void OAActionButtonView::registerInterface()
{
    // Each factory calls this before it instantiates by name, since the name needs its builder;
    // only the first call registers.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    platform::InterfaceRegistry::registerBuilder(kInterfaceName,
        [](platform::Responder*) -> std::shared_ptr<platform::Responder> { return buildActionBar(true); });
    platform::InterfaceRegistry::registerBuilder(kOneButtonInterfaceName,
        [](platform::Responder*) -> std::shared_ptr<platform::Responder> { return buildActionBar(false); });
}

std::shared_ptr<OAActionButtonView> OAActionButtonView::viewWithAction1Block(std::function<void()> block1,
    const std::string& action1Title, std::function<void()> block2, const std::string& action2Title)
{
    registerInterface();
    auto bar = platform::InterfaceRegistry::instantiateAs<OAActionButtonView>(kInterfaceName);
    if (!bar)
        return nullptr;
    if (auto button = bar->button1())
        button->setTitle(action1Title);
    bar->setBlock1(std::move(block1));
    if (auto button = bar->button2())
        button->setTitle(action2Title);
    bar->setBlock2(std::move(block2));
    return bar;
}

std::shared_ptr<OAActionButtonView> OAActionButtonView::viewWithAction1Block(std::function<void()> block1,
    const std::string& action1Title)
{
    // This bar gets no second button, and its second block stays unset.
    registerInterface();
    auto bar = platform::InterfaceRegistry::instantiateAs<OAActionButtonView>(kOneButtonInterfaceName);
    if (!bar)
        return nullptr;
    if (auto button = bar->button1())
        button->setTitle(action1Title);
    bar->setBlock1(std::move(block1));
    return bar;
}

void OAActionButtonView::didPressButton1()
{
    if (block1_) {
        // Runs a copy, so a block that replaces itself or releases the bar does not destroy the
        // function while it is running.
        auto block = block1_;
        block();
    }
}

void OAActionButtonView::didPressButton2()
{
    if (block2_) {
        auto block = block2_;
        block();
    }
}

void OAActionButtonView::layoutSubviews()
{
    View::layoutSubviews();
    // Each layout pass calls the shadow helper again, after the base layout, so the helper must
    // bear being repeated on the same view.
    addGrayShadowAtTop(*this);
}
