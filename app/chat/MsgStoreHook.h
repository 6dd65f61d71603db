#pragma once
#include <cstdint>
#include <functional>
#include <string>

// What a chat message record needs of the local store, which sits above the
// records: the store plugs itself in when it is made. Until then the first
// run counts as the moment it is first asked for and nothing is cached, as
// with no database open. Any thread.
namespace MsgStoreHook {

struct Functions {
    // Milliseconds since 1970 of this installation's first run.
    std::function<double()> firstRunTime;
    // Downloads the file at the URL into the file cache, if it isn't there.
    std::function<void(const std::string& url, std::int64_t length)> cacheFile;
};

void install(Functions functions);

double firstRunTime();
void cacheFile(const std::string& url, std::int64_t length);

} // namespace MsgStoreHook
