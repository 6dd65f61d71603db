#pragma once
// The push dispatch posts the to-do and draft names (kReviewBackLogRefreshKey,
// kActivityBackLogRefreshKey, KActivityUnreadDraftNotificationKey).
#include "PushDispatchTable.h"

// Names the workbench's screens post and observe.
constexpr const char* kShouldUpdateWorkConsoleTabBadgeNotification = "kShouldUpdateWorkConsoleTabBadgeNotification";
constexpr const char* kWorkConsoleAppsViewLoseState = "workconsoleappsviewlosestate";
constexpr const char* kComposedAnnoucementNotification = "kComposedAnnoucementNotification";
constexpr const char* kDeletedAnnoucementNotification = "kDeletedAnnoucementNotification";
constexpr const char* kWorkConsoleBecomeEditing = "workconsolebecomeediting";
constexpr const char* kWorkConsoleEndEditing = "workconsoleendediting";
