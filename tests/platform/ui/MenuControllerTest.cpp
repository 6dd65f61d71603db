/*
 * Checks the shared menu controller: when it announces that it was hidden, and which of its items
 * it shows and runs. Both tests work on the same process-wide object, so the fixture hides the
 * menu and drops its observer when a test ends.
 */
#include "ScreenFixture.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/MenuController.h"

namespace {
class MenuControllerTest : public ScreenFixture {
protected:
    ~MenuControllerTest() override
    {
        // The observer goes first. Its callback refers to a counter local to the test body, which
        // is gone by now, and hiding a menu that is still shown would call it.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        platform::MenuController::shared().setMenuVisible(false);
    }
};
}

TEST_F(MenuControllerTest, TellsObserversOnlyWhenAShownMenuGoesAway)
{
    int hidden = 0;
    platform::NotificationCenter::defaultCenter().addObserver(this, platform::kMenuControllerDidHideMenuNotification,
        [&](const platform::Notification&) { ++hidden; });
    auto& menu = platform::MenuController::shared();
    menu.setMenuVisible(false);
    EXPECT_EQ(hidden, 0) << "nothing was shown";

    auto view = std::make_shared<platform::View>(platform::Rect(10, 10, 100, 40));
    menu.setTargetRect(view->bounds(), view);
    menu.setMenuVisible(true, true);
    EXPECT_TRUE(menu.isMenuVisible());
    EXPECT_EQ(menu.targetView(), view);
    // Showing a shown menu and hiding a hidden one must add nothing: of these three calls just the
    // middle one counts.
    menu.setMenuVisible(true);
    menu.setMenuVisible(false, true);
    menu.setMenuVisible(false);
    EXPECT_EQ(hidden, 1);
}

TEST_F(MenuControllerTest, OffersOnlyWhatTheResponderCanPerformUntilNewItemsCome)
{
    auto& menu = platform::MenuController::shared();
    std::vector<std::string> ran;
    // The title is copied into the action because the parameter is gone by the time the item runs.
    auto item = [&](const std::string& title) { return platform::MenuItem { title, [&ran, title] { ran.push_back(title); } }; };
    menu.setMenuItems({ item("复制"), item("删除"), item("收藏") });
    menu.canPerformAction = [](const std::string& title) { return title != "删除"; };
    EXPECT_TRUE(menu.visibleItemTitles().empty()) << "nothing shows while hidden";
    menu.setMenuVisible(true);
    EXPECT_EQ(menu.visibleItemTitles(), (std::vector<std::string> { "复制", "收藏" }));
    // A refused item reports false, does not run and leaves the menu open.
    EXPECT_FALSE(menu.performItem("删除"));
    EXPECT_TRUE(menu.isMenuVisible());
    EXPECT_TRUE(menu.performItem("收藏"));
    EXPECT_EQ(ran, std::vector<std::string> { "收藏" });

    // Another screen's items come without the earlier responder's say.
    menu.setMenuItems({ item("删除") });
    menu.setMenuVisible(true);
    EXPECT_EQ(menu.visibleItemTitles(), std::vector<std::string> { "删除" });
}
