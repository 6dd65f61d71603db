/*
 * Shows a person's name on a plain label and keeps the user id on the label itself as an
 * associated object, since these free functions hold no state of their own.
 */
#include "contacts/UILabelContactBook.h"

#include "contacts/Contact.h"
#include "contacts/ContactContactBook.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Label.h"

namespace qrb {

namespace label_contact_book {
constexpr const char* kUserIdKey = "qrb_userId";
}

void sd_setUserId(platform::Label& label, const std::string& userId)
{
    auto contact = ContactBook::withCacheFromId(userId);
    // An id without a contact blanks the text, yet the id is still kept.
    label.setText(contact ? contact->fullname() : std::string());
    label.setAssociatedObject(label_contact_book::kUserIdKey, std::make_shared<std::string>(userId));
}

std::optional<std::string> qrb_userId(const platform::Label& label)
{
    // The cast is unchecked, so only a std::string may be stored under this key.
    auto kept = std::static_pointer_cast<std::string>(label.associatedObject(label_contact_book::kUserIdKey));
    if (!kept)
        return std::nullopt;
    return *kept;
}

void qrb_setContact(platform::Label& label, const Contact& contact)
{
    label.setText(contact.fullname());
}

std::shared_ptr<Contact> qrb_contact(const platform::Label&)
{
    platform::Log::warning("contacts", "你不该这么用！");
    return nullptr;
}

} // namespace qrb
