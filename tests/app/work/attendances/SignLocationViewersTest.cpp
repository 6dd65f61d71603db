/*
 * Checks which map viewer opens for a record's vendor code, that it holds a single pin with the
 * record's texts, and how the pin's bubble sizes itself. The viewer tests open a screen on the
 * fixture's navigation, inspect it and pop it again, so each round starts from the same stack. The
 * bubble test needs no screen and works on a view of its own.
 */
#include "AttendanceScreenFixture.h"

#include "platform/foundation/Screen.h"
#include "work/attendances/SignLocationViewers.h"

class SignLocationViewersTest : public AttendanceScreenFixture { };

TEST_F(SignLocationViewersTest, TheRecordsVendorPicksTheViewer)
{
    struct Case {
        int vendor;
        const char* map;  // the map's vendor name, "" for no viewer
    };
    // Codes 2 and 4 share one map, 3 opens the map with the plain name, and codes outside 1 to 4
    // open nothing.
    const Case cases[] = { { 1, "百度地图" }, { 2, "高德地图" }, { 4, "高德地图" }, { 3, "地图" }, { 0, "" }, { 5, "" } };
    for (const auto& c : cases) {
        auto viewer = openSignLocationViewer(c.vendor, { 39.9, 116.4 }, "国贸", "建国门外大街1号", navigation);
        driver->settle();
        if (!*c.map) {
            // Nothing was pushed here, so the round ends before the pop below, which would take
            // away another screen.
            EXPECT_FALSE(viewer) << c.vendor;
            continue;
        }
        ASSERT_TRUE(viewer) << c.vendor;
        EXPECT_EQ(navigation->topViewController(), viewer);
        EXPECT_EQ(viewer->mapView()->vendorName(), c.map);
        EXPECT_EQ(viewer->title(), "签到位置");
        ASSERT_EQ(viewer->pinCount(), 1u);
        const auto& pin = viewer->mapView()->annotations().front();
        EXPECT_EQ(pin->title, "签到位置:国贸");
        EXPECT_EQ(pin->subtitle, "建国门外大街1号");
        EXPECT_EQ(pin->coordinate.latitude, 39.9);  // never converted
        navigation->popViewController(false);
        driver->settle();
    }
}

TEST_F(SignLocationViewersTest, ComingBackFromAPushedScreenKeepsOnePin)
{
    // The viewer appears a second time after the pop, and a pin added on each appearance would
    // make two.
    for (int vendor : { 1, 2, 3 }) {
        auto viewer = openSignLocationViewer(vendor, { 39.9, 116.4 }, "国贸", "", navigation);
        driver->settle();
        navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
        driver->settle();
        navigation->popViewController(false);
        driver->settle();
        EXPECT_EQ(viewer->pinCount(), 1u) << vendor;
        navigation->popViewController(false);
        driver->settle();
    }
}

TEST_F(SignLocationViewersTest, BubbleFitsItsTextsWithinTheScreen)
{
    GeoBubbleView bubble;
    // The texts may be as wide as the screen less 65, and the bubble adds 45 around them. On a
    // screen 375 wide that is 310 for the text and 355 for the bubble.
    const double limit = platform::Screen::main().width() - 65;
    bubble.name = "国贸";
    bubble.address = std::string(200, 'x');
    bubble.update();
    EXPECT_EQ(bubble.frame().size.width, limit + 45);
    bubble.address = "短";
    bubble.update();
    EXPECT_LT(bubble.frame().size.width, limit + 45);
    EXPECT_EQ(bubble.frame().size.width,
              std::max(bubble.nameLabel->sizeThatFits({ limit, 22 }).width,
                       bubble.addressLabel->sizeThatFits({ limit, 20 }).width) + 45);
    EXPECT_EQ(bubble.arrowView->center().x, bubble.frame().size.width / 2);
    int clicks = 0;
    // A click without a handler has to do nothing, so only the second call counts.
    bubble.onClick();
    bubble.click = [&] { ++clicks; };
    bubble.onClick();
    EXPECT_EQ(clicks, 1);
}
