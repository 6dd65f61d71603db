/*
 * Turns a user's or a list's department ids into one display text, taking each name from the
 * contact book and keeping the order of the ids.
 */
#include "contacts/QZContactDocContactTools.h"

#include "SDK/NetClient/AppGlue.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QZContactDoc.h"

std::string departsStringFromUserID(const std::string& userId)
{
    return departsStringFromDepartmentIDS(QZContactDoc::instance().getUserDepartments(userId));
}

std::string departsStringFromDepartmentIDS(const std::vector<std::string>& departmentIds)
{
    const auto organizationId = currentOrganizationId();
    std::string names;
    for (const auto& id : departmentIds) {
        if (organizationId && id == *organizationId)
            continue;
        auto name = ContactBook::nameFromUserID(id);
        if (name.empty())
            continue;
        // The separator depends on the text so far, so skipped ids leave no stray "、".
        names += (names.empty() ? "" : "、") + name;
    }
    return names;
}
