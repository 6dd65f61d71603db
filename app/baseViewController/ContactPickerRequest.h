#pragma once
#include <functional>
#include <string>
#include <vector>

#include "contacts/Contact.h"

// What a screen below the contacts subsystem asks of the contact picker
// ("QZContactBookViewController" in ScreenFactoryRegistry): the shell's
// document flow, the user-icon lists' add button. The picker picks in
// multiple selection with the departments and groups entries unless told
// otherwise, preselects the contacts given and hands the confirmed choice to
// both blocks that are set. Confirming never closes the picker: the blocks'
// owner does.
struct ContactPickerRequest {
    // Empty: the picker's own title.
    std::string title;
    bool selMulti = true;
    bool selGroup = true;
    bool needFavorite = false;
    Contact::List selectedContacts;
    // Ids that stay ticked whatever the user taps (the event's own creator).
    std::vector<std::string> selNoChanged;
    // Set: a "保存至网盘" button runs it.
    std::function<void()> selectSaveDiskBlock;
    // The chosen user ids, department ids and group ids.
    std::function<void(const std::vector<std::string>& users, const std::vector<std::string>& departments,
                       const std::vector<std::string>& groups)>
        completion;
    // The same as contacts.
    std::function<void(const Contact::List& users, const Contact::List& departments, const Contact::List& groups)>
        selectContactMetaBlock;
};
