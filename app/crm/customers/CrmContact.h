#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/foundation/CrmBaseModel.h"
#include "platform/foundation/Json.h"

class CrmCustomer;
namespace platform {
class Image;
}

// A CRM contact: a person at a customer company. Built from the contact object
// of a reply, or from a row of the local contact table, whose columns carry
// the same names; gives back the request object of a create or an update and
// describes the contact editor as a form.
class CrmContact : public CrmBaseModel {
public:
    // A contact with no values, not yet known to the server.
    CrmContact() = default;
    // Reads the object (initWithDictionary); anything but an object gives an
    // empty contact.
    explicit CrmContact(const Json& dict);

    // The operations and custom fields first, then "id", "name", "phone"
    // (split at ",", empty pieces dropped), "title", "email", "description"
    // (the remark), "card", "address", "department", "owner" and the
    // customer: the last object of the list "customer"; or, when "customer"
    // is absent or null, "customerName" with "customerId" (a customer only
    // for a non-empty name and an id that is missing or 0 or more).
    void initWithDictionary(const Json& dict) override;
    // The body of "contact/create" and "contact/<id>/update": "name",
    // "phone", "title", "email", "description", "department", "address",
    // "customerId" when the customer has an id, "card" (the card text, or
    // the card picture uploaded when there is no text).
    Json toSearchDic(CrmParamFailure* failure = nullptr) const;
    Json toSearchParam(CrmParamFailure* failure = nullptr) const override;
    // A copy; `fixedCustomer` is not carried over.
    void copy(const CrmBaseModel& other) override;

    // --- GNForm ---
    const GNFieldTable& fieldTable() const override;
    static const GNFieldTable& classFieldTable();
    // 0 without an id, 1 with one and "CONTACT_EDIT", 2 otherwise.
    std::int64_t formStyle() const override;
    // "longtext", "label2edit" or "label" by the form style.
    std::string formFieldType() const;
    // The contact form. Outside the read-only style an empty phone row is
    // appended first when the list is empty or its last entry is filled.
    std::optional<GNValue::List> fields() const override;
    // "phone<N>" reads and writes entry N of the phones (writing N equal to
    // their count appends); other unknown keys go to the base.
    GNValue valueForUndefinedKey(const std::string& key) const override;
    void setValueForUndefinedKey(const std::string& key, const GNValue& value) override;

    const std::optional<std::int64_t>& contactId() const { return contactId_; }
    void setContactId(std::optional<std::int64_t> v) { contactId_ = v; }
    const std::string& contactName() const { return contactName_; }
    void setContactName(std::string v) { contactName_ = std::move(v); }
    const std::string& department() const { return department_; }
    void setDepartment(std::string v) { department_ = std::move(v); }
    // Position at the customer.
    const std::string& duty() const { return duty_; }
    void setDuty(std::string v) { duty_ = std::move(v); }
    const std::string& email() const { return email_; }
    void setEmail(std::string v) { email_ = std::move(v); }
    const std::string& address() const { return address_; }
    void setAddress(std::string v) { address_ = std::move(v); }
    const std::string& remark() const { return remark_; }
    void setRemark(std::string v) { remark_ = std::move(v); }
    // The server's reference of the stored card picture.
    const std::string& card() const { return card_; }
    void setCard(std::string v) { card_ = std::move(v); }
    // A photographed card not yet uploaded; none for no picture.
    const std::shared_ptr<platform::Image>& cardImage() const { return cardImage_; }
    void setCardImage(std::shared_ptr<platform::Image> v) { cardImage_ = std::move(v); }
    const std::string& ownerId() const { return ownerId_; }
    void setOwnerId(std::string v) { ownerId_ = std::move(v); }
    // The screen that created the contact fixed its customer: the new
    // contact's form shows it as a plain label.
    bool fixedCustomer() const { return fixedCustomer_; }
    void setFixedCustomer(bool v) { fixedCustomer_ = v; }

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

    static std::string createdCustomerTitle() { return "根据名片新建客户"; }

    static constexpr const char* kEditCode = "CONTACT_EDIT";
    static constexpr const char* kAccessCode = "CONTACT_ACCESS";
    static constexpr const char* kPhoneKeyPrefix = "phone";

protected:
    std::shared_ptr<CrmBaseModel> makeEmpty() const override { return std::make_shared<CrmContact>(); }
    // The phones' rows as the forms show them; the record's list gains its
    // trailing empty entry outside the read-only style.
    void appendPhoneRows(GNValue::List& rows, const char* type, const char* action, bool editable) const;
    // One text row: key, title, type, "titleUp" and, when above 0, "maxLength".
    static GNValue textRow(const char* key, const char* title, const std::string& type, std::int64_t maxLength);
    // An empty entry last, so that a new number can be typed.
    void keepOneEmptyPhone() const;

private:
    std::optional<std::int64_t> contactId_;
    std::string contactName_;
    std::string department_;
    std::string duty_;
    std::string email_;
    std::string address_;
    std::string remark_;
    std::string card_;
    std::shared_ptr<platform::Image> cardImage_;
    std::string ownerId_;
    bool fixedCustomer_ = false;
    // The form appends its empty typing row while it describes itself.
    mutable std::vector<std::string> contactPhones_;
    std::shared_ptr<CrmCustomer> customer_;
    std::optional<std::string> jsonContent_;
};
