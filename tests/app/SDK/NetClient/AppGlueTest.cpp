/*
 * Checks the glue between the client core and the app shell: badge texts, the icon badge, the
 * current user's ids, event codes and notifications. A test puts recording lambdas into the shared
 * AppShellHook, calls a glue function, and compares what the hooks received with what was
 * expected. The hooks are process-wide, so they are emptied after each test.
 */
#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/QZUser.h"
#include "platform/foundation/Device.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

namespace {

class AppGlueTest : public apptest::AppTest {
protected:
    // The lambdas refer to locals of the test body, which are gone by now, so none may stay
    // callable.
    void TearDown() override
    {
        auto& hook = AppShellHook::shared();
        hook.setTabBadge = nullptr;
        hook.setApplicationIconBadgeNumber = nullptr;
        hook.badgesAllowed = nullptr;
        hook.registerForBadges = nullptr;
        hook.saveAmbushPointWithCode = nullptr;
    }
};

TEST_F(AppGlueTest, CapsBadgeTexts)
{
    // Only numbers above 99 are shortened; an empty text and one that is not a plain number pass
    // unchanged.
    struct Case {
        const char* count;
        const char* text;
    } cases[] = { { "99", "99" }, { "100", "99+" }, { "0", "0" }, { "250", "99+" }, { "", "" }, { "7条", "7条" } };
    for (const auto& c : cases)
        EXPECT_EQ(cappedBadgeText(c.count), c.text) << c.count;

    std::vector<std::pair<int, std::string>> badges;
    AppShellHook::shared().setTabBadge = [&](int tab, const std::string& badge) { badges.emplace_back(tab, badge); };
    setTabBadge(1, "120");
    EXPECT_EQ(badges, (std::vector<std::pair<int, std::string>> { { 1, "99+" } }));
}

TEST_F(AppGlueTest, AppIconBadgeAsksForPermissionOnNewerSystems)
{
    auto& hook = AppShellHook::shared();
    std::vector<int> numbers;
    int registrations = 0;
    bool allowed = false;
    hook.setApplicationIconBadgeNumber = [&](int n) { numbers.push_back(n); };
    hook.badgesAllowed = [&] { return allowed; };
    hook.registerForBadges = [&] { ++registrations; };

    // On 7.1.2 the number is set at once, though badgesAllowed would answer false.
    platform::Device::current().setSystemVersion("7.1.2");
    setAppIconBadge(3);
    EXPECT_EQ(numbers, std::vector<int> { 3 });
    EXPECT_EQ(registrations, 0);

    platform::Device::current().setSystemVersion("10.3.3");
    setAppIconBadge(4);
    EXPECT_EQ(numbers, std::vector<int> { 3 }) << "not allowed yet";
    EXPECT_EQ(registrations, 1);
    allowed = true;
    // The refused 4 is not made up for later: only 5 is added once permission is there.
    setAppIconBadge(5);
    EXPECT_EQ(numbers, (std::vector<int> { 3, 5 }));
}

TEST_F(AppGlueTest, CurrentUserAndNotifications)
{
    EXPECT_EQ(currentUserId(), "");
    QZUser::createWithData({ { "id", "u5" }, { "kOrganizationId", "o1" } })->save();
    EXPECT_EQ(currentUserId(), "u5");
    EXPECT_EQ(currentOrganizationId(), "o1");

    std::vector<std::string> codes;
    AppShellHook::shared().saveAmbushPointWithCode = [&](const std::string& code) { codes.push_back(code); };
    trackEvent("M10001");
    EXPECT_EQ(codes, std::vector<std::string> { "M10001" });

    int seen = 0;
    observeNotification("kSomething", this, [&](const platform::Notification&) { ++seen; });
    postAppNotification("kSomething");
    // The observer is found again by the same name and the same pointer, so the second post leaves
    // seen at 1.
    stopObservingNotification("kSomething", this);
    postAppNotification("kSomething");
    EXPECT_EQ(seen, 1);
}

} // namespace
