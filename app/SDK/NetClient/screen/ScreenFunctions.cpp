/*
 * Opens, closes and styles screens for callers that need not know what is currently shown. The
 * open, present and close functions look up the top-most controller anew on each call, so their
 * effect depends on what is presented at that moment. For opening, a navigation controller on top
 * takes a push, while any other controller gets a modal presentation in a freshly styled stack.
 * openProfileForId builds on this: it resolves an id through profileContactForId, picks a screen
 * by the contact's type and passes it to openViewController.
 */
#include "SDK/NetClient/screen/ScreenFunctions.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/DeviceUtility.h"
#include "SDK/NetClient/screen/ScreenShellHook.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/CBNavigationController.h"
#include "SDK/customViews/CRGradientNavigationBar.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "chat/Thread.h"
#include "contacts/Contact.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "platform/ui/Application.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "store/LocalCache.h"

std::shared_ptr<Contact> profileContactForId(const std::string& contactId)
{
    // Without this check an empty id would also match an empty organization id in the comparison
    // further down.
    if (contactId.empty())
        return nullptr;
    // The first valid record wins, so the order of the lookups decides when an id is known in
    // several places. A record that fails its qrb_isValid check does not end the search; the next
    // lookup is tried.
    if (auto user = ContactLookup::getUserWithId(contactId); QPAddressBookUser::qrb_isValid(user))
        return std::make_shared<Contact>(*user);
    if (auto department = ContactLookup::getDepartWithId(contactId); QZDepartment::qrb_isValid(department))
        return std::make_shared<Contact>(*department);
    // Compared with the current user's own organization only; another company's id goes on to the
    // lookups below.
    if (QZUser::currentUser().organizationId() == contactId)
        return Contact::createWithCompany(contactId, Contact::kCompanyName);
    if (auto group = ContactLookup::getChatGroupWithId(contactId); Thread::qrb_isValid(group))
        return std::make_shared<Contact>(*group);
    if (auto conversation = LocalCache::instance().queryMsgListItemForDetail(contactId); Thread::qrb_isValid(conversation))
        return std::make_shared<Contact>(*conversation);
    return nullptr;
}

std::shared_ptr<platform::ViewController> topMostViewController()
{
    auto window = ScreenShellHook::shared().window();
    if (!window)
        return nullptr;
    auto top = window->rootViewController();
    // Stops at the last controller rather than at null: if the root presents A and A presents B, B
    // is returned. The walk does not enter a navigation controller's stack but returns that
    // controller itself, which the casts in the functions below depend on. The result is null
    // without a root controller.
    while (top) {
        auto presented = top->presentedViewController();
        if (!presented)
            break;
        top = presented;
    }
    return top;
}

void openViewController(const std::shared_ptr<platform::ViewController>& controller)
{
    openViewControllerAnimated(controller, true);
}

void openViewControllerAnimated(const std::shared_ptr<platform::ViewController>& controller, bool animated)
{
    auto top = topMostViewController();
    if (!controller || !top)
        return;
    if (auto nav = std::dynamic_pointer_cast<platform::NavigationController>(top)) {
        // Only the last screen is compared; a controller sitting deeper in the stack still goes to
        // the push.
        if (nav->topViewController() != controller)
            nav->pushViewController(controller, animated);
        return;
    }
    std::shared_ptr<platform::ViewController> shown = controller;
    if (!std::dynamic_pointer_cast<platform::NavigationController>(controller))
        shown = wrapInNavigationController(controller);
    top->presentViewController(shown, animated);
}

void presentOnTop(const std::shared_ptr<platform::ViewController>& controller)
{
    presentOnTopAnimated(controller, true);
}

// Unlike openViewControllerAnimated, this never pushes, even when the top-most controller is a
// navigation controller.
void presentOnTopAnimated(const std::shared_ptr<platform::ViewController>& controller, bool animated)
{
    auto top = topMostViewController();
    if (!controller || !top)
        return;
    std::shared_ptr<platform::ViewController> shown = controller;
    if (!std::dynamic_pointer_cast<platform::NavigationController>(controller))
        shown = wrapInNavigationController(controller);
    top->presentViewController(shown, animated);
}

void replaceTopViewController(const std::shared_ptr<platform::NavigationController>& navigationController,
                              const std::shared_ptr<platform::ViewController>& controller)
{
    if (!navigationController || !controller)
        return;
    // Popped without animation so that the push is the only movement the user sees.
    navigationController->popViewController(false);
    navigationController->pushViewController(controller, true);
}

void popOrDismissTop(bool animated)
{
    if (auto top = topMostViewController()) {
        auto nav = std::dynamic_pointer_cast<platform::NavigationController>(top);
        // A stack's first screen has nothing beneath it to pop to, hence the two. A presented
        // stack of list and detail pops to the list on one call and is dismissed on the next. A
        // lone screen that nothing presented stays open.
        if (nav && nav->childViewControllers().size() >= 2)
            nav->popViewController(animated);
        else if (auto presenting = top->presentingViewController())
            presenting->dismissViewController(animated);
    }
    applyStatusBarStyle();
}

void dismissOrPopTop(bool animated)
{
    auto top = topMostViewController();
    // A null top-most controller and one that nothing presented both end up in popOrDismissTop,
    // which can then only pop.
    if (auto presenting = top ? top->presentingViewController() : nullptr) {
        presenting->dismissViewController(animated);
        // Needed here because the early return skips popOrDismissTop, which otherwise applies the
        // style.
        applyStatusBarStyle();
        return;
    }
    popOrDismissTop(animated);
}

std::shared_ptr<platform::ViewController> viewControllerOfView(const platform::View& view)
{
    // Starts at the view's next responder and takes the nearest controller, so a view inside a
    // child controller yields the child, not its container. The controller must be owned by a
    // shared_ptr for sharedFromThis to work.
    for (auto* responder = view.nextResponder(); responder; responder = responder->nextResponder())
        if (auto* controller = dynamic_cast<platform::ViewController*>(responder))
            return controller->sharedFromThis();
    return nullptr;
}

std::shared_ptr<platform::NavigationController> wrapInNavigationController(const std::shared_ptr<platform::ViewController>& controller)
{
    return styleNavigationController(controller, CBNavigationController::create());
}

std::shared_ptr<platform::NavigationController> styleNavigationController(const std::shared_ptr<platform::ViewController>& root,
                                                                         const std::shared_ptr<platform::NavigationController>& navigationController)
{
    if (!navigationController)
        return nullptr;
    // Two equal colours make the gradient a flat fill. The setting is shared by the gradient bars,
    // not limited to this stack.
    CRGradientNavigationBar::setAppearanceGradientColors({ kNavigationBarColor, kNavigationBarColor });
    auto bar = navigationController->navigationBar();
    bar->setTranslucent(false);
    navigationController->setViewControllers({ root }, false);
    bar->setTitleColor(platform::Color::whiteColor());
    bar->setTintColor(platform::Color::whiteColor());
    return navigationController;
}

void applyStatusBarStyle()
{
    platform::Application::shared().setStatusBarStyle(isIOS7OrLater() ? platform::StatusBarStyle::LightContent
                                                                            : platform::StatusBarStyle::Default);
}

void refreshNavigationBar()
{
    // The hook is empty until the shell fills it, and calling an empty std::function throws.
    if (auto& update = ScreenShellHook::shared().updateNaviBar)
        update();
}

std::shared_ptr<platform::BarButtonItem> barButtonWithTitle(const std::string& title, platform::BarButtonItem::Action action)
{
    auto item = std::make_shared<platform::BarButtonItem>(title, platform::BarButtonItemStyle::Plain, std::move(action));
    styleBarButtonItem(*item);
    return item;
}

std::shared_ptr<platform::BarButtonItem> barButtonWithImage(const std::shared_ptr<platform::Image>& image, platform::BarButtonItem::Action action)
{
    auto item = std::make_shared<platform::BarButtonItem>(image, platform::BarButtonItemStyle::Plain, std::move(action));
    styleBarButtonItem(*item);
    return item;
}

void styleBarButtonItem(platform::BarButtonItem& item)
{
    item.setTintColor(platform::Color::whiteColor());
}

void openProfileForId(const std::string& contactId)
{
    auto contact = profileContactForId(contactId);
    // Looked up apart from the contact because the details screen takes the directory's user, not
    // the unified contact. For a department or chat group it goes unused.
    auto user = QPAddressBookUser::getUserWithId(contactId);
    if (!contact) {
        AlertBox::showMessage("账户不存在", 2);
        return;
    }
    std::shared_ptr<platform::ViewController> screen;
    switch (contact->contactType()) {
    case Contact::kTypeDepartment:
    case Contact::kTypeChatGroup:
        screen = ScreenFactoryRegistry::make(ScreenFactoryRegistry::kChatRoomSettingViewController, contactId);
        break;
    case Contact::kTypeUser:
    case Contact::kTypeSecretary:
        // A user contact carries no status of its own; the directory's
        // record tells whether the account was deleted.
        if (contact->contactStatus() == 3 || (user && user->isDeleted())) {
            AlertBox::showMessage("账户已被删除", 2);
            return;
        }
        screen = ScreenFactoryRegistry::make(ScreenFactoryRegistry::kContactDetailsViewController, user);
        break;
    // Contact types without a screen here end quietly, with no message to the user.
    default:
        return;
    }
    if (screen)
        openViewController(screen);
}

std::shared_ptr<platform::View> loadViewFromNib(const std::string& nibName)
{
    return platform::InterfaceRegistry::instantiateAs<platform::View>(nibName);
}
