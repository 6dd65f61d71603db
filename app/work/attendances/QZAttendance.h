#pragma once
#include <memory>
#include <optional>
#include <string>

#include "SDK/NetClient/QZModel.h"

class Contact;

// One field-work record of the list. Each text is taken only when the reply
// holds a text there; the author is always there, empty when the reply
// names none.
class QZAttendance : public QZModel {
public:
    QZAttendance();
    explicit QZAttendance(const Json& dict);

    const std::optional<std::string>& type() const { return type_; }
    const std::optional<std::string>& attendanceId() const { return attendanceId_; }
    const std::optional<std::string>& place() const { return place_; }
    const std::optional<std::string>& time() const { return time_; }
    const std::optional<std::string>& customerName() const { return customerName_; }
    const std::shared_ptr<Contact>& createdByUser() const { return createdByUser_; }

    // Whether a row showing this record would show `other` the same: same
    // record, texts and author.
    bool showsSameAs(const QZAttendance& other) const;

private:
    std::optional<std::string> type_;
    std::optional<std::string> attendanceId_;
    std::optional<std::string> place_;
    std::optional<std::string> time_;
    std::optional<std::string> customerName_;
    std::shared_ptr<Contact> createdByUser_;
};
