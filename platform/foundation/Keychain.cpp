#include "platform/foundation/Keychain.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileLock.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/JsonParse.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Utf16.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

namespace platform {

namespace {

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

} // namespace

std::string Keychain::path()
{
    return folder() + "/keychain.json";
}

bool Keychain::setPassword(const std::string& password, const std::string& service, const std::string& account)
{
    if (!isValidUtf8(password) || !isValidUtf8(service) || !isValidUtf8(account)) {
        Log::warning("Keychain", "refused an item that is not valid text");
        return false;
    }
    std::lock_guard lock(keychainLock);
    std::string file = path();
    FileLock fileLock(file + ".lock");
    Json items = load(file);
    if (!items[service].is_object())
        items[service] = Json::object();
    items[service][account] = password;
    return save(file, items);
}

std::optional<std::string> Keychain::passwordForService(const std::string& service, const std::string& account)
{
    std::lock_guard lock(keychainLock);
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
    std::string file = path();
    FileLock fileLock(file + ".lock");
    Json items = load(file);
    auto s = items.find(service);
    if (s == items.end() || !s->is_object() || !s->contains(account))
        return true;
    s->erase(account);
    if (s->empty())
        items.erase(service);
    return save(file, items);
}

} // namespace platform
