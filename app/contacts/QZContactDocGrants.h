#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "contacts/Contact.h"
#include "contacts/QZContactDoc.h"
#include "platform/foundation/Json.h"

class QPAddressBookUser;
class QZUser;

// The customer module's pickers offer only the departments and people the
// module grants to the signed-in user: the "my departments and members"
// group of the contact books. The list is built from the module's grant
// answer ({"orgs": department ids, "users": user ids}) and the directory.
// Main thread.
//
// A granted list is one list of the granted departments followed by the 31
// alphabetical sections of the granted people.

// For the "my departments and members" group only: getSubDepartsAndAllMember.
// Any other parent gets nothing, and the completion is not called.
void getMemberSectionsForCrm(QZContactDoc& doc, std::shared_ptr<QZContactDoc::Sections> result,
                             const std::shared_ptr<Contact>& parent, std::function<void()> completion);
// Empties the result, asks the customer module for the grants and fills the
// result from them. When the module does not answer, the result stays empty
// and the completion is never called.
void getSubDepartsAndAllMember(QZContactDoc& doc, std::shared_ptr<QZContactDoc::Sections> result,
                               std::function<void()> completion);
// Fills the result from a grant answer, at once, then calls the completion.
// The organisation id among "orgs" grants the whole company: its top-level
// departments and every activated colleague. Otherwise the granted
// departments with all their descendants give their visible members, the
// signed-in user and the "users" entries; an id listed twice, and one the
// directory does not know, is left out.
void filterContact(QZContactDoc& doc, const Json& grants, QZContactDoc::Sections& result,
                   const QPAddressBookUser& me, const QZUser& currentUser, const std::function<void()>& completion);
