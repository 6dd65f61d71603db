#pragma once
#include <optional>
#include <string>

namespace platform {

// Where the keychain keeps its items.
enum class KeychainStore {
    // The desktop's secret service (a session keyring), through libsecret.
    SecretService,
    // One file under Library/Keychain, readable by this user only (folder
    // 0700, file 0600), replaced atomically on every change.
    File,
};

// Generic password items, found by service and account, read afresh on every
// call so that the app and the share extension see the same items.
// Passwords are texts (UTF-8); they are never logged.
//
// The items go to the desktop's secret service when one runs on the session
// bus (DBUS_SESSION_BUS_ADDRESS names the bus, and org.freedesktop.secrets is
// there already: none is started for us), else to the owner-only file. The
// setting QUORBEL_KEYCHAIN=file keeps them in the file whatever runs (the
// test programs set it). When the secret service is chosen, the items the
// file holds move into it and leave the file.
class Keychain {
public:
    // False when the item could not be stored (bad text, disk error, a
    // secret service that refused it: the item is then not written in the
    // clear instead).
    static bool setPassword(const std::string& password, const std::string& service, const std::string& account);
    static std::optional<std::string> passwordForService(const std::string& service, const std::string& account);
    // True when the item is gone afterwards (also when there was none).
    static bool deletePasswordForService(const std::string& service, const std::string& account);

    // The store in use, chosen at the first call of the process.
    static KeychainStore store();
    // Chooses again from the environment as it is now (a session bus that
    // came or went; tests).
    static KeychainStore chooseStore();

    // The file that holds the items when the file is the store, and those
    // that have not moved into the secret service.
    static std::string path();
};

} // namespace platform
