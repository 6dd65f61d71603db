#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

// A CRM customer: one company or person that the sales staff follow. Built
// from the customer object of a reply, or from a row of the local customer
// table, whose columns carry the same names.
//
// Numbers the server sends as numbers or digit texts are read as integers;
// a value that is absent, null or no integer leaves its field empty.
class CrmCustomer {
public:
    // A customer with no values, not yet known to the server.
    CrmCustomer() = default;
    // Reads "id" (0 when absent), "name", "phone", "status" (only when the key
    // is there; null gives 1), "source", "category", "level" (0 when absent),
    // "owner" before "ownerId", "createdAt", "updatedAt" and "followupAt".
    explicit CrmCustomer(const Json& dict);

    const std::optional<std::int64_t>& customerId() const { return customerId_; }
    void setCustomerId(std::optional<std::int64_t> v) { customerId_ = v; }
    const std::string& name() const { return name_; }
    void setName(std::string v) { name_ = std::move(v); }
    const std::string& phone() const { return phone_; }
    void setPhone(std::string v) { phone_ = std::move(v); }

    // Codes of the customer dictionary's status, source, category and level lists.
    const std::optional<std::int64_t>& status() const { return status_; }
    void setStatus(std::optional<std::int64_t> v) { status_ = v; }
    const std::optional<std::int64_t>& source() const { return source_; }
    void setSource(std::optional<std::int64_t> v) { source_ = v; }
    const std::optional<std::int64_t>& category() const { return category_; }
    void setCategory(std::optional<std::int64_t> v) { category_ = v; }
    const std::optional<std::int64_t>& level() const { return level_; }
    void setLevel(std::optional<std::int64_t> v) { level_ = v; }

    // The user responsible for the customer.
    const std::optional<std::int64_t>& ownerId() const { return ownerId_; }
    void setOwnerId(std::optional<std::int64_t> v) { ownerId_ = v; }

    // Milliseconds since 1970, as the server sent them.
    const std::optional<std::int64_t>& createdAt() const { return createdAt_; }
    void setCreatedAt(std::optional<std::int64_t> v) { createdAt_ = v; }
    const std::optional<std::int64_t>& updatedAt() const { return updatedAt_; }
    void setUpdatedAt(std::optional<std::int64_t> v) { updatedAt_ = v; }
    const std::optional<std::int64_t>& followupAt() const { return followupAt_; }
    void setFollowupAt(std::optional<std::int64_t> v) { followupAt_ = v; }

private:
    std::optional<std::int64_t> customerId_;
    std::string name_;
    std::string phone_;
    std::optional<std::int64_t> status_;
    std::optional<std::int64_t> source_;
    std::optional<std::int64_t> category_;
    std::optional<std::int64_t> level_;
    std::optional<std::int64_t> ownerId_;
    std::optional<std::int64_t> createdAt_;
    std::optional<std::int64_t> updatedAt_;
    std::optional<std::int64_t> followupAt_;
};
