#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

// A follow-up: one entry in the sales history of a customer or an opportunity.
// Built from the follow-up object of a reply; the local cache keeps that
// object's JSON text and builds the follow-up again from it.
class CrmComment {
public:
    CrmComment() = default;
    // Reads "id", "customerId", "createdAt" (milliseconds since 1970, the
    // remainder dropped; absent gives 1970) and its own "operations".
    explicit CrmComment(const Json& dict);

    const std::optional<std::int64_t>& commentId() const { return commentId_; }
    void setCommentId(std::optional<std::int64_t> v) { commentId_ = v; }
    const std::optional<std::int64_t>& customerId() const { return customerId_; }
    void setCustomerId(std::optional<std::int64_t> v) { customerId_ = v; }
    // Whole seconds since 1970.
    double createDate() const { return createDate_; }
    void setCreateDate(double v) { createDate_ = v; }
    // The codes the server grants on the follow-up ("COMMENT_ACCESS", ...):
    // a feed gives every entry the page's list; one read from the cache has
    // only what its own object held.
    const std::vector<std::string>& operations() const { return operations_; }
    void setOperations(std::vector<std::string> v) { operations_ = std::move(v); }
    bool hasAuthorization(const std::string& code) const;

private:
    std::optional<std::int64_t> commentId_;
    std::optional<std::int64_t> customerId_;
    double createDate_ = 0;
    std::vector<std::string> operations_;
};
