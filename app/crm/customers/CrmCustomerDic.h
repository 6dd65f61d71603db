#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/foundation/CrmRequest.h"
#include "platform/foundation/Json.h"

class CrmComment;
class CrmContact;
class CrmCustomer;
class CrmCustomField;
class CrmCustomerSearchParam;

// The customer's request group: the customer dictionary (statuses, sources,
// categories and levels with their titles, the default status and the
// version), kept in the CRM cache per user and environment and in memory,
// and every request about customers. Static operations only; main thread.
// A block left empty is not called. Ids go into paths as integers only: a
// missing or negative id sends nothing and ends in the failure block.
class CrmCustomerDic : public BaseRequestDelegate {
public:
    using CustomerBlock = std::function<void(const std::shared_ptr<CrmCustomer>& customer)>;
    using CustomersBlock = std::function<void(const std::vector<std::shared_ptr<CrmCustomer>>& customers)>;
    using ReplyBlock = CrmSuccessBlock;

    // --- The dictionary ---
    // Loads the stored dictionary into memory; without a valid one (a
    // "source" list), resets the stored version to 0 and refreshes, at most
    // five times in a row.
    static void initDic();
    // Asks for the dictionary with the stored version; a reply with a
    // "source" list is stored; every successful reply reloads and posts
    // "kCrmCustomerDicChange".
    static void refreshDic();
    // The loaded dictionary (initDic first when none is); absent when none.
    static Json dic();
    // GET "customer/dict?version=<version>".
    static void customerDicFromRomote(std::int64_t version, ReplyBlock success, CrmFailureBlock failure);
    // Forgets the dictionary in memory and the failure count: another user
    // or organisation has its own codes.
    static void resetDic();
    // Loads in a row that found no valid dictionary (a refresh follows the
    // first five).
    static int failedLoads();
    // Fills the shell's hooks (login success, the push of a dictionary
    // change), the customer record's dictionary, and forgets the dictionary
    // at logout.
    static void installShellHooks();

    // --- Customers ---
    // POST "customer/<id>/update" for a customer with an id, else
    // "customer/create"; the body is the customer's request object. A
    // picture that does not upload refuses the save with its message.
    static void saveCustomerToRemote(const CrmCustomer& customer, ReplyBlock success, CrmFailureBlock failure);
    // GET "customer/<id>/view": the customer with its "item" merged in.
    static void customerInfoForCustomerIdFromRemote(std::optional<std::int64_t> customerId, CustomerBlock success,
                                                    CrmFailureBlock failure);
    // GET "customer/object/<id>" for a notification item: as the detail, the
    // customer only when it grants "CUSTOMER_ACCESS".
    static void customerForDetailViewWithObjectIdFromRemote(std::optional<std::int64_t> objectId, CustomerBlock success,
                                                            CrmFailureBlock failure);
    // One customer as the server has it now, for its detail: GET
    // "customer/<id>", its "item" merged in; only a customer that grants
    // "CUSTOMER_ACCESS" reaches the success block, any failure the error
    // block with the server's message ("请求失败" for a reply without a
    // customer). An id that is not the digits of a whole number sends
    // nothing and returns false; main thread.
    static bool customerForDetailViewWithCustomerIdFromRemote(const std::string& customerId,
        std::function<void(const CrmCustomer& customer)> success, std::function<void(const std::string& message)> error);
    // GET "customer/create/pre": whether the user may create a customer, the
    // server's message and the custom fields of a new customer.
    static void customerInfoPreCreatedSuccess(
        std::function<void(bool mayCreate, const std::string& message,
                           const std::vector<std::shared_ptr<CrmCustomField>>& customFields)> success,
        CrmFailureBlock failure);
    // POST by mode: 1 to 3 "customer/search/my", 4 "customer/search/sub",
    // 5 "customer/search/all". Another mode sends nothing and fails at once.
    static void customersForParam(const CrmCustomerSearchParam& param, CustomersBlock success, CrmFailureBlock failure);
    // POST "customer/search/company/all": the company-wide duplicate search.
    static void customerCheckForParam(const CrmCustomerSearchParam& param, CustomersBlock success, CrmFailureBlock failure);
    // POST "customer/contacts/update": the list replaces the linked contacts.
    static void updateContactsToRemote(const std::vector<std::int64_t>& contactIds, std::optional<std::int64_t> customerId,
                                       ReplyBlock success, CrmFailureBlock failure);
    // GET "contact/feed/customer/<id>" (at most 200): the contacts and the
    // operations of the list.
    static void contactsForCustomerIdFromRemote(std::optional<std::int64_t> customerId,
        std::function<void(const std::vector<std::shared_ptr<CrmContact>>& contacts, const Json& operations)> success,
        CrmFailureBlock failure);
    // GET "customer/<id>/mobile": the customer's own phone and the contacts'
    // {"name", "phone"} (numbers joined with ",").
    static void phonesForCustomer(std::optional<std::int64_t> customerId,
        std::function<void(const std::string& phone, const Json& contactPhones)> success, CrmFailureBlock failure);
    // POST "customer/<id>/comment" with the follow-up's parameters.
    static void sendCommentForCustomerIdToRemote(std::optional<std::int64_t> customerId, const Json& param,
                                                 ReplyBlock success, CrmFailureBlock failure);
    // GET "followup/feed/customer/<id>": the page of follow-ups, which then
    // is all the local store keeps of the customer's.
    static void commentsForCustomerIdFromRemote(std::optional<std::int64_t> customerId, std::int64_t offset,
        std::int64_t limit, std::function<void(const std::vector<std::shared_ptr<CrmComment>>& comments)> success,
        CrmFailureBlock failure);
    static std::vector<std::shared_ptr<CrmComment>> commentsForCustomerIdFromLocal(std::int64_t customerId,
                                                                                  std::int64_t offset, std::int64_t limit);
    static void saveCommentToLoacl(const std::shared_ptr<CrmComment>& comment, const std::string& content);
    // GET "customer/statics/amount": owned, joint and subordinates' counts.
    static void customerAmount(std::function<void(std::int64_t owned, std::int64_t joint, std::int64_t sub)> success,
                               CrmFailureBlock failure);
    // GET "customer/statics/amount": whether some customer has a status the
    // dictionary does not know. The mode is not sent.
    static void hasUnkownCustomerStatus(std::int64_t searchMode, std::function<void(bool)> success,
                                        CrmFailureBlock failure);
    // POST "customer/statics": counts per status; no parameters send the
    // five filter lists empty.
    static void customerStatusForParam(const std::optional<Json>& param, std::function<void(const Json& items)> success,
                                       CrmFailureBlock failure);

    // The departments and people whose customers the signed-in user may see:
    // GET "crm-authorize/customer/principalIds". On success the block gets
    // {"orgs": department ids, "users": user ids}, each an empty list when the
    // reply lacks it; an "orgs" entry may be the organisation id, which
    // grants the whole company. A failure goes to the failure block, so that
    // a caller's indicator ends. Main thread.
    static void orgsAndUsersByLoginerWithSuccessBlock(std::function<void(const Json& grants)> successBlock,
                                                      CrmFailureBlock failure = nullptr);

    static constexpr const char* kPrincipalIdsApi = "crm-authorize/customer/principalIds";
    static constexpr const char* kCrmCustomerDicChange = "kCrmCustomerDicChange";
    static constexpr const char* kDictionaryKey = "cusDicKey";
    static constexpr const char* kVersionKey = "customerDicVersion";
    static constexpr const char* kRequestFailed = "请求失败";
    static constexpr const char* kAccessCode = "CUSTOMER_ACCESS";
    // The most refreshes in a row while no valid dictionary is stored.
    static constexpr int kMaxDictionaryLoads = 5;
};
