/*
 * Looks up each id's name through ContactBook and joins the names found.
 */
#include "contacts/DepartmentNames.h"

#include "contacts/ContactContactBook.h"
#include "contacts/QZContactDoc.h"

std::string joinDepartmentNames(const std::vector<std::string>& ids)
{
    const auto company = QZContactDoc::getCompanyId();
    std::string joined;
    for (const auto& id : ids) {
        if (id == company)
            continue;
        auto contact = ContactBook::fromId(id);
        if (!contact || contact->fullname().empty())
            continue;
        // Tests the text so far, not the position, so skipped ids at the front leave no leading
        // "、".
        if (!joined.empty())
            joined += "、";
        joined += contact->fullname();
    }
    return joined;
}
