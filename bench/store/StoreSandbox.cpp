/*
 * Moves the one shared store between folders by changing the platform's home, and opens bare files
 * to compare with it. Entering closes the store, points home and the signed-in user at the new
 * sandbox and opens the databases there; leaving puts home back. The root, current name and
 * current user are process-wide and unlocked, so switches belong on one thread.
 */
#include "StoreSandbox.h"

#include "BenchGoal.h"
#include "SDK/NetClient/QZUser.h"
#include "platform/foundation/Sandbox.h"
#include "store/LocalCache.h"

#include <filesystem>
#include <string_view>

#include <sqlite3.h>

namespace fs = std::filesystem;

namespace storebench {

namespace {

std::string& rootFolder()
{
    // Home is read once, before the first setHome below; read again later it would name a sandbox,
    // and the folders would nest.
    static std::string root = platform::Sandbox::home();
    return root;
}

std::string currentName;
std::string currentUser;

} // namespace

void enterSandbox(const std::string& name, const std::string& userId)
{
    if (name == currentName && userId == currentUser)
        return;
    auto& store = LocalCache::instance();
    store.closeDB();
    // Checks left from the last open must end before home and user change.
    store.waitForIntegrityChecks();
    const auto folder = rootFolder() + "/" + name;
    std::error_code ec;
    fs::create_directories(folder, ec);
    platform::Sandbox::setHome(folder);
    QZUser::currentUser().setUserId(userId);
    QZUser::currentUser().setOrganizationId("2002");
    if (!store.openCommonDB() || !store.openContactDB() || !store.openNotifyCenterDB() || !store.openIMDB())
        benchFailed("store sandbox " + name, "a database did not open");
    for (auto database : { LocalCache::Database::Common, LocalCache::Database::Contact, LocalCache::Database::Notify,
             LocalCache::Database::IM })
        if (!store.isOpen(database))
            benchFailed("store sandbox " + name, "a database did not open");
    // The integrity checks that follow an open read every page beside the
    // store: the figures are taken after them, as a user's session runs
    // after its first seconds.
    store.waitForIntegrityChecks();
    // Recorded only after the databases are open, so the early return above stands for a finished
    // switch.
    currentName = name;
    currentUser = userId;
}

void leaveSandbox()
{
    auto& store = LocalCache::instance();
    store.closeDB();
    store.waitForIntegrityChecks();
    platform::Sandbox::setHome(rootFolder());
    // Once these are cleared, entering the same sandbox again reopens the store.
    currentName.clear();
    currentUser.clear();
}

std::string rawFolder()
{
    const auto folder = platform::Sandbox::home() + "/raw";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

const char* openLikeStore(const std::string& path, sqlite3** db)
{
    if (sqlite3_open_v2(path.c_str(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK)
        return "open";
    const std::string key = LocalCache::databaseKey();
    // The key must be set before the first statement that reads the file.
    if (sqlite3_key(*db, key.data(), static_cast<int>(key.size())) != SQLITE_OK)
        return "key";
    sqlite3_stmt* mode = nullptr;
    const bool wal = sqlite3_prepare_v2(*db, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) == SQLITE_OK
        && sqlite3_step(mode) == SQLITE_ROW
        && std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0))) == "wal";
    sqlite3_finalize(mode);
    if (!wal)
        return "journal mode";
    if (sqlite3_exec(*db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK)
        return "synchronous";
    return nullptr;
}

} // namespace storebench
