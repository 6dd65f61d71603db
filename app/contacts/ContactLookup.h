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
    using DepartmentNamesLookup = std::function<std::string(const std::string& userId)>;

    // Replaces the installed lookups; empty ones answer nothing.
    static void install(Lookups lookups);
    static void installDepartmentNames(DepartmentNamesLookup lookup);
    // Removes every lookup.
    static void uninstall();

    // The directory's record for the id; nothing when it is unknown or no
    // directory is installed.
    static std::shared_ptr<QPAddressBookUser> getUserWithId(const std::string& userId);
    static std::shared_ptr<Thread> getChatGroupWithId(const std::string& chatId);
    static std::shared_ptr<QZDepartment> getDepartWithId(const std::string& departId);
    // The names of the departments the user is a member of, in the
    // directory's order, joined with "、" (the organisation itself left out);
    // "" when none or no directory is installed.
    static std::string departmentNamesOfUser(const std::string& userId);
};
