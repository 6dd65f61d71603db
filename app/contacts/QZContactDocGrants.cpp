/*
 * Builds the picker list of the signed-in user from a grant answer and the directory. The entry
 * point checks the parent group, the next step empties the shared result and asks for the grants,
 * and the answer's callback turns them into sections. Departments and people are gathered
 * separately: department rows come from the granted ids, people from the whole staff or from a
 * walk down the department tree.
 */
#include "contacts/QZContactDocGrants.h"

#include <string>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactDoc.h"
#include "contacts/QZDepartment.h"
#include "crm/customers/CrmCustomerDic.h"

namespace {

// The system assistant's account, which a whole-company grant never lists.
constexpr const char* kGrantsAssistantName = "Vessa";

// The ids of a grant list in text form; entries that are no id (objects,
// lists, null, booleans) are left out.
std::vector<std::string> grantIds(const Json& grants, const char* key)
{
    std::vector<std::string> ids;
    for (const auto& entry : jsonArrayAtPath(grants, key)) {
        // A fraction such as 1.5 is left out as well, since neither integer test holds for it.
        if (entry.is_string() || entry.is_number_integer() || entry.is_number_unsigned())
            ids.push_back(jsonDescription(entry));
    }
    return ids;
}

// Granted department contacts in the order they were granted, each once.
class GrantedDepartments {
public:
    void add(const QZContactDoc& doc, const QZDepartment& department)
    {
        auto id = department.departId();
        // The first grant of an id fixes its row's place; a repeat returns before a contact is
        // built.
        if (!ids_.insert(id).second)
            return;
        auto contact = std::make_shared<Contact>(department);
        contact->setBHasSubData(doc._hasSubData(department));
        contacts_.push_back(std::move(contact));
    }
    Contact::List take() { return std::move(contacts_); }

private:
    std::unordered_set<std::string> ids_;
    Contact::List contacts_;
};

} // namespace

void getMemberSectionsForCrm(QZContactDoc& doc, std::shared_ptr<QZContactDoc::Sections> result,
                             const std::shared_ptr<Contact>& parent, std::function<void()> completion)
{
    if (parent && parent->isMyDepartmentAndMemberGroup())
        getSubDepartsAndAllMember(doc, std::move(result), std::move(completion));
}

void getSubDepartsAndAllMember(QZContactDoc& doc, std::shared_ptr<QZContactDoc::Sections> result,
                               std::function<void()> completion)
{
    if (!result)
        return;
    result->clear();
    auto me = doc.getUserWithId(QZUser::currentUser().userId());
    // The callback shares ownership of the result, so the sections outlive the caller. The doc is
    // held by reference only and must still exist when the answer comes.
    CrmCustomerDic::orgsAndUsersByLoginerWithSuccessBlock(
        [&doc, result, me, completion = std::move(completion)](const Json& grants) {
            filterContact(doc, grants, *result, *me, QZUser::currentUser(), completion);
        });
}

void filterContact(QZContactDoc& doc, const Json& grants, QZContactDoc::Sections& result,
                   const QPAddressBookUser& me, const QZUser& currentUser, const std::function<void()>& completion)
{
    const auto orgs = grantIds(grants, "orgs");
    // Tells whether a child of the company is granted in its own right. With orgs [company, A] and
    // top-level departments A and B, the company's turn adds only B and A follows in its own turn,
    // giving B, A.
    const std::unordered_set<std::string> orgSet(orgs.begin(), orgs.end());
    GrantedDepartments departments;
    bool wholeCompany = false;
    for (const auto& id : orgs) {
        auto contact = doc.getContactWithId(id);
        if (!contact)
            continue;
        if (contact->isType(Contact::kTypeDepartment)) {
            departments.add(doc, *doc.getDepartWithId(id));
        } else if (contact->isType(Contact::kTypeCompany)) {
            // Top-level departments that are granted by name show as such.
            for (const auto& childId : doc.childDepartmentIds(id))
                if (!orgSet.contains(childId))
                    departments.add(doc, *doc.getDepartWithId(childId));
            // Used only after the loop, because the company may stand anywhere in the list and
            // departments granted beside it still need their rows.
            wholeCompany = true;
        }
    }

    Contact::List users;
    // With the whole company granted, the "users" entries are not read. The test here is
    // activation, not visibility as in the other branch.
    if (wholeCompany) {
        for (const auto& user : doc.allEmployee())
            if (user->isActivated() && user->fullName() != kGrantsAssistantName)
                users.push_back(std::make_shared<Contact>(*user));
    } else {
        // Every granted department and all its descendants, each once: a
        // parent chain that loops back ends at a department already taken.
        std::vector<std::string> expand;
        std::unordered_set<std::string> taken;
        for (const auto& id : orgs)
            if (taken.insert(id).second)
                expand.push_back(id);
        // The list grows while it is walked, so it is read by index: a push may move the storage
        // and invalidate iterators. With A above B above C, orgs [A] becomes A, B, C.
        for (std::size_t i = 0; i < expand.size(); ++i)
            for (auto& childId : doc.childDepartmentIds(expand[i]))
                if (taken.insert(childId).second)
                    expand.push_back(std::move(childId));

        std::unordered_set<std::string> seen;
        for (const auto& id : expand) {
            auto department = doc.getDepartWithId(id);
            for (const auto& memberId : department->members()) {
                auto user = doc.getUserWithId(memberId);
                // Marking the id comes last in the test, so a member turned down here stays
                // unmarked and can still be added as the signed-in user or from the "users"
                // entries.
                if (!QPAddressBookUser::qrb_isValid(user) || !user->isUserVisible() || !seen.insert(memberId).second)
                    continue;
                users.push_back(std::make_shared<Contact>(*user));
            }
        }
        // The signed-in user always sees his own customers, once the
        // directory holds his record.
        if (!me.userID().empty() && seen.insert(currentUser.userId()).second)
            users.push_back(std::make_shared<Contact>(me));
        for (const auto& id : grantIds(grants, "users")) {
            // This is the directory's own contact, which other callers may hold too, unlike the
            // new ones made above; it must not be altered here.
            auto contact = doc.getContactWithId(id);
            if (Contact::qrb_isValid(contact) && seen.insert(id).second)
                users.push_back(contact);
        }
    }

    result.clear();
    // Pushed even when empty, so the people's sections start at index 1 in either case.
    result.push_back(departments.take());
    for (auto& section : QZContactDoc::splitListToSections(users))
        result.push_back(std::move(section));
    if (completion)
        completion();
}
