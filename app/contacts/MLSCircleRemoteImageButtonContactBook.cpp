/*
 * Makes an avatar button show a contact and open its profile on a tap. sd_setUserId looks the id
 * up in the contact book, lets qrb_setContact set the picture and the tap, then stores the id on
 * the button, where qrb_userId finds it. Calling qrb_setContact directly leaves that stored id
 * untouched.
 */
#include "contacts/MLSCircleRemoteImageButtonContactBook.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "contacts/Contact.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QZContactTableViewCell.h"
#include "media/MLSCircleRemoteImageButton.h"

#include "platform/foundation/Log.h"

namespace qrb {

namespace button_contact_book {
constexpr const char* kUserIdKey = "qrb_userId";
constexpr int kLetterSide = 40;
}

void qrb_setContact(MLSCircleRemoteImageButton& button, const std::shared_ptr<Contact>& contact)
{
    if (!contact) {
        // A button that showed somebody before would otherwise still open the earlier profile.
        button.tapBlock = nullptr;
        button.setImageURL("");
        button.setDefaultImage(bundleImage("man100.png"));
        return;
    }
    // The block copies the id and not the contact, so a button on screen does not keep the record
    // alive.
    button.tapBlock = [id = contact->cid()] { openProfileForId(id); };
    if (!contact->imageUrl().empty()) {
        button.setDefaultImage(QZContactTableViewCell::defaultIconImage(contact->defaultIcon()));
        button.setImageURL(contact->imageUrl() + "/mini");
        return;
    }
    // Drops the address of an earlier contact's picture, since from here on the picture is a local
    // one.
    button.setImageURL("");
    if (contact->contactType() == Contact::kTypeDepartment)
        button.setDefaultImage(letterAvatarImage(contact->fullname(), button_contact_book::kLetterSide, button_contact_book::kLetterSide));
    else if (contact->contactType() == Contact::kTypeCompany)
        button.setDefaultImage(bundleImage("quan.png"));
    else
        button.setDefaultImage(QZContactTableViewCell::defaultIconImage(contact->defaultIcon()));
}

std::shared_ptr<Contact> qrb_contact(const MLSCircleRemoteImageButton&)
{
    platform::Log::warning("contacts", "an avatar button keeps no contact");
    return nullptr;
}

void sd_setUserId(MLSCircleRemoteImageButton& button, const std::string& userId)
{
    qrb_setContact(button, ContactBook::withCacheFromId(userId));
    button.setAssociatedObject(button_contact_book::kUserIdKey, std::make_shared<std::string>(userId));
}

std::optional<std::string> qrb_userId(const MLSCircleRemoteImageButton& button)
{
    auto kept = std::static_pointer_cast<std::string>(button.associatedObject(button_contact_book::kUserIdKey));
    // Nothing means that no id was ever stored; an empty id that was stored comes back as an empty
    // text.
    if (!kept)
        return std::nullopt;
    return *kept;
}

} // namespace qrb
