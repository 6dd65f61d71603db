#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"

// Small functions that connect features to the app shell: badges, usage
// codes, who is signed in, and the default notification centre.

// The count text itself below 100, else "99+".
std::string cappedBadgeText(const std::string& count);
// Main thread.
void setTabBadge(int tabIndex, const std::string& count);
// The count last given to setTabBadge for the tab, before capping; nothing
// before the first. Main thread.
std::optional<int> tabBadgeCount(int tabIndex);
// Main thread. Before system 8 the number is set at once; later systems set
// it only once the user allows badges (the first call asks).
void setAppIconBadge(int count);
void trackEvent(const std::string& code);
// "" when nobody is signed in.
std::string currentUserId();
std::optional<std::string> currentOrganizationId();

// `observer` groups the registration for stopObservingNotification.
void observeNotification(const std::string& name, const void* observer, platform::NotificationCenter::Handler action);
void stopObservingNotification(const std::string& name, const void* observer);
// Without an object, on the caller's thread.
void postAppNotification(const std::string& name);
