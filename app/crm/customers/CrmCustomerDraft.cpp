/*
 * Converts a customer to and from the small id-and-name dictionary, writing the id as decimal text
 * and accepting it back only when the whole text parses.
 */
#include "crm/customers/CrmCustomerDraft.h"

#include <nlohmann/json.hpp>

#include <charconv>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/customers/CrmCustomer.h"

Json qrb_toDraftDict(const CrmCustomer& customer)
{
    if (!customer.customerId() || customer.name().empty())
        return jsonAbsent();
    return { { "id", std::to_string(*customer.customerId()) }, { "name", customer.name() } };
}

std::shared_ptr<CrmCustomer> qrb_fromDraftDict(const Json& value)
{
    if (!value.is_object())
        return nullptr;
    const auto id = value.find("id");
    const auto name = value.find("name");
    if (id == value.end() || name == value.end() || !id->is_string() || !name->is_string())
        return nullptr;
    const auto& idText = id->get_ref<const std::string&>();
    const auto& nameText = name->get_ref<const std::string&>();
    if (idText.empty() || nameText.empty())
        return nullptr;
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(idText.data(), idText.data() + idText.size(), number);
    // Text such as "12a" stops the parse before its end, a value beyond 64 bits sets the error,
    // and "-3" parses but is refused as negative; "007" gives 7.
    if (error != std::errc() || end != idText.data() + idText.size() || number < 0)
        return nullptr;
    auto customer = std::make_shared<CrmCustomer>();
    customer->setCustomerId(number);
    customer->setName(nameText);
    return customer;
}

// Unlike the draft form, a customer with an empty name still gives a dictionary here, one that
// qrb_fromDraftDict would refuse.
Json qrb_toParam(const CrmCustomer& customer)
{
    if (!customer.customerId())
        return jsonAbsent();
    return { { "id", std::to_string(*customer.customerId()) }, { "name", customer.name() } };
}
