#pragma once
#include <memory>
#include <optional>
#include <string>

class Contact;
class MLSCircleRemoteImageButton;

// A round avatar button that shows a person, department, group or the whole
// company given only a contact or an id, and opens it on a tap. Main thread.
namespace qrb {

// Nothing: no tap, the "man100.png" placeholder. Otherwise a tap opens what
// the id stands for; the avatar's "/mini" picture over the default icon, or
// without an avatar a letter picture for a department, "quan.png" for the
// whole company, else the default icon.
void qrb_setContact(MLSCircleRemoteImageButton& button, const std::shared_ptr<Contact>& contact);
// A button keeps no contact: always nothing (and a warning).
std::shared_ptr<Contact> qrb_contact(const MLSCircleRemoteImageButton& button);
// qrb_setContact with the contact of the id (or its cached name and avatar);
// the button keeps the id.
void sd_setUserId(MLSCircleRemoteImageButton& button, const std::string& userId);
std::optional<std::string> qrb_userId(const MLSCircleRemoteImageButton& button);

} // namespace qrb
