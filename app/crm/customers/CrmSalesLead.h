#pragma once
#include <string>

#include "crm/foundation/CrmBaseModel.h"

// A sales lead ("clue") of the lead library: a company with a contact that
// no salesperson follows yet.
class CrmSalesLead : public CrmBaseModel {
public:
    CrmSalesLead() = default;
    // Reads one item of the "clue" reply: "name", "industry", "contact",
    // "mobile", "phone", "province", "city" (texts; anything else as its text).
    explicit CrmSalesLead(const Json& dict);

    const std::string& name() const { return name_; }
    const std::string& industry() const { return industry_; }
    const std::string& contact() const { return contact_; }
    const std::string& mobile() const { return mobile_; }
    const std::string& phone() const { return phone_; }
    const std::string& province() const { return province_; }
    const std::string& city() const { return city_; }

protected:
    std::shared_ptr<CrmBaseModel> makeEmpty() const override { return std::make_shared<CrmSalesLead>(); }

private:
    std::string name_;
    std::string industry_;
    std::string contact_;
    std::string mobile_;
    std::string phone_;
    std::string province_;
    std::string city_;
};
