/*
 * Turns people into "@name" links in a label: user lists become contacts, contacts give their
 * display names, and each name ends in one AddStringLink call on the text already shown.
 */
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabelAtScope.h"

#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"

void qrb_addAtScopeForName(MZEmojiLabel& label, const std::string& name)
{
    label.AddStringLink("@" + name);
}

void qrb_addAtScopeForContacts(MZEmojiLabel& label, const Contact::List& contacts)
{
    for (const auto& contact : contacts) {
        // Empty entries in the list are skipped.
        if (contact)
            qrb_addAtScopeForName(label, contact->displayName());
    }
}

void qrb_addAtScopeForQZUsers(MZEmojiLabel& label, const std::vector<Contact::Stuff>& users)
{
    qrb_addAtScopeForContacts(label, Contact::fromStuffs(users));
}

void qrb_addAtScopeForQPUsers(MZEmojiLabel& label, const std::vector<Contact::Stuff>& users)
{
    qrb_addAtScopeForContacts(label, Contact::fromStuffs(users));
}
