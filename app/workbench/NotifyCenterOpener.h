#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class NotifyCenterItem;

// The one map from a notification-centre subject to the screen it opens
// (the list and the workbench card both open subjects through it). Screens
// of other subsystems are found by class name in the screen registry, so a
// placeholder stands in for one that has not landed. Main thread.
namespace NotifyCenterOpener {

enum class Kind {
    None,           // a code nothing opens
    ObjectRoute,    // 101 to 107 through the object-type router
    Review,         // approvals, by sub kind and id
    Praise,         // the likes page
    CrmCustomer,    // 405 to 407: read by the CRM (CrmSubjectHook), then opened
    CrmOpportunity,
    CrmComment,
    Project,        // 600, 601 by the project module's class names
    ProjectTeam,
};

// Which screen a code opens.
Kind kindForObjectType(const std::string& objectType);

// The integer the CRM requests carry: a whole decimal number that fits 64
// bits, nothing else (not "12a", " 12", "1.5" or "").
std::optional<std::int64_t> crmObjectId(const std::string& objectId);

// Marks the subject read (when unread) and opens its object. Returns the
// kind acted on; a CRM subject whose id is no whole number opens nothing and
// sends nothing beyond the read mark.
Kind openDetailViewController(const std::shared_ptr<NotifyCenterItem>& item);

// Taps within half a second of the last handled one (on any list) are
// ignored, so a double tap opens one screen. True when this tap counts.
bool acceptTap(double nowSeconds);
void resetTapGateForTesting();

constexpr double kTapDebounceSeconds = 0.5;
constexpr const char* kPraiseScreen = "NotifyPraiseVC";
constexpr const char* kReviewScreen = "ReviewDetailVC";
constexpr const char* kProjectScreen = "KVDKanbanViewController";
constexpr const char* kTeamScreen = "KVDGroupDetailViewController";

} // namespace NotifyCenterOpener
