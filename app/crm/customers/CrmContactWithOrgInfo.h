#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/customers/CrmContact.h"

// A contact read from a business card: the contact's fields and the card's
// company data (name, fax, web address, postal code), with the customers
// found under the company's name, which its form offers to take, to choose
// among, to create or to update.
class CrmContactWithOrgInfo : public CrmContact {
public:
    CrmContactWithOrgInfo() = default;

    // A copy carries the four texts; the similar customers are not copied.
    void copy(const CrmBaseModel& other) override;

    const GNFieldTable& fieldTable() const override;
    static const GNFieldTable& classFieldTable();
    // The contact's form with the card picture's row before the last row,
    // and the customer row replaced or followed by the rows the similar
    // customers call for. With exactly one similar customer and none chosen,
    // that one becomes the contact's customer.
    std::optional<GNValue::List> fields() const override;

    const std::string& organization() const { return organization_; }
    void setOrganization(std::string v) { organization_ = std::move(v); }
    const std::string& fax() const { return fax_; }
    void setFax(std::string v) { fax_ = std::move(v); }
    const std::string& url() const { return url_; }
    void setUrl(std::string v) { url_ = std::move(v); }
    const std::string& zipcode() const { return zipcode_; }
    void setZipcode(std::string v) { zipcode_ = std::move(v); }
    // The customers named like the card's company; none until the search has
    // answered.
    const std::optional<std::vector<std::shared_ptr<CrmCustomer>>>& likeCustomers() const { return likeCustomers_; }
    void setLikeCustomers(std::optional<std::vector<std::shared_ptr<CrmCustomer>>> v) { likeCustomers_ = std::move(v); }
    // Their number, as the form last counted them.
    std::int64_t likeCustomerNum() const { return likeCustomerNum_; }

protected:
    std::shared_ptr<CrmBaseModel> makeEmpty() const override { return std::make_shared<CrmContactWithOrgInfo>(); }

private:
    std::string organization_;
    std::string fax_;
    std::string url_;
    std::string zipcode_;
    std::optional<std::vector<std::shared_ptr<CrmCustomer>>> likeCustomers_;
    mutable std::int64_t likeCustomerNum_ = 0;
};
