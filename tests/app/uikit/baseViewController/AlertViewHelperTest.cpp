/*
 * Checks a one-button alert in two situations: with a screen presented over the root stack it has
 * to appear above that screen and leave it in place once answered, and with no window it has to
 * come down to a warning in the log.
 */
#include "BaseScreenFixture.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "baseViewController/AlertViewHelper.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertController.h"

#include <gtest/gtest.h>

class AlertViewHelperTest : public BaseScreenFixture { };

TEST_F(AlertViewHelperTest, OneButtonAlertShowsOverWhateverIsOnTopAndCloses)
{
    auto a = namedScreen("A");
    show(wrapInNavigationController(a));
    presentOnTop(namedScreen("P"));
    driver.settle();

    showAlertWithTitle("密码不合法", "密码长度为6-16位", "确定");
    driver.settle();
    auto alert = driver.visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "密码不合法");
    EXPECT_EQ(alert->message(), "密码长度为6-16位");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->style(), platform::AlertActionStyle::Cancel);

    ASSERT_TRUE(driver.answerAlert("确定"));
    EXPECT_FALSE(driver.visibleAlert());
    EXPECT_EQ(driver.topController()->title(), "P");
}

TEST_F(AlertViewHelperTest, NoWindowShowsNothing)
{
    window.reset();
    // The capture starts before the call, so the single entry expected below comes from
    // showAlertWithTitle.
    platform::Log::Capture capture;
    showAlertWithTitle("提示", "无网络", "确定");
    ASSERT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(capture.entries()[0].level, platform::Log::Level::Warning);
}
