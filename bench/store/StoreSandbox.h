#pragma once
#include <string>

struct sqlite3;

// The benchmarks of the store share one process and one store object. Each
// works in a folder of its own under the program's temporary home, so that no
// benchmark sees another's files: the store's sweep of other generations'
// files, a switch of user and a baseline's bare file stay inside it.
namespace storebench {

// Switches to the named sandbox (made on first use) as `userId` of
// organisation 2002, with the four databases open; the store of the sandbox
// or user before is closed first. Nothing when already there. A database
// that does not open stops the program (benchFailed).
void enterSandbox(const std::string& name, const std::string& userId = "1001");
// Closes the store and leaves the current sandbox.
void leaveSandbox();
// A folder of the current sandbox for a baseline's bare files: beside the
// store's folder, never in it.
std::string rawFolder();

// Opens (creating) a bare SQLCipher file of the same kind as the store's: its
// key, a write-ahead log, synced at checkpoints. Returns the step that failed
// ("open", "key", "journal mode", "synchronous"), or nullptr.
const char* openLikeStore(const std::string& path, sqlite3** db);

} // namespace storebench
