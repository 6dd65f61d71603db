// Customer and contact objects of the CRM's replies (lists, details, the
// local tables) as the records read them, write them back and list their
// form rows, and the search queries the customer filter fills.
#include "FuzzTarget.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/customers/CrmContactWithOrgInfo.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerSearchParam.h"
#include "crm/customers/CrmOpenseaSearchParam.h"

namespace {

void fuzzCrmCustomers(std::string_view data)
{
    const Json value = dictionaryWithJsonString(data);
    CrmCustomer customer(value);
    const Json param = customer.toSearchParam();
    fuzzCheck(param.is_object(), "the request object is an object");
    auto copied = customer.copyWithZone();
    fuzzCheck(copied != nullptr, "every customer copies");
    if (auto rows = customer.fields())
        fuzzCheck(rows->size() >= 11, "the form has its eleven fixed rows");
    // A customer read back from its own request object keeps its name.
    CrmCustomer again(param);
    fuzzCheck(again.name() == customer.name(), "the name survives a round trip");

    CrmCustomerSearchParam search;
    search.setSearchParamByDictionary(value);
    fuzzCheck(search.toSearchDic().size() == 11, "a search object has its eleven members");
    CrmOpenseaSearchParam sea;
    if (value.is_object() && value.contains("seaId"))
        sea.seaId = value["seaId"];
    fuzzCheck(sea.toSearchParam()["ids"].size() <= 1, "at most one open sea is asked for");

    // A contact, and one of a card with similar customers: the reply's
    // customer list stands in for what the search found.
    CrmContactWithOrgInfo contact;
    contact.initWithDictionary(value);
    const Json request = contact.toSearchDic();
    fuzzCheck(request.is_object() && request.contains("phone"), "a contact's request object has its phones");
    if (value.is_object() && value.contains("customer") && value["customer"].is_array()) {
        std::vector<std::shared_ptr<CrmCustomer>> similar;
        for (const auto& c : value["customer"])
            similar.push_back(std::make_shared<CrmCustomer>(c));
        contact.setLikeCustomers(similar);
    }
    const auto rows = contact.fields();
    fuzzCheck(rows && rows->size() >= 7, "a contact's form has its fixed rows");
    CrmContact contactAgain(request);
    fuzzCheck(contactAgain.contactName() == contact.contactName(), "the contact's name survives a round trip");
}

[[maybe_unused]] const bool registeredCrmCustomers = registerFuzzTarget("crmcustomers", fuzzCrmCustomers);

} // namespace
