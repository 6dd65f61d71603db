#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One value of a multi-valued property (a phone number, an e-mail address)
// with the label the device shows beside it ("手机", "work", ...).
struct AddressBookLabeledValue {
    std::string label;
    std::string value;

    bool operator==(const AddressBookLabeledValue&) const = default;
};

// One person of the device's address book: a plain value. A person read from
// the address book carries the record id the device gave it; a new one has
// none until an address book saves it.
class AddressBookPerson {
public:
    static constexpr std::int32_t kInvalidRecordId = -1;

    AddressBookPerson() = default;

    std::int32_t recordId() const { return recordId_; }
    void setRecordId(std::int32_t v) { recordId_ = v; }
    const std::string& firstName() const { return firstName_; }
    void setFirstName(std::string v) { firstName_ = std::move(v); }
    const std::string& lastName() const { return lastName_; }
    void setLastName(std::string v) { lastName_ = std::move(v); }
    const std::string& jobTitle() const { return jobTitle_; }
    void setJobTitle(std::string v) { jobTitle_ = std::move(v); }
    // Seconds since 1970; nothing when the person has no birthday.
    std::optional<double> birthday() const { return birthday_; }
    void setBirthday(std::optional<double> v) { birthday_ = v; }

    // Multi-valued properties, in the order the device keeps them.
    const std::vector<AddressBookLabeledValue>& emails() const { return emails_; }
    void setEmails(std::vector<AddressBookLabeledValue> v) { emails_ = std::move(v); }
    void addEmail(std::string value, std::string label);
    const std::vector<AddressBookLabeledValue>& phones() const { return phones_; }
    void setPhones(std::vector<AddressBookLabeledValue> v) { phones_ = std::move(v); }
    void addPhone(std::string value, std::string label);

    bool operator==(const AddressBookPerson&) const = default;

private:
    std::int32_t recordId_ = kInvalidRecordId;
    std::string firstName_;
    std::string lastName_;
    std::string jobTitle_;
    std::optional<double> birthday_;
    std::vector<AddressBookLabeledValue> emails_;
    std::vector<AddressBookLabeledValue> phones_;
};

} // namespace platform
