#pragma once
#include <optional>
#include <string>

namespace platform {

// Generic password items, found by service and account. Kept in one file
// under Library/Keychain, readable by this user only (folder 0700, file 0600),
// replaced atomically on every change and read afresh on every call, so the
// app and the share extension see the same items. Passwords are texts
// (UTF-8); they are never logged.
class Keychain {
public:
    // False when the item could not be stored (bad text, disk error).
    static bool setPassword(const std::string& password, const std::string& service, const std::string& account);
    static std::optional<std::string> passwordForService(const std::string& service, const std::string& account);
    // True when the item is gone afterwards (also when there was none).
    static bool deletePasswordForService(const std::string& service, const std::string& account);

    // The file that holds the items.
    static std::string path();
};

} // namespace platform
