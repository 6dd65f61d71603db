/*
 * Gathers member ids by walking the department tree with a stack of its own instead of recursion,
 * so depth cannot exhaust the call stack.
 */
#include "contacts/QZDepartmentContactBook.h"

#include <unordered_set>
#include <vector>

#include "contacts/QZContactDoc.h"
#include "contacts/QZDepartment.h"

namespace ContactBook {

std::set<std::string> recursiveMemberIds(const QZDepartment& department)
{
    auto& doc = QZContactDoc::instance();
    std::set<std::string> memberIds;
    // The start counts as visited: if A holds B and B holds A, A is not taken twice.
    std::unordered_set<std::string> visited { department.departId() };
    std::vector<std::shared_ptr<QZDepartment>> pending;
    auto take = [&](const QZDepartment& at) {
        for (auto& member : at.members())
            memberIds.insert(std::move(member));
        for (auto& child : doc.getSubDeparts(at.departId()))
            if (visited.insert(child->departId()).second)
                pending.push_back(std::move(child));
    };
    take(department);
    while (!pending.empty()) {
        // Moved out first, because take may grow pending and invalidate references into it.
        auto next = std::move(pending.back());
        pending.pop_back();
        take(*next);
    }
    return memberIds;
}

} // namespace ContactBook
