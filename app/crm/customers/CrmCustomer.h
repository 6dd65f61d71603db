#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "crm/foundation/CrmBaseModel.h"

// A CRM customer: one company or person that the sales staff follow. Built
// from the customer object of a reply, or from a row of the local customer
// table, whose columns carry the same names; gives back the request object
// of a create or an update, and describes the customer editor as a form.
//
// Numbers the server sends as numbers or digit texts are read as integers;
// a value that is absent, null or no integer leaves its field empty.
class CrmCustomer : public CrmBaseModel {
public:
    // A new customer, not yet known to the server: the dictionary's default
    // status (1 without one), level, source and category 1, names looked up.
    CrmCustomer();
    // Reads a customer object (initWithDictionary). Anything but an object
    // gives a customer with no values at all (not even the defaults).
    explicit CrmCustomer(const Json& dict);

    // The customer dictionary the code names and the editor's options come
    // from (CrmCustomerDic's `dic`, installed by the layer that holds it):
    // an object with "status", "source", "category", "level" lists of
    // {"id", "name"}, their titles and "statusDefault"; absent when none is
    // loaded.
    static std::function<Json()>& dictionaryHook();
    static Json customerDictionary();

    void initWithDictionary(const Json& dict) override;
    std::vector<std::pair<std::string, std::string>> propertyDic() const override { return { { "ownerName", "ownerInfo/fullname" } }; }
    // The request object of "customer/create" and "customer/%@/update".
    Json toSearchParam(CrmParamFailure* failure = nullptr) const override;
    void copy(const CrmBaseModel& other) override;

    // --- GNForm ---
    const GNFieldTable& fieldTable() const override;
    static const GNFieldTable& classFieldTable();
    // 0 without an id, 1 with one and "CUSTOMER_EDIT", 2 otherwise.
    std::int64_t formStyle() const override;
    std::optional<GNValue::List> fields() const override;
    // One code row of the dictionary's list `key`, inserted before the last
    // row of `fields`.
    void addOption(GNValue::List& fields, const std::string& key, const std::string& name) const;

    const std::optional<std::int64_t>& customerId() const { return customerId_; }
    void setCustomerId(std::optional<std::int64_t> v) { customerId_ = v; }
    const std::string& name() const { return name_; }
    void setName(std::string v) { name_ = std::move(v); }
    const std::string& phone() const { return phone_; }
    void setPhone(std::string v) { phone_ = std::move(v); }
    const std::string& fax() const { return fax_; }
    void setFax(std::string v) { fax_ = std::move(v); }
    const std::string& address() const { return address_; }
    void setAddress(std::string v) { address_ = std::move(v); }
    const std::string& url() const { return url_; }
    void setUrl(std::string v) { url_ = std::move(v); }
    const std::string& zipcode() const { return zipcode_; }
    void setZipcode(std::string v) { zipcode_ = std::move(v); }

    // Codes of the customer dictionary's status, source, category and level
    // lists. Setting one looks up its name: the last option whose id reads
    // as the code names it; no match keeps the name it had.
    const std::optional<std::int64_t>& status() const { return status_; }
    void setStatus(std::optional<std::int64_t> v);
    const std::optional<std::int64_t>& source() const { return source_; }
    void setSource(std::optional<std::int64_t> v);
    const std::optional<std::int64_t>& category() const { return category_; }
    void setCategory(std::optional<std::int64_t> v);
    const std::optional<std::int64_t>& level() const { return level_; }
    void setLevel(std::optional<std::int64_t> v);
    const std::string& statusName() const { return statusName_; }
    void setStatusName(std::string v) { statusName_ = std::move(v); }
    const std::string& sourceName() const { return sourceName_; }
    void setSourceName(std::string v) { sourceName_ = std::move(v); }
    const std::string& categoryName() const { return categoryName_; }
    void setCategoryName(std::string v) { categoryName_ = std::move(v); }
    const std::string& levelName() const { return levelName_; }
    void setLevelName(std::string v) { levelName_ = std::move(v); }

    // {"content": text, "files": list of file-centre records, "images":
    // list of picture URL texts}, edited as one row.
    const GNValue& remarks() const { return remarks_; }
    void setRemarks(GNValue v) { remarks_ = std::move(v); }

    // The user responsible for the customer.
    const std::optional<std::int64_t>& ownerId() const { return ownerId_; }
    void setOwnerId(std::optional<std::int64_t> v) { ownerId_ = v; }
    const std::string& ownerName() const { return ownerName_; }
    void setOwnerName(std::string v) { ownerName_ = std::move(v); }

    // Milliseconds since 1970, as the server sent them.
    const std::optional<std::int64_t>& createdAt() const { return createdAt_; }
    void setCreatedAt(std::optional<std::int64_t> v) { createdAt_ = v; }
    const std::optional<std::int64_t>& updatedAt() const { return updatedAt_; }
    void setUpdatedAt(std::optional<std::int64_t> v) { updatedAt_ = v; }
    const std::optional<std::int64_t>& followupAt() const { return followupAt_; }
    void setFollowupAt(std::optional<std::int64_t> v) { followupAt_ = v; }

    // Counts and the open sea as the server sent them (absent when not).
    const Json& contactCount() const { return contactCount_; }
    const Json& opportunityCount() const { return opportunityCount_; }
    const Json& jointCount() const { return jointCount_; }
    const Json& contractCount() const { return contractCount_; }
    void setContractCount(Json v) { contractCount_ = std::move(v); }
    const Json& openseaId() const { return openseaId_; }
    void setOpenseaId(Json v) { openseaId_ = std::move(v); }
    const std::string& openseaName() const { return openseaName_; }

    static constexpr const char* kEditCode = "CUSTOMER_EDIT";

protected:
    std::shared_ptr<CrmBaseModel> makeEmpty() const override;

private:
    struct NoDefaults {};
    explicit CrmCustomer(NoDefaults) {}
    void setCode(const char* list, std::optional<std::int64_t>& code, std::string& name, std::optional<std::int64_t> v);

    std::optional<std::int64_t> customerId_;
    std::string name_;
    std::string phone_;
    std::string fax_;
    std::string address_;
    std::string url_;
    std::string zipcode_;
    std::optional<std::int64_t> status_;
    std::optional<std::int64_t> source_;
    std::optional<std::int64_t> category_;
    std::optional<std::int64_t> level_;
    std::string statusName_;
    std::string sourceName_;
    std::string categoryName_;
    std::string levelName_;
    GNValue remarks_;
    std::optional<std::int64_t> ownerId_;
    std::string ownerName_;
    std::optional<std::int64_t> createdAt_;
    std::optional<std::int64_t> updatedAt_;
    std::optional<std::int64_t> followupAt_;
    Json contactCount_;
    Json opportunityCount_;
    Json jointCount_;
    Json contractCount_;
    Json openseaId_;
    std::string openseaName_;
};
