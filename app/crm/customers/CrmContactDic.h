#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "crm/foundation/CrmRequest.h"

class CrmContact;
class CrmContactSearchParam;

// The CRM contacts' request group: create or update a contact, load one for
// its editor with the access check, and search the user's contacts. Static
// operations only; main thread. A block left empty is not called. An id
// goes into a path only as an integer of 0 or more: anything else sends
// nothing and ends in the failure block.
class CrmContactDic : public BaseRequestDelegate {
public:
    // Update for a contact whose id is above 0, else create; success gets
    // the contact's id (after a create the number of the reply's "data", 0
    // when it holds none).
    static void saveContactToRemote(const CrmContact& contact, std::function<void(std::int64_t contactId)> success,
                                    CrmFailureBlock failure);
    // POST "contact/create" with the contact's request object.
    static void createContactToRemote(const CrmContact& contact, CrmSuccessBlock success, CrmFailureBlock failure);
    // POST "contact/<id>/update" with the contact's request object.
    static void updateContactToRemote(const CrmContact& contact, CrmSuccessBlock success, CrmFailureBlock failure);
    // GET "contact/<id>/view": the contact with its "item" merged in, only
    // when it grants "CONTACT_ACCESS" (else the reply's message, status "0").
    static void contactForContactIdFromRemote(std::optional<std::int64_t> contactId,
        std::function<void(const std::shared_ptr<CrmContact>& contact)> success, CrmFailureBlock failure);
    // POST "contact/search/my" with the query's request object.
    static void contactsForParam(const CrmContactSearchParam& param,
        std::function<void(const std::vector<std::shared_ptr<CrmContact>>& contacts)> success, CrmFailureBlock failure);
};
