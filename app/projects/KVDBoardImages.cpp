/*
 * Looks the name up in a process-long map and calls bundleImage only on a miss, remembering even a
 * null result.
 */
#include "projects/KVDBoardImages.h"

#include <map>

#include "SDK/NetClient/FilesOnDisk.h"

std::shared_ptr<platform::Image> kvd_boardImage(const std::string& name)
{
    static std::map<std::string, std::shared_ptr<platform::Image>> loaded;
    auto it = loaded.find(name);
    if (it == loaded.end())
        it = loaded.emplace(name, bundleImage(name)).first;
    return it->second;
}
