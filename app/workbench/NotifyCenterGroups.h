#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "workbench/QZNotifyCenterCellItem.h"

class NotifyCenterItem;

// How the workbench's notification card groups the unread subjects of the
// notification centre: approvals in one row, sign-ins with outdoor check-ins,
// the three CRM kinds, projects with teams; every other kind by itself.
namespace NotifyCenterGroups {

// The group key of an objectType code (the code itself when it is in no group).
std::string groupKeyForObjectType(const std::string& objectType);
// The member codes of a group key, in the product's order; the key alone for
// a kind that is its own group.
std::vector<std::string> objectTypesOfGroup(const std::string& groupKey);
// The usage code recorded when a row or subject of the code opens; none for
// codes the product does not count.
std::optional<std::string> ambushCodeForObjectType(const std::string& objectType);

// An approval notice of kind "221" without a sub kind names no approval the
// detail could open: it is neither listed nor counted.
bool isHiddenSubject(const NotifyCenterItem& item);

struct Result {
    // Groups with unread messages, newest first (likes always lead).
    std::vector<QZNotifyCenterCellItem> rows;
    // Unread messages of every row but likes: the workbench tab's badge.
    std::int64_t total = 0;
};

// One pass over the store's list (newest first). A subject counts once (the
// first copy of a notifyId met), deleted subjects never count, and likes are
// shown but left out of the total.
Result group(const std::vector<std::shared_ptr<NotifyCenterItem>>& items);

} // namespace NotifyCenterGroups
