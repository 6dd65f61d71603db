/*
 * Runs one shared menu that is laid over the key window and taken off again, its views being built
 * once and reused. showSwitchMapWithSel attaches the view, stores the callback and frames the
 * choice in use. A tap on a choice goes through selectButtonAction, which reports the code to the
 * callback and then removes the menu; the mask and the close button remove it without a report.
 */
#include "work/attendances/SwitchMapViewController.h"

#include "platform/foundation/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

constexpr Color kSwitchSelectionColor { 0, 0.502, 1.0, 1.0 };

} // namespace

std::shared_ptr<SwitchMapViewController> SwitchMapViewController::instance()
{
    // Created on the first call and kept until the process ends, so the callback stored last is
    // kept with it.
    static const auto shared = std::make_shared<SwitchMapViewController>();
    return shared;
}

void SwitchMapViewController::loadView()
{
    const double width = Screen::main().width();
    const double height = Screen::main().height();
    auto root = std::make_shared<View>(Rect { 0, 0, width, height });
    // The handlers hold the controller weakly: it owns the view tree, and the tree owns the
    // handlers, so strong captures would form a cycle.
    std::weak_ptr<SwitchMapViewController> weak =
        std::static_pointer_cast<SwitchMapViewController>(shared_from_this());

    auto mask = std::make_shared<Control>(root->bounds());
    mask->setAccessibilityIdentifier("SwitchMap.mask");
    mask->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->maskControlAction();
    });
    root->addSubview(mask);

    // Centred vertically: the menu is 200 high and starts 100 above the middle.
    auto menu = std::make_shared<View>(Rect { 30, height / 2 - 100, width - 60, 200 });
    menu->setAccessibilityIdentifier("SwitchMap.menu");
    menu->setBackgroundColor(Color::whiteColor());
    menu->setCornerRadius(8);
    auto title = std::make_shared<Label>(Rect { 0, 16, menu->bounds().size.width, 22 });
    title->setText("选择定位方式");
    title->setTextAlignment(TextAlignment::Center);
    menu->addSubview(title);

    auto close = std::make_shared<Button>(Rect { menu->bounds().size.width - 44, 0, 44, 44 });
    close->setAccessibilityIdentifier("SwitchMap.close");
    close->setAccessibilityLabel("关闭");
    close->setTitle("×");
    close->setTitleColor(Color::rgb(153, 153, 153));
    close->addTarget(ControlEvent::TouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            self->closeButtonAction();
    });
    menu->addSubview(close);

    // slot points at the weak member that will find the button again. The view tree is what keeps
    // the button alive, so the members are empty until the view is built.
    struct Choice {
        const char* name;
        int tag;
        std::weak_ptr<Button>* slot;
    };
    const Choice choices[] = {
        { "百度地图", kBaiduTag, &baiduButton_ },
        { "高德地图", kGaodeTag, &gaodeButton_ },
        { "苹果地图", kIOSTag, &iOSButton_ },
    };
    // A menu 315 wide has 20 free on either side and gives each choice 275 / 3, about 91.7; the
    // button takes 79.7 of it, with 6 on each side.
    const double each = (menu->bounds().size.width - 40) / 3;
    for (int i = 0; i < 3; ++i) {
        auto button = std::make_shared<Button>(Rect { 20 + each * i + 6, 64, each - 12, 96 });
        button->setTitle(choices[i].name);
        button->setTitleColor(Color::rgb(51, 51, 51));
        button->setTag(choices[i].tag);
        button->addTarget(ControlEvent::TouchUpInside, [weak](Control& sender) {
            if (auto self = weak.lock())
                self->selectButtonAction(static_cast<Button&>(sender));
        });
        *choices[i].slot = button;
        menu->addSubview(button);
    }
    root->addSubview(menu);
    mashControl_ = mask;
    menuView_ = menu;
    setView(root);
}

void SwitchMapViewController::showSwitchMapWithSel(int selector, Callback callBack)
{
    auto self = instance();
    auto root = self->view();
    // The view is built once, so its frame is set to the screen's present size at each showing.
    root->setFrame({ root->bounds().origin.x, root->bounds().origin.y, Screen::main().width(), Screen::main().height() });
    if (auto window = Window::keyWindow())
        window->addSubview(root);
    if (auto mask = self->mashControl()) {
        mask->setFrame(root->bounds());
        // Starts clear at each showing, or the fade would begin from the dark colour left by the
        // last one.
        mask->setBackgroundColor(Color::clear());
        View::animate(0.25, [mask] { mask->setBackgroundColor(Color::black().withAlpha(0.44)); });
    }
    self->theBlock_ = std::move(callBack);
    // The shared buttons may still carry the frame of an earlier choice. A selector outside 0 to 2
    // then leaves the menu with none framed.
    clearSelectedStatus();
    self->frameButton(selector);
}

void SwitchMapViewController::clearSelectedStatus()
{
    auto self = instance();
    // This can be called before the menu was ever shown, when the buttons do not exist yet.
    self->loadViewIfNeeded();
    for (const auto& button : { self->baiduButton(), self->gaodeButton(), self->iOSButton() }) {
        if (!button)
            continue;
        button->setCornerRadius(0);
        button->setBorderWidth(0);
    }
}

void SwitchMapViewController::frameButton(int selector)
{
    std::shared_ptr<Button> button;
    switch (selector) {
    case 0: button = baiduButton(); break;
    case 1: button = gaodeButton(); break;
    case 2: button = iOSButton(); break;
    default: return;
    }
    if (!button)
        return;
    button->setCornerRadius(5);
    button->setBorderColor(kSwitchSelectionColor);
    button->setBorderWidth(1.5);
}

void SwitchMapViewController::selectButtonAction(Button& button)
{
    clearSelectedStatus();
    // Tag 1002 gives 2, the system's code. A tag whose remainder is above 2, such as 1005, is
    // passed on whole; frameButton ignores it, but the callback still receives it.
    const int remainder = button.tag() % 1000;
    const int selector = remainder >= 0 && remainder <= 2 ? remainder : button.tag();
    frameButton(selector);
    // The caller's block may show the menu again: keep it alive over the call.
    auto block = theBlock_;
    if (block)
        block(selector);
    dismissMaskView();
}

void SwitchMapViewController::maskControlAction()
{
    dismissMaskView();
}

void SwitchMapViewController::closeButtonAction()
{
    dismissMaskView();
}

void SwitchMapViewController::dismissMaskView()
{
    // Asks whether the view is loaded first, so a menu that was not shown yet is not built just to
    // be removed. The view is only detached and serves the next showing.
    if (isViewLoaded() && view()->superview())
        view()->removeFromSuperview();
}

bool SwitchMapViewController::isShowing()
{
    return isViewLoaded() && view()->superview() != nullptr;
}
