// The workbench's compose drawer: the compose menu in a panel under the
// navigation bar, its entries as the user's rights are when it opens, each
// opening its screen and closing the drawer.
#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "WorkbenchFixture.h"
#include "approvals/ApprovalScreens.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "shell/QZPlaceholderViewController.h"
#include "work/attendances/AttendanceScreens.h"
#include "work/menu/WorkMenuController.h"
#include "workbench/DVNavBarDrawer.h"

namespace {

// Counts the calls instead of noting that one came, because a single mask tap must report twice.
struct CountingDelegate : DVNavBarDrawerDelegate {
    void theBGMaskTapped() override { ++maskTapped; }
    int maskTapped = 0;
};

// Puts a drawer on a host screen inside a real window and navigation controller, with time under
// the test's control. The signed-in user's rights come from a contact lookup that the tests steer
// through mayAnnounce.
class DVNavBarDrawerTest : public wbtest::WorkbenchStoreTest {
protected:
    void SetUp() override
    {
        WorkbenchStoreTest::SetUp();
        ContactLookup::Lookups lookups;
        // Reads mayAnnounce at each call, not when installed, so a test can change the right
        // between two openings. Role "4" is what grants the announcement entry. The lambda holds
        // the fixture's address, so the lookup has to be uninstalled before the fixture goes.
        lookups.userWithId = [this](const std::string& id) -> std::shared_ptr<QPAddressBookUser> {
            if (id != "1001")
                return nullptr;
            auto me = std::make_shared<QPAddressBookUser>(Json { { "id", "1001" } });
            me->setRoles(mayAnnounce ? std::vector<std::string> { "4" } : std::vector<std::string> {});
            return me;
        };
        ContactLookup::install(std::move(lookups));
        window = std::make_shared<platform::Window>();
        window->makeKeyAndVisible();
        host = std::make_shared<platform::ViewController>();
        window->setRootViewController(wrapInNavigationController(host));
        driver = std::make_unique<platform::testing::ScreenDriver>(window);
        driver->settle();
        drawer = DVNavBarDrawer::initWithView(host->view());
        drawer->setDelegate(delegate);
        driver->settle();
    }
    void TearDown() override
    {
        driver.reset();
        drawer.reset();
        host.reset();
        window.reset();
        ContactLookup::uninstall();
        WorkbenchStoreTest::TearDown();
    }
    // Moves the virtual clock by exactly the length of the animation, then lets pending work
    // finish, so the drawer is fully open on return without real waiting.
    void open()
    {
        drawer->openNavBarDrawer();
        clock.advance(DVNavBarDrawer::kAnimationSeconds);
        driver->settle();
    }
    // The menu's entry of that caption, shown or hidden.
    bool entryShown(const std::string& caption)
    {
        auto label = driver->findText(caption);
        return label && !label->isHidden() && driver->isVisible(*label);
    }

    // Declared before the window, the drawer and the driver, and so destroyed after them.
    testsupport::VirtualClock clock;
    bool mayAnnounce = false;
    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::ViewController> host;
    std::shared_ptr<DVNavBarDrawer> drawer;
    std::unique_ptr<platform::testing::ScreenDriver> driver;
};

} // namespace

TEST_F(DVNavBarDrawerTest, OpeningShowsTheAnnouncementEntryOnlyWithTheRightTheUserHasThen)
{
    ASSERT_TRUE(drawer->workMenuController()) << "the drawer holds the compose menu";
    struct Case {
        bool mayAnnounce;
        std::vector<const char*> shown;
    };
    // The third case takes the right away again after it was granted, so an entry left over from
    // the second opening would be noticed.
    for (const auto& c : { Case { false, { "写汇报", "外勤签到", "新建任务", "发起审批" } },
             Case { true, { "写汇报", "发公告", "外勤签到", "新建任务", "发起审批" } }, Case { false, { "写汇报", "外勤签到" } } }) {
        SCOPED_TRACE(c.mayAnnounce ? "with the announcement right" : "without it");
        mayAnnounce = c.mayAnnounce;
        open();
        ASSERT_TRUE(drawer->isOpen());
        EXPECT_EQ(entryShown("发公告"), c.mayAnnounce);
        // Both rectangles are converted against nullptr, which puts them in the same coordinates
        // and makes them comparable.
        const auto panel = drawer->convertRect(drawer->bounds(), nullptr);
        for (const char* caption : c.shown) {
            SCOPED_TRACE(caption);
            ASSERT_TRUE(entryShown(caption));
            const auto label = driver->findText(caption);
            const auto at = label->convertRect(label->bounds(), nullptr);
            // The intersection equals the label's rectangle only if the label lies wholly inside:
            // a label from 190 to 210 in a panel ending at 200 would leave just 190 to 200.
            EXPECT_EQ(panel.intersection(at), at) << "the entry lies outside the panel";
        }
        // The drawer must be closed before the next case, as the rights are looked at on opening.
        drawer->closeNavBarDrawer();
        clock.advance(DVNavBarDrawer::kAnimationSeconds);
        driver->settle();
    }
}

TEST_F(DVNavBarDrawerTest, EachEntryOpensItsScreenAndClosesTheDrawer)
{
    registerApprovalScreens();
    registerAttendanceScreens();
    struct Case {
        const char* entry;
        const char* screen;
    };
    for (const auto& c : { Case { "WorkMenu.review", "ReviewTypeSelectionViewController" },
             Case { "WorkMenu.attendance", "LocationMapViewController" } }) {
        SCOPED_TRACE(c.entry);
        open();
        // Reset after opening, so that only calls caused by the tap are counted.
        delegate->maskTapped = 0;
        ASSERT_TRUE(driver->tap(c.entry));
        clock.advance(1);
        driver->settle();
        EXPECT_FALSE(drawer->isOpen());
        EXPECT_GE(delegate->maskTapped, 1) << "closing tells the delegate";
        auto top = driver->topController();
        ASSERT_TRUE(top);
        auto placeholder = std::dynamic_pointer_cast<QZPlaceholderViewController>(top);
        EXPECT_FALSE(placeholder) << (placeholder ? placeholder->missingLine() : std::string());
        const auto& shown = *top;
        // typeid on a reference to the object gives its actual class, not the base class the
        // pointer names. The text of the name depends on the compiler, so the class name is only
        // searched for within it.
        EXPECT_NE(std::string(typeid(shown).name()).find(c.screen), std::string::npos) << typeid(shown).name();
        // Returns to the host screen, where the drawer sits, before the next entry is tried.
        ASSERT_TRUE(driver->goHome());
        driver->settle();
    }

    // "写汇报" offers the kinds of report to write.
    open();
    ASSERT_TRUE(driver->tap("WorkMenu.report"));
    clock.advance(1);
    driver->settle();
    EXPECT_FALSE(drawer->isOpen());
    auto sheet = driver->visibleAlert();
    ASSERT_TRUE(sheet) << driver->dump();
    // The titles are collected and searched, so their order and further actions on the sheet do
    // not matter.
    std::vector<std::string> titles;
    for (const auto& action : sheet->actions())
        titles.push_back(action->title());
    for (const char* kind : { "日报", "周报", "月报" })
        EXPECT_NE(std::find(titles.begin(), titles.end(), kind), titles.end()) << kind;
}

TEST_F(DVNavBarDrawerTest, AMaskTapClosesAndTellsTheDelegateTwiceAndTheMenusBlockHoldsTheDrawerWeakly)
{
    open();
    ASSERT_TRUE(drawer->isOpen());
    drawer->maskTapped();
    EXPECT_FALSE(drawer->isOpen());
    EXPECT_EQ(delegate->maskTapped, 2);

    open();
    // Holding the menu here keeps its block callable after the drawer is gone.
    auto menu = drawer->workMenuController();
    ASSERT_TRUE(menu->userTapBlock);
    menu->userTapBlock();
    EXPECT_FALSE(drawer->isOpen()) << "the menu's tap block closes the drawer";

    std::weak_ptr<DVNavBarDrawer> weak = drawer;
    // The drawer and its mask are separate views, and a superview keeps its children alive. Both
    // are taken out before the test gives up its own reference; after that only a strong capture
    // in the block could still hold the drawer.
    drawer->removeFromSuperview();
    drawer->mask()->removeFromSuperview();
    drawer.reset();
    EXPECT_TRUE(weak.expired()) << "the menu's block keeps the drawer alive";
    // Runs the block once more with the drawer destroyed: it must find its weak reference empty
    // and do nothing.
    menu->userTapBlock();
}
