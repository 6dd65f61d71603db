/*
 * Checks how an object type code and an object id become a detail screen, and how that screen is
 * put before the user. Most tests fill the screen registry with a recording class that keeps the
 * id it was made with, ask the router for a screen and read the name and id back from it. The last
 * test registers the app's own screens instead and looks at the class of what is made. The
 * registry is reached through static calls and outlives a test, so the fixture takes the routed
 * screens out again each time.
 */
#include "TabFrameFixture.h"

#include "shell/ObjectTypeRouter.h"
#include "shell/QZPlaceholderViewController.h"
#include "AppScreens.h"

#include <string>
#include <typeinfo>

using tabframetest::RecordingScreen;

namespace {

// A detail screen as its subsystem registers it: made with the object id.
class RouterDetailScreen : public RecordingScreen {
public:
    // In the initializer the parameter hides the member of the same name, so the id is moved from
    // the argument into the field.
    RouterDetailScreen(std::string screen, std::string objectId)
        : RecordingScreen(screen)
        , objectId(std::move(objectId))
    {
    }
    std::string objectId;
};

} // namespace

class ObjectTypeRouterTest : public tabframetest::TabFrameFixture {
protected:
    void registerDetailScreens()
    {
        // Walking the router's own table means a newly added route gets a recording factory
        // without a change here. The lambda copies the name because the factory is called long
        // after this loop has ended.
        for (const auto& route : kObjectTypeRoutes) {
            std::string screen = route.screen;
            ScreenFactoryRegistry::registerFactory<std::string>(screen, [screen](const std::string& objectId) {
                return std::make_shared<RouterDetailScreen>(screen, objectId);
            });
        }
    }
    void TearDown() override
    {
        // The same table drives the removal, so it also takes out the routed screens that
        // registerAppScreens put in.
        for (const auto& route : kObjectTypeRoutes)
            ScreenFactoryRegistry::unregisterFactory(route.screen);
        TabFrameFixture::TearDown();
    }
};

TEST_F(ObjectTypeRouterTest, EachCodeMakesItsSubsystemsDetailScreenWithTheId)
{
    registerDetailScreens();
    struct Case {
        const char* code;
        const char* screen;
        const char* idProperty;
    };
    const Case cases[] = { { "101", "QZReportDetailViewController", "reportId" },
        { "102", "AttendanceDetailViewController", "signinId" }, { "103", "QZTaskDetailViewController2", "pageId" },
        { "104", "PublishDetailVC", "publishId" }, { "105", "ShareDetailVC", "shareId" },
        { "106", "OutDoorDetailVC", "signinId" }, { "107", "OAEventViewController", "signinId" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The cast succeeds only for a screen made by the fixture's factories; a placeholder would
        // end the test here, before the pointer is used.
        auto screen = std::dynamic_pointer_cast<RouterDetailScreen>(detailControllerForObjectType(c.code, "77"));
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->name(), c.screen);
        EXPECT_EQ(screen->objectId, "77");
        EXPECT_STREQ(routeForObjectType(c.code)->idProperty, c.idProperty);
    }
    EXPECT_STREQ(routeForObjectType("107")->interfaceFile, "OAEventViewController");
    EXPECT_EQ(routeForObjectType("103")->interfaceFile, nullptr) << "the task screen is made plainly";
    auto empty = std::dynamic_pointer_cast<RouterDetailScreen>(detailControllerForObjectType("103", ""));
    ASSERT_TRUE(empty) << "an empty id is not refused";
    EXPECT_EQ(empty->objectId, "");
}

TEST_F(ObjectTypeRouterTest, OtherCodesGiveNoScreenAndOpenNothing)
{
    registerDetailScreens();
    auto root = std::make_shared<RecordingScreen>("列表");
    window->setRootViewController(wrapInNavigationController(root));
    driver.settle();
    // A code must match exactly: blanks are not trimmed, "0101" is not read as the number 101, and
    // "1O1" has a letter O in the middle.
    for (const char* code : { "108", "405", "100", "", " 101", "101 ", "0101", "1O1" }) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(detailControllerForObjectType(code, "5"));
        EXPECT_FALSE(showDetailForObjectType(code, "5"));
    }
    // The explicit length keeps all five characters: 101, a NUL and x. Built from the bare
    // literal, the string would stop at the NUL and become the valid code "101".
    const std::string withNul("101\0x", 5);
    EXPECT_FALSE(detailControllerForObjectType(withNul, "5"));
    driver.settle();
    EXPECT_EQ(driver.topController(), root);
}

TEST_F(ObjectTypeRouterTest, FieldsOfAnItemAsSentAreReadWithoutTrust)
{
    registerDetailScreens();
    struct Case {
        Json code;
        Json id;
        const char* expectedId; // nullptr: no screen
    };
    // Text and whole numbers are both accepted, so 105 finds the route of "105" and the id 4242
    // arrives as "4242". Null, a fraction, a boolean, an object or an array gives no screen.
    const Case cases[] = { { "105", "9", "9" }, { 105, "9", "9" }, { "103", 4242, "4242" }, { nullptr, "9", nullptr },
        { "105", nullptr, nullptr }, { 105.5, "9", nullptr }, { true, "9", nullptr }, { "105", Json::object(), nullptr },
        { Json::array({ "105" }), "9", nullptr }, { 108, "9", nullptr } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.dump() + " " + c.id.dump());
        auto screen = std::dynamic_pointer_cast<RouterDetailScreen>(detailControllerForObjectFields(c.code, c.id));
        if (!c.expectedId) {
            EXPECT_FALSE(screen);
            continue;
        }
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->objectId, c.expectedId);
    }
}

TEST_F(ObjectTypeRouterTest, OpensOnTheTopStackElsePresentsInOneOfItsOwn)
{
    registerDetailScreens();
    auto root = std::make_shared<RecordingScreen>("收藏");
    auto stack = wrapInNavigationController(root);
    window->setRootViewController(stack);
    driver.settle();
    EXPECT_TRUE(showDetailForObjectType("103", "12"));
    driver.settle();
    auto task = std::dynamic_pointer_cast<RouterDetailScreen>(stack->topViewController());
    ASSERT_TRUE(task);
    EXPECT_EQ(task->objectId, "12");

    // No stack at the top: presented wrapped in one.
    auto plain = std::make_shared<RecordingScreen>("赞");
    window->setRootViewController(plain);
    driver.settle();
    EXPECT_TRUE(showDetailForObjectType("107", "e1"));
    driver.settle();
    // The plain screen has no stack to push on, so the router must have made this navigation
    // controller itself, with the detail screen on top.
    auto presented = std::dynamic_pointer_cast<platform::NavigationController>(plain->presentedViewController());
    ASSERT_TRUE(presented);
    auto event = std::dynamic_pointer_cast<RouterDetailScreen>(presented->topViewController());
    ASSERT_TRUE(event);
    EXPECT_EQ(event->name(), "OAEventViewController");
    EXPECT_EQ(event->objectId, "e1");
}

TEST_F(ObjectTypeRouterTest, EachCodeMakesTheScreenTheAppRegistersNeverThePlaceholder)
{
    registerAppScreens();
    for (const auto& route : kObjectTypeRoutes) {
        SCOPED_TRACE(route.code);
        auto screen = detailControllerForObjectType(route.code, "3");
        ASSERT_TRUE(screen);
        auto placeholder = std::dynamic_pointer_cast<QZPlaceholderViewController>(screen);
        EXPECT_FALSE(placeholder) << (placeholder ? placeholder->missingLine() : std::string());
        const auto& made = *screen;
        // typeid applied to a reference to a polymorphic object names its dynamic type. The text
        // of that name depends on the compiler, so the route's screen name is only searched for
        // within it.
        EXPECT_NE(std::string(typeid(made).name()).find(route.screen), std::string::npos) << typeid(made).name();
    }
}
