/*
 * Bridges features to the shell, the signed-in user and the default notification centre, mostly as
 * thin forwards. Badge and usage calls go through AppShellHook and are skipped while the matching
 * hook is empty. Tab badges also keep their raw counts in a function-local map, which
 * tabBadgeCount reads back; it has no lock, hence the main-thread rule.
 */
#include "SDK/NetClient/AppGlue.h"

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/categories/StringToNumber.h"
#include "platform/foundation/Device.h"

#include <map>

namespace {

// Numeric comparison, piece by piece ("10.3" is newer than "8.0").
bool isSystemVersionBelow(const std::string& version, const std::string& other)
{
    // Both texts are walked one dotted piece at a time until the longer one ends. A missing piece
    // counts as 0, so "8" and "8.0" are equal and the answer is false.
    std::size_t i = 0, j = 0;
    while (i < version.size() || j < other.size()) {
        const auto nextI = version.find('.', i);
        const auto nextJ = other.find('.', j);
        const int a = i < version.size() ? intValue(version.substr(i, nextI - i)) : 0;
        const int b = j < other.size() ? intValue(other.substr(j, nextJ - j)) : 0;
        if (a != b)
            return a < b;
        i = nextI == std::string::npos ? version.size() : nextI + 1;
        j = nextJ == std::string::npos ? other.size() : nextJ + 1;
    }
    return false;
}

} // namespace

std::string cappedBadgeText(const std::string& count)
{
    return intValue(count) < 100 ? count : "99+";
}

namespace {
std::map<int, int>& tabBadgeCounts()
{
    static std::map<int, int> counts;
    return counts;
}
} // namespace

std::optional<int> tabBadgeCount(int tabIndex)
{
    const auto it = tabBadgeCounts().find(tabIndex);
    return it == tabBadgeCounts().end() ? std::nullopt : std::optional<int>(it->second);
}

void setTabBadge(int tabIndex, const std::string& count)
{
    // Stored before the hook is looked at, so tabBadgeCount answers even with no shell attached.
    // For "120" it keeps 120 while the tab is given "99+".
    tabBadgeCounts()[tabIndex] = intValue(count);
    if (auto& set = AppShellHook::shared().setTabBadge)
        set(tabIndex, cappedBadgeText(count));
}

void setAppIconBadge(int count)
{
    auto& hook = AppShellHook::shared();
    if (!hook.setApplicationIconBadgeNumber)
        return;
    // An empty badgesAllowed hook counts as not allowed.
    auto allowed = [&hook] { return hook.badgesAllowed && hook.badgesAllowed(); };
    if (isSystemVersionBelow(platform::Device::current().systemVersion(), "8.0") || allowed()) {
        hook.setApplicationIconBadgeNumber(count);
        return;
    }
    if (hook.registerForBadges)
        hook.registerForBadges();
    // Asked afresh after registering. If permission is still not there, the number is dropped, not
    // queued, and a later call has to set it.
    if (allowed())
        hook.setApplicationIconBadgeNumber(count);
}

void trackEvent(const std::string& code)
{
    if (auto& save = AppShellHook::shared().saveAmbushPointWithCode)
        save(code);
}

std::string currentUserId()
{
    return QZUser::currentUser().userId();
}

std::optional<std::string> currentOrganizationId()
{
    return QZUser::currentUser().organizationId();
}

void observeNotification(const std::string& name, const void* observer, platform::NotificationCenter::Handler action)
{
    platform::NotificationCenter::defaultCenter().addObserver(observer, name, std::move(action));
}

void stopObservingNotification(const std::string& name, const void* observer)
{
    platform::NotificationCenter::defaultCenter().removeObserver(observer, name);
}

void postAppNotification(const std::string& name)
{
    platform::NotificationCenter::defaultCenter().post(name);
}
