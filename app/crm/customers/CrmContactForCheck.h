#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/customers/CrmContactWithOrgInfo.h"

// A recognised business card before it becomes a contact: the card-check
// screen shows its fields so that the user can correct what the recognition
// read, then hands a copy on as an ordinary contact to create.
class CrmContactForCheck : public CrmContactWithOrgInfo {
public:
    // What a card's recognition read, before the limits of the check form.
    struct Card {
        std::string name;
        std::string department;
        std::string duty;
        std::vector<std::string> phones;
        std::string email;
        std::string address;
        std::string remark;
        std::string organization;
        std::string fax;
        std::string url;
        std::string zipcode;
    };

    // A record shown on the card-check screen.
    CrmContactForCheck() { isForCheck_ = true; }
    // The record of a recognised card, each field cut to its row's length
    // limit (in the platform's text units, whole characters kept): a card
    // reads any text, and a field past its limit could never be saved.
    static std::shared_ptr<CrmContactForCheck> fromCard(const Card& card);

    // The same card data as an ordinary contact to create.
    std::shared_ptr<CrmContactForCheck> contactForCreate() const;
    void copy(const CrmBaseModel& other) override;

    // The card-check form while `isForCheck`; otherwise the card contact's.
    std::optional<GNValue::List> fields() const override;

    bool isForCheck() const { return isForCheck_; }
    void setIsForCheck(bool v) { isForCheck_ = v; }

    // The limits of the check form's rows.
    static constexpr std::size_t kNameLimit = 100;
    static constexpr std::size_t kPhoneLimit = 30;
    static constexpr std::size_t kCompanyLimit = 200;
    static constexpr std::size_t kAddressLimit = 500;
    static constexpr std::size_t kRemarkLimit = 1000;

protected:
    std::shared_ptr<CrmBaseModel> makeEmpty() const override { return std::make_shared<CrmContactForCheck>(); }

private:
    bool isForCheck_ = false;
};
