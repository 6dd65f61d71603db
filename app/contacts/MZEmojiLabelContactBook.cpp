/*
 * Turns mentioned people into "@name" links in a rich label. Ids are resolved to names through the
 * contact book, while records and the signed-in user give their names directly. The links are
 * added to the label one by one, in the order of the list.
 */
#include "contacts/MZEmojiLabelContactBook.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabelAtScope.h"
#include "contacts/Contact.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QPAddressBookUser.h"

namespace qrb {

namespace emoji_contact_book {

std::string cachedName(const std::string& id)
{
    auto contact = ContactBook::withCacheFromId(id);
    return contact ? contact->fullname() : std::string();
}

} // namespace emoji_contact_book

void qrb_addAtScopeForUserIds(MZEmojiLabel& label, const std::vector<std::string>& userIds)
{
    for (const auto& id : userIds)
        label.AddStringLink("@" + emoji_contact_book::cachedName(id));
}

void qrb_addAtScopeForAnyArray(MZEmojiLabel& label, const std::vector<MentionedPerson>& people)
{
    for (const auto& person : people) {
        std::string name;
        // get_if answers null for every kind but the one held. A null record also fails its test,
        // matches no later branch and leaves the name empty, so the check after the chain skips
        // it.
        if (auto* id = std::get_if<std::string>(&person))
            name = emoji_contact_book::cachedName(*id);
        else if (auto* user = std::get_if<std::shared_ptr<QPAddressBookUser>>(&person); user && *user)
            name = (*user)->fullName();
        else if (auto* contact = std::get_if<std::shared_ptr<Contact>>(&person); contact && *contact)
            name = (*contact)->fullname();
        else if (auto* me = std::get_if<std::reference_wrapper<const QZUser>>(&person))
            name = me->get().fullname();
        if (!name.empty())
            qrb_addAtScopeForName(label, name);
    }
}

} // namespace qrb
