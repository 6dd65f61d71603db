#pragma once
#include <memory>
#include <optional>
#include <string>

class Contact;

namespace platform {
class Label;
}

// A label that shows a person given only an id or a contact. Main thread.
namespace qrb {

// The name of whoever the id names (a cached name for one the directory no
// longer holds); the label keeps the id.
void sd_setUserId(platform::Label& label, const std::string& userId);
// The id kept by sd_setUserId, nothing before.
std::optional<std::string> qrb_userId(const platform::Label& label);
// The contact's full name.
void qrb_setContact(platform::Label& label, const Contact& contact);
// A label keeps no contact: always nothing (and a warning).
std::shared_ptr<Contact> qrb_contact(const platform::Label& label);

} // namespace qrb
