#pragma once
#include <string>
#include <vector>

#include "contacts/Contact.h"

class MZEmojiLabel;

// Mentions of chosen people in a rich label: "@" and the name become a custom
// link wherever they show. Call after each setText, which drops them.
void qrb_addAtScopeForName(MZEmojiLabel& label, const std::string& name);
// Each contact's display name, in list order.
void qrb_addAtScopeForContacts(MZEmojiLabel& label, const Contact::List& contacts);
// Users of either user model, made contacts first.
void qrb_addAtScopeForQZUsers(MZEmojiLabel& label, const std::vector<Contact::Stuff>& users);
void qrb_addAtScopeForQPUsers(MZEmojiLabel& label, const std::vector<Contact::Stuff>& users);
