#pragma once
#include <set>
#include <string>

class QZDepartment;

namespace ContactBook {

// The department's members and those of every department below it, at any
// depth, each id once. A parent chain that loops back ends where it started.
std::set<std::string> recursiveMemberIds(const QZDepartment& department);

} // namespace ContactBook
