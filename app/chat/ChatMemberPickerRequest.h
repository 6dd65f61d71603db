#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Contact;

// What the chat room asks of the contacts directory's group member list when
// the user types "@" in a group: one member of the conversation, chosen in
// single selection ("QZGroupContactBookViewController" in
// ScreenFactoryRegistry). The picker does not close itself.
struct ChatMemberPickerRequest {
    std::string title;
    // The group or department whose members are listed.
    std::string chatId;
    std::function<void(const std::vector<std::shared_ptr<Contact>>& picked)> picked;
};
