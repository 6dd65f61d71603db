#pragma once
#include <functional>
#include <memory>
#include <string>

class QPAddressBookUser;
class QZDepartment;
class Thread;

// The directory's lookups by id, for the layers that must name users, groups
// and departments without depending on the directory itself. The directory
// installs its lookups when it opens and removes them when it closes; until
// then every lookup answers nothing. Any thread.
class ContactLookup {
public:
    struct Lookups {
        std::function<std::shared_ptr<QPAddressBookUser>(const std::string& userId)> userWithId;
        std::function<std::shared_ptr<Thread>(const std::string& chatId)> chatGroupWithId;
        std::function<std::shared_ptr<QZDepartment>(const std::string& departId)> departWithId;
    };

    // Replaces the installed lookups; empty ones answer nothing.
    static void install(Lookups lookups);
    static void uninstall() { install({}); }

    // The directory's record for the id; nothing when it is unknown or no
    // directory is installed.
    static std::shared_ptr<QPAddressBookUser> getUserWithId(const std::string& userId);
    static std::shared_ptr<Thread> getChatGroupWithId(const std::string& chatId);
    static std::shared_ptr<QZDepartment> getDepartWithId(const std::string& departId);
};
