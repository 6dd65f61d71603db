/*
 * Gives screens their back buttons, title views and bar colours, and finds or closes the screen on
 * top. The attach functions build an item and place it on the screen's navigation item; the
 * default back action then runs through backButtonPressed to popOrDismissTop. Long titles are
 * broken into lines by UTF-16 length, and longNavigationTitle undoes the breaks to read the text
 * back. The closing and colouring functions act on the navigation controller the screen is in, so
 * they depend on where it stands when called.
 */
#include "baseViewController/NavigationAddition.h"

#include "SDK/NetClient/screen/DeviceUtility.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/CRGradientNavigationBar.h"
#include "baseViewController/QZNavigationLogoView.h"
#include "platform/foundation/Utf16.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"


namespace {

constexpr const char* kNavDefaultBackTitle = "返回";

// The action of a back button: backButtonPressed on the screen while it lives.
platform::BarButtonItem::Action navBackActionFor(platform::ViewController& screen)
{
    // The screen's navigation item holds the button and so this action; a strong capture would
    // keep the screen alive through its own button.
    std::weak_ptr<platform::ViewController> weak = screen.sharedFromThis();
    return [weak](platform::BarButtonItem&) {
        if (auto screen = weak.lock())
            backButtonPressed(*screen);
    };
}

// False for a screen without a navigation controller and for one pushed over another. The answer
// holds for the moment of the call, so a screen has to be in its stack before a back button is
// attached.
bool navIsOnlyScreenOfStack(platform::ViewController& screen)
{
    auto nav = screen.navigationController();
    return nav && nav->viewControllers().size() == 1 && nav->viewControllers().front().get() == &screen;
}

void navPutBackButton(platform::ViewController& screen, const std::string& title, platform::BarButtonItem::Action action)
{
    auto item = backBarButtonItem(std::move(action), title);
    styleBarButtonItem(*item);
    screen.navigationItem().setLeftBarButtonItem(item);
}

// Inserts `mark` before the UTF-16 unit `offset`; an offset inside a
// character moves to its start, so a character is never split.
void navInsertAtUtf16(std::string& text, std::size_t offset, const std::string& mark)
{
    text.insert(platform::utf8OffsetOfUtf16Offset(text, offset), mark);
}

void navEraseAll(std::string& text, const std::string& part)
{
    // The search resumes at the cut, since the text behind it has moved up to that position.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

} // namespace

void attachBackButton(platform::ViewController& screen)
{
    attachBackButtonTitle(screen, kNavDefaultBackTitle);
}

void attachBackButtonTitle(platform::ViewController& screen, const std::string& title)
{
    if (navIsOnlyScreenOfStack(screen))
        navPutBackButton(screen, title, navBackActionFor(screen));
}

// Skips the stack check, so a pushed screen gets the button too.
void attachBackButtonTitleForce(platform::ViewController& screen, const std::string& title)
{
    navPutBackButton(screen, title, navBackActionFor(screen));
}

void attachBackButtonTitleWithSelector(platform::ViewController& screen, const std::string& title,
                                       platform::BarButtonItem::Action action)
{
    // The given action replaces backButtonPressed, so it has to close the screen itself if that is
    // wanted.
    if (navIsOnlyScreenOfStack(screen))
        navPutBackButton(screen, title, std::move(action));
}

std::shared_ptr<platform::BarButtonItem> backBarButtonItem(platform::BarButtonItem::Action action, const std::string& title)
{
    return std::make_shared<platform::BarButtonItem>(title, platform::BarButtonItemStyle::Plain, std::move(action));
}

std::shared_ptr<platform::BarButtonItem> normalBarButtonItem(platform::BarButtonItem::Action action, const std::string& title)
{
    return std::make_shared<platform::BarButtonItem>(title, platform::BarButtonItemStyle::Plain, std::move(action));
}

void backButtonPressed(platform::ViewController& screen)
{
    // Holds the screen through the calls below, which may drop the last other reference to it.
    auto keep = screen.sharedFromThis();
    if (auto* handler = dynamic_cast<QZBackHandler*>(&screen))
        handler->qz_back();
    popOrDismissTop(true);
}

void attachTitle(platform::ViewController& screen, const std::string& title)
{
    auto label = std::make_shared<platform::Label>(platform::Rect(0, 0, 240, 44));
    label->setFont(platform::Font::boldSystemFont(14));
    label->setNumberOfLines(0);
    label->setBackgroundColor(platform::Color::clear());
    label->setTextAlignment(platform::TextAlignment::Left);
    label->setTextColor(platform::Color::whiteColor());
    label->setTextShadowColor(platform::Color::black().withAlpha(0.3));
    label->setText(title);
    screen.navigationItem().setTitleView(label);
}

void setLongNavigationTitle(platform::ViewController& screen, const std::string& title)
{
    auto& item = screen.navigationItem();
    // A label already in place is reused with its frame, such as the 240-wide one from
    // attachTitle; any other title view is replaced.
    auto label = std::dynamic_pointer_cast<platform::Label>(item.titleView());
    if (!label)
        label = std::make_shared<platform::Label>(platform::Rect(0, 0, 180, 44));
    const std::size_t length = platform::utf16Length(title);
    label->setBackgroundColor(platform::Color::clear());
    label->setNumberOfLines(2);
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setTextColor(platform::Color::whiteColor());
    label->setFont(platform::Font::boldSystemFont(length <= 10 ? 17 : 14));
    std::string text = title;
    // The later break goes in first, so offset 8 still counts in the unchanged part. A title of 20
    // units becomes 8, then 10, then "..." with the last 2; one of 13 breaks at 3, leaving 10 on
    // the second line; one of 10 stays whole.
    if (length > 18) {
        navInsertAtUtf16(text, 18, "\n...");
        navInsertAtUtf16(text, 8, "\n");
    } else if (length > 10) {
        navInsertAtUtf16(text, length - 10, "\n");
    }
    label->setText(text);
    item.setTitleView(label);
}

std::string longNavigationTitle(platform::ViewController& screen)
{
    auto& item = screen.navigationItem();
    auto label = std::dynamic_pointer_cast<platform::Label>(item.titleView());
    if (!label)
        return item.title();
    std::string text = label->text();
    // The longer mark has to go first: erasing the plain line breaks before it would leave its
    // three dots in the title.
    navEraseAll(text, "\n...");
    navEraseAll(text, "\n");
    return text;
}

void attachTitleLogoStyle(platform::ViewController& screen, const std::string& title, unsigned style)
{
    auto logo = QZNavigationLogoView::viewFromNib();
    if (!logo)
        return;
    std::string shown = title;
    // Exactly 12 units stay whole; 13 are cut to 12 plus the dots.
    if (platform::utf16Length(title) > 12)
        shown = platform::utf16Substr(title, 0, 12) + "...";
    logo->setTitle(shown);
    logo->setStyle(style);
    logo->fitFrame();
    screen.navigationItem().setTitleView(logo);
}

std::shared_ptr<platform::ViewController> qrb_getCurrentTopViewController()
{
    auto top = topMostViewController();
    // Only one level is unwrapped: the navigation controller's top screen is returned as it is.
    if (auto nav = std::dynamic_pointer_cast<platform::NavigationController>(top))
        return nav->topViewController();
    return top;
}

bool qrb_isCurrentTopViewController(const platform::ViewController& screen)
{
    return qrb_getCurrentTopViewController().get() == &screen;
}

void qrb_dismissSafely(platform::ViewController& screen, bool animated)
{
    // Keeps the screen alive until the end, as closing it may release the last other owner.
    auto keep = screen.sharedFromThis();
    if (auto top = topMostViewController()) {
        auto nav = std::dynamic_pointer_cast<platform::NavigationController>(top);
        if (top.get() == &screen) {
            top->dismissViewController(animated);
        } else if (nav && nav->topViewController().get() == &screen) {
            // The root of a stack cannot be popped, so the whole stack is dismissed through its
            // presenter; without a presenter nothing closes. A screen that is not on top is left
            // alone.
            if (nav->viewControllers().size() < 2) {
                if (auto presenting = nav->presentingViewController())
                    presenting->dismissViewController(animated);
            } else {
                nav->popViewController(animated);
            }
        }
    }
    // Runs in every case, even when nothing was closed.
    applyStatusBarStyle();
}

void qrb_colorize(platform::ViewController& screen, platform::Color color)
{
    qrb_setNavigationBarColor(screen, color);
    if (isIOS7OrLater())
        screen.view()->setTintColor(color);
}

void qrb_setNavigationBarColor(platform::ViewController& screen, std::optional<platform::Color> color)
{
    auto nav = screen.navigationController();
    // No colour means the bar keeps the one it has; it is not a reset.
    if (!color || !nav)
        return;
    auto bar = nav->navigationBar();
    if (auto gradient = std::dynamic_pointer_cast<CRGradientNavigationBar>(bar)) {
        // Two equal stops make the gradient a flat colour.
        gradient->setGradientColors({ *color, *color });
        gradient->setNeedsDisplay();
    } else {
        bar->setTintColor(*color);
    }
    // The strip under the status bar follows the bar at the next layout.
    nav->view()->setNeedsLayout();
}
