#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "files/FileItems.h"

// What the document centre hands the file-picking search it opens by name
// ("SelectSearchViewController"): its own selection, shared so that a tick
// in either screen shows in both, the most it may hold, and its blocks for
// a toggled record and for the confirmed picks.
struct FilePickingSearch {
    std::shared_ptr<std::map<std::string, FileItem>> selectFiles;
    std::int64_t maxSelected = 0;
    std::function<void(const std::shared_ptr<OAFileCenterRecord>&)> setSelected;
    std::function<void()> done;
};
