/*
 * Keeps the customer dictionary for the process and turns customer queries into server requests
 * whose replies become records. The dictionary runs in a cycle: initDic reads the stored text, and
 * where that yields no source list it calls refreshDic, whose reply or failure leads back to
 * initDic until a limit stops the round. The loaded copy and its counter live in one shared state,
 * while the text and its version live in the store behind CrmUtil. installShellHooks ties this
 * cycle to login, logout, push and the building of customer records. The customer requests mostly
 * check the id first, refuse through the failure block without asking the server, and otherwise
 * convert the reply before calling success.
 */
#include "crm/customers/CrmCustomerDic.h"

#include <charconv>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "AppLifecycleHooks.h"
#include "PushHooks.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "crm/customers/CrmContact.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerSearchParam.h"
#include "crm/customers/CrmRequestParts.h"
#include "crm/foundation/CrmCustomField.h"
#include "crm/foundation/CrmJsonMembers.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/sales/CrmComment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "store/LocalCache.h"

using namespace crmrequest;

namespace {

// The process's dictionary and the loads in a row that found none.
struct DictionaryState {
    // Starts absent, and dic() takes anything that is not an object as the sign that loading still
    // has to be tried.
    Json loaded = jsonAbsent();
    // Counts calls of initDic, not failed replies: a reply that arrives but leaves no source list
    // in the store adds one too. A good load or resetDic sets it back to 0.
    int failedLoads = 0;
};

DictionaryState& dictionaryState()
{
    // Built at the first call, so a hook that runs early in start-up still finds it initialised.
    static DictionaryState state;
    return state;
}

// The integer value of a stored version: a number, or a text of digits; 0
// for anything else (never text of the server's own in a path).
std::int64_t versionNumber(const Json& version)
{
    if (version.is_number_integer())
        return version.get<std::int64_t>();
    if (version.is_number_unsigned())
        return version.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX) ? 0 : version.get<std::int64_t>();
    // The fraction is cut off: 3.9 becomes 3.
    if (version.is_number_float())
        return static_cast<std::int64_t>(version.get<double>());
    if (version.is_string()) {
        const std::string& text = version.get_ref<const std::string&>();
        std::int64_t n = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), n);
        // The whole text has to be used up: "12" gives 12, while "12a" stops before its end, and
        // an empty or too large number sets an error, so these fall through to 0.
        if (r.ec == std::errc() && r.ptr == text.data() + text.size())
            return n;
    }
    return 0;
}

std::vector<std::shared_ptr<CrmCustomer>> customersAt(const Json& reply, std::string_view path)
{
    std::vector<std::shared_ptr<CrmCustomer>> customers;
    // Entries that are not objects are skipped, so the result can be shorter than the array; the
    // order of the rest is kept.
    for (const auto& item : crmArrayAtPath(reply, path))
        if (item.is_object())
            customers.push_back(std::make_shared<CrmCustomer>(item));
    return customers;
}

// The customer of a detail or info reply (its "item" merged over "data");
// nothing when the reply holds no data object.
std::shared_ptr<CrmCustomer> customerOfReply(const Json& reply, Json* merged)
{
    auto m = mergedItem(reply);
    if (!m)
        return nullptr;
    // Written only when the reply held a customer. A caller that gets nullptr finds its Json as it
    // was, so it must test the customer before reading this.
    if (merged)
        *merged = *m;
    return std::make_shared<CrmCustomer>(*m);
}

// Shared by the info and detail calls, which differ in the path and in whether access is checked.
// The failure block is copied into the reply handler and also passed on for the request's own
// failures, so one caller's block serves a failed request, a reply without a customer and a
// refused one.
void detailRequest(const std::string& path, bool checkAccess, CrmCustomerDic::CustomerBlock success,
                   CrmFailureBlock failure)
{
    crmGetRequest(path, Json::object(),
        [checkAccess, success = std::move(success), failure](const Json& reply) {
            Json merged;
            auto customer = customerOfReply(reply, &merged);
            if (!customer) {
                if (failure)
                    failure(CrmCustomerDic::kRequestFailed, "0");
                return;
            }
            // The customer was read, but its record does not grant the access code: the caller
            // gets a failure with the message found in the reply instead of the record.
            // customerInfoForCustomerIdFromRemote passes false and skips this.
            if (checkAccess && !customer->hasAuthorization(CrmCustomerDic::kAccessCode)) {
                if (failure)
                    failure(jsonStringAtPath(merged, "message"), "0");
                return;
            }
            if (success)
                success(customer);
        },
        failure);
}

} // namespace

// --- The dictionary ---

void CrmCustomerDic::initDic()
{
    // Reads the store first and asks the server only when that gives no usable dictionary. With a
    // limit of N loads, the first N calls in a row that find nothing each send a request, and call
    // N+1 returns without one, which ends the cycle with refreshDic.
    auto& state = dictionaryState();
    const Json stored = CrmUtil::getValueforKey(kDictionaryKey);
    if (stored.is_string())
        state.loaded = dictionaryWithJsonString(stored.get_ref<const std::string&>());
    // An object without a source array counts as not loaded, although dic() would still hand it
    // out.
    if (state.loaded.is_object() && state.loaded.contains("source") && state.loaded["source"].is_array()) {
        state.failedLoads = 0;
        return;
    }
    // Counted on past the limit, so that the count says how many loads found
    // nothing.
    if (++state.failedLoads > kMaxDictionaryLoads)
        return;
    // With no usable dictionary at hand, a version left in the store would tell the server that
    // one is held. The zero makes the next request ask with version "0", and it has to be written
    // before refreshDic reads it.
    CrmUtil::storeValue(0, kVersionKey);
    refreshDic();
}

// Asks with the stored version and passes the outcome to initDic both ways. A failure posts no
// notification, since nothing new was stored, but initDic may start the next try from there.
void CrmCustomerDic::refreshDic()
{
    const std::int64_t version = versionNumber(CrmUtil::getValueforKey(kVersionKey));
    customerDicFromRomote(version,
        [](const Json& reply) {
            const Json data = jsonDictionaryAtPath(reply, "data");
            // A reply without a source array leaves the stored text and version alone, so initDic
            // below reads the former dictionary again.
            if (data.contains("source") && data["source"].is_array()) {
                if (data.contains("version"))
                    CrmUtil::storeValue(data["version"], kVersionKey);
                // Stored as text because initDic accepts only a string under this key.
                CrmUtil::storeValue(data.dump(), kDictionaryKey);
            }
            // Comes before the notification, so that observers calling dic() find the dictionary
            // just stored.
            initDic();
            platform::NotificationCenter::defaultCenter().post(kCrmCustomerDicChange);
        },
        [](const std::string&, const std::string&) { initDic(); });
}

// Returns a copy of what is held once initDic has run. If initDic had to send a request, the
// result can still be absent; kCrmCustomerDicChange tells when to ask again.
Json CrmCustomerDic::dic()
{
    if (!dictionaryState().loaded.is_object())
        initDic();
    const Json& loaded = dictionaryState().loaded;
    return loaded.is_object() ? loaded : jsonAbsent();
}

// The version travels as text: 12 is sent as "12".
void CrmCustomerDic::customerDicFromRomote(std::int64_t version, ReplyBlock success, CrmFailureBlock failure)
{
    crmGetRequest("customer/dict", Json { { "version", std::to_string(version) } }, std::move(success),
                  std::move(failure));
}

// Clears memory only. The stored text and version stay, so the next initDic reads them again, with
// its full number of tries restored.
void CrmCustomerDic::resetDic()
{
    dictionaryState() = DictionaryState();
}

int CrmCustomerDic::failedLoads()
{
    return dictionaryState().failedLoads;
}

void CrmCustomerDic::installShellHooks()
{
    // At every login (another user or organisation included) the codes are
    // those of the new session's own dictionary.
    AppLifecycleHooks::shared().initCrmCustomerDic = [] {
        // Has to come before initDic, which keeps the dictionary in memory when the store holds no
        // text: the former session's codes would then live on, and a used-up counter would block
        // the new request.
        resetDic();
        initDic();
    };
    PushHooks::shared().refreshCrmCustomerDict = [] { refreshDic(); };
    // Records built off the main thread (the local store's) read the loaded
    // dictionary only; loading it is the main thread's.
    CrmCustomer::dictionaryHook() = [] {
        // dic() may change the shared state and start a request, and no lock guards that state.
        // Off the main thread a record therefore gets no dictionary, even if one is loaded.
        if (!platform::RunLoop::isMainThread())
            return jsonAbsent();
        return dic();
    };
    // Only its address matters, as the observer's identity. Removing it before adding keeps a
    // single logout observer when the hooks are installed again.
    static int owner = 0;
    platform::NotificationCenter::defaultCenter().removeObserver(&owner);
    platform::NotificationCenter::defaultCenter().addObserver(&owner, kUserDidLogoutNotification,
        [](const platform::Notification&) { resetDic(); });
}

// --- Customers ---

void CrmCustomerDic::saveCustomerToRemote(const CrmCustomer& customer, ReplyBlock success, CrmFailureBlock failure)
{
    std::string path = "customer/create";
    // An id decides between update and create: with the segment "42" the path becomes
    // "customer/42/update". An id that is present but unusable is refused, because falling back to
    // the create path would make a second customer.
    if (customer.customerId()) {
        auto id = idSegment(customer.customerId());
        if (!id) {
            refuse(std::move(failure));
            return;
        }
        path = "customer/" + *id + "/update";
    }
    CrmParamFailure pictures;
    Json body = customer.toSearchParam(&pictures);
    // Building the body can fail over its pictures. Nothing is sent then, and the failure goes
    // through the main run loop with an empty code rather than being called from inside this
    // method.
    if (pictures.failed) {
        if (failure) {
            const std::string message = pictures.message;
            platform::RunLoop::main().post([failure = std::move(failure), message] { failure(message, ""); });
        }
        return;
    }
    crmPostRequest(path, body, std::move(success), std::move(failure));
}

void CrmCustomerDic::customerInfoForCustomerIdFromRemote(std::optional<std::int64_t> customerId, CustomerBlock success,
                                                         CrmFailureBlock failure)
{
    auto id = idSegment(customerId);
    if (!id) {
        refuse(std::move(failure));
        return;
    }
    detailRequest("customer/" + *id + "/view", false, std::move(success), std::move(failure));
}

// Looks the customer up by its object id, not its customer id, hence the separate path. The access
// check applies, so success means that the record may be shown.
void CrmCustomerDic::customerForDetailViewWithObjectIdFromRemote(std::optional<std::int64_t> objectId,
                                                                 CustomerBlock success, CrmFailureBlock failure)
{
    auto id = idSegment(objectId);
    if (!id) {
        refuse(std::move(failure));
        return;
    }
    detailRequest("customer/object/" + *id, true, std::move(success), std::move(failure));
}

bool CrmCustomerDic::customerForDetailViewWithCustomerIdFromRemote(const std::string& customerId,
    std::function<void(const CrmCustomer& customer)> success, std::function<void(const std::string& message)> error)
{
    // Only the digits of an id go into the path: any other text names no
    // customer and asks nothing.
    std::int64_t id = -1;
    // The number is rebuilt from the parsed value, so "007" asks for customer 7. "12a", "-3" and
    // an empty text return false, and then neither block is called: the caller has to act on the
    // result itself.
    const auto read = std::from_chars(customerId.data(), customerId.data() + customerId.size(), id);
    if (customerId.empty() || read.ec != std::errc() || read.ptr != customerId.data() + customerId.size() || id < 0)
        return false;
    detailRequest("customer/" + std::to_string(id), true,
        [success = std::move(success)](const std::shared_ptr<CrmCustomer>& customer) {
            if (success && customer)
                success(*customer);
        },
        [error = std::move(error)](const std::string& message, const std::string&) {
            // A refused access may carry no message, so an empty one is replaced by a general
            // text.
            if (error)
                error(message.empty() ? std::string("客户信息读取失败") : message);
        });
    return true;
}

void CrmCustomerDic::customerInfoPreCreatedSuccess(
    std::function<void(bool, const std::string&, const std::vector<std::shared_ptr<CrmCustomField>>&)> success,
    CrmFailureBlock failure)
{
    crmGetRequest("customer/create/pre", Json::object(),
        [success = std::move(success)](const Json& reply) {
            if (!success)
                return;
            std::vector<std::shared_ptr<CrmCustomField>> fields;
            for (const auto& definition : jsonArrayAtPath(reply, "data/customFieldView"))
                fields.push_back(std::make_shared<CrmCustomField>(definition));
            // The flag may come as a boolean, a number or a text: true, 1, "1" and "true" allow
            // creation. Anything else, such as "yes", denies it.
            const Json may = jsonObjectAtPath(reply, "data/isCreateCustomer");
            const bool mayCreate = may.is_boolean() ? may.get<bool>()
                : (may.is_number() ? may.get<double>() != 0 : (may.is_string() && (may == "1" || may == "true")));
            success(mayCreate, jsonStringAtPath(reply, "data/message"), fields);
        },
        std::move(failure));
}

// The search mode picks the path; modes 1, 2 and 3 share one, so the path alone does not tell them
// apart. The matching customers come from "data/items".
void CrmCustomerDic::customersForParam(const CrmCustomerSearchParam& param, CustomersBlock success,
                                       CrmFailureBlock failure)
{
    const char* path = nullptr;
    switch (param.searchMode) {
    case 1: case 2: case 3: path = "customer/search/my"; break;
    case 4: path = "customer/search/sub"; break;
    case 5: path = "customer/search/all"; break;
    default:
        // Nothing to ask: the caller's indicator still has to end.
        refuse(std::move(failure));
        return;
    }
    crmPostRequest(path, param.toSearchDic(),
        [success = std::move(success)](const Json& reply) {
            if (success)
                success(customersAt(reply, "data/items"));
        },
        std::move(failure));
}

// Uses one path whatever the search mode is, so no mode is refused here, unlike in
// customersForParam.
void CrmCustomerDic::customerCheckForParam(const CrmCustomerSearchParam& param, CustomersBlock success,
                                           CrmFailureBlock failure)
{
    crmPostRequest("customer/search/company/all", param.toSearchDic(),
        [success = std::move(success)](const Json& reply) {
            if (success)
                success(customersAt(reply, "data/items"));
        },
        std::move(failure));
}

void CrmCustomerDic::updateContactsToRemote(const std::vector<std::int64_t>& contactIds,
    std::optional<std::int64_t> customerId, ReplyBlock success, CrmFailureBlock failure)
{
    // Used only as a check: the body carries the id as a number. An empty contact list is still
    // sent, as an empty array.
    if (!idSegment(customerId)) {
        refuse(std::move(failure));
        return;
    }
    crmPostRequest("customer/contacts/update", Json { { "customerId", *customerId }, { "contactIds", contactIds } },
                   std::move(success), std::move(failure));
}

void CrmCustomerDic::contactsForCustomerIdFromRemote(std::optional<std::int64_t> customerId,
    std::function<void(const std::vector<std::shared_ptr<CrmContact>>&, const Json&)> success, CrmFailureBlock failure)
{
    auto id = idSegment(customerId);
    if (!id) {
        refuse(std::move(failure));
        return;
    }
    // One request for at most 200 contacts; no further page is asked for, so a customer with more
    // shows the first 200.
    crmGetRequest("contact/feed/customer/" + *id, Json { { "offset", 0 }, { "limit", 200 } },
        [success = std::move(success)](const Json& reply) {
            if (!success)
                return;
            // The operations belong to the whole reply, not to an item, so they are read once and
            // set on each contact. The success block also gets them in their raw form.
            const std::vector<std::string> codes = operationCodes(reply);
            // Each contact gets the list's operations, as the list grants them.
            std::vector<std::shared_ptr<CrmContact>> contacts;
            for (const auto& item : jsonArrayAtPath(reply, "data/items")) {
                if (!item.is_object())
                    continue;
                auto contact = std::make_shared<CrmContact>(item);
                contact->setOperations(codes);
                contacts.push_back(std::move(contact));
            }
            success(contacts, jsonArrayAtPath(reply, "data/operations"));
        },
        std::move(failure));
}

void CrmCustomerDic::phonesForCustomer(std::optional<std::int64_t> customerId,
    std::function<void(const std::string&, const Json&)> success, CrmFailureBlock failure)
{
    auto id = idSegment(customerId);
    if (!id) {
        refuse(std::move(failure));
        return;
    }
    crmGetRequest("customer/" + *id + "/mobile", Json::object(),
        [success = std::move(success)](const Json& reply) {
            if (!success)
                return;
            const Json data = jsonDictionaryAtPath(reply, "data");
            // The contains test has to come first: indexing a const Json with a key it lacks is
            // undefined.
            const Json phone = data.contains("phone") ? data["phone"] : Json();
            // A number becomes its digits, so 13800 gives "13800"; any other kind of value gives
            // an empty text.
            std::string text = phone.is_string() ? phone.get<std::string>() : (phone.is_number() ? phone.dump() : "");
            const Json contacts = data.contains("contactPhone") && data["contactPhone"].is_array() ? data["contactPhone"]
                                                                                                  : Json::array();
            success(text, contacts);
        },
        std::move(failure));
}

void CrmCustomerDic::sendCommentForCustomerIdToRemote(std::optional<std::int64_t> customerId, const Json& param,
                                                      ReplyBlock success, CrmFailureBlock failure)
{
    auto id = idSegment(customerId);
    if (!id) {
        refuse(std::move(failure));
        return;
    }
    crmPostRequest("customer/" + *id + "/comment", param, std::move(success), std::move(failure));
}

void CrmCustomerDic::commentsForCustomerIdFromRemote(std::optional<std::int64_t> customerId, std::int64_t offset,
    std::int64_t limit, std::function<void(const std::vector<std::shared_ptr<CrmComment>>&)> success,
    CrmFailureBlock failure)
{
    auto id = idSegment(customerId);
    if (!id) {
        refuse(std::move(failure));
        return;
    }
    // Copied out because the reply handler runs after the parameter is gone.
    const std::int64_t customer = *customerId;
    // This variant hands over the reply itself, so a page of follow-ups can be moved on instead of
    // copied.
    crmGetRequestTakingReply("followup/feed/customer/" + *id, Json { { "offset", offset }, { "limit", limit } },
        [customer, success = std::move(success)](Json&& reply) {
            // Runs before the success test, so the page is processed even when the caller passed
            // no block.
            auto comments = storeCommentFeedPage(std::move(reply), customer, std::nullopt);
            if (success)
                success(comments);
        },
        std::move(failure));
}

// Answers at once from the local store, without a request or an id check. Offset and limit have
// the same meaning as in the remote call, so a stored page can stand in for a failed one.
std::vector<std::shared_ptr<CrmComment>> CrmCustomerDic::commentsForCustomerIdFromLocal(std::int64_t customerId,
    std::int64_t offset, std::int64_t limit)
{
    return LocalCache::instance().queryCrmCommentForCustomerId(customerId, offset, limit);
}

void CrmCustomerDic::saveCommentToLoacl(const std::shared_ptr<CrmComment>& comment, const std::string& content)
{
    LocalCache::instance().insertCrmComment(comment, content, std::nullopt);
}

void CrmCustomerDic::customerAmount(std::function<void(std::int64_t, std::int64_t, std::int64_t)> success,
                                    CrmFailureBlock failure)
{
    crmGetRequest("customer/statics/amount", Json::object(),
        [success = std::move(success)](const Json& reply) {
            if (!success)
                return;
            // A counter that yields no integer is reported as 0, so the caller cannot tell a
            // missing count from a real zero. Holding the reply by reference is fine because the
            // lambda is used only inside this handler.
            auto count = [&reply](const char* path) { return jsonOptionalIntegerAtPath(reply, path).value_or(0); };
            success(count("data/ownedCustomerCount"), count("data/jointCustomerCount"), count("data/subCustomerCount"));
        },
        std::move(failure));
}

void CrmCustomerDic::hasUnkownCustomerStatus(std::int64_t, std::function<void(bool)> success, CrmFailureBlock failure)
{
    // Reads the same statistics reply as customerAmount, but takes only its flag.
    crmGetRequest("customer/statics/amount", Json::object(),
        [success = std::move(success)](const Json& reply) {
            if (!success)
                return;
            const Json data = jsonDictionaryAtPath(reply, "data");
            const Json flag = data.contains("containsUnknownState") ? data["containsUnknownState"] : Json();
            // true, a number other than 0, "1" and "true" give true; a missing flag is null here,
            // equals neither text and gives false.
            success(flag.is_boolean() ? flag.get<bool>()
                                      : (flag.is_number() ? flag.get<double>() != 0 : (flag == "1" || flag == "true")));
        },
        std::move(failure));
}

void CrmCustomerDic::customerStatusForParam(const std::optional<Json>& param,
                                            std::function<void(const Json&)> success, CrmFailureBlock failure)
{
    // Without a parameter, all five filters are sent as empty arrays, so the keys are present in
    // the body. A given parameter is sent as it stands, even if it is an empty object.
    const Json body = param ? *param
                            : Json { { "scope", Json::array() }, { "status", Json::array() }, { "source", Json::array() },
                                     { "category", Json::array() }, { "level", Json::array() } };
    crmPostRequest("customer/statics", body,
        [success = std::move(success)](const Json& reply) {
            if (success)
                success(jsonArrayAtPath(reply, "data/items"));
        },
        std::move(failure));
}

void CrmCustomerDic::orgsAndUsersByLoginerWithSuccessBlock(std::function<void(const Json& grants)> successBlock,
                                                           CrmFailureBlock failure)
{
    crmGetRequest(kPrincipalIdsApi, Json::object(),
        [successBlock = std::move(successBlock)](const Json& reply) {
            if (!successBlock)
                return;
            // Joins the two lists of the reply in one object, so the caller finds both "orgs" and
            // "users" in it.
            successBlock(Json { { "orgs", jsonArrayAtPath(reply, "data/departmentIdFeed/items") },
                                { "users", jsonArrayAtPath(reply, "data/employeeIdFeed/items") } });
        },
        std::move(failure));
}
