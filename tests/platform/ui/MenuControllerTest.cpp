#include "ScreenFixture.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/MenuController.h"

namespace {
class MenuControllerTest : public ScreenFixture {
protected:
    ~MenuControllerTest() override
    {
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
    menu.setMenuVisible(true);
    menu.setMenuVisible(false, true);
    menu.setMenuVisible(false);
    EXPECT_EQ(hidden, 1);
}
