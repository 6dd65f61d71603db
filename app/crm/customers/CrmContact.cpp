#include "crm/customers/CrmContact.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "crm/customers/CrmCustomer.h"

namespace {

std::vector<std::string> nonEmptyPieces(const std::string& text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

} // namespace

CrmContact::CrmContact(const Json& dict)
{
    if (!dict.is_object())
        return;
    contactId_ = jsonOptionalIntegerAtPath(dict, "id");
    contactName_ = jsonStringAtPath(dict, "name");
    contactPhones_ = nonEmptyPieces(jsonStringAtPath(dict, "phone"));
    duty_ = jsonStringAtPath(dict, "title");

    const Json customers = jsonObjectAtPath(dict, "customer");
    if (customers.is_array()) {
        for (const auto& element : customers)
            if (element.is_object())
                customer_ = std::make_shared<CrmCustomer>(element);
    } else if (isAbsent(customers) || customers.is_null()) {
        const auto name = jsonStringAtPath(dict, "customerName");
        const Json idValue = jsonObjectAtPath(dict, "customerId");
        // A null id reads -1 (no customer); a missing one counts as 0 and
        // gives a customer without id.
        std::optional<std::int64_t> id;
        if (idValue.is_null())
            id = -1;
        else if (!isAbsent(idValue))
            id = jsonOptionalIntegerAtPath(dict, "customerId").value_or(0);
        if (!name.empty() && id.value_or(0) >= 0) {
            customer_ = std::make_shared<CrmCustomer>();
            customer_->setName(name);
            customer_->setCustomerId(id);
        }
    }
}

std::string CrmContact::phones() const
{
    std::string joined;
    for (const auto& phone : contactPhones_) {
        if (phone.empty())
            continue;
        if (!joined.empty())
            joined += ',';
        joined += phone;
    }
    return joined;
}

std::int64_t CrmContact::customerId() const
{
    return customer_ && customer_->customerId() ? *customer_->customerId() : -1;
}

std::string CrmContact::customerName() const
{
    return customer_ ? customer_->name() : std::string();
}
