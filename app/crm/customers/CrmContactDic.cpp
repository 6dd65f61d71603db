/*
 * Turns contact operations into CRM requests and shapes their replies for the caller's blocks. A
 * save picks the update or the create request; both send the contact's own request object, and the
 * save then reduces the outcome to an id. Loading one contact checks the reply for an item and for
 * the access right, so a request that was answered can still end in the failure block. Nothing is
 * kept here between calls: what a reply handler needs travels in its captures.
 */
#include "crm/customers/CrmContactDic.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/customers/CrmContact.h"
#include "crm/customers/CrmContactSearchParam.h"
#include "crm/customers/CrmRequestParts.h"

using namespace crmrequest;

namespace {

// The id of a create's reply: the number at "data" (a number or its text); 0
// for anything else.
std::int64_t createdId(const Json& reply)
{
    // A reply that is no object ends at the same place as one without "data", so one test covers
    // both.
    const auto data = reply.is_object() ? reply.find("data") : reply.end();
    if (data == reply.end())
        return 0;
    if (data->is_number_integer())
        return data->get<std::int64_t>();
    if (!data->is_string())
        return 0;
    const std::string& text = data->get_ref<const std::string&>();
    std::int64_t id = 0;
    // The end pointer has to reach the end of the text, so "42" gives 42, while "42a", an empty
    // text and a number too large for 64 bits give 0.
    const auto read = std::from_chars(text.data(), text.data() + text.size(), id);
    return read.ec == std::errc() && read.ptr == text.data() + text.size() ? id : 0;
}

} // namespace

void CrmContactDic::saveContactToRemote(const CrmContact& contact, std::function<void(std::int64_t)> success,
                                        CrmFailureBlock failure)
{
    if (contact.contactId().value_or(0) > 0) {
        // Copied out now because the reply handler may run after the contact reference has ended.
        // The caller gets this id back whatever the update's reply holds.
        const std::int64_t id = *contact.contactId();
        updateContactToRemote(contact, [id, success = std::move(success)](const Json&) {
            if (success)
                success(id);
        }, std::move(failure));
        return;
    }
    createContactToRemote(contact, [success = std::move(success)](const Json& reply) {
        if (success)
            success(createdId(reply));
    }, std::move(failure));
}

void CrmContactDic::createContactToRemote(const CrmContact& contact, CrmSuccessBlock success, CrmFailureBlock failure)
{
    crmPostRequest("contact/create", contact.toSearchDic(), std::move(success), std::move(failure));
}

void CrmContactDic::updateContactToRemote(const CrmContact& contact, CrmSuccessBlock success, CrmFailureBlock failure)
{
    const auto id = idSegment(contact.contactId());
    if (!id) {
        refuse(std::move(failure));
        return;
    }
    crmPostRequest("contact/" + *id + "/update", contact.toSearchDic(), std::move(success), std::move(failure));
}

void CrmContactDic::contactForContactIdFromRemote(std::optional<std::int64_t> contactId,
    std::function<void(const std::shared_ptr<CrmContact>&)> success, CrmFailureBlock failure)
{
    const auto id = idSegment(contactId);
    if (!id) {
        refuse(std::move(failure));
        return;
    }
    // The failure block is copied rather than moved: the reply handler and the request itself each
    // need one to call.
    crmGetRequest("contact/" + *id + "/view", Json::object(),
        [success = std::move(success), failure](const Json& reply) {
            const auto merged = mergedItem(reply);
            if (!merged) {
                if (failure)
                    failure(kRequestFailed, "0");
                return;
            }
            // The contact is built before the check because it is the contact that answers for its
            // access right; without the right it is dropped and the caller sees just the message.
            auto contact = std::make_shared<CrmContact>(*merged);
            if (!contact->hasAuthorization(CrmContact::kAccessCode)) {
                if (failure)
                    failure(jsonStringAtPath(*merged, "message"), "0");
                return;
            }
            if (success)
                success(contact);
        },
        failure);
}

void CrmContactDic::contactsForParam(const CrmContactSearchParam& param,
    std::function<void(const std::vector<std::shared_ptr<CrmContact>>&)> success, CrmFailureBlock failure)
{
    crmPostRequest("contact/search/my", param.toSearchParam(),
        [success = std::move(success)](const Json& reply) {
            if (!success)
                return;
            std::vector<std::shared_ptr<CrmContact>> contacts;
            // Entries that are not objects are skipped, so the list can be shorter than "items".
            // With none left, success still gets an empty list.
            for (const auto& item : jsonArrayAtPath(reply, "data/items"))
                if (item.is_object())
                    contacts.push_back(std::make_shared<CrmContact>(item));
            success(contacts);
        },
        std::move(failure));
}
