#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

class CrmCustomer;

// A CRM contact: a person at a customer company. Built from the contact object
// of a reply, or from a row of the local contact table, whose columns carry
// the same names.
class CrmContact {
public:
    // A contact with no values, not yet known to the server.
    CrmContact() = default;
    // Reads "id", "name", "phone" (split at ","), "title" and the customer:
    // the last object of the list "customer"; or, when "customer" is absent or
    // null, "customerName" with "customerId" (a customer only for a non-empty
    // name and an id that is missing or 0 or more).
    explicit CrmContact(const Json& dict);

    const std::optional<std::int64_t>& contactId() const { return contactId_; }
    void setContactId(std::optional<std::int64_t> v) { contactId_ = v; }
    const std::string& contactName() const { return contactName_; }
    void setContactName(std::string v) { contactName_ = std::move(v); }
    // Position at the customer.
    const std::string& duty() const { return duty_; }
    void setDuty(std::string v) { duty_ = std::move(v); }

    // One number per entry; forms may leave an empty entry for typing.
    const std::vector<std::string>& contactPhones() const { return contactPhones_; }
    void setContactPhones(std::vector<std::string> v) { contactPhones_ = std::move(v); }
    // The entries that are not empty, joined with ",".
    std::string phones() const;

    const std::shared_ptr<CrmCustomer>& customer() const { return customer_; }
    void setCustomer(std::shared_ptr<CrmCustomer> v) { customer_ = std::move(v); }
    // The customer's id; -1 without a customer or when it has no id.
    std::int64_t customerId() const;
    // The customer's name; "" without a customer.
    std::string customerName() const;

    // The record's JSON text for the local cache.
    const std::optional<std::string>& jsonContent() const { return jsonContent_; }
    void setJsonContent(std::optional<std::string> v) { jsonContent_ = std::move(v); }

private:
    std::optional<std::int64_t> contactId_;
    std::string contactName_;
    std::string duty_;
    std::vector<std::string> contactPhones_;
    std::shared_ptr<CrmCustomer> customer_;
    std::optional<std::string> jsonContent_;
};
