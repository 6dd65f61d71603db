#pragma once
#include "platform/graphics/Color.h"
#include "platform/ui/BarButtonItem.h"

#include <memory>
#include <string>

class Contact;

namespace platform {
class Image;
class NavigationController;
class View;
class ViewController;
}

// How screens open and close other screens, and the look of the app's
// navigation stacks. Main thread only.

// The navigation bars' colour.
constexpr platform::Color kNavigationBarColor = platform::Color::rgb(40, 136, 229);

// The root controller of the application's window, followed along what it
// presents to the last presented controller; nothing without a window.
std::shared_ptr<platform::ViewController> topMostViewController();

// Pushes onto the top-most navigation stack (nothing when the controller is
// already its last screen; the stack's guard may drop the push), else
// presents the controller over the top-most one, in a styled stack of its
// own unless it is a navigation controller itself.
void openViewController(const std::shared_ptr<platform::ViewController>& controller);
void openViewControllerAnimated(const std::shared_ptr<platform::ViewController>& controller, bool animated);
// Presents over the top-most controller, wrapped unless it is a navigation
// controller.
void presentOnTop(const std::shared_ptr<platform::ViewController>& controller);
void presentOnTopAnimated(const std::shared_ptr<platform::ViewController>& controller, bool animated);
// Drops the stack's last screen at once, then pushes the new one animated.
void replaceTopViewController(const std::shared_ptr<platform::NavigationController>& navigationController,
                              const std::shared_ptr<platform::ViewController>& controller);
// Closes the top screen: pops it from a stack of two or more, else has the
// top-most controller dismissed. Then applies the status bar style.
void popOrDismissTop(bool animated);
// Dismisses the top-most controller when something presented it (a whole
// stack at once), else popOrDismissTop.
void dismissOrPopTop(bool animated);

// The first controller on the view's responder chain after the view.
std::shared_ptr<platform::ViewController> viewControllerOfView(const platform::View& view);

// A new styled CBNavigationController with the controller as its root.
std::shared_ptr<platform::NavigationController> wrapInNavigationController(const std::shared_ptr<platform::ViewController>& controller);
// Gives the stack the app's look (opaque bar in the bar colour, white title
// and tint; the gradient bars' shared colours too) and the root as its only
// screen. Returns the stack.
std::shared_ptr<platform::NavigationController> styleNavigationController(const std::shared_ptr<platform::ViewController>& root,
                                                                         const std::shared_ptr<platform::NavigationController>& navigationController);
// Light status bar text over the coloured bars (the default on systems
// before 7).
void applyStatusBarStyle();
// Asks the application delegate to update its navigation bar.
void refreshNavigationBar();

// Plain bar buttons with white titles; the action runs on a tap.
std::shared_ptr<platform::BarButtonItem> barButtonWithTitle(const std::string& title, platform::BarButtonItem::Action action);
std::shared_ptr<platform::BarButtonItem> barButtonWithImage(const std::shared_ptr<platform::Image>& image, platform::BarButtonItem::Action action);
void styleBarButtonItem(platform::BarButtonItem& item);

// The unified contact an id stands for, tried in the directory's order: a
// user, a department, the whole company, a chat group, then a conversation
// of the local list; nothing for an id none of them knows.
std::shared_ptr<Contact> profileContactForId(const std::string& contactId);

// Opens what a contact id stands for: a department's or chat group's
// settings, a user's details; tells the user when the account does not
// exist or was deleted.
void openProfileForId(const std::string& contactId);

// The view of the interface file of that name; nothing when there is none.
std::shared_ptr<platform::View> loadViewFromNib(const std::string& nibName);
