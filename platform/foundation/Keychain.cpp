/*
 * Stores passwords by service and account, either in the secret service or in a JSON file under
 * the library folder. The first use picks the store and the choice is kept until chooseStore()
 * runs again; picking the service also moves the file's items into it. Items the service refuses
 * stay in the file, so lookups try the service first and then the file, and a successful store or
 * delete in the service also removes the file's copy. One mutex covers the choice and the work,
 * and writers take the file lock inside it.
 */
#include "platform/foundation/Keychain.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileLock.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/JsonParse.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/SecretService.h"
#include "platform/foundation/Utf16.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace platform {

namespace {

// Not recursive: the public methods that touch items or the choice take it once, and the helpers
// here expect it held. Keychain::path() does not take it, so the helpers may call it. Where both
// are needed, this comes before the FileLock.
std::mutex keychainLock;

std::string folder()
{
    std::string dir = Sandbox::library() + "/Keychain";
    ::mkdir(dir.c_str(), 0700);
    ::chmod(dir.c_str(), 0700);
    return dir;
}

// Items as {"service": {"account": "password"}}. A damaged file reads as no
// items; it is kept aside so that nothing in it is lost for good.
Json load(const std::string& file)
{
    int error = 0;
    auto text = AtomicFile::read(file, &error);
    if (!text) {
        // A file that does not exist yet is the normal start and is not logged.
        if (error != ENOENT)
            Log::error("Keychain", "cannot read {} ({})", file, std::strerror(error));
        return Json::object();
    }
    Json items = parseJson(*text);
    if (!items.is_object()) {
        Log::warning("Keychain", "{} is damaged; starting without items (kept as {}.corrupt)",
            file, file);
        AtomicFile::write(file + ".corrupt", *text, 0600);
        return Json::object();
    }
    return items;
}

bool save(const std::string& file, const Json& items)
{
    int error = 0;
    if (AtomicFile::write(file, items.dump(), 0600, &error))
        return true;
    Log::error("Keychain", "cannot write {} ({})", file, std::strerror(error));
    return false;
}

// Empty until the store is first needed or chosen explicitly.
std::optional<KeychainStore> chosen;

std::string envValue(const char* name)
{
    // getenv gives null for an unset variable, which must not reach std::string, so unset reads as
    // empty.
    const char* value = std::getenv(name);
    return value ? value : "";
}

void moveFileItemsIntoService();

// With keychainLock held.
KeychainStore chooseStoreLocked()
{
    secretservice::disconnect();
    // The value "file" forces the file store, and the service is then not even probed.
    const bool service = envValue("QUORBEL_KEYCHAIN") != "file"
        && secretservice::isRunning(envValue("DBUS_SESSION_BUS_ADDRESS"));
    chosen = service ? KeychainStore::SecretService : KeychainStore::File;
    if (service) {
        secretservice::connect();
        moveFileItemsIntoService();
    }
    return *chosen;
}

KeychainStore storeInUse()
{
    if (!chosen)
        chooseStoreLocked();
    return *chosen;
}

// Moves what the file holds into the secret service; an item the service
// refuses stays in the file, where it can still be read.
void moveFileItemsIntoService()
{
    const std::string file = Keychain::path();
    // The lock sits on a file of its own because the items file may be unlinked below while the
    // lock is held.
    FileLock fileLock(file + ".lock");
    Json items = load(file);
    if (items.empty())
        return;
    const std::string home = Sandbox::home();
    Json kept = Json::object();
    for (const auto& [service, accounts] : items.items()) {
        if (!accounts.is_object())
            continue;
        for (const auto& [account, password] : accounts.items()) {
            if (password.is_string()
                && secretservice::store(home, service, account, password.get_ref<const std::string&>()))
                continue;
            // Gathers what the service refused, and values that are not strings, to be written
            // back.
            kept[service][account] = password;
        }
    }
    // Unlinks the file only when nothing has to stay; otherwise it is rewritten with just the kept
    // items.
    if (kept.empty()) {
        ::unlink(file.c_str());
        Log::info("Keychain", "the items moved into the secret service");
        return;
    }
    save(file, kept);
}

// Removes a copy the file still holds of an item.
bool dropFromFile(const std::string& service, const std::string& account)
{
    std::string file = Keychain::path();
    FileLock fileLock(file + ".lock");
    Json items = load(file);
    auto s = items.find(service);
    // Nothing to remove counts as success, and the file is not rewritten.
    if (s == items.end() || !s->is_object() || !s->contains(account))
        return true;
    s->erase(account);
    // Drops a service with its last account: removing "a" from {"s": {"a": "p"}} leaves {}, which
    // a later move treats as nothing to do.
    if (s->empty())
        items.erase(service);
    return save(file, items);
}

} // namespace

KeychainStore Keychain::store()
{
    std::lock_guard lock(keychainLock);
    return storeInUse();
}

KeychainStore Keychain::chooseStore()
{
    std::lock_guard lock(keychainLock);
    return chooseStoreLocked();
}

std::string Keychain::path()
{
    return folder() + "/keychain.json";
}

bool Keychain::setPassword(const std::string& password, const std::string& service, const std::string& account)
{
    // The JSON library's dump() throws on strings that are not UTF-8, so such text is turned away
    // before it can reach save().
    if (!isValidUtf8(password) || !isValidUtf8(service) || !isValidUtf8(account)) {
        Log::warning("Keychain", "refused an item that is not valid text");
        return false;
    }
    std::lock_guard lock(keychainLock);
    if (storeInUse() == KeychainStore::SecretService) {
        // The service must accept the password before the file's copy goes; if it refuses, an
        // older copy in the file stays readable. False can also mean that the service took it but
        // the file could not be rewritten.
        if (!secretservice::store(Sandbox::home(), service, account, password))
            return false;
        return dropFromFile(service, account);
    }
    std::string file = path();
    FileLock fileLock(file + ".lock");
    Json items = load(file);
    // Indexing a missing service creates a null, so this test covers both a new service and an
    // entry of the wrong kind.
    if (!items[service].is_object())
        items[service] = Json::object();
    items[service][account] = password;
    return save(file, items);
}

std::optional<std::string> Keychain::passwordForService(const std::string& service, const std::string& account)
{
    std::lock_guard lock(keychainLock);
    if (storeInUse() == KeychainStore::SecretService) {
        auto found = secretservice::lookup(Sandbox::home(), service, account);
        // Both levels of the optional must be filled to answer from the service; otherwise the
        // file is searched.
        if (found && *found)
            return **found;
        // Not in the service: an item the service refused to take over is
        // still in the file.
    }
    Json items = load(path());
    auto s = items.find(service);
    if (s == items.end() || !s->is_object())
        return std::nullopt;
    auto a = s->find(account);
    if (a == s->end() || !a->is_string())
        return std::nullopt;
    return a->get<std::string>();
}

bool Keychain::deletePasswordForService(const std::string& service, const std::string& account)
{
    std::lock_guard lock(keychainLock);
    // If the service cannot clear the item, the file is left as it was. On success the file's copy
    // must go too, or the next lookup would fall back to it and find the deleted password.
    if (storeInUse() == KeychainStore::SecretService
        && !secretservice::clear(Sandbox::home(), service, account))
        return false;
    return dropFromFile(service, account);
}

} // namespace platform
