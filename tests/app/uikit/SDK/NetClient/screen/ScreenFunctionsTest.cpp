/*
 * Opens, replaces and closes screens in a window through the free screen functions and then reads
 * back which screens are up. A typical test calls showRootStack(), acts, lets driver.settle()
 * finish the transition and compares stacks() with a short picture such as "AB|C". The settle
 * between two opens matters, because the push guard drops an open that comes while the previous
 * push is still under way. Window lookup, contact lookup and screen creation go through shared
 * hooks and registries, which the tests fill with lambdas to decide what is found and which screen
 * is made.
 */
#include "app/uikit/baseViewController/BaseScreenFixture.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/CBNavigationController.h"
#include "chat/Thread.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <vector>

using platform::NavigationController;
using platform::ViewController;

class ScreenFunctionsTest : public BaseScreenFixture {
protected:
    // The app's root: a styled stack around screen A.
    std::shared_ptr<NavigationController> showRootStack()
    {
        // The stack is returned because replaceTopViewController() needs the navigation controller
        // itself, not just the screen on it.
        auto root = wrapInNavigationController(namedScreen("A"));
        show(root);
        return root;
    }

    // Titles of the stacks from the window's root to the top-most presented
    // controller, "|" between stacks ("AB|C": C presented over the stack AB).
    std::string stacks() const
    {
        std::string out;
        // The walk dereferences window, so stacks() can't be called after a test has released it.
        // A window without a root controller gives "".
        for (auto vc = window->rootViewController(); vc; vc = vc->presentedViewController()) {
            if (!out.empty())
                out += "|";
            // A stack is recognised before its own title is read, so it contributes its screens'
            // titles from bottom to top. No separator stands between them, which is why one-letter
            // titles are the easiest to read.
            if (auto nav = std::dynamic_pointer_cast<NavigationController>(vc))
                for (auto& screen : nav->viewControllers())
                    out += screen->title();
            else
                out += vc->title();
        }
        return out;
    }
};

TEST_F(ScreenFunctionsTest, OpensAndClosesScreensFromAnyDepth)
{
    showRootStack();
    // Keeps one controller per name for the whole test. The second open of "B" must pass the very
    // object that is already on top, and "D" must be the pushed screen when it presents "M".
    std::map<std::string, std::shared_ptr<ViewController>> screens;
    auto screen = [&](const std::string& name) {
        // A new name inserts a null pointer, and the reference lets the assignment below fill the
        // map entry itself rather than a copy.
        auto& s = screens[name];
        if (!s)
            s = namedScreen(name);
        return s;
    };
    // One action and the state expected after it. The actions are stored as lambdas, so a screen
    // is made when its step runs, not when the table is built.
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* stacks;
        const char* top;
    };
    // The steps form one sequence: each starts from the state the previous one left, so their
    // order can't be changed freely. At "AB|CD", for example, dismiss-or-pop gives "AB", where
    // pop-or-dismiss would have popped D alone and left "AB|C".
    const std::vector<Step> steps {
        { "open pushes onto the root stack", [&] { openViewController(screen("B")); }, "AB", "B" },
        { "open of the top screen does nothing", [&] { openViewController(screen("B")); }, "AB", "B" },
        { "present on top wraps in a stack", [&] { presentOnTop(screen("C")); }, "AB|C", "C" },
        { "open pushes onto the presented stack", [&] { openViewController(screen("D")); }, "AB|CD", "D" },
        { "a plain modal screen over it", [&] { screen("D")->presentViewController(screen("M"), false); }, "AB|CD|M", "M" },
        { "open over a plain modal presents a stack", [&] { openViewController(screen("E")); }, "AB|CD|M|E", "E" },
        { "open again pushes onto that stack", [&] { openViewController(screen("F")); }, "AB|CD|M|EF", "F" },
        { "close pops", [] { popOrDismissTop(true); }, "AB|CD|M|E", "E" },
        { "close of a one-screen stack dismisses it", [] { popOrDismissTop(true); }, "AB|CD|M", "M" },
        { "close of a plain modal dismisses it", [] { popOrDismissTop(false); }, "AB|CD", "D" },
        { "dismiss-or-pop takes the whole presented stack", [] { dismissOrPopTop(true); }, "AB", "B" },
        { "dismiss-or-pop on the root stack pops", [] { dismissOrPopTop(true); }, "A", "A" },
        { "closing the root's first screen does nothing", [] { popOrDismissTop(true); }, "A", "A" },
    };
    for (const auto& step : steps) {
        step.act();
        // The transition must be over before the picture is read, and before the next step, whose
        // push could otherwise be dropped.
        driver.settle();
        EXPECT_EQ(stacks(), step.stacks) << step.what;
        // Stops the test here because the next line dereferences the top controller.
        ASSERT_TRUE(driver.topController()) << step.what;
        EXPECT_EQ(driver.topController()->title(), step.top) << step.what;
    }
}

TEST_F(ScreenFunctionsTest, ClosingEdgeCases)
{
    // The titles in presented run from bottom to top. The list must not be empty, since its first
    // entry becomes the first screen of the presented stack.
    struct Case {
        const char* what;
        std::vector<std::string> presented;  // the presented stack
        std::function<void()> close;
        const char* stacks;
    };
    const std::vector<Case> cases {
        { "pop-or-dismiss on one screen dismisses the stack", { "P" }, [] { popOrDismissTop(true); }, "A" },
        { "pop-or-dismiss on three screens pops one", { "P", "Q", "R" }, [] { popOrDismissTop(true); }, "A|PQ" },
        { "dismiss-or-pop on three screens dismisses all", { "P", "Q", "R" }, [] { dismissOrPopTop(true); }, "A" },
    };
    // Each case shows a new root stack, so unlike the sequence of steps above, these cases don't
    // build on one another.
    for (const auto& c : cases) {
        showRootStack();
        auto presented = wrapInNavigationController(namedScreen(c.presented.front()));
        // Starts at 1 because the first title is already in the stack. These pushes go straight to
        // the stack before it is presented, and all of them count: from P, Q, R one pop has to
        // leave "A|PQ".
        for (std::size_t i = 1; i < c.presented.size(); ++i)
            presented->pushViewController(namedScreen(c.presented[i]), false);
        presentOnTop(presented);
        driver.settle();
        // Comparing the pointers shows that presentOnTop() took the given stack as it was and did
        // not wrap it in another one.
        ASSERT_EQ(window->rootViewController()->presentedViewController(), presented) << c.what;
        // Set to the style that is not expected, so that LightContent below can only come from the
        // closing call. That also covers the case that merely pops and leaves the presented stack
        // up.
        platform::Application::shared().setStatusBarStyle(platform::StatusBarStyle::Default);
        c.close();
        driver.settle();
        EXPECT_EQ(stacks(), c.stacks) << c.what;
        EXPECT_EQ(platform::Application::shared().statusBarStyle(), platform::StatusBarStyle::LightContent) << c.what;
    }
}

TEST_F(ScreenFunctionsTest, PresentedScreensGetTheAppsStyledStack)
{
    // A plain modal screen on top: the opened screen comes in a stack.
    auto root = namedScreen("A");
    // The root is shown without a stack around it, so there is nothing to push onto and
    // openViewController() has to present.
    show(root);
    auto b = namedScreen("B");
    openViewController(b);
    driver.settle();
    // The cast checks the type as well: the stack made for an opened screen must be the app's own
    // class, not the plain platform controller.
    auto stack = std::dynamic_pointer_cast<CBNavigationController>(root->presentedViewController());
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->viewControllers(), std::vector<std::shared_ptr<ViewController>> { b });
    auto bar = std::dynamic_pointer_cast<CRGradientNavigationBar>(stack->navigationBar());
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->isTranslucent());
    EXPECT_EQ(bar->titleColor(), platform::Color::whiteColor());
    EXPECT_EQ(bar->tintColor(), platform::Color::whiteColor());
    // Both ends of the gradient have the same colour, which gives a flat bar. The colours are read
    // from the class, not from this bar.
    EXPECT_EQ(CRGradientNavigationBar::appearanceGradientColors(), (std::vector { kNavigationBarColor, kNavigationBarColor }));
    EXPECT_EQ(bar->barTintColor(), kNavigationBarColor);
    // The screen lies below the opaque bar, not under it.
    EXPECT_EQ(b->view()->frame().y(), 64);

    // A navigation controller is presented as it is.
    popOrDismissTop(false);
    // The dismissal has to finish first, since root must be free to present the next controller.
    driver.settle();
    // Made with the plain platform call instead of wrapInNavigationController(), so the pointer
    // comparison below would notice any wrapping or replacement.
    auto own = NavigationController::create(namedScreen("C"));
    openViewController(own);
    driver.settle();
    EXPECT_EQ(root->presentedViewController(), own);
}

TEST_F(ScreenFunctionsTest, ReplaceTopLeavesTheScreensBelow)
{
    auto root = showRootStack();
    openViewController(namedScreen("B"));
    driver.settle();
    auto c = namedScreen("C");
    // Only the top entry is exchanged: "AB" becomes "AC", with A still beneath.
    replaceTopViewController(root, c);
    driver.settle();
    EXPECT_EQ(stacks(), "AC");
    EXPECT_EQ(driver.topController(), c);
}

TEST_F(ScreenFunctionsTest, ThePushGuardAppliesToOpenedScreens)
{
    showRootStack();
    openViewController(namedScreen("B"));
    // Comes without a settle after the open of B, so it meets a push in progress. The screen is
    // dropped rather than queued, and the stack is still "AB" once everything has settled.
    openViewController(namedScreen("C"));
    driver.settle();
    EXPECT_EQ(stacks(), "AB");
    // With the first push finished, the same kind of call goes through and gives "ABC".
    openViewController(namedScreen("C"));
    driver.settle();
    EXPECT_EQ(stacks(), "ABC");
}

TEST_F(ScreenFunctionsTest, TheShellsWindowWinsOverTheKeyWindow)
{
    showRootStack();
    // This window is never made key, so it can be found only through the shell's hook.
    auto appWindow = std::make_shared<platform::Window>();
    auto appRoot = namedScreen("S");
    appWindow->setRootViewController(appRoot);
    // The top-most controller is the top of the presentation chain. With nothing presented that is
    // the navigation controller itself, not screen A inside it.
    EXPECT_EQ(topMostViewController(), window->rootViewController());

    // The lambda holds the window by value and so keeps it alive for as long as the hook is
    // installed.
    ScreenShellHook::shared().appWindow = [appWindow] { return appWindow; };
    EXPECT_EQ(topMostViewController(), appRoot);

    // Without any window nothing opens and nothing closes.
    ScreenShellHook::shared().appWindow = [] { return std::shared_ptr<platform::Window>(); };
    // Both sources have to be gone: the hook now answers null, and releasing the fixture's window
    // leaves no key window to fall back on.
    window.reset();
    driver.settle();
    EXPECT_FALSE(topMostViewController());
    // These three calls have no result to compare. They pass by returning normally although there
    // is no top controller.
    openViewController(namedScreen("X"));
    popOrDismissTop(true);
    dismissOrPopTop(true);
}

TEST_F(ScreenFunctionsTest, ViewControllerOfAViewFollowsTheResponderChain)
{
    auto a = namedScreen("A");
    auto nav = wrapInNavigationController(a);
    show(nav);
    auto inner = std::make_shared<platform::View>();
    auto deeper = std::make_shared<platform::View>();
    // Two levels of nesting make the search climb from deeper through inner to the screen's view
    // before it reaches the controller.
    a->view()->addSubview(inner);
    inner->addSubview(deeper);
    EXPECT_EQ(viewControllerOfView(*deeper), a);
    EXPECT_EQ(viewControllerOfView(*a->view()), a);
    // The view of a screen inside a stack leads to the screen, the stack's
    // own view to the stack.
    EXPECT_EQ(viewControllerOfView(*nav->view()), nav);
    // The bar belongs to the stack even though it shows the title of screen A, so the search ends
    // at nav.
    EXPECT_EQ(viewControllerOfView(*nav->navigationBar()), nav);
    // A view with no superview and no controller has a chain that ends at once, and the result is
    // null.
    platform::View loose;
    EXPECT_FALSE(viewControllerOfView(loose));
}

TEST_F(ScreenFunctionsTest, StatusBarStyleFollowsTheSystemVersion)
{
    // The middle entry is the boundary, 7.0 itself. The last one needs the major version compared
    // as a number, because as text "10.3.3" would sort before "7.0".
    for (auto [version, style] : { std::pair { "6.1.3", platform::StatusBarStyle::Default }, std::pair { "7.0", platform::StatusBarStyle::LightContent },
             std::pair { "10.3.3", platform::StatusBarStyle::LightContent } }) {
        platform::Device::current().setSystemVersion(version);
        // Starts from the opposite style, so a call that did nothing would fail. The subtraction
        // relies on the two styles having the values 0 and 1: 1 - 0 gives 1 and 1 - 1 gives 0.
        platform::Application::shared().setStatusBarStyle(platform::StatusBarStyle(1 - int(style)));
        applyStatusBarStyle();
        EXPECT_EQ(platform::Application::shared().statusBarStyle(), style) << version;
    }
}

TEST_F(ScreenFunctionsTest, RefreshNavigationBarAsksTheShell)
{
    // With no hook installed the call must simply return. The count of 1 at the end comes from the
    // second call alone.
    refreshNavigationBar();
    int asked = 0;
    ScreenShellHook::shared().updateNaviBar = [&] { ++asked; };
    refreshNavigationBar();
    EXPECT_EQ(asked, 1);
}

TEST_F(ScreenFunctionsTest, BarButtonsAreWhiteAndAct)
{
    auto a = namedScreen("A");
    show(wrapInNavigationController(a));
    int saved = 0;
    auto save = barButtonWithTitle("保存", [&](platform::BarButtonItem&) { ++saved; });
    EXPECT_EQ(save->tintColor(), platform::Color::whiteColor());
    EXPECT_EQ(save->style(), platform::BarButtonItemStyle::Plain);
    // A null action is accepted when the button is made; only the tint is checked here.
    auto icon = barButtonWithImage(platform::Image::create(44, 44, 2), nullptr);
    EXPECT_EQ(icon->tintColor(), platform::Color::whiteColor());
    a->navigationItem().setRightBarButtonItem(save);
    // The bar has to build the button for the new item before the driver can find and tap it.
    driver.settle();
    ASSERT_TRUE(driver.tap("保存"));
    EXPECT_EQ(saved, 1);
    // Type and text are both tested, since the text alone could also match a label inside the
    // button.
    auto button = std::dynamic_pointer_cast<platform::Button>(driver.findIf([](const platform::View& v) {
        return dynamic_cast<const platform::Button*>(&v) && platform::testing::ScreenDriver::shownText(v) == "保存";
    }));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->titleColor(platform::ControlState::Normal), platform::Color::whiteColor());
}

TEST_F(ScreenFunctionsTest, LoadsAViewFromItsInterfaceFile)
{
    // The registered builder takes the place of an interface file of that name. It ignores its
    // responder argument and returns the label as a plain Responder, so the loader has to get back
    // to a view.
    platform::InterfaceRegistry::registerBuilder("SfTestBanner", [](platform::Responder*) -> std::shared_ptr<platform::Responder> {
        auto label = std::make_shared<platform::Label>();
        label->setText("banner");
        return label;
    });
    auto view = std::dynamic_pointer_cast<platform::Label>(loadViewFromNib("SfTestBanner"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->text(), "banner");
    EXPECT_FALSE(loadViewFromNib("SfTestNoSuchNib"));
    // The registry is static and outlives the test, so the name is taken out again.
    platform::InterfaceRegistry::unregisterBuilder("SfTestBanner");
}

namespace {

// The screens openProfileForId opens, made by the registered factories.
class SfOpenedScreen : public QZViewController {
public:
    // The title combines the factory that ran with the id it received, so stacks() alone can show
    // that the right screen was opened for the right contact.
    SfOpenedScreen(std::string kind, std::string id)
        : kind(std::move(kind))
        , id(std::move(id))
    {
        // Needs this-> because the bare names mean the constructor's parameters, whose contents
        // have already been moved into the members.
        setTitle(this->kind + ":" + this->id);
    }
    std::string kind;
    std::string id;
};

// Builds a user the way the app does, from JSON. The status is the value that varies between the
// opened and the refused users below.
std::shared_ptr<QPAddressBookUser> sfUser(const std::string& id, const std::string& status, const std::string& type = "0")
{
    return std::make_shared<QPAddressBookUser>(Json { { "id", id }, { "status", status }, { "fullName", "张三" }, { "type", type } });
}

} // namespace

TEST_F(ScreenFunctionsTest, OpenProfileForIdOpensWhatTheIdStandsFor)
{
    std::map<std::string, std::shared_ptr<QPAddressBookUser>> users {
        { "u1", sfUser("u1", "1") }, { "u3", sfUser("u3", "3") }, { "u0", sfUser("u0", "0") }, { "s1", sfUser("s1", "1", "5") } };
    // Installs the lookups for users, group threads and departments, in that order. Each returns
    // null for an id it doesn't know, so an id such as "nobody" is missed by all three.
    ContactLookup::install({
        [&](const std::string& id) { auto it = users.find(id); return it == users.end() ? nullptr : it->second; },
        [](const std::string& id) -> std::shared_ptr<Thread> {
            if (id != "g1")
                return nullptr;
            Thread::Fields f;
            f.targetId = id;
            f.targetType = "1";
            f.title = "项目群";
            return std::make_shared<Thread>(std::move(f));
        },
        [](const std::string& id) { return id == "d1" ? std::make_shared<QZDepartment>(Json { { "id", id }, { "name", "研发部" } }) : nullptr; },
    });
    // The template argument is what the factory receives: the settings screen gets a bare id, for
    // groups and departments alike, while the details screen gets the user object.
    ScreenFactoryRegistry::registerFactory<std::string>(ScreenFactoryRegistry::kChatRoomSettingViewController,
        [](const std::string& groupId) { return std::make_shared<SfOpenedScreen>("settings", groupId); });
    ScreenFactoryRegistry::registerFactory<std::shared_ptr<QPAddressBookUser>>(ScreenFactoryRegistry::kContactDetailsViewController,
        [](const std::shared_ptr<QPAddressBookUser>& user) { return std::make_shared<SfOpenedScreen>("details", user ? user->userID() : "?"); });

    struct Case {
        const char* id;
        const char* opened;  // title of the screen on top, "" for none
        const char* message;  // message box text, "" for none
    };
    const Case cases[] {
        { "u1", "details:u1", "" },
        { "u0", "details:u0", "" },  // not yet activated: still a colleague
        { "s1", "details:s1", "" },  // the system assistant
        { "u3", "", "账户已被删除" },
        { "d1", "settings:d1", "" },
        { "g1", "settings:g1", "" },
        { "nobody", "", "账户不存在" },
        { "", "", "账户不存在" },
    };
    // The root stack is shown anew for each id, so a screen opened by one case can't appear in the
    // next one's picture.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        showRootStack();
        openProfileForId(c.id);
        driver.settle();
        if (*c.opened) {
            // The opened screen joins the root stack and titles are strung together without a
            // separator, so "u1" gives "Adetails:u1".
            EXPECT_EQ(stacks(), std::string("A") + c.opened);
        } else {
            EXPECT_EQ(stacks(), "A");
        }
        // Checks both texts each time: the expected one must be visible and the other must not. An
        // empty expectation equals neither, so then both must be absent.
        for (const char* message : { "账户已被删除", "账户不存在" })
            EXPECT_EQ(driver.isShown(message), std::string(message) == c.message) << message;
        // Moves the virtual clock past the 2 seconds the box stays up, which also keeps it from
        // being seen in the next case.
        clock.advance(2.5);
        driver.settle();
        if (*c.message) {
            EXPECT_FALSE(driver.isShown(c.message)) << "the box hides after 2 s";
        }
    }
}

TEST_F(ScreenFunctionsTest, OpenProfileWithoutRegisteredScreensOpensNothingAndLogsOnce)
{
    // Any id is found as a user with status "1", the status that opens details above, so only the
    // missing screen factory can stop the open. The other two lookups are left empty.
    ContactLookup::install({ [](const std::string& id) { return sfUser(id, "1"); }, nullptr, nullptr });
    showRootStack();
    // Must exist before the first open, or that entry would not be captured.
    platform::Log::Capture capture;
    openProfileForId("u1");
    openProfileForId("u2");
    driver.settle();
    EXPECT_EQ(stacks(), "A");
    int misses = 0;
    // The comparison adds 1 for an entry that names the details screen and 0 otherwise, so
    // unrelated log lines don't disturb the count. Two failed opens must leave a single such
    // entry.
    for (const auto& entry : capture.entries())
        misses += entry.message.find(ScreenFactoryRegistry::kContactDetailsViewController) != std::string::npos;
    EXPECT_EQ(misses, 1);
}
