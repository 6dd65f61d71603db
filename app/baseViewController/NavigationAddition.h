#pragma once
#include "platform/graphics/Color.h"
#include "platform/ui/BarButtonItem.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class ViewController;
}

// What every screen can do with its navigation bar and its stack: back
// buttons, plain bar buttons, two-line and logo titles, finding the topmost
// screen, closing itself safely, and colouring the bar. Main thread.

// A screen that has something to do before its back button closes it.
class QZBackHandler {
public:
    virtual ~QZBackHandler() = default;
    virtual void qz_back() = 0;
};

// The back button ("返回", or the title) as the left item, only on the first
// screen of a stack (deeper screens have the bar's own back button).
void attachBackButton(platform::ViewController& screen);
void attachBackButtonTitle(platform::ViewController& screen, const std::string& title);
// The same on any screen, whatever the stack holds.
void attachBackButtonTitleForce(platform::ViewController& screen, const std::string& title);
// Like attachBackButtonTitle, with the action instead of backButtonPressed.
void attachBackButtonTitleWithSelector(platform::ViewController& screen, const std::string& title,
                                       platform::BarButtonItem::Action action);
// New plain bar buttons with the title and action, neither styled nor attached.
std::shared_ptr<platform::BarButtonItem> backBarButtonItem(platform::BarButtonItem::Action action, const std::string& title);
std::shared_ptr<platform::BarButtonItem> normalBarButtonItem(platform::BarButtonItem::Action action, const std::string& title);
// Lets a QZBackHandler screen act first, then closes the top screen.
void backButtonPressed(platform::ViewController& screen);

// A white bold title of any number of lines, left-aligned in 240 points.
void attachTitle(platform::ViewController& screen, const std::string& title);
// A centred title of at most two lines, broken so that a long one fits:
// more than 18 characters show 8, then 10, then "..." and the rest; 11 to
// 18 characters put the last 10 on the second line.
void setLongNavigationTitle(platform::ViewController& screen, const std::string& title);
// The title as it was given to setLongNavigationTitle.
std::string longNavigationTitle(platform::ViewController& screen);
// A logo title view; titles longer than 12 characters are cut to 12 and "...".
void attachTitleLogoStyle(platform::ViewController& screen, const std::string& title, unsigned style);

// The key window's topmost presented screen, or the last screen of its stack.
std::shared_ptr<platform::ViewController> qrb_getCurrentTopViewController();
bool qrb_isCurrentTopViewController(const platform::ViewController& screen);
// Closes the screen when it is the topmost presented one or the last screen
// of that one's stack; any other screen stays. Applies the status bar style.
void qrb_dismissSafely(platform::ViewController& screen, bool animated = true);

// Colours the bar of the screen's stack (and, from system 7, the screen's tint).
void qrb_colorize(platform::ViewController& screen, platform::Color color);
// The gradient bar gets the colour as a flat gradient, another bar a tint;
// no colour changes nothing.
void qrb_setNavigationBarColor(platform::ViewController& screen, std::optional<platform::Color> color);
